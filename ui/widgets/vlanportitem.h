// A port as the VLAN-members dialog shows it, and its caption there.
#pragma once

#include <QString>

namespace Kelmar {

struct TVlanPortItem {
    QString Port;          // port text
    QString PortName;      // planned port name, may be empty
    QString OtherUntagged; // label of the port's untagged VLAN when that is not the edited one
    bool Untagged = false; // in: planned untagged in the edited VLAN; out: the user's choice
    bool Tagged = false;   // in: planned tagged in the edited VLAN; out: the user's choice
    QString Group;         // configured group that governs the port's VLANs, empty if none

    bool operator==(const TVlanPortItem &) const = default;
};

// "1/1/5  Drucker   (jetzt untagged: 10 (Clients))   [Gruppe „Kameras“]"; the part about the
// other untagged VLAN only when WithOtherUntagged is set.
QString VlanPortCaption(const TVlanPortItem &Item, bool WithOtherUntagged);

} // namespace Kelmar
