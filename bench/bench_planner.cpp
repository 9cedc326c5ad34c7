// Planning on a large stack: every port of every unit gets a new untagged VLAN and new tagged
// VLANs, and 500 VLANs are created, at 1x, 4x and 16x the number of units and VLANs.
// Baseline: one pass over all VLAN memberships of the same state (BuildPortVlanIndex),
// the least any planner must do. Printed afterwards: each plan against its baseline, and
// how plan time, ports and memberships grow from 1x to 4x and 16x.
#include "benchdata.h"
#include "core/planner.h"
#include "core/runningconfig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// The generated configuration uses VLAN ids 2..4000*scale+1, so no 500 ids at or below 4095
// are free at any scale. The bench state frees 3596..4095 (removes those VLAN blocks from the
// parsed state before timing) and creates exactly these 500 at every scale.
constexpr int FirstCreated = 3596;
constexpr int CreatedCount = 500;

struct TPlanInput {
    std::unique_ptr<TSwitchState> State;
    QList<TDesiredPort> Desired;
    QList<TVlanSpec> Specs;
    qsizetype Memberships = 0;
    qsizetype Commands = 0;
};

TPlanInput BuildInput(int scale)
{
    TPlanInput in;
    in.State = ParseRunningConfig(KelmarBench::GenerateRunningConfig(KelmarBench::ScaledShape(scale)));
    TSwitchState &s = *in.State;
    for (int v = FirstCreated; v < FirstCreated + CreatedCount; ++v)
        s.Vlans.remove(v);

    TVlanIds existing;
    for (auto it = s.Vlans.cbegin(); it != s.Vlans.cend(); ++it) {
        in.Memberships += it->Tagged.Count() + it->Untagged.Count();
        if (it.key() != s.DefaultVlan)
            existing.append(it.key());
    }
    for (int v = FirstCreated; v < FirstCreated + CreatedCount; ++v)
        in.Specs.append(TVlanSpec{v, u"Neu %1"_s.arg(v), false});

    const TPortVlanIndex index = s.BuildPortVlanIndex();
    const TPortKeys ports = s.AllPorts();
    const int n = int(existing.size());
    for (int i = 0; i < ports.size(); ++i) {
        const TPortKey port = ports[i];
        if (s.LagOf(port) >= 0 || s.IsDualMode(port))
            continue; // the planner refuses VLAN changes on LAG members and dual-mode ports
        const int current = index.Untagged.value(port, s.DefaultVlan);
        int untagged = existing[(i * 7 + 1) % n];
        if (untagged == current)
            untagged = existing[(i * 7 + 2) % n];
        TDesiredPort w;
        w.Port = port;
        w.Untagged = untagged;
        w.SetTagged = true;
        w.Tagged = {FirstCreated + i % CreatedCount};
        if (const int other = existing[(i * 13 + 5) % n]; other != untagged)
            w.Tagged.append(other);
        std::sort(w.Tagged.begin(), w.Tagged.end());
        in.Desired.append(w);
    }
    return in;
}

const TPlanInput &Input(int scale)
{
    static std::map<int, TPlanInput> cache;
    auto it = cache.find(scale);
    if (it == cache.end())
        it = cache.emplace(scale, BuildInput(scale)).first;
    return it->second;
}

void BM_MembershipPass(benchmark::State &st)
{
    const TPlanInput &in = Input(int(st.range(0)));
    for (auto _ : st) {
        TPortVlanIndex index = in.State->BuildPortVlanIndex();
        benchmark::DoNotOptimize(index);
    }
    st.counters["memberships"] = double(in.Memberships);
}

void BM_PlanChanges(benchmark::State &st)
{
    TPlanInput &in = const_cast<TPlanInput &>(Input(int(st.range(0))));
    QStringList commands, errors;
    for (auto _ : st) {
        errors.clear();
        TPortChanges changes = PlanChanges(*in.State, in.Desired, in.Specs, commands, errors);
        benchmark::DoNotOptimize(changes);
    }
    if (!errors.isEmpty()) {
        st.SkipWithError(qPrintable(errors.first()));
        return;
    }
    in.Commands = commands.size();
    st.counters["ports"] = double(in.Desired.size());
    st.counters["commands"] = double(commands.size());
}

BENCHMARK(BM_MembershipPass)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PlanChanges)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the CPU seconds per iteration of every run for the summary, by function name and
// argument. CPU time, because the machine is shared and wall time also counts waiting.
class TRecorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Seconds;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred && run.iterations > 0 && run.run_type == Run::RT_Iteration)
                Seconds[run.run_name.function_name + "/" + run.run_name.args] =
                    run.cpu_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    TRecorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    benchmark::Shutdown();

    const auto time = [&](const char *name, int scale) {
        const auto it = recorder.Seconds.find(std::string(name) + "/" + std::to_string(scale));
        return it == recorder.Seconds.end() ? 0.0 : it->second;
    };
    const double plan1 = time("BM_PlanChanges", 1);
    if (plan1 <= 0)
        return 0;
    std::printf("\nscale  ports  memberships  commands  plan ms (CPU)  plan/baseline  plan growth  ports growth  memberships growth\n");
    for (int scale : {1, 4, 16}) {
        const double plan = time("BM_PlanChanges", scale);
        const double base = time("BM_MembershipPass", scale);
        if (plan <= 0)
            continue;
        const TPlanInput &in = Input(scale);
        const TPlanInput &in1 = Input(1);
        std::printf("%4dx %6lld %12lld %9lld %14.1f %14.2f %12.2f %13.2f %19.2f\n", scale,
                    (long long)in.Desired.size(), (long long)in.Memberships, (long long)in.Commands, plan * 1000,
                    base > 0 ? plan / base : 0.0, plan / plan1, double(in.Desired.size()) / double(in1.Desired.size()),
                    double(in.Memberships) / double(in1.Memberships));
    }
    return 0;
}
