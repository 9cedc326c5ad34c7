// Edits of a stack's plan: one port, the bulk edit over a port list, VLANs planned new,
// renamed, refilled and deleted. They change planned values only.
#include "plan/stackplan.h"

#include "core/errors.h"
#include "core/namerules.h"
#include "plan/grouprule.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Edits the planned port rows in FRows and the planned VLANs in FVlans; the switch is not touched.
// SetPort, BulkEdit and SetVlanMembers write the untagged and tagged VLANs of a row and then call
// DropUntaggedFromTagged, as either value can bring the two into overlap. An edit that changes the
// plan calls VoidPreview, because commands held from an earlier preview no longer fit it. VLANs
// that port data names but the plan lacks come in through EnsureVlanPlanned, which the CSV import
// uses too.
TVlanIds Without(const TVlanIds &Vids, const TVlanIds &Drop)
{
    TVlanIds result;
    for (int v : Vids) {
        if (!Drop.contains(v))
            result.append(v);
    }
    return result;
}

} // namespace

// A port without a row is ignored here, while BulkEdit adds one. All three values are replaced as
// given, so an empty name clears the planned name instead of leaving it alone.
void TStackPlan::SetPort(TPortKey Port, int Untagged, const TVlanIds &Tagged, const QString &Name)
{
    const int index = RowOf(Port);
    if (index < 0)
        return;
    VoidPreview();
    TPortRow &row = FRows[index];
    row.SollU = Untagged;
    row.SollT = Tagged;
    row.DropUntaggedFromTagged();
    row.SollName = Name;
}

// ---------------------------------------------------------------- bulk edit

void TStackPlan::CheckBulkChoice(int Untagged, TBulkMode Mode, const TVlanIds &Tagged, const QString &Name)
{
    if (Untagged == 0 && Mode == TBulkMode::Unchanged && Name.isEmpty())
        throw EConfigError(u"Nichts ausgewählt: Untagged-VLAN, Tagged-Aktion oder Name angeben."_s);
    if (const QString problem = PortNameProblem(Name); !problem.isEmpty())
        throw EConfigError(u"Port-Name (Massenbearbeitung): "_s + problem);
    // Replace is allowed with an empty list, because that clears the tagged VLANs; adding or
    // removing an empty list would change nothing. BulkEdit does not repeat these checks.
    if ((Mode == TBulkMode::Add || Mode == TBulkMode::Remove) && Tagged.isEmpty())
        throw EConfigError(u"Bitte zuerst die Tagged-VLANs wählen."_s);
}

// A unit counts as known when either the model list or a port of the state names it, so a unit
// missing from one of the two is still accepted. LAG keys are left out, as they belong to no
// single unit.
QSet<qint64> TStackPlan::StackUnits() const
{
    QSet<qint64> units;
    for (auto it = FState->UnitModels.cbegin(); it != FState->UnitModels.cend(); ++it)
        units.insert(it.key());
    for (TPortKey p : FState->AllPorts()) {
        if (!IsLagKey(p))
            units.insert(UnitOfKey(p));
    }
    return units;
}

void TStackPlan::RequireKnownUnits(const TPortKeys &Ports, const QSet<qint64> &Units)
{
    for (TPortKey p : Ports) {
        if (!IsLagKey(p) && !Units.contains(UnitOfKey(p)))
            throw EConfigError(
                u"Port %1: Unit %2 gehört nicht zu diesem Stack."_s.arg(PortToStr(p)).arg(UnitOfKey(p)));
    }
}

// An untagged VLAN of 0, the mode Unchanged and an empty name each leave their part of a row
// alone. Example: a row with untagged 10 and tagged 20,30, edited with untagged 20 and Add 40,
// first gets tagged 20,30,40 and ends with untagged 20 and tagged 30,40.
TBulkResult TStackPlan::BulkEdit(const QString &PortText, int Untagged, TBulkMode Mode, const TVlanIds &Tagged,
                                 const QString &Name)
{
    RequireState();
    // Every list error and every unknown unit ends the edit before any row changes.
    const TPortKeys ports = ParsePortList(PortText);
    if (ports.isEmpty())
        throw EConfigError(u"Bitte Ports angeben, z.B. 1/1/1-24, 2/1/1-24"_s);
    RequireKnownUnits(ports, StackUnits());

    VoidPreview();
    TBulkResult result;
    for (TPortKey port : ports) {
        // The port is only counted, not skipped: its row changes like the others. An edit that
        // sets just a name does not count.
        if (ConfiguredGroupOf(port) && (Untagged > 0 || Mode != TBulkMode::Unchanged))
            ++result.GroupPorts;
        // Fetched anew for each port, since adding a row can move the list's storage and would
        // leave an older reference dangling.
        TPortRow &row = FRows[FindOrAddRow(port)];
        if (Untagged > 0)
            row.SollU = Untagged;
        switch (Mode) {
        case TBulkMode::Replace: row.SollT = Tagged; break;
        case TBulkMode::Add: row.SollT = MergeVlans(row.SollT, Tagged); break;
        case TBulkMode::Remove: row.SollT = Without(row.SollT, Tagged); break;
        case TBulkMode::Unchanged: break;
        }
        row.DropUntaggedFromTagged();
        if (!Name.isEmpty())
            row.SollName = Name;
        ++result.Ports;
    }
    return result;
}

// ---------------------------------------------------------------- VLANs

bool TStackPlan::EnsureVlanPlanned(int Vid, const QString &Context, QStringList &Notes)
{
    // Returns true only when a VLAN was added, together with a note for the user. One already
    // planned gives false and no note; one marked for deletion throws, so that a port cannot be
    // planned onto a VLAN about to go.
    const auto it = FVlans.constFind(Vid);
    if (it != FVlans.cend()) {
        if (it->Delete)
            throw EConfigError(u"%1: VLAN %2 ist zum Löschen vorgemerkt."_s.arg(Context).arg(Vid));
        return false;
    }
    VoidPreview();
    TVlanPlan plan;
    plan.Vid = Vid;
    FVlans.insert(Vid, plan);
    Notes.append(
        u"%1: VLAN %2 existiert nicht - als neues VLAN vorgemerkt (Name in der VLAN-Verwaltung setzen)."_s.arg(Context)
            .arg(Vid));
    return true;
}

void TStackPlan::NewVlan(int Vid, const QString &Name)
{
    VoidPreview();
    const auto it = FVlans.find(Vid);
    if (it != FVlans.end()) {
        // Only a VLAN marked for deletion is not in use: it comes back with the new name.
        it->Delete = false;
        // Exists is left as it was, so a later DeleteVlan still knows whether the entry needs a
        // delete mark or can simply be dropped.
        it->ForGroup = false;
        it->Name = Name;
    } else {
        TVlanPlan plan;
        plan.Vid = Vid;
        plan.Name = Name;
        FVlans.insert(Vid, plan);
    }
}

// Each member states the wanted membership in this one VLAN and is compared with its row, so the
// counters show real changes only. Ports not in the list keep their VLANs.
TVlanMembersResult TStackPlan::SetVlanMembers(int Vid, const QString &Name, const QList<TVlanMembership> &Members)
{
    RequireState();
    const auto edited = FVlans.find(Vid);
    if (edited == FVlans.end() || edited->Delete)
        throw EConfigError(u"VLAN %1 gibt es nicht mehr oder es ist zum Löschen vorgemerkt – die Änderungen des "
                           u"Dialogs wurden nicht übernommen."_s.arg(Vid));
    VoidPreview();
    const int defaultVlan = FState->DefaultVlan;
    TVlanMembersResult result;
    for (const TVlanMembership &m : Members) {
        const int index = RowOf(m.Port);
        if (index < 0 || ConfiguredGroupOf(m.Port))
            continue; // the group decides this port's VLANs
        TPortRow &row = FRows[index];
        if (m.Untagged && row.SollU != Vid) {
            row.SollU = Vid;
            // A port taken out of its untagged VLAN falls back to the default VLAN. With default
            // 1, unticking VLAN 20 sets the row to 1; unticking VLAN 1 itself does nothing, as
            // there is no other VLAN to fall back to.
            ++result.UntaggedAdded;
        } else if (!m.Untagged && row.SollU == Vid && Vid != defaultVlan) {
            row.SollU = defaultVlan;
            ++result.Reset;
        }
        if (m.Tagged && !row.SollT.contains(Vid)) {
            row.SollT = MergeVlans(row.SollT, {Vid});
            ++result.TaggedAdded;
        } else if (!m.Tagged && row.SollT.contains(Vid)) {
            row.SollT.removeAll(Vid);
            ++result.TaggedRemoved;
        }
        row.DropUntaggedFromTagged();
    }
    // The iterator from the start is still good here, because the loop changes rows and not
    // FVlans.
    edited->Name = Name;
    edited->ForGroup = false;
    return result;
}

void TStackPlan::CheckVlanDeletable(int Vid) const
{
    RequireState();
    if (Vid == FState->DefaultVlan)
        throw EConfigError(u"Das Default-VLAN kann nicht gelöscht werden."_s);
    if (!FVlans.contains(Vid))
        throw EConfigError(u"Bitte zuerst ein VLAN in der Liste markieren."_s);
    // A VLAN already marked passes, and without a site or stack id there are no groups to ask.
    if (FVlans.value(Vid).Delete || !FSite || FStackId.isEmpty())
        return;
    for (const TGroupOnStack &g : GroupsOnStack(*FSite, FStackId)) {
        if (g.Group->Untagged == Vid || g.Group->Tagged.contains(Vid))
            throw EConfigError(u"VLAN %1 wird von der Gruppe „%2“ verwendet (Ports auf diesem Stack). Bitte "
                               u"zuerst die VLANs der Gruppe ändern."_s.arg(Vid)
                                   .arg(g.Group->Name));
    }
}

// Counts rows by their planned values, each once, even if a row matched both as untagged and
// tagged.
int TStackPlan::VlanUsers(int Vid) const
{
    return int(std::count_if(FRows.cbegin(), FRows.cend(),
                             [Vid](const TPortRow &R) { return R.SollU == Vid || R.SollT.contains(Vid); }));
}

// Returns true only if a delete mark was set. CheckVlanDeletable is not called here, so the
// default VLAN and group VLANs have to be ruled out beforehand.
bool TStackPlan::DeleteVlan(int Vid)
{
    RequireState();
    const auto plan = FVlans.find(Vid);
    if (plan == FVlans.end())
        return false;
    VoidPreview();
    const int defaultVlan = FState->DefaultVlan;
    for (TPortRow &row : FRows) {
        if (row.SollU == Vid)
            row.SollU = defaultVlan;
        row.SollT.removeAll(Vid);
    }
    // A VLAN with Exists set must stay in the plan, marked, so that its deletion can be planned;
    // one that was only planned just disappears.
    if (plan->Exists) {
        plan->Delete = true;
        return true;
    }
    FVlans.erase(plan);
    return false;
}

// Takes back the mark only: rows that DeleteVlan moved to the default VLAN or stripped of this tag
// stay that way.
void TStackPlan::UndeleteVlan(int Vid)
{
    const auto plan = FVlans.find(Vid);
    if (plan == FVlans.end())
        return;
    VoidPreview();
    plan->Delete = false;
}

TDesiredPlanResult TStackPlan::PlanDesired(const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                                            const QString &Context)
{
    RequireState();
    QList<TPendingVlan> vlans;
    for (const TVlanSpec &spec : Specs) {
        // An empty name leaves an existing VLAN's name alone.
        if (spec.Delete || !spec.Name.isEmpty() || !FVlans.contains(spec.Vid))
            vlans.append(TPendingVlan{spec.Vid, spec.Name, spec.Delete});
    }
    TDesiredPlanResult result;
    QList<TPendingPort> ports;
    for (const TDesiredPort &d : Desired) {
        TPendingPort p;
        p.Port = d.Port;
        p.HasVlans = d.Untagged >= 1 || d.SetTagged;
        p.Untagged = d.Untagged;
        // When only the untagged VLAN is given, the tagged list comes from the state, not from the
        // planned row. Example: untagged 30 for a port with tagged 10,20 in the state becomes
        // untagged 30 with tagged 10,20.
        p.Tagged = d.SetTagged ? d.Tagged : FState->TaggedOf(d.Port);
        p.HasName = d.SetName;
        p.Name = d.Name;
        ports.append(p);
        result.GroupHits += p.HasVlans && ConfiguredGroupOf(d.Port) ? 1 : 0;
    }
    // The specs go in before the loop below, so a VLAN they bring along is not planned a second
    // time without its name.
    ApplyPending(ports, vlans);
    for (const TPendingPort &p : std::as_const(ports)) {
        if (!p.HasVlans)
            continue;
        if (p.Untagged >= 1)
            EnsureVlanPlanned(p.Untagged, Context, result.Notes);
        for (int vid : p.Tagged)
            EnsureVlanPlanned(vid, Context, result.Notes);
    }
    // Needed even after the loop, as EnsureVlanPlanned drops the preview only when it adds a VLAN.
    VoidPreview();
    result.Ports = int(Desired.size());
    return result;
}

} // namespace Kelmar
