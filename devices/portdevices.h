// The device map: per port the devices seen in the MAC and ARP tables and the LLDP
// neighbours, with the short and long texts the port table and the devices view show.
#pragma once

#include "core/portkeys.h"

#include <QHash>
#include <QList>
#include <QString>

namespace Kelmar {

struct TPortDevice {
    QString Mac;     // xxxx.xxxx.xxxx, lower case
    int Vlan = 0;    // 0 when the table gives none
    QString Ip;      // addresses from the ARP table, joined with ", "
    QString MacType; // type column as printed; "ARP" when only the ARP table places the device

    bool operator==(const TPortDevice &) const = default;
};

// One LLDP neighbour; every field without its enclosing double quotes.
struct TLldpNeighbor {
    QString ChassisId;
    QString PortId;
    QString PortDesc;
    QString SysName;
    QString SysDesc;
    QString Capabilities;        // "System capabilities": what the neighbour supports
    QString EnabledCapabilities; // "Enabled capabilities": what it has switched on
    QString MgmtIp; // first IPv4 management address

    // System name, else description, else chassis ID; at most 60 characters.
    QString DisplayName() const;

    bool operator==(const TLldpNeighbor &) const = default;
};

struct TPortDevices {
    QList<TPortDevice> Devices;  // devices with an IP first, then by MAC
    QList<TLldpNeighbor> Lldp;   // in the order of the LLDP text

    bool IsEmpty() const { return Devices.isEmpty() && Lldp.isEmpty(); }
    QString NameText() const;
    QString IpText() const;
    QString MacText() const;
    QString InfoText() const;
    QString Details() const;

    bool operator==(const TPortDevices &) const = default;
};

class TDeviceMap : public QHash<TPortKey, TPortDevices> {
public:
    using QHash<TPortKey, TPortDevices>::QHash;
};

} // namespace Kelmar
