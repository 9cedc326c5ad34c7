// Checks of a planned change that the switch accepts but that can cut the network or the
// tool's own connection: the VLAN that carries the stack's address, the VLANs its uplinks
// carry, and units the port status no longer lists. Pure functions over the parsed state and
// the planner's changes, so every preview (one stack, all stacks, the command line) asks the
// same questions.
#pragma once

#include "core/planner.h"
#include "core/switchstate.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace Kelmar {

// What the device tables say about a port, for telling uplinks from access ports.
struct TNeighborHint {
    QString Name;         // LLDP system name (or what stands for it)
    // "bridge, router": the capabilities it has enabled, else (not sent) those it supports.
    QString Capabilities;
    QString Description = {}; // its port and system descriptions, for a neighbour without capabilities
};
struct TUplinkHint {
    QList<TNeighborHint> Neighbors;
    int MacCount = 0; // addresses the MAC table shows on the port
};
using TUplinkHints = QHash<TPortKey, TUplinkHint>;

// A port with more addresses than this in the MAC table counts as an uplink.
inline constexpr int DefaultUplinkMacCount = 20;

// Why Port is an uplink; empty for an access port. One rule over all evidence, strongest first:
// - an LLDP neighbour that has bridge or router enabled ("LLDP: core-sw01 (bridge, router)");
//   the bridge of a telephone or an access point serves its own clients and does not count;
// - an LLDP neighbour without capabilities whose port or system description names a switch or
//   a router ("LLDP: mlx-core (ohne Fähigkeiten; „NetIron“ in der Beschreibung)");
// - configuration lines of the port: "dhcp snooping trust", "fast uplink-span", spanning-tree
//   roles of a link between switches ("Konfiguration: dhcp snooping trust");
// - tagged in all or nearly all VLANs of the stack: at least two tagged and four fifths of the
//   VLANs other than the default VLAN carried ("tagged in 33 von 34 VLANs"), unless LLDP shows
//   an end device there;
// - a port name that names another switch ("Portname „Uplink core-sw01“");
// - an address of the stack on the port ("Adresse des Stacks: ip address 10.20.0.17");
// - more than MacCount addresses ("35 MAC-Adressen").
// A LAG is an uplink only when it or one of its members has such evidence ("LAG"); its members
// then are too ("Mitglied von lag1").
QString UplinkReason(const TSwitchState &State, const TUplinkHints &Hints, int MacCount, TPortKey Port);
// Every piece of evidence for Port as UplinkReason weighs it, the reason first; empty for an
// access port.
QStringList UplinkEvidence(const TSwitchState &State, const TUplinkHints &Hints, int MacCount, TPortKey Port);
// Every uplink among the state's ports with its reason, by port; Evidence (optional) receives
// each uplink's evidence.
QMap<TPortKey, QString> FindUplinks(const TSwitchState &State, const TUplinkHints &Hints, int MacCount,
                                    QMap<TPortKey, QStringList> *Evidence = nullptr);

// The VLANs that carry the stack's address, each with where the address lives ("ve 99:
// 10.99.0.2", "ip address 10.0.0.5"): the VLAN of a ve with an address ("router-interface ve
// N"), a switch image's global address in its management VLAN or else the default VLAN, and
// also in each VLAN its management is restricted to ("telnet server enable vlan 20"), and a
// router image's address on an ethernet port ("ethernet 1/1/1: 10.20.0.17", "dynamic" ones
// too) in that port's untagged VLAN. An address on the management port lies outside every
// VLAN. When Host is one of these addresses only its VLANs (none for the management port) are
// the path; otherwise every VLAN with an address of the stack may be. A port that holds an
// address of the stack counts as an uplink.
QMap<int, QString> ManagementVlans(const TSwitchState &State, const QString &Host);

// Units of the configuration ("stack unit N") none of whose ports the merged port status
// lists; empty while no status is merged.
QList<int> UnreachableUnits(const TSwitchState &State);

struct TApplyCheckOptions {
    QString Host; // the address the tool connects to; empty when unknown
    TUplinkHints Hints;
    int UplinkMacCount = DefaultUplinkMacCount;
};

struct TApplyChecks {
    // "ACHTUNG: ..." lines: the change may be applied, after a second confirmation.
    QStringList Warnings;
    // Changes that must not be applied at all (ports of an unreachable unit).
    QStringList Refusals;
};

// The checks of one stack's plan: Changes and Specs as PlanChanges took and gave them.
TApplyChecks CheckPlannedChanges(const TSwitchState &State, const TPortChanges &Changes,
                                 const QList<TVlanSpec> &Specs, const TApplyCheckOptions &Options);

} // namespace Kelmar
