// Returning a stack to a backup: the wishes that plan the backup's VLANs, VLAN names, port
// memberships and port names onto the current state, under the planner's rules.
#pragma once

#include "core/planner.h"
#include "core/switchstate.h"

#include <QList>
#include <QStringList>

namespace Kelmar {

struct TRestorePlan {
    // Ports whose VLANs or name differ from the backup, with the backup's values.
    QList<TDesiredPort> Desired;
    // VLANs of the backup that are missing (created with the backup's name, its
    // "router-interface ve N" and its spanning-tree lines) or named differently, and VLANs the
    // backup does not have (deleted).
    QList<TVlanSpec> Specs;
    // What cannot be returned, one message each: the planner's refusals of LAG members and
    // dual-mode ports (left out of Desired), and what the planner cannot express: each other
    // line of a VLAN that comes back and each line of its ve that the switch no longer holds
    // (address, access groups), by the line itself.
    QStringList NotRestored;
};

// The plan from Current back to Backup. Ports of units or LAGs the backup does not know stay
// as they are; every other port not named in the backup counts as a port in the default VLAN
// without tagged VLANs and without name, as the switch shows such a port.
TRestorePlan PlanRestore(const TSwitchState &Backup, const TSwitchState &Current);

} // namespace Kelmar
