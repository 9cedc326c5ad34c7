// What the device tables say about uplinks: per port its LLDP neighbours with their announced
// capabilities and the number of addresses the MAC table shows there.
#pragma once

#include "core/applychecks.h"
#include "devices/portdevices.h"

namespace Kelmar {

TUplinkHints UplinkHintsOf(const TDeviceMap &Map);

} // namespace Kelmar
