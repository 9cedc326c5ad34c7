// TStackPlan: the plan of one stack, without any widget. It holds the shown switch state, one
// row per port with current and planned VLANs and name, one plan per VLAN, and the commands
// of the last preview. The port groups of a site govern the VLANs of their ports (grouprule.h).
// Planned changes are kept across re-reads and are stored in the site in its pending form.
// Every change of the plan voids the last preview: its commands are emptied, so an apply
// always sends what a preview of the present plan showed.
//
// The window shows and edits a TStackPlan; the all-stacks run and a command line use the same
// rules. Files: stackplan.cpp (state, rows, pending form, group rule on the rows, desired
// state), stackplan_edit.cpp (port, bulk and VLAN edits), stackplan_csv.cpp (port and VLAN
// CSV), stackplan_preview.cpp (the preview).
#pragma once

#include "core/applychecks.h"
#include "core/csvimportcheck.h"
#include "core/csvtext.h"
#include "core/planner.h"
#include "core/switchstate.h"
#include "plan/portrows.h"
#include "sites/sitemodel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

namespace Kelmar {

// The bulk edit's choice for the tagged VLANs of its ports (the order of the window's list).
enum class TBulkMode { Unchanged = 0, Replace = 1, Add = 2, Remove = 3 };

struct TBulkResult {
    int Ports = 0;      // ports edited
    int GroupPorts = 0; // of them, ports of a configured group whose VLAN change did not count
};

struct TPortCsvResult {
    int Entries = 0;    // port entries taken
    int GroupHits = 0;  // entries with VLANs for ports of a configured group
    QStringList Notes;  // VLANs planned new for the import, one line each
};

struct TDesiredPlanResult {
    int Ports = 0;      // desired ports taken
    int GroupHits = 0;  // of them, ports of a configured group whose VLANs the group keeps
    QStringList Notes;  // VLANs planned new, one line each
};

struct TVlanCsvResult {
    int Added = 0;
    int Renamed = 0;
};

// One port's membership in a VLAN as the members dialog leaves it.
struct TVlanMembership {
    TPortKey Port = 0;
    bool Untagged = false;
    bool Tagged = false;
};

struct TVlanMembersResult {
    int UntaggedAdded = 0;
    int Reset = 0; // untagged ports moved back into the default VLAN
    int TaggedAdded = 0;
    int TaggedRemoved = 0;
};

// What a preview found.
struct TPreview {
    QList<TVlanSpec> Specs;
    TPortChanges Changes;
    QStringList Commands; // empty with any error
    QStringList Errors;   // the planner's errors, the checks' refusals, ports the switch lacks
    QStringList Warnings; // "ACHTUNG: ..." of the checks; asked again before an apply
    // The log's "Vorschau" text, line by line (blank lines included).
    QStringList Lines;
};

// The change planner and the checks before an apply over one stack's desired state, without
// any text: the changes, the commands (emptied by any error), the errors (the planner's, the
// checks' refusals, ports the switch lacks) and the warnings. The preview of a TStackPlan and
// that of all stacks of a site both plan through it.
TPreview PlanPreview(const TSwitchState &State, const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                     const TApplyCheckOptions &Checks);

class TStackPlan {
public:
    // The text of the refusal without a shown state.
    static const QString NoStateMessage;

    // ---------------------------------------------------------------- shown state
    const TSwitchState *State() const { return FState.get(); }
    bool HasState() const { return FState != nullptr; }
    // Raises EConfigError(NoStateMessage) without a state.
    void RequireState() const;
    // Rows and plans of NewState; with KeepPending the planned changes of the state shown
    // before carry over. Returns how many changes were kept.
    int Show(std::unique_ptr<TSwitchState> NewState, bool KeepPending);
    // The shown state again without planned changes.
    void Reset();
    // No state, no rows, no plans, no preview.
    void Clear();
    // A new port status for the shown state; the plans and the preview stay.
    void SetPortStatus(const TPortStatusMap &Status);

    // The site whose port groups govern this stack's ports, and the stack's id in it; none
    // (null) for a stack without groups. The plan keeps the pointer, so the owner sets it
    // again before the site goes away.
    void SetSite(const TSite *Site, const QString &StackId);
    const TSite *Site() const { return FSite; }
    const QString &StackId() const { return FStackId; }
    // The group of the port (configured or not), null for none.
    const TSiteGroup *GroupOf(TPortKey Port) const;
    // The configured group of the port, whose VLANs the port carries; null for none.
    const TSiteGroup *ConfiguredGroupOf(TPortKey Port) const;

    // ---------------------------------------------------------------- rows and VLAN plans
    const QList<TPortRow> &Rows() const { return FRows; }
    const QMap<int, TVlanPlan> &Vlans() const { return FVlans; }
    // The index of the port's row; -1 when it has none.
    int RowOf(TPortKey Port) const { return FRowIndex.value(Port, -1); }
    // The index of the port's row, a row with the state's values added when it has none.
    int FindOrAddRow(TPortKey Port);
    // "10 (Name)" with the planned name, else the number.
    QString VlanLabel(int Vid) const;

    // ---------------------------------------------------------------- pending form
    // The planned changes in the site's form: VLAN plans that change something (not those
    // added for groups), changed rows (a port of a configured group with its name only).
    // Returns the number of entries.
    int CollectPending(QList<TPendingPort> &Ports, QList<TPendingVlan> &Vlans) const;
    // Takes planned changes in the site's form over the rows and plans; the number that
    // change something. Nothing without a state.
    int ApplyPending(const QList<TPendingPort> &Ports, const QList<TPendingVlan> &Vlans);

    // ---------------------------------------------------------------- the group rule
    // Writes the VLANs of configured groups into the rows of their ports on this stack and
    // plans the VLANs they need (named by VlanNames, asked only when one is needed); VLAN
    // plans added for groups before are dropped first. The number of rows set; 0 without a
    // state or site.
    int ApplyGroups(const std::function<QHash<int, QString>()> &VlanNames);
    // Planned VLANs of the ports (with a row) back to their current ones; names stay.
    void ResetPortVlans(const TPortKeys &Ports);

    // ---------------------------------------------------------------- desired state
    // Every row as a wish for the change planner. Raises without a state.
    QList<TDesiredPort> DesiredPorts() const;
    // Every VLAN plan that changes something.
    QList<TVlanSpec> VlanSpecs() const;

    // ---------------------------------------------------------------- editing (stackplan_edit.cpp)
    // The port dialog's result: the port's planned VLANs and name.
    void SetPort(TPortKey Port, int Untagged, const TVlanIds &Tagged, const QString &Name);
    // Refuses a bulk edit that chooses nothing, or adds or removes tagged VLANs without any.
    static void CheckBulkChoice(int Untagged, TBulkMode Mode, const TVlanIds &Tagged, const QString &Name);
    // The bulk edit over the ports of PortText: Untagged (0: unchanged), the tagged VLANs by
    // Mode, the name (empty: unchanged). A faulty list, an empty one or a unit the stack does
    // not have is refused before any row changes.
    TBulkResult BulkEdit(const QString &PortText, int Untagged, TBulkMode Mode, const TVlanIds &Tagged,
                         const QString &Name);
    // The units of the shown stack: those of its configuration and those of its ports.
    QSet<qint64> StackUnits() const;
    // Refuses physical ports of units the shown stack does not have.
    static void RequireKnownUnits(const TPortKeys &Ports, const QSet<qint64> &Units);
    // Plans VLAN Vid as new when there is no plan for it (the note appended to Notes); raises
    // when it is marked for deletion. True when it added one.
    bool EnsureVlanPlanned(int Vid, const QString &Context, QStringList &Notes);
    // A new VLAN, or one marked for deletion brought back, with the name.
    void NewVlan(int Vid, const QString &Name);
    // The members dialog's result for VLAN Vid: name and memberships, keyed by port; ports of
    // a configured group and ports without a row are left alone.
    TVlanMembersResult SetVlanMembers(int Vid, const QString &Name, const QList<TVlanMembership> &Members);
    // Refuses to delete the default VLAN, a VLAN without a plan, or one that a configured
    // group with ports on this stack uses.
    void CheckVlanDeletable(int Vid) const;
    // Ports whose plan uses the VLAN.
    int VlanUsers(int Vid) const;
    // Deletes the VLAN from the plan: its untagged ports fall back into the default VLAN, its
    // tagged ones lose it; an existing VLAN is marked, a new one dropped. True when marked.
    bool DeleteVlan(int Vid);
    // Takes back a deletion.
    void UndeleteVlan(int Vid);
    // Writes a desired state (ports and VLAN specs, such as the way back to a backup) into the
    // plans as a port CSV import does: VLANs it uses without a plan are planned new (the
    // notes name Context), ports of a configured group keep their group's VLANs. Raises
    // without a state.
    TDesiredPlanResult PlanDesired(const QList<TDesiredPort> &Desired, const QList<TVlanSpec> &Specs,
                                   const QString &Context);

    // ---------------------------------------------------------------- CSV (stackplan_csv.cpp)
    // Port CSV "port;untagged;tagged;name" (core/csvimportcheck.h): the check of the whole
    // file against the shown state and the VLAN plans, without changing anything; then the
    // plan of a checked file (raises with the problems of one that has any, changing nothing),
    // VLANs the file uses that have no plan planned new with a note each. The window asks about
    // the new VLANs between the two; ImportPortCsv does both at once.
    TPortCsvImport CheckPortCsv(const TCsvTable &Csv) const;
    TPortCsvResult ApplyPortCsv(const TPortCsvImport &Check);
    TPortCsvResult ImportPortCsv(const TCsvTable &Csv);
    // The export's lines: header, then one line per row with the planned values.
    QStringList PortCsvLines() const;
    // VLAN CSV "vlan;name": every row is checked before any plan changes.
    TVlanCsvResult ImportVlanCsv(const TCsvTable &Csv);

    // ---------------------------------------------------------------- preview (stackplan_preview.cpp)
    // Plans against the shown state, runs the checks before an apply (Checks says what is
    // known of the stack's address and uplinks) and keeps the commands and their warnings
    // when there is no error.
    TPreview Preview(const TApplyCheckOptions &Checks = {});
    // The commands of the last preview and its warnings; empty after any change of the plan.
    const QStringList &PendingCommands() const { return FCommands; }
    const QStringList &PendingWarnings() const { return FWarnings; }
    void VoidPreview()
    {
        FCommands.clear();
        FWarnings.clear();
    }

private:
    TPortRow NewRow(TPortKey Port, const TPortVlanIndex *Index) const;
    void Rebuild();

    std::unique_ptr<TSwitchState> FState;
    QList<TPortRow> FRows;
    QHash<TPortKey, int> FRowIndex;
    QMap<int, TVlanPlan> FVlans;
    QStringList FCommands;
    QStringList FWarnings;
    const TSite *FSite = nullptr;
    QString FStackId;
};

} // namespace Kelmar
