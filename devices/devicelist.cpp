// CSV export of the device map.
#include "devices/devicelist.h"

#include "core/csvtext.h"
#include "devices/devicetext.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Kelmar {

QString DeviceListCsv(const TDeviceMap &Map, const std::function<QString(TPortKey)> &PortName)
{
    QList<TPortKey> ports = Map.keys();
    std::sort(ports.begin(), ports.end());
    QString out = u"port;port-name;vlan;mac;ip;lldp-name;lldp-beschreibung;lldp-management-ip\r\n"_s;
    for (TPortKey port : ports) {
        const TPortDevices &d = Map[port];
        const QString portText = PortToStr(port);
        const QString name = CsvField(PortName ? PortName(port) : QString());
        QString names, descriptions, addresses;
        for (const TLldpNeighbor &n : d.Lldp) {
            if (!names.isEmpty())
                names += u", "_s;
            names += n.SysName;
            if (!descriptions.isEmpty())
                descriptions += u" | "_s;
            descriptions += n.SysDesc;
            if (!addresses.isEmpty() && !n.MgmtIp.isEmpty())
                addresses += u", "_s;
            addresses += n.MgmtIp;
        }
        // Every text a device or a neighbour reports is neutralised, the addresses included.
        names = CsvField(names);
        descriptions = CsvField(descriptions);
        addresses = CsvField(addresses);
        if (d.Devices.isEmpty()) {
            out += portText + u';' + name + u";;;;"_s + names + u';' + descriptions + u';' + addresses + u"\r\n"_s;
            continue;
        }
        for (const TPortDevice &dev : d.Devices) {
            QString ip = dev.Ip;
            ip.replace(u", "_s, u" "_s);
            ip = CsvField(ip);
            out += portText + u';' + name + u';' + (dev.Vlan > 0 ? QString::number(dev.Vlan) : QString()) + u';'
                + MacWithColons(dev.Mac) + u';' + ip + u';' + names + u';' + descriptions + u';' + addresses
                + u"\r\n"_s;
        }
    }
    return out;
}

} // namespace Kelmar
