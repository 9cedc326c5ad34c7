// Reading a large running configuration, against splitting the same text into lines.
#include "benchdata.h"
#include "benchratio.h"
#include "core/runningconfig.h"

#include <map>

using namespace KelmarBench;

namespace {

// The generated stack with the forms of real stacks: LAG blocks, dual-mode and range stanzas.
const QString &ConfigOfScale(int scale)
{
    static std::map<int, QString> cache;
    auto it = cache.find(scale);
    if (it == cache.end()) {
        TConfigShape shape = ScaledShape(scale);
        shape.RealStackForms = true;
        it = cache.emplace(scale, GenerateRunningConfig(shape)).first;
    }
    return it->second;
}

void BM_SplitLines(benchmark::State &state)
{
    const QString &text = ConfigOfScale(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLinesBaseline(text));
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
}

void BM_ParseRunningConfig(benchmark::State &state)
{
    const QString &text = ConfigOfScale(int(state.range(0)));
    for (auto _ : state) {
        auto parsed = Kelmar::ParseRunningConfig(text);
        benchmark::DoNotOptimize(parsed.get());
    }
    state.SetBytesProcessed(state.iterations() * text.toUtf8().size());
    state.counters["MB"] = double(text.toUtf8().size()) / 1e6;
}

} // namespace

BENCHMARK(BM_SplitLines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRunningConfig)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_ParseRunningConfig/1", "BM_SplitLines/1"},
                          {"BM_ParseRunningConfig/4", "BM_SplitLines/4"},
                          {"BM_ParseRunningConfig/16", "BM_SplitLines/16"},
                          {"BM_ParseRunningConfig/4", "BM_ParseRunningConfig/1"},
                          {"BM_ParseRunningConfig/16", "BM_ParseRunningConfig/1"}});
}
