// "Vorschau" and "Anwenden" through the window against the simulated stack: real plink, real
// SSH on 127.0.0.1, real site, settings and backup files, real widgets (offscreen) and a
// scripted user answering the boxes.
#include "core/portkeys.h"
#include "core/portstatus.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "settings/inifile.h"
#include "sites/sitefile.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "ui/widgets/busystatus.h"
#include "windowkit.h"
#include "windowplanning.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

const QString NoPreview = u"info: Bitte zuerst \"Vorschau\" ausführen (nach jeder Änderung erneut)."_s;
// The stale rule: the switch no longer holds the configuration the preview was built from.
const QString MovedMessage = u"Die Konfiguration auf dem Switch weicht vom gespeicherten Stand ab, aus dem die "
                             u"Vorschau berechnet wurde. Bitte neu lesen, Soll prüfen und Vorschau wiederholen."_s;
const QString NotSavedHint = u"Hinweis: nicht gespeichert - \"write memory\" fehlt noch."_s;
const QString SavedLine = u"Konfiguration gespeichert."_s;
const QByteArray Bom("\xEF\xBB\xBF");

TSimOptions SimOptions()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
    o.User = u"super"_s;
    o.Password = u"Apply-Pw1"_s;
    return o;
}

// The sim's running and saved configurations without the final line feed, as a session
// returns them.
QString RunningConfig(TSimSwitch &Sim)
{
    QString text = Sim.DumpConfig();
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}
QString SavedConfig(TSimSwitch &Sim)
{
    bool ok = false;
    const QStringList lines = Sim.Command(u"dump-saved-config"_s, &ok);
    return ok ? lines.join(u'\n') : u"(dump-saved-config failed)"_s;
}

// Backups of the stack the window stored in the site file.
int StoredBackups(const TWindowKit &Kit)
{
    return int(Kit.StoredSite()->Stacks.front()->Backups.size());
}

// A renamed, a new and a deleted VLAN, ports moved, tagging dropped, a port named. The
// deletion comes from the site's stored plans, which leave the VLAN's ports where they are.
bool PlanChange(TWindowKit &Kit)
{
    TWindowPlanning plans = Kit.Plans();
    plans.Stored({}, {TPendingVlan{50, QString(), true}});
    const TPortRow printer = Kit.Row(u"1/1/2"_s);
    return plans.VlanName(20, u"Voice"_s) && plans.NewVlan(40, u"Drucker Netz"_s)
        && plans.Untagged(ParsePort(u"1/1/20"_s), 40) && plans.Port(ParsePort(u"1/1/2"_s), 40, printer.SollT, u"Drucker 1"_s)
        && plans.Port(ParsePort(u"1/1/3"_s), 30, {}, Kit.Row(u"1/1/3"_s).SollName);
}

// The configuration holds every planned change.
void VerifyPlanIn(const TSwitchState &State)
{
    QCOMPARE(State.UntaggedOf(ParsePort(u"1/1/2"_s)), 40);
    QCOMPARE(State.TaggedOf(ParsePort(u"1/1/2"_s)), (TVlanIds{20}));
    QCOMPARE(State.PortName(ParsePort(u"1/1/2"_s)), u"Drucker 1"_s);
    QCOMPARE(State.UntaggedOf(ParsePort(u"1/1/3"_s)), 30);
    QCOMPARE(State.TaggedOf(ParsePort(u"1/1/3"_s)), TVlanIds());
    QCOMPARE(State.UntaggedOf(ParsePort(u"1/1/20"_s)), 40);
    QCOMPARE(State.VlanName(40), u"Drucker Netz"_s);
    QCOMPARE(State.VlanName(20), u"Voice"_s);
    QVERIFY(!State.Vlans.contains(50));
}

// Everything a failed apply must leave as it was: rows, plans, the preview and the source.
QStringList Snapshot(const TFormMain &W)
{
    QStringList s;
    for (const TPortRow &r : W.Plan().Rows())
        s << u"%1 %2 [%3] %4 -> %5 [%6] %7"_s.arg(PortToStr(r.Port))
                 .arg(r.IstU)
                 .arg(VlanListToStr(r.IstT), r.IstName)
                 .arg(r.SollU)
                 .arg(VlanListToStr(r.SollT), r.SollName);
    for (const TVlanPlan &p : W.Plan().Vlans())
        s << u"vlan %1 \"%2\" \"%3\" %4 %5"_s.arg(p.Vid).arg(p.IstName, p.Name).arg(p.Exists).arg(p.Delete);
    s << W.Plan().PendingCommands() << W.Source();
    return s;
}

// How many rows and VLAN plans show a change.
int ShownChanges(const TFormMain &W)
{
    int n = 0;
    for (const TPortRow &r : W.Plan().Rows())
        n += r.Changed() ? 1 : 0;
    for (const TVlanPlan &p : W.Plan().Vlans())
        n += p.Status().isEmpty() ? 0 : 1;
    return n;
}

QByteArray BackupBytes(const QString &Config)
{
    QString text = Config;
    return Bom + text.replace(u'\n', u"\r\n"_s).toUtf8();
}

QByteArray ReadBytes(const QString &FileName)
{
    QFile f(FileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFormMainApplyE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{SimOptions};

private Q_SLOTS:
    void initTestCase()
    {
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    // Plan, preview, apply: the window shows the switch's new state without plans; the site
    // and the folder hold the backup; "write memory" stores the result only when asked.
    void previewThenApply_data()
    {
        QTest::addColumn<bool>("writeMem");
        QTest::newRow("with write memory") << true;
        QTest::newRow("without write memory") << false;
    }
    void previewThenApply()
    {
        QFETCH(bool, writeMem);
        USE_SHARED_SIM(sim, FSim);
        const QString startup = SavedConfig(sim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(writeMem);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(w.State());
        QVERIFY(PlanChange(kit));

        // A re-read after the preview keeps the plans but voids the preview.
        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        QCOMPARE(kit.Row(u"1/1/2"_s).SollName, u"Drucker 1"_s);
        w.btnApply->click();
        QCOMPARE(kit.User.Messages, QStringList{NoPreview});
        kit.User.Messages.clear();

        w.btnPreview->click();
        const QStringList commands = w.Plan().PendingCommands();
        QVERIFY(commands.size() > 10);
        const QString before = RunningConfig(sim);
        const int storedBefore = StoredBackups(kit);
        QVERIFY(sim.ClearLog());
        kit.User.ConfirmAnswers = {true, true}; // the apply, then its warning (no uplink carries VLAN 40)
        QStringList steps; // the busy indicator's texts: the title, then each step of the apply
        connect(w.findChild<TBusyStatus *>(), &TBusyStatus::Shown, &w, [&steps](const QString &Text) { steps << Text; });
        w.btnApply->click();
        QVERIFY(w.Busy());
        QVERIFY(!w.btnApply->isEnabled());
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages.size(), 2);
        QVERIFY(kit.User.Messages[0].startsWith(u"confirm: %1 Befehle auf 127.0.0.1 ausführen?\r\n"_s
                                                    .arg(commands.size())));
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QVERIFY(w.btnApply->isEnabled());
        const QString of = writeMem ? u"7"_s : u"6"_s;
        QStringList expectedSteps{u"Anwenden auf 127.0.0.1 …"_s, u"Verbinde mit 127.0.0.1 … 1/"_s + of,
                                  u"Lese aktuelle Konfiguration … 2/"_s + of, u"Schreibe Backup … 3/"_s + of,
                                  u"Sende %1 Befehle … 4/"_s.arg(commands.size()) + of, u"Kontrolle … 5/"_s + of};
        if (writeMem)
            expectedSteps << u"Speichere (write memory) … 6/7"_s;
        expectedSteps << u"Lese Port-Status … "_s + of + u'/' + of;
        QCOMPARE(steps, expectedSteps);

        // The switch holds the plan, exactly the previewed lines were sent.
        const auto model = ParseRunningConfig(sim.DumpConfig());
        VerifyPlanIn(*model);
        const QStringList received = sim.DumpLog();
        const qsizetype config = received.indexOf(Cli::ConfigureTerminal);
        QVERIFY(config > 0);
        QCOMPARE(received.mid(config + 1, commands.size()), commands);
        QCOMPARE(sim.Writes(), writeMem ? 1 : 0);
        if (writeMem) {
            QCOMPARE(SavedConfig(sim), RunningConfig(sim));
            QVERIFY(kit.LogLines().contains(SavedLine));
        } else {
            QCOMPARE(SavedConfig(sim), startup);
            QVERIFY(SavedConfig(sim) != RunningConfig(sim));
            QCOMPARE(kit.LogLines().last(), NotSavedHint);
        }

        // The window shows the state read after the change, without plans and preview.
        QVERIFY(w.State());
        VerifyPlanIn(*w.State());
        QCOMPARE(w.State()->Vlans, model->Vlans);
        QCOMPARE(w.State()->PortNames, model->PortNames);
        QVERIFY(!w.State()->PortStatus.isEmpty());
        QCOMPARE(ShownChanges(w), 0);
        QCOMPARE(w.Plan().PendingCommands(), QStringList());
        QVERIFY2(w.Source().startsWith(u"Switch 127.0.0.1 (nach Änderung, "_s), qPrintable(w.Source()));

        // The site: the new configuration and status, one more backup, no planned changes.
        const auto stored = kit.StoredSite();
        const TSiteStack &s = *stored->Stacks.front();
        QCOMPARE(s.ConfigText, RunningConfig(sim));
        QCOMPARE(s.ConfigSource, w.Source());
        QVERIFY(!s.StatusText.isEmpty());
        QCOMPARE(int(s.Backups.size()), storedBefore + 1);
        QCOMPARE(s.Backups.front().Text, before);
        QVERIFY(s.PendingPorts.isEmpty());
        QVERIFY(s.PendingVlans.isEmpty());
        // The folder: the same backup as a file named after the host.
        QCOMPARE(kit.BackupFiles().size(), 1);
        QVERIFY(kit.BackupFiles().first().startsWith(u"127.0.0.1_"_s));
        QCOMPARE(ReadBytes(QDir(kit.BackupDir()).filePath(kit.BackupFiles().first())), BackupBytes(before));
    }

    // Someone changes the switch between the preview and the apply: any change of its
    // configuration refuses the apply (the checks of the preview saw another configuration),
    // one that leaves it as it was does not.
    void changedBehindTheTool_data()
    {
        QTest::addColumn<QStringList>("changeLines");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a planned port moved")
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/3"_s, u"exit"_s, u"vlan 30"_s, u"untagged ethe 1/1/3"_s}
            << true;
        QTest::newRow("another port named") << QStringList{u"interface ethernet 1/1/30"_s, u"port-name Kamera"_s}
                                            << true;
        QTest::newRow("nothing changed") << QStringList{} << false;
    }
    void changedBehindTheTool()
    {
        QFETCH(QStringList, changeLines);
        QFETCH(bool, refused);
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(PlanChange(kit));
        w.btnPreview->click();
        QVERIFY(!w.Plan().PendingCommands().isEmpty());
        for (const QString &line : changeLines)
            QVERIFY2(sim.ConfigLine(line), qPrintable(line));
        QVERIFY(sim.ConfigLine(Cli::End));
        const QString changed = RunningConfig(sim);
        const QStringList shown = Snapshot(w);
        QVERIFY(sim.ClearLog());

        kit.User.ConfirmAnswers = {true, true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        if (refused) {
            QCOMPARE(kit.User.Messages.size(), 3);
            QCOMPARE(kit.User.Messages[2], u"error: "_s + MovedMessage);
            QCOMPARE(kit.LogLines().last(), u"FEHLER: "_s + MovedMessage);
            // The switch is untouched, nothing was backed up, the window is as it was.
            QCOMPARE(RunningConfig(sim), changed);
            QVERIFY(!sim.DumpLog().contains(Cli::ConfigureTerminal));
            QCOMPARE(sim.Writes(), 0);
            QCOMPARE(kit.BackupFiles(), QStringList());
            QVERIFY(w.Stack()->Backups.isEmpty());
            QCOMPARE(Snapshot(w), shown);
        } else {
            QCOMPARE(kit.User.Messages.size(), 2);
            QCOMPARE(kit.Count(u"FEHLER"_s), 0);
            VerifyPlanIn(*ParseRunningConfig(sim.DumpConfig()));
            QCOMPARE(w.State()->PortName(ParsePort(u"1/1/30"_s)), QString());
            QCOMPARE(ShownChanges(w), 0);
            QCOMPARE(w.Stack()->Backups.front().Text, changed);
        }
    }

    // The apply fails after the backup: the window keeps its state, plans and preview; the
    // backup is in the site and in the folder; nothing is stored on the switch.
    void failedApplyKeepsEverything_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("value"); // -1: the second command line
        QTest::addColumn<QString>("message");
        QTest::newRow("switch refuses a command line")
            << u"error-on-line"_s << 3 << u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert."_s;
        QTest::newRow("connection dropped during the commands")
            << u"drop-after-lines"_s << -1 << u"Verbindung beendet: "_s;
        QTest::newRow("switch refuses \"write memory\"")
            << u"refuse-write-memory"_s << 1
            << u"\"write memory\" fehlgeschlagen (Error - Write to flash failed, startup-config not saved.).\r\nDie bis "
               u"dahin gesendeten Befehle sind in der running-config aktiv, aber NICHT gespeichert."_s;
    }
    void failedApplyKeepsEverything()
    {
        QFETCH(QString, fault);
        QFETCH(int, value);
        QFETCH(QString, message);
        USE_SHARED_SIM(sim, FSim);
        const QString startup = SavedConfig(sim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(true);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        QVERIFY(PlanChange(kit));
        w.btnPreview->click();
        // Lines typed in the apply's session: enable, skip-page-display, show running-config,
        // configure terminal, then the commands.
        QVERIFY(sim.SetFault(fault, QString::number(value > 0 ? value : 4 + 2)));
        const QString before = RunningConfig(sim);
        const QStringList shown = Snapshot(w);

        // The failure offers the backup; the answer "Ja" shows it.
        kit.User.ConfirmAnswers = {true, true, true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.User.Messages.size(), 4);
        const QString offer = u"\r\n\r\nBackup anzeigen?"_s;
        QVERIFY2(kit.User.Messages[2].startsWith(u"confirm: "_s + message) && kit.User.Messages[2].endsWith(offer),
                 qPrintable(kit.User.Messages[2]));
        const QString box = kit.User.Messages[2].chopped(offer.size());
        // The log holds the same message, its lines as lines of the log.
        QString logged = u"FEHLER: "_s + box.mid(9);
        logged.remove(u'\r');
        QVERIFY2(kit.LogLines().join(u'\n').remove(u'\r').endsWith(logged), qPrintable(kit.LogLines().join(u'\n')));
        QCOMPARE(kit.User.Messages[3], u"dialog: Backup"_s);
        QVERIFY(!kit.LogLines().contains(SavedLine));
        QCOMPARE(SavedConfig(sim), startup);
        QCOMPARE(Snapshot(w), shown);

        QCOMPARE(kit.BackupFiles().size(), 1);
        const QString backupFile = QDir(kit.BackupDir()).filePath(kit.BackupFiles().first());
        QCOMPARE(ReadBytes(backupFile), BackupBytes(before));
        QVERIFY2(box.endsWith(u"Backup: "_s + QDir::toNativeSeparators(backupFile)), qPrintable(box));
        QVERIFY2(box.contains(u"in der running-config aktiv, aber NICHT gespeichert. Zuletzt gesendet: „"_s),
                 qPrintable(box));
        QCOMPARE(int(w.Stack()->Backups.size()), 1);
        QCOMPARE(w.Stack()->Backups.front().Text, before);
        QTRY_COMPARE_WITH_TIMEOUT(StoredBackups(kit), 1, 15000); // the site is saved shortly after

        if (fault == u"refuse-write-memory"_s) {
            // Active but not saved: the switch's answer is in the log.
            VerifyPlanIn(*ParseRunningConfig(sim.DumpConfig()));
            QVERIFY(kit.LogLines().contains(u"Error - Write to flash failed, startup-config not saved."_s));
            QCOMPARE(sim.Writes(), 1);
        } else {
            QCOMPARE(sim.Writes(), 0);
        }
    }

    // The connection ends while the port status is read after an applied, verified and saved
    // change: done, with a warning; the new state is shown, the last status read stays.
    void statusReadAfterApplyDrops()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        TFormMain &w = kit.Open(sim);
        w.cbWriteMem->setChecked(true);
        w.btnReadSwitch->click();
        WAIT_IDLE(kit);
        const QString statusText = w.Stack()->StatusText;
        const TDateTime statusTime = w.Stack()->StatusTime;
        const TPortStatusMap status = w.State()->PortStatus;
        QVERIFY(!status.isEmpty());
        QVERIFY(PlanChange(kit));
        w.btnPreview->click();
        const int n = int(w.Plan().PendingCommands().size());
        // enable, skip-page-display, show running-config, configure terminal, the commands,
        // end, show running-config, write memory, show interfaces brief
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, QString::number(4 + n + 4)));

        kit.User.ConfirmAnswers = {true, true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
        QCOMPARE(kit.User.Messages.size(), 3);
        QVERIFY2(kit.User.Messages[2].startsWith(u"info: Die Änderungen sind angewendet und geprüft, aber der "
                                                 u"Port-Status konnte danach nicht gelesen werden: Verbindung beendet: "_s),
                 qPrintable(kit.User.Messages[2]));
        QCOMPARE(kit.Count(u"Warnung: Port-Status nach dem Anwenden nicht lesbar: "_s), 1);
        QVERIFY(kit.LogLines().contains(SavedLine));
        QCOMPARE(SavedConfig(sim), RunningConfig(sim));

        VerifyPlanIn(*w.State());
        QCOMPARE(ShownChanges(w), 0);
        QVERIFY(w.Source().startsWith(u"Switch 127.0.0.1 (nach Änderung, "_s));
        QCOMPARE(w.State()->PortStatus, status);
        QCOMPARE(w.StatusTime(), statusTime);
        const auto stored = kit.StoredSite();
        QCOMPARE(stored->Stacks.front()->ConfigText, RunningConfig(sim));
        QCOMPARE(stored->Stacks.front()->StatusText, statusText);
        QCOMPARE(int(stored->Stacks.front()->Backups.size()), 1);
    }
};

TALMERO_TEST(TestFormMainApplyE2E)
#include "tst_formmain_apply_e2e.moc"
