// Readers of the MAC address, ARP and LLDP neighbour tables. Lines that do not fit are
// skipped; no reader raises for a malformed line.
#include "devices/devicereaders.h"

#include "core/textutil.h"
#include "devices/devicetext.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

bool AllDigits(QStringView Text)
{
    static const QRegularExpression digits(u"^\\d+$"_s);
    return digits.match(Text).hasMatch();
}

// The number at the end of the text, or 0 when there is none or it does not fit.
int TrailingNumber(QStringView Text)
{
    static const QRegularExpression lastNumber(u"(\\d+)\\s*$"_s);
    const QRegularExpressionMatch m = lastNumber.match(Text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const int value = StrToInt(m.capturedView(1), &ok);
    return ok ? value : 0;
}

bool DeviceBefore(const TPortDevice &A, const TPortDevice &B)
{
    const bool aHasIp = !A.Ip.isEmpty();
    const bool bHasIp = !B.Ip.isEmpty();
    if (aHasIp != bHasIp)
        return aHasIp;
    return QStringView(A.Mac).compare(QStringView(B.Mac), Qt::CaseSensitive) < 0;
}

} // namespace

TDeviceMap ParseDevices(const QString &MacText, const QString &ArpText, const QString &LldpText)
{
    TDeviceMap map;
    TMacPorts macPorts;
    ParseMacTable(MacText, map, macPorts);
    ParseArpTable(ArpText, map, macPorts);
    ParseLldpDetail(LldpText, map);
    for (auto it = map.begin(); it != map.end(); ++it)
        std::stable_sort(it->Devices.begin(), it->Devices.end(), DeviceBefore);
    return map;
}

void ParseMacTable(const QString &Text, TDeviceMap &Map, TMacPorts &MacPorts)
{
    static const QRegularExpression macLine(
        u"^\\s*([0-9a-fA-F]{4}\\.[0-9a-fA-F]{4}\\.[0-9a-fA-F]{4})\\s+(\\S+)\\s+(\\S+)(.*)$"_s);
    for (const QString &line : SplitOutputLines(Text)) {
        const QRegularExpressionMatch m = macLine.match(line);
        if (!m.hasMatch())
            continue;
        TPortKey port = 0;
        if (!ParseDevicePort(m.captured(2), port))
            continue;
        TPortDevice device;
        device.Mac = m.captured(1).toLower();
        const QStringView type = m.capturedView(3);
        if (!AllDigits(type))
            device.MacType = type.toString();
        // The VLAN is the last number on the line, wherever the table puts its other columns.
        const qsizetype typeStart = m.capturedStart(3);
        device.Vlan = TrailingNumber(QStringView(line).mid(typeStart, m.capturedEnd(4) - typeStart));
        Map[port].Devices.append(device);
        MacPorts.insert(device.Mac, port);
    }
}

void ParseArpTable(const QString &Text, TDeviceMap &Map, const TMacPorts &MacPorts)
{
    static const QRegularExpression arpEntry(
        u"(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})\\s+([0-9a-fA-F]{4}\\.[0-9a-fA-F]{4}\\.[0-9a-fA-F]{4})"_s);
    static const QRegularExpression arpPort(u"\\s((?:\\d+/\\d+/\\d+)|(?:lg\\d+))\\s"_s);
    static const QString unresolved = u"0000.0000.0000"_s;

    QHash<QString, QString> macIps;
    QHash<QString, TPortKey> arpPorts;
    for (const QString &line : SplitOutputLines(Text)) {
        const QRegularExpressionMatch m = arpEntry.match(line);
        if (!m.hasMatch())
            continue;
        const QString ip = m.captured(1);
        const QString mac = m.captured(2).toLower();
        if (mac == unresolved)
            continue;
        auto known = macIps.find(mac);
        if (known == macIps.end())
            macIps.insert(mac, ip);
        else if (!(u", "_s + *known + u',').contains(u", "_s + ip + u','))
            *known += u", "_s + ip;

        const QRegularExpressionMatch portMatch = arpPort.match(line, m.capturedEnd(0));
        TPortKey port = 0;
        if (portMatch.hasMatch() && ParseDevicePort(portMatch.captured(1), port) && !MacPorts.contains(mac))
            arpPorts.insert(mac, port);
    }
    if (macIps.isEmpty())
        return;

    for (auto it = Map.begin(); it != Map.end(); ++it) {
        for (TPortDevice &device : it->Devices) {
            const auto found = macIps.constFind(device.Mac);
            if (found != macIps.cend())
                device.Ip = *found;
        }
    }
    for (auto it = arpPorts.cbegin(); it != arpPorts.cend(); ++it) {
        TPortDevice device;
        device.Mac = it.key();
        device.Ip = macIps.value(it.key());
        device.MacType = u"ARP"_s;
        Map[it.value()].Devices.append(device);
    }
}

void ParseLldpDetail(const QString &Text, TDeviceMap &Map)
{
    static const QRegularExpression localPort(u"^\\s*Local port\\s*:\\s*(\\S+)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression neighborLine(u"^\\s*Neighbor\\s*:"_s, QRegularExpression::CaseInsensitiveOption);
    auto field = [](const QString &label) {
        return QRegularExpression(u"^\\s*\\+?\\s*"_s + label + u"\\s*:\\s*(.*)$"_s,
                                  QRegularExpression::CaseInsensitiveOption);
    };
    enum TField { ChassisId, PortId, PortDesc, SysName, SysDesc, Capabilities, MgmtIp };
    // Tried in this order; the first label that fits wins.
    static const std::array<QRegularExpression, 7> fields{
        field(u"Chassis ID \\([^)]*\\)"_s),   field(u"Port ID \\([^)]*\\)"_s),
        field(u"Port description"_s),         field(u"System name"_s),
        field(u"System description"_s),       field(u"System capabilities"_s),
        field(u"Management address \\(IPv4\\)"_s),
    };

    bool portValid = false;
    TPortKey port = 0;
    bool open = false;
    TLldpNeighbor neighbor;
    auto flush = [&] {
        if (portValid && open)
            Map[port].Lldp.append(neighbor);
        open = false;
        neighbor = TLldpNeighbor();
    };

    for (const QString &line : SplitOutputLines(Text)) {
        const QRegularExpressionMatch local = localPort.match(line);
        if (local.hasMatch()) {
            flush();
            portValid = ParseDevicePort(local.captured(1), port);
            continue;
        }
        if (!portValid)
            continue;
        if (neighborLine.match(line).hasMatch()) {
            flush();
            open = true;
            continue;
        }
        for (int i = 0; i < int(fields.size()); ++i) {
            const QRegularExpressionMatch m = fields[i].match(line);
            if (!m.hasMatch())
                continue;
            const QString value = StripQuotes(m.captured(1));
            switch (TField(i)) {
            case ChassisId:
                // A second chassis ID without a "Neighbor" line in between starts the next neighbour.
                if (open && !neighbor.ChassisId.isEmpty())
                    flush();
                open = true;
                neighbor.ChassisId = value;
                break;
            case PortId: neighbor.PortId = value; break;
            case PortDesc: neighbor.PortDesc = value; break;
            case SysName: neighbor.SysName = value; break;
            case SysDesc: neighbor.SysDesc = value; break;
            case Capabilities: neighbor.Capabilities = value; break;
            case MgmtIp:
                if (neighbor.MgmtIp.isEmpty())
                    neighbor.MgmtIp = value;
                break;
            }
            break;
        }
    }
    flush();
}

} // namespace Kelmar
