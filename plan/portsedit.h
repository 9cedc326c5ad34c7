// Editing several ports at once: what the ports have in common (the start of the port
// dialog over a selection) and the edit that changes only the fields the user changed.
// Ports of a configured group keep their group's VLANs; only their names change.
#pragma once

#include "core/portkeys.h"

#include <QString>
#include <optional>

namespace Kelmar {

class TStackPlan;

// The planned values of the ports; a field the ports disagree on is marked as differing.
// The VLAN fields are taken over the ports whose VLANs may change (over all ports when none
// may), the name over all ports.
struct TPortsCommon {
    int Ports = 0;  // ports with a row
    int Locked = 0; // of them, ports of a configured group
    int Untagged = 0;
    bool UntaggedDiffers = false;
    TVlanIds TaggedOnAll;  // tagged on every port, ascending
    TVlanIds TaggedOnSome; // tagged on some but not every port, ascending
    QString Name;
    bool NameDiffers = false;
};

// Only the fields that are set are planned, on every port.
struct TPortsEdit {
    std::optional<int> Untagged;
    TVlanIds AddTagged;    // tagged VLANs every port gets
    TVlanIds RemoveTagged; // tagged VLANs no port keeps
    std::optional<QString> Name;

    bool ChangesVlans() const { return Untagged.has_value() || !AddTagged.isEmpty() || !RemoveTagged.isEmpty(); }
    bool IsEmpty() const { return !ChangesVlans() && !Name.has_value(); }
};

struct TPortsEditResult {
    int Changed = 0;    // ports whose planned values changed
    int LockedSkipped = 0; // ports of a configured group whose VLANs the edit left alone
};

// Ports without a row are left out.
TPortsCommon CommonOfPorts(const TStackPlan &Plan, const TPortKeys &Ports);
// Plans the edit on every port with a row (through TStackPlan::SetPort, as a single port edit).
TPortsEditResult EditPorts(TStackPlan &Plan, const TPortKeys &Ports, const TPortsEdit &Edit);

} // namespace Kelmar
