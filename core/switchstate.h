// The parsed VLAN and port state of one switch stack.
#pragma once

#include "core/portkeys.h"
#include "core/portstatus.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Kelmar {

struct TVlanInfo {
    QString Name;
    TKeySet Tagged;
    TKeySet Untagged;
    // The block's other lines as written, trimmed: "router-interface ve 99",
    // "spanning-tree 802-1w", "multicast passive", "management-vlan", ...
    QStringList Lines = {};

    bool operator==(const TVlanInfo &) const = default;
};

// A link aggregation group as its "lag NAME dynamic|static|keep-alive id N" block defines it.
struct TLagInfo {
    int Number = 0;
    QString Name;             // without quotes
    TPortKeys Ports;          // member ports, ascending
    TPortKey PrimaryPort = 0; // 0 when the block names none
    // Older firmware activates a LAG with "deploy"; newer firmware has no such step, and
    // every LAG of its configurations counts as deployed.
    bool Deployed = false;
    // Older firmware's LAGs: VLAN blocks name the member ports, never "lag N"; the LAG's
    // VLANs are those of its primary port, and its members' lines carry them.
    bool MembersCarryVlans = false;

    bool operator==(const TLagInfo &) const = default;
};

// Untagged and tagged VLANs of every member port, built in one pass over the VLANs,
// for callers that ask about many ports at once.
struct TPortVlanIndex {
    QHash<TPortKey, int> Untagged; // only VLANs other than the default VLAN
    QHash<TPortKey, TVlanIds> Tagged; // ascending
};

class TSwitchState {
public:
    int DefaultVlan = 1;
    QMap<int, TVlanInfo> Vlans;
    QHash<TPortKey, QString> PortNames;
    TKeySet KnownPorts;
    TPortStatusMap PortStatus;
    QMap<int, QString> UnitModels; // stack unit -> model in upper case, empty when unknown

    QMap<int, TLagInfo> Lags;       // by LAG number
    QHash<TPortKey, int> LagOfPort; // member port -> LAG number
    // Ports in dual mode -> the VLAN they carry untagged beside their tagged VLANs. The reader
    // has already moved such a port from that VLAN's Tagged set into its Untagged set.
    QHash<TPortKey, int> DualMode;
    // Ports taken out of the default VLAN by "no untagged": without another untagged VLAN
    // they carry only tagged VLANs, and UntaggedOf reports 0 for them.
    TKeySet NoUntagged;

    // Where the stack's own addresses live, as the configuration says. "interface ve N"
    // blocks: ve number -> their "ip address" values (without mask).
    QMap<int, QStringList> VeAddresses;
    // ve number -> every line of its "interface ve N" block, trimmed ("ip address 10.99.0.3
    // 255.255.255.0", "ip access-group 110 in").
    QMap<int, QStringList> VeLines;
    // ve number -> the VLAN whose block holds "router-interface ve N".
    QMap<int, int> VeVlans;
    // A switch image's global "ip address" and the VLAN whose block holds "management-vlan"
    // (0: none, the address then lives in the default VLAN).
    QString GlobalAddress;
    int ManagementVlan = 0;
    // A switch image's management restricted to VLANs ("telnet server enable vlan 20",
    // "snmp-server enable vlan 20"): VLAN -> those lines.
    QMap<int, QStringList> ManagementAccessVlans;
    // "ip address" values under "interface ethernet" stanzas of a router image, "… dynamic"
    // (from DHCP) included: the stack's address on a routed port.
    QHash<TPortKey, QStringList> PortAddresses;
    // "ip address" values of "interface management 1", the out-of-band port outside every VLAN.
    QStringList ManagementPortAddresses;
    // Configuration lines that say a port faces another switch ("dhcp snooping trust",
    // "fast uplink-span", "spanning-tree 802-1w admin-pt2pt-mac", "spanning-tree root-protect").
    QHash<TPortKey, QStringList> UplinkLines;

    // The VLAN P carries untagged: another VLAN than the default one when there is one,
    // else 0 for a port without untagged VLAN (NoUntagged), else DefaultVlan.
    int UntaggedOf(TPortKey P) const;
    // The same answer from an index built by BuildPortVlanIndex.
    int UntaggedOf(const TPortVlanIndex &Index, TPortKey P) const
    {
        return Index.Untagged.value(P, NoUntagged.Has(P) ? 0 : DefaultVlan);
    }
    TVlanIds TaggedOf(TPortKey P) const;
    QString PortName(TPortKey P) const { return PortNames.value(P); }
    QString VlanName(int Vid) const;
    TPortKeys AllPorts() const;
    TVlanIds VlanIds() const;
    TPortKeys UntaggedMembers(int Vid) const;
    TPortKeys TaggedMembers(int Vid) const;

    // The LAG number of a member port; -1 when P is no member of a LAG.
    int LagOf(TPortKey P) const { return LagOfPort.value(P, -1); }
    bool IsDualMode(TPortKey P) const { return DualMode.contains(P); }
    // The LAG of a LAG key whose members carry its VLANs (older firmware); null otherwise.
    const TLagInfo *MemberVlanLag(TPortKey P) const;
    // The port whose VLAN memberships are P's: the primary port (else the first member) of
    // such a LAG, P itself for every other port.
    TPortKey VlanPortOf(TPortKey P) const;

    // Untagged lists only VLANs other than the default VLAN, as the planner compares them.
    TPortVlanIndex BuildPortVlanIndex() const;

    // Merges a "show interfaces brief" text: listed ports get their new status.
    void ApplyInterfacesBrief(const QString &Text);

    bool operator==(const TSwitchState &) const = default;
};

} // namespace Kelmar
