// Stored passwords of talmero-cli bound to what they were stored for: "login" stores them
// (read from a pipe that stays open) bound to the stack's address, SSH port and host key;
// after an edit of the shared site file (address, port, host key, ids swapped between two
// stacks, a stack copied with another address) nothing is sent: the stack is refused with
// exit code 5, and the listeners standing in for the switches never see a connection. A
// password given anew with "login" binds the stack to what it names now.
#include "cli/cli.h"
#include "clikit.h"
#include "settings/secretbinding.h"
#include "silentlistener.h"
#include "testregistry.h"

#include <QJsonArray>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString KeyA = u"SHA256:AAAAaaaaAAAAaaaaAAAAaaaaAAAAaaaaAAAAaaaaAAA"_s;
const QString KeyB = u"SHA256:BBBBbbbbBBBBbbbbBBBBbbbbBBBBbbbbBBBBbbbbBBB"_s;
const QString KeyX = u"SHA256:XXXXxxxxXXXXxxxxXXXXxxxxXXXXxxxxXXXXxxxxXXX"_s;

// Runs the program with Stdin written and the pipe left open until it ends.
TRun RunOpenPipe(const TCliKit &Kit, const QStringList &Args, const QByteArray &Stdin)
{
    QProcess p;
    p.setProcessEnvironment(Kit.Environment());
    p.start(QStringLiteral(TALMERO_CLI_PROGRAM), Args);
    if (!p.waitForStarted())
        return {};
    p.write(Stdin);
    p.waitForBytesWritten();
    return TCliKit::Finish(p, 20000); // killed (exit -1) when it waits for the pipe's end
}

} // namespace

class TestCliBinding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editedSiteFileSendsNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("refused"); // the stack named in the refusal
        QTest::newRow("address") << u"address"_s << u"Core"_s;
        QTest::newRow("ssh port") << u"port"_s << u"Core"_s;
        QTest::newRow("host key") << u"hostkey"_s << u"Core"_s;
        QTest::newRow("ids swapped") << u"swap"_s << u"Core"_s;
        QTest::newRow("copied with another address") << u"copy"_s << u"Kopie"_s;
    }
    void editedSiteFileSendsNothing()
    {
        QFETCH(QString, edit);
        QFETCH(QString, refused);
        TSilentListener one, two;
        QVERIFY(one.Port() > 0 && two.Port() > 0);
        TCliKit kit;
        {
            TSite site;
            site.Name = u"Labor"_s;
            site.User = u"netz"_s;
            TSiteStack *core = site.AddStack(u"Core"_s);
            PointAt(*core, one.Port(), u"super"_s, KeyA);
            core->SiteLogin = true;
            TSiteStack *edge = site.AddStack(u"Edge"_s);
            PointAt(*edge, two.Port(), u"super"_s, KeyB);
            kit.SaveSite(site);
        }
        // Stored as the window stores them; the pipe stays open after the lines.
        const QStringList at{u"--site"_s, u"Labor"_s, u"--password-stdin"_s, u"--stack"_s};
        TRun r = RunOpenPipe(kit, QStringList{u"login"_s} + at + QStringList{u"Core"_s}, "Pw-Standort 1\nEn-S 2\n");
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"gebunden an Adresse 127.0.0.1"_s), qPrintable(r.Err));
        r = RunOpenPipe(kit, QStringList{u"login"_s} + at + QStringList{u"Edge"_s, u"--json"_s}, "Pw-Edge 3\n\n");
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(r.Json().value(u"boundStacks"_s).toArray(), QJsonArray{u"Edge"_s});

        std::unique_ptr<TSite> site = kit.LoadSite();
        TSiteStack *core = site->Stacks[0].get();
        TSiteStack *edge = site->Stacks[1].get();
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
            target = edge; // now named "Core", holding Core's id, at Edge's port and key, with the site's login
            target->SiteLogin = true;
            core->SiteLogin = false;
        } else {
            TSiteStack *copy = site->AddStack(u"Kopie"_s);
            PointAt(*copy, two.Port(), u"super"_s, KeyB);
            copy->SiteLogin = true;
            target = copy;
        }
        const QString targetId = target->Id;
        kit.SaveSite(*site);

        r = kit.Run({u"read"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, refused, u"--json"_s});
        QVERIFY2(r.Exit == CliUnbound, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"Stack \""_s + refused + u"\": Gespeichertes Passwort nicht verwendet"_s), qPrintable(r.Err));
        QVERIFY(r.Err.contains(u"talmero-cli login"_s));
        bool unbound = false;
        for (const QJsonValue &entry : r.Json().value(u"stacks"_s).toArray())
            if (entry.toObject().value(u"name"_s).toString() == refused)
                unbound = entry.toObject().value(u"status"_s).toString() == u"unbound"_s;
        QVERIFY2(unbound, qPrintable(r.Out));
        QVERIFY(!one.Connected());
        QVERIFY(!two.Connected());
        for (const QByteArray &secret : {QByteArray("Pw-Standort 1"), QByteArray("Pw-Edge 3")}) {
            QVERIFY(!r.Out.toUtf8().contains(secret));
            QVERIFY(!r.Err.toUtf8().contains(secret));
        }

        // Given anew for the stack as it is named now, the password is bound to that.
        r = RunOpenPipe(kit, QStringList{u"login"_s} + at + QStringList{refused}, "Pw-Neu 4\n\n");
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        site = kit.LoadSite();
        target = site->StackById(targetId);
        QVERIFY(target);
        TSettingsFile after(kit.Settings->FileName(), DefaultPlinkPath(), kit.Sites);
        after.Load(skDark, 1, 1);
        const TBindingCheck check = TStackRoundTrip(*site, after).CheckLogin(*target);
        QCOMPARE(check.State, TBindingState::Bound);
        QVERIFY(check.Stored && check.Stored->SameAs(TStackRoundTrip::BindingOf(*target)));
    }

    // A brand-new stack: "login" binds the password before any host key is known; the first
    // key confirmed with --accept-host-key completes the binding, so the stored password
    // goes on to be used without a word. A key that later differs is the host-key refusal.
    void firstAcceptedKeyCompletesTheBinding()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        PointAt(*site.AddStack(u"Core"_s), sim, false);
        kit.SaveSite(site);
        TRun r = RunOpenPipe(kit, {u"login"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--password-stdin"_s},
                             password.toUtf8() + "\n\n");
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"kein Hostkey"_s), qPrintable(r.Err));
        const QStringList read{u"read"_s, u"--site"_s, u"Labor"_s, u"--json"_s};
        r = kit.Run(read + QStringList{u"--accept-host-key"_s, sim.Fingerprint()});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        r = kit.Run(read);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        const std::unique_ptr<TSite> now = kit.LoadSite();
        TSettingsFile after(kit.Settings->FileName(), DefaultPlinkPath(), kit.Sites);
        after.Load(skDark, 1, 1);
        const TBindingCheck check = TStackRoundTrip(*now, after).CheckLogin(*now->Stacks.front());
        QCOMPARE(check.State, TBindingState::Bound);
        QCOMPARE(check.Stored->HostKey, sim.Fingerprint());
    }

    // Two lines on a pipe that stays open: read exactly those and end; a third line already
    // there is still refused.
    void passwordStdinNeverWaitsForThePipesEnd_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("password and enable") << QByteArray("Pw-1 a\nEn-1 b\n") << 0;
        QTest::newRow("password, empty enable") << QByteArray("Pw-1 a\n\n") << 0;
        QTest::newRow("a third line") << QByteArray("Pw-1 a\nEn-1 b\nmehr\n") << int(CliUsage);
    }
    void passwordStdinNeverWaitsForThePipesEnd()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        TSilentListener one;
        TCliKit kit;
        TSite site;
        site.Name = u"Labor"_s;
        PointAt(*site.AddStack(u"Core"_s), one.Port(), u"super"_s, KeyA);
        kit.SaveSite(site);
        const TRun r = RunOpenPipe(kit, {u"login"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s, u"--password-stdin"_s},
                                   input);
        QVERIFY2(r.Exit == exitCode, qPrintable(u"%1: %2"_s.arg(r.Exit).arg(r.Err)));
        TSettingsFile after(kit.Settings->FileName(), DefaultPlinkPath(), kit.Sites);
        after.Load(skDark, 1, 1);
        QCOMPARE(after.LoginPasswordFor(site.Stacks[0]->Id), exitCode == 0 ? u"Pw-1 a"_s : QString());
    }
};

TALMERO_TEST(TestCliBinding)
#include "tst_cli_binding.moc"
