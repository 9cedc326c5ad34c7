// ApplyToSwitch against the simulated stack on 127.0.0.1 with a plan of 300 command lines
// (21 ports moved between two VLANs, 94 ports renamed), "write memory" included.
// Each iteration applies the other of two plans, so every run changes the switch.
// The time is split by the moments the apply logs its steps: login, reading and checking,
// commands, verification, storing and port status.
// Baseline: the same command lines sent through one plain session (login, "configure
// terminal", the lines, "end"), without reading, backup or verification.
#include "benchratio.h"
#include "core/planner.h"
#include "core/portkeys.h"
#include "core/runningconfig.h"
#include "core/switchcli.h"
#include "ssh/applytoswitch.h"
#include "ssh/plinksession.h"

// The simulated stack launcher the tests use (its library needs only QtCore).
#include "tests/support/simssh.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <stdexcept>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

constexpr int PlanLines = 300;
constexpr int MovedPorts = 21;   // 1/1/1, 1/1/3, ... 1/1/41
constexpr int RenamedPorts = 94; // 2/1/1 ... 3/1/46
constexpr int Iterations = 4;

QString BenchConfig()
{
    QString text = u"Current configuration:\n!\nver 08.0.95hT213\n!\n"_s;
    for (int unit = 1; unit <= 3; ++unit)
        text += u"stack unit %1\n  module 1 icx7450-48p-poe-management-module\n!\n"_s.arg(unit);
    text += u"vlan 1 name DEFAULT-VLAN by port\n!\n"
            u"vlan 10 name Clients by port\n untagged ethe 1/1/1 to 1/1/48\n!\n"
            u"vlan 20 name Drucker by port\n!\n"
            u"hostname BENCH-STACK\n!\nend\n"_s;
    return text;
}

// Plan 0 moves the ports into VLAN 20 and names them "Bench A n", plan 1 moves them back
// and names them "Bench B n".
QList<TDesiredPort> PlanWishes(int Which)
{
    QList<TDesiredPort> wishes;
    for (int i = 0; i < MovedPorts; ++i) {
        TDesiredPort w;
        w.Port = ParsePort(u"1/1/%1"_s.arg(1 + 2 * i));
        w.Untagged = Which == 0 ? 20 : 10;
        wishes << w;
    }
    for (int i = 0; i < RenamedPorts; ++i) {
        TDesiredPort w;
        w.Port = ParsePort(u"%1/1/%2"_s.arg(2 + i / 48).arg(1 + i % 48));
        w.Name = u"Bench %1 %2"_s.arg(Which == 0 ? u'A' : u'B').arg(i);
        w.SetName = true;
        wishes << w;
    }
    return wishes;
}

struct TBenchEnv {
    TSimSwitch Sim;
    TTempFolder Backups;
    int Next = 0; // the plan the next apply runs

    static TSimOptions Options()
    {
        TSimOptions o;
        o.ConfigText = BenchConfig();
        o.Password = u"Bench-Pw1"_s;
        o.StartPrivileged = true;
        return o;
    }

    TBenchEnv() : Sim(Options())
    {
        QString error;
        if (!Sim.Start(&error, 60000))
            throw std::runtime_error("sim: " + error.toStdString());
    }

    // The commands of the next plan against the switch as it is now.
    QStringList Preview()
    {
        QStringList commands;
        QStringList errors;
        PlanChanges(*ParseRunningConfig(Sim.DumpConfig()), PlanWishes(Next), {}, commands, errors);
        if (!errors.isEmpty() || commands.size() != PlanLines)
            throw std::runtime_error("bench plan: " + QString::number(commands.size()).toStdString() + " lines, "
                                     + errors.join(u"; "_s).toStdString());
        return commands;
    }
};

std::unique_ptr<TBenchEnv> GEnv;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

void BM_ApplyToSwitch(benchmark::State &state)
{
    TBenchEnv &env = Env();
    double open = 0, reading = 0, commands = 0, verification = 0, rest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList preview = env.Preview();
        state.ResumeTiming();

        // Milliseconds since the start at which each step's first log line came.
        QElapsedTimer clock;
        qint64 reading0 = -1, backup = -1, checking = -1, verified = -1;
        const TLogProc log = [&](const QString &Line) {
            const qint64 now = clock.nsecsElapsed();
            if (Line == u"Lese aktuelle Konfiguration ..."_s)
                reading0 = now;
            else if (Line.startsWith(u"Backup: "_s))
                backup = now;
            else if (Line == u"Kontrolle ..."_s)
                checking = now;
            else if (Line == u"Alle Änderungen angewendet und geprüft."_s)
                verified = now;
        };
        clock.start();
        const TApplyResult result = ApplyToSwitch(ProgramParamsFor(env.Sim), PlanWishes(env.Next), {}, CommandText(preview),
                                                  true, {}, log, env.Backups.Path());
        const qint64 end = clock.nsecsElapsed();
        benchmark::DoNotOptimize(result.NewState.get());
        if (reading0 < 0 || backup < 0 || checking < 0 || verified < 0)
            throw std::runtime_error("apply logged an unexpected sequence");
        open += reading0 / 1e6;
        reading += (backup - reading0) / 1e6;
        commands += (checking - backup) / 1e6;
        verification += (verified - checking) / 1e6;
        rest += (end - verified) / 1e6;
        env.Next = 1 - env.Next;
    }
    const auto perIteration = [&state](double Ms) { return benchmark::Counter(Ms, benchmark::Counter::kAvgIterations); };
    state.counters["login_ms"] = perIteration(open);
    state.counters["read_ms"] = perIteration(reading);
    state.counters["cmds_ms"] = perIteration(commands);
    state.counters["verify_ms"] = perIteration(verification);
    state.counters["store_ms"] = perIteration(rest);
    state.counters["cmds"] = PlanLines;
    state.counters["cmds/s_cmds"] = commands > 0 ? PlanLines * double(state.iterations()) / (commands / 1000) : 0;
    state.counters["cmds/s_e2e"] = benchmark::Counter(double(state.iterations()) * PlanLines, benchmark::Counter::kIsRate);
}

void BM_ExecuteCommandsOnly(benchmark::State &state)
{
    TBenchEnv &env = Env();
    for (auto _ : state) {
        state.PauseTiming();
        const QStringList preview = env.Preview();
        state.ResumeTiming();
        TPlinkSession session(ProgramParamsFor(env.Sim), {});
        session.Open();
        session.Execute(Cli::ConfigureTerminal, Cli::ConfigCommandTimeoutMs);
        for (const QString &line : preview)
            benchmark::DoNotOptimize(session.Execute(line, Cli::ConfigCommandTimeoutMs));
        session.Execute(Cli::End, Cli::ConfigCommandTimeoutMs);
        session.Close();
        env.Next = 1 - env.Next;
    }
    state.counters["cmds"] = PlanLines;
    state.counters["cmds/s_e2e"] = benchmark::Counter(double(state.iterations()) * PlanLines, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ExecuteCommandsOnly)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);
BENCHMARK(BM_ApplyToSwitch)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(Iterations);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(argc, argv,
                                        {{"BM_ApplyToSwitch/iterations:4/real_time",
                                          "BM_ExecuteCommandsOnly/iterations:4/real_time"}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_apply: %s\n", e.what());
    }
    GEnv.reset();
    return rc;
}
