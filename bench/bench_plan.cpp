// The group rule of the plan library without a window, on a large site: 10 stacks of the
// generated stack (448 ports, 4000 VLANs each), 50 groups with 8 ports on every stack.
// Measured over all 10 stacks: the rule on each stack's rows (TStackPlan::ApplyGroups) and
// the desired states of the all-stacks run (StackDesired), each against rebuilding the same
// stacks' rows and VLAN plans from their states (TStackPlan::Reset).
#include "benchdata.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "plan/grouprule.h"
#include "plan/stackplan.h"
#include "sites/sitemodel.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

using namespace KelmarBench;
using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

constexpr int Stacks = 10;
constexpr int Groups = 50;
constexpr int PortsPerStack = 8; // per group

struct TFixture {
    TSite Site;
    std::unique_ptr<TSwitchState> Parsed;
    std::vector<std::unique_ptr<TStackPlan>> Plans; // one per stack, in site order
    QHash<int, QString> Names;
    int Members = 0;

    TFixture()
    {
        const QString config = GenerateRunningConfig(ScaledShape(1));
        Parsed = ParseRunningConfig(config);
        for (int s = 0; s < Stacks; ++s)
            Site.AddStack(u"Stack %1"_s.arg(s + 1))->ConfigText = config;
        // Group g: untagged VLAN 10 + g, tagged 2000 + g and 5000 + g (which no stack has),
        // ports spread over the units.
        const TPortKeys ports = Parsed->AllPorts();
        for (int g = 0; g < Groups; ++g) {
            TSiteGroup *group = Site.AddGroup(u"Gruppe %1"_s.arg(g + 1));
            group->Untagged = 10 + g;
            group->Tagged = {2000 + g, 4090 - g};
            for (const auto &stack : Site.Stacks) {
                for (int i = 0; i < PortsPerStack; ++i) {
                    Site.SetPortGroup(stack->Id, ports[(g * PortsPerStack + i) % ports.size()], group);
                    ++Members;
                }
            }
        }
        for (int vid = 1; vid <= 4094; vid += 3)
            Names.insert(vid, u"VLAN %1"_s.arg(vid));
        for (const auto &stack : Site.Stacks) {
            auto plan = std::make_unique<TStackPlan>();
            plan->SetSite(&Site, stack->Id);
            plan->Show(std::make_unique<TSwitchState>(*Parsed), false);
            Plans.push_back(std::move(plan));
        }
    }
};

std::unique_ptr<TFixture> GFixture;

TFixture &Fixture()
{
    if (!GFixture)
        GFixture = std::make_unique<TFixture>();
    return *GFixture;
}

void BM_ResetRows(benchmark::State &state)
{
    TFixture &fx = Fixture();
    qint64 rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (const auto &plan : fx.Plans) {
            plan->Reset();
            rows += plan->Rows().size();
        }
    }
    state.counters["rows"] = double(rows);
}

void BM_GroupRuleOnRows(benchmark::State &state)
{
    TFixture &fx = Fixture();
    int set = 0;
    for (auto _ : state) {
        set = 0;
        for (const auto &plan : fx.Plans)
            set += plan->ApplyGroups([&fx] { return fx.Names; });
    }
    state.counters["rows set"] = set;
    state.counters["members"] = fx.Members;
}

void BM_StackDesired(benchmark::State &state)
{
    TFixture &fx = Fixture();
    qint64 wishes = 0;
    for (auto _ : state) {
        wishes = 0;
        for (const auto &stack : fx.Site.Stacks)
            wishes += StackDesired(fx.Site, *stack, *fx.Parsed, &fx.Names).Desired.size();
    }
    state.counters["wishes"] = double(wishes);
}

} // namespace

BENCHMARK(BM_ResetRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupRuleOnRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StackDesired)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rc = RunWithRatios(argc, argv,
                                 {{"BM_GroupRuleOnRows", "BM_ResetRows"}, {"BM_StackDesired", "BM_ResetRows"}},
                                 TRatioClock::Cpu);
    GFixture.reset();
    return rc;
}
