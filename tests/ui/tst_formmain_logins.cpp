// Logins through the window, without a switch: the site's login entered in the site dialog
// (passwords only in the user's protected settings), a stack set to use it, the connection
// row editing the login that applies, new stacks of a site with a login, the parameters of a
// connection, and readiness and the all-stacks preview naming the login.
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "tst_formmain_kit.h"
#include "ui/dialogs/sitedialog.h"
#include "ui/dialogs/stackdialog.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString SitePw = u"Pw-Standort 1"_s;
const QString SiteEn = u"En-Standort 2"_s;

QByteArray Bytes(const QString &File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The campus with the site's login entered through "Standort bearbeiten ...".
struct TLoginKit : TCampusKit {
    TLoginKit()
    {
        Kit.User.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TSiteDialog &>(dialog);
            d.FUser->setText(u"netz"_s);
            d.FPassword->setText(SitePw);
            d.FEnablePassword->setText(SiteEn);
            d.OkButton()->click();
        };
        Kit.Window->btnSiteEdit->click();
    }
    TFormMain &W() { return *Kit.Window; }
    // "Stack bearbeiten ..." with the login choice set as given.
    void EditStack(bool SiteLogin, QString *Shown = nullptr)
    {
        Kit.User.DialogScripts << [SiteLogin, Shown](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FSiteLogin->setChecked(SiteLogin);
            if (Shown)
                *Shown = d.FLoginApplies->text();
            d.OkButton()->click();
        };
        W().btnStackEdit->click();
    }
};

} // namespace

class TestFormMainLogins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The site's login: the user in the site file, the passwords only sealed in the settings.
    void siteLoginStoredApart()
    {
        TLoginKit c;
        TFormMain &w = c.W();
        QCOMPARE(w.Site()->User, u"netz"_s);
        QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Site()->Id), SitePw);
        QCOMPARE(w.SettingsFile().EnablePasswordFor(w.Site()->Id), SiteEn);
        const QByteArray site = Bytes(w.Site()->FileName);
        QVERIFY(site.contains(R"("login":{"user":"netz"})")); // the key file is the user's, kept in the settings
        const QByteArray settings = Bytes(w.SettingsFile().FileName());
        for (const QString &secret : {SitePw, SiteEn}) {
            QVERIFY(!site.contains(secret.toUtf8()));
            QVERIFY(!settings.contains(secret.toUtf8()));
        }
        QVERIFY(TIniFile(w.SettingsFile().FileName()).ValueExists(u"secrets"_s, u"pw_"_s + w.Site()->Id));
        // The selected stack keeps its own login until it is told to use the site's.
        QCOMPARE(w.edUser->text(), u"super"_s);
        QVERIFY(w.edPassword->text().isEmpty());
    }

    // A stack set to use the site's login: the dialog says so, the connection row shows and
    // edits the site's login, the stack's own user stays as it was.
    void connectionRowEditsTheLoginThatApplies()
    {
        TLoginKit c;
        TFormMain &w = c.W();
        QString shown;
        c.EditStack(true, &shown);
        QCOMPARE(shown, u"Es gilt: Login des Standorts – Benutzer „netz“, Passwort"_s);
        TSiteStack *north = w.Stack();
        QVERIFY(north->SiteLogin);
        QCOMPARE(w.edUser->text(), u"netz"_s);
        QCOMPARE(w.edPassword->text(), SitePw);
        QVERIFY(w.edUser->toolTip().startsWith(u"Login des Standorts"_s));

        w.edPassword->setText(u"Pw-neu"_s);
        w.edUser->setText(u" admin "_s);
        QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Site()->Id), u"Pw-neu"_s);
        QCOMPARE(w.Site()->User, u"admin"_s);
        QCOMPARE(north->User, u"super"_s);
        QVERIFY(w.SettingsFile().LoginPasswordFor(north->Id).isEmpty());

        // Back to its own login: the row shows the stack's own again.
        c.EditStack(false, &shown);
        QCOMPARE(shown, u"Es gilt: eigener Login"_s);
        QCOMPARE(w.edUser->text(), u"super"_s);
        QVERIFY(w.edPassword->text().isEmpty());
        QVERIFY(!TSite::LoadFromFile(w.Site()->FileName)->StackById(north->Id)->SiteLogin);
    }

    // In a site with a login a new stack uses it unless the user says otherwise.
    void newStackUsesTheSiteLogin()
    {
        TLoginKit c;
        TFormMain &w = c.W();
        bool checked = false;
        c.Kit.User.DialogScripts << [&checked](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            checked = d.FSiteLogin->isChecked();
            d.FNameEdit->setText(u"Halle"_s);
            d.OkButton()->click();
        };
        w.btnStackNew->click();
        QVERIFY(checked);
        QCOMPARE(w.Stack()->Name, u"Halle"_s);
        QVERIFY(w.Stack()->SiteLogin);
        QCOMPARE(w.edPassword->text(), SitePw);
    }

    // A new site entered with a login: its first stack uses it from the start.
    void newSiteWithLogin()
    {
        TCampusKit c;
        TFormMain &w = *c.Kit.Window;
        QString shown;
        bool checked = false;
        c.Kit.User.DialogScripts << [](QDialog &dialog) {
            auto &d = static_cast<TSiteDialog &>(dialog);
            d.FNameEdit->setText(u"Halle Ost"_s);
            d.FUser->setText(u"netz"_s);
            d.FPassword->setText(SitePw);
            d.OkButton()->click();
        };
        c.Kit.User.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            checked = d.FSiteLogin->isChecked();
            shown = d.FLoginApplies->text();
            d.OkButton()->click();
        };
        w.btnSiteNew->click();
        QCOMPARE(c.Kit.User.Messages, (QStringList{u"dialog: Neuer Standort"_s, u"dialog: Stack bearbeiten"_s}));
        QCOMPARE(w.Site()->Name, u"Halle Ost"_s);
        QVERIFY(checked);
        QCOMPARE(shown, u"Es gilt: Login des Standorts – Benutzer „netz“, Passwort"_s);
        QVERIFY(w.Stack()->SiteLogin);
        QCOMPARE(w.edUser->text(), u"netz"_s);
        QCOMPARE(w.edPassword->text(), SitePw);
        QCOMPARE(w.SettingsFile().LoginPasswordFor(w.Site()->Id), SitePw);
        QVERIFY(!Bytes(w.Site()->FileName).contains(SitePw.toUtf8()));
    }

    // The parameters of a connection carry the login that applies, with the site named.
    void connectionParameters()
    {
        TLoginKit c;
        TFormMain &w = c.W();
        c.EditStack(true);
        w.edHost->setText(u"10.0.0.9"_s);
        w.SettingsFile().SetSiteKeyFile(w.Site()->Id, u"~/.ssh/standort.ppk"_s);
        TSshParams p = w.CurrentSshParams();
        QCOMPARE(p.User, u"netz"_s);
        QCOMPARE(p.Password, SitePw);
        QCOMPARE(p.EnablePassword, SiteEn);
        QCOMPARE(p.KeyFile, u"~/.ssh/standort.ppk"_s);
        QVERIFY(p.SiteLogin);
        QVERIFY(!p.UseAgent);
        QCOMPARE(p.KeyCacheDir, QFileInfo(w.SettingsFile().FileName()).dir().filePath(u"keys"_s));

        // A key needs no password; without both the user is asked for one.
        w.edPassword->clear();
        QCOMPARE(w.CurrentSshParams().KeyFile, u"~/.ssh/standort.ppk"_s);
        w.SettingsFile().SetSiteKeyFile(w.Site()->Id, QString());
        c.Kit.User.Messages.clear();
        w.btnReadSwitch->click();
        QCOMPARE(c.Kit.User.Messages, QStringList{u"error: Bitte das Passwort eingeben."_s});
        // With the agent allowed a stack may go without both.
        w.SettingsFile().Settings().UseAgent = true;
        QVERIFY(w.CurrentSshParams().UseAgent);
        // The site's login without a user names where to enter it.
        w.edUser->clear();
        c.Kit.User.Messages.clear();
        w.btnReadSwitch->click();
        QCOMPARE(c.Kit.User.Messages,
                 QStringList{u"error: Für den Login des Standorts ist kein Benutzer eingetragen (\"Standort bearbeiten "
                             u"...\")."_s});
    }

    // Readiness and the all-stacks preview say which login a stack uses.
    void readinessAndPreviewNameTheLogin()
    {
        TLoginKit c;
        TFormMain &w = c.W();
        c.South->SiteLogin = true;
        QString reason;
        // Set to the site's login behind the window's back: its passwords are not bound to it.
        QVERIFY(!w.StackReadiness(*c.South, reason));
        QVERIFY2(reason.startsWith(u"Verbindungsdaten geändert (von (nicht gebunden) auf Adresse 10.0.0.2"_s),
                 qPrintable(reason));
        w.BindEnteredPassword(w.Site()->Id);
        QVERIFY2(w.StackReadiness(*c.South, reason), qPrintable(reason));
        w.SettingsFile().SetPassword(w.Site()->Id, QString());
        QVERIFY(!w.StackReadiness(*c.South, reason));
        QCOMPARE(reason, u"kein Passwort für den Login des Standorts gespeichert – unter \"Standort bearbeiten ...\" "
                         u"eingeben"_s);
        w.StorePassword(w.Site()->Id, SitePw);

        TPendingPort port;
        port.Port = P(1, 1, 7);
        port.HasVlans = true;
        port.Untagged = 500;
        c.South->PendingPorts.append(port);
        w.btnMultiPreview->click();
        const QString log = c.Log();
        QVERIFY2(log.contains(u"--- Stack \"Süd\" (10.0.0.2): 1 Port(s), "_s), qPrintable(log));
        QVERIFY(log.contains(u"\n  Login: Login des Standorts (Benutzer „netz“, Passwort)\n"_s));
        QCOMPARE(w.MultiPending().keys(), QStringList{c.South->Id});
        QVERIFY(!log.contains(SitePw));
    }
};

TALMERO_TEST(TestFormMainLogins)
#include "tst_formmain_logins.moc"
