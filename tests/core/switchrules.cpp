// Test helper: applies configuration lines to a switch state the way a FastIron switch does.
#include "switchrules.h"

#include "core/errors.h"
#include "core/runningconfig.h"

#include <QRegularExpression>

namespace KelmarTest {

using namespace Kelmar;
using namespace Qt::StringLiterals;

namespace {

constexpr int MaxRangesPerLine = 3;

enum class TContext { Config, Vlan, Interface };

// A member list in the switch's syntax: "ethe A [to B]" and "lag N [to M]" items joined by
// single blanks. Returns the keys, or an error text.
QString ReadMembers(const QString &Text, TPortKeys &Keys)
{
    static const QRegularExpression itemRe(
        u"^(?:ethe (\\d+/\\d+/\\d+)(?: to (\\d+/\\d+/\\d+))?|lag (\\d+)(?: to (\\d+))?)(?: |$)"_s);
    int ranges = 0;
    qsizetype pos = 0;
    while (pos < Text.size()) {
        const auto m = itemRe.match(QStringView(Text).mid(pos));
        if (!m.hasMatch())
            return u"Invalid input -> "_s + Text.mid(pos);
        const bool lag = m.capturedStart(3) >= 0;
        if (m.capturedStart(lag ? 4 : 2) >= 0) {
            const TPortKey first = lag ? LagKeyBase + m.captured(3).toLongLong() : ParsePort(m.captured(1));
            const TPortKey last = lag ? LagKeyBase + m.captured(4).toLongLong() : ParsePort(m.captured(2));
            if (last <= first || UnitModuleOfKey(first) != UnitModuleOfKey(last))
                return u"Error - invalid range "_s + m.captured(0).trimmed();
        }
        ++ranges;
        pos += m.capturedLength(0);
    }
    if (ranges == 0)
        return u"Incomplete command."_s;
    if (ranges > MaxRangesPerLine)
        return u"Error - more than %1 ranges on one line"_s.arg(MaxRangesPerLine);
    Keys = ParseMemberPorts(Text);
    return {};
}

// The VLAN other than the default VLAN and Except in whose untagged set the port stands, or 0.
int OtherUntaggedVlan(const TSwitchState &State, TPortKey Port, int Except)
{
    for (auto it = State.Vlans.cbegin(); it != State.Vlans.cend(); ++it)
        if (it.key() != State.DefaultVlan && it.key() != Except && it->Untagged.Has(Port))
            return it.key();
    return 0;
}

QString ApplyMembers(TSwitchState &State, int Vid, bool Remove, bool Tagged, const QString &MemberText)
{
    TPortKeys keys;
    if (QString error = ReadMembers(MemberText, keys); !error.isEmpty())
        return error;
    TVlanInfo &vlan = State.Vlans[Vid];
    for (TPortKey port : keys) {
        const QString name = PortToStr(port);
        // The default VLAN holds every port not untagged elsewhere: "no untagged" takes one out
        // (it then carries only tagged VLANs), "untagged" brings it back.
        if (Vid == State.DefaultVlan && !Tagged) {
            const int other = OtherUntaggedVlan(State, port, Vid);
            if (Remove == State.NoUntagged.Has(port) || other != 0)
                return other != 0 ? u"Error - port %1 is already an untagged member of VLAN %2"_s.arg(name).arg(other)
                                  : u"Error - port %1 is %2 a member of VLAN %3"_s.arg(name, Remove ? u"not"_s : u"already"_s)
                                        .arg(Vid);
            if (Remove)
                State.NoUntagged.Include(port);
            else
                State.NoUntagged.Remove(port);
            continue;
        }
        TKeySet &target = Tagged ? vlan.Tagged : vlan.Untagged;
        if (Remove) {
            if (!target.Has(port))
                return u"Error - port %1 is not a member of VLAN %2"_s.arg(name).arg(Vid);
            target.Remove(port);
            continue;
        }
        if (target.Has(port))
            return u"Error - port %1 is already a member of VLAN %2"_s.arg(name).arg(Vid);
        if ((Tagged ? vlan.Untagged : vlan.Tagged).Has(port))
            return u"Error - port %1 cannot be tagged and untagged in VLAN %2"_s.arg(name).arg(Vid);
        if (!Tagged) {
            if (const int other = OtherUntaggedVlan(State, port, Vid); other != 0)
                return u"Error - port %1 is already an untagged member of VLAN %2"_s.arg(name).arg(other);
        }
        target.Include(port);
        State.KnownPorts.Include(port);
    }
    return {};
}

// "name X" of a VLAN line: a bare word or a double-quoted text without inner quotes.
bool ReadVlanName(const QString &Text, QString &Name)
{
    if (Text.size() >= 2 && Text.front() == u'"' && Text.back() == u'"') {
        Name = Text.mid(1, Text.size() - 2);
        return !Name.contains(u'"');
    }
    Name = Text;
    return !Text.isEmpty() && !Text.contains(u' ') && !Text.contains(u'"');
}

} // namespace

QString ApplySwitchLines(TSwitchState &State, const QStringList &Lines)
{
    static const QRegularExpression vlanRe(u"^vlan (\\d+)(?: name (.+?))?( by port)?$"_s);
    static const QRegularExpression noVlanRe(u"^no vlan (\\d+)$"_s);
    static const QRegularExpression memberRe(u"^(no )?(tagged|untagged) (.*)$"_s);
    static const QRegularExpression interfaceRe(u"^interface (ethernet (\\d+/\\d+/\\d+)|lag (\\d+))$"_s);
    static const QRegularExpression portNameRe(u"^port-name (.*)$"_s);
    static const QRegularExpression routerInterfaceRe(u"^router-interface ve (\\d+)$"_s);
    static const QRegularExpression spanningTreeRe(u"^(?:no )?spanning-tree(?: [0-9a-z-]+)*$"_s);

    TContext context = TContext::Config;
    int vid = 0;
    TPortKey port = 0;

    for (const QString &line : Lines) {
        const auto refused = [&line](const QString &why) { return why + u" (line \"%1\")"_s.arg(line); };
        for (const QChar c : line)
            if (c.unicode() < 32)
                return refused(u"Invalid input -> control character"_s);
        try {
            if (line == u"exit"_s) {
                if (context == TContext::Config)
                    return refused(u"Error - exit outside a block"_s);
                context = TContext::Config;
                continue;
            }
            if (context == TContext::Config) {
                if (const auto m = vlanRe.match(line); m.hasMatch()) {
                    vid = m.captured(1).toInt();
                    if (vid < 1 || vid > 4095)
                        return refused(u"Error - VLAN id out of range"_s);
                    TVlanInfo &vlan = State.Vlans[vid];
                    if (m.capturedStart(2) >= 0) {
                        QString name;
                        if (!ReadVlanName(m.captured(2), name))
                            return refused(u"Invalid input -> name"_s);
                        vlan.Name = name;
                    }
                    context = TContext::Vlan;
                    continue;
                }
                if (const auto m = noVlanRe.match(line); m.hasMatch()) {
                    const int v = m.captured(1).toInt();
                    if (v == State.DefaultVlan)
                        return refused(u"Error - the default VLAN cannot be deleted"_s);
                    if (!State.Vlans.remove(v))
                        return refused(u"Error - VLAN %1 does not exist"_s.arg(v));
                    continue;
                }
                if (const auto m = interfaceRe.match(line); m.hasMatch()) {
                    port = m.capturedStart(3) >= 0 ? LagKeyBase + m.captured(3).toLongLong()
                                                   : ParsePort(m.captured(2));
                    State.KnownPorts.Include(port);
                    context = TContext::Interface;
                    continue;
                }
            } else if (context == TContext::Vlan) {
                if (const auto m = memberRe.match(line); m.hasMatch()) {
                    const QString error = ApplyMembers(State, vid, m.capturedStart(1) >= 0,
                                                       m.captured(2) == u"tagged"_s, m.captured(3));
                    if (!error.isEmpty())
                        return refused(error);
                    continue;
                }
                // A VLAN's own ve and spanning tree, kept as the reader keeps them.
                if (const auto m = routerInterfaceRe.match(line); m.hasMatch()) {
                    const int ve = m.captured(1).toInt();
                    if (State.VeVlans.value(ve, vid) != vid)
                        return refused(u"Error - ve %1 is already in use"_s.arg(ve));
                    State.VeVlans.insert(ve, vid);
                    State.Vlans[vid].Lines.append(line);
                    continue;
                }
                if (spanningTreeRe.match(line).hasMatch()) {
                    State.Vlans[vid].Lines.append(line);
                    continue;
                }
            } else {
                if (line == u"no port-name"_s) {
                    if (!State.PortNames.remove(port))
                        return refused(u"Error - port has no name"_s);
                    continue;
                }
                if (const auto m = portNameRe.match(line); m.hasMatch()) {
                    // Stored as the running-config reader will read it back.
                    const QString name = Unquote(TrimControl(m.captured(1)));
                    if (name.isEmpty())
                        return refused(u"Incomplete command."_s);
                    State.PortNames.insert(port, name);
                    continue;
                }
            }
        } catch (const EKelmarError &e) {
            return refused(u"Invalid input -> "_s + e.Message());
        }
        return refused(u"Invalid input -> "_s + line);
    }
    if (context != TContext::Config)
        return u"Error - block left open at the end"_s;
    return {};
}

} // namespace KelmarTest
