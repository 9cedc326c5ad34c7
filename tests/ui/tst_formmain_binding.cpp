// The window and stored passwords bound to what they were stored for: after an edit of the
// shared site file (address, SSH port, host key, ids swapped between two stacks, a stack
// copied with another address) "Vom Switch lesen" asks once before anything is sent; "Nein"
// sends nothing (the listeners standing in for the switches see no connection), "Ja" binds
// the password to what the stack names now and hands it to the connection.
#include "settings/secretbinding.h"
#include "silentlistener.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"

#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString KeyA = u"SHA256:AAAAaaaaAAAAaaaaAAAAaaaaAAAAaaaaAAAAaaaaAAA"_s;
const QString KeyB = u"SHA256:BBBBbbbbBBBBbbbbBBBBbbbbBBBBbbbbBBBBbbbbBBB"_s;
const QString KeyX = u"SHA256:XXXXxxxxXXXXxxxxXXXXxxxxXXXXxxxxXXXXxxxxXXX"_s;
const QString SitePw = u"Pw-Standort 1"_s;
const QString EdgePw = u"Pw-Edge 3"_s;

} // namespace

class TestFormMainBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editedSiteFileAsksBeforeSending_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("asked"); // how the question begins
        const QString changed = u"Die Verbindungsdaten des Stacks \"%1\" wurden geändert (von "_s;
        const QString unbound = u"Das gespeicherte Passwort des Stacks \"%1\" ist noch an keine Verbindungsdaten gebunden"_s;
        QTest::newRow("address") << u"address"_s << changed.arg(u"Core"_s) + u"Adresse 127.0.0.1 auf Adresse localhost)"_s;
        QTest::newRow("ssh port") << u"port"_s << changed.arg(u"Core"_s) + u"SSH-Port "_s;
        QTest::newRow("host key") << u"hostkey"_s << changed.arg(u"Core"_s) + u"Hostkey "_s + KeyA + u" auf Hostkey "_s + KeyX;
        // Core's id now on the stack at Edge's port: its binding names Core's port and key.
        QTest::newRow("ids swapped") << u"swap"_s << changed.arg(u"Core"_s) + u"SSH-Port "_s;
        QTest::newRow("copied with another address") << u"copy"_s << unbound.arg(u"Kopie"_s);
    }
    void editedSiteFileAsksBeforeSending()
    {
        QFETCH(QString, edit);
        QFETCH(QString, asked);
        TSilentListener one, two;
        QVERIFY(one.Port() > 0 && two.Port() > 0);
        TWindowKit kit(OpenLater);
        QString coreId;
        QString edgeId;
        {
            TSite site;
            site.Name = u"Labor"_s;
            site.User = u"netz"_s;
            TSiteStack *core = site.AddStack(u"Core"_s);
            PointAt(*core, one.Port(), u"super"_s, KeyA);
            core->SiteLogin = true;
            TSiteStack *edge = site.AddStack(u"Edge"_s);
            PointAt(*edge, two.Port(), u"super"_s, KeyB);
            coreId = core->Id;
            edgeId = edge->Id;
            kit.OpenSite(site);
        }
        {
            TFormMain &w = *kit.Window;
            QVERIFY(w.Site());
            w.LoadStack(w.Site()->StackById(coreId));
            w.StorePassword(w.Site()->Id, SitePw); // as typed in the connection row
            w.LoadStack(w.Site()->StackById(edgeId));
            w.StorePassword(edgeId, EdgePw);
            w.SaveSettings();
        }

        // A colleague (or anyone who can write the folder) edits the site file.
        std::unique_ptr<TSite> site = kit.StoredSite();
        TSiteStack *core = site->StackById(coreId);
        TSiteStack *edge = site->StackById(edgeId);
        TSiteStack *target = core;
        if (edit == u"address"_s) {
            core->Host = u"localhost"_s;
            core->HostKeyHost = u"localhost"_s;
        } else if (edit == u"port"_s) {
            core->SshPort = two.Port();
        } else if (edit == u"hostkey"_s) {
            core->HostKey = KeyX;
        } else if (edit == u"swap"_s) {
            std::swap(core->Id, edge->Id);
            std::swap(core->Name, edge->Name);
            target = edge; // now "Core" with Core's id, at Edge's port and key
            target->SiteLogin = true;
            core->SiteLogin = false;
        } else {
            target = site->AddStack(u"Kopie"_s);
            PointAt(*target, two.Port(), u"super"_s, KeyB);
            target->SiteLogin = true;
        }
        const QString targetId = target->Id;
        kit.SaveSite(*site);

        TFormMain &w = kit.Open();
        QVERIFY(w.Site());
        w.LoadStack(w.Site()->StackById(targetId));
        kit.User.Messages.clear();
        kit.User.ConfirmAnswers = {false};
        w.btnReadSwitch->click();
        QVERIFY(!w.Busy());
        QCOMPARE(kit.User.Messages.size(), 2);
        QVERIFY2(kit.User.Messages[0].startsWith(u"confirm: "_s + asked), qPrintable(kit.User.Messages[0]));
        QVERIFY(kit.User.Messages[0].endsWith(u"Gespeichertes Passwort trotzdem verwenden?"_s));
        QVERIFY2(kit.User.Messages[1].startsWith(u"error: Das gespeicherte Passwort wurde nicht verwendet"_s),
                 qPrintable(kit.User.Messages[1]));
        QVERIFY(w.edPassword->text().isEmpty()); // not even shown
        QTest::qWait(50);
        QVERIFY(!one.Connected());
        QVERIFY(!two.Connected());

        // Typing the address follows only the address: a port or key the file changed is
        // still asked about.
        if (edit == u"port"_s || edit == u"hostkey"_s) {
            w.edHost->setText(u"127.0.0.2"_s);
            w.edHost->setText(u"127.0.0.1"_s);
            QVERIFY(!w.RoundTrip().CheckLogin(*w.Stack()).MayUse());
        }

        // "Ja": bound to what the stack names now, and handed to the connection.
        kit.User.Messages.clear();
        kit.User.ConfirmAnswers = {true};
        const TSshParams p = w.CurrentSshParams();
        QCOMPARE(kit.User.Messages.size(), 1);
        QCOMPARE(p.Password, SitePw);
        const TSiteStack &now = *w.Site()->StackById(targetId);
        const TBindingCheck check = w.RoundTrip().CheckLogin(now);
        QCOMPARE(check.State, TBindingState::Bound);
        QVERIFY(check.Stored->SameAs(TStackRoundTrip::BindingOf(now)));
        TSettingsFile stored(kit.SettingsFile());
        stored.Load(skDark, 1, 1);
        QCOMPARE(stored.CheckSecretBinding(w.Site()->Id, targetId, TStackRoundTrip::BindingOf(now)).State,
                 TBindingState::Bound);
        // Asked once: the next connection goes without a question.
        kit.User.Messages.clear();
        QCOMPARE(w.CurrentSshParams().Password, SitePw);
        QVERIFY(kit.User.Messages.isEmpty());
    }

    // A brand-new stack: the password typed before its first host key is known is bound to
    // the address and port; the first key the user confirms completes that binding, so the
    // next connection asks nothing. A key that replaces a bound one is asked about.
    void firstHostKeyCompletesTheBinding()
    {
        TSilentListener one;
        TWindowKit kit(OpenLater);
        TSite site;
        site.Name = u"Labor"_s;
        PointAt(*site.AddStack(u"Neu"_s), one.Port(), u"super"_s, QString());
        kit.OpenSite(site);
        TFormMain &w = *kit.Window;
        w.edPassword->setText(SitePw);
        TSiteStack &stack = *w.Stack();
        QCOMPARE(w.RoundTrip().CheckLogin(stack).State, TBindingState::Bound);
        TStackRoundTrip::KeepHostKey(stack, stack.Host, KeyA);
        w.RoundTrip().CompleteBinding(stack);
        kit.User.Messages.clear();
        QCOMPARE(w.CurrentSshParams().Password, SitePw);
        QVERIFY(kit.User.Messages.isEmpty());
        // Another key later: CompleteBinding does not re-bind, the question comes.
        TStackRoundTrip::KeepHostKey(stack, stack.Host, KeyB);
        w.RoundTrip().CompleteBinding(stack);
        QCOMPARE(w.RoundTrip().CheckLogin(stack).State, TBindingState::Changed);
        kit.User.ConfirmAnswers = {false};
        QVERIFY_THROWS_EXCEPTION(EKelmarError, w.CurrentSshParams());
        QCOMPARE(kit.User.Messages.size(), 1);
        QVERIFY(!one.Connected());
    }
};

TALMERO_TEST(TestFormMainBinding)
#include "tst_formmain_binding.moc"
