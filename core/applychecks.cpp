// Checks of a planned change: management path, uplinks, unreachable units.
#include "core/applychecks.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// A neighbour that announces bridge or router capability. Telephones and access points
// announce "bridge" too: their bridge serves the PC behind the phone or the wireless clients,
// so they remain end devices.
bool AnnouncesSwitching(const QString &Capabilities)
{
    bool switching = false;
    for (const QStringView word : QStringView(Capabilities).split(u',', Qt::SkipEmptyParts)) {
        const QStringView w = word.trimmed();
        if (w.compare(u"telephone"_s, Qt::CaseInsensitive) == 0
            || w.compare(u"WLAN access point"_s, Qt::CaseInsensitive) == 0)
            return false;
        switching = switching || w.compare(u"bridge"_s, Qt::CaseInsensitive) == 0
            || w.compare(u"router"_s, Qt::CaseInsensitive) == 0;
    }
    return switching;
}

bool SameAddress(const QString &Host, const QString &Address)
{
    return !Host.isEmpty() && Host.compare(Address, Qt::CaseInsensitive) == 0;
}

QString UntaggedText(int Vid)
{
    return Vid > 0 ? QString::number(Vid) : u"(nur tagged)"_s;
}

// The stack's VLANs per port as they will be once the plan is applied.
class TPlannedVlans {
public:
    TPlannedVlans(const TSwitchState &State, const TPortChanges &Changes, const QSet<int> &Deleted)
        : FState(State), FIndex(State.BuildPortVlanIndex()), FDeleted(Deleted)
    {
        for (const TPortChange &change : Changes) {
            FChanged.insert(change.Port, &change);
            // An older firmware's LAG changes on its members' lines.
            if (const TLagInfo *lag = State.MemberVlanLag(change.Port))
                for (TPortKey member : lag->Ports)
                    FChanged.insert(member, &change);
        }
    }

    int Untagged(TPortKey Port) const
    {
        int vid;
        if (const TPortChange *change = FChanged.value(Port)) {
            // The planner counts a port without untagged VLAN as in the default VLAN.
            vid = change->NewUntagged == change->OldUntagged && FState.NoUntagged.Has(Port) ? 0
                                                                                             : change->NewUntagged;
        } else {
            vid = FState.UntaggedOf(FIndex, Port);
        }
        // "no vlan N" moves the VLAN's untagged ports back into the default VLAN.
        return FDeleted.contains(vid) ? FState.DefaultVlan : vid;
    }

    bool Carries(TPortKey Port, int Vid) const
    {
        if (FDeleted.contains(Vid))
            return false;
        if (Untagged(Port) == Vid)
            return true;
        const TPortChange *change = FChanged.value(Port);
        const TVlanIds &tagged = change ? change->NewTagged : FIndex.Tagged.value(Port);
        return tagged.contains(Vid);
    }

private:
    const TSwitchState &FState;
    const TPortVlanIndex FIndex;
    const QSet<int> &FDeleted;
    QHash<TPortKey, const TPortChange *> FChanged;
};

// How a port carries Vid: 'u' untagged, 't' tagged, 0 not at all.
char Mode(int Untagged, const TVlanIds &Tagged, int Vid)
{
    return Untagged == Vid ? 'u' : (Tagged.contains(Vid) ? 't' : 0);
}

// VLANs the change adds to the port, and those it takes away.
TVlanIds AddedVlans(const TPortChange &C)
{
    TVlanIds added;
    if (C.NewUntagged != C.OldUntagged && C.NewUntagged > 0 && !C.OldTagged.contains(C.NewUntagged))
        added.append(C.NewUntagged);
    for (int v : C.NewTagged)
        if (!C.OldTagged.contains(v) && v != C.OldUntagged)
            added.append(v);
    return added;
}

TVlanIds RemovedVlans(const TPortChange &C)
{
    TVlanIds removed;
    if (C.NewUntagged != C.OldUntagged && C.OldUntagged > 0 && !C.NewTagged.contains(C.OldUntagged))
        removed.append(C.OldUntagged);
    for (int v : C.OldTagged)
        if (!C.NewTagged.contains(v) && v != C.NewUntagged)
            removed.append(v);
    return removed;
}

} // namespace

namespace {

// An end device's LLDP: a telephone or an access point, whose bridge serves its own clients.
bool AnnouncesEndDevice(const QString &Capabilities)
{
    for (const QStringView word : QStringView(Capabilities).split(u',', Qt::SkipEmptyParts)) {
        const QStringView w = word.trimmed();
        if (w.compare(u"telephone"_s, Qt::CaseInsensitive) == 0
            || w.compare(u"WLAN access point"_s, Qt::CaseInsensitive) == 0
            || w.compare(u"station"_s, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The word of an LLDP port or system description that names network gear ("NetIron" of
// "Brocade NetIron MLX", "Switch", a switch port such as "TenGigabitEthernet1"); empty if none.
QString SwitchOrRouterWord(const QString &Text)
{
    static const QRegularExpression gear(
        u"\\b(?:switch(?:ing)?|router|routing|fastiron|netiron|mlx[a-z0-9]*|icx\\s?\\d+|fcx\\d*|catalyst|nexus"
        u"|ios(?:-xe|-xr)?|nx-os|junos|procurve|arubaos|aos-cx|comware|vrp|routeros|edgeswitch|fortiswitch"
        u"|fortigate|extremexos|exos|powerconnect|os10)\\b"
        u"|\\b(?:ten|twentyfive|forty|hundred)?gigabit\\s?ethernet\\s?\\d|\\bethernet\\s?\\d+/\\d+"_s,
        QRegularExpression::CaseInsensitiveOption);
    return Text.isEmpty() ? QString() : gear.match(Text).captured(0);
}

// A port name that names another switch: "Uplink core-sw01", "trunk to core", "Verteiler OG".
bool NamesAnotherSwitch(const QString &Name)
{
    static const QRegularExpression other(
        u"\\b(?:uplink|trunk|core|backbone|verteiler|distribution|switch|icx\\d*)\\b|[a-z0-9]-sw\\d*\\b|\\bsw-?\\d+\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    return !Name.isEmpty() && other.match(Name).hasMatch();
}

// The rule of UplinkReason over one state, with what it needs for every port built once.
class TUplinkJudge {
public:
    TUplinkJudge(const TSwitchState &State, const TUplinkHints &Hints, int MacCount)
        : FState(State), FHints(Hints), FMacCount(MacCount), FIndex(State.BuildPortVlanIndex())
    {
        for (int vid : State.VlanIds())
            FVlans += vid != State.DefaultVlan ? 1 : 0;
    }

    QStringList Evidence(TPortKey Port) const
    {
        if (IsLagKey(Port)) {
            QStringList evidence = LagEvidence(Port);
            if (!evidence.isEmpty())
                evidence.prepend(u"LAG"_s);
            return evidence;
        }
        if (const int lag = FState.LagOf(Port); lag >= 0) {
            if (LagEvidence(LagKeyBase + lag).isEmpty())
                return {};
            QStringList evidence = Own(Port);
            evidence.prepend(u"Mitglied von lag%1"_s.arg(lag));
            return evidence;
        }
        return Own(Port);
    }

private:
    // The LAG's own evidence and that of its members, each named by its port.
    QStringList LagEvidence(TPortKey Lag) const
    {
        QStringList evidence = Own(Lag);
        const auto lag = FState.Lags.constFind(int(Lag - LagKeyBase));
        if (lag != FState.Lags.cend())
            for (TPortKey member : lag->Ports)
                for (const QString &e : Own(member))
                    evidence.append(PortToStr(member) + u": "_s + e);
        return evidence;
    }

    QStringList Own(TPortKey Port) const
    {
        QStringList evidence;
        bool endDevice = false;
        const auto hint = FHints.constFind(Port);
        if (hint != FHints.cend()) {
            for (const TNeighborHint &n : hint->Neighbors) {
                if (AnnouncesSwitching(n.Capabilities))
                    evidence.append(u"LLDP: %1 (%2)"_s.arg(n.Name, n.Capabilities));
                else if (const QString word = n.Capabilities.trimmed().isEmpty() ? SwitchOrRouterWord(n.Description)
                                                                                    : QString();
                         !word.isEmpty())
                    evidence.append(u"LLDP: %1 (ohne Fähigkeiten; „%2“ in der Beschreibung)"_s.arg(n.Name, word));
                endDevice = endDevice || AnnouncesEndDevice(n.Capabilities);
            }
        }
        for (const QString &line : FState.UplinkLines.value(Port))
            evidence.append(u"Konfiguration: "_s + line);
        // The stack is reached through the port that holds its address.
        for (const QString &address : FState.PortAddresses.value(Port))
            evidence.append(u"Adresse des Stacks: ip address %1"_s.arg(address));
        if (!endDevice && FVlans >= 2) {
            const TVlanIds tagged = FIndex.Tagged.value(Port);
            const int untagged = FState.UntaggedOf(FIndex, Port);
            const int carried = int(tagged.size()) + (untagged > 0 && untagged != FState.DefaultVlan ? 1 : 0);
            if (tagged.size() >= 2 && carried * 5 >= FVlans * 4)
                evidence.append(u"tagged in %1 von %2 VLANs"_s.arg(carried).arg(FVlans));
        }
        if (const QString name = FState.PortName(Port); !endDevice && NamesAnotherSwitch(name))
            evidence.append(u"Portname „%1“"_s.arg(name));
        if (hint != FHints.cend() && hint->MacCount > FMacCount)
            evidence.append(u"%1 MAC-Adressen"_s.arg(hint->MacCount));
        return evidence;
    }

    const TSwitchState &FState;
    const TUplinkHints &FHints;
    const int FMacCount;
    const TPortVlanIndex FIndex;
    int FVlans = 0; // VLANs other than the default VLAN
};

} // namespace

QStringList UplinkEvidence(const TSwitchState &State, const TUplinkHints &Hints, int MacCount, TPortKey Port)
{
    return TUplinkJudge(State, Hints, MacCount).Evidence(Port);
}

QString UplinkReason(const TSwitchState &State, const TUplinkHints &Hints, int MacCount, TPortKey Port)
{
    const QStringList evidence = UplinkEvidence(State, Hints, MacCount, Port);
    return evidence.isEmpty() ? QString() : evidence.front();
}

QMap<TPortKey, QString> FindUplinks(const TSwitchState &State, const TUplinkHints &Hints, int MacCount,
                                    QMap<TPortKey, QStringList> *Evidence)
{
    const TUplinkJudge judge(State, Hints, MacCount);
    QMap<TPortKey, QString> uplinks;
    for (TPortKey p : State.AllPorts()) {
        QStringList evidence = judge.Evidence(p);
        if (evidence.isEmpty())
            continue;
        uplinks.insert(p, evidence.front());
        if (Evidence)
            Evidence->insert(p, std::move(evidence));
    }
    return uplinks;
}

QMap<int, QString> ManagementVlans(const TSwitchState &State, const QString &Host)
{
    const QString host = Host.trimmed();
    for (const QString &a : State.ManagementPortAddresses)
        if (SameAddress(host, a))
            return {};

    struct TCandidate {
        int Vlan;
        QString Address;
        QString Where;
    };
    QList<TCandidate> candidates;
    for (auto it = State.VeAddresses.cbegin(); it != State.VeAddresses.cend(); ++it) {
        // A ve that no VLAN names carries nothing; its address reaches the stack by no VLAN.
        const int vlan = State.VeVlans.value(it.key());
        for (const QString &a : it.value())
            candidates.append({vlan, a, u"ve %1: %2"_s.arg(it.key()).arg(a)});
    }
    if (!State.GlobalAddress.isEmpty()) {
        candidates.append({State.ManagementVlan > 0 ? State.ManagementVlan : State.DefaultVlan, State.GlobalAddress,
                           u"ip address %1"_s.arg(State.GlobalAddress)});
        // Management restricted to a VLAN reaches the address through that VLAN too.
        for (auto it = State.ManagementAccessVlans.cbegin(); it != State.ManagementAccessVlans.cend(); ++it)
            candidates.append({it.key(), State.GlobalAddress,
                               u"ip address %1, %2"_s.arg(State.GlobalAddress, it->join(u", "_s))});
    }
    // A router image's address on a routed ethernet port, from DHCP ("dynamic") or not.
    for (auto it = State.PortAddresses.cbegin(); it != State.PortAddresses.cend(); ++it)
        for (const QString &a : it.value())
            candidates.append({State.UntaggedOf(it.key()), a, u"ethernet %1: %2"_s.arg(PortToStr(it.key()), a)});

    QMap<int, QString> vlans;
    bool hostFound = false;
    for (const TCandidate &c : std::as_const(candidates)) {
        if (!SameAddress(host, c.Address))
            continue;
        hostFound = true;
        if (c.Vlan > 0)
            vlans.insert(c.Vlan, c.Where);
    }
    if (hostFound)
        return vlans;
    for (const TCandidate &c : std::as_const(candidates)) {
        if (c.Vlan < 1)
            continue;
        QString &where = vlans[c.Vlan];
        where += (where.isEmpty() ? QString() : u", "_s) + c.Where;
    }
    return vlans;
}

QList<int> UnreachableUnits(const TSwitchState &State)
{
    if (State.PortStatus.isEmpty())
        return {};
    QSet<int> listed;
    for (auto it = State.PortStatus.cbegin(); it != State.PortStatus.cend(); ++it)
        if (!IsLagKey(it.key()))
            listed.insert(int(UnitOfKey(it.key())));
    QList<int> missing;
    for (auto it = State.UnitModels.cbegin(); it != State.UnitModels.cend(); ++it)
        if (it.key() >= 1 && !listed.contains(it.key()))
            missing.append(it.key());
    return missing;
}

TApplyChecks CheckPlannedChanges(const TSwitchState &State, const TPortChanges &Changes,
                                 const QList<TVlanSpec> &Specs, const TApplyCheckOptions &Options)
{
    TApplyChecks checks;
    const int D = State.DefaultVlan;

    // Ports of units the status no longer lists: the switch would take the lines for a unit
    // that is gone and drop them, or apply them when it comes back unseen.
    const QList<int> unreachable = UnreachableUnits(State);
    for (int unit : unreachable) {
        TPortKeys touched;
        for (const TPortChange &c : Changes) {
            if (!IsLagKey(c.Port) && UnitOfKey(c.Port) == unit)
                touched.append(c.Port);
            // An older firmware's LAG is changed on its members' lines.
            if (const TLagInfo *lag = State.MemberVlanLag(c.Port))
                for (TPortKey member : lag->Ports)
                    if (UnitOfKey(member) == unit)
                        touched.append(member);
        }
        if (!touched.isEmpty()) {
            std::sort(touched.begin(), touched.end());
            checks.Refusals.append(u"Switch %1 ist nicht erreichbar (keine Ports im Port-Status) – Änderungen an "
                                   u"%2 werden nicht geplant"_s.arg(unit).arg(PortListToText(touched)));
        }
    }

    QSet<int> deleted;
    for (const TVlanSpec &spec : Specs)
        if (spec.Delete && spec.Vid != D && State.Vlans.contains(spec.Vid))
            deleted.insert(spec.Vid);

    const QMap<TPortKey, QString> uplinks = FindUplinks(State, Options.Hints, Options.UplinkMacCount);
    const TPlannedVlans planned(State, Changes, deleted);

    // The management path.
    const QMap<int, QString> management = ManagementVlans(State, Options.Host);
    const auto addressOf = [&](int Vid) {
        return u"ACHTUNG: VLAN %1 trägt die Adresse des Stacks (%2) – "_s.arg(Vid).arg(management.value(Vid));
    };
    for (int vid : management.keys())
        if (deleted.contains(vid))
            checks.Warnings.append(addressOf(vid) + u"es zu löschen kann die Verbindung zum Stack trennen."_s);
    for (const TPortChange &c : Changes) {
        if (!uplinks.contains(c.Port))
            continue;
        for (auto it = management.cbegin(); it != management.cend(); ++it) {
            const int vid = it.key();
            if (deleted.contains(vid))
                continue;
            const char before = Mode(c.OldUntagged, c.OldTagged, vid);
            const char after = Mode(c.NewUntagged, c.NewTagged, vid);
            if (before == after || before == 0)
                continue;
            const QString port = PortToStr(c.Port);
            if (after == 0)
                checks.Warnings.append(addressOf(vid)
                                       + u"es vom Uplink %1 zu entfernen kann die Verbindung zum Stack trennen."_s.arg(port));
            else
                checks.Warnings.append(addressOf(vid)
                                       + u"das untagged VLAN des Uplinks %1 von %2 auf %3 zu ändern kann die Verbindung "
                                         u"zum Stack trennen."_s.arg(port, UntaggedText(c.OldUntagged),
                                                                     UntaggedText(c.NewUntagged)));
        }
    }

    // Uplink consistency. The default VLAN is left out: ports without a VLAN of their own sit
    // in it, and it is where unused ports are parked.
    const TPortKeys allPorts = State.AllPorts();
    const auto accessUsers = [&](int Vid) {
        TPortKeys users;
        for (TPortKey p : allPorts)
            if (!uplinks.contains(p) && planned.Carries(p, Vid))
                users.append(p);
        return users;
    };
    for (const TPortChange &c : Changes) {
        if (!uplinks.contains(c.Port))
            continue;
        for (int vid : RemovedVlans(c)) {
            if (vid == D || deleted.contains(vid))
                continue;
            if (const TPortKeys users = accessUsers(vid); !users.isEmpty())
                checks.Warnings.append(u"ACHTUNG: VLAN %1 wird vom Uplink %2 entfernt, aber die Ports %3 nutzen es noch."_s
                                           .arg(vid)
                                           .arg(PortToStr(c.Port), PortListToText(users)));
        }
    }
    if (!uplinks.isEmpty()) {
        QMap<int, TPortKeys> added; // VLAN -> access ports it is planned on
        for (const TPortChange &c : Changes) {
            if (uplinks.contains(c.Port))
                continue;
            for (int vid : AddedVlans(c))
                if (vid != D && !deleted.contains(vid))
                    added[vid].append(c.Port);
        }
        for (auto it = added.begin(); it != added.end(); ++it) {
            const int vid = it.key();
            const bool carried = std::any_of(uplinks.keyBegin(), uplinks.keyEnd(),
                                             [&](TPortKey p) { return planned.Carries(p, vid); });
            if (carried)
                continue;
            std::sort(it->begin(), it->end());
            checks.Warnings.append(u"ACHTUNG: VLAN %1 wird auf den Ports %2 geplant, aber kein Uplink des Stacks führt es."_s
                                       .arg(vid)
                                       .arg(PortListToText(*it)));
        }
    }
    return checks;
}

} // namespace Kelmar
