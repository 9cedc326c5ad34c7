// The site's device index: reading the stacks' tables into entries, the uplink rule, and the
// search over all entries.
#include "devices/sitedevicesearch.h"

#include "core/csvtext.h"
#include "core/switchstate.h"
#include "devices/devicereaders.h"
#include "devices/devicesearch.h"
#include "devices/devicetext.h"

#include <QHash>
#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// The MAC address an IPv6 address was formed from (EUI-64: ff:fe in the middle of the
// interface identifier, the universal/local bit inverted); NoMacNumber for any other address.
quint64 MacOfEui64(QStringView Ip)
{
    QList<QStringView> head, tail;
    const auto groups = [](QStringView Part, QList<QStringView> &Out) {
        if (Part.isEmpty())
            return true;
        for (QStringView g : Part.split(u':')) {
            if (g.isEmpty() || g.size() > 4)
                return false;
            Out.append(g);
        }
        return true;
    };
    const qsizetype gap = Ip.indexOf(u"::");
    const bool ok = gap >= 0 ? groups(Ip.left(gap), head) && groups(Ip.mid(gap + 2), tail) : groups(Ip, head);
    if (!ok || head.size() + tail.size() > 8 || (gap < 0 && head.size() != 8))
        return NoMacNumber;
    quint64 words[8] = {};
    for (qsizetype i = 0; i < head.size(); ++i) {
        bool digits = false;
        words[i] = head[i].toUShort(&digits, 16);
        if (!digits)
            return NoMacNumber;
    }
    for (qsizetype i = 0; i < tail.size(); ++i) {
        bool digits = false;
        words[8 - tail.size() + i] = tail[i].toUShort(&digits, 16);
        if (!digits)
            return NoMacNumber;
    }
    if ((words[5] & 0xff) != 0xff || (words[6] >> 8) != 0xfe)
        return NoMacNumber;
    return (words[4] ^ 0x0200) << 32 | (words[5] >> 8) << 24 | (words[6] & 0xff) << 16 | words[7];
}

// Digits and dots with at least one dot: the beginning or middle of an IPv4 address.
bool IsIpv4Part(const QString &Text)
{
    bool dot = false;
    for (QChar c : Text) {
        if (c == u'.')
            dot = true;
        else if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    }
    return dot;
}

// Digits and dots with a group of four digits: the switch's own MAC notation (0050.5688.0027
// or a part of it) that the device search reads as the beginning of an IP address, but that no
// IPv4 address can be.
bool IsDigitsOnlyMac(const QString &Text)
{
    if (!IsIpv4Part(Text))
        return false;
    for (QStringView group : QStringView(Text).split(u'.')) {
        if (group.size() == 4)
            return true;
    }
    return false;
}

// Digits occur in the 12 hex digits of Mac: Part holds them as a number, Digits of them.
bool MacHasDigits(quint64 Mac, quint64 Part, int Digits)
{
    const quint64 mask = (quint64(1) << (4 * Digits)) - 1;
    for (int shift = 4 * (12 - Digits); shift >= 0; shift -= 4) {
        if (((Mac >> shift) & mask) == Part)
            return true;
    }
    return false;
}

} // namespace

QString UplinkReason(TPortKey Port, const TPortDevices &Devices, const TSwitchState *State)
{
    if (IsLagKey(Port))
        return u"LAG "_s + PortToStr(Port);
    if (State) {
        if (const int lag = State->LagOf(Port); lag >= 0)
            return u"Mitglied von LAG %1"_s.arg(lag);
    }
    if (!Devices.Lldp.isEmpty())
        return u"LLDP-Nachbar "_s + Devices.Lldp.first().DisplayName();
    if (Devices.Devices.size() > UplinkDeviceLimit)
        return u"%1 MAC-Adressen"_s.arg(Devices.Devices.size());
    return {};
}

QString VerdictText(bool Uplink)
{
    return Uplink ? u"Uplink"_s : u"Endgerät-Port"_s;
}

QString TableAgeText(const QDateTime &Read, const QDateTime &Now)
{
    if (!Read.isValid())
        return u"nie gelesen"_s;
    const qint64 seconds = Read.secsTo(Now);
    if (seconds < 60)
        return u"gerade eben"_s;
    if (seconds < 3600)
        return u"vor %1 Min."_s.arg(seconds / 60);
    if (seconds < 86400)
        return u"vor %1 Std."_s.arg(seconds / 3600);
    const qint64 days = seconds / 86400;
    return days == 1 ? u"vor 1 Tag"_s : u"vor %1 Tagen"_s.arg(days);
}

TSiteDeviceIndex::TSiteDeviceIndex(const QList<TStackDeviceTables> &Stacks)
{
    FStacks.reserve(std::size_t(Stacks.size()));
    for (const TStackDeviceTables &t : Stacks) {
        const bool tables = !t.MacText.isEmpty() || !t.ArpText.isEmpty() || !t.LldpText.isEmpty();
        FStacks.push_back(TStackInfo{t.StackId, t.StackName, t.ReadTime, tables});
    }

    // Every stack's ARP table first: a MAC address learned on one stack takes its address from
    // the ARP table of another (the router's) when its own stack does not know one; the first
    // stack in site order that knows it gives it.
    QHash<quint64, std::pair<qint32, qint32>> siteIps; // MAC -> (index into FIps, stack)
    for (qsizetype s = 0; s < Stacks.size(); ++s) {
        for (const TArpAddress &a : ParseArpAddresses(Stacks[s].ArpText)) {
            const quint64 mac = MacNumber(a.Mac, true);
            for (QStringView ip : QStringView(a.Ips).tokenize(u", "_s))
                FArp.push_back(TArpIp{mac, ip.toString()});
            if (!siteIps.contains(mac)) {
                FIps.append(a.Ips);
                siteIps.insert(mac, {qint32(FIps.size() - 1), qint32(s)});
            }
        }
    }

    for (qsizetype s = 0; s < Stacks.size(); ++s) {
        const TStackDeviceTables &t = Stacks[s];
        if (!FStacks[std::size_t(s)].HasTables)
            continue;
        TDeviceMap map;
        try {
            map = ParseDevices(t.MacText, t.ArpText, t.LldpText);
        } catch (const std::exception &) {
            FStacks[std::size_t(s)].HasTables = false; // unreadable tables count as none
            continue;
        }
        TPortKeys ports = map.keys();
        std::sort(ports.begin(), ports.end());
        for (TPortKey port : ports) {
            const TPortDevices &devices = map[port];
            if (devices.Devices.isEmpty())
                continue;
            QStringList neighbors;
            for (const TLldpNeighbor &n : devices.Lldp)
                neighbors << n.DisplayName();
            FPorts.push_back(TPortInfo{int(s), port, t.State ? t.State->PortName(port) : QString(),
                                       neighbors.join(u", "_s), UplinkReason(port, devices, t.State),
                                       int(devices.Devices.size())});
            const qint32 portIndex = qint32(FPorts.size() - 1);
            // By MAC, then VLAN, so that the entries stand in the order the results are shown.
            std::vector<std::pair<quint64, const TPortDevice *>> sorted;
            sorted.reserve(std::size_t(devices.Devices.size()));
            for (const TPortDevice &d : devices.Devices)
                sorted.emplace_back(MacNumber(d.Mac, true), &d);
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) {
                return a.first != b.first ? a.first < b.first : a.second->Vlan < b.second->Vlan;
            });
            for (const auto &[mac, d] : sorted) {
                TEntry entry{portIndex, d->Vlan, -1, -1};
                if (!d->Ip.isEmpty()) {
                    FIps.append(d->Ip);
                    entry.Ip = qint32(FIps.size() - 1);
                } else if (const auto it = siteIps.constFind(mac); it != siteIps.cend()) {
                    entry.Ip = it->first;
                    entry.IpFrom = it->second;
                }
                FMacs.push_back(mac);
                FEntries.push_back(entry);
            }
        }
    }
}

QStringList TSiteDeviceIndex::StacksWithoutTables() const
{
    QStringList names;
    for (const TStackInfo &s : FStacks) {
        if (!s.HasTables)
            names << s.Name;
    }
    return names;
}

TSiteDeviceHit TSiteDeviceIndex::HitOf(std::size_t Entry) const
{
    const TEntry &e = FEntries[Entry];
    const TPortInfo &port = FPorts[std::size_t(e.Port)];
    const TStackInfo &stack = FStacks[std::size_t(port.Stack)];
    TSiteDeviceHit hit;
    hit.Stack = port.Stack;
    hit.StackId = stack.Id;
    hit.StackName = stack.Name;
    hit.Port = port.Port;
    hit.Vlan = e.Vlan;
    hit.Mac = MacNumberToText(FMacs[Entry]);
    if (e.Ip >= 0)
        hit.Ip = FIps[e.Ip];
    if (e.IpFrom >= 0)
        hit.IpFrom = FStacks[std::size_t(e.IpFrom)].Name;
    hit.PortName = port.Name;
    hit.Neighbor = port.Neighbor;
    hit.ReadTime = stack.ReadTime;
    hit.PortDevices = port.Devices;
    hit.UplinkReason = port.UplinkReason;
    return hit;
}

QList<TSiteDeviceHit> TSiteDeviceIndex::Hits(const std::vector<std::size_t> &Entries, bool EdgeFirst) const
{
    QList<TSiteDeviceHit> hits;
    hits.reserve(qsizetype(Entries.size()));
    for (std::size_t i : Entries)
        hits.append(HitOf(i));
    // The entries already stand in stack, port, MAC and VLAN order.
    if (EdgeFirst)
        std::stable_partition(hits.begin(), hits.end(), [](const TSiteDeviceHit &h) { return !h.Uplink(); });
    return hits;
}

QList<TSiteDeviceHit> TSiteDeviceIndex::Find(const QString &Text) const
{
    const TDeviceQuery q = ClassifyDeviceQuery(Text);
    if (q.IsEmpty())
        return {};
    const bool digitsOnlyMac = IsDigitsOnlyMac(q.Text);
    quint64 full = q.FullMac.isEmpty() ? NoMacNumber : MacNumber(q.FullMac, true);
    if (digitsOnlyMac && q.Hex.size() == 12)
        full = MacNumber(NormalizeMac(q.Hex), true);
    int partDigits = 0;
    quint64 part = 0;
    if ((q.MacLike || digitsOnlyMac) && full == NoMacNumber && q.Hex.size() >= 4 && q.Hex.size() <= 12) {
        partDigits = int(q.Hex.size());
        part = q.Hex.toULongLong(nullptr, 16);
    }
    // The MAC addresses behind matching IP addresses.
    std::vector<quint64> ipMacs;
    if (!q.Ip.isEmpty()) {
        for (const TArpIp &a : FArp) {
            if (a.Ip.compare(q.Ip, Qt::CaseInsensitive) == 0)
                ipMacs.push_back(a.Mac);
        }
        if (q.Ip.contains(u':')) {
            if (const quint64 mac = MacOfEui64(q.Ip); mac != NoMacNumber)
                ipMacs.push_back(mac);
        }
    } else if (!digitsOnlyMac && IsIpv4Part(q.Text)) {
        for (const TArpIp &a : FArp) {
            if (a.Ip.contains(q.Text))
                ipMacs.push_back(a.Mac);
        }
    }
    std::sort(ipMacs.begin(), ipMacs.end());
    ipMacs.erase(std::unique(ipMacs.begin(), ipMacs.end()), ipMacs.end());

    std::vector<std::size_t> found;
    const quint64 *macs = FMacs.data();
    const std::size_t count = FMacs.size();
    for (std::size_t i = 0; i < count; ++i) {
        const quint64 mac = macs[i];
        if (mac == full || (partDigits > 0 && MacHasDigits(mac, part, partDigits))
            || (!ipMacs.empty() && std::binary_search(ipMacs.cbegin(), ipMacs.cend(), mac)))
            found.push_back(i);
    }
    return Hits(found, true);
}

QList<TSiteDeviceHit> TSiteDeviceIndex::All() const
{
    std::vector<std::size_t> all(FMacs.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    return Hits(all, false);
}

QStringList SiteDeviceListLines(const TSiteDeviceIndex &Index)
{
    QStringList lines{u"stack;port;port-name;vlan;mac;ip;ip-aus-stack;lldp-nachbar;bewertung;grund;stand"_s};
    const QList<TSiteDeviceHit> hits = Index.All();
    lines.reserve(hits.size() + 1);
    for (const TSiteDeviceHit &h : hits) {
        QString ip = h.Ip;
        ip.replace(u", "_s, u" "_s);
        lines << QStringList{CsvField(h.StackName),
                             PortToStr(h.Port),
                             CsvField(h.PortName),
                             h.Vlan > 0 ? QString::number(h.Vlan) : QString(),
                             MacWithColons(h.Mac),
                             ip,
                             CsvField(h.IpFrom),
                             CsvField(h.Neighbor),
                             VerdictText(h.Uplink()),
                             CsvField(h.UplinkReason),
                             h.ReadTime.isValid() ? h.ReadTime.toString(u"dd.MM.yyyy hh:mm"_s) : QString()}
                     .join(u';');
    }
    return lines;
}

} // namespace Kelmar
