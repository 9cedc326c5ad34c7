// Reader of "show running-config": VLANs, members, port names, default VLAN, unit models, LAGs
// and the stack's own addresses (ve, global, management port).
#pragma once

#include "core/switchstate.h"

#include <memory>

namespace Kelmar {

// Raises EConfigError or EConvertError; a rejected text yields no state at all.
std::unique_ptr<TSwitchState> ParseRunningConfig(const QString &Text);

// Member list of a "tagged"/"untagged" line, in the order found.
TPortKeys ParseMemberPorts(const QString &Text);

// Drops one pair of enclosing double quotes; inside, a doubled quote stands for one.
QString Unquote(const QString &S);

} // namespace Kelmar
