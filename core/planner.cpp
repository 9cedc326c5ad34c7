// The change planner: wishes per port and per VLAN become FastIron configuration lines.
#include "core/planner.h"

#include "core/namerules.h"
#include "core/switchcli.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <utility>
#include <vector>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

// Member ranges per configuration line: longer lines are refused by some firmware.
constexpr int RangesPerLine = 3;

// (VLAN, port) pairs gathered while walking the wishes, sorted once when all are in: on a large
// stack this is far cheaper than a set per VLAN, and the ports of each VLAN come out ascending.
class TMemberPairs {
public:
    void Add(int Vid, TPortKey Port) { FPairs.emplace_back(Vid, Port); }
    void Finish()
    {
        if (FPairs.empty())
            return;
        // A counting sort by VLAN (the ids span a small range) keeps this linear on a large
        // stack; each VLAN's ports arrive in the order of the wishes, mostly ascending already.
        const auto [lowest, highest] = std::minmax_element(
            FPairs.cbegin(), FPairs.cend(), [](const auto &a, const auto &b) { return a.first < b.first; });
        const qint64 low = lowest->first;
        const qint64 span = qint64(highest->first) - low + 1;
        if (span > qint64(FPairs.size()) + 4096) {
            std::sort(FPairs.begin(), FPairs.end());
            FPairs.erase(std::unique(FPairs.begin(), FPairs.end()), FPairs.end());
            return;
        }
        std::vector<std::size_t> start(std::size_t(span) + 1, 0);
        for (const auto &p : FPairs)
            ++start[std::size_t(p.first - low) + 1];
        for (std::size_t v = 0; v < std::size_t(span); ++v)
            start[v + 1] += start[v];
        std::vector<std::pair<int, TPortKey>> sorted(FPairs.size());
        std::vector<std::size_t> next(start.cbegin(), start.cend() - 1);
        for (const auto &p : FPairs)
            sorted[next[std::size_t(p.first - low)]++] = p;
        std::size_t kept = 0;
        for (std::size_t v = 0; v < std::size_t(span); ++v) {
            const auto first = sorted.begin() + std::ptrdiff_t(start[v]);
            const auto last = sorted.begin() + std::ptrdiff_t(start[v + 1]);
            if (!std::is_sorted(first, last))
                std::sort(first, last);
            for (auto it = first; it != last; ++it)
                if (kept == 0 || sorted[kept - 1] != *it)
                    sorted[kept++] = *it;
        }
        sorted.resize(kept);
        FPairs = std::move(sorted);
    }

    // Walks the VLANs ascending; Take hands out the ports of the VLAN at the cursor.
    class TCursor {
    public:
        explicit TCursor(const TMemberPairs &Pairs) : FPairs(Pairs.FPairs) {}
        bool AtEnd() const { return FPos >= FPairs.size(); }
        int Vid() const { return FPairs[FPos].first; }
        TPortKeys Take(int Vid)
        {
            TPortKeys ports;
            while (!AtEnd() && FPairs[FPos].first == Vid)
                ports.append(FPairs[FPos++].second);
            return ports;
        }

    private:
        const std::vector<std::pair<int, TPortKey>> &FPairs;
        std::size_t FPos = 0;
    };

private:
    std::vector<std::pair<int, TPortKey>> FPairs;
};

// Visits every VLAN of A or B once, ascending, with its ports in A and in B.
template <typename TVisit>
void ForEachVlan(const TMemberPairs &A, const TMemberPairs &B, TVisit Visit)
{
    TMemberPairs::TCursor a(A), b(B);
    while (!a.AtEnd() || !b.AtEnd()) {
        const int vid = a.AtEnd() ? b.Vid() : b.AtEnd() ? a.Vid() : std::min(a.Vid(), b.Vid());
        const TPortKeys fromA = a.Take(vid);
        Visit(vid, fromA, b.Take(vid));
    }
}

QString WithoutQuotesAndControls(const QString &Name)
{
    QString result;
    result.reserve(Name.size());
    for (const QChar c : Name)
        if (c != u'"' && c.unicode() >= 32)
            result += c;
    return result;
}

QString WithoutQuotes(const QString &Name)
{
    QString result = Name;
    result.remove(u'"');
    return result;
}

// The port name as the switch stores it from a "port-name" line and as it is read back:
// no quotes, no blanks or control characters at either end. Control characters inside stay,
// so that the name rule refuses them instead of a changed name being planned.
QString PortNameForCli(const QString &Name)
{
    return TrimControl(WithoutQuotes(Name));
}


bool ContainsVlan(const TVlanIds &Vids, int Vid)
{
    return std::find(Vids.cbegin(), Vids.cend(), Vid) != Vids.cend();
}

void AppendMemberLines(QStringList &Commands, const QString &Prefix, const TPortKeys &Ports)
{
    for (const QString &ranges : PortListToCli(Ports, RangesPerLine))
        Commands.append(Prefix + u' ' + ranges);
}

// The lines of a VLAN block the planner writes for a VLAN it creates: its ve and its
// spanning tree. Anything else could change what the tool does not manage.
bool VlanLinesWritable(const TVlanSpec &Spec, QStringList &Errors)
{
    static const QRegularExpression writable(
        u"^(?:router-interface ve \\d{1,4}|(?:no )?spanning-tree(?: [0-9A-Za-z-]+)*)$"_s,
        QRegularExpression::CaseInsensitiveOption);
    for (const QString &line : Spec.Lines) {
        if (!writable.match(line).hasMatch()) {
            Errors.append(u"VLAN %1: Die Zeile „%2“ wird nicht geschrieben – das Programm setzt im VLAN nur "
                          u"router-interface und spanning-tree"_s.arg(Spec.Vid).arg(VisibleName(line)));
            return false;
        }
    }
    return true;
}

// The members of an older firmware's LAG carry its VLANs; a plan for the LAG needs them alike.
bool MembersAgree(const TSwitchState &State, const TPortVlanIndex &Index, const TLagInfo &Lag, QStringList &Errors)
{
    const TPortKey primary = State.VlanPortOf(LagKeyBase + Lag.Number);
    const int untagged = State.UntaggedOf(Index, primary);
    const TVlanIds tagged = Index.Tagged.value(primary);
    for (TPortKey p : Lag.Ports) {
        if (State.UntaggedOf(Index, p) != untagged || Index.Tagged.value(p) != tagged) {
            Errors.append(u"Die Ports des LAG lag%1 (%2) liegen in verschiedenen VLANs – bitte zuerst angleichen"_s.arg(
                Lag.Number).arg(PortListToText(Lag.Ports)));
            return false;
        }
    }
    return true;
}

} // namespace

// A member's VLANs and name belong to its LAG; a dual-mode port's VLANs to its dual-mode line.
bool RefuseLockedPortChanges(const TSwitchState &State, const QList<TDesiredPort> &Desired, QStringList &Errors,
                             QList<TDesiredPort> &Kept)
{
    if (State.LagOfPort.isEmpty() && State.DualMode.isEmpty())
        return false;
    // The VLANs a wish leaves the port with.
    const auto wanted = [&](const TDesiredPort &wish) {
        const int curU = State.UntaggedOf(wish.Port); // 0: the port carries only tagged VLANs
        const int newU = wish.Untagged >= 1 ? wish.Untagged : curU;
        TVlanIds newT = wish.SetTagged ? wish.Tagged : State.TaggedOf(wish.Port);
        if (!wish.SetTagged)
            newT.removeAll(newU);
        std::sort(newT.begin(), newT.end());
        newT.erase(std::unique(newT.begin(), newT.end()), newT.end());
        return std::pair{newU, newT};
    };
    // An older firmware's LAG is planned on its members' lines: a member wished alike is
    // left out without a message.
    QHash<int, std::pair<int, TVlanIds>> lagWishes;
    for (const TDesiredPort &wish : Desired)
        if (State.MemberVlanLag(wish.Port))
            lagWishes.insert(int(wish.Port - LagKeyBase), wanted(wish));
    bool refused = false;
    for (qsizetype i = 0; i < Desired.size(); ++i) {
        const TDesiredPort &wish = Desired[i];
        const int lag = State.LagOf(wish.Port);
        const bool dualMode = State.IsDualMode(wish.Port);
        bool refuse = false;
        if (lag >= 0 || dualMode) {
            const int curU = State.UntaggedOf(wish.Port);
            const TVlanIds curT = State.TaggedOf(wish.Port);
            const auto [newU, newT] = wanted(wish);
            const bool vlansChange = newU != curU || newT != curT;
            const bool nameChanges = wish.SetName && PortNameForCli(wish.Name) != State.PortName(wish.Port);
            const auto lagWish = lagWishes.constFind(lag);
            if (lag >= 0 && vlansChange && !nameChanges && lagWish != lagWishes.cend()
                && *lagWish == std::pair{newU, newT}) {
                refuse = true;
            } else if (lag >= 0 && (vlansChange || nameChanges)) {
                Errors.append(u"%1: Port ist Mitglied von lag%2 – VLANs und Name gehören zur LAG und können "
                              u"nicht am einzelnen Port geändert werden"_s.arg(PortToStr(wish.Port)).arg(lag));
                refuse = true;
            } else if (dualMode && vlansChange) {
                // The VLAN of its dual-mode line, also where no VLAN block lists the port tagged there.
                Errors.append(u"%1: Port im Dual-Mode (untagged VLAN %2) – VLAN-Änderungen an diesem Port können "
                              u"nicht geplant werden"_s.arg(PortToStr(wish.Port)).arg(State.DualMode.value(wish.Port, curU)));
                refuse = true;
            }
        }
        if (refuse && !refused) {
            refused = true;
            Kept = Desired.mid(0, i);
        } else if (!refuse && refused) {
            Kept.append(wish);
        }
    }
    return refused;
}

bool RefuseUnsafeLines(QStringList &Commands, QStringList &Errors)
{
    for (const QString &line : std::as_const(Commands)) {
        if (CliLineUnsafe(line)) {
            Errors.append(u"Befehlszeile mit Steuerzeichen oder „?“ wird nicht gesendet: "_s + VisibleName(line));
            Commands.clear();
            return true;
        }
    }
    return false;
}

QString QuoteVlanName(const QString &Name)
{
    const QString clean = WithoutQuotesAndControls(Name);
    return clean.contains(u' ') ? u'"' + clean + u'"' : clean;
}

TPortChanges PlanChanges(const TSwitchState &State, const QList<TDesiredPort> &Desired,
                         const QList<TVlanSpec> &Specs, QStringList &Commands, QStringList &Errors)
{
    // Refused wishes are reported and left out; all other wishes plan as they would alone.
    if (QList<TDesiredPort> kept; RefuseLockedPortChanges(State, Desired, Errors, kept))
        return PlanChanges(State, kept, Specs, Commands, Errors);
    Commands.clear();
    const int D = State.DefaultVlan;

    QMap<int, QString> creates;
    QMap<int, QStringList> createLines;
    QMap<int, QString> renames;
    QSet<int> deleteSet;
    QList<int> deletes;

    for (const TVlanSpec &spec : Specs) {
        // The switch stores a VLAN name without quotes; comparing that form keeps a quoted name
        // from being planned again forever. A name that would be sent must pass the name rule.
        const QString name = WithoutQuotes(spec.Name);
        const auto nameRefused = [&] {
            const QString problem = VlanNameProblem(name);
            if (!problem.isEmpty())
                Errors.append(u"VLAN %1: "_s.arg(spec.Vid) + problem);
            return !problem.isEmpty();
        };
        if (spec.Vid < 1 || spec.Vid > 4095) {
            Errors.append(u"VLAN %1 ausserhalb 1-4095"_s.arg(spec.Vid));
        } else if (spec.Delete) {
            if (spec.Vid == D)
                Errors.append(u"Das Default-VLAN %1 kann nicht gelöscht werden"_s.arg(spec.Vid));
            else if (State.Vlans.contains(spec.Vid) && !deleteSet.contains(spec.Vid)) {
                deleteSet.insert(spec.Vid);
                deletes.append(spec.Vid);
            }
        } else if (!State.Vlans.contains(spec.Vid) && spec.Vid != D) {
            if (!nameRefused() && VlanLinesWritable(spec, Errors)) {
                creates.insert(spec.Vid, name);
                createLines.insert(spec.Vid, spec.Lines);
            }
        } else if (!name.isEmpty() && name != State.VlanName(spec.Vid)) {
            if (!nameRefused())
                renames.insert(spec.Vid, name);
        }
    }
    std::sort(deletes.begin(), deletes.end());

    TMemberPairs untagRemove, tagRemove, untagAdd, tagAdd;
    TPortChanges changes;
    const TPortVlanIndex index = Desired.isEmpty() ? TPortVlanIndex() : State.BuildPortVlanIndex();

    for (const TDesiredPort &wish : Desired) {
        // 0 for a port taken out of the default VLAN ("no untagged"): planned back into it,
        // it needs its "untagged" line there like any other VLAN.
        const int curU = State.UntaggedOf(index, wish.Port);
        const TVlanIds curT = index.Tagged.value(wish.Port); // ascending
        const QString curName = State.PortName(wish.Port);

        const int newU = wish.Untagged >= 1 ? wish.Untagged : curU;
        TVlanIds newT = wish.SetTagged ? wish.Tagged : curT;

        if (ContainsVlan(newT, newU)) {
            if (wish.SetTagged) {
                Errors.append(u"%1: VLAN %2 kann nicht gleichzeitig untagged und tagged sein"_s.arg(
                    PortToStr(wish.Port)).arg(newU));
                continue;
            }
            newT.removeAll(newU);
        }

        bool usesDeleted = deleteSet.contains(newU);
        for (int v : newT)
            usesDeleted = usesDeleted || deleteSet.contains(v);
        if (usesDeleted) {
            Errors.append(u"%1: verwendet ein VLAN, das gelöscht werden soll"_s.arg(PortToStr(wish.Port)));
            continue;
        }

        const QString wantedName = PortNameForCli(wish.Name);
        const bool nameChanged = wish.SetName && wantedName != curName;
        // An older firmware's LAG: its VLANs are written as lines for every member port.
        const TLagInfo *memberLag = State.MemberVlanLag(wish.Port);
        if (memberLag && !MembersAgree(State, index, *memberLag, Errors))
            continue;
        if (memberLag && nameChanged) {
            Errors.append(u"%1: Die Portnamen eines LAG älterer Firmware stehen im LAG-Block – der Name kann hier "
                          u"nicht geändert werden"_s.arg(PortToStr(wish.Port)));
            continue;
        }
        const TPortKeys targets = memberLag ? memberLag->Ports : TPortKeys{wish.Port};
        if (nameChanged) {
            if (const QString problem = PortNameProblem(wantedName); !problem.isEmpty()) {
                Errors.append(PortToStr(wish.Port) + u": "_s + problem);
                continue;
            }
        }

        // The current list can be long (an uplink in hundreds of VLANs); the wished one is short.
        TVlanIds newSorted = newT;
        std::sort(newSorted.begin(), newSorted.end());
        for (TPortKey target : targets) {
            if (newU != curU) {
                if (curU >= 1 && curU != D && !deleteSet.contains(curU))
                    untagRemove.Add(curU, target);
                if (newU != D || curU < 1)
                    untagAdd.Add(newU, target);
            }
            for (int v : curT)
                if (!std::binary_search(newSorted.cbegin(), newSorted.cend(), v) && !deleteSet.contains(v))
                    tagRemove.Add(v, target);
            for (int v : newT)
                if (!std::binary_search(curT.cbegin(), curT.cend(), v))
                    tagAdd.Add(v, target);
        }

        if (newU == curU && newT == curT && !nameChanged)
            continue;
        changes.append(TPortChange{wish.Port, curU, newU, curT, newT, curName,
                                   nameChanged ? wantedName : curName, nameChanged});
    }

    for (TMemberPairs *pairs : {&untagRemove, &tagRemove, &untagAdd, &tagAdd})
        pairs->Finish();

    QStringList missing;
    ForEachVlan(untagAdd, tagAdd, [&](int v, const TPortKeys &, const TPortKeys &) {
        if (v != D && !State.Vlans.contains(v) && !creates.contains(v))
            missing.append(QString::number(v));
    });
    if (!missing.isEmpty())
        Errors.append(u"VLAN(s) existieren nicht: "_s + missing.join(u' ') + u" - bitte in der VLAN-Verwaltung anlegen"_s);

    if (!Errors.isEmpty())
        return changes;

    for (auto it = creates.cbegin(); it != creates.cend(); ++it) {
        Commands.append(it->isEmpty() ? u"vlan %1 by port"_s.arg(it.key())
                                      : u"vlan %1 name %2 by port"_s.arg(it.key()).arg(QuoteVlanName(*it)));
        Commands.append(createLines.value(it.key()));
        Commands.append(Cli::Exit);
    }
    for (auto it = renames.cbegin(); it != renames.cend(); ++it) {
        Commands.append(u"vlan %1 name %2"_s.arg(it.key()).arg(QuoteVlanName(*it)));
        Commands.append(Cli::Exit);
    }
    for (int v : deletes)
        Commands.append(u"no vlan %1"_s.arg(v));

    ForEachVlan(untagRemove, tagRemove, [&](int v, const TPortKeys &untagged, const TPortKeys &tagged) {
        Commands.append(u"vlan %1"_s.arg(v));
        AppendMemberLines(Commands, u"no untagged"_s, untagged);
        AppendMemberLines(Commands, u"no tagged"_s, tagged);
        Commands.append(Cli::Exit);
    });
    ForEachVlan(untagAdd, tagAdd, [&](int v, const TPortKeys &untagged, const TPortKeys &tagged) {
        Commands.append(u"vlan %1"_s.arg(v));
        AppendMemberLines(Commands, u"tagged"_s, tagged);
        AppendMemberLines(Commands, u"untagged"_s, untagged);
        Commands.append(Cli::Exit);
    });

    for (const TPortChange &change : std::as_const(changes)) {
        if (!change.NameChanged)
            continue;
        Commands.append(IsLagKey(change.Port) ? u"interface lag %1"_s.arg(change.Port - LagKeyBase)
                                              : u"interface ethernet "_s + PortToStr(change.Port));
        Commands.append(change.NewName.isEmpty() ? u"no port-name"_s : u"port-name "_s + change.NewName);
        Commands.append(Cli::Exit);
    }
    RefuseUnsafeLines(Commands, Errors);
    return changes;
}

bool CliOutputHasError(const QString &Output, QStringList *Lines)
{
    static const QRegularExpression errorRe(Cli::ErrorWordsPattern, QRegularExpression::CaseInsensitiveOption);
    bool found = false;
    QString text = Output;
    text.remove(u'\r');
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!errorRe.match(line).hasMatch())
            continue;
        found = true;
        if (Lines)
            Lines->append(line.trimmed().toString());
    }
    return found;
}

} // namespace Kelmar
