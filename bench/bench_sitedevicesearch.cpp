// Searching a device across a site of 50 stacks with 5,000 MAC addresses each (1,000 ARP
// addresses per stack, LLDP neighbours on the uplinks), against a plain linear scan of the same
// MAC and IP strings. The queries find nothing, so every entry is visited. Reading the stored
// tables into the index is measured against splitting the same texts into lines, beside the
// device readers alone over the same texts.
#include "benchdata.h"
#include "benchratio.h"
#include "devices/devicereaders.h"
#include "devices/sitedevicesearch.h"

using namespace KelmarBench;
using namespace Qt::StringLiterals;

namespace {

constexpr int StackCount = 50;
constexpr int MacsPerStack = 5000;
constexpr int ArpPerStack = 1000;

QString Hex4(int Value)
{
    return u"%1"_s.arg(Value & 0xffff, 4, 16, QChar(u'0'));
}

// Stack S's tables as the switch prints them: its own devices on 48 access ports of 8 units,
// and one in ten devices of the neighbouring stack seen on its uplink LAG.
Kelmar::TStackDeviceTables StackTables(int S)
{
    Kelmar::TStackDeviceTables t;
    t.StackId = u"stack-%1"_s.arg(S);
    t.StackName = u"Stack %1"_s.arg(S);
    t.ReadTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0)).addSecs(S * 60);
    QString mac = u"Total active entries from all ports = %1\nMAC-Address     Port              Type          VLAN\n"_s
                      .arg(MacsPerStack);
    QString arp = u"Total number of ARP entries: %1\nNo.  IP Address      MAC Address     Type     Age  Port     Status   VLAN\n"_s
                      .arg(ArpPerStack);
    for (int i = 0; i < MacsPerStack; ++i) {
        const bool foreign = i % 10 == 9;
        const int owner = foreign ? (S + 1) % StackCount : S;
        const QString address = u"d4c1.%1.%2"_s.arg(Hex4(owner), Hex4(i));
        const QString port = foreign ? u"lg1"_s : u"%1/1/%2"_s.arg(1 + i % 8).arg(1 + (i / 8) % 48);
        mac += u"%1  %2  Dynamic       %3\n"_s.arg(address, port.leftJustified(16)).arg(10 + i % 50);
        if (i < ArpPerStack)
            arp += u"%1    10.%2.%3.%4  %5  Dynamic  0    %6  Valid    %7\n"_s.arg(i + 1)
                       .arg(S)
                       .arg(i >> 8)
                       .arg(i & 0xff)
                       .arg(address, port.leftJustified(8))
                       .arg(10 + i % 50);
    }
    t.MacText = mac;
    t.ArpText = arp;
    t.LldpText = u"Local port: lg1\n  Neighbor: 609c.9f31.%1, TTL 120 seconds\n    + Chassis ID (MAC address): 609c.9f31.%1\n"
                 u"    + System name         : \"access-%2\"\n"_s.arg(Hex4(S)).arg(S);
    return t;
}

struct TSample {
    QList<Kelmar::TStackDeviceTables> Stacks;
    Kelmar::TSiteDeviceIndex Index;
    QStringList Macs; // every MAC address of every table, as printed
    QStringList Ips;  // every ARP address
};

const TSample &Sample()
{
    static const TSample sample = [] {
        TSample s;
        for (int i = 0; i < StackCount; ++i)
            s.Stacks << StackTables(i);
        s.Index = Kelmar::TSiteDeviceIndex(s.Stacks);
        for (const Kelmar::TStackDeviceTables &t : s.Stacks) {
            for (QStringView line : QStringView(t.MacText).split(u'\n')) {
                if (line.startsWith(u"d4c1."))
                    s.Macs << line.left(14).toString();
            }
            for (QStringView line : QStringView(t.ArpText).split(u'\n')) {
                const qsizetype at = line.indexOf(u"10.");
                if (at > 0)
                    s.Ips << line.mid(at).split(u' ').first().toString();
            }
        }
        return s;
    }();
    return sample;
}

// The baseline: every MAC and IP string of the site compared once with the query.
void BM_LinearScan(benchmark::State &state)
{
    const TSample &s = Sample();
    const QString query = u"dead.beef"_s;
    for (auto _ : state) {
        int hits = 0;
        for (const QString &mac : s.Macs)
            hits += mac.contains(query);
        for (const QString &ip : s.Ips)
            hits += ip.contains(query);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["entries"] = double(s.Macs.size());
}

void Search(benchmark::State &state, const QString &Text)
{
    const TSample &s = Sample();
    if (s.Index.EntryCount() != StackCount * MacsPerStack)
        state.SkipWithError("index incomplete");
    for (auto _ : state) {
        const QList<Kelmar::TSiteDeviceHit> hits = s.Index.Find(Text);
        if (!hits.isEmpty())
            state.SkipWithError("the query must find nothing");
        benchmark::DoNotOptimize(hits);
    }
}

void BM_SearchMacPart(benchmark::State &state) { Search(state, u"de:ad:be:ef"_s); }
void BM_SearchFullMac(benchmark::State &state) { Search(state, u"00:11:22:33:44:55"_s); }
void BM_SearchIp(benchmark::State &state) { Search(state, u"192.168.1.1"_s); }
void BM_SearchIpPart(benchmark::State &state) { Search(state, u"10.99.1"_s); }

// Baseline of the index build: the same texts split into lines.
void BM_SplitTables(benchmark::State &state)
{
    const TSample &s = Sample();
    for (auto _ : state) {
        qsizetype lines = 0;
        for (const Kelmar::TStackDeviceTables &t : s.Stacks)
            lines += SplitLinesBaseline(t.MacText) + SplitLinesBaseline(t.ArpText) + SplitLinesBaseline(t.LldpText);
        benchmark::DoNotOptimize(lines);
    }
}

// The device readers alone over the same tables: what the index adds on top of them.
void BM_ParseTables(benchmark::State &state)
{
    const TSample &s = Sample();
    for (auto _ : state) {
        qsizetype ports = 0;
        for (const Kelmar::TStackDeviceTables &t : s.Stacks)
            ports += Kelmar::ParseDevices(t.MacText, t.ArpText, t.LldpText).size();
        benchmark::DoNotOptimize(ports);
    }
}

void BM_BuildIndex(benchmark::State &state)
{
    const TSample &s = Sample();
    for (auto _ : state) {
        const Kelmar::TSiteDeviceIndex index(s.Stacks);
        benchmark::DoNotOptimize(index.EntryCount());
    }
}

} // namespace

BENCHMARK(BM_LinearScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchMacPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchFullMac)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchIp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchIpPart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseTables)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv,
                         {{"BM_SearchMacPart", "BM_LinearScan"},
                          {"BM_SearchFullMac", "BM_LinearScan"},
                          {"BM_SearchIp", "BM_LinearScan"},
                          {"BM_SearchIpPart", "BM_LinearScan"},
                          {"BM_ParseTables", "BM_SplitTables"},
                          {"BM_BuildIndex", "BM_SplitTables"}},
                         TRatioClock::Cpu);
}
