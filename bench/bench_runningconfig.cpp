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

// A configuration with blank-padded lines of N thousand blanks: a VLAN name (quoted, and bare
// before " by port") and a LAG member's name. Linear reading keeps the time per character flat.
const QString &PaddedConfig(int thousands)
{
    static std::map<int, QString> cache;
    auto it = cache.find(thousands);
    if (it == cache.end()) {
        const QString blanks(thousands * 1000, u' ');
        const QString text = QStringLiteral("vlan 10 name \"A") + blanks + QStringLiteral("B\" by port\n untagged ethe 1/1/1\n!\n")
            + QStringLiteral("vlan 20 name C") + blanks + QStringLiteral("by port\n!\n")
            + QStringLiteral("lag x dynamic id 1\n ports ethe 1/1/2\n port-name D") + blanks
            + QStringLiteral("E ethernet 1/1/2\n port-name F") + blanks + QStringLiteral("G\n!\n");
        it = cache.emplace(thousands, text).first;
    }
    return it->second;
}

void BM_SplitPaddedLines(benchmark::State &state)
{
    const QString &text = PaddedConfig(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SplitLinesBaseline(text));
}

void BM_ParsePaddedConfig(benchmark::State &state)
{
    const QString &text = PaddedConfig(int(state.range(0)));
    for (auto _ : state) {
        auto parsed = Kelmar::ParseRunningConfig(text);
        benchmark::DoNotOptimize(parsed.get());
    }
}

} // namespace

BENCHMARK(BM_SplitLines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseRunningConfig)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitPaddedLines)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParsePaddedConfig)->Arg(50)->Arg(400)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_ParseRunningConfig/1", "BM_SplitLines/1"},
                          {"BM_ParseRunningConfig/4", "BM_SplitLines/4"},
                          {"BM_ParseRunningConfig/16", "BM_SplitLines/16"},
                          {"BM_ParseRunningConfig/4", "BM_ParseRunningConfig/1"},
                          {"BM_ParseRunningConfig/16", "BM_ParseRunningConfig/1"},
                          {"BM_ParsePaddedConfig/400", "BM_SplitPaddedLines/400"},
                          // 8 times the blanks: about 8 times the time when linear (64 when quadratic).
                          {"BM_ParsePaddedConfig/400", "BM_ParsePaddedConfig/50"}});
}
