// Backups and the change record through the window against the simulated stack over real
// plink: two applies, then "Auf diese Sicherung zurückführen" to the backup before the first
// gives the switch its VLANs and port names of before; every apply, a failed and a refused one
// included, leaves its record in the site's change record.
#include "core/configdiff.h"
#include "core/runningconfig.h"
#include "sites/changerecord.h"
#include "sites/workstation.h"
#include "testregistry.h"
#include "ui/dialogs/backupsdialog.h"
#include "ui/main/formmain.h"
#include "windowkit.h"

#include <QAction>
#include <QDirIterator>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

TSimOptions SimOptions()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
    o.User = u"super"_s;
    o.Password = RandomPassword(u"Backup-Pw"_s);
    return o;
}


// The VLAN blocks of a running configuration ("vlan ..." up to its "!"), and every
// "interface" header with its "port-name" line.
QStringList VlanBlocks(const QString &Config)
{
    QStringList blocks;
    bool inside = false;
    for (const QString &line : Config.split(u'\n')) {
        if (line.startsWith(u"vlan "_s))
            inside = true;
        if (inside)
            blocks << line;
        if (line.startsWith(u'!'))
            inside = false;
    }
    return blocks;
}

QStringList PortNames(const QString &Config)
{
    QStringList names;
    QString header;
    for (const QString &line : Config.split(u'\n')) {
        if (line.startsWith(u"interface "_s))
            header = line;
        else if (line.trimmed().startsWith(u"port-name "_s))
            names << header + u" / "_s + line.trimmed();
    }
    return names;
}

// The command lines of the last "Vorschau" as the log lists them; none when it found nothing to do.
QStringList PreviewCommands(const TFormMain &W)
{
    const QStringList log = W.LogView->toPlainText().split(u'\n');
    const qsizetype start = log.lastIndexOf(u"=== Vorschau ==="_s);
    QStringList commands;
    const qsizetype header = start < 0 ? -1 : log.indexOf(u"Befehle (configure terminal):"_s, start);
    for (qsizetype i = header + 1; header >= 0 && i < log.size() && log[i].startsWith(u"  "_s); ++i)
        commands << log[i].mid(2);
    return commands;
}

// Reads, imports the CSV files given (VLAN list first, then ports), previews and applies.
void PlanAndApply(TWindowKit &Kit, const QString &VlanCsv, const QString &PortCsv)
{
    TFormMain &w = *Kit.Window;
    if (!VlanCsv.isEmpty()) {
        Kit.User.Files << Kit.Folder.WriteFile(u"vlans.csv"_s, VlanCsv);
        w.btnVlanCsvImport->click();
    }
    Kit.User.Files << Kit.Folder.WriteFile(u"ports.csv"_s, PortCsv);
    w.btnCsvImport->click();
    w.btnPreview->click();
    QVERIFY2(!PreviewCommands(w).isEmpty(), qPrintable(Kit.User.Messages.join(u'\n')));
    Kit.User.ConfirmAnswers = {true, true}; // the apply, and its warning where the plan gives one
    w.btnApply->click();
    WAIT_IDLE(Kit);
}

// Whether a file of that name lies in the kit's backup folder (or one of its subfolders).
bool BackupFileExists(const TWindowKit &Kit, const QString &Name)
{
    QDirIterator it(Kit.BackupDir(), {Name}, QDir::Files, QDirIterator::Subdirectories);
    return !Name.isEmpty() && it.hasNext();
}

QList<TChangeRecord> Records(const TFormMain &W)
{
    int damaged = -1;
    const QList<TChangeRecord> records = LoadChangeRecords(W.ChangeRecordFile(), &damaged);
    return damaged == 0 ? records : QList<TChangeRecord>();
}

} // namespace

class TestRestoreBackupE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{SimOptions};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }
    void cleanupTestCase() { FSim.Stop(); }

    // Apply A, apply B, return to the backup taken before A: the switch's VLAN blocks and
    // port names are those of before A; both applies and the return are recorded.
    void returnToTheBackupBeforeTheFirstApply()
    {
        USE_SHARED_SIM(sim, FSim);
        const QString before = sim.DumpConfig();
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(false);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);

        // A: a new VLAN, a renamed one, a port moved and named, tagging dropped.
        PlanAndApply(kit, u"vlan;name\n40;Drucker Netz\n20;Voice\n"_s,
                     u"port;untagged;tagged;name\n1/1/2;40;;Drucker 1\n1/1/3;30;-;\n"_s);
        QCOMPARE(w.Stack()->Backups.size(), 1);
        // B: VLAN 50 deleted, its port moved to the new VLAN, a tagged VLAN added, a name changed.
        QVERIFY(w.SelectVlan(50));
        kit.User.ConfirmAnswers = {true};
        w.btnVlanDelete->click();
        PlanAndApply(kit, QString(), u"port;untagged;tagged;name\n1/1/20;40;;\n1/1/5;;+99;\n1/1/37;;;Server Neu\n"_s);
        QCOMPARE(w.Stack()->Backups.size(), 2);
        const QString afterB = sim.DumpConfig();
        QVERIFY(VlanBlocks(afterB) != VlanBlocks(before));
        QVERIFY(PortNames(afterB) != PortNames(before));

        // The backup before A is the older of the two (the list is newest first).
        kit.User.DialogScripts << [](QDialog &D) {
            auto &dialog = dynamic_cast<TBackupsDialog &>(D);
            dialog.SelectRows({1});
            dialog.RestoreButton()->click();
        };
        w.miBackups->trigger();
        QCOMPARE(kit.User.Messages.last(), u"dialog: Sicherungen – Sim"_s);
        w.btnPreview->click();
        QVERIFY(PreviewCommands(w).contains(u"no vlan 40"_s));
        kit.User.ConfirmAnswers = {true, true}; // the apply, and its warning where the plan gives one
        w.btnApply->click();
        WAIT_IDLE(kit);

        const QString restored = sim.DumpConfig();
        QCOMPARE(VlanBlocks(restored), VlanBlocks(before));
        QCOMPARE(PortNames(restored), PortNames(before));
        QVERIFY(DiffStates(*ParseRunningConfig(before), *ParseRunningConfig(restored)).isEmpty());
        // Nothing is left to plan against the state read after the return.
        w.btnPreview->click();
        QCOMPARE(PreviewCommands(w), QStringList());
        QCOMPARE(w.LogView->toPlainText().split(u'\n').last(), u"Nichts zu tun - der Switch entspricht dem Soll-Zustand."_s);

        const QList<TChangeRecord> records = Records(w);
        QCOMPARE(records.size(), 3);
        for (qsizetype i = 0; i < records.size(); ++i) {
            const TChangeRecord &r = records[i];
            QCOMPARE(r.Result, TChangeResult::Verified);
            QCOMPARE(r.StackId, w.Stack()->Id);
            QCOMPARE(r.StackName, u"Sim"_s);
            QCOMPARE(r.Host, u"127.0.0.1"_s);
            QCOMPARE(r.Via, u"Fenster"_s);
            QCOMPARE(r.User, CurrentUserName());
            QCOMPARE(r.Message, QString());
            QVERIFY(!r.Commands.isEmpty());
            // The record names the backup of its apply, which the site holds (newest first).
            QCOMPARE(r.Backup, w.Stack()->Backups.at(records.size() - 1 - i).File);
            QVERIFY2(BackupFileExists(kit, r.Backup), qPrintable(r.Backup));
        }
        QCOMPARE(records[0].Commands.first(), u"vlan 40 name \"Drucker Netz\" by port"_s);
        QVERIFY(records[2].Commands.contains(u"no vlan 40"_s));
        QCOMPARE(w.Stack()->Backups.front().User, CurrentUserName());
        QCOMPARE(w.Stack()->Backups.front().Machine, CurrentMachineName());
    }
};

class TestChangeRecordE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{SimOptions};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }
    void cleanupTestCase() { FSim.Stop(); }

    // A line the switch refuses: the record names it with the switch's answer, the lines sent
    // up to it and the backup; a plan gone stale is refused and recorded without a line sent.
    void failedAndRefusedApplies()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(true);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        kit.User.Files << kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;30;;\n1/1/4;;;Empfang\n"_s);
        w.btnCsvImport->click();
        w.btnPreview->click();
        const QStringList planned = PreviewCommands(w);
        QVERIFY(planned.size() >= 4);

        QVERIFY(sim.SetFault(u"error-on-line"_s, u"2"_s)); // the second configuration line
        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        QVERIFY(sim.SetFault(u"error-on-line"_s, u"0"_s));
        QList<TChangeRecord> records = Records(w);
        QCOMPARE(records.size(), 1);
        const TChangeRecord failed = records[0];
        QCOMPARE(failed.Result, TChangeResult::Failed);
        QCOMPARE(failed.Commands, planned.mid(0, 2));
        QCOMPARE(failed.FailedLine, planned[1]);
        QVERIFY2(!failed.Answer.isEmpty() && kit.Window->LogView->toPlainText().contains(u"  !! "_s + failed.Answer),
                 qPrintable(failed.Answer));
        QVERIFY2(failed.Message.startsWith(u"Der Switch hat einen Fehler gemeldet"_s), qPrintable(failed.Message));
        QVERIFY(!failed.Backup.isEmpty());
        QCOMPARE(failed.Backup, w.Stack()->Backups.front().File);

        // Changed behind the tool's back: the plan no longer fits and nothing is sent.
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        w.btnPreview->click();
        QCOMPARE(PreviewCommands(w), planned);
        // 1/1/2 already moved by a colleague: planning against the switch no longer gives the preview.
        for (const QString &line : {u"vlan 10"_s, u"no untagged ethe 1/1/2"_s, u"exit"_s, u"vlan 30"_s,
                                    u"untagged ethe 1/1/2"_s, u"end"_s})
            QVERIFY2(sim.ConfigLine(line), qPrintable(line));
        sim.ClearLog();
        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        records = Records(w);
        QCOMPARE(records.size(), 2);
        const TChangeRecord refused = records[1];
        QCOMPARE(refused.Result, TChangeResult::Refused);
        QCOMPARE(refused.Commands, QStringList());
        QVERIFY2(refused.Message.startsWith(u"Die Konfiguration auf dem Switch weicht vom gespeicherten Stand ab"_s),
                 qPrintable(refused.Message));
        QCOMPARE(refused.Backup, QString());
        QVERIFY(!sim.DumpLog().contains(u"configure terminal"_s));
    }
};

TALMERO_TEST(TestRestoreBackupE2E)
TALMERO_TEST(TestChangeRecordE2E)
#include "tst_backups_e2e.moc"
