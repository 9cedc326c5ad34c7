// The plan of one stack: rows and VLAN plans from a switch state, planned changes kept across
// re-reads and in the site's pending form, the group rule on the rows, the desired state.
#include "plan/stackplan.h"

#include "core/errors.h"
#include "plan/grouprule.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

const QString TStackPlan::NoStateMessage = u"Zuerst die Konfiguration vom Switch lesen oder eine Config-Datei laden."_s;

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

// ---------------------------------------------------------------- shown state

void TStackPlan::RequireState() const
{
    if (!FState)
        throw EConfigError(NoStateMessage);
}

TPortRow TStackPlan::NewRow(TPortKey Port, const TPortVlanIndex *Index) const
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

void TStackPlan::Rebuild()
{
    VoidPreview();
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
}

int TStackPlan::Show(std::unique_ptr<TSwitchState> NewState, bool KeepPending)
{
    QList<TPendingPort> keptPorts;
    QList<TPendingVlan> keptVlans;
    if (KeepPending && FState)
        CollectPending(keptPorts, keptVlans);
    FState = std::move(NewState);
    Rebuild();
    return ApplyPending(keptPorts, keptVlans);
}

void TStackPlan::Reset()
{
    if (FState)
        Rebuild();
}

void TStackPlan::Clear()
{
    FState.reset();
    FRows.clear();
    FRowIndex.clear();
    FVlans.clear();
    VoidPreview();
}

void TStackPlan::SetPortStatus(const TPortStatusMap &Status)
{
    if (FState)
        FState->PortStatus = Status;
}

void TStackPlan::SetSite(const TSite *Site, const QString &StackId)
{
    FSite = Site;
    FStackId = Site ? StackId : QString();
}

const TSiteGroup *TStackPlan::GroupOf(TPortKey Port) const
{
    return FSite && !FStackId.isEmpty() ? FSite->GroupOf(FStackId, Port) : nullptr;
}

const TSiteGroup *TStackPlan::ConfiguredGroupOf(TPortKey Port) const
{
    return FSite && !FStackId.isEmpty() ? FSite->ConfiguredGroupOf(FStackId, Port) : nullptr;
}

// ---------------------------------------------------------------- rows and VLAN plans

int TStackPlan::FindOrAddRow(TPortKey Port)
{
    const auto it = FRowIndex.constFind(Port);
    if (it != FRowIndex.cend())
        return *it;
    FRows.append(NewRow(Port, nullptr));
    const int index = int(FRows.size() - 1);
    FRowIndex.insert(Port, index);
    return index;
}

QString TStackPlan::VlanLabel(int Vid) const
{
    const auto it = FVlans.constFind(Vid);
    if (it != FVlans.cend() && !it->Name.isEmpty())
        return u"%1 (%2)"_s.arg(Vid).arg(it->Name);
    return QString::number(Vid);
}

// ---------------------------------------------------------------- pending form

int TStackPlan::CollectPending(QList<TPendingPort> &Ports, QList<TPendingVlan> &Vlans) const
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
        p.HasVlans = ConfiguredGroupOf(row.Port) == nullptr;
        p.Untagged = row.SollU;
        p.Tagged = row.SollT;
        p.HasName = row.SollName != row.IstName;
        p.Name = row.SollName;
        if (p.HasVlans || p.HasName)
            Ports.append(p);
    }
    return int(Ports.size() + Vlans.size());
}

int TStackPlan::ApplyPending(const QList<TPendingPort> &Ports, const QList<TPendingVlan> &Vlans)
{
    if (!FState)
        return 0;
    VoidPreview();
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

// ---------------------------------------------------------------- the group rule

int TStackPlan::ApplyGroups(const std::function<QHash<int, QString>()> &VlanNames)
{
    if (!FState || !FSite || FStackId.isEmpty())
        return 0;
    VoidPreview();
    for (auto it = FVlans.begin(); it != FVlans.end();) {
        if (it->ForGroup && !it->Exists)
            it = FVlans.erase(it);
        else
            ++it;
    }
    int count = 0;
    QHash<int, QString> names;
    bool namesBuilt = false;
    for (const TGroupOnStack &g : GroupsOnStack(*FSite, FStackId)) {
        // Ports new to the rows are added in port order.
        TPortKeys ports = g.Ports;
        std::sort(ports.begin(), ports.end());
        for (TPortKey port : std::as_const(ports)) {
            TPortRow &row = FRows[FindOrAddRow(port)];
            row.SollU = g.Vlans.Untagged;
            row.SollT = g.Vlans.Tagged;
            ++count;
        }
        for (int vid : GroupNeededVlans(*g.Group)) {
            if (FVlans.contains(vid))
                continue;
            if (!namesBuilt) {
                if (VlanNames)
                    names = VlanNames();
                namesBuilt = true;
            }
            TVlanPlan plan;
            plan.Vid = vid;
            plan.Name = names.value(vid);
            plan.ForGroup = true;
            FVlans.insert(vid, plan);
        }
    }
    return count;
}

void TStackPlan::ResetPortVlans(const TPortKeys &Ports)
{
    VoidPreview();
    for (TPortKey port : Ports) {
        const int index = FRowIndex.value(port, -1);
        if (index < 0)
            continue;
        TPortRow &row = FRows[index];
        row.SollU = row.IstU;
        row.SollT = row.IstT;
    }
}

// ---------------------------------------------------------------- desired state

QList<TDesiredPort> TStackPlan::DesiredPorts() const
{
    RequireState();
    QList<TDesiredPort> desired;
    desired.reserve(FRows.size());
    for (const TPortRow &row : FRows) {
        TDesiredPort d;
        d.Port = row.Port;
        d.Untagged = row.SollU;
        d.Tagged = row.SollT;
        // A member of an older firmware's LAG carries the LAG's VLANs: a plan on the LAG's row
        // is the members' plan too, also when the result is verified.
        if (const int lag = FState->LagOf(row.Port); lag >= 0 && FState->MemberVlanLag(LagKeyBase + lag)) {
            const int at = RowOf(LagKeyBase + lag);
            if (at >= 0 && (FRows[at].SollU != FRows[at].IstU || FRows[at].SollT != FRows[at].IstT)) {
                d.Untagged = FRows[at].SollU;
                d.Tagged = FRows[at].SollT;
            }
        }
        d.SetTagged = true;
        d.Name = row.SollName;
        d.SetName = row.SollName != row.IstName;
        desired.append(d);
    }
    return desired;
}

QList<TVlanSpec> TStackPlan::VlanSpecs() const
{
    QList<TVlanSpec> specs;
    for (const TVlanPlan &plan : FVlans) {
        if (plan.Delete || !plan.Exists || plan.Name != plan.IstName)
            specs.append(TVlanSpec{plan.Vid, plan.Name, plan.Delete});
    }
    return specs;
}

} // namespace Kelmar
