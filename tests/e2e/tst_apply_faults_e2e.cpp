// The apply sequence under every fault the simulated stack can inject, one row each: what
// the switch holds afterwards, whether a backup was taken (file and the copy for the site
// file), how many "write memory" ran, the last log line and the message. No row may
// report a failure as success or change the switch before a backup exists, and every
// failure after the backup says what holds on the switch: the lines sent are active, NOT
// saved, which line went last, and where the backup is.
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "simssh.h"
#include "ssh/applytoswitch.h"
#include "testregistry.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// A new VLAN, two ports moved into it and one port moved and named.
void PlanFor(QList<TDesiredPort> &Desired, QList<TVlanSpec> &Specs)
{
    const auto wish = [](const QString &Port, int Untagged, const QString &Name = {}) {
        TDesiredPort w;
        w.Port = ParsePort(Port);
        w.Untagged = Untagged;
        w.Name = Name;
        w.SetName = !Name.isEmpty();
        return w;
    };
    Specs = {{40, u"Drucker"_s, false}};
    Desired = {wish(u"1/1/2"_s, 40), wish(u"1/1/20"_s, 40), wish(u"1/1/3"_s, 30, u"Kasse"_s)};
}

// The command (1-based) a fault at "first", "middle" or "last" strikes: middle and last are
// lines that change the switch themselves (not "exit", not a bare mode change), so that
// refusing or ignoring them is visible in the switch's model.
int CommandAt(const QString &At, const QStringList &Commands)
{
    static const QRegularExpression modeOnly(u"^(exit|vlan \\d+|interface .*)$"_s);
    const auto changes = [&](qsizetype i) { return !modeOnly.match(Commands.at(i)).hasMatch(); };
    if (At == u"first")
        return 1;
    if (At == u"second")
        return 2;
    if (At == u"middle")
        for (qsizetype i = Commands.size() / 2; i < Commands.size(); ++i)
            if (changes(i))
                return int(i) + 1;
    if (At == u"last")
        for (qsizetype i = Commands.size() - 1; i >= 0; --i)
            if (changes(i))
                return int(i) + 1;
    return -1;
}

// Where a fault strikes, counted in lines typed at prompts during an apply: "enable", then
// "skip-page-display", "show running-config", "configure terminal", the N commands, "end",
// "show running-config", "write memory", "show interfaces brief".
int PromptLine(const QString &At, const QStringList &Commands)
{
    const int n = int(Commands.size());
    const QHash<QString, int> phases{{u"enable"_s, 1},      {u"paging"_s, 2},      {u"read"_s, 3},       {u"configure"_s, 4},  {u"end"_s, 5 + n},
                                     {u"verify"_s, 6 + n}, {u"write"_s, 7 + n},  {u"status"_s, 8 + n}};
    const int command = CommandAt(At, Commands);
    return command > 0 ? 4 + command : phases.value(At, -1);
}

// "unchanged", "applied" (planning against the switch gives nothing) or "partly".
QString ModelState(TSimSwitch &Sim, const QString &Before, const QList<TDesiredPort> &Desired,
                   const QList<TVlanSpec> &Specs)
{
    const QString now = Sim.DumpConfig();
    if (now == Before)
        return u"unchanged"_s;
    QStringList left;
    QStringList errors;
    PlanChanges(*ParseRunningConfig(now), Desired, Specs, left, errors);
    return left.isEmpty() && errors.isEmpty() ? u"applied"_s : u"partly"_s;
}

} // namespace

class TestApplyFaultsE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    void faultTable_data()
    {
        QTest::addColumn<QString>("fault");   // sim fault switch, or "wrong-enable", "host-key", "none"
        QTest::addColumn<QString>("at");      // where it strikes (see PromptLine), or a value
        QTest::addColumn<QString>("model");   // unchanged / partly / applied
        QTest::addColumn<bool>("backup");     // backup file written and handed to the site
        QTest::addColumn<int>("writes");      // "write memory" that ran
        QTest::addColumn<QString>("lastLog"); // start of the last log line
        QTest::addColumn<QString>("message"); // start of the message; empty: success
        QTest::addColumn<QString>("sent");    // the last configuration line sent ("first", "middle",
                                              // "last" as in CommandAt, "all": the final line), "-": none

        const QString dropped = u"Verbindung beendet: "_s;
        const QString switchError = u"Der Switch hat einen Fehler gemeldet - Abbruch, NICHT gespeichert. "_s;
        const QString errorLog = u"  !! Error - Command \""_s;
        const QString login = u"> "_s; // the session's command-line log line
        const QString backupLog = u"Backup: "_s;
        const QString command = u"  "_s;
        const QString checking = u"Kontrolle ..."_s;
        const QString verified = u"Alle Änderungen angewendet und geprüft."_s;
        const QString saved = u"Konfiguration gespeichert."_s;

        QTest::newRow("no fault") << u"none"_s << QString() << u"applied"_s << true << 1 << saved << QString() << u"-"_s;
        QTest::newRow("wrong password") << u"fail-password"_s << u"1"_s << u"unchanged"_s << false << 0 << login
                                        << u"Anmeldung fehlgeschlagen (Benutzer/Passwort prüfen)."_s << u"-"_s;
        QTest::newRow("enable refused") << u"wrong-enable"_s << QString() << u"unchanged"_s << false << 0 << login
                                        << u"Enable fehlgeschlagen - Enable-Passwort prüfen."_s << u"-"_s;
        QTest::newRow("host key changed")
            << u"host-key"_s << QString() << u"unchanged"_s << false << 0 << login
            << u"Der Switch meldet einen anderen SSH-Hostkey als für diesen Stack hinterlegt."_s << u"-"_s;

        QTest::newRow("error on the first line") << u"error-on-line"_s << u"first"_s << u"unchanged"_s << true << 0
                                                 << errorLog << switchError << u"first"_s;
        QTest::newRow("error on a middle line") << u"error-on-line"_s << u"middle"_s << u"partly"_s << true << 0
                                                << errorLog << switchError << u"middle"_s;
        QTest::newRow("error on the last line") << u"error-on-line"_s << u"last"_s << u"partly"_s << true << 0
                                                << errorLog << switchError << u"last"_s;

        QTest::newRow("drop at enable") << u"drop-after-lines"_s << u"enable"_s << u"unchanged"_s << false << 0
                                        << login << dropped << u"-"_s;
        QTest::newRow("drop at skip-page-display") << u"drop-after-lines"_s << u"paging"_s << u"unchanged"_s << false
                                                   << 0 << u"Verbunden, Prompt: "_s << dropped << u"-"_s;
        QTest::newRow("drop at the first read") << u"drop-after-lines"_s << u"read"_s << u"unchanged"_s << false << 0
                                                << u"Lese aktuelle Konfiguration ..."_s << dropped << u"-"_s;
        QTest::newRow("drop at configure terminal") << u"drop-after-lines"_s << u"configure"_s << u"unchanged"_s
                                                    << true << 0 << backupLog << dropped << u"-"_s;
        QTest::newRow("drop at the first command") << u"drop-after-lines"_s << u"first"_s << u"unchanged"_s << true
                                                   << 0 << backupLog << dropped << u"first"_s;
        QTest::newRow("drop at a middle command") << u"drop-after-lines"_s << u"middle"_s << u"partly"_s << true << 0
                                                  << command << dropped << u"middle"_s;
        QTest::newRow("drop at the last command") << u"drop-after-lines"_s << u"last"_s << u"partly"_s << true << 0
                                                  << command << dropped << u"last"_s;
        QTest::newRow("drop at end") << u"drop-after-lines"_s << u"end"_s << u"applied"_s << true << 0 << command
                                     << dropped << u"all"_s;
        QTest::newRow("drop at the verification read") << u"drop-after-lines"_s << u"verify"_s << u"applied"_s
                                                       << true << 0 << checking << dropped << u"all"_s;
        QTest::newRow("drop at write memory") << u"drop-after-lines"_s << u"write"_s << u"applied"_s << true << 0
                                              << verified << u"\"write memory\" fehlgeschlagen ("_s + dropped << u"all"_s;
        // The change is applied, verified and saved: done, with a warning about the status.
        QTest::newRow("drop at the final status read")
            << u"drop-after-lines"_s << u"status"_s << u"applied"_s << true << 1
            << u"Warnung: Port-Status nach dem Anwenden nicht lesbar: Verbindung beendet: "_s << QString() << u"-"_s;
        QTest::newRow("write memory refused")
            << u"refuse-write-memory"_s << u"1"_s << u"applied"_s << true << 1
            << u"Error - Write to flash failed"_s << u"\"write memory\" fehlgeschlagen (Error - Write to flash failed"_s << u"all"_s;

        QTest::newRow("ignored line") << u"ignore-line"_s << u"middle"_s << u"partly"_s << true << 0 << checking
                                      << u"Nach dem Anwenden weichen noch "_s << u"all"_s;
        QTest::newRow("slow output") << u"slow-ms"_s << u"20"_s << u"applied"_s << true << 1 << saved << QString() << u"-"_s;
        // The switch hangs on a command: after the time-out the session is ended, so nothing
        // later can be taken for that command's answer.
        // Drops and time-outs once configuration lines went out.
        QTest::newRow("drop at the second command") << u"drop-after-lines"_s << u"second"_s << u"partly"_s << true
                                                    << 0 << command << dropped << u"second"_s;
        QTest::newRow("time-out at end") << u"stall-on-line"_s << u"end"_s << u"applied"_s << true << 0
                                         << u"Verbindung nach Zeitüberschreitung getrennt."_s
                                         << u"Zeitüberschreitung beim Warten auf den Switch."_s << u"all"_s;
        // "write memory" answered, but not with the firmware's success form: applied, verified,
        // no failure, and no success either (the warning says so).
        for (const QString &answer : {u"%Insufficient flash space"_s, u"Flash write in progress, please retry later"_s,
                                      u"Write startup-config cancelled."_s})
            QTest::newRow(qPrintable(u"write memory answers \"%1\""_s.arg(answer)))
                << u"write-memory-answer"_s << answer << u"applied"_s << true << 1
                << u"Warnung: Speichern nicht bestätigt – der Switch antwortete auf \"write memory\": „"_s + answer
                << QString() << u"-"_s;
        QTest::newRow("time-out on a middle command")
            << u"stall-on-line"_s << u"middle"_s << u"partly"_s << true << 0
            << u"Verbindung nach Zeitüberschreitung getrennt."_s << u"Zeitüberschreitung beim Warten auf den Switch."_s << u"middle"_s;
    }
    void faultTable()
    {
        QFETCH(QString, fault);
        QFETCH(QString, at);
        QFETCH(QString, model);
        QFETCH(bool, backup);
        QFETCH(int, writes);
        QFETCH(QString, lastLog);
        QFETCH(QString, message);
        QFETCH(QString, sent);

        TSimOptions options;
        options.ConfigFile = QStringLiteral(TALMERO_TEST_DATA "/apply-config.txt");
        options.Password = u"Fault-Pw1"_s;
        options.EnablePassword = u"Enable-Pw1"_s; // user mode first: the session has to "enable"
        START_SIM(sim, options);
        TTempFolder backups;
        QList<TDesiredPort> desired;
        QList<TVlanSpec> specs;
        PlanFor(desired, specs);
        const QString before = sim.DumpConfig();
        QStringList commands;
        QStringList errors;
        PlanChanges(*ParseRunningConfig(before), desired, specs, commands, errors);
        QCOMPARE(errors, QStringList());
        QVERIFY2(commands.size() >= 4, qPrintable(commands.join(u'|'))); // first, middle and last differ

        TSshParams params = ParamsFor(sim);
        // The stalled line is given up after a short time-out instead of the default minute;
        // every other line is answered within it.
        if (fault == u"stall-on-line")
            params.Timeouts.ConfigCommandMs = 3000;
        if (fault == u"wrong-enable") {
            params.EnablePassword = u"Falsch-1"_s;
        } else if (fault == u"host-key") {
            QVERIFY(!sim.RotateHostKey().isEmpty());
            QVERIFY(sim.Fingerprint() != params.HostKey);
        } else if (fault != u"none") {
            // Configuration faults count inside "configure terminal", the others at every prompt.
            const bool inConfig = fault == u"error-on-line" || fault == u"ignore-line";
            const int line = inConfig ? CommandAt(at, commands) : PromptLine(at, commands);
            const QString value = line > 0 ? QString::number(line) : at;
            QVERIFY(sim.SetFault(fault, value));
        }

        QStringList log;
        QStringList siteBackups;
        QString raised;
        bool failed = false;
        try {
            const TApplyResult result = ApplyToSwitch(
                params, desired, specs, CommandText(commands), true,
                [&siteBackups](const QString &Text) { siteBackups << Text; },
                [&log](const QString &Line) { log << Line; }, backups.Path());
            QVERIFY(result.NewState != nullptr);
            // Only a failed final status read leaves the status unread.
            QCOMPARE(result.StatusError.isEmpty(), at != u"status"_s);
            // Only an answer other than the success form leaves the save unconfirmed.
            QCOMPARE(result.SaveWarning.isEmpty(), fault != u"write-memory-answer"_s);
            if (!result.SaveWarning.isEmpty())
                QVERIFY2(result.SaveWarning.endsWith(u"Backup: "_s + QDir::toNativeSeparators(result.BackupFile)),
                         qPrintable(result.SaveWarning));
        } catch (const ESshError &e) {
            failed = true;
            raised = e.Message();
        }

        QCOMPARE(failed, !message.isEmpty()); // never a failure reported as success
        QVERIFY2(raised.startsWith(message), qPrintable(raised));
        QCOMPARE(ModelState(sim, before, desired, specs), model);
        const QStringList files = QDir(backups.Path()).entryList(QDir::Files);
        QCOMPARE(files.size(), backup ? 1 : 0);
        QString read = before; // as the session returns it: without the final line feed
        while (read.endsWith(u'\n'))
            read.chop(1);
        QCOMPARE(siteBackups, backup ? QStringList{read} : QStringList());
        QCOMPARE(sim.Writes(), writes);
        QVERIFY(!log.isEmpty());
        QVERIFY2(log.last().startsWith(lastLog), qPrintable(log.last()));
        if (lastLog == u"  "_s) // a command line of the plan, not its error
            QVERIFY2(commands.contains(log.last().mid(2)), qPrintable(log.last()));
        if (failed && backup) {
            // What holds on the switch, with the last line sent and the backup's path.
            const QString path = QDir::toNativeSeparators(backups.FilePath(files.first()));
            QVERIFY2(raised.endsWith(u"Backup: "_s + path), qPrintable(raised));
            if (sent == u"-"_s) {
                QVERIFY2(raised.contains(u"Es wurde noch kein Konfigurationsbefehl gesendet – der Switch ist unverändert."_s),
                         qPrintable(raised));
            } else {
                const int line = sent == u"all"_s ? int(commands.size()) : CommandAt(sent, commands);
                QVERIFY(line >= 1 && line <= commands.size());
                QVERIFY2(raised.contains(u"in der running-config aktiv, aber NICHT gespeichert. Zuletzt gesendet: „%1“. "_s
                                             .arg(commands.at(line - 1))),
                         qPrintable(raised));
            }
        }
        if (backup) {
            // The switch was changed only after the backup had been written.
            const qsizetype backupAt = log.indexOf(u"Backup: "_s + QDir::toNativeSeparators(backups.FilePath(files.first())));
            QVERIFY(backupAt >= 0);
            for (qsizetype i = 0; i < backupAt; ++i)
                QVERIFY2(!commands.contains(log.at(i).trimmed()), qPrintable(log.at(i)));
        }
    }
};

TALMERO_TEST(TestApplyFaultsE2E)
#include "tst_apply_faults_e2e.moc"
