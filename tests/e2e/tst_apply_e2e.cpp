// The apply sequence end to end: real plink, real SSH, the simulated stack on 127.0.0.1
// with its fault switches, real backup files in a temporary folder.
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "simssh.h"
#include "ssh/applytoswitch.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// These lines and DiffersMessage are compared character by character with what the apply logs or
// raises, so a change of wording there has to be made here too.
const QString ReadingLine = u"Lese aktuelle Konfiguration ..."_s;
const QString CheckingLine = u"Kontrolle ..."_s;
const QString VerifiedLine = u"Alle Änderungen angewendet und geprüft."_s;
const QString DiffersMessage = u"Die Konfiguration auf dem Switch weicht von der Vorschau ab (geändert oder Vorschau "
                               u"aus Datei). Bitte \"Vom Switch lesen\", Soll prüfen und Vorschau wiederholen."_s;
// UTF-8 byte order mark that the tests expect at the start of a backup file. BackupBytes puts it
// in front of the text.
const QByteArray Bom("\xEF\xBB\xBF");

// What one apply is asked to do. Preview and RunApply hand the same two lists on, so the previewed
// commands and those of the apply come from the same wish.
struct TPlan {
    QList<TDesiredPort> Desired;
    QList<TVlanSpec> Specs;
};

// Leaves SetTagged and SetName alone; WithTagged and WithName turn them on. Untagged 0 names no
// VLAN: appliesPlan wishes 0 for 1/1/1 and lag1 and expects them in VLAN 10 and VLAN 1 afterwards.
TDesiredPort Wish(const QString &Port, int Untagged)
{
    TDesiredPort w;
    w.Port = ParsePort(Port);
    w.Untagged = Untagged;
    return w;
}

// The flag goes with the list because an empty list is a wish of its own. Port 1/1/3 gets {} here
// and must end without tagged VLANs, while 1/1/2, which never passes through here, keeps its
// tagged VLAN 20.
TDesiredPort WithTagged(TDesiredPort W, const TVlanIds &Tagged)
{
    W.Tagged = Tagged;
    W.SetTagged = true;
    return W;
}

// As with the tagged list, the flag makes an empty name count: 1/1/37 is given QString() and must
// end up without a port name.
TDesiredPort WithName(TDesiredPort W, const QString &Name)
{
    W.Name = Name;
    W.SetName = true;
    return W;
}

// Port moves, a new VLAN with a blank in its name, a renamed and a deleted VLAN, port
// names set and removed, a LAG's tagged list.
TPlan MainPlan()
{
    TPlan p;
    // The last value of a spec marks a deletion, so 50 goes, while 40 and 20 are to exist with the
    // given names. VLAN 30 is used by port 1/1/3 but not listed, so it has to be on the switch
    // already; one row of changedBetweenPreviewAndApply deletes it for that reason.
    p.Specs = {{40, u"Drucker Netz"_s, false}, {20, u"Voice"_s, false}, {50, QString(), true}};
    p.Desired = {WithName(Wish(u"1/1/2"_s, 40), u"Drucker 1"_s),
                 WithTagged(Wish(u"1/1/3"_s, 30), {}),
                 WithName(Wish(u"1/1/37"_s, 1), QString()),
                 Wish(u"1/1/20"_s, 40),
                 WithName(Wish(u"1/1/1"_s, 0), u"Empfang"_s),
                 WithTagged(Wish(u"lag1"_s, 0), {10, 20, 30, 40, 99})};
    return p;
}

TSimOptions SimOptions()
{
    TSimOptions o;
    o.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
    o.Password = u"Apply-Pw1"_s;
    return o; // user mode first: the session has to "enable"
}

// The sim's running configuration as the session returns it (no final line feed).
QString SimConfig(TSimSwitch &Sim)
{
    // DumpConfig ends with a line feed and the text read through a session does not. Without the
    // trimming, comparisons with the backup texts would fail on that alone.
    QString text = Sim.DumpConfig();
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The preview: the commands planned against the switch's current configuration.
QStringList Preview(TSimSwitch &Sim, const TPlan &Plan, QStringList *Errors)
{
    QStringList commands;
    // Plans against a fresh parse of the sim's present configuration and sends nothing to it. A
    // change made on the sim after this call is therefore missing from the result, which is what
    // changedBetweenPreviewAndApply builds on.
    PlanChanges(*ParseRunningConfig(Sim.DumpConfig()), Plan.Desired, Plan.Specs, commands, *Errors);
    return commands;
}

// Outcome of one apply, whether it returned or raised. With both flags false it ran to its end.
// After an exception Result is still empty, but Log and Backups hold what the callbacks delivered
// up to that point.
struct TApplyRun {
    bool SshError = false;   // an ESshError (or derived) was raised
    bool OtherError = false; // some other failure of the program
    QString Message;
    TApplyResult Result;
    QStringList Log;
    QStringList Backups; // texts handed to the backup callback
};

// Turns the two expected kinds of failure into flags so that a test can go on to look at the
// switch, the log and the backup folder. An exception of another type is not caught here. Expected
// is the text of the previewed commands, which the apply compares with its own planning.
TApplyRun RunApply(const TSimSwitch &Sim, const TPlan &Plan, const QString &Expected, bool WriteMem,
                   const QString &BackupDir)
{
    TApplyRun run;
    try {
        run.Result = ApplyToSwitch(
            ParamsFor(Sim), Plan.Desired, Plan.Specs, Expected, WriteMem,
            [&run](const QString &Text) { run.Backups << Text; }, [&run](const QString &Line) { run.Log << Line; },
            BackupDir);
    } catch (const ESshError &e) {
        // This handler comes first, so an ESshError sets only this flag, and OtherError stands for
        // an EKelmarError that is not an SSH error. backupUnwritable relies on the difference.
        run.SshError = true;
        run.Message = e.Message();
    } catch (const EKelmarError &e) {
        run.OtherError = true;
        run.Message = e.Message();
    }
    return run;
}

// The log from "Lese aktuelle Konfiguration ..." on (before it: the session's own lines).
QStringList ApplyLog(const QStringList &Log)
{
    // A log without the reading line gives an empty list, so a comparison with the expected lines
    // fails instead of showing unrelated session lines.
    const qsizetype at = Log.indexOf(ReadingLine);
    return at < 0 ? QStringList() : Log.mid(at);
}

QStringList Indented(const QStringList &Commands)
{
    // The apply logs each command it sends with two blanks in front, and this builds the same form
    // for the expected log.
    QStringList lines;
    for (const QString &c : Commands)
        lines << u"  "_s + c;
    return lines;
}

// The lines the sim received, without the "exit" lines of the session's close.
QStringList Received(TSimSwitch &Sim)
{
    // Only "exit" lines at the very end are dropped; one between other commands stays and is
    // compared. The sim's log is copied, not changed.
    QStringList lines = Sim.DumpLog();
    while (!lines.isEmpty() && lines.last() == Cli::Exit)
        lines.removeLast();
    return lines;
}

QByteArray ReadBytes(const QString &FileName)
{
    QFile f(FileName);
    // Opened without text mode, so the line ends are compared as they are on disk. A file that
    // cannot be opened gives no bytes, which never equals BackupBytes, as that holds at least the
    // byte order mark.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray BackupBytes(const QString &Config)
{
    // replace() changes the string in place, hence the copy. A configuration "a", line feed, "b"
    // is expected as the mark, "a", carriage return and line feed, "b".
    QString text = Config;
    return Bom + text.replace(u'\n', u"\r\n"_s).toUtf8();
}

QStringList FilesIn(const QString &Dir)
{
    // Gives an empty list for a folder that does not exist as well, so the tests need not care
    // whether an apply that stopped early had created it. Callers check the size before they take
    // first().
    return QDir(Dir).entryList(QDir::Files);
}

} // namespace

// Each test follows one path: plan on the sim's configuration with Preview, alter the sim or set a
// fault if the case needs it, run the apply with that preview, then compare the lines received,
// the configuration, the log and the backups. The sim is shared, and the exact write counts and
// line lists hold only from its starting state, so every test takes it through USE_SHARED_SIM
// first.
class TestApplyE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{SimOptions};

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls this slot once before the test functions, so the requirement is checked
        // before a sim or a session is needed.
        TALMERO_REQUIRE_PLINK_AND_SIM();
    }

    void appliesPlan_data()
    {
        QTest::addColumn<bool>("writeMem");
        QTest::newRow("with write memory") << true;
        QTest::newRow("without write memory") << false;
    }
    void appliesPlan()
    {
        QFETCH(bool, writeMem);
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        QCOMPARE(errors, QStringList());
        // Keeps the test from passing on a plan that has shrunk to almost nothing: with few
        // commands, the comparisons below would prove little.
        QVERIFY(commands.size() > 20);
        // Has to be read before RunApply, which changes the sim's configuration; the backup is
        // compared with this text further down.
        const QString before = SimConfig(sim);

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), writeMem, backups.Path());
        QVERIFY2(!run.SshError && !run.OtherError, qPrintable(run.Message));

        // The switch's own model now holds the wish, and planning against it gives nothing.
        const QString after = sim.DumpConfig();
        // Parsed from the sim's own dump and not from the result of the run, so the apply is not
        // judged by its own report.
        const auto model = ParseRunningConfig(after);
        QStringList left;
        PlanChanges(*model, plan.Desired, plan.Specs, left, errors);
        QCOMPARE(errors, QStringList());
        QCOMPARE(left, QStringList());
        struct TFact {
            const char16_t *Port;
            int Untagged;
            TVlanIds Tagged;
            QString Name;
        };
        // Ports 1/1/38 and 1/1/48 are not in the plan and show that it leaves others alone. Port
        // 1/1/2 moves to VLAN 40 but keeps tagged VLAN 20, because its wish sets no tagged list.
        const QList<TFact> facts{{u"1/1/1", 10, {20}, u"Empfang"_s},   {u"1/1/2", 40, {20}, u"Drucker 1"_s},
                                 {u"1/1/3", 30, {}, QString()},        {u"1/1/20", 40, {}, QString()},
                                 {u"1/1/37", 1, {}, QString()},        {u"1/1/38", 30, {}, QString()},
                                 {u"lag1", 1, {10, 20, 30, 40, 99}, QString()}, {u"1/1/48", 99, {}, u"Mgmt"_s}};
        for (const TFact &f : facts) {
            const TPortKey key = ParsePort(QString::fromUtf16(f.Port));
            QCOMPARE(model->UntaggedOf(key), f.Untagged);
            QCOMPARE(model->TaggedOf(key), f.Tagged);
            QCOMPARE(model->PortName(key), f.Name);
        }
        QCOMPARE(model->VlanName(40), u"Drucker Netz"_s);
        QCOMPARE(model->VlanName(20), u"Voice"_s);
        QVERIFY(!model->Vlans.contains(50));
        // The whole list is compared, so a VLAN too many is found as well: 40 is new, 50 is gone,
        // and 30 and 99 are still there.
        QCOMPARE(model->VlanIds(), (TVlanIds{1, 10, 20, 30, 40, 99}));

        // The result: the state read afterwards (with the port status), its texts.
        QVERIFY(run.Result.NewState);
        QCOMPARE(run.Result.NewState->Vlans, model->Vlans);
        QCOMPARE(run.Result.NewState->PortNames, model->PortNames);
        QCOMPARE(run.Result.ConfigText + u'\n', after);
        QVERIFY(run.Result.BriefText.contains(u"1/1/48"_s));
        QVERIFY(run.Result.NewState->PortStatus.contains(ParsePort(u"1/1/48"_s)));

        // "write memory" only when asked, after everything else.
        QCOMPARE(sim.Writes(), writeMem ? 1 : 0);
        QStringList sent{Cli::SkipPageDisplay, Cli::ShowRunningConfig, Cli::ConfigureTerminal};
        sent << commands << Cli::End << Cli::ShowRunningConfig;
        if (writeMem)
            sent << Cli::WriteMemory;
        // The port status is read last in both cases, so a "write memory" sits between the
        // verifying read and this command.
        sent << Cli::ShowInterfacesBrief;
        // The sim starts in user mode, so "enable" and its password come first. The log shows the
        // password as asterisks.
        QCOMPARE(Received(sim), (QStringList{Cli::Enable, u"********"_s} + sent));

        // The backup holds the configuration read before the change.
        QCOMPARE(FilesIn(backups.Path()).size(), 1);
        const QString backupFile = backups.FilePath(FilesIn(backups.Path()).first());
        QCOMPARE(run.Result.BackupFile, backupFile);
        QVERIFY2(QFileInfo(backupFile).fileName().startsWith(u"127.0.0.1_"_s), qPrintable(backupFile));
        QCOMPARE(ReadBytes(backupFile), BackupBytes(before));
        // Also proves that the callback ran exactly once and got the text without the byte order
        // mark and carriage returns of the file.
        QCOMPARE(run.Backups, QStringList{before});

        // Every log line of the sequence, in order.
        QStringList expectedLog{ReadingLine, u"Backup: "_s + QDir::toNativeSeparators(backupFile)};
        expectedLog << Indented(commands) << CheckingLine << VerifiedLine;
        if (writeMem)
            expectedLog << u"Write startup-config done."_s << u"Konfiguration gespeichert."_s;
        else
            expectedLog << u"Hinweis: nicht gespeichert - \"write memory\" fehlt noch."_s;
        QCOMPARE(ApplyLog(run.Log), expectedLog);
    }

    // Someone changes the switch between the preview and the apply.
    void changedBetweenPreviewAndApply_data()
    {
        QTest::addColumn<QStringList>("changeLines");
        QTest::addColumn<QString>("message"); // empty: the apply goes through
        // The first two rows give a different command text: 1/1/3 is already in VLAN 30, where the
        // plan wants it, and VLAN 40 exists under another name than "Drucker Netz".
        QTest::newRow("port moved that the plan moves too")
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/3"_s, u"exit"_s, u"vlan 30"_s, u"untagged ethe 1/1/3"_s}
            << DiffersMessage;
        QTest::newRow("planned VLAN created meanwhile")
            << QStringList{u"vlan 40 name Drucker by port"_s} << DiffersMessage;
        // Here planning itself fails, since 1/1/3 is to go to VLAN 30. The message is therefore
        // the planner's error and not DiffersMessage.
        QTest::newRow("VLAN the plan needs deleted")
            << QStringList{u"no vlan 30"_s}
            << u"Prüfung fehlgeschlagen: VLAN(s) existieren nicht: 30 - bitte in der VLAN-Verwaltung anlegen\r\n"_s;
        // Port 1/1/30, and in the next row VLAN 60 with port 1/1/44, do not occur in the plan. The
        // commands stay the same and the apply has to go through despite the changed
        // configuration.
        QTest::newRow("other port renamed: same commands")
            << QStringList{u"interface ethernet 1/1/30"_s, u"port-name Kamera"_s} << QString();
        QTest::newRow("other VLAN created: same commands")
            << QStringList{u"vlan 60 name Gaeste by port"_s, u"untagged ethe 1/1/44"_s} << QString();
    }
    void changedBetweenPreviewAndApply()
    {
        QFETCH(QStringList, changeLines);
        QFETCH(QString, message);
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        QCOMPARE(errors, QStringList());

        // Typed only after the preview was taken; done earlier, the changes would be part of the
        // preview and there would be nothing to notice.
        for (const QString &line : changeLines)
            QVERIFY2(sim.ConfigLine(line), qPrintable(line));
        QVERIFY(sim.ConfigLine(Cli::End));
        // The state with the foreign change in it is what a refused apply must leave untouched and
        // what a successful one must back up.
        const QString changed = SimConfig(sim);

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), true, backups.Path());
        if (!message.isEmpty()) {
            QVERIFY(run.SshError);
            QCOMPARE(run.Message, message);
            // Not one configuration line reached the switch; no backup was taken.
            QCOMPARE(Received(sim), (QStringList{Cli::Enable, u"********"_s, Cli::SkipPageDisplay, Cli::ShowRunningConfig}));
            QCOMPARE(SimConfig(sim), changed);
            QCOMPARE(sim.Writes(), 0);
            QCOMPARE(FilesIn(backups.Path()), QStringList());
            QCOMPARE(run.Backups, QStringList());
            QCOMPARE(ApplyLog(run.Log), QStringList{ReadingLine});
        } else {
            QVERIFY2(!run.SshError && !run.OtherError, qPrintable(run.Message));
            QCOMPARE(sim.Writes(), 1);
            QStringList left;
            PlanChanges(*ParseRunningConfig(sim.DumpConfig()), plan.Desired, plan.Specs, left, errors);
            QCOMPARE(left, QStringList());
            // The backup is the changed configuration, and the change is still there.
            QCOMPARE(run.Backups, QStringList{changed});
            QCOMPARE(ReadBytes(run.Result.BackupFile), BackupBytes(changed));
            // Takes the second change line, "port-name Kamera" or "untagged ethe 1/1/44". A new
            // row with an empty message needs at least two lines, and the second must appear word
            // for word in the dumped configuration.
            const QString kept = changeLines.at(1).trimmed();
            QVERIFY2(sim.DumpConfig().contains(kept), qPrintable(kept));
        }
    }

    // The switch refuses one line: nothing after it is sent, "end" still is, nothing is saved.
    void switchReportsError_data()
    {
        QTest::addColumn<int>("errorLine"); // 1-based inside "configure terminal"; 0 = the last
        QTest::newRow("3rd line") << 3;
        QTest::newRow("1st line") << 1;
        QTest::newRow("last line") << 0;
    }
    void switchReportsError()
    {
        QFETCH(int, errorLine);
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        QCOMPARE(errors, QStringList());
        // The row value 0 stands for the last command, whose number is known only once the plan is
        // made. The fault counts from 1, so the refused command is commands.at(failing - 1).
        const int failing = errorLine > 0 ? errorLine : int(commands.size());
        QVERIFY(failing >= 1 && failing <= commands.size());
        QVERIFY(sim.SetFault(u"error-on-line"_s, QString::number(failing)));
        const QString before = SimConfig(sim);

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), true, backups.Path());
        QVERIFY(run.SshError);
        QCOMPARE(FilesIn(backups.Path()).size(), 1);
        const QString backupFile = backups.FilePath(FilesIn(backups.Path()).first());
        // The refused line is named as the switch's answer and as the last line sent.
        const QString refused = commands.at(failing - 1);
        QCOMPARE(run.Message, u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert. Meldung des Switches: "
                              u"Error - Command \"%1\" could not be executed\r\nDie bis dahin gesendeten Befehle sind in "
                              u"der running-config aktiv, aber NICHT gespeichert. Zuletzt gesendet: „%1“. Backup: "_s
                                      .arg(refused)
                                  + QDir::toNativeSeparators(backupFile));
        QCOMPARE(ReadBytes(backupFile), BackupBytes(before));

        // Includes the refused line, because the switch received it: with failing = 3 these are
        // the commands at 0, 1 and 2. "end" has to follow directly, without the remaining
        // commands.
        const QStringList tried = commands.mid(0, failing);
        QStringList sent{Cli::Enable, u"********"_s, Cli::SkipPageDisplay, Cli::ShowRunningConfig, Cli::ConfigureTerminal};
        sent << tried << Cli::End;
        QCOMPARE(Received(sim), sent);
        QCOMPARE(sim.Writes(), 0);

        QStringList expectedLog{ReadingLine, u"Backup: "_s + QDir::toNativeSeparators(backupFile)};
        // The refused command is logged like the others before the switch's answer, so the error
        // line stands right below the command it belongs to.
        expectedLog << Indented(tried)
                    << u"  !! Error - Command \"%1\" could not be executed"_s.arg(commands.at(failing - 1));
        QCOMPARE(ApplyLog(run.Log), expectedLog);
    }

    // The connection ends in the middle: the session's classified error, nothing saved.
    void connectionDropped_data()
    {
        QTest::addColumn<bool>("duringCommands");
        QTest::newRow("during the commands") << true;
        QTest::newRow("during the verification read") << false;
    }
    void connectionDropped()
    {
        QFETCH(bool, duringCommands);
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        QCOMPARE(errors, QStringList());
        // Lines typed at prompts: enable, skip-page-display, show running-config, configure
        // terminal, the commands, end, show running-config.
        const int dropAt = duringCommands ? 4 + 2 : 4 + int(commands.size()) + 2;
        // The password line is not counted, as it is not typed at a command prompt. During the
        // commands the limit is 6, four lines plus two, so the last line received is
        // commands.at(1). For the verification, 25 commands would give 4 + 25 + 2 = 31, which is
        // the second "show running-config".
        QVERIFY(sim.SetFault(u"drop-after-lines"_s, QString::number(dropAt)));

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), true, backups.Path());
        QVERIFY(run.SshError);
        // Only the start of the message is fixed here; the text after it may vary with how the
        // connection ended.
        QVERIFY2(run.Message.startsWith(u"Verbindung beendet: "_s), qPrintable(run.Message));
        QCOMPARE(sim.Writes(), 0);
        const QStringList received = sim.DumpLog(); // the connection ended: no "exit" of the close
        QVERIFY(!received.isEmpty());
        QVERIFY(commands.size() > 1);
        QCOMPARE(received.last(), duringCommands ? commands.at(1) : Cli::ShowRunningConfig);
        QVERIFY(!received.contains(Cli::WriteMemory));
        // This line is logged before the configuration is read back, so it appears when that read
        // is cut off but not when the commands are.
        QCOMPARE(ApplyLog(run.Log).contains(CheckingLine), !duringCommands);
        QVERIFY(!run.Log.contains(VerifiedLine));
    }

    // The switch accepts a line without applying it: the verification finds what is left.
    void verificationFindsDifferences_data()
    {
        // The column left counts the commands that planning against the switch still gives
        // afterwards, not the ignored lines: one ignored line leaves 2 or 3 commands.
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<int>("left");
        QTest::newRow("rename ignored") << u"vlan 20 name Voice"_s << 2;
        QTest::newRow("port name ignored") << u"port-name Drucker 1"_s << 3;
        QTest::newRow("LAG tagging ignored") << u"tagged lag 1"_s << 3;
    }
    void verificationFindsDifferences()
    {
        QFETCH(QString, ignored);
        QFETCH(int, left);
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        QCOMPARE(errors, QStringList());
        // The fault is set by position, not by text. A line occurring twice would be ignored only
        // once and the expected number left would no longer fit.
        QCOMPARE(commands.count(ignored), 1);
        QVERIFY(sim.SetFault(u"ignore-line"_s, QString::number(commands.indexOf(ignored) + 1)));

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), true, backups.Path());
        QVERIFY(run.SshError);
        QCOMPARE(FilesIn(backups.Path()).size(), 1);
        // The number is filled in first, then the last command and the path together, so a percent
        // sign in either cannot be taken for a placeholder. The last command sent is the plan's
        // last one, because the ignored line raises no error and sending goes on.
        QCOMPARE(run.Message,
                 u"Nach dem Anwenden weichen noch %1 Befehle ab - NICHT gespeichert. Bitte prüfen.\r\nDie bis dahin "
                 u"gesendeten Befehle sind in der running-config aktiv, aber NICHT gespeichert. Zuletzt gesendet: „%2“. "
                 u"Backup: %3"_s.arg(left)
                     .arg(commands.last(), QDir::toNativeSeparators(backups.FilePath(FilesIn(backups.Path()).first()))));
        QCOMPARE(sim.Writes(), 0);
        const QStringList received = Received(sim);
        QVERIFY(!received.isEmpty());
        // The apply stops after the verifying read: neither "write memory" nor the read of the
        // port status follows.
        QCOMPARE(received.last(), Cli::ShowRunningConfig);
        QVERIFY(!received.contains(Cli::WriteMemory));
        QVERIFY(ApplyLog(run.Log).endsWith(CheckingLine));
        QCOMPARE(FilesIn(backups.Path()).size(), 1);
    }

    // A backup that cannot be written ends the apply before "configure terminal".
    void backupUnwritable()
    {
        USE_SHARED_SIM(sim, FSim);
        TTempFolder temp;
        // A plain file takes the name "backups", so the folder "backups/stack" used below cannot
        // be created.
        const QString blocked = temp.WriteFile(u"backups"_s, u"a file, not a folder"_s);
        QVERIFY(!blocked.isEmpty());
        const TPlan plan = MainPlan();
        QStringList errors;
        const QStringList commands = Preview(sim, plan, &errors);
        const QString before = SimConfig(sim);

        const TApplyRun run = RunApply(sim, plan, CommandText(commands), true, temp.FilePath(u"backups/stack"_s));
        // The failure comes from the file system and not from the session, so it must not be
        // reported as an SSH error.
        QVERIFY(run.OtherError);
        QVERIFY2(run.Message.contains(u"kann nicht"_s), qPrintable(run.Message));
        // The configuration is still read, since it is the content of the backup. The callback
        // must not have been given a text either, as checked below.
        QCOMPARE(Received(sim), (QStringList{Cli::Enable, u"********"_s, Cli::SkipPageDisplay, Cli::ShowRunningConfig}));
        QCOMPARE(SimConfig(sim), before);
        QCOMPARE(run.Backups, QStringList());
    }

    // Nothing planned: the sequence still reads, verifies and stores.
    void emptyPlan()
    {
        USE_SHARED_SIM(sim, FSim);
        TTempFolder backups;
        const TApplyRun run = RunApply(sim, TPlan(), QString(), false, backups.Path());
        QVERIFY2(!run.SshError && !run.OtherError, qPrintable(run.Message));
        // "configure terminal" and "end" are sent with nothing between them, and the configuration
        // is read a second time. The run is made with WriteMem false, so no "write memory" is
        // expected.
        QCOMPARE(Received(sim), (QStringList{Cli::Enable, u"********"_s, Cli::SkipPageDisplay, Cli::ShowRunningConfig,
                                            Cli::ConfigureTerminal, Cli::End, Cli::ShowRunningConfig,
                                            Cli::ShowInterfacesBrief}));
        QCOMPARE(sim.Writes(), 0);
    }
};

// The include of the .moc file after it is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
TALMERO_TEST(TestApplyE2E)
#include "tst_apply_e2e.moc"
