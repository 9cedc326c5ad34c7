// The VLAN table of the main window with the large generated stack (8 units, 448 ports,
// 4000 VLANs): RefreshVlanGrid against the port table's refresh of the same stack, and the
// row building alone for growing numbers of VLANs, which should grow linearly.
// The window runs offscreen with its settings and site folder in a temporary folder.
#include "benchdata.h"
#include "benchhome.h"
#include "benchratio.h"
#include "core/runningconfig.h"
#include "plan/stackplan.h"
#include "sites/sitemodel.h"
#include "ui/main/formmain.h"

#include "tests/support/scripteduser.h"
#include "ui/models/vlantablemodel.h"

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

struct TFixture {
    QTemporaryDir Folder;
    TSilentUser User;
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

        Window = std::make_unique<TFormMain>(User, QStringList{}, settings);
        auto site = std::make_unique<TSite>();
        site->Name = u"Bench"_s;
        site->FileName = QDir(sites).filePath(u"Bench.kmsite"_s);
        TSiteStack *stack = site->AddStack(u"Groß"_s);
        stack->ConfigText = GenerateRunningConfig(ScaledShape(1));
        stack->ConfigSource = u"Benchmark"_s;
        // Some planned changes stored in the site, so kinds, tints and membership changes are
        // all in play when the window opens the stack.
        TStackPlan plan;
        plan.Show(ParseRunningConfig(stack->ConfigText), false);
        for (int i = 0; i < plan.Rows().size(); i += 7) {
            const TPortRow &row = plan.Rows()[i];
            plan.SetPort(row.Port, 2 + i, row.SollT, row.SollName);
        }
        for (int i = 3; i < plan.Rows().size(); i += 11) {
            const TPortRow &row = plan.Rows()[i];
            plan.SetPort(row.Port, row.SollU, TVlanIds(row.SollT) << 3000 + i, row.SollName);
        }
        int n = 0;
        for (const TVlanPlan &vlan : QMap<int, TVlanPlan>(plan.Vlans())) {
            if (++n % 50 == 0)
                plan.SetVlanMembers(vlan.Vid, vlan.Name + u"-neu"_s, {});
        }
        plan.CollectPending(stack->PendingPorts, stack->PendingVlans);
        Window->SetSite(std::move(site), nullptr);
        Window->resize(1400, 900);
        Window->show();
        Window->LoadStack(stack);
        QCoreApplication::processEvents();
    }
};

std::unique_ptr<TFixture> GFixture;

TFixture &Fixture()
{
    if (!GFixture)
        GFixture = std::make_unique<TFixture>();
    return *GFixture;
}

void BM_RefreshPortGrid(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        fx.Window->RefreshPortGrid();
    state.counters["rows"] = double(fx.Window->Plan().Rows().size());
}

void BM_RefreshVlanGrid(benchmark::State &state)
{
    TFixture &fx = Fixture();
    for (auto _ : state)
        fx.Window->RefreshVlanGrid();
    state.counters["vlans"] = double(fx.Window->Plan().Vlans().size());
    state.counters["rows"] = double(fx.Window->Plan().Rows().size());
}

// The rows of the first N VLANs, for the growth with the number of VLANs.
void BM_BuildVlanRows(benchmark::State &state)
{
    TFixture &fx = Fixture();
    QMap<int, TVlanPlan> plans;
    for (const TVlanPlan &plan : fx.Window->Plan().Vlans()) {
        if (plans.size() >= state.range(0))
            break;
        plans.insert(plan.Vid, plan);
    }
    // Keep only the rows' memberships of those VLANs, so the member ports scale with them.
    QList<TPortRow> rows = fx.Window->Plan().Rows();
    for (TPortRow &row : rows) {
        const auto keep = [&](int Vid) { return plans.contains(Vid); };
        if (!keep(row.SollU))
            row.SollU = 1;
        if (!keep(row.IstU))
            row.IstU = 1;
        row.SollT.removeIf([&](int Vid) { return !keep(Vid); });
        row.IstT.removeIf([&](int Vid) { return !keep(Vid); });
    }
    qint64 members = 0;
    for (const TPortRow &row : rows)
        members += 1 + row.SollT.size();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildVlanRows(rows, plans, 1, {}));
    state.counters["members"] = double(members);
}

} // namespace

BENCHMARK(BM_RefreshPortGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshVlanGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildVlanRows)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    const TBenchHome home;
    if (!home.IsValid())
        return 1;
    QApplication app(argc, argv);
    const int rc = RunWithRatios(argc, argv,
                                 {{"BM_RefreshVlanGrid", "BM_RefreshPortGrid"},
                                  {"BM_BuildVlanRows/2000", "BM_BuildVlanRows/1000"},
                                  {"BM_BuildVlanRows/4000", "BM_BuildVlanRows/1000"}});
    GFixture.reset();
    return rc;
}
