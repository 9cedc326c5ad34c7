// Showing the selected stack's plan: a new switch state over the plan (planned changes kept
// when asked), no state at all, and the common refresh after every change of the plan.
#include "ui/main/formmain.h"

#include "sites/datetime.h"
#include "ui/widgets/previewpane.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

void TFormMain::ShowState(std::unique_ptr<TSwitchState> NewState, const QString &Source, bool KeepPending)
{
    const int kept = FPlan.Show(std::move(NewState), KeepPending);
    FSource = Source;
    FStatusTime = FPlan.State()->PortStatus.isEmpty() ? 0 : NowDateTime();
    RefreshStatusLine();
    RefreshAll();
    if (kept > 0)
        Log(u"%1 vorgemerkte Änderung(en) beibehalten (Verwerfen: \"Alles zurücksetzen\")."_s.arg(kept));
}

void TFormMain::ClearState()
{
    FPlan.Clear();
    FSource.clear();
    FStatusTime = 0;
    RefreshStatusLine();
    RefreshAll();
}

void TFormMain::SyncPlanSite()
{
    FPlan.SetSite(FSite.get(), FStack ? FStack->Id : QString());
}

void TFormMain::RefreshAll()
{
    ApplyGroupsToRows(); // group VLANs over their ports' own plans
    FPlan.VoidPreview(); // the last previews are void
    FMultiPending.clear();
    PreviewPane->Outdate();
    RefreshUnitList();
    RefreshPortGrid();
    RefreshVlanGrid();
    RefreshFrontView();
    RefreshBulkControls();
    RefreshGroupGrid();
    ScheduleSiteSave();
}

} // namespace Kelmar
