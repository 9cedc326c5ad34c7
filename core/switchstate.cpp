// The parsed VLAN and port state of one switch stack.
#include "core/switchstate.h"

#include <algorithm>

namespace Kelmar {

const TLagInfo *TSwitchState::MemberVlanLag(TPortKey P) const
{
    if (!IsLagKey(P) || Lags.isEmpty())
        return nullptr;
    const auto it = Lags.constFind(int(P - LagKeyBase));
    return it != Lags.cend() && it->MembersCarryVlans && !it->Ports.isEmpty() ? &*it : nullptr;
}

TPortKey TSwitchState::VlanPortOf(TPortKey P) const
{
    const TLagInfo *lag = MemberVlanLag(P);
    if (!lag)
        return P;
    return lag->PrimaryPort != 0 && lag->Ports.contains(lag->PrimaryPort) ? lag->PrimaryPort : lag->Ports.front();
}

int TSwitchState::UntaggedOf(TPortKey Port) const
{
    const TPortKey P = VlanPortOf(Port);
    for (auto it = Vlans.cbegin(); it != Vlans.cend(); ++it)
        if (it.key() != DefaultVlan && it.value().Untagged.Has(P))
            return it.key();
    return NoUntagged.Has(P) ? 0 : DefaultVlan;
}

TVlanIds TSwitchState::TaggedOf(TPortKey Port) const
{
    const TPortKey P = VlanPortOf(Port);
    TVlanIds result;
    for (auto it = Vlans.cbegin(); it != Vlans.cend(); ++it) // QMap iterates ascending
        if (it.value().Tagged.Has(P))
            result.append(it.key());
    return result;
}

QString TSwitchState::VlanName(int Vid) const
{
    const auto it = Vlans.constFind(Vid);
    return it == Vlans.cend() ? QString() : it->Name;
}

TPortKeys TSwitchState::AllPorts() const
{
    TKeySet all = KnownPorts;
    for (auto it = PortNames.cbegin(); it != PortNames.cend(); ++it)
        all.Include(it.key());
    return all.Sorted();
}

TVlanIds TSwitchState::VlanIds() const
{
    TVlanIds ids = Vlans.keys();
    if (!Vlans.contains(DefaultVlan)) {
        ids.append(DefaultVlan);
        std::sort(ids.begin(), ids.end());
    }
    return ids;
}

TPortKeys TSwitchState::UntaggedMembers(int Vid) const
{
    const TPortVlanIndex index = BuildPortVlanIndex();
    TPortKeys result;
    for (TPortKey p : AllPorts())
        if (UntaggedOf(index, p) == Vid)
            result.append(p);
    return result;
}

TPortKeys TSwitchState::TaggedMembers(int Vid) const
{
    const auto it = Vlans.constFind(Vid);
    return it == Vlans.cend() ? TPortKeys() : it->Tagged.Sorted();
}

TPortVlanIndex TSwitchState::BuildPortVlanIndex() const
{
    TPortVlanIndex index;
    for (auto it = Vlans.cbegin(); it != Vlans.cend(); ++it) {
        if (it.key() != DefaultVlan)
            for (TPortKey p : it.value().Untagged)
                { if (!index.Untagged.contains(p)) index.Untagged.insert(p, it.key()); } // the lowest VLAN, as UntaggedOf reports
        for (TPortKey p : it.value().Tagged)
            index.Tagged[p].append(it.key());
    }
    for (const TLagInfo &lag : Lags) {
        const TPortKey key = LagKeyBase + lag.Number;
        if (const TPortKey from = VlanPortOf(key); from != key) {
            if (const auto u = index.Untagged.constFind(from); u != index.Untagged.cend())
                index.Untagged.insert(key, *u);
            if (const auto t = index.Tagged.constFind(from); t != index.Tagged.cend())
                index.Tagged.insert(key, *t);
        }
    }
    return index;
}

void TSwitchState::ApplyInterfacesBrief(const QString &Text)
{
    const TPortStatusMap parsed = ParseInterfacesBrief(Text);
    for (auto it = parsed.cbegin(); it != parsed.cend(); ++it) {
        KnownPorts.Include(it.key());
        PortStatus.insert(it.key(), it.value());
    }
}

} // namespace Kelmar
