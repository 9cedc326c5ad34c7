// The port groups' rule on a stack, kept in one place: every member port of a configured group
// carries the group's untagged VLAN and its tagged VLANs (without the untagged one), over the
// port's own VLAN plan; a planned port name stays. VLANs a group needs that the stack lacks are
// created. The window's rows, the group table's "Abweichend" counts and the all-stacks preview
// and apply all ask this file.
#pragma once

#include "core/planner.h"
#include "core/portkeys.h"
#include "core/switchstate.h"
#include "sites/sitemodel.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Kelmar {

// The VLANs a configured group gives each of its member ports.
struct TGroupVlans {
    int Untagged = 0;
    TVlanIds Tagged; // the group's order, without the untagged VLAN
};

TGroupVlans GroupVlans(const TSiteGroup &Group);

// The VLANs the group needs on a stack holding member ports: its tagged VLANs in the group's
// order, then the untagged one (an id may repeat).
TVlanIds GroupNeededVlans(const TSiteGroup &Group);

// A configured group with member ports on one stack.
struct TGroupOnStack {
    const TSiteGroup *Group = nullptr;
    TPortKeys Ports; // its member ports on the stack, in the order they joined
    TGroupVlans Vlans;
};

// The configured groups with member ports on the stack, in the site's order; a port is in at
// most one group.
QList<TGroupOnStack> GroupsOnStack(const TSite &Site, const QString &StackId);

// The group's VLANs as a switch reports them on a member port: tagged ascending, each once.
TGroupVlans GroupVlansAsReported(const TSiteGroup &Group);

// True when a member port whose switch carries Untagged and Tagged (ascending, as the switch
// reports them) differs from its group's VLANs (GroupVlansAsReported).
inline bool DeviatesFromGroup(const TGroupVlans &Reported, int Untagged, const TVlanIds &Tagged)
{
    return Untagged != Reported.Untagged || Tagged != Reported.Tagged;
}

// The planned state of one stack in the planner's terms.
struct TDesiredState {
    QList<TDesiredPort> Desired;
    QList<TVlanSpec> Specs;
};

// The stack's pending changes as stored in the site with the group rule over them, against
// State (the stack's configuration): ports without a wish are left alone. VlanNames
// (optional) names VLANs that groups need created.
TDesiredState StackDesired(const TSite &Site, const TSiteStack &Stack, const TSwitchState &State,
                           const QHash<int, QString> *VlanNames = nullptr);

} // namespace Kelmar
