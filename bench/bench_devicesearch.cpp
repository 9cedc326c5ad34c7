// Searching a device over the device map of a large stack (20,000 MACs, 5,000 of them with an
// ARP address, LLDP neighbours), against a plain linear scan of the same strings. The queries
// find nothing, so every port is visited as in the worst case of the window's search.
#include "benchratio.h"
#include "devices/devicesearch.h"

#include <algorithm>

using namespace KelmarBench;
using namespace Qt::StringLiterals;

namespace {

// Spreads n over 8 units of 48 ports, and every tenth n over LAG keys. n = 8 gives 1001002 (unit
// 1, port 2), n = 9 gives LagKeyBase + 2. An n ending in 9 is odd, so n % 4 is 1 or 3 and just two
// LAG keys occur, + 2 and + 4.
Kelmar::TPortKey PortOf(int n)
{
    if (n % 10 == 9)
        return Kelmar::LagKeyBase + 1 + n % 4;
    return (1 + n % 8) * 1000000LL + 1000 + 1 + (n / 8) % 48;
}

struct TSample {
    Kelmar::TDeviceMap Map;
    QList<Kelmar::TPortKey> Ports; // ascending, as the window visits them
    QHash<Kelmar::TPortKey, QString> Names;
};

const TSample &Sample()
{
    // Built on first use and shared by the benchmarks here; they fetch it before their loops, so
    // building it is not timed.
    static const TSample sample = [] {
        TSample s;
        for (int i = 0; i < 20000; ++i) {
            Kelmar::TPortDevice d;
            // i = 1000 gives d4c1.0000.03e8 and, being divisible by 4, the address 10.0.3.232.
            d.Mac = u"d4c1.%1.%2"_s.arg((i >> 16) & 0xffff, 4, 16, QChar(u'0')).arg(i & 0xffff, 4, 16, QChar(u'0'));
            d.Vlan = 10 + i % 200;
            if (i % 4 == 0)
                d.Ip = u"10.%1.%2.%3"_s.arg(i >> 16).arg((i >> 8) & 0xff).arg(i & 0xff);
            d.MacType = u"Dynamic"_s;
            s.Map[PortOf(i)].Devices.append(d);
        }
        for (int i = 0; i < 400; ++i) {
            Kelmar::TLldpNeighbor n;
            n.ChassisId = u"7000.0000.%1"_s.arg(i, 4, 16, QChar(u'0'));
            n.SysName = u"access-sw-%1"_s.arg(i);
            n.SysDesc = u"Cisco IOS Software, C2960X Software, Version 15.2(7)E8"_s;
            n.MgmtIp = u"10.99.%1.%2"_s.arg(i >> 8).arg(i & 0xff);
            // Steps of 7 put the neighbours on ports that already have devices: i = 2 lands on key
            // 7001002, the port of device 14.
            s.Map[PortOf(i * 7)].Lldp.append(n);
        }
        s.Ports = s.Map.keys();
        std::sort(s.Ports.begin(), s.Ports.end());
        for (Kelmar::TPortKey p : s.Ports)
            s.Names[p] = u"Büro %1"_s.arg(p % 1000);
        return s;
    }();
    return sample;
}

// The baseline: every MAC, IP and LLDP string of the map, compared once with the query.
void BM_LinearScan(benchmark::State &state)
{
    const TSample &s = Sample();
    const QString query = u"no-such-device"_s;
    for (auto _ : state) {
        int hits = 0;
        for (Kelmar::TPortKey p : s.Ports) {
            // On a const map operator[] returns a value, which the reference keeps alive for this
            // pass; the lists inside are shared, not copied deeply.
            const Kelmar::TPortDevices &d = s.Map[p];
            // Without a hit no || stops early, so both strings are searched in full.
            for (const Kelmar::TPortDevice &dev : d.Devices)
                hits += dev.Mac.contains(query) || dev.Ip.contains(query);
            for (const Kelmar::TLldpNeighbor &n : d.Lldp)
                hits += n.SysName.contains(query) || n.SysDesc.contains(query) || n.MgmtIp.contains(query);
            hits += s.Names[p].contains(query);
        }
        benchmark::DoNotOptimize(hits);
    }
}

void Search(benchmark::State &state, const QString &Text)
{
    const TSample &s = Sample();
    for (auto _ : state) {
        // Classifying the text happens inside the loop and so counts towards each measured search.
        const Kelmar::TDeviceQuery q = Kelmar::ClassifyDeviceQuery(Text);
        QString description;
        int hits = 0;
        for (Kelmar::TPortKey p : s.Ports) {
            // The keys in Ports come from this same map, so constFind cannot return the end and
            // the dereference below is valid.
            const auto it = s.Map.constFind(p);
            hits += Kelmar::MatchPortDevices(q, &*it, s.Names[p], true, description);
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_SearchName(benchmark::State &state) { Search(state, u"no-such-device"_s); }
// This and the next two queries cannot match: the generated MACs start with d4c1, the chassis IDs
// with 7000 and the IP addresses with 10.
void BM_SearchMacPart(benchmark::State &state) { Search(state, u"de:ad:be:ef"_s); }
void BM_SearchFullMac(benchmark::State &state) { Search(state, u"00:11:22:33:44:55"_s); }
void BM_SearchIp(benchmark::State &state) { Search(state, u"192.168.1.1"_s); }

} // namespace

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMacPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchFullMac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchIp)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_SearchName", "BM_LinearScan"},
                          {"BM_SearchMacPart", "BM_LinearScan"},
                          {"BM_SearchFullMac", "BM_LinearScan"},
                          {"BM_SearchIp", "BM_LinearScan"}});
}
