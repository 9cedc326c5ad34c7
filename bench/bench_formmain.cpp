// The main window with the large generated stack (8 units, 448 ports, 4000 VLANs) plus its
// port status and device tables: ShowState (which ends in RefreshAll), RefreshAll alone and
// one header click on the port table, against parsing the configuration alone.
// The window runs offscreen with its settings and site folder in a temporary folder.
#include "benchdata.h"
#include "benchhome.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "sites/datetime.h"
#include "sites/sitemodel.h"
#include "ui/main/formmain.h"

#include "tests/support/scripteduser.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

using namespace KelmarBench;
using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Boxes answered with "no", dialogs cancelled: the benchmark never asks the user anything on purpose.
using TSilentUser = KelmarTest::TScriptedUser;

constexpr int Units = 8;

QString MacOf(int n)
{
    return u"%1.%2.%3"_s.arg(0x0050, 4, 16, QChar(u'0')).arg((n >> 16) & 0xffff, 4, 16, QChar(u'0')).arg(n & 0xffff, 4, 16, QChar(u'0'));
}

QString AccessPort(int n)
{
    return u"%1/1/%2"_s.arg(1 + n % Units).arg(1 + (n / Units) % 48);
}

// "show interfaces brief" for every port of the generated stack: access ports mostly up at
// 1G, some down or disabled, the uplinks up at 10G in their LAGs.
QString StatusText()
{
    QString text = u"\nPort       Link    State   Dupl Speed Trunk Tag Pvid Pri MAC             Name\n"_s;
    int n = 0;
    for (int u = 1; u <= Units; ++u) {
        for (int m = 1; m <= 2; ++m) {
            const int count = m == 1 ? 48 : 8;
            for (int p = 1; p <= count; ++p, ++n) {
                const QString port = u"%1/%2/%3"_s.arg(u).arg(m).arg(p);
                QString link = u"Up"_s, state = u"Forward"_s, dupl = u"Full"_s, speed = m == 1 ? u"1G"_s : u"10G"_s;
                if (m == 1 && n % 5 == 2) {
                    link = u"Down"_s, state = u"None"_s, dupl = u"None"_s, speed = u"None"_s;
                } else if (m == 1 && n % 37 == 0) {
                    link = u"Disable"_s, state = u"None"_s, dupl = u"None"_s, speed = u"None"_s;
                } else if (m == 1 && n % 11 == 0) {
                    dupl = u"Half"_s, speed = u"100M"_s;
                }
                const QString trunk = m == 2 && p <= 2 ? u"1"_s : u"None"_s;
                text += u"%1%2%3%4%5%6%7%8%9"_s.arg(port.leftJustified(11), link.leftJustified(8), state.leftJustified(8),
                                                   dupl.leftJustified(5), speed.leftJustified(6), trunk.leftJustified(6),
                                                   (m == 2 ? u"Yes"_s : u"No"_s).leftJustified(4), u"10  "_s.leftJustified(5),
                                                   u"0   "_s)
                        + u"%1  %2\n"_s.arg(MacOf(0x10000 + n), m == 1 ? u"Raum %1.%2"_s.arg(u).arg(p) : u""_s);
            }
        }
    }
    return text;
}

// 300 MAC entries (every tenth behind the uplink LAG), 200 of them in the ARP table, and 60
// LLDP neighbours, each in the switch's table formats.
struct TDeviceTables {
    QString Mac, Arp, Lldp;
};

TDeviceTables DeviceTables()
{
    TDeviceTables t;
    const int macs = 300, arps = 200, neighbours = 60;
    t.Mac = u"Total active entries from all ports = %1\nMAC-Address     Port              Type          VLAN\n"_s.arg(macs);
    for (int i = 0; i < macs; ++i) {
        const QString port = i % 10 == 9 ? u"lg1"_s : AccessPort(i);
        t.Mac += u"%1  %2%3%4\n"_s.arg(MacOf(i), port.leftJustified(18), u"Dynamic"_s.leftJustified(14)).arg(10 + i % 20);
    }
    t.Arp = u"Total number of ARP entries: %1\nEntries in default routing instance:\n"
            u"No.  IP Address      MAC Address     Type     Age  Port     Status   VLAN\n"_s.arg(arps);
    for (int i = 0; i < arps; ++i) {
        const QString ip = u"10.%1.%2.%3"_s.arg(10 + i % 20).arg(i / 250).arg(1 + i % 250);
        const QString port = i % 10 == 9 ? u"lg1"_s : AccessPort(i);
        t.Arp += u"%1%2%3%4%5%6%7%8\n"_s.arg(QString::number(i + 1).leftJustified(5), ip.leftJustified(16),
                                            MacOf(i).leftJustified(16), u"Dynamic"_s.leftJustified(9),
                                            QString::number(i % 10).leftJustified(5), port.leftJustified(9),
                                            u"Valid"_s.leftJustified(9))
                     .arg(10 + i % 20);
    }
    for (int i = 0; i < neighbours; ++i) {
        t.Lldp += u"Local port: %1\n"
                  u"  Neighbor: %2, TTL 120 seconds\n"
                  u"    + Chassis ID (MAC address): %2\n"
                  u"    + Port ID (MAC address): %2\n"
                  u"    + Time to live: 120 seconds\n"
                  u"    + System name         : \"AP-%3\"\n"
                  u"    + System capabilities : bridge, WLAN access point\n"
                  u"    + Management address (IPv4): %4\n"
                  u"\n"_s.arg(AccessPort(i * 5), MacOf(i * 5), QString::number(i), u"10.10.0.%1"_s.arg(i + 1));
    }
    return t;
}

struct TFixture {
    QTemporaryDir Folder;
    TSilentUser User;
    QString Config;
    QString Status;
    std::unique_ptr<TSwitchState> Parsed; // configuration with status, copied per run
    std::unique_ptr<TFormMain> Window;

    TFixture()
    {
        if (!Folder.isValid())
            std::abort();
        const QString sites = QDir(Folder.path()).filePath(u"sites"_s);
        const QString settings = QDir(Folder.path()).filePath(u"settings.ini"_s);
        QFile f(settings);
        if (!f.open(QIODevice::WriteOnly) || f.write((u"[sites]\ndir="_s + sites + u"\n"_s).toUtf8()) < 0)
            std::abort();
        f.close();

        Config = GenerateRunningConfig(ScaledShape(1));
        Status = StatusText();
        Parsed = ParseRunningConfig(Config);
        Parsed->ApplyInterfacesBrief(Status);

        Window = std::make_unique<TFormMain>(User, QStringList{}, settings);
        auto site = std::make_unique<TSite>();
        site->Name = u"Bench"_s;
        site->FileName = QDir(sites).filePath(u"Bench.kmsite"_s);
        TSiteStack *stack = site->AddStack(u"Groß"_s);
        const TDeviceTables tables = DeviceTables();
        stack->MacText = tables.Mac;
        stack->ArpText = tables.Arp;
        stack->LldpText = tables.Lldp;
        stack->DevicesTime = NowDateTime();
        Window->SetSite(std::move(site), stack);
        Window->LoadDeviceTables();
        Window->resize(1400, 900);
        Window->show();
        Window->ShowState(Fresh(), u"Benchmark"_s, false);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<TSwitchState> Fresh() const { return std::make_unique<TSwitchState>(*Parsed); }
};

// Made on first use and freed before the application object goes.
std::unique_ptr<TFixture> GFixture;

TFixture &Fixture()
{
    if (!GFixture)
        GFixture = std::make_unique<TFixture>();
    return *GFixture;
}

void BM_ParseRunningConfig(benchmark::State &state)
{
    const QString &config = Fixture().Config;
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseRunningConfig(config));
}

void BM_ShowState(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto next = fx.Fresh();
        state.ResumeTiming();
        fx.Window->ShowState(std::move(next), u"Benchmark"_s, false);
    }
    state.counters["rows"] = double(fx.Window->Plan().Rows().size());
    state.counters["devices"] = fx.Window->DeviceCount();
}

// The same with the pending layout and painting of the window done, as the user sees it.
void BM_ShowStateAndPaint(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state) {
        state.PauseTiming();
        auto next = fx.Fresh();
        state.ResumeTiming();
        fx.Window->ShowState(std::move(next), u"Benchmark"_s, false);
        fx.Window->repaint();
        QCoreApplication::processEvents();
    }
}

void BM_RefreshAll(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        fx.Window->RefreshAll();
}

// One click on a column header of the port table (ascending from unsorted), through the
// header's own signal as a mouse click sends it.
void BM_HeaderClickSort(benchmark::State &state)
{
    TFixture &fx = Fixture();
    const int column = int(state.range(0));
    QHeaderView *header = fx.Window->PortGrid->horizontalHeader();
    for (auto _ : state) {
        state.PauseTiming();
        fx.Window->ResetSort(ctPorts);
        state.ResumeTiming();
        Q_EMIT header->sectionClicked(column);
    }
    fx.Window->ResetSort(ctPorts);
}

} // namespace

BENCHMARK(BM_ParseRunningConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowState)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowStateAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAll)->Unit(benchmark::kMillisecond);
// Port, Link, Ist tagged (VLAN lists), Ist Name (natural order), IP.
BENCHMARK(BM_HeaderClickSort)->Arg(0)->Arg(1)->Arg(4)->Arg(5)->Arg(11)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const TBenchHome home;
    if (!home.IsValid())
        return 1;
    QApplication app(argc, argv);
    const std::string base = "BM_ParseRunningConfig";
    const int rc = RunWithRatios(argc, argv,
                                 {{"BM_ShowState", base},
                                  {"BM_ShowStateAndPaint", base},
                                  {"BM_RefreshAll", base},
                                  {"BM_HeaderClickSort/0", base},
                                  {"BM_HeaderClickSort/1", base},
                                  {"BM_HeaderClickSort/4", base},
                                  {"BM_HeaderClickSort/5", base},
                                  {"BM_HeaderClickSort/11", base}});
    GFixture.reset();
    return rc;
}
