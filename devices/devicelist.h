// The device list as CSV text: one line per device (or per port with only LLDP neighbours),
// ";"-separated, CR LF line ends, ports in ascending order.
#pragma once

#include "devices/portdevices.h"

#include <QString>
#include <functional>

namespace Kelmar {

// PortName gives the port's name in the shown switch state (empty without one).
QString DeviceListCsv(const TDeviceMap &Map, const std::function<QString(TPortKey)> &PortName);

} // namespace Kelmar
