// Reading many stacks the way "Alle Stacks lesen" does: each stack read as the program reads
// it (ReadStack: login, five "show" commands, parsing) in a pool of parallel sessions
// (RunStackPool), each result stored into the site. Two sites: 100 small stacks with 16
// sessions, and 20 generated 8-unit stacks with 4 sessions (one simulator, one port per stack).
// Baseline: the same pool of the same sessions reading the same stacks, without storing or
// saving. Measured: the site saved after every stack (as the window saves today), and saved
// at most every two seconds and once at the end. Printed afterwards: where the time of a
// stack goes (login, commands, parsing, site save), summed per stack.
#include "benchdata.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "devices/devicereaders.h"
#include "plan/stackroundtrip.h"
#include "sites/datetime.h"
#include "sites/sitemodel.h"
#include "ssh/plinksession.h"
#include "ssh/stackpool.h"
#include "ssh/stackread.h"

#include "tests/support/simssh.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

using namespace Kelmar;
using namespace KelmarTest;
using namespace Qt::StringLiterals;

namespace {

constexpr int SmallStacks = 100;
constexpr int BigStacks = 20;
// How often the batched variant saves while stacks keep finishing.
constexpr qint64 BatchSaveMs = 2000;

// Milliseconds per phase summed over all stacks of a benchmark, and the stacks counted.
struct TSplit {
    std::mutex Lock;
    std::map<std::string, double> Sums;
    qint64 Stacks = 0;
    void Add(const std::string &Phase, double Ms)
    {
        std::lock_guard guard(Lock);
        Sums[Phase] += Ms;
    }
    void Print(const char *Title)
    {
        if (Stacks == 0)
            return;
        std::printf("\n%s (ms per stack, summed over its session; sessions overlap when parallel):\n", Title);
        for (const char *phase : {"login (plink start to prompt)", "commands + parsing in ReadStack",
                                  "  of it: parsing (measured again)", "site store", "site save"}) {
            const auto it = Sums.find(phase);
            if (it != Sums.end())
                std::printf("  %-36s %9.1f\n", phase, it->second / double(Stacks));
        }
    }
};

struct TBenchEnv {
    TTempFolder Files;
    std::unique_ptr<TSimSwitch> Small; // SmallStacks small stacks
    std::unique_ptr<TSimSwitch> Big;   // BigStacks generated 8-unit stacks
    std::map<std::string, std::unique_ptr<TSplit>> Splits;
    QStringList Order;

    TBenchEnv()
    {
        TSimOptions many;
        many.ConfigFile = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/running-config.txt");
        many.Password = u"Bench-Pw1"_s;
        many.StartPrivileged = true;
        many.Stacks = SmallStacks;
        Small = std::make_unique<TSimSwitch>(many);
        QString error;
        if (!Small->Start(&error, 120000) || Small->Ports().size() != SmallStacks)
            throw std::runtime_error("sim: " + error.toStdString());

        const KelmarBench::TDeviceTexts texts = KelmarBench::GenerateDeviceTexts(1);
        TSimOptions big;
        big.ConfigText = KelmarBench::GenerateRunningConfig(KelmarBench::ScaledShape(1));
        big.MacFile = Files.WriteFile(u"mac.txt"_s, texts.Mac);
        big.ArpFile = Files.WriteFile(u"arp.txt"_s, texts.Arp);
        big.LldpFile = Files.WriteFile(u"lldp.txt"_s, texts.Lldp);
        big.Password = u"Bench-Pw1"_s;
        big.StartPrivileged = true;
        big.Stacks = BigStacks;
        Big = std::make_unique<TSimSwitch>(big);
        if (!Big->Start(&error, 120000) || Big->Ports().size() != BigStacks)
            throw std::runtime_error("sim: " + error.toStdString());
    }

    TSplit &Split(const std::string &Name)
    {
        auto &s = Splits[Name];
        if (!s)
            s = std::make_unique<TSplit>();
        return *s;
    }
};

std::unique_ptr<TBenchEnv> GEnv;

TBenchEnv &Env()
{
    if (!GEnv)
        GEnv = std::make_unique<TBenchEnv>();
    return *GEnv;
}

TSshParams Params(const TSimSwitch &Sim, int Port)
{
    TSshParams p = ProgramParamsFor(Sim);
    p.Port = Port;
    return p;
}

// One stack read as the program does, the phases added to Split.
TStackRead TimedRead(const TSshParams &P, TSplit &Split)
{
    QElapsedTimer timer;
    timer.start();
    qint64 loginNs = 0;
    TStackRead r = ReadStack(P, [&](const QString &Line) {
        if (Line.startsWith(u"Verbunden"_s))
            loginNs = timer.nsecsElapsed();
    });
    const qint64 readNs = timer.nsecsElapsed();
    Split.Add("login (plink start to prompt)", double(loginNs) / 1e6);
    Split.Add("commands + parsing in ReadStack", double(readNs - loginNs) / 1e6);
    QElapsedTimer parse;
    parse.start();
    std::unique_ptr<TSwitchState> again = ParseRunningConfig(r.ConfigText);
    again->ApplyInterfacesBrief(r.BriefText);
    const TDeviceMap devices = ParseDevices(r.Devices.Mac, r.Devices.Arp, r.Devices.Lldp);
    benchmark::DoNotOptimize(devices.size());
    Split.Add("  of it: parsing (measured again)", double(parse.nsecsElapsed()) / 1e6);
    return r;
}

enum class TSaving { None, EachStack, Batched };

// The whole site: Workers sessions at a time. Without saving, the results are only kept (the
// plain pool); else each is stored into the site on the finishing thread and the site file
// saved after every stack, or at most every BatchSaveMs and once at the end.
void ReadSite(benchmark::State &state, const TSimSwitch &Sim, TSaving Saving, const std::string &Name)
{
    TBenchEnv &env = Env();
    const int workers = int(state.range(0));
    TSplit &split = env.Split(Name + ", " + std::to_string(workers) + " sessions");
    const QList<int> ports = Sim.Ports();
    const int stacks = int(ports.size());
    const QString siteFile = env.Files.FilePath(u"site-%1-%2.kmsite"_s.arg(stacks).arg(int(Saving)));
    int failures = 0;
    qint64 saves = 0;
    for (auto _ : state) {
        TSite site;
        site.Name = u"Bench"_s;
        for (int i = 0; i < stacks; ++i)
            site.AddStack(u"S%1"_s.arg(i + 1));
        std::vector<std::unique_ptr<TStackRead>> results(static_cast<size_t>(stacks));
        QElapsedTimer sinceSave;
        sinceSave.start();
        bool unsaved = false;
        const auto save = [&] {
            QElapsedTimer timer;
            timer.start();
            site.SaveToFile(siteFile);
            ++saves;
            unsaved = false;
            sinceSave.restart();
            split.Add("site save", double(timer.nsecsElapsed()) / 1e6);
        };
        TStackPoolProcs procs;
        procs.Work = [&](int Index, const TLogProc &) {
            results[size_t(Index)] = std::make_unique<TStackRead>(TimedRead(Params(Sim, ports[Index]), split));
        };
        procs.Finished = [&](int Index, const TStackOutcome &Outcome) {
            if (!Outcome.Ok) {
                ++failures;
                return;
            }
            if (Saving == TSaving::None)
                return;
            QElapsedTimer store;
            store.start();
            TStackRoundTrip::StoreRead(*site.Stacks[size_t(Index)], u"127.0.0.1"_s, *results[size_t(Index)]);
            unsaved = true;
            split.Add("site store", double(store.nsecsElapsed()) / 1e6);
            if (Saving == TSaving::EachStack || sinceSave.elapsed() >= BatchSaveMs)
                save();
        };
        RunStackPool(stacks, workers, procs);
        if (unsaved)
            save();
        split.Stacks += stacks;
    }
    state.counters["failed stacks"] = failures;
    state.counters["saves"] = benchmark::Counter(double(saves), benchmark::Counter::kAvgIterations);
}

void BM_PoolSmall(benchmark::State &state) { ReadSite(state, *Env().Small, TSaving::None, "100 small stacks, plain pool"); }
void BM_ReadSmallSaveEach(benchmark::State &state)
{
    ReadSite(state, *Env().Small, TSaving::EachStack, "100 small stacks, saved after each");
}
void BM_ReadSmallSaveBatched(benchmark::State &state)
{
    ReadSite(state, *Env().Small, TSaving::Batched, "100 small stacks, saved every 2 s");
}
void BM_PoolBig(benchmark::State &state) { ReadSite(state, *Env().Big, TSaving::None, "20 8-unit stacks, plain pool"); }
void BM_ReadBigSaveEach(benchmark::State &state)
{
    ReadSite(state, *Env().Big, TSaving::EachStack, "20 8-unit stacks, saved after each");
}
void BM_ReadBigSaveBatched(benchmark::State &state)
{
    ReadSite(state, *Env().Big, TSaving::Batched, "20 8-unit stacks, saved every 2 s");
}

// Baseline and measured alternate, so that a change of the machine's load hits both alike.
BENCHMARK(BM_PoolSmall)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadSmallSaveEach)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadSmallSaveBatched)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PoolBig)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadBigSaveEach)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadBigSaveBatched)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    try {
        rc = KelmarBench::RunWithRatios(
            argc, argv,
            {{"BM_ReadSmallSaveEach/16/iterations:3/real_time", "BM_PoolSmall/16/iterations:3/real_time"},
             {"BM_ReadSmallSaveBatched/16/iterations:3/real_time", "BM_PoolSmall/16/iterations:3/real_time"},
             {"BM_ReadBigSaveEach/4/iterations:2/real_time", "BM_PoolBig/4/iterations:2/real_time"},
             {"BM_ReadBigSaveBatched/4/iterations:2/real_time", "BM_PoolBig/4/iterations:2/real_time"}});
        if (GEnv)
            for (auto &[name, split] : GEnv->Splits)
                split->Print(name.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_manystacks: %s\n", e.what());
    }
    GEnv.reset();
    return rc;
}
