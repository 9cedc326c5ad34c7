// Readers of the MAC address, ARP and LLDP neighbour tables. Lines that do not fit are
// skipped; no reader raises for a malformed line. The line forms are matched by hand, in one
// pass without copying lines: the tables of a large stack run to hundreds of thousands of lines.
#include "devices/devicereaders.h"

#include "core/textutil.h"
#include "devices/devicetext.h"

#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// White space as the tables' patterns know it: blank, tab, line feed, vertical tab, form
// feed, carriage return.
bool IsBlank(QChar C)
{
    const char16_t u = C.unicode();
    return u == u' ' || (u >= 9 && u <= 13);
}

bool IsDigit(QChar C) { return C.unicode() >= u'0' && C.unicode() <= u'9'; }

bool IsLetter(QChar C)
{
    const char16_t u = C.unicode() | 0x20;
    return C.unicode() < 0x80 && u >= u'a' && u <= u'z';
}

bool IsHexDigit(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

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

// A reading position in one line.
class TCursor {
public:
    explicit TCursor(QStringView Line, qsizetype Pos = 0) : FLine(Line), FPos(Pos) {}
    qsizetype Pos() const { return FPos; }
    bool AtEnd() const { return FPos >= FLine.size(); }
    QStringView Rest() const { return FLine.mid(FPos); }

    // Skips white space; how much there was.
    qsizetype SkipBlanks()
    {
        const qsizetype start = FPos;
        while (FPos < FLine.size() && IsBlank(FLine[FPos]))
            ++FPos;
        return FPos - start;
    }
    // The run of characters up to the next white space.
    QStringView Word()
    {
        const qsizetype start = FPos;
        while (FPos < FLine.size() && !IsBlank(FLine[FPos]))
            ++FPos;
        return FLine.mid(start, FPos - start);
    }
    // xxxx.xxxx.xxxx (hex digits in any case) at the position; moves past it when it is there.
    bool Mac()
    {
        if (FLine.size() - FPos < 14)
            return false;
        for (int i = 0; i < 14; ++i) {
            const QChar c = FLine[FPos + i];
            if (i == 4 || i == 9 ? c != u'.' : !IsHexDigit(c))
                return false;
        }
        FPos += 14;
        return true;
    }
    // One to MaxDigits digits, not followed by another digit; moves past them when they are there.
    static constexpr int NoLimit = -1;
    bool Digits(int MaxDigits)
    {
        qsizetype end = FPos;
        while (end < FLine.size() && IsDigit(FLine[end])) {
            if (end - FPos == MaxDigits)
                return false;
            ++end;
        }
        if (end == FPos)
            return false;
        FPos = end;
        return true;
    }
    bool Char(QChar C)
    {
        if (AtEnd() || FLine[FPos] != C)
            return false;
        ++FPos;
        return true;
    }
    // Label at the position, letters in any case (as a case-insensitive pattern matches them:
    // also the long s for s); moves past it when it is there.
    bool Label(QStringView Label)
    {
        if (FLine.size() - FPos < Label.size())
            return false;
        for (qsizetype i = 0; i < Label.size(); ++i) {
            const QChar c = FLine[FPos + i];
            const QChar l = Label[i];
            if (c == l)
                continue;
            if (!IsLetter(l))
                return false;
            const bool sameLetter = IsLetter(c) && (c.unicode() | 0x20) == (l.unicode() | 0x20);
            const bool longS = c.unicode() == 0x017F && (l.unicode() | 0x20) == u's';
            if (!sameLetter && !longS)
                return false;
        }
        FPos += Label.size();
        return true;
    }

private:
    QStringView FLine;
    qsizetype FPos;
};

// A MAC address as xxxx.xxxx.xxxx in lower case (Text is one, in any case).
QString LowerMac(QStringView Text)
{
    QString mac(Text.size(), Qt::Uninitialized);
    QChar *out = mac.data();
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t u = Text[i].unicode();
        out[i] = QChar(u >= u'A' && u <= u'F' ? char16_t(u | 0x20) : u);
    }
    return mac;
}

bool AllDigits(QStringView Text)
{
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), IsDigit);
}

// The VLAN of a MAC table line from its type column on: the number at the end of the line,
// or before a last word of letters (the Action column of "show mac-address all"); 0 when
// there is none or it does not fit.
int VlanOf(QStringView Tail)
{
    qsizetype end = Tail.size();
    while (end > 0 && IsBlank(Tail[end - 1]))
        --end;
    qsizetype word = end;
    while (word > 0 && IsLetter(Tail[word - 1]))
        --word;
    if (word < end && word > 0 && IsBlank(Tail[word - 1])) {
        end = word;
        while (end > 0 && IsBlank(Tail[end - 1]))
            --end;
    }
    qsizetype digits = end;
    while (digits > 0 && IsDigit(Tail[digits - 1]))
        --digits;
    if (digits == end)
        return 0;
    bool ok = false;
    const int value = StrToInt(Tail.mid(digits, end - digits), &ok);
    return ok ? value : 0;
}

// The type column's texts repeat on every line (Dynamic, Static): one shared copy of each.
class TTypeNames {
public:
    QString Of(QStringView Text)
    {
        for (const QString &known : FKnown)
            if (known == Text)
                return known;
        QString name = Text.toString();
        if (FKnown.size() < 16)
            FKnown.append(name);
        return name;
    }

private:
    QList<QString> FKnown;
};

// The first "IPv4 address, white space, MAC address" in the line: where the address starts
// and ends and where the MAC address starts.
bool FindArpEntry(QStringView Line, qsizetype &IpStart, qsizetype &IpEnd, qsizetype &MacStart)
{
    for (qsizetype start = 0; start < Line.size(); ++start) {
        if (!IsDigit(Line[start]))
            continue;
        TCursor c(Line, start);
        if (!(c.Digits(3) && c.Char(u'.') && c.Digits(3) && c.Char(u'.') && c.Digits(3) && c.Char(u'.')
              && c.Digits(3)))
            continue;
        const qsizetype ipEnd = c.Pos();
        if (c.SkipBlanks() == 0)
            continue;
        const qsizetype macStart = c.Pos();
        if (!c.Mac())
            continue;
        IpStart = start;
        IpEnd = ipEnd;
        MacStart = macStart;
        return true;
    }
    return false;
}

// The first port (1/1/5 or lg2) standing between white space from From on; empty when none.
QStringView FindArpPort(QStringView Line, qsizetype From)
{
    constexpr int NoLimit = TCursor::NoLimit;
    for (qsizetype at = From; at < Line.size(); ++at) {
        if (!IsBlank(Line[at]))
            continue;
        TCursor c(Line, at + 1);
        bool found = c.Digits(NoLimit) && c.Char(u'/') && c.Digits(NoLimit) && c.Char(u'/') && c.Digits(NoLimit);
        if (!found) {
            c = TCursor(Line, at + 1);
            found = c.Char(u'l') && c.Char(u'g') && c.Digits(NoLimit);
        }
        if (found && !c.AtEnd() && IsBlank(Line[c.Pos()]))
            return Line.mid(at + 1, c.Pos() - at - 1);
    }
    return {};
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
    TTypeNames types;
    // A MAC table line is some 60 characters long; room for all its addresses saves rehashing.
    MacPorts.reserve(MacPorts.size() + Text.size() / 60);
    ForEachLine(Text, [&](QStringView line) {
        // MAC address, port, type (or age, or VLAN) and the rest, each apart by white space.
        TCursor c(line);
        c.SkipBlanks();
        const qsizetype macStart = c.Pos();
        if (!c.Mac() || c.SkipBlanks() == 0 || c.AtEnd())
            return;
        const QStringView portText = c.Word();
        if (c.SkipBlanks() == 0 || c.AtEnd())
            return;
        const QStringView tail = c.Rest();
        const QStringView type = c.Word();
        TPortKey port = 0;
        if (!ParseDevicePortView(portText, port))
            return;
        TPortDevice device;
        device.Mac = LowerMac(line.mid(macStart, 14));
        if (!AllDigits(type))
            device.MacType = types.Of(type);
        device.Vlan = VlanOf(tail);
        MacPorts.insert(device.Mac, port);
        Map[port].Devices.append(std::move(device));
    });
}

void ParseArpTable(const QString &Text, TDeviceMap &Map, const TMacPorts &MacPorts)
{
    static const QString unresolved = u"0000.0000.0000"_s;

    QHash<QString, QString> macIps;
    QHash<QString, TPortKey> arpPorts;
    ForEachLine(Text, [&](QStringView line) {
        qsizetype ipStart = 0, ipEnd = 0, macStart = 0;
        if (!FindArpEntry(line, ipStart, ipEnd, macStart))
            return;
        const QString mac = LowerMac(line.mid(macStart, 14));
        if (mac == unresolved)
            return;
        const QString ip = line.mid(ipStart, ipEnd - ipStart).toString();
        auto known = macIps.find(mac);
        if (known == macIps.end())
            macIps.insert(mac, ip);
        else if (!(u", "_s + *known + u',').contains(u", "_s + ip + u','))
            *known += u", "_s + ip;

        const QStringView portText = FindArpPort(line, macStart + 14);
        TPortKey port = 0;
        if (!portText.isEmpty() && ParseDevicePortView(portText, port) && !MacPorts.contains(mac))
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

void ParseLldpDetail(const QString &Text, TDeviceMap &Map)
{
    enum TField { ChassisId, PortId, PortDesc, SysName, SysDesc, Capabilities, MgmtIp, NoField };
    // The field labels in the order they are tried; the first that fits wins.
    static const QString labels[] = {u"Chassis ID ("_s,       u"Port ID ("_s,    u"Port description"_s,
                                     u"System name"_s,        u"System description"_s,
                                     u"System capabilities"_s, u"Management address (IPv4)"_s};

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

    // Lines that fit no kind are skipped: continuation lines of long values, time to live,
    // enabled capabilities, IPv6 addresses, other TLVs.
    ForEachLine(Text, [&](QStringView line) {
        TCursor c(line);
        c.SkipBlanks();
        const qsizetype start = c.Pos();
        if (c.Label(u"Local port")) {
            c.SkipBlanks();
            if (!c.Char(u':'))
                return;
            c.SkipBlanks();
            if (c.AtEnd())
                return;
            flush();
            portValid = ParseDevicePortView(c.Word(), port);
            return;
        }
        if (!portValid)
            return;
        if (c.Label(u"Neighbor")) {
            c.SkipBlanks();
            if (c.Char(u':')) {
                flush();
                open = true;
            }
            return;
        }
        c = TCursor(line, start);
        c.Char(u'+');
        c.SkipBlanks();
        TField field = ChassisId;
        while (field < NoField && !c.Label(labels[field]))
            field = TField(field + 1);
        if (field == NoField)
            return;
        // The kind in brackets after an ID label, such as "(MAC address)".
        if (field == ChassisId || field == PortId) {
            const qsizetype close = line.indexOf(u')', c.Pos());
            if (close < 0)
                return;
            c = TCursor(line, close + 1);
        }
        c.SkipBlanks();
        if (!c.Char(u':'))
            return;
        const QString value = StripQuotes(c.Rest().toString());
        switch (field) {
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
        default:
            break;
        }
    });
    flush();
}

} // namespace Kelmar
