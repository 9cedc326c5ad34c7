// Port rows and VLAN plans of the selected stack: building them from a switch state,
// keeping planned changes across re-reads, storing them in the site's form and restoring
// them, the desired state for the change planner, and the common refresh.
#include "ui/main/formmain.h"

#include "sites/datetime.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

QString TVlanPlan::Status() const
{
    if (Delete)
        return u"wird gelöscht"_s;
    if (!Exists)
        return u"neu"_s;
    if (Name != IstName)
        return u"umbenennen"_s;
    return {};
}

TPortRow TFormMain::NewRow(TPortKey Port, const TPortVlanIndex *Index) const
{
    TPortRow row;
    row.Port = Port;
    if (Index) {
        row.IstU = FState->UntaggedOf(*Index, Port);
        row.IstT = Index->Tagged.value(Port);
    } else {
        row.IstU = FState->UntaggedOf(Port);
        row.IstT = FState->TaggedOf(Port);
    }
    row.IstName = FState->PortName(Port);
    row.SollU = row.IstU;
    row.SollT = row.IstT;
    row.SollName = row.IstName;
    return row;
}

int TFormMain::FindOrAddRow(TPortKey Port)
{
    const auto it = FRowIndex.constFind(Port);
    if (it != FRowIndex.cend())
        return *it;
    FRows.append(NewRow(Port, nullptr));
    const int index = int(FRows.size() - 1);
    FRowIndex.insert(Port, index);
    return index;
}

void TFormMain::ShowState(std::unique_ptr<TSwitchState> NewState, const QString &Source, bool KeepPending)
{
    QList<TPendingPort> keptPorts;
    QList<TPendingVlan> keptVlans;
    if (KeepPending && FState)
        CollectPending(keptPorts, keptVlans);

    FState = std::move(NewState);
    FRows.clear();
    FRowIndex.clear();
    FVlans.clear();

    for (int vid : FState->VlanIds()) {
        TVlanPlan plan;
        plan.Vid = vid;
        plan.IstName = FState->VlanName(vid);
        plan.Name = plan.IstName;
        plan.Exists = true;
        FVlans.insert(vid, plan);
    }

    // One pass over the VLANs instead of one per port.
    const TPortVlanIndex index = FState->BuildPortVlanIndex();
    const TPortKeys ports = FState->AllPorts();
    FRows.reserve(ports.size());
    FRowIndex.reserve(ports.size());
    for (TPortKey port : ports) {
        FRows.append(NewRow(port, &index));
        FRowIndex.insert(port, int(FRows.size() - 1));
    }

    const int kept = ApplyPending(keptPorts, keptVlans);
    FSource = Source;
    FStatusTime = FState->PortStatus.isEmpty() ? 0 : NowDateTime();
    RefreshStatusLine();
    RefreshAll();
    if (kept > 0)
        Log(u"%1 vorgemerkte Änderung(en) beibehalten (Verwerfen: \"Alles zurücksetzen\")."_s.arg(kept));
}

void TFormMain::ClearState()
{
    FState.reset();
    FRows.clear();
    FRowIndex.clear();
    FVlans.clear();
    FSource.clear();
    FStatusTime = 0;
    FPending.clear();
    RefreshStatusLine();
    RefreshAll();
}

int TFormMain::CollectPending(QList<TPendingPort> &Ports, QList<TPendingVlan> &Vlans) const
{
    Ports.clear();
    Vlans.clear();
    for (const TVlanPlan &plan : FVlans) {
        if (plan.ForGroup || (plan.Exists && !plan.Delete && plan.Name == plan.IstName))
            continue;
        Vlans.append(TPendingVlan{plan.Vid, plan.Name, plan.Delete});
    }
    for (const TPortRow &row : FRows) {
        if (!row.Changed())
            continue;
        TPendingPort p;
        p.Port = row.Port;
        p.HasVlans = ConfiguredGroupOfPort(row.Port) == nullptr;
        p.Untagged = row.SollU;
        p.Tagged = row.SollT;
        p.HasName = row.SollName != row.IstName;
        p.Name = row.SollName;
        if (p.HasVlans || p.HasName)
            Ports.append(p);
    }
    return int(Ports.size() + Vlans.size());
}

int TFormMain::ApplyPending(const QList<TPendingPort> &Ports, const QList<TPendingVlan> &Vlans)
{
    if (!FState)
        return 0;
    int count = 0;
    for (const TPendingVlan &p : Vlans) {
        const auto it = FVlans.find(p.Vid);
        if (it != FVlans.end()) {
            if (p.Delete) {
                if (p.Vid == FState->DefaultVlan)
                    continue;
                it->Delete = true;
            } else {
                it->Name = p.Name;
            }
            if (!it->Status().isEmpty())
                ++count;
        } else if (!p.Delete) {
            TVlanPlan plan;
            plan.Vid = p.Vid;
            plan.Name = p.Name;
            FVlans.insert(p.Vid, plan);
            ++count;
        }
    }
    for (const TPendingPort &q : Ports) {
        TPortRow &r = FRows[FindOrAddRow(q.Port)];
        if (q.HasVlans) {
            if (q.Untagged > 0)
                r.SollU = q.Untagged;
            r.SollT = q.Tagged;
            r.DropUntaggedFromTagged();
        }
        if (q.HasName)
            r.SollName = q.Name;
        if (r.Changed())
            ++count;
    }
    return count;
}

QList<TDesiredPort> TFormMain::DesiredPorts() const
{
    RequireState();
    QList<TDesiredPort> desired;
    desired.reserve(FRows.size());
    for (const TPortRow &row : FRows) {
        TDesiredPort d;
        d.Port = row.Port;
        d.Untagged = row.SollU;
        d.Tagged = row.SollT;
        d.SetTagged = true;
        d.Name = row.SollName;
        d.SetName = row.SollName != row.IstName;
        desired.append(d);
    }
    return desired;
}

QList<TVlanSpec> TFormMain::VlanSpecs() const
{
    QList<TVlanSpec> specs;
    for (const TVlanPlan &plan : FVlans) {
        if (plan.Delete || !plan.Exists || plan.Name != plan.IstName)
            specs.append(TVlanSpec{plan.Vid, plan.Name, plan.Delete});
    }
    return specs;
}

QString TFormMain::VlanLabel(int Vid) const
{
    const auto it = FVlans.constFind(Vid);
    if (it != FVlans.cend() && !it->Name.isEmpty())
        return u"%1 (%2)"_s.arg(Vid).arg(it->Name);
    return QString::number(Vid);
}

void TFormMain::RefreshAll()
{
    ApplyGroupsToRows(); // group VLANs over their ports' own plans
    FPending.clear(); // the last previews are void
    FMultiPending.clear();
    RefreshUnitList();
    RefreshPortGrid();
    RefreshVlanGrid();
    RefreshFrontView();
    RefreshBulkControls();
    RefreshGroupGrid();
    ScheduleSiteSave();
}

} // namespace Kelmar
