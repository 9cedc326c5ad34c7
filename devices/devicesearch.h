// Finding a device in the device map by what an administrator types: part of a MAC address
// in any common notation, a whole MAC, an IPv4 or IPv6 address, an LLDP name or a port name.
#pragma once

#include "devices/portdevices.h"

#include <QString>

namespace Kelmar {

// A search text, classified once before the ports are visited.
struct TDeviceQuery {
    QString Text;    // trimmed, lower case
    QString Hex;     // the hexadecimal digits of Text, in order
    bool MacLike = false;
    QString FullMac; // xxxx.xxxx.xxxx when Text is MAC-like with exactly 12 digits
    QString Ip;      // Text when it is a whole IPv4 or IPv6 address

    bool IsEmpty() const { return Text.isEmpty(); }
};

TDeviceQuery ClassifyDeviceQuery(const QString &Text);

// Whether the devices of one port (null for none), or else its port name, match the query;
// Description tells what matched. HasState: a switch state is shown, so port names count.
bool MatchPortDevices(const TDeviceQuery &Query, const TPortDevices *Devices, const QString &PortName,
                      bool HasState, QString &Description);

} // namespace Kelmar
