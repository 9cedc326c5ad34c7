// Port groups in the window on a large site: 10 stacks of the generated stack (448 ports,
// 4000 VLANs each), 50 groups with 8 ports on every stack. Measured: the group rule on the
// selected stack's rows plus the group table (ApplyGroupsToRows + RefreshGroupGrid), against
// the window's whole refresh of the same site without groups.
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
#include <QTemporaryDir>

#include <memory>

using namespace KelmarBench;
using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

// Boxes answered with "no", dialogs cancelled: the benchmark never asks the user anything on purpose.
using TSilentUser = KelmarTest::TScriptedUser;

constexpr int Stacks = 10;
constexpr int Groups = 50;
constexpr int PortsPerStack = 8; // per group

struct TFixture {
    QTemporaryDir Folder;
    TSilentUser User;
    std::unique_ptr<TSwitchState> Parsed;
    std::unique_ptr<TFormMain> Window;
    std::vector<std::unique_ptr<TSiteGroup>> Stored; // the groups while they are out of the site
    int Members = 0;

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
        QDir().mkpath(sites);

        const QString config = GenerateRunningConfig(ScaledShape(1));
        Parsed = ParseRunningConfig(config);
        Window = std::make_unique<TFormMain>(User, QStringList{}, settings);
        auto site = std::make_unique<TSite>();
        site->Name = u"Bench"_s;
        site->FileName = QDir(sites).filePath(u"Bench.kmsite"_s);
        for (int s = 0; s < Stacks; ++s) {
            TSiteStack *stack = site->AddStack(u"Stack %1"_s.arg(s + 1));
            stack->ConfigText = config;
            stack->ConfigTime = EncodeDateTime(2026, 12, 1, 8, s);
        }
        // Group g: untagged VLAN 10 + g, tagged 2000 + g and 3000 + g, ports spread over the units.
        const TPortKeys ports = Parsed->AllPorts();
        for (int g = 0; g < Groups; ++g) {
            TSiteGroup *group = site->AddGroup(u"Gruppe %1"_s.arg(g + 1));
            group->Untagged = 10 + g;
            group->Tagged = {2000 + g, 3000 + g};
            for (const auto &stack : site->Stacks) {
                for (int i = 0; i < PortsPerStack; ++i) {
                    site->SetPortGroup(stack->Id, ports[(g * PortsPerStack + i) % ports.size()], group);
                    ++Members;
                }
            }
        }
        TSiteStack *first = site->Stacks.front().get();
        Window->SetSite(std::move(site), first);
        Window->ShowState(std::make_unique<TSwitchState>(*Parsed), u"Benchmark"_s, false);
        Window->RefreshAll(); // parses and caches the other stacks once, as the window does
    }

    void TakeGroupsOut()
    {
        Stored = std::move(Window->Site()->Groups);
        Window->Site()->Groups.clear();
        Window->RefreshAll();
    }
    void PutGroupsBack()
    {
        Window->Site()->Groups = std::move(Stored);
        Stored.clear();
        Window->RefreshAll();
    }
};

std::unique_ptr<TFixture> GFixture;

TFixture &Fixture()
{
    if (!GFixture)
        GFixture = std::make_unique<TFixture>();
    return *GFixture;
}

void BM_RefreshAllWithoutGroups(benchmark::State &state)
{
    TFixture &fx = Fixture();
    fx.TakeGroupsOut();
    for (auto _ : state)
        fx.Window->RefreshAll();
    fx.PutGroupsBack();
}

void BM_GroupRuleAndTable(benchmark::State &state)
{
    TFixture &fx = Fixture();
    int rows = 0;
    for (auto _ : state) {
        rows = fx.Window->ApplyGroupsToRows();
        fx.Window->RefreshGroupGrid();
    }
    state.counters["rows"] = rows;
    state.counters["members"] = fx.Members;
    state.counters["groups"] = fx.Window->GroupModel()->rowCount();
}

} // namespace

BENCHMARK(BM_RefreshAllWithoutGroups)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupRuleAndTable)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const TBenchHome home;
    if (!home.IsValid())
        return 1;
    QApplication app(argc, argv);
    const int rc = RunWithRatios(argc, argv, {{"BM_GroupRuleAndTable", "BM_RefreshAllWithoutGroups"}});
    GFixture.reset();
    return rc;
}
