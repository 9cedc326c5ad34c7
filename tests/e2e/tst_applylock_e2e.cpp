// A stack's round trip below both front ends and through the window, against a simulated
// stack held at "configure terminal" so that others act while an apply runs: the stale rule
// (the switch must still hold the configuration the preview was built from), a colleague's
// plan saved during an apply that survives its completion, and the stack's apply lock that
// refuses a second apply at once — another apply of the round trip, the window, or
// talmero-cli in a process of its own — naming who holds it.
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "plan/stackroundtrip.h"
#include "plinke2ekit.h"
#include "sites/sitefile.h"
#include "sites/workstation.h"
#include "testregistry.h"
#include "ui/main/formmain.h"
#include "windowkit.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <future>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

int UntaggedOn(TSimSwitch &Sim, const QString &Port)
{
    return ParseRunningConfig(Sim.DumpConfig())->UntaggedOf(ParsePort(Port));
}

int Count(const QStringList &Lines, const QString &Line)
{
    return int(std::count(Lines.cbegin(), Lines.cend(), Line));
}

// The message of what Call raised; empty when it raised nothing.
QString Raised(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const EKelmarError &e) {
        return e.Message();
    }
    return {};
}

// Lets a held line go when the test leaves early, so that the apply waiting on it ends
// before the window or the thread that runs it is torn down.
struct TReleaseOnExit {
    TSimSwitch &Sim;
    ~TReleaseOnExit() { Sim.Command(u"release"_s); }
};

bool Held(TSimSwitch &Sim)
{
    return Sim.DumpLog().contains(Cli::ConfigureTerminal);
}

// What a refused second apply names: this user on this machine.
QString HolderText(const QString &Stack)
{
    return u"Stack \"%1\" wird gerade von %2 auf %3 geändert (seit "_s.arg(Stack, CurrentUserName(),
                                                                         CurrentMachineName());
}

// A colleague's save: Change applied to what the site file holds.
void ColleagueSaves(const QString &SiteFile, const QString &StackId, const std::function<void(TSiteStack &)> &Change)
{
    auto theirs = TSite::LoadFromFile(SiteFile);
    Change(*theirs->StackById(StackId));
    theirs->SaveToFile(SiteFile);
}

const TPendingPort Port5To30{ParsePort(u"1/1/5"), true, 30, {}, false, {}};

// A site file with one stack on the sim, read, and 1/1/2 planned into VLAN 30; the round trip
// over it with settings in the same folder.
struct TTripKit {
    TTempFolder Folder;
    std::unique_ptr<TSettingsFile> Settings;
    TSite Site;
    TSiteStack *Stack = nullptr;
    std::unique_ptr<TStackRoundTrip> Trip;

    explicit TTripKit(TSimSwitch &Sim)
    {
        Settings = std::make_unique<TSettingsFile>(Folder.FilePath(u"settings.ini"_s), DefaultPlinkPath());
        Settings->Load(skDark, 1, 1);
        Site.Name = u"Labor"_s;
        Stack = Site.AddStack(u"Core"_s);
        PointAt(*Stack, Sim);
        Stack->ConfigText = Sim.DumpConfig();
        Stack->ConfigTime = NowDateTime();
        Stack->PendingPorts = {TPendingPort{ParsePort(u"1/1/2"), true, 30, {}, false, {}}};
        Site.FileName = Folder.FilePath(u"Labor.kmsite"_s);
        Site.SaveToFile(Site.FileName);
        Trip = std::make_unique<TStackRoundTrip>(Site, *Settings);
    }

    // The job of the stored plan's preview.
    TStackApplyJob Job(TSimSwitch &Sim)
    {
        QString problem;
        const auto plan = Trip->StoredPlan(*Stack, &problem);
        const TPreview preview = plan->Preview(Trip->CheckOptionsOf(*Stack, {}));
        TStackApplyJob job = Trip->ApplyJob(*Stack, ParamsFor(Sim), plan->DesiredPorts(), plan->VlanSpecs(),
                                            preview.Commands, false, u"Test"_s);
        job.BackupDir = Folder.FilePath(u"backups"_s);
        return job;
    }
};

// The program talmero-cli over the window kit's site folder and settings.
QProcess *StartCli(TWindowKit &Kit, const QStringList &Args, const QString &Password)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"TALMERO_CONFIG_DIR"_s, Kit.Folder.Path());
    env.insert(u"TALMERO_BACKUP_DIR"_s, Kit.BackupDir());
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(TALMERO_CLI_PROGRAM), Args);
    p->waitForStarted();
    p->write(Password.toUtf8() + '\n');
    p->closeWriteChannel();
    return p;
}

const QStringList CliApply{u"apply"_s, u"--site"_s, u"Labor"_s, u"--stack"_s, u"Sim"_s, u"--yes"_s,
                           u"--password-stdin"_s};

} // namespace

// ---------------------------------------------------------------- below both front ends

class TestStackRoundTripE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{[] { return PlinkE2E::ApplyConfigOptions(u"Trip-Pw1"_s); }};

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    // The switch changed after the preview: any change of its configuration refuses before
    // the backup, a planned port's or another's; an unchanged switch is applied.
    void staleRule_data()
    {
        QTest::addColumn<QStringList>("changeLines");
        QTest::addColumn<bool>("refused");
        QTest::newRow("unchanged") << QStringList{} << false;
        QTest::newRow("a port the plan does not touch named")
            << QStringList{u"interface ethernet 1/1/30"_s, u"port-name Fremd"_s} << true;
        QTest::newRow("the planned port moved")
            << QStringList{u"vlan 10"_s, u"no untagged ethe 1/1/2"_s, u"exit"_s} << true;
    }
    void staleRule()
    {
        QFETCH(QStringList, changeLines);
        QFETCH(bool, refused);
        USE_SHARED_SIM(sim, FSim);
        TTripKit kit(sim);
        const TStackApplyJob job = kit.Job(sim);
        QVERIFY(!job.Cmds.isEmpty());
        for (const QString &line : changeLines)
            QVERIFY2(sim.ConfigLine(line), qPrintable(line));
        QVERIFY(sim.ConfigLine(Cli::End));
        const QString changed = sim.DumpConfig();
        QVERIFY(sim.ClearLog());

        TApplyTrace trace;
        const QString message = Raised([&] { RunStackApply(job, {}, {}, &trace); });
        QCOMPARE(!message.isEmpty(), refused);
        if (refused) {
            QCOMPARE(trace.Stage, TApplyStage::Refused);
            QVERIFY2(message.startsWith(u"Die Konfiguration auf dem Switch weicht vom gespeicherten Stand ab"_s),
                     qPrintable(message));
            QCOMPARE(sim.DumpConfig(), changed);
            QVERIFY(!sim.DumpLog().contains(Cli::ConfigureTerminal));
            QVERIFY(!QDir(kit.Folder.FilePath(u"backups"_s)).exists());
        } else {
            QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        }
        // Refused or done, the lock is released.
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.Site.FileName, kit.Stack->Id)));
    }

    // Two saving parties and a held switch: a colleague plans 1/1/5 while the apply of 1/1/2
    // waits; the completion keeps the colleague's plan, drops the applied one, and the merging
    // save keeps both sides. Meanwhile a second apply of the stack is refused at once.
    void colleaguesPlanSurvivesAndSecondApplyRefused()
    {
        USE_SHARED_SIM(sim, FSim);
        TTripKit kit(sim);
        const int before5 = UntaggedOn(sim, u"1/1/5"_s);
        const TStackApplyJob job = kit.Job(sim);
        QVERIFY(sim.SetFault(u"hold-at"_s, Cli::ConfigureTerminal));
        QVERIFY(sim.ClearLog());
        auto running = std::async(std::launch::async, [&job] { return RunStackApply(job, {}, {}); });
        const TReleaseOnExit release{sim};
        QTRY_VERIFY_WITH_TIMEOUT(Held(sim), 60000);

        const QString second = Raised([&] { RunStackApply(job, {}, {}); });
        QVERIFY2(second.startsWith(HolderText(u"Core"_s)), qPrintable(second));
        QCOMPARE(Count(sim.DumpLog(), u"show running-config"_s), 1);

        ColleagueSaves(kit.Site.FileName, kit.Stack->Id, [](TSiteStack &S) { S.PendingPorts.append(Port5To30); });
        bool released = false;
        sim.Command(u"release"_s, &released);
        QVERIFY(released);
        TStackApplyRun run = running.get();
        TStackRoundTrip::CompleteApply(*kit.Stack, job, run.Result);
        QVERIFY(kit.Stack->PendingPorts.isEmpty()); // the switch holds 1/1/2 now
        const TAppliedSave save = kit.Trip->SaveUnattended();
        QVERIFY2(save.Saved, qPrintable(save.Problem));
        QVERIFY(save.Outcome.Merged);
        run.Lock.reset();

        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        QCOMPARE(UntaggedOn(sim, u"1/1/5"_s), before5);
        const auto stored = TSite::LoadFromFile(kit.Site.FileName);
        const TSiteStack &s = *stored->StackById(kit.Stack->Id);
        QCOMPARE(s.PendingPorts, QList<TPendingPort>{Port5To30});
        QVERIFY(s.ConfigSource.contains(u"nach Änderung"_s));
        QVERIFY(SameConfigText(s.ConfigText, sim.DumpConfig()));
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.Site.FileName, kit.Stack->Id)));
    }
};

// ---------------------------------------------------------------- the window

class TestFormMainApplyLockE2E : public QObject {
    Q_OBJECT
    TSharedSim FSim{[] { return PlinkE2E::ApplyConfigOptions(u"Lock-Pw1"_s); }};

    // The window on the sim, read, 1/1/2 planned into VLAN 30 and previewed; then the sim set
    // to hold at "configure terminal", its log cleared.
    bool PlannedAndHeld(TWindowKit &Kit, TSimSwitch &Sim)
    {
        TFormMain &w = Kit.Open(Sim);
        w.btnReadSwitch->click();
        if (!QTest::qWaitFor([&] { return Kit.Idle(); }, 120000) || !Kit.PlanUntagged(ParsePort(u"1/1/2"), 30))
            return false;
        w.btnPreview->click();
        return !w.Plan().PendingCommands().isEmpty() && QTest::qWaitFor([&] { return !w.SaveScheduled(); }, 10000)
            && Sim.SetFault(u"hold-at"_s, Cli::ConfigureTerminal) && Sim.ClearLog();
    }

private Q_SLOTS:
    void initTestCase() { TALMERO_REQUIRE_PLINK_AND_SIM(); }

    // A colleague plans 1/1/5 while the window's apply of 1/1/2 waits at the switch: the
    // window's completion keeps it, in the file and in the window.
    void colleaguesPlanSurvives()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        const TReleaseOnExit release{sim};
        QVERIFY(PlannedAndHeld(kit, sim));
        TFormMain &w = *kit.Window;
        const QString stackId = w.Stack()->Id;
        const int before5 = UntaggedOn(sim, u"1/1/5"_s);
        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(Held(sim), 60000);
        // The window's save of the backup comes first: the colleague saves after it.
        QTRY_VERIFY_WITH_TIMEOUT(kit.StoredSite()->StackById(stackId)->Backups.size() == 1, 10000);
        ColleagueSaves(kit.SiteFile, stackId, [](TSiteStack &S) { S.PendingPorts.append(Port5To30); });
        sim.Command(u"release"_s);
        WAIT_IDLE(kit);
        QTRY_VERIFY_WITH_TIMEOUT(!w.SaveScheduled(), 10000);

        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        QCOMPARE(UntaggedOn(sim, u"1/1/5"_s), before5);
        const auto stored = kit.StoredSite();
        QCOMPARE(stored->StackById(stackId)->PendingPorts, QList<TPendingPort>{Port5To30});
        QCOMPARE(kit.Row(u"1/1/5"_s).SollU, 30);
        QCOMPARE(kit.Row(u"1/1/2"_s).IstU, 30);
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.SiteFile, stackId)));
    }

    // A colleague plans the same port differently while the apply waits; the user cancels the
    // conflict at the save after the apply. The change is still told as applied and verified,
    // saved with "write memory", with its backup, and the site file as not holding it yet.
    void conflictAtTheSaveStillApplied()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        const TReleaseOnExit release{sim};
        QVERIFY(PlannedAndHeld(kit, sim));
        TFormMain &w = *kit.Window;
        const QString stackId = w.Stack()->Id;
        const QString configBefore = kit.StoredSite()->StackById(stackId)->ConfigText;
        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(Held(sim), 60000);
        // The window's save of the backup comes first: the colleague saves after it.
        QTRY_VERIFY_WITH_TIMEOUT(kit.StoredSite()->StackById(stackId)->Backups.size() == 1, 10000);
        ColleagueSaves(kit.SiteFile, stackId, [](TSiteStack &S) {
            for (TPendingPort &p : S.PendingPorts)
                p.Untagged = 20;
        });
        sim.Command(u"release"_s);
        WAIT_IDLE(kit);

        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        QCOMPARE(sim.Writes(), 1);
        QCOMPARE(kit.BackupFiles().size(), 1);
        const QString backup = QDir::toNativeSeparators(QDir(kit.BackupDir()).filePath(kit.BackupFiles().first()));
        const QString told = u"info: Stack \"Sim\": Die Änderungen sind auf dem Switch angewendet und geprüft und "
                             u"mit \"write memory\" gespeichert. Backup: %1. Die Standort-Datei konnte danach "
                             u"nicht gespeichert werden (siehe Protokoll) und enthält die neue Konfiguration noch "
                             u"nicht"_s.arg(backup);
        QVERIFY2(std::any_of(kit.User.Messages.cbegin(), kit.User.Messages.cend(),
                             [&](const QString &M) { return M.startsWith(told); }),
                 qPrintable(kit.User.Messages.join(u'\n')));
        const auto stored = kit.StoredSite();
        QCOMPARE(stored->StackById(stackId)->ConfigText, configBefore);
        QCOMPARE(stored->StackById(stackId)->PendingPorts.front().Untagged, 20);
        QVERIFY(!QFile::exists(StackApplyLockFileName(kit.SiteFile, stackId)));
    }

    // The window's apply waits at the switch; talmero-cli's apply of the same stack, started
    // then, is refused at once (exit 1) with the holder named and sends nothing.
    void windowHoldsCliRefused()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        const TReleaseOnExit release{sim};
        QVERIFY(PlannedAndHeld(kit, sim));
        TFormMain &w = *kit.Window;
        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        QTRY_VERIFY_WITH_TIMEOUT(Held(sim), 60000);

        std::unique_ptr<QProcess> cli(StartCli(kit, CliApply, sim.Options().Password));
        QVERIFY(cli->waitForFinished(60000));
        const QString err = QString::fromUtf8(cli->readAllStandardError());
        QVERIFY2(cli->exitCode() == 1, qPrintable(err));
        QVERIFY2(err.contains(HolderText(u"Sim"_s)), qPrintable(err));
        QCOMPARE(Count(sim.DumpLog(), u"show running-config"_s), 1);

        sim.Command(u"release"_s);
        WAIT_IDLE(kit);
        QCOMPARE(Count(sim.DumpLog(), Cli::ConfigureTerminal), 1);
        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
        QCOMPARE(kit.Count(u"FEHLER"_s), 0);
    }

    // talmero-cli's apply waits at the switch; the window's apply of the same stack is
    // refused at once, its message naming the holder, and sends nothing.
    void cliHoldsWindowRefused()
    {
        USE_SHARED_SIM(sim, FSim);
        TWindowKit kit(OpenLater);
        const TReleaseOnExit release{sim};
        QVERIFY(PlannedAndHeld(kit, sim));
        TFormMain &w = *kit.Window;
        std::unique_ptr<QProcess> cli(StartCli(kit, CliApply, sim.Options().Password));
        QTRY_VERIFY_WITH_TIMEOUT(Held(sim), 60000);

        kit.User.ConfirmAnswers = {true};
        w.btnApply->click();
        WAIT_IDLE(kit);
        QVERIFY(!kit.User.Messages.isEmpty());
        QVERIFY2(kit.User.Messages.last().startsWith(u"error: "_s + HolderText(u"Sim"_s)),
                 qPrintable(kit.User.Messages.join(u'\n')));
        QCOMPARE(Count(sim.DumpLog(), u"show running-config"_s), 1);

        sim.Command(u"release"_s);
        QVERIFY(cli->waitForFinished(60000));
        QVERIFY2(cli->exitCode() == 0, cli->readAllStandardError().constData());
        QCOMPARE(Count(sim.DumpLog(), Cli::ConfigureTerminal), 1);
        QCOMPARE(UntaggedOn(sim, u"1/1/2"_s), 30);
    }
};

TALMERO_TEST(TestStackRoundTripE2E)
TALMERO_TEST(TestFormMainApplyLockE2E)
#include "tst_applylock_e2e.moc"
