// A site set up in the window end to end: a stack created with the stack dialog is read from
// the simulated stack over real plink (its host key confirmed once, then stored), the site
// is exported and imported again as a copy, and both sites are listed.
#include "core/runningconfig.h"
#include "core/textcodec.h"
#include "scripteduser.h"
#include "settings/inifile.h"
#include "simssh.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/dialogs/stackdialog.h"
#include "ui/main/formmain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {
const QString DemoDir = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/");
} // namespace

class TestSiteCmdsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void createReadExportImport()
    {
        TSimOptions options;
        options.ConfigFile = DemoDir + u"running-config.txt"_s;
        options.StatusFile = DemoDir + u"status.txt"_s;
        options.User = u"netadmin"_s;
        options.Password = u"Sim-Pw 9"_s;
        options.EnablePassword = u"En-Pw 3"_s;
        START_SIM(sim, options);

        TTempFolder folder;
        TScriptedUser user;
        const QString sites = folder.FilePath(u"Standorte"_s);
        {
            TIniFile ini(folder.FilePath(u"settings.ini"_s));
            ini.WriteString(u"sites"_s, u"dir"_s, sites);
            ini.Save();
        }
        TFormMain w(user, QStringList{}, folder.FilePath(u"settings.ini"_s));
        QCOMPARE(w.Site()->Name, u"Standort 1"_s);
        const auto waitIdle = [&w] { QTRY_VERIFY_WITH_TIMEOUT(!w.Busy(), 120000); };

        // a new stack with the sim's address, port, user and enable password; no host key yet
        user.DialogScripts << [&](QDialog &dialog) {
            auto &d = static_cast<TStackDialog &>(dialog);
            d.FNameEdit->setText(u"Simulierter Stack"_s);
            d.FHost->setText(u"127.0.0.1"_s);
            d.FPort->setText(QString::number(sim.Port()));
            d.FUser->setText(u"netadmin"_s);
            d.FEnablePassword->setText(u"En-Pw 3"_s);
            d.OkButton()->click();
        };
        w.miStackNew->trigger();
        QCOMPARE(w.Stack()->Name, u"Simulierter Stack"_s);
        QVERIFY(w.Stack()->HostKey.isEmpty());
        w.edPassword->setText(u"Sim-Pw 9"_s);

        // first read: the unknown key is confirmed and stored, the action is to be repeated
        user.ConfirmAnswers = {true};
        w.btnReadSwitch->click();
        waitIdle();
        QCOMPARE(user.Messages.size(), 2); // the stack dialog and the trust question
        QVERIFY2(user.Messages[1].startsWith(u"confirm: "_s) && user.Messages[1].contains(sim.Fingerprint()),
                 qPrintable(user.Messages[1]));
        QCOMPARE(w.Stack()->HostKey, sim.Fingerprint());
        QCOMPARE(w.Stack()->HostKeyHost, u"127.0.0.1"_s);
        QVERIFY(!w.State());

        // second read: no question, the configuration is shown and stored with the key
        w.btnReadSwitch->click();
        waitIdle();
        QCOMPARE(user.Messages.size(), 2);
        QVERIFY(w.State());
        const auto expected = ParseRunningConfig(ReadTextFile(DemoDir + u"running-config.txt"_s));
        QCOMPARE(w.State()->VlanIds(), expected->VlanIds());
        const auto stored = TSite::LoadFromFile(w.Site()->FileName);
        const TSiteStack &s = *stored->StackById(w.Stack()->Id);
        QCOMPARE(s.HostKey, sim.Fingerprint());
        QCOMPARE(s.SshPort, sim.Port());
        QCOMPARE(s.User, u"netadmin"_s);
        QVERIFY(!s.ConfigText.isEmpty());

        // exported out of the site folder ...
        const QString exported = folder.FilePath(u"Weitergabe.kmsite"_s);
        user.Files = {exported};
        w.miSiteExport->trigger();
        QCOMPARE(user.Messages.size(), 3);
        QVERIFY(user.Messages[2].startsWith(u"info: Standort \"Standort 1\" gespeichert:"_s));
        QVERIFY(user.Messages[2].contains(u"Enthalten: 2 Stack(s)"_s));
        QVERIFY(!ReadTextFile(exported).contains(u"Sim-Pw 9"_s));
        QVERIFY(!ReadTextFile(exported).contains(u"En-Pw 3"_s));

        // ... and imported back as a copy
        user.Files = {exported};
        user.AskAnswers = {TAnswer::No};
        const QString originalId = w.Site()->Id;
        w.miSiteImport->trigger();
        QCOMPARE(user.Messages.size(), 4);
        QVERIFY(user.Messages[3].startsWith(u"ask: Der Standort \"Standort 1\" ist bereits vorhanden"_s));
        QCOMPARE(w.Site()->Name, u"Standort 1 (Kopie)"_s);
        QVERIFY(w.Site()->Id != originalId);
        const QList<TSiteEntry> entries = ListSites(sites);
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].Name, u"Standort 1"_s);
        QCOMPARE(entries[1].Name, u"Standort 1 (Kopie)"_s);
        QCOMPARE(w.cbSite->count(), 2);
        QCOMPARE(w.cbSite->itemText(0), u"Standort 1"_s);
        QCOMPARE(w.cbSite->itemText(1), u"Standort 1 (Kopie)"_s);
        QCOMPARE(w.cbSite->currentIndex(), 1);
        const auto copy = TSite::LoadFromFile(entries[1].FileName);
        QCOMPARE(int(copy->Stacks.size()), 2);
        QCOMPARE(copy->Stacks[1]->HostKey, sim.Fingerprint());
        QCOMPARE(copy->Stacks[1]->ConfigText, s.ConfigText);
        QVERIFY(copy->Stacks[1]->Id != s.Id);
    }
};

TALMERO_TEST(TestSiteCmdsE2E)
#include "tst_sitecmds_e2e.moc"
