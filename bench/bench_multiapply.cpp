// "Anwenden – alle Stacks" through the window (offscreen) on three simulated stacks, each with
// a plan of 48 command lines (16 ports renamed), against three single-stack applies of the
// same plans (ApplyToSwitch one after the other) in the same run. The all-stacks run adds its
// preview, the site saves and the queued updates; the login wait of each stack is the floor.
#include "benchratio.h"
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "settings/inifile.h"
#include "sites/datetime.h"
#include "sites/sitefile.h"
#include "ssh/applytoswitch.h"
#include "ui/main/formmain.h"

#include "tests/support/scripteduser.h"
#include "tests/support/simssh.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <array>
#include <memory>
#include <stdexcept>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

// The expected log text in BM_ApplyAllStacks holds this number as a literal 3, so the two change
// together.
constexpr int Stacks = 3;
constexpr int RenamedPorts = 16; // "interface ethernet", "port-name", "exit": 48 lines
// The run names given to RunWithRatios in main spell this count out as "iterations:3" and have to
// match it.
constexpr int Iterations = 3;

// One unit whose 48 ports are all untagged in VLAN 10 and carry no names, so the first round
// renames ports that had none.
QString BenchConfig()
{
    return u"Current configuration:\n!\nver 08.0.95hT213\n!\nstack unit 1\n"
           u"  module 1 icx7450-48p-poe-management-module\n!\nvlan 1 name DEFAULT-VLAN by port\n!\n"
           u"vlan 10 name Clients by port\n untagged ethe 1/1/1 to 1/1/48\n!\nhostname BENCH\n!\nend\n"_s;
}

// The round number is part of every name, so a new round differs from what the sims already hold
// and the plan does not come out empty. Round 2 gives port 1/1/1 the name "Runde 2 Port 0" and
// port 1/1/16 "Runde 2 Port 15".
QList<TPendingPort> PendingNames(int Round)
{
    QList<TPendingPort> ports;
    for (int i = 0; i < RenamedPorts; ++i) {
        TPendingPort p;
        p.Port = ParsePort(u"1/1/%1"_s.arg(1 + i));
        p.HasName = true;
        p.Name = u"Runde %1 Port %2"_s.arg(Round).arg(i);
        ports << p;
    }
    return ports;
}

// Built from PendingNames, so the single applies ask for the same kind of change as the plans
// stored in the site.
QList<TDesiredPort> DesiredNames(int Round)
{
    QList<TDesiredPort> wishes;
    for (const TPendingPort &p : PendingNames(Round)) {
        TDesiredPort w;
        w.Port = p.Port;
        w.Name = p.Name;
        w.SetName = true;
        wishes << w;
    }
    return wishes;
}

// Shared by both benchmarks, including Round: names used by one are not used again by the other,
// whichever runs first.
struct TBenchEnv {
    std::array<std::unique_ptr<TSimSwitch>, Stacks> Sims;
    TTempFolder Folder;
    TScriptedUser User;
    std::unique_ptr<TFormMain> Window;
    QStringList Ids;
    int Round = 0;

    TBenchEnv()
    {
        qputenv("TALMERO_BACKUP_DIR", QFile::encodeName(Folder.FilePath(u"backups"_s)));
        for (int i = 0; i < Stacks; ++i) {
            TSimOptions o;
            o.ConfigText = BenchConfig();
            o.Password = u"Bench-Pw%1"_s.arg(i);
            o.StartPrivileged = true;
            Sims[i] = std::make_unique<TSimSwitch>(o);
            QString error;
            if (!Sims[i]->Start(&error, 60000))
                throw std::runtime_error("sim: " + error.toStdString());
        }
        const QString sites = Folder.FilePath(u"Standorte"_s);
        TIniFile ini(Folder.FilePath(u"settings.ini"_s));
        ini.WriteString(u"sites"_s, u"dir"_s, sites);
        // The window below gets this file only by its path, so the sites folder has to be written
        // to disk before the window is built.
        ini.Save();
        TSite site;
        site.Name = u"Bench"_s;
        site.AddStack(u"Leer"_s); // selected, so the three sim stacks plan from the site
        for (int i = 0; i < Stacks; ++i) {
            TSiteStack *stack = site.AddStack(u"S%1"_s.arg(i));
            stack->Host = u"127.0.0.1"_s;
            stack->User = Sims[i]->Options().User;
            stack->SshPort = Sims[i]->Port();
            stack->HostKey = Sims[i]->Fingerprint();
            stack->HostKeyHost = u"127.0.0.1"_s;
            stack->ConfigText = Sims[i]->DumpConfig();
            stack->ConfigTime = NowDateTime();
            // Ids[i] belongs to Sims[i]. Positions in the site are one higher because of the empty
            // first stack, so stacks are looked up by id.
            Ids << stack->Id;
        }
        QDir().mkpath(sites);
        // The local site reaches the window only through this file in the configured folder.
        site.SaveToFile(SiteFileName(sites, site.Name, QString()));
        Window = std::make_unique<TFormMain>(User, QStringList{}, Folder.FilePath(u"settings.ini"_s));
        Window->cbWriteMem->setChecked(false);
        for (int i = 0; i < Stacks; ++i)
            Window->SettingsFile().SetPassword(Ids[i], Sims[i]->Options().Password);
    }

    ~TBenchEnv()
    {
        // Destroyed here rather than with the members, so that the window is gone before the
        // backup variable is unset.
        Window.reset();
        qunsetenv("TALMERO_BACKUP_DIR");
    }

    // The next round's names stored as each stack's plan, against what the sims hold now.
    void PlanNextRound()
    {
        ++Round;
        for (int i = 0; i < Stacks; ++i) {
            TSiteStack *stack = Window->Site()->StackById(Ids[i]);
            // Read afresh because the previous round, or the other benchmark, has changed the
            // names on the sim.
            stack->ConfigText = Sims[i]->DumpConfig();
            // Times count in days, so Round / 86400.0 adds Round seconds: round 3 is stamped three
            // seconds ahead of now.
            stack->ConfigTime = NowDateTime() + Round / 86400.0;
            stack->PendingPorts = PendingNames(Round);
        }
    }
};

std::unique_ptr<TBenchEnv> GEnv;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

void BM_ApplyAllStacks(benchmark::State &state)
{
    TBenchEnv &env = Env();
    for (auto _ : state) {
        // Dumping the configurations and storing the plans stays out of the measured time.
        state.PauseTiming();
        env.PlanNextRound();
        state.ResumeTiming();
        env.Window->DoMultiPreview();
        if (env.Window->MultiPending().size() != Stacks)
            throw std::runtime_error("bench: preview did not find three stacks ready");
        // Queued before the call, since the scripted user has to have its answer ready when the
        // apply asks for confirmation.
        env.User.ConfirmAnswers << true;
        env.Window->DoMultiApply();
        // The run goes on after DoMultiApply returns and needs this thread's event loop, so events
        // are pumped until the window is idle.
        while (env.Window->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        QCoreApplication::processEvents();
        if (!env.Window->LogView->toPlainText().contains(u"Fertig: 3 Stack(s) angewendet, 0 mit Fehler."_s))
            throw std::runtime_error("bench: the run did not apply all stacks");
        // Without this, the next iteration's check could be met by this round's line.
        env.Window->LogView->clear();
    }
    // The 3 is the command lines per port, not the stacks: 3 * 16 = 48.
    state.counters["cmds_per_stack"] = 3 * RenamedPorts;
}

void BM_ThreeSingleApplies(benchmark::State &state)
{
    TBenchEnv &env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        ++env.Round;
        std::array<QString, Stacks> expected;
        for (int i = 0; i < Stacks; ++i) {
            QStringList commands, errors;
            // Planned from the sim's current configuration while the clock is stopped; the text is
            // handed to ApplyToSwitch below.
            PlanChanges(*ParseRunningConfig(env.Sims[i]->DumpConfig()), DesiredNames(env.Round), {}, commands, errors);
            expected[i] = CommandText(commands);
        }
        state.ResumeTiming();
        for (int i = 0; i < Stacks; ++i) {
            // The program's own login settle, as the window uses it.
            TSshParams p = ProgramParamsFor(*env.Sims[i]);
            // Each call returns before the next starts, so the measured time is the sum of three
            // sessions.
            const TApplyResult r = ApplyToSwitch(p, DesiredNames(env.Round), {}, expected[i], false, {}, {},
                                                 env.Folder.FilePath(u"backups"_s));
            benchmark::DoNotOptimize(r.NewState.get());
        }
    }
}

} // namespace

// Wall time is used because a session mostly waits, which CPU time would not show. It also puts
// "/real_time" into the run name that main looks up.
BENCHMARK(BM_ThreeSingleApplies)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_ApplyAllStacks)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);

int main(int argc, char **argv)
{
    // Has to happen before QApplication is built, which picks its platform then; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Stays 1 when the setup or a benchmark throws.
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(argc, argv,
                                        {{"BM_ApplyAllStacks/iterations:3/real_time",
                                          "BM_ThreeSingleApplies/iterations:3/real_time"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_multiapply: %s\n", e.what());
    }
    // The window is a widget and has to go while the QApplication still exists; left to the
    // global's own destructor, it would outlive it.
    GEnv.reset();
    return rc;
}
