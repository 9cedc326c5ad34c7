// The port groups' rule: a configured group's VLANs over its ports' own plans.
#include "plan/grouprule.h"

#include <QSet>
#include <algorithm>

namespace Kelmar {

namespace {

// The entry of Desired for Port, appended with "leave everything" values when missing.
TDesiredPort &DesiredFor(QList<TDesiredPort> &Desired, QHash<TPortKey, qsizetype> &Index, TPortKey Port)
{
    const auto it = Index.constFind(Port);
    if (it != Index.constEnd())
        return Desired[*it];
    TDesiredPort entry;
    entry.Port = Port;
    Index.insert(Port, Desired.size());
    Desired.append(entry);
    return Desired.last();
}

TVlanIds WithoutVlan(const TVlanIds &Vids, int Vid)
{
    TVlanIds result;
    result.reserve(Vids.size());
    for (const int v : Vids)
        if (v != Vid)
            result.append(v);
    return result;
}

} // namespace

TGroupVlans GroupVlans(const TSiteGroup &Group)
{
    return TGroupVlans{Group.Untagged, WithoutVlan(Group.Tagged, Group.Untagged)};
}

TVlanIds GroupNeededVlans(const TSiteGroup &Group)
{
    TVlanIds needed = Group.Tagged;
    needed.append(Group.Untagged);
    return needed;
}

QList<TGroupOnStack> GroupsOnStack(const TSite &Site, const QString &StackId)
{
    QList<TGroupOnStack> result;
    for (const auto &g : Site.Groups) {
        if (!g->Configured())
            continue;
        TGroupOnStack entry;
        for (const TGroupMember &m : g->Members)
            if (m.StackId == StackId)
                entry.Ports.append(m.Port);
        if (entry.Ports.isEmpty())
            continue;
        entry.Group = g.get();
        entry.Vlans = GroupVlans(*g);
        result.append(std::move(entry));
    }
    return result;
}

TGroupVlans GroupVlansAsReported(const TSiteGroup &Group)
{
    TGroupVlans vlans = GroupVlans(Group);
    std::sort(vlans.Tagged.begin(), vlans.Tagged.end());
    vlans.Tagged.erase(std::unique(vlans.Tagged.begin(), vlans.Tagged.end()), vlans.Tagged.end());
    return vlans;
}

TDesiredState StackDesired(const TSite &Site, const TSiteStack &Stack, const TSwitchState &State,
                           const QHash<int, QString> *VlanNames)
{
    TDesiredState result;
    QHash<TPortKey, qsizetype> index;
    QSet<int> specified;

    for (const TPendingVlan &v : Stack.PendingVlans) {
        result.Specs.append(TVlanSpec{v.Vid, v.Name, v.Delete});
        specified.insert(v.Vid);
    }

    for (const TPendingPort &p : Stack.PendingPorts) {
        TDesiredPort &d = DesiredFor(result.Desired, index, p.Port);
        if (p.HasVlans) {
            d.Untagged = p.Untagged;
            d.Tagged = WithoutVlan(p.Tagged, p.Untagged);
            d.SetTagged = true;
        }
        if (p.HasName) {
            d.Name = p.Name;
            d.SetName = true;
        }
    }

    for (const TGroupOnStack &g : GroupsOnStack(Site, Stack.Id)) {
        for (const TPortKey port : g.Ports) {
            TDesiredPort &d = DesiredFor(result.Desired, index, port);
            d.Untagged = g.Vlans.Untagged;
            d.Tagged = g.Vlans.Tagged;
            d.SetTagged = true;
        }
        for (const int vid : GroupNeededVlans(*g.Group)) {
            if (vid == State.DefaultVlan || State.Vlans.contains(vid) || specified.contains(vid))
                continue;
            result.Specs.append(TVlanSpec{vid, VlanNames ? VlanNames->value(vid) : QString(), false});
            specified.insert(vid);
        }
    }
    return result;
}

} // namespace Kelmar
