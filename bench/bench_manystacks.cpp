// Reading many stacks: a site of 20 simulated stacks (one simulator, one port each) read the
// way the program reads a stack (ReadStack: login, five "show" commands, parsing), each
// result stored into the site and the site file saved after every stack as the window does.
// Baseline: one stack after the other with the fixed 700 ms login settle; measured: 4 and 8
// parallel sessions (RunStackPool) with the early settle. Also one generated 8-unit stack
// read with the early settle against the fixed settle. Printed afterwards: where the time of
// a stack goes (login, commands, parsing, site save), summed per stack.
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

constexpr int SiteStacks = 20;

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
                                  "  of it: parsing (measured again)", "site store + save"}) {
            const auto it = Sums.find(phase);
            if (it != Sums.end())
                std::printf("  %-36s %9.1f\n", phase, it->second / double(Stacks));
        }
    }
};

struct TBenchEnv {
    TTempFolder Files;
    std::unique_ptr<TSimSwitch> Site;  // SiteStacks small stacks
    std::unique_ptr<TSimSwitch> Big;   // one generated 8-unit stack
    std::map<std::string, std::unique_ptr<TSplit>> Splits;
    QStringList Order;

    TBenchEnv()
    {
        TSimOptions many;
        many.ConfigFile = QStringLiteral(TALMERO_SOURCE_DIR "/sim/stacks/demo/running-config.txt");
        many.Password = u"Bench-Pw1"_s;
        many.StartPrivileged = true;
        many.Stacks = SiteStacks;
        Site = std::make_unique<TSimSwitch>(many);
        QString error;
        if (!Site->Start(&error, 120000) || Site->Ports().size() != SiteStacks)
            throw std::runtime_error("sim: " + error.toStdString());

        const KelmarBench::TDeviceTexts texts = KelmarBench::GenerateDeviceTexts(1);
        TSimOptions big;
        big.ConfigText = KelmarBench::GenerateRunningConfig(KelmarBench::ScaledShape(1));
        big.MacFile = Files.WriteFile(u"mac.txt"_s, texts.Mac);
        big.ArpFile = Files.WriteFile(u"arp.txt"_s, texts.Arp);
        big.LldpFile = Files.WriteFile(u"lldp.txt"_s, texts.Lldp);
        big.Password = u"Bench-Pw1"_s;
        big.StartPrivileged = true;
        Big = std::make_unique<TSimSwitch>(big);
        if (!Big->Start(&error, 120000))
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

TSshParams Params(const TSimSwitch &Sim, int Port, bool Early)
{
    TSshParams p = ProgramParamsFor(Sim);
    p.Port = Port;
    if (!Early)
        p.EarlySettleMs = 0; // today's way: the full settle after every login prompt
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

// The whole site: Workers sessions at a time; each result stored and the site saved on one
// thread at a time (the window's thread does it after every stack).
void ReadSite(benchmark::State &state, int Workers, bool Early, const std::string &Name)
{
    TBenchEnv &env = Env();
    TSplit &split = env.Split(Name);
    const QList<int> ports = env.Site->Ports();
    const QString siteFile = env.Files.FilePath(u"site-%1.kmsite"_s.arg(QString::fromStdString(Name).remove(u'/')));
    int failures = 0;
    for (auto _ : state) {
        TSite site;
        site.Name = u"Bench"_s;
        for (int i = 0; i < SiteStacks; ++i)
            site.AddStack(u"S%1"_s.arg(i + 1));
        std::vector<std::unique_ptr<TStackRead>> results(static_cast<size_t>(SiteStacks));
        TStackPoolProcs procs;
        procs.Work = [&](int Index, const TLogProc &) {
            results[size_t(Index)] = std::make_unique<TStackRead>(TimedRead(Params(*env.Site, ports[Index], Early), split));
        };
        procs.Finished = [&](int Index, const TStackOutcome &Outcome) {
            if (!Outcome.Ok) {
                ++failures;
                return;
            }
            QElapsedTimer save;
            save.start();
            TStackRoundTrip::StoreRead(*site.Stacks[size_t(Index)], u"127.0.0.1"_s, *results[size_t(Index)]);
            site.SaveToFile(siteFile);
            split.Add("site store + save", double(save.nsecsElapsed()) / 1e6);
        };
        RunStackPool(SiteStacks, Workers, procs);
        split.Stacks += SiteStacks;
    }
    state.counters["failed stacks"] = failures;
}

void BM_ReadSiteOneByOneFixedSettle(benchmark::State &state)
{
    ReadSite(state, 1, false, "20 stacks, one after another, fixed settle");
}

void BM_ReadSiteParallelEarlySettle(benchmark::State &state)
{
    const int workers = int(state.range(0));
    ReadSite(state, workers, true, "20 stacks, " + std::to_string(workers) + " sessions, early settle");
}

void ReadBig(benchmark::State &state, bool Early, const std::string &Name)
{
    TBenchEnv &env = Env();
    TSplit &split = env.Split(Name);
    const TSshParams p = Params(*env.Big, env.Big->Port(), Early);
    for (auto _ : state) {
        TStackRead r = TimedRead(p, split);
        benchmark::DoNotOptimize(r.State.get());
        ++split.Stacks;
    }
}

void BM_ReadBigStackFixedSettle(benchmark::State &state)
{
    ReadBig(state, false, "8-unit stack, fixed settle");
}

void BM_ReadBigStackEarlySettle(benchmark::State &state)
{
    ReadBig(state, true, "8-unit stack, early settle");
}

BENCHMARK(BM_ReadSiteOneByOneFixedSettle)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadSiteParallelEarlySettle)->Arg(4)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadBigStackFixedSettle)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReadBigStackEarlySettle)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rc = 1;
    try {
        const std::string base = "BM_ReadSiteOneByOneFixedSettle/iterations:2/real_time";
        rc = KelmarBench::RunWithRatios(
            argc, argv,
            {{"BM_ReadSiteParallelEarlySettle/4/iterations:2/real_time", base},
             {"BM_ReadSiteParallelEarlySettle/8/iterations:2/real_time", base},
             {"BM_ReadBigStackEarlySettle/iterations:6/real_time", "BM_ReadBigStackFixedSettle/iterations:6/real_time"}});
        if (GEnv)
            for (auto &[name, split] : GEnv->Splits)
                split->Print(name.c_str());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_manystacks: %s\n", e.what());
    }
    GEnv.reset();
    return rc;
}
