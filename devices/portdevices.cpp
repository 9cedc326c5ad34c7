// Texts of the device map for the port table, the summary line and the devices view.
#include "devices/portdevices.h"

#include "devices/devicetext.h"

#include <QRegularExpression>
#include <QStringList>

namespace Kelmar {

using namespace Qt::StringLiterals;

QString TLldpNeighbor::DisplayName() const
{
    QString name = SysName;
    if (name.isEmpty())
        name = SysDesc;
    if (name.isEmpty())
        name = ChassisId;
    if (name.size() > 60)
        name = name.left(57) + u"..."_s;
    return name;
}

QString TPortDevices::NameText() const
{
    if (!Lldp.isEmpty()) {
        QStringList names;
        names.reserve(Lldp.size());
        for (const TLldpNeighbor &n : Lldp)
            names << n.DisplayName();
        return names.join(u", "_s);
    }
    if (Devices.size() > 1)
        return u"%1 Geräte"_s.arg(Devices.size());
    return {};
}

QString TPortDevices::IpText() const
{
    static const QRegularExpression separators(u"[, ]"_s);
    QStringList addresses;
    auto add = [&addresses](const QString &ip) {
        if (!ip.isEmpty() && !addresses.contains(ip))
            addresses << ip;
    };
    for (const TLldpNeighbor &n : Lldp)
        add(n.MgmtIp);
    for (const TPortDevice &d : Devices) {
        for (const QString &ip : d.Ip.split(separators, Qt::SkipEmptyParts))
            add(ip);
    }
    if (addresses.isEmpty())
        return {};
    if (addresses.size() == 1)
        return addresses.first();
    return u"%1 (+%2)"_s.arg(addresses.first()).arg(addresses.size() - 1);
}

QString TPortDevices::MacText() const
{
    if (!Devices.isEmpty()) {
        if (Devices.size() == 1)
            return Devices.first().Mac;
        return u"%1 (+%2)"_s.arg(Devices.first().Mac).arg(Devices.size() - 1);
    }
    if (!Lldp.isEmpty())
        return NormalizeMac(Lldp.first().ChassisId);
    return {};
}

QString TPortDevices::InfoText() const
{
    QStringList parts;
    for (const QString &part : {NameText(), IpText(), MacText()}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u' ');
}

QString TPortDevices::Details() const
{
    QStringList lines;
    for (const TLldpNeighbor &n : Lldp) {
        lines << u"LLDP-Nachbar: "_s + n.DisplayName();
        if (!n.SysName.isEmpty() && !n.SysDesc.isEmpty())
            lines << u"  Beschreibung: "_s + n.SysDesc;
        if (!n.Capabilities.isEmpty())
            lines << u"  Funktion: "_s + n.Capabilities;
        if (!n.MgmtIp.isEmpty())
            lines << u"  Management-IP: "_s + n.MgmtIp;
        if (!n.ChassisId.isEmpty())
            lines << u"  Chassis-ID: "_s + n.ChassisId;
        if (!n.PortDesc.isEmpty() || !n.PortId.isEmpty())
            lines << u"  Port des Nachbarn: "_s + (n.PortDesc.isEmpty() ? n.PortId : n.PortDesc);
        lines << QString();
    }
    if (!Devices.isEmpty()) {
        lines << u"MAC-Adressen (%1):"_s.arg(Devices.size());
        for (const TPortDevice &d : Devices) {
            const QString vlan = d.Vlan == 0 ? u"?"_s : QString::number(d.Vlan);
            const QString ip = d.Ip.isEmpty() ? QString() : u"  IP "_s + d.Ip;
            const QString fixed =
                d.MacType.compare(u"Static"_s, Qt::CaseInsensitive) == 0 ? u"  (statisch)"_s : QString();
            // Concatenation rather than arg(): a MAC or address text must never be taken as a placeholder.
            lines << u"  "_s + d.Mac + u"  ("_s + MacWithColons(d.Mac) + u")  VLAN "_s + vlan + ip + fixed;
        }
    }
    QString text = lines.join(u"\r\n"_s);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).unicode() <= u' ')
        --end;
    text.truncate(end);
    return text;
}

} // namespace Kelmar
