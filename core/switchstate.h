// The parsed VLAN and port state of one switch stack.
#pragma once

#include "core/portkeys.h"
#include "core/portstatus.h"

#include <QHash>
#include <QMap>
#include <QString>

namespace Kelmar {

struct TVlanInfo {
    QString Name;
    TKeySet Tagged;
    TKeySet Untagged;

    bool operator==(const TVlanInfo &) const = default;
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

    int UntaggedOf(TPortKey P) const;
    TVlanIds TaggedOf(TPortKey P) const;
    QString PortName(TPortKey P) const { return PortNames.value(P); }
    QString VlanName(int Vid) const;
    TPortKeys AllPorts() const;
    TVlanIds VlanIds() const;
    TPortKeys UntaggedMembers(int Vid) const;
    TPortKeys TaggedMembers(int Vid) const;

    TPortVlanIndex BuildPortVlanIndex() const;

    // Merges a "show interfaces brief" text: listed ports get their new status.
    void ApplyInterfacesBrief(const QString &Text);

    bool operator==(const TSwitchState &) const = default;
};

} // namespace Kelmar
