// Reading the MAC, ARP and LLDP tables of a large stack into the device map, against
// splitting the same texts into lines.
#include "benchdata.h"
#include "benchratio.h"
#include "devices/devicereaders.h"

#include <map>

using namespace KelmarBench;
using namespace Qt::StringLiterals;

namespace {

// Texts are generated once per scale and kept until the program ends. The returned reference stays
// valid when another scale is added later, since a std::map does not move its elements on
// insertion.
const TDeviceTexts &TextsOfScale(int scale)
{
    static std::map<int, TDeviceTexts> cache;
    auto it = cache.find(scale);
    if (it == cache.end())
        it = cache.emplace(scale, GenerateDeviceTexts(scale)).first;
    return it->second;
}

void BM_SplitLines(benchmark::State &state)
{
    // Fetched ahead of the loop, so that generating the texts on the first call for a scale is not
    // timed.
    const TDeviceTexts &texts = TextsOfScale(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SplitLinesBaseline(texts.Mac));
        benchmark::DoNotOptimize(SplitLinesBaseline(texts.Arp));
        benchmark::DoNotOptimize(SplitLinesBaseline(texts.Lldp));
    }
    state.SetBytesProcessed(state.iterations() * texts.Bytes());
}

void BM_ParseDevices(benchmark::State &state)
{
    const TDeviceTexts &texts = TextsOfScale(int(state.range(0)));
    qsizetype ports = 0;
    for (auto _ : state) {
        // The map lives for one iteration, so freeing it is part of the measured time, unlike in
        // BM_ParseArpTable.
        const Kelmar::TDeviceMap map = Kelmar::ParseDevices(texts.Mac, texts.Arp, texts.Lldp);
        ports = map.size();
        benchmark::DoNotOptimize(ports);
    }
    state.SetBytesProcessed(state.iterations() * texts.Bytes());
    state.counters["MB"] = double(texts.Bytes()) / 1e6;
    state.counters["ports"] = double(ports);
}

// The three readers one by one, to see where the time goes.
void BM_ParseMacTable(benchmark::State &state)
{
    const TDeviceTexts &texts = TextsOfScale(int(state.range(0)));
    for (auto _ : state) {
        Kelmar::TDeviceMap map;
        Kelmar::TMacPorts macPorts;
        Kelmar::ParseMacTable(texts.Mac, map, macPorts);
        benchmark::DoNotOptimize(map.size());
    }
}

void BM_ParseArpTable(benchmark::State &state)
{
    const TDeviceTexts &texts = TextsOfScale(int(state.range(0)));
    // The ARP reader is given the MAC reader's map and macPorts, so the MAC table is parsed once
    // up front, outside the timed loop.
    Kelmar::TDeviceMap macMap;
    Kelmar::TMacPorts macPorts;
    Kelmar::ParseMacTable(texts.Mac, macMap, macPorts);
    for (auto _ : state) {
        state.PauseTiming();
        Kelmar::TDeviceMap map = macMap;
        // The copy above shares its data with macMap until it is written to. Detaching makes the
        // real copy while the clock is stopped; otherwise the first write in ParseArpTable would
        // pay for it.
        map.detach();
        state.ResumeTiming();
        Kelmar::ParseArpTable(texts.Arp, map, macPorts);
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming(); // the map is freed outside the measurement
        map = {};
        state.ResumeTiming();
    }
}

void BM_ParseLldpDetail(benchmark::State &state)
{
    const TDeviceTexts &texts = TextsOfScale(int(state.range(0)));
    for (auto _ : state) {
        Kelmar::TDeviceMap map;
        Kelmar::ParseLldpDetail(texts.Lldp, map);
        benchmark::DoNotOptimize(map.size());
    }
}

} // namespace

BENCHMARK(BM_ParseMacTable)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseArpTable)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLldpDetail)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLines)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseDevices)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The first three pairs set parsing against line splitting at equal scale; the others set a
    // larger scale against scale 1, to show how the time grows. The names carry the Arg value, as
    // in BM_ParseDevices/4, because the library names its runs that way.
    return RunWithRatios(argc, argv,
                         {{"BM_ParseDevices/1", "BM_SplitLines/1"},
                          {"BM_ParseDevices/4", "BM_SplitLines/4"},
                          {"BM_ParseDevices/16", "BM_SplitLines/16"},
                          {"BM_ParseDevices/4", "BM_ParseDevices/1"},
                          {"BM_ParseDevices/16", "BM_ParseDevices/1"},
                          {"BM_SplitLines/4", "BM_SplitLines/1"},
                          {"BM_SplitLines/16", "BM_SplitLines/1"}},
                         TRatioClock::Cpu);
}
