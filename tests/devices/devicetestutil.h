// Readable one-line forms of device map entries, so a failing comparison shows what differs.
#pragma once

#include "core/portkeys.h"
#include "devices/portdevices.h"

#include <QFile>
#include <QStringList>
#include <algorithm>

namespace KelmarTest {

using namespace Qt::StringLiterals;

inline QString DescribeDevice(const Kelmar::TPortDevice &D)
{
    return u"%1 vlan=%2 ip=%3 type=%4"_s.arg(D.Mac).arg(D.Vlan).arg(D.Ip, D.MacType);
}

inline QString DescribeNeighbor(const Kelmar::TLldpNeighbor &N)
{
    // The enabled capabilities only where the neighbour sent them.
    return QStringList{N.ChassisId, N.PortId, N.PortDesc, N.SysName, N.SysDesc, N.Capabilities, N.MgmtIp}.join(u'|')
        + (N.EnabledCapabilities.isEmpty() ? QString() : u"|enabled "_s + N.EnabledCapabilities);
}

// Every port in key order: its devices in list order, then its neighbours in list order.
inline QStringList DescribeMap(const Kelmar::TDeviceMap &Map)
{
    Kelmar::TPortKeys ports = Map.keys();
    std::sort(ports.begin(), ports.end());
    QStringList lines;
    for (Kelmar::TPortKey port : ports) {
        const Kelmar::TPortDevices &entry = Map[port];
        for (const Kelmar::TPortDevice &d : entry.Devices)
            lines << Kelmar::PortToStr(port) + u" dev "_s + DescribeDevice(d);
        for (const Kelmar::TLldpNeighbor &n : entry.Lldp)
            lines << Kelmar::PortToStr(port) + u" lldp "_s + DescribeNeighbor(n);
    }
    return lines;
}

inline QString ReadFixture(const QString &Name)
{
    QFile file(QStringLiteral(TALMERO_TEST_DATA) + u'/' + Name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace KelmarTest
