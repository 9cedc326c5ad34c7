// The device table readers written with one regular expression per line form, exactly as
// the tables are described: the independent reference the hand-written readers are
// compared against.
#include "patternreaders.h"

#include "core/textutil.h"
#include "devices/devicetext.h"

#include <QRegularExpression>
#include <algorithm>

namespace KelmarTest {

using namespace Kelmar;
using namespace Qt::StringLiterals;

bool PatternDevicePort(const QString &Text, TPortKey &Port)
{
    static const QRegularExpression lagPort(u"^(?:lg|lag)(\\d+)$"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression physicalPort(u"^\\d+/\\d+/\\d+$"_s);
    try {
        const QRegularExpressionMatch lag = lagPort.match(Text);
        if (lag.hasMatch()) {
            Port = ParsePort(u"lag"_s + lag.captured(1));
            return true;
        }
        if (physicalPort.match(Text).hasMatch()) {
            Port = ParsePort(Text);
            return true;
        }
    } catch (const std::exception &) {
    }
    return false;
}

namespace {

// Calls Each with every line of Text: carriage returns removed, split at line feeds.
// The lines are views into one cleaned copy, so no line is copied.
template <typename F>
void ForEachLine(const QString &Text, F Each)
{
    QString clean = Text;
    if (clean.contains(u'\r'))
        clean.remove(u'\r');
    for (QStringView line : QStringView(clean).tokenize(u'\n'))
        Each(line);
}

// ParseDevicePort with the answers remembered: a table names the same few hundred ports
// over and over. Rejected texts are remembered as -1 (no port key is negative).
class TPortCache {
public:
    bool Parse(QStringView Text, TPortKey &Port)
    {
        const QString key = Text.toString();
        auto it = FKnown.constFind(key);
        if (it == FKnown.cend()) {
            TPortKey parsed = 0;
            it = FKnown.insert(key, PatternDevicePort(key, parsed) ? parsed : -1);
        }
        Port = *it;
        return Port >= 0;
    }

private:
    QHash<QString, TPortKey> FKnown;
};

bool AllDigits(QStringView Text)
{
    static const QRegularExpression digits(u"^\\d+$"_s);
    return digits.match(Text).hasMatch();
}

// The number at the end of the text, or before a last word (the Action column of
// "show mac-address all"); 0 when there is none or it does not fit.
int TrailingNumber(QStringView Text)
{
    static const QRegularExpression lastNumber(u"(\\d+)(?:\\s+[A-Za-z]+)?\\s*$"_s);
    const QRegularExpressionMatch m = lastNumber.match(Text);
    if (!m.hasMatch())
        return 0;
    bool ok = false;
    const int value = StrToInt(m.capturedView(1), &ok);
    return ok ? value : 0;
}

// Type and VLAN of a MAC table line, from everything after its port column.
struct TMacTail {
    QString MacType;
    int Vlan = 0;
};

bool DeviceBefore(const TPortDevice &A, const TPortDevice &B)
{
    const bool aHasIp = !A.Ip.isEmpty();
    const bool bHasIp = !B.Ip.isEmpty();
    if (aHasIp != bHasIp)
        return aHasIp;
    return QStringView(A.Mac).compare(QStringView(B.Mac), Qt::CaseSensitive) < 0;
}

} // namespace

TDeviceMap PatternDevices(const QString &MacText, const QString &ArpText, const QString &LldpText)
{
    TDeviceMap map;
    TMacPorts macPorts;
    PatternMacTable(MacText, map, macPorts);
    PatternArpTable(ArpText, map, macPorts);
    PatternLldpDetail(LldpText, map);
    for (auto it = map.begin(); it != map.end(); ++it)
        std::stable_sort(it->Devices.begin(), it->Devices.end(), DeviceBefore);
    return map;
}

void PatternMacTable(const QString &Text, TDeviceMap &Map, TMacPorts &MacPorts)
{
    static const QRegularExpression macLine(
        u"^\\s*([0-9a-fA-F]{4}\\.[0-9a-fA-F]{4}\\.[0-9a-fA-F]{4})\\s+(\\S+)\\s+(\\S+)(.*)$"_s);
    TPortCache ports;
    // Type and VLAN columns repeat a lot; each distinct rest of a line is read once.
    QHash<QString, TMacTail> tails;
    // A MAC table line is some 60 characters long; room for all its addresses saves rehashing.
    MacPorts.reserve(MacPorts.size() + Text.size() / 60);
    ForEachLine(Text, [&](QStringView line) {
        const QRegularExpressionMatch m = macLine.match(line);
        if (!m.hasMatch())
            return;
        TPortKey port = 0;
        if (!ports.Parse(m.capturedView(2), port))
            return;
        // Group 3 and group 4 together: the type column and everything after it.
        const qsizetype tailStart = m.capturedStart(3);
        const QString tailText = line.mid(tailStart, m.capturedEnd(4) - tailStart).toString();
        auto tail = tails.constFind(tailText);
        if (tail == tails.cend()) {
            TMacTail read;
            const QStringView type = m.capturedView(3);
            if (!AllDigits(type))
                read.MacType = type.toString();
            read.Vlan = TrailingNumber(tailText);
            tail = tails.insert(tailText, read);
        }
        TPortDevice device;
        device.Mac = m.captured(1).toLower();
        device.MacType = tail->MacType;
        device.Vlan = tail->Vlan;
        MacPorts.insert(device.Mac, port);
        Map[port].Devices.append(std::move(device));
    });
}

void PatternArpTable(const QString &Text, TDeviceMap &Map, const TMacPorts &MacPorts)
{
    static const QRegularExpression arpEntry(
        u"(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})\\s+([0-9a-fA-F]{4}\\.[0-9a-fA-F]{4}\\.[0-9a-fA-F]{4})"_s);
    static const QRegularExpression arpPort(u"\\s((?:\\d+/\\d+/\\d+)|(?:lg\\d+))\\s"_s);
    static const QString unresolved = u"0000.0000.0000"_s;

    QHash<QString, QString> macIps;
    QHash<QString, TPortKey> arpPorts;
    TPortCache ports;
    ForEachLine(Text, [&](QStringView line) {
        const QRegularExpressionMatch m = arpEntry.match(line);
        if (!m.hasMatch())
            return;
        const QString mac = m.capturedView(2).toString().toLower();
        if (mac == unresolved)
            return;
        const QString ip = m.captured(1);
        auto known = macIps.find(mac);
        if (known == macIps.end())
            macIps.insert(mac, ip);
        else if (!(u", "_s + *known + u',').contains(u", "_s + ip + u','))
            *known += u", "_s + ip;

        const QRegularExpressionMatch portMatch = arpPort.match(line, m.capturedEnd(0));
        TPortKey port = 0;
        if (portMatch.hasMatch() && ports.Parse(portMatch.capturedView(1), port) && !MacPorts.contains(mac))
            arpPorts.insert(mac, port);
    });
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

void PatternLldpDetail(const QString &Text, TDeviceMap &Map)
{
    // Every line kind of the detail output in one pattern, tried in this order: a "Local port"
    // line, a "Neighbor" line, then the field labels, the first that fits winning (PCRE tries
    // alternatives from left to right). Each label is its own group.
    enum TGroup {
        LocalPort = 1,
        NeighborLine,
        ChassisId,
        PortId,
        PortDesc,
        SysName,
        SysDesc,
        Capabilities,
        MgmtIp,
        Enabled,
        Value,
    };
    static const QRegularExpression lldpLine(
        u"^\\s*(?:"
        u"Local port\\s*:\\s*(\\S+)"
        u"|(Neighbor)\\s*:"
        u"|\\+?\\s*(?:(Chassis ID \\([^)]*\\))|(Port ID \\([^)]*\\))|(Port description)|(System name)"
        u"|(System description)|(System capabilities)|(Management address \\(IPv4\\))|(Enabled capabilities))"
        u"\\s*:\\s*(.*)$"
        u")"_s,
        QRegularExpression::CaseInsensitiveOption);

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

    ForEachLine(Text, [&](QStringView line) {
        // Lines that fit no kind: continuation lines of long values, time to live, IPv6
        // addresses, other TLVs.
        const QRegularExpressionMatch m = lldpLine.match(line);
        if (!m.hasMatch())
            return;
        if (m.hasCaptured(LocalPort)) {
            flush();
            portValid = PatternDevicePort(m.captured(LocalPort), port);
            return;
        }
        if (!portValid)
            return;
        if (m.hasCaptured(NeighborLine)) {
            flush();
            open = true;
            return;
        }
        int field = ChassisId;
        while (field < Enabled && !m.hasCaptured(field))
            ++field;
        const QString value = StripQuotes(m.captured(Value));
        switch (TGroup(field)) {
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
        case Enabled: neighbor.EnabledCapabilities = value; break;
        case MgmtIp:
            if (neighbor.MgmtIp.isEmpty())
                neighbor.MgmtIp = value;
            break;
        default:
            break;
        }
    });
    flush();
}

} // namespace KelmarTest
