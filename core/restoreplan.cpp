// Returning a stack to a backup.
#include "core/restoreplan.h"

#include <QRegularExpression>
#include <QSet>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// The units the backup shows: those of its stack lines and those of the ports it names.
QSet<qint64> UnitsOf(const TSwitchState &State)
{
    QSet<qint64> units;
    for (auto it = State.UnitModels.cbegin(); it != State.UnitModels.cend(); ++it)
        units.insert(it.key());
    for (TPortKey p : State.AllPorts())
        if (!IsLagKey(p))
            units.insert(UnitOfKey(p));
    return units;
}

// The lines a VLAN that comes back had in the backup: its ve and spanning-tree lines go to
// Lines; what hangs on them and the tool does not manage is named, line by line, in NotRestored.
void BackupVlanLines(const TSwitchState &Backup, const TSwitchState &Current, int Vid, QStringList &Lines,
                     QStringList &NotRestored)
{
    static const QRegularExpression routerInterface(u"^router-interface\\s+ve\\s+(\\d{1,4})$"_s,
                                                    QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression spanningTree(u"^(?:no\\s+)?spanning-tree(?:\\s+[0-9A-Za-z-]+)*$"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
    const auto notRestored = [&](const QString &Line, const QString &Why) {
        NotRestored.append(u"VLAN %1: „%2“ wird nicht wiederhergestellt – %3"_s.arg(Vid).arg(Line, Why));
    };
    for (const QString &raw : Backup.Vlans.value(Vid).Lines) {
        const QString line = raw.simplified();
        if (const auto m = routerInterface.match(line); m.hasMatch()) {
            const int ve = m.captured(1).toInt();
            if (const int owner = Current.VeVlans.value(ve, Vid); owner != Vid) {
                notRestored(line, u"ve %1 gehört jetzt zu VLAN %2"_s.arg(ve).arg(owner));
                continue;
            }
            Lines.append(u"router-interface ve %1"_s.arg(ve));
            // The ve's own lines (its address, access lists) stay as the switch holds them now.
            const QStringList now = Current.VeLines.value(ve);
            for (const QString &veLine : Backup.VeLines.value(ve))
                if (!now.contains(veLine))
                    notRestored(veLine, u"die Zeile von „interface ve %1“ setzt das Programm nicht"_s.arg(ve));
        } else if (spanningTree.match(line).hasMatch()) {
            Lines.append(line);
        } else {
            notRestored(line, u"diese Zeile des VLANs setzt das Programm nicht"_s);
        }
    }
}

} // namespace

TRestorePlan PlanRestore(const TSwitchState &Backup, const TSwitchState &Current)
{
    TRestorePlan plan;
    const int D = Current.DefaultVlan;

    for (auto it = Backup.Vlans.cbegin(); it != Backup.Vlans.cend(); ++it) {
        const int vid = it.key();
        const QString &name = it->Name;
        if (!Current.Vlans.contains(vid) && vid != D) {
            TVlanSpec spec{vid, name, false, {}};
            BackupVlanLines(Backup, Current, vid, spec.Lines, plan.NotRestored);
            plan.Specs.append(spec);
        } else if (name != Current.VlanName(vid)) {
            if (name.isEmpty())
                plan.NotRestored.append(u"VLAN %1: Der Name \"%2\" kann nicht entfernt werden (in der Sicherung ohne "
                                        u"Namen)"_s.arg(vid).arg(Current.VlanName(vid)));
            else
                plan.Specs.append(TVlanSpec{vid, name, false});
        }
    }
    for (auto it = Current.Vlans.cbegin(); it != Current.Vlans.cend(); ++it) {
        const int vid = it.key();
        if (!Backup.Vlans.contains(vid) && vid != D && vid != Backup.DefaultVlan)
            plan.Specs.append(TVlanSpec{vid, QString(), true});
    }

    for (auto it = Backup.Lags.cbegin(); it != Backup.Lags.cend(); ++it)
        if (!Current.Lags.contains(it.key()))
            plan.NotRestored.append(u"lag%1: Die LAG gibt es auf dem Switch nicht mehr – LAGs werden nicht angelegt"_s.arg(
                it.key()));

    // A port counts when both states know its unit (or LAG): ports the switch does not list
    // are in the default VLAN, ports of units that came or went cannot be returned.
    const QSet<qint64> backupUnits = UnitsOf(Backup);
    const QSet<qint64> currentUnits = UnitsOf(Current);
    const auto knows = [](const TSwitchState &State, const QSet<qint64> &Units, TPortKey Port) {
        return IsLagKey(Port) ? State.KnownPorts.Has(Port) || State.Lags.contains(int(Port - LagKeyBase))
                              : Units.contains(UnitOfKey(Port));
    };
    TKeySet candidates = Current.KnownPorts;
    for (TPortKey port : Backup.AllPorts())
        candidates.Include(port);
    for (auto it = Current.PortNames.cbegin(); it != Current.PortNames.cend(); ++it)
        candidates.Include(it.key());
    const TPortVlanIndex backup = Backup.BuildPortVlanIndex();
    const TPortVlanIndex current = Current.BuildPortVlanIndex();
    QList<TDesiredPort> wishes;
    for (TPortKey port : candidates.Sorted()) {
        if (!knows(Backup, backupUnits, port) || !knows(Current, currentUnits, port))
            continue;
        const int untagged = Backup.UntaggedOf(backup, port);
        const TVlanIds tagged = backup.Tagged.value(port);
        const QString name = Backup.PortName(port);
        const int currentUntagged = Current.UntaggedOf(current, port);
        if (untagged == currentUntagged && tagged == current.Tagged.value(port) && name == Current.PortName(port))
            continue;
        if (untagged == 0 && currentUntagged != 0) {
            // The planner keeps a port's untagged VLAN or moves it; it never takes a port out of all.
            plan.NotRestored.append(u"%1: In der Sicherung ohne Untagged-VLAN – das kann nicht geplant werden"_s.arg(
                PortToStr(port)));
            continue;
        }
        TDesiredPort wish;
        wish.Port = port;
        wish.Untagged = untagged;
        wish.Tagged = tagged;
        wish.SetTagged = true;
        wish.Name = name;
        wish.SetName = name != Current.PortName(port);
        wishes.append(wish);
    }
    QList<TDesiredPort> kept;
    plan.Desired = RefuseLockedPortChanges(Current, wishes, plan.NotRestored, kept) ? kept : wishes;
    return plan;
}

} // namespace Kelmar
