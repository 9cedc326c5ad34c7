// Readers of the MAC address, ARP and LLDP neighbour tables. Lines that do not fit are
// skipped; no reader raises for a malformed line. The line forms are matched by hand, in one
// pass without copying lines: the tables of a large stack run to hundreds of thousands of lines.
#include "devices/devicereaders.h"

#include "core/textutil.h"
#include "devices/devicetext.h"

#include <algorithm>
#include <bit>
#include <vector>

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
    qsizetype IndexOf(QStringView Text)
    {
        // Only the first few are looked up, so that a table of odd texts stays linear.
        for (qsizetype i = 0; i < qMin<qsizetype>(FNames.size(), 16); ++i)
            if (FNames[i] == Text)
                return i;
        FNames.append(Text.toString());
        return FNames.size() - 1;
    }
    const QString &At(qsizetype Index) const { return FNames[Index]; }

private:
    QList<QString> FNames;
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

// The empty slot of the index below.
constexpr quint64 NoMac = NoMacNumber;

// Open-addressing hash table from MAC numbers to a value: the tables of a large stack hold
// hundreds of thousands of addresses, and a table of numbers is far cheaper than one of texts.
template <typename T>
class TMacIndex {
public:
    const T *Find(quint64 Mac) const
    {
        if (FCount == 0)
            return nullptr;
        const qsizetype at = SlotOf(Mac);
        return FMacs[at] == Mac ? &FValues[at] : nullptr;
    }
    // The value of Mac, inserted as Value when missing; Inserted tells which.
    T &Insert(quint64 Mac, const T &Value, bool &Inserted)
    {
        if ((FCount + 1) * 2 > qsizetype(FMacs.size()))
            Grow();
        const qsizetype at = SlotOf(Mac);
        Inserted = FMacs[at] == NoMac;
        if (Inserted) {
            FMacs[at] = Mac;
            FValues[at] = Value;
            ++FCount;
        }
        return FValues[at];
    }
    void Reserve(qsizetype Count)
    {
        while (qsizetype(FMacs.size()) < Count * 2)
            Grow();
    }
    qsizetype Count() const { return FCount; }

private:
    // The addresses apart from the values: a lookup touches only the compact address array.
    qsizetype SlotOf(quint64 Mac) const
    {
        const qsizetype mask = qsizetype(FMacs.size()) - 1;
        // Fibonacci hashing: the top bits of the product spread neighbouring addresses.
        qsizetype i = qsizetype((Mac * 0x9E3779B97F4A7C15ULL) >> FShift);
        while (FMacs[i] != NoMac && FMacs[i] != Mac)
            i = (i + 1) & mask;
        return i;
    }
    void Grow()
    {
        std::vector<quint64> oldMacs = std::move(FMacs);
        std::vector<T> oldValues = std::move(FValues);
        const std::size_t size = oldMacs.empty() ? 64 : oldMacs.size() * 2;
        FShift = 64 - std::countr_zero(size);
        FMacs.assign(size, NoMac);
        FValues.assign(size, T{});
        for (std::size_t i = 0; i < oldMacs.size(); ++i) {
            if (oldMacs[i] == NoMac)
                continue;
            const qsizetype at = SlotOf(oldMacs[i]);
            FMacs[at] = oldMacs[i];
            FValues[at] = oldValues[i];
        }
    }

    std::vector<quint64> FMacs;
    std::vector<T> FValues;
    qsizetype FCount = 0;
    int FShift = 64;
};


// The fields of one MAC table line: MAC address, port, type (or age, or VLAN) and the rest,
// each apart by white space. False for a line of another form or with a port of no key.
struct TMacLine {
    QStringView Mac;
    TPortKey Port = 0;
    QStringView Type;
    int Vlan = 0;
};

bool MatchMacLine(QStringView Line, TMacLine &Found)
{
    TCursor c(Line);
    c.SkipBlanks();
    const qsizetype macStart = c.Pos();
    if (!c.Mac() || c.SkipBlanks() == 0 || c.AtEnd())
        return false;
    const QStringView portText = c.Word();
    if (c.SkipBlanks() == 0 || c.AtEnd())
        return false;
    const QStringView tail = c.Rest();
    Found.Type = c.Word();
    if (!ParseDevicePortView(portText, Found.Port))
        return false;
    Found.Mac = Line.mid(macStart, 14);
    Found.Vlan = VlanOf(tail);
    return true;
}

// Whether Ip is one of the addresses of List (joined with ", ").
bool ListHasAddress(const QString &List, QStringView Ip)
{
    for (QStringView known : QStringView(List).tokenize(u", "))
        if (known == Ip)
            return true;
    return false;
}

// What the ARP table tells, per MAC address in the order first seen: its addresses and the
// port of its last line that names one.
class TArpReading {
public:
    struct TArpMac {
        quint64 Mac;
        QString Ips; // joined with ", "
        TPortKey Port = 0;
        bool HasPort = false;
        bool InMacTable = false; // set by the caller
    };

    void Read(const QString &Text)
    {
        constexpr quint64 unresolved = 0; // 0000.0000.0000
        ForEachLine(Text, [&](QStringView line) {
            qsizetype ipStart = 0, ipEnd = 0, macStart = 0;
            if (!FindArpEntry(line, ipStart, ipEnd, macStart))
                return;
            const quint64 mac = MacNumber(line.mid(macStart, 14), false);
            if (mac == unresolved)
                return;
            const QStringView ip = line.mid(ipStart, ipEnd - ipStart);
            bool inserted = false;
            const qsizetype at = FIndex.Insert(mac, qsizetype(Macs.size()), inserted);
            if (inserted)
                Macs.push_back(TArpMac{mac, ip.toString()});
            else if (!ListHasAddress(Macs[std::size_t(at)].Ips, ip))
                Macs[std::size_t(at)].Ips.append(u", ").append(ip);

            const QStringView portText = FindArpPort(line, macStart + 14);
            TPortKey port = 0;
            if (!portText.isEmpty() && ParseDevicePortView(portText, port)) {
                Macs[std::size_t(at)].Port = port;
                Macs[std::size_t(at)].HasPort = true;
            }
        });
    }
    // Index in Macs of Mac, -1 for none.
    qsizetype IndexOf(quint64 Mac) const
    {
        const qsizetype *found = FIndex.Find(Mac);
        return found ? *found : -1;
    }

    std::vector<TArpMac> Macs;

private:
    TMacIndex<qsizetype> FIndex;
};

// One device of the tables as plain numbers and indexes: a large table is gathered, joined
// with the ARP table and sorted without touching a text, and each port's list is built once.
struct TDeviceRow {
    TPortKey Port;
    quint64 Mac;
    qint32 Ip;   // index in TArpReading::Ips, -1 for none
    qint32 Type; // index in the type names, -1 for none
    qint32 Vlan;
    qint32 Order;

    // Port by port; devices with an address first, then by MAC (the texts' ordinal order),
    // then in reading order.
    bool operator<(const TDeviceRow &Other) const
    {
        if (Port != Other.Port)
            return Port < Other.Port;
        if ((Ip < 0) != (Other.Ip < 0))
            return Ip >= 0;
        if (Mac != Other.Mac)
            return Mac < Other.Mac;
        return Order < Other.Order;
    }
};

// Sorts the rows into their order: grouped by port with a counting sort (a stack has a few
// hundred ports), then each port's few rows sorted; cheaper than one sort of all rows.
void SortByPort(std::vector<TDeviceRow> &Rows)
{
    QHash<TPortKey, qsizetype> groupOf;
    std::vector<qsizetype> groupSize;
    std::vector<qsizetype> group(Rows.size());
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        auto it = groupOf.constFind(Rows[i].Port);
        if (it == groupOf.cend()) {
            it = groupOf.insert(Rows[i].Port, qsizetype(groupSize.size()));
            groupSize.push_back(0);
        }
        group[i] = *it;
        ++groupSize[std::size_t(*it)];
    }
    std::vector<qsizetype> start(groupSize.size() + 1, 0);
    for (std::size_t g = 0; g < groupSize.size(); ++g)
        start[g + 1] = start[g] + groupSize[g];
    std::vector<TDeviceRow> sorted(Rows.size());
    std::vector<qsizetype> next(start.cbegin(), start.cend() - 1);
    for (std::size_t i = 0; i < Rows.size(); ++i)
        sorted[std::size_t(next[std::size_t(group[i])]++)] = Rows[i];
    for (std::size_t g = 0; g < groupSize.size(); ++g)
        std::sort(sorted.begin() + start[g], sorted.begin() + start[g + 1]);
    Rows = std::move(sorted);
}

} // namespace

TDeviceMap ParseDevices(const QString &MacText, const QString &ArpText, const QString &LldpText)
{
    TTypeNames types;
    std::vector<TDeviceRow> rows;
    // A MAC table line is some 60 characters long.
    rows.reserve(std::size_t(MacText.size() / 60));
    ForEachLine(MacText, [&](QStringView line) {
        TMacLine m;
        if (!MatchMacLine(line, m))
            return;
        rows.push_back(TDeviceRow{m.Port, MacNumber(m.Mac, false), -1,
                                  AllDigits(m.Type) ? -1 : qint32(types.IndexOf(m.Type)), m.Vlan, qint32(rows.size())});
    });

    // The lookups go from the MAC table into the ARP table, the smaller of the two.
    TArpReading arp;
    arp.Read(ArpText);
    if (!arp.Macs.empty()) {
        for (TDeviceRow &row : rows) {
            row.Ip = qint32(arp.IndexOf(row.Mac));
            if (row.Ip >= 0)
                arp.Macs[std::size_t(row.Ip)].InMacTable = true;
        }
        const qint32 arpType = qint32(types.IndexOf(u"ARP"));
        for (std::size_t i = 0; i < arp.Macs.size(); ++i) {
            const TArpReading::TArpMac &entry = arp.Macs[i];
            if (entry.HasPort && !entry.InMacTable)
                rows.push_back(TDeviceRow{entry.Port, entry.Mac, qint32(i), arpType, 0, qint32(rows.size())});
        }
    }
    SortByPort(rows);

    TDeviceMap map;
    map.reserve(qsizetype(rows.size() / 16 + 1));
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first;
        while (end < rows.size() && rows[end].Port == rows[first].Port)
            ++end;
        QList<TPortDevice> &devices = map[rows[first].Port].Devices;
        devices.reserve(qsizetype(end - first));
        for (; first < end; ++first) {
            const TDeviceRow &row = rows[first];
            TPortDevice device;
            device.Mac = MacNumberToText(row.Mac);
            device.Vlan = row.Vlan;
            if (row.Ip >= 0)
                device.Ip = arp.Macs[std::size_t(row.Ip)].Ips;
            if (row.Type >= 0)
                device.MacType = types.At(row.Type);
            devices.append(std::move(device));
        }
    }
    ParseLldpDetail(LldpText, map);
    return map;
}

void ParseMacTable(const QString &Text, TDeviceMap &Map, TMacPorts &MacPorts)
{
    TTypeNames types;
    MacPorts.reserve(MacPorts.size() + Text.size() / 60);
    ForEachLine(Text, [&](QStringView line) {
        TMacLine m;
        if (!MatchMacLine(line, m))
            return;
        TPortDevice device;
        device.Mac = LowerMac(m.Mac);
        if (!AllDigits(m.Type))
            device.MacType = types.At(types.IndexOf(m.Type));
        device.Vlan = m.Vlan;
        MacPorts.insert(device.Mac, m.Port);
        Map[m.Port].Devices.append(std::move(device));
    });
}

void ParseArpTable(const QString &Text, TDeviceMap &Map, const TMacPorts &MacPorts)
{
    TArpReading arp;
    arp.Read(Text);
    if (arp.Macs.empty())
        return;

    for (auto it = Map.begin(); it != Map.end(); ++it) {
        for (TPortDevice &device : it->Devices) {
            if (const qsizetype at = arp.IndexOf(MacNumber(device.Mac, true)); at >= 0)
                device.Ip = arp.Macs[std::size_t(at)].Ips;
        }
    }
    static const QString arpType = u"ARP"_s;
    for (const TArpReading::TArpMac &entry : arp.Macs) {
        if (!entry.HasPort)
            continue;
        TPortDevice device;
        device.Mac = MacNumberToText(entry.Mac);
        if (MacPorts.contains(device.Mac))
            continue;
        device.Ip = entry.Ips;
        device.MacType = arpType;
        Map[entry.Port].Devices.append(std::move(device));
    }
}

QList<TArpAddress> ParseArpAddresses(const QString &Text)
{
    TArpReading arp;
    arp.Read(Text);
    QList<TArpAddress> addresses;
    addresses.reserve(qsizetype(arp.Macs.size()));
    for (const TArpReading::TArpMac &entry : arp.Macs)
        addresses.append(TArpAddress{MacNumberToText(entry.Mac), entry.Ips});
    return addresses;
}

void ParseLldpDetail(const QString &Text, TDeviceMap &Map)
{
    enum TField { ChassisId, PortId, PortDesc, SysName, SysDesc, Capabilities, MgmtIp, Enabled, NoField };
    // The field labels in the order they are tried; the first that fits wins.
    static const QString labels[] = {u"Chassis ID ("_s,       u"Port ID ("_s,    u"Port description"_s,
                                     u"System name"_s,        u"System description"_s,
                                     u"System capabilities"_s, u"Management address (IPv4)"_s,
                                     u"Enabled capabilities"_s};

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
    // IPv6 addresses, other TLVs.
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

} // namespace Kelmar
