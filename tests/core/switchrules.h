// Test helper: applies configuration lines to a switch state the way a FastIron switch does,
// so that planned commands can be checked by their effect instead of their wording.
#pragma once

#include "core/switchstate.h"

#include <QString>
#include <QStringList>

namespace KelmarTest {

// Runs Lines in order inside "configure terminal". Returns an empty string when every line
// was accepted, otherwise the switch's complaint about the first refused line; State then
// holds the effect of the lines before it. Refused, as on the switch or stricter:
// unknown or incomplete lines, a member line outside a VLAN block, more than three ranges
// on a member line, a port untagged in two VLANs other than the default VLAN, a port both
// tagged and untagged in one VLAN, adding a member twice, removing one that is not there,
// deleting the default VLAN or a VLAN that does not exist, a line holding a control
// character, and a block left open at the end. Inside a VLAN block "router-interface ve N" (of
// a ve no other VLAN holds) and "spanning-tree …" lines are kept in the VLAN's Lines.
QString ApplySwitchLines(Kelmar::TSwitchState &State, const QStringList &Lines);

} // namespace KelmarTest
