// Readers of "show mac-address", "show arp" and "show lldp neighbors detail" into a device map.
#pragma once

#include "devices/portdevices.h"

#include <QHash>
#include <QString>

namespace Kelmar {

using TMacPorts = QHash<QString, TPortKey>; // MAC (xxxx.xxxx.xxxx, lower case) -> port

// All three tables into one map; each port's devices sorted (with an IP first, then by MAC).
TDeviceMap ParseDevices(const QString &MacText, const QString &ArpText, const QString &LldpText);

// Appends every MAC table line to its port and records the port of each MAC in MacPorts.
void ParseMacTable(const QString &Text, TDeviceMap &Map, TMacPorts &MacPorts);

// Gives known devices their IP addresses and adds devices that only the ARP table
// places at a port (not those the MAC table already placed).
void ParseArpTable(const QString &Text, TDeviceMap &Map, const TMacPorts &MacPorts);

// Every MAC address of an ARP table with its addresses (joined with ", "), in the order first
// seen; also those the table places at no port (a ve or the management port).
struct TArpAddress {
    QString Mac; // xxxx.xxxx.xxxx, lower case
    QString Ips;
};
QList<TArpAddress> ParseArpAddresses(const QString &Text);

// Appends the neighbours of every "Local port" block, in text order.
void ParseLldpDetail(const QString &Text, TDeviceMap &Map);

} // namespace Kelmar
