// talmero-cli's apply with colleagues on one site folder, against a simulated stack held at
// "configure terminal" so that a colleague acts while the apply runs: a colleague's plan saved
// meanwhile survives the apply; a true conflict at the last save still reports the change as
// applied (exit 4) with what holds on the switch; a second apply of the stack is refused at
// once, naming who holds it; an apply killed with -9 leaves a lock the next apply takes over.
#include "clikit.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "sites/changerecord.h"
#include "sites/stackapplylock.h"
#include "sites/workstation.h"
#include "testregistry.h"

#include <QJsonArray>

#include <csignal>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The pids of the running children of Pid (plink under the program).
QList<qint64> ChildrenOf(qint64 Pid)
{
    QList<qint64> children;
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(u"/proc/"_s + entry + u"/stat"_s);
        if (entry.toLongLong() <= 0 || !f.open(QIODevice::ReadOnly))
            continue;
        const QString stat = QString::fromUtf8(f.readAll());
        // "pid (name) state ppid ...": the name may hold blanks, so count after its ")".
        const QStringList fields = stat.mid(stat.lastIndexOf(u')') + 2).split(u' ');
        if (fields.value(1).toLongLong() == Pid)
            children << entry.toLongLong();
    }
    return children;
}

// The untagged VLAN of a port on the sim.
int UntaggedOn(TSimSwitch &Sim, const QString &Port)
{
    return ParseRunningConfig(Sim.DumpConfig())->UntaggedOf(ParsePort(Port));
}

int Count(const QStringList &Lines, const QString &Line)
{
    return int(std::count(Lines.cbegin(), Lines.cend(), Line));
}

QJsonObject FirstStack(const TRun &R)
{
    return R.Json().value(u"stacks"_s).toArray().at(0).toObject();
}

} // namespace

class TestCliApplyE2E : public QObject {
    Q_OBJECT

    // Site "Labor" with stack "Core" on the sim, read, and 1/1/2 planned into VLAN 30. The
    // apply's arguments are returned.
    QStringList Prepared(TCliKit &Kit, TSimSwitch &Sim, const QByteArray &Pw)
    {
        FStackId = Kit.SaveLaborOn(Sim);
        const QStringList at{u"--site"_s, u"Labor"_s, u"--stack"_s, u"Core"_s};
        const TRun read = Kit.Run(QStringList{u"read"_s, u"--password-stdin"_s} + at, Pw);
        if (read.Exit != 0 || UntaggedOn(Sim, u"1/1/2"_s) == 30)
            return {};
        FUntagged5 = UntaggedOn(Sim, u"1/1/5"_s);
        const QString csv = Kit.Folder.WriteFile(u"ports.csv"_s, u"port;untagged;tagged;name\n1/1/2;30;;\n"_s);
        if (Kit.Run(QStringList{u"plan"_s, u"--ports"_s, csv} + at).Exit != 0)
            return {};
        return QStringList{u"apply"_s, u"--yes"_s, u"--password-stdin"_s, u"--json"_s} + at;
    }

    // Prepared, the sim set to hold at "configure terminal", its log cleared, and the apply
    // (with Extra) started and waiting there; null when any step failed.
    std::unique_ptr<QProcess> StartHeld(TCliKit &Kit, TSimSwitch &Sim, const QStringList &Extra = {})
    {
        FPw = Sim.Options().Password.toUtf8() + '\n';
        FApply = Prepared(Kit, Sim, FPw);
        if (FApply.isEmpty() || !Sim.SetFault(u"hold-at"_s, u"configure terminal"_s) || !Sim.ClearLog())
            return nullptr;
        auto running = Kit.Start(FApply + Extra, FPw);
        if (!QTest::qWaitFor([&Sim] { return Sim.DumpLog().contains(u"configure terminal"_s); }, 60000))
            return nullptr;
        return running;
    }

    // A colleague's save of the site file: Change applied to what the file holds.
    void ColleagueSaves(TCliKit &Kit, const std::function<void(TSiteStack &)> &Change)
    {
        auto theirs = Kit.LoadSite();
        Change(*theirs->StackById(FStackId));
        theirs->SavedUser = u"kollegin"_s;
        theirs->SavedMachine = u"pc-17"_s;
        theirs->SaveToFile(Kit.SiteFile);
    }

    QString FStackId;
    int FUntagged5 = 0; // port 1/1/5's VLAN before the apply
    QByteArray FPw;     // the password line on standard input
    QStringList FApply; // the apply's arguments

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    // The colleague plans 1/1/5 while the apply of 1/1/2 waits at the switch: 1/1/2 is done,
    // 1/1/5 stays planned (and is not sent), and the lock is gone afterwards.
    void colleaguesPlanSurvives()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        auto running = StartHeld(kit, sim);
        QVERIFY(running);
        QVERIFY(QFile::exists(StackApplyLockFileName(kit.SiteFile, FStackId)));
        ColleagueSaves(kit, [](TSiteStack &Stack) {
            Stack.PendingPorts.append(TPendingPort{ParsePort(u"1/1/5"_s), true, 30, {}, false, {}});
        });
        bool released = false;
        sim.Command(u"release"_s, &released);
        QVERIFY(released);

        const TRun r = TCliKit::Finish(*running);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err + r.Out));
        QCOMPARE(FirstStack(r).value(u"status"_s).toString(), u"applied"_s);
        QVERIFY(FirstStack(r).value(u"siteSaved"_s).toBool());
        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        QCOMPARE(UntaggedOn(sim, u"1/1/5"_s), FUntagged5);
        const auto stored = kit.LoadSite();
        const TSiteStack &s = *stored->StackById(FStackId);
        QCOMPARE(s.PendingPorts.size(), 1);
        QCOMPARE(s.PendingPorts.front().Port, ParsePort(u"1/1/5"_s));
        QVERIFY(s.ConfigSource.contains(u"nach Änderung"_s));
        QVERIFY2(r.Err.contains(u"1 vorgemerkte Änderung(en) bleiben vorgemerkt"_s), qPrintable(r.Err));
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.SiteFile, FStackId)));
    }

    // The colleague plans the same port differently meanwhile: the last save meets a true
    // conflict. The change is reported as applied and verified, saved with "write memory",
    // with its backup, and the site file as not holding it yet (exit 4); the switch and the
    // change record agree.
    void conflictAtTheLastSave()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        auto running = StartHeld(kit, sim, QStringList{u"--write-memory"_s});
        QVERIFY(running);
        const QString configBefore = kit.LoadSite()->StackById(FStackId)->ConfigText; // as read before
        ColleagueSaves(kit, [](TSiteStack &Stack) {
            for (TPendingPort &p : Stack.PendingPorts)
                if (p.Port == ParsePort(u"1/1/2"_s))
                    p.Untagged = 20;
        });
        sim.Command(u"release"_s);

        const TRun r = TCliKit::Finish(*running);
        QVERIFY2(r.Exit == 4, qPrintable(r.Err + r.Out));
        QCOMPARE(r.Json().value(u"exitCode"_s).toInt(), 4);
        const QJsonObject entry = FirstStack(r);
        QCOMPARE(entry.value(u"status"_s).toString(), u"applied"_s);
        QVERIFY(entry.value(u"verified"_s).toBool());
        QVERIFY(entry.value(u"writeMemory"_s).toBool());
        QVERIFY(!entry.value(u"siteSaved"_s).toBool());
        QVERIFY2(entry.value(u"reason"_s).toString().contains(u"beide haben dasselbe geändert"_s),
                 qPrintable(entry.value(u"reason"_s).toString()));
        const QString backup = entry.value(u"backup"_s).toString();
        QVERIFY2(QFile::exists(backup), qPrintable(backup));
        QVERIFY2(r.Err.contains(u"angewendet und geprüft und mit \"write memory\" gespeichert. Backup: "_s + backup),
                 qPrintable(r.Err));
        QVERIFY2(r.Err.contains(u"enthält die neue Konfiguration noch nicht"_s), qPrintable(r.Err));
        // The switch holds the change and saved it; the change record says so.
        QVERIFY(UntaggedOn(sim, u"1/1/2"_s) == 30);
        QCOMPARE(sim.Writes(), 1);
        const auto stored = kit.LoadSite();
        const QList<TChangeRecord> records = LoadChangeRecords(ChangeRecordFileName(kit.SiteFile, stored->Id));
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.front().Result, TChangeResult::Saved);
        QCOMPARE(records.front().Backup, QFileInfo(backup).fileName());
        // The site file is the colleague's, with the configuration of before.
        const TSiteStack &s = *stored->StackById(FStackId);
        QCOMPARE(s.ConfigText, configBefore);
        QCOMPARE(s.PendingPorts.size(), 1);
        QCOMPARE(s.PendingPorts.front().Untagged, 20);
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.SiteFile, FStackId)));
    }

    // Two applies of one stack in two processes: the second, started while the first waits
    // at the switch, is refused at once with the holder named and sends nothing.
    void secondApplyIsRefused()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        auto first = StartHeld(kit, sim);
        QVERIFY(first);

        const TRun second = kit.Run(FApply, FPw);
        QVERIFY2(second.Exit == 1, qPrintable(second.Err));
        const QString holder = u"Stack \"Core\" wird gerade von %1 auf %2 geändert (seit "_s.arg(CurrentUserName(),
                                                                                                CurrentMachineName());
        QVERIFY2(second.Err.contains(holder), qPrintable(second.Err));
        QCOMPARE(FirstStack(second).value(u"status"_s).toString(), u"refused"_s);
        QVERIFY(FirstStack(second).value(u"reason"_s).toString().startsWith(holder));
        QCOMPARE(Count(sim.DumpLog(), u"show running-config"_s), 1); // the first one's re-read only

        sim.Command(u"release"_s);
        const TRun r = TCliKit::Finish(*first);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(Count(sim.DumpLog(), u"configure terminal"_s), 1);
        QVERIFY(UntaggedOn(sim, u"1/1/2"_s) == 30);
    }

    // The holder killed with -9 before it configured: its lock is left behind, and the next
    // apply on this machine takes it over (the process is gone) and applies.
    void deadHolderIsTakenOver()
    {
        const QString password = RandomPassword(u"Cli-"_s);
        START_SIM(sim, SimOptions(password));
        TCliKit kit;
        auto first = StartHeld(kit, sim);
        QVERIFY(first);
        const qint64 pid = first->processId();
        const QList<qint64> plinks = ChildrenOf(pid);
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        first->waitForFinished();
        for (const qint64 child : plinks) // its session, orphaned by the kill
            ::kill(pid_t(child), SIGKILL);
        sim.Command(u"release"_s);
        QVERIFY(QFile::exists(StackApplyLockFileName(kit.SiteFile, FStackId)));
        QVERIFY(UntaggedOn(sim, u"1/1/2"_s) != 30);

        const TRun r = kit.Run(FApply, FPw);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err + r.Out));
        QCOMPARE(FirstStack(r).value(u"status"_s).toString(), u"applied"_s);
        QVERIFY(UntaggedOn(sim, u"1/1/2"_s) == 30);
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.SiteFile, FStackId)));
    }
};

TALMERO_TEST(TestCliApplyE2E)
#include "tst_cli_apply.moc"
