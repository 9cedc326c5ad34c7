// Reader of "show running-config".
#include "core/runningconfig.h"

#include "core/errors.h"
#include "core/textutil.h"

#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace Kelmar {

using namespace Qt::StringLiterals;

QString Unquote(const QString &S)
{
    if (S.size() < 2 || S.front() != u'"' || S.back() != u'"')
        return S;
    QString result;
    result.reserve(S.size() - 2);
    const qsizetype end = S.size() - 1;
    for (qsizetype i = 1; i < end; ++i) {
        if (S[i] == u'"') {
            ++i;
            if (i >= end)
                break;
        }
        result += S[i];
    }
    return result;
}

namespace {

constexpr int MaxLagNumber = 9999;

// One end of a member range: a LAG number or a physical port.
TPortKey MemberKey(bool isLag, QStringView text)
{
    if (!isLag)
        return ParsePort(text);
    const int number = StrToIntOrThrow(text);
    if (number < 0 || number > MaxLagNumber)
        throw EConfigError(u"Ungültiger Port: \"lag %1\""_s.arg(text));
    return LagKeyBase + number;
}

// Words of a line split at blanks and tabs, as views into the line.
QVarLengthArray<QStringView, 32> Words(QStringView text)
{
    QVarLengthArray<QStringView, 32> words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        const qsizetype start = i;
        while (i < text.size() && text[i] != u' ' && text[i] != u'\t')
            ++i;
        if (i > start)
            words.append(text.mid(start, i - start));
    }
    return words;
}

bool StartsWithWord(QStringView text, QStringView word)
{
    return text.startsWith(word, Qt::CaseInsensitive);
}

QStringView TrimRight(QStringView Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text[end - 1].unicode() <= 32)
        --end;
    return Text.left(end);
}

// Text without its last blank-separated word when that word is Word (case ignored) and
// blanks stand before it, trimmed at the right; empty view otherwise. One pass from the end:
// patterns that look for a word after a long run of blanks take time by the square of it.
QStringView WithoutLastWord(QStringView Text, QStringView Word)
{
    const QStringView t = TrimRight(Text);
    if (t.size() <= Word.size() || t.right(Word.size()).compare(Word, Qt::CaseInsensitive) != 0)
        return {};
    const QStringView before = t.chopped(Word.size());
    if (before.back().unicode() > 32)
        return {};
    return TrimRight(before);
}

// "vlan 10 name X by port" without its " by port"; the line itself when it has none.
QStringView WithoutByPort(QStringView Header)
{
    const QStringView withoutPort = WithoutLastWord(Header, u"port");
    const QStringView withoutBy = withoutPort.isEmpty() ? QStringView() : WithoutLastWord(withoutPort, u"by");
    return withoutBy.isEmpty() ? TrimRight(Header) : withoutBy;
}

// " port-name NAME ethernet 1/1/9" of a LAG block: NAME and the port text, found from the end.
bool SplitLagPortName(QStringView Text, QStringView &Name, QStringView &Port)
{
    static const QRegularExpression head(u"^port-name\\s+"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(Text);
    if (!m.hasMatch())
        return false;
    const QStringView rest = TrimRight(Text.mid(m.capturedEnd()));
    qsizetype i = rest.size();
    while (i > 0 && rest[i - 1].unicode() > 32)
        --i;
    Port = rest.mid(i);
    for (const QStringView keyword : {u"ethernet", u"ethe", u"eth"}) {
        const QStringView name = WithoutLastWord(rest.left(i), keyword);
        if (!name.isEmpty() && !Port.isEmpty()) {
            Name = name;
            return true;
        }
    }
    return false;
}

template <typename Sink>
void ForEachMemberPort(QStringView Text, Sink &&sink)
{
    const auto pieces = Words(Text);
    qsizetype i = 0;
    while (i < pieces.size()) {
        const QStringView word = pieces[i];
        const bool isLag = word.compare(u"lag"_s, Qt::CaseInsensitive) == 0;
        const bool isPort = isLag || word.compare(u"ethe"_s, Qt::CaseInsensitive) == 0
            || word.compare(u"ethernet"_s, Qt::CaseInsensitive) == 0 || word.compare(u"eth"_s, Qt::CaseInsensitive) == 0;
        if (!isPort || i + 1 >= pieces.size()) {
            ++i;
            continue;
        }
        const TPortKey first = MemberKey(isLag, pieces[i + 1]);
        if (i + 3 < pieces.size() && pieces[i + 2].compare(u"to"_s, Qt::CaseInsensitive) == 0) {
            const TPortKey last = MemberKey(isLag, pieces[i + 3]);
            // A switch never writes a range across a unit or module; refusing one also
            // keeps a damaged text from expanding into millions of keys.
            if (UnitModuleOfKey(first) != UnitModuleOfKey(last))
                throw EConfigError(u"Bereich \"%1 %2 %3 %4\" muss innerhalb derselben Unit/Modul liegen"_s.arg(
                    pieces[i], pieces[i + 1], pieces[i + 2], pieces[i + 3]));
            for (TPortKey k = first; k <= last; ++k)
                sink(k);
            i += 4;
        } else {
            sink(first);
            i += 2;
        }
    }
}

} // namespace

TPortKeys ParseMemberPorts(const QString &Text)
{
    TPortKeys keys;
    ForEachMemberPort(Text, [&](TPortKey k) { keys.append(k); });
    return keys;
}

namespace {

// "module 1 icx7150-c12-poe-port-management-module": the model is the first two parts; a
// later "poe" part makes a PoE model of a name that does not say so itself (C12 -> C12P).
QString ModelOfModule(const QRegularExpressionMatch &M)
{
    QString model = M.captured(1).toUpper();
    const QStringView base = M.capturedView(1);
    const qsizetype dash = base.indexOf(u'-');
    if (dash < 0 || base.mid(dash + 1).contains(u'p', Qt::CaseInsensitive))
        return model;
    for (const QStringView part : M.capturedView(2).split(u'-', Qt::SkipEmptyParts))
        if (part.compare(u"poe"_s, Qt::CaseInsensitive) == 0 || part.compare(u"hpoe"_s, Qt::CaseInsensitive) == 0)
            return model + u'P';
    return model;
}

// Port lists of lines the switch has always written itself (LAG blocks, "no untagged",
// interface headers): a list that cannot be read leaves the line without effect.
template <typename Sink>
bool TryMemberPorts(QStringView Text, std::vector<TPortKey> &Keys, Sink &&sink)
{
    Keys.clear();
    try {
        ForEachMemberPort(Text, [&](TPortKey k) { Keys.push_back(k); });
    } catch (const EKelmarError &) {
        Keys.clear();
        return false;
    }
    for (TPortKey k : Keys)
        sink(k);
    return !Keys.empty();
}

// Older firmware (LAG blocks with "deploy" or "primary-port", VLAN blocks that list the member
// ports) keeps a LAG's VLANs on its members: the LAG is named in no VLAN block, and its
// secondary members share the primary port's dual mode, which only the primary's stanza shows.
// Firmware: -1 unknown (no "ver" line), 1 before 08.0.50, 0 from 08.0.50 on.
void SettleMemberVlanLags(TSwitchState &State, bool KnowsDeploy, int OlderFirmware)
{
    if (OlderFirmware == 0)
        return;
    if (State.Lags.isEmpty())
        return;
    QSet<TPortKey> named;
    for (const TVlanInfo &vlan : std::as_const(State.Vlans))
        for (const TKeySet *set : {&vlan.Tagged, &vlan.Untagged})
            for (TPortKey p : *set)
                named.insert(p);
    for (TLagInfo &lag : State.Lags) {
        const TPortKey key = LagKeyBase + lag.Number;
        if (lag.Ports.isEmpty() || named.contains(key))
            continue;
        const bool membersNamed
            = std::any_of(lag.Ports.cbegin(), lag.Ports.cend(), [&](TPortKey p) { return named.contains(p); });
        lag.MembersCarryVlans = OlderFirmware == 1 || KnowsDeploy || membersNamed;
    }
    const int D = State.DefaultVlan;
    for (const TLagInfo &lag : std::as_const(State.Lags)) {
        if (!lag.MembersCarryVlans)
            continue;
        const TPortKey key = LagKeyBase + lag.Number;
        const TPortKey primary = State.VlanPortOf(key);
        if (State.NoUntagged.Has(primary))
            State.NoUntagged.Include(key);
        const auto dual = State.DualMode.constFind(primary);
        if (dual == State.DualMode.cend())
            continue;
        const int vid = *dual;
        State.DualMode.insert(key, vid);
        const auto vlan = State.Vlans.find(vid);
        for (TPortKey p : lag.Ports) {
            if (p == primary || State.DualMode.contains(p))
                continue;
            State.DualMode.insert(p, vid);
            State.NoUntagged.Remove(p);
            if (vlan != State.Vlans.end() && vlan->Tagged.Has(p)) {
                vlan->Tagged.Remove(p);
                if (vid != D)
                    vlan->Untagged.Include(p);
            }
        }
    }
}

// What the blocks say that only the whole configuration can settle: the default VLAN may
// be named after the blocks, and interface stanzas follow the VLAN blocks.
void Settle(TSwitchState &State, const QHash<TPortKey, int> &DualModeLines,
            const QList<std::pair<int, TPortKey>> &NoUntaggedLines, int OlderFirmware)
{
    const int D = State.DefaultVlan;
    for (const auto &[vid, port] : NoUntaggedLines) {
        if (vid == D)
            State.NoUntagged.Include(port);
        else if (const auto it = State.Vlans.find(vid); it != State.Vlans.end())
            it->Untagged.Remove(port);
    }

    // A port in dual mode is listed as tagged in the VLAN it carries untagged.
    for (auto it = DualModeLines.cbegin(); it != DualModeLines.cend(); ++it) {
        const TPortKey port = it.key();
        const int vid = it.value() > 0 ? it.value() : D;
        State.DualMode.insert(port, vid);
        State.NoUntagged.Remove(port);
        const auto vlan = State.Vlans.find(vid);
        if (vlan == State.Vlans.end() || !vlan->Tagged.Has(port))
            continue;
        vlan->Tagged.Remove(port);
        if (vid != D)
            vlan->Untagged.Include(port);
    }

    bool knowsDeploy = false;
    for (const TLagInfo &lag : std::as_const(State.Lags))
        knowsDeploy = knowsDeploy || lag.Deployed || lag.PrimaryPort != 0;
    for (TLagInfo &lag : State.Lags) {
        std::sort(lag.Ports.begin(), lag.Ports.end());
        lag.Ports.erase(std::unique(lag.Ports.begin(), lag.Ports.end()), lag.Ports.end());
        if (!knowsDeploy)
            lag.Deployed = true;
        State.KnownPorts.Include(LagKeyBase + lag.Number);
        for (TPortKey p : std::as_const(lag.Ports)) {
            State.LagOfPort.insert(p, lag.Number);
            State.KnownPorts.Include(p);
        }
    }
    SettleMemberVlanLags(State, knowsDeploy, OlderFirmware);
}

} // namespace

std::unique_ptr<TSwitchState> ParseRunningConfig(const QString &Text)
{
    using RE = QRegularExpression;
    static const RE moduleRe(u"^module\\s+1\\s+(icx[0-9a-z]+(?:-[0-9a-z]+)?)((?:-[0-9a-z]+)*)"_s,
                             RE::CaseInsensitiveOption);
    static const RE memberRe(u"^(tagged|untagged)\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE noUntaggedRe(u"^no\\s+untagged\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE portNameRe(u"^port-name\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE dualModeRe(u"^dual-mode(?:\\s+(\\d+))?\\s*$"_s, RE::CaseInsensitiveOption);
    static const RE defaultVlanRe(u"^default-vlan-id\\s+(\\d+)"_s, RE::CaseInsensitiveOption);
    // Greedy: the " by port" at the end is taken off before (WithoutByPort).
    static const RE vlanRe(u"^vlan\\s+(\\d+)(?:\\s+name\\s+(.+))?$"_s, RE::CaseInsensitiveOption);
    static const RE unitRe(u"^stack\\s+unit\\s+(\\d+)"_s, RE::CaseInsensitiveOption);
    static const RE interfaceRe(u"^interface\\s+((?:ethernet|lag)\\s+\\S.*)$"_s, RE::CaseInsensitiveOption);
    static const RE lagRe(u"^lag\\s+(\"(?:[^\"]|\"\")*\"|\\S+)\\s+(?:dynamic|static|keep-alive)\\s+id\\s+(\\d+)"_s,
                          RE::CaseInsensitiveOption);
    static const RE lagPortsRe(u"^ports\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE primaryPortRe(u"^primary-port\\s+(?:(?:ethernet|ethe|eth)\\s+)?(\\S+)\\s*$"_s,
                                  RE::CaseInsensitiveOption);
    static const RE deployRe(u"^deploy\\s*$"_s, RE::CaseInsensitiveOption);
    static const RE ipAddressRe(u"^ip\\s+address\\s+(\\d{1,3}(?:\\.\\d{1,3}){3})(?:[/\\s]|$)"_s,
                                RE::CaseInsensitiveOption);
    static const RE routerInterfaceRe(u"^router-interface\\s+ve\\s+(\\d+)\\s*$"_s, RE::CaseInsensitiveOption);
    static const RE managementVlanRe(u"^management-vlan\\s*$"_s, RE::CaseInsensitiveOption);
    static const RE interfaceVeRe(u"^interface\\s+ve\\s+(\\d+)\\s*$"_s, RE::CaseInsensitiveOption);
    static const RE uplinkLineRe(
        u"^(?:dhcp\\s+snooping\\s+trust|spanning-tree\\s+(?:802-1w\\s+)?(?:admin-pt2pt-mac|root-protect))\\s*$"_s,
        RE::CaseInsensitiveOption);
    static const RE fastUplinkRe(u"^fast\\s+uplink-span\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE managementAccessRe(
        u"^(?:telnet\\s+server|ssh\\s+server|snmp-server|web-management)\\s+enable\\s+vlan\\s+(\\d{1,4})\\s*$"_s,
        RE::CaseInsensitiveOption);
    static const RE versionRe(u"^ver\\s+(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})"_s, RE::CaseInsensitiveOption);
    static const RE interfaceManagementRe(u"^interface\\s+management\\s+\\d+\\s*$"_s, RE::CaseInsensitiveOption);

    auto state = std::make_unique<TSwitchState>();
    TVlanInfo *vlan = nullptr;
    int vlanId = 0;
    TLagInfo *lag = nullptr;
    // The ports of the open interface stanza: one, or every port of a range stanza.
    std::vector<TPortKey> interfacePorts;
    std::vector<TPortKey> scratch;
    int unit = 0;
    // The open "interface ve N" (its number) or "interface management 1" block.
    int ve = 0;
    bool managementPort = false;
    int olderFirmware = -1; // "ver 08.0.30…": 1 before 08.0.50, 0 from it on, -1 unknown
    QHash<TPortKey, int> dualModeLines;                 // port -> VLAN, 0 for the default VLAN
    QList<std::pair<int, TPortKey>> noUntaggedLines;    // (VLAN, port)

    // Each pattern below is tried only on lines that begin with its first word, which
    // keeps the reader a single cheap pass over long configurations.
    QString withoutCr;
    QStringView text = Text;
    if (Text.contains(u'\r')) {
        withoutCr = Text;
        withoutCr.remove(u'\r');
        text = withoutCr;
    }
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const QStringView trimmed = TrimControlView(line);
        if (trimmed.isEmpty())
            continue;

        if (line.front() == u' ') {
            if (unit >= 1) {
                if (StartsWithWord(trimmed, u"module"))
                    if (const auto m = moduleRe.match(trimmed); m.hasMatch())
                        state->UnitModels[unit] = ModelOfModule(m);
            } else if (vlan) {
                if (StartsWithWord(trimmed, u"tagged") || StartsWithWord(trimmed, u"untagged")) {
                    if (const auto m = memberRe.match(trimmed); m.hasMatch()) {
                        const bool tagged = m.capturedView(1).compare(u"tagged"_s, Qt::CaseInsensitive) == 0;
                        TKeySet &target = tagged ? vlan->Tagged : vlan->Untagged;
                        ForEachMemberPort(m.capturedView(2), [&](TPortKey key) {
                            target.Include(key);
                            state->KnownPorts.Include(key);
                        });
                    }
                } else if (StartsWithWord(trimmed, u"no") && noUntaggedRe.match(trimmed).hasMatch()) {
                    TryMemberPorts(noUntaggedRe.match(trimmed).capturedView(1), scratch,
                                   [&](TPortKey key) { noUntaggedLines.append({vlanId, key}); });
                    continue;
                } else if (StartsWithWord(trimmed, u"router-interface")) {
                    if (const auto m = routerInterfaceRe.match(trimmed); m.hasMatch()) {
                        bool ok = false;
                        const int number = StrToInt(m.capturedView(1), &ok);
                        if (ok)
                            state->VeVlans.insert(number, vlanId);
                    }
                } else if (StartsWithWord(trimmed, u"management-vlan")) {
                    if (managementVlanRe.match(trimmed).hasMatch())
                        state->ManagementVlan = vlanId;
                }
                // Every line but the member lists, for a return to a backup.
                if (!StartsWithWord(trimmed, u"tagged") && !StartsWithWord(trimmed, u"untagged"))
                    vlan->Lines.append(trimmed.toString());
            } else if (!interfacePorts.empty()) {
                if (StartsWithWord(trimmed, u"port-name")) {
                    if (const auto m = portNameRe.match(trimmed); m.hasMatch()) {
                        const QString name = Unquote(TrimControlView(m.capturedView(1)).toString());
                        for (TPortKey p : interfacePorts)
                            state->PortNames.insert(p, name);
                    }
                } else if (StartsWithWord(trimmed, u"ip")) {
                    if (const auto m = ipAddressRe.match(trimmed); m.hasMatch())
                        for (TPortKey p : interfacePorts)
                            if (!IsLagKey(p))
                                state->PortAddresses[p].append(m.captured(1));
                } else if (StartsWithWord(trimmed, u"dhcp") || StartsWithWord(trimmed, u"spanning-tree")) {
                    // Lines of a port that faces another switch.
                    if (uplinkLineRe.match(trimmed).hasMatch()) {
                        const QString text = TrimControlView(trimmed).toString().simplified();
                        for (TPortKey p : interfacePorts)
                            state->UplinkLines[p].append(text);
                    }
                } else if (StartsWithWord(trimmed, u"dual-mode")) {
                    if (const auto m = dualModeRe.match(trimmed); m.hasMatch()) {
                        const int vid = m.capturedStart(1) >= 0 ? StrToIntOrThrow(m.capturedView(1)) : 0;
                        for (TPortKey p : interfacePorts)
                            dualModeLines.insert(p, vid);
                    }
                }
            } else if (lag) {
                if (StartsWithWord(trimmed, u"ports")) {
                    if (const auto m = lagPortsRe.match(trimmed); m.hasMatch())
                        TryMemberPorts(m.capturedView(1), scratch, [&](TPortKey key) { lag->Ports.append(key); });
                } else if (StartsWithWord(trimmed, u"port-name")) {
                    QStringView name, port;
                    if (SplitLagPortName(trimmed, name, port)) {
                        try {
                            state->PortNames.insert(ParsePort(port), Unquote(name.toString()));
                        } catch (const EConfigError &) {
                        }
                    }
                } else if (StartsWithWord(trimmed, u"primary-port")) {
                    if (const auto m = primaryPortRe.match(trimmed); m.hasMatch()) {
                        try {
                            lag->PrimaryPort = ParsePort(m.capturedView(1));
                        } catch (const EConfigError &) {
                        }
                    }
                } else if (deployRe.match(trimmed).hasMatch()) {
                    lag->Deployed = true;
                }
            } else if (ve > 0 || managementPort) {
                if (ve > 0)
                    state->VeLines[ve].append(trimmed.toString());
                if (StartsWithWord(trimmed, u"ip")) {
                    if (const auto m = ipAddressRe.match(trimmed); m.hasMatch()) {
                        if (managementPort)
                            state->ManagementPortAddresses.append(m.captured(1));
                        else
                            state->VeAddresses[ve].append(m.captured(1));
                    }
                }
            }
            continue;
        }

        vlan = nullptr;
        lag = nullptr;
        interfacePorts.clear();
        unit = 0;
        ve = 0;
        managementPort = false;

        switch (line.front().toLower().unicode()) {
        case u'd':
            if (const auto m = defaultVlanRe.match(line); m.hasMatch())
                state->DefaultVlan = StrToIntOrThrow(m.capturedView(1));
            break;
        case u't':
        case u's':
        case u'w':
            // "telnet server enable vlan 20": management reaches the stack only in that VLAN.
            if (const auto m = managementAccessRe.match(line); m.hasMatch()) {
                bool ok = false;
                const int vid = StrToInt(m.capturedView(1), &ok);
                if (ok && vid >= 1 && vid <= 4095)
                    state->ManagementAccessVlans[vid].append(TrimControlView(line).toString().simplified());
                break;
            }
            if (line.front().toLower() == u's')
                if (const auto m = unitRe.match(line); m.hasMatch()) {
                    unit = StrToIntOrThrow(m.capturedView(1));
                    if (!state->UnitModels.contains(unit))
                        state->UnitModels.insert(unit, QString());
                }
            break;
        case u'f':
            // "fast uplink-span ethernet 1/1/1 to 1/1/4": the ports toward the core.
            if (const auto m = fastUplinkRe.match(line); m.hasMatch())
                TryMemberPorts(m.capturedView(1), scratch,
                               [&](TPortKey key) {
                                   state->UplinkLines[key].append(u"fast uplink-span"_s);
                                   state->KnownPorts.Include(key);
                               });
            break;
        case u'v': {
            if (const auto f = versionRe.match(line); f.hasMatch()) {
                const int major = f.capturedView(1).toInt(), minor = f.capturedView(2).toInt();
                const int patch = f.capturedView(3).toInt();
                olderFirmware = std::tuple(major, minor, patch) < std::tuple(8, 0, 50) ? 1 : 0;
                break;
            }
            // "vlan 10 name by port" is a VLAN named "by port": the line is tried whole too.
            auto m = vlanRe.match(WithoutByPort(line));
            if (!m.hasMatch())
                m = vlanRe.match(TrimRight(line));
            if (m.hasMatch()) {
                vlanId = StrToIntOrThrow(m.capturedView(1));
                vlan = &state->Vlans[vlanId];
                if (m.capturedStart(2) >= 0)
                    vlan->Name = Unquote(TrimControlView(m.capturedView(2)).toString());
            }
            break;
        }
        case u'i':
            // "interface ethernet 1/1/1 to 1/1/47": the stanza's lines hold for every port.
            if (const auto m = interfaceRe.match(line); m.hasMatch()) {
                TryMemberPorts(m.capturedView(1), interfacePorts,
                               [&](TPortKey key) { state->KnownPorts.Include(key); });
            } else if (const auto v = interfaceVeRe.match(line); v.hasMatch()) {
                bool ok = false;
                const int number = StrToInt(v.capturedView(1), &ok);
                ve = ok && number > 0 ? number : 0;
            } else if (interfaceManagementRe.match(line).hasMatch()) {
                managementPort = true;
            } else if (const auto a = ipAddressRe.match(line); a.hasMatch()) {
                // A switch image's own address; a router image has none at the top level.
                state->GlobalAddress = a.captured(1);
            }
            break;
        case u'l':
            if (const auto m = lagRe.match(line); m.hasMatch()) {
                bool ok = false;
                const int number = StrToInt(m.capturedView(2), &ok);
                if (!ok || number > 9999)
                    break;
                lag = &state->Lags[number];
                lag->Number = number;
                lag->Name = Unquote(m.captured(1));
            }
            break;
        default:
            break;
        }
    }
    Settle(*state, dualModeLines, noUntaggedLines, olderFirmware);
    return state;
}

} // namespace Kelmar
