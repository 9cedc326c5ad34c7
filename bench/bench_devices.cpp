// Reading the MAC, ARP and LLDP tables of a large stack into the device map, against
// splitting the same texts into lines.
#include "benchdata.h"
#include "benchratio.h"
#include "devices/devicereaders.h"

#include <map>

using namespace KelmarBench;
using namespace Qt::StringLiterals;

namespace {

struct TDeviceTexts {
    QString Mac;
    QString Arp;
    QString Lldp;
    qsizetype Bytes() const { return Mac.toUtf8().size() + Arp.toUtf8().size() + Lldp.toUtf8().size(); }
};

QString MacOf(int n)
{
    return u"%1.%2.%3"_s.arg(0xd4c1, 4, 16, QChar(u'0')).arg((n >> 16) & 0xffff, 4, 16, QChar(u'0')).arg(n & 0xffff, 4, 16, QChar(u'0'));
}

QString PortOf(int n, int units)
{
    // Most addresses sit behind access ports, every tenth behind one of the uplink LAGs.
    if (n % 10 == 9)
        return u"lg%1"_s.arg(1 + n % 4);
    return u"%1/1/%2"_s.arg(1 + n % units).arg(1 + (n / units) % 48);
}

// Scale 1: 8 units, 20,000 MAC lines, 5,000 ARP lines, 400 LLDP neighbours.
TDeviceTexts GenerateDeviceTexts(int Scale)
{
    const int units = 8 * Scale;
    const int macLines = 20000 * Scale;
    const int arpLines = 5000 * Scale;
    const int neighbours = 400 * Scale;
    TDeviceTexts texts;

    const QString macHeader = u"MAC-Address     Port              Type          VLAN\n"_s;
    texts.Mac.reserve(qsizetype(macLines) * 62);
    texts.Mac += u"Total active entries from all ports = %1\n"_s.arg(macLines);
    for (int i = 0; i < macLines; ++i) {
        if (i % 20 == 0)
            texts.Mac += macHeader;
        texts.Mac += u"%1  %2%3%4\n"_s.arg(MacOf(i), PortOf(i, units).leftJustified(18),
                                          (i % 50 == 0 ? u"Static"_s : u"Dynamic"_s).leftJustified(14))
                         .arg(10 + i % 200);
    }

    const QString arpHeader = u"No.  IP Address      MAC Address     Type     Age  Port     Status   VLAN\n"_s;
    texts.Arp.reserve(qsizetype(arpLines) * 80);
    texts.Arp += u"Total number of ARP entries: %1\nEntries in default routing instance:\n"_s.arg(arpLines);
    for (int i = 0; i < arpLines; ++i) {
        if (i % 50 == 0)
            texts.Arp += arpHeader;
        const QString ip = u"10.%1.%2.%3"_s.arg(i >> 16).arg((i >> 8) & 0xff).arg(i & 0xff);
        // Three in four devices are in the MAC table, the rest only in the ARP table; a few are unresolved.
        const int mac = i % 4 == 3 ? macLines + i : i * 4;
        const bool pending = i % 97 == 0;
        texts.Arp += u"%1%2%3%4%5%6%7%8\n"_s.arg(QString::number(i + 1).leftJustified(5), ip.leftJustified(16),
                                              (pending ? u"None"_s : MacOf(mac)).leftJustified(16),
                                              (pending ? u"Pend"_s : u"Dynamic"_s).leftJustified(9),
                                              QString::number(i % 10).leftJustified(5),
                                              PortOf(mac, units).leftJustified(9),
                                              (pending ? u"Pend"_s : u"Valid"_s).leftJustified(9))
                         .arg(10 + i % 200);
    }

    texts.Lldp.reserve(qsizetype(neighbours) * 900);
    for (int i = 0; i < neighbours; ++i) {
        // Every fourth port has a phone behind the access point or PC: two neighbours on one port.
        if (i % 4 != 1)
            texts.Lldp += u"Local port: %1/1/%2\n"_s.arg(1 + i % units).arg(1 + (i / units) % 48);
        const QString chassis = MacOf(0x700000 + i);
        texts.Lldp += u"  Neighbor: %1, TTL 120 seconds\n"
                      u"    + Chassis ID (MAC address): %1\n"
                      u"    + Port ID (interface name): \"GigabitEthernet1/0/%2\"\n"
                      u"    + Time to live: 120 seconds\n"
                      u"    + Port description    : \"GigabitEthernet1/0/%2\"\n"
                      u"    + System name         : \"access-sw-%2\"\n"
                      u"    + System description  : \"Cisco IOS Software, C2960X Software (C2960X-UNIVERSALK9-M),\n"
                      u"                             Version 15.2(7)E8, RELEASE SOFTWARE (fc1)\"\n"
                      u"    + System capabilities : bridge, router\n"
                      u"      Enabled capabilities: bridge\n"
                      u"    + Management address (IPv4): 10.99.%3.%4\n"
                      u"    + Management address (IPv6): fe80::%2\n"
                      u"    + 802.3 MAC/PHY          : auto-negotiation enabled\n"
                      u"                               Advertised capabilities: 10BaseT-HD, 10BaseT-FD, 100BaseTX-HD\n"
                      u"                               Operational MAU type   : 1000BaseT-FD\n"
                      u"    + Port VLAN ID: 1\n"
                      u"    + Maximum frame size: 1522 octets\n"
                      u"\n"_s.arg(chassis)
                          .arg(i)
                          .arg(i >> 8)
                          .arg(i & 0xff);
    }
    return texts;
}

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
    Kelmar::TDeviceMap macMap;
    Kelmar::TMacPorts macPorts;
    Kelmar::ParseMacTable(texts.Mac, macMap, macPorts);
    for (auto _ : state) {
        state.PauseTiming();
        Kelmar::TDeviceMap map = macMap;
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
