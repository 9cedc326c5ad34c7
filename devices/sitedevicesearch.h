// Finding a device across every stack of a site: on which ports of which stacks a MAC address
// (or the MAC address behind an IP address) was learned, and which of those ports is the
// device's own port rather than an uplink towards it. The stacks' stored tables are read once
// into an index; each search then walks plain numbers.
#pragma once

#include "core/portkeys.h"
#include "devices/portdevices.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace Kelmar {

class TSwitchState;

// One stack's stored device tables and what its configuration says about its ports.
struct TStackDeviceTables {
    QString StackId;
    QString StackName;
    QString MacText;
    QString ArpText;
    QString LldpText;
    QDateTime ReadTime;                  // invalid: the tables were never read
    const TSwitchState *State = nullptr; // port names and LAGs; null without a readable configuration
};

// A port with more devices than this counts as an uplink.
inline constexpr int UplinkDeviceLimit = 20;

// Why a port counts as an uplink: a LAG or a member of one, an LLDP neighbour, or more than
// UplinkDeviceLimit devices; empty for a port an end device is plugged into. State may be null.
QString UplinkReason(TPortKey Port, const TPortDevices &Devices, const TSwitchState *State);

// "Endgerät-Port" or "Uplink".
QString VerdictText(bool Uplink);

// How old a table read at Read is at Now: "gerade eben", "vor 5 Min.", "vor 3 Std.",
// "vor 1 Tag", "vor 4 Tagen"; "nie gelesen" when Read is invalid.
QString TableAgeText(const QDateTime &Read, const QDateTime &Now);

// One place a device was seen: a MAC table line of one stack, or an ARP line that places a
// device the MAC table does not list.
struct TSiteDeviceHit {
    int Stack = -1; // index into the stacks the index was built from
    QString StackId;
    QString StackName;
    TPortKey Port = 0;
    int Vlan = 0;      // 0 when the table gives none
    QString Mac;       // xxxx.xxxx.xxxx, lower case
    QString Ip;        // addresses joined with ", "; empty when no ARP table of the site knows the MAC
    QString IpFrom;    // name of the stack whose ARP table gave Ip when that is another stack
    QString PortName;  // from the stack's configuration
    QString Neighbor;  // the port's LLDP neighbours (display names joined with ", ")
    QDateTime ReadTime;
    int PortDevices = 0;  // devices seen at the port
    QString UplinkReason; // empty for an end device's port

    bool Uplink() const { return !UplinkReason.isEmpty(); }
};

class TSiteDeviceIndex {
public:
    TSiteDeviceIndex() = default;
    // Reads the tables of every stack once; a stack without tables contributes no entries.
    explicit TSiteDeviceIndex(const QList<TStackDeviceTables> &Stacks);

    // Every place a device matching Text was seen: end-device ports first, then uplinks, each
    // in stack order, then by port, MAC and VLAN. Text: a MAC address in any notation, a part
    // of one (four hex digits or more; dotted groups of four digits count as MAC notation, not
    // as the beginning of an IP address), or an IPv4 or IPv6 address or a part of one. An
    // IP address is resolved to its MAC address through the ARP table of any stack of the
    // site (the router's), and an IPv6 address formed from a MAC address (EUI-64) to that MAC.
    QList<TSiteDeviceHit> Find(const QString &Text) const;
    // Every entry in stack order, then by port, MAC and VLAN (the site's device list).
    QList<TSiteDeviceHit> All() const;

    int StackCount() const { return int(FStacks.size()); }
    // Names of the stacks without device tables, in stack order.
    QStringList StacksWithoutTables() const;
    qsizetype EntryCount() const { return qsizetype(FMacs.size()); }

private:
    struct TStackInfo {
        QString Id;
        QString Name;
        QDateTime ReadTime;
        bool HasTables = false;
    };
    struct TPortInfo {
        int Stack = 0;
        TPortKey Port = 0;
        QString Name;
        QString Neighbor;
        QString UplinkReason;
        int Devices = 0;
    };
    // What an entry carries besides its MAC address (kept apart: a search reads only FMacs).
    struct TEntry {
        qint32 Port;   // index into FPorts
        qint32 Vlan;
        qint32 Ip;     // index into FIps, -1 for none
        qint32 IpFrom; // stack whose ARP table gave the address, -1 for the entry's own
    };
    // One address of one stack's ARP table.
    struct TArpIp {
        quint64 Mac;
        QString Ip;
    };

    TSiteDeviceHit HitOf(std::size_t Entry) const;
    QList<TSiteDeviceHit> Hits(const std::vector<std::size_t> &Entries, bool EdgeFirst) const;

    std::vector<TStackInfo> FStacks;
    std::vector<TPortInfo> FPorts;
    std::vector<quint64> FMacs; // one per entry
    std::vector<TEntry> FEntries;
    QStringList FIps;
    std::vector<TArpIp> FArp; // every address of every stack's ARP table
};

// The site's device list as CSV lines (header first): one line per MAC address per port per
// stack, every text cell kept to one field (CsvField).
QStringList SiteDeviceListLines(const TSiteDeviceIndex &Index);

} // namespace Kelmar
