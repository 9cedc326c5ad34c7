// Reader of "show running-config".
#include "core/runningconfig.h"

#include "core/errors.h"
#include "core/textutil.h"

#include <QRegularExpression>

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
TPortKey MemberKey(bool isLag, const QString &text)
{
    if (!isLag)
        return ParsePort(text);
    const int number = StrToIntOrThrow(text);
    if (number < 0 || number > MaxLagNumber)
        throw EConfigError(u"Ungültiger Port: \"lag %1\""_s.arg(text));
    return LagKeyBase + number;
}

} // namespace

TPortKeys ParseMemberPorts(const QString &Text)
{
    const QStringList pieces = SplitWords(Text);
    TPortKeys keys;
    qsizetype i = 0;
    while (i < pieces.size()) {
        const QString word = pieces[i].toLower();
        const bool isLag = word == u"lag"_s;
        if ((isLag || word == u"ethe"_s || word == u"ethernet"_s || word == u"eth"_s) && i + 1 < pieces.size()) {
            const TPortKey first = MemberKey(isLag, pieces[i + 1]);
            if (i + 3 < pieces.size() && pieces[i + 2].compare(u"to"_s, Qt::CaseInsensitive) == 0) {
                const TPortKey last = MemberKey(isLag, pieces[i + 3]);
                // A switch never writes a range across a unit or module; refusing one also
                // keeps a damaged text from expanding into millions of keys.
                if (UnitModuleOfKey(first) != UnitModuleOfKey(last))
                    throw EConfigError(u"Bereich \"%1\" muss innerhalb derselben Unit/Modul liegen"_s.arg(
                        pieces.mid(i, 4).join(u' ')));
                for (TPortKey k = first; k <= last; ++k)
                    keys.append(k);
                i += 4;
            } else {
                keys.append(first);
                i += 2;
            }
        } else {
            ++i;
        }
    }
    return keys;
}

std::unique_ptr<TSwitchState> ParseRunningConfig(const QString &Text)
{
    using RE = QRegularExpression;
    static const RE moduleRe(u"^module\\s+1\\s+(icx[0-9a-z]+(?:-[0-9a-z]+)?)"_s, RE::CaseInsensitiveOption);
    static const RE memberRe(u"^(tagged|untagged)\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE portNameRe(u"^port-name\\s+(.*)$"_s, RE::CaseInsensitiveOption);
    static const RE defaultVlanRe(u"^default-vlan-id\\s+(\\d+)"_s, RE::CaseInsensitiveOption);
    static const RE vlanRe(u"^vlan\\s+(\\d+)(?:\\s+name\\s+(.+?))?(?:\\s+by\\s+port)?$"_s, RE::CaseInsensitiveOption);
    static const RE unitRe(u"^stack\\s+unit\\s+(\\d+)"_s, RE::CaseInsensitiveOption);
    static const RE interfaceRe(u"^interface\\s+(ethernet|lag)\\s+(\\S+)"_s, RE::CaseInsensitiveOption);

    auto state = std::make_unique<TSwitchState>();
    TVlanInfo *vlan = nullptr;
    bool inInterface = false;
    TPortKey interfacePort = 0;
    int unit = 0;

    for (const QString &line : SplitOutputLines(Text)) {
        const QString trimmed = TrimControl(line);
        if (trimmed.isEmpty())
            continue;

        if (line.front() == u' ') {
            if (unit >= 1) {
                if (const auto m = moduleRe.match(trimmed); m.hasMatch())
                    state->UnitModels[unit] = m.captured(1).toUpper();
            } else if (vlan) {
                if (const auto m = memberRe.match(trimmed); m.hasMatch()) {
                    const bool tagged = m.capturedView(1).compare(u"tagged"_s, Qt::CaseInsensitive) == 0;
                    TKeySet &target = tagged ? vlan->Tagged : vlan->Untagged;
                    for (TPortKey key : ParseMemberPorts(m.captured(2))) {
                        target.Include(key);
                        state->KnownPorts.Include(key);
                    }
                }
            } else if (inInterface) {
                if (const auto m = portNameRe.match(trimmed); m.hasMatch())
                    state->PortNames.insert(interfacePort, Unquote(TrimControl(m.captured(1))));
            }
            continue;
        }

        vlan = nullptr;
        inInterface = false;
        unit = 0;

        if (const auto m = defaultVlanRe.match(line); m.hasMatch()) {
            state->DefaultVlan = StrToIntOrThrow(m.capturedView(1));
            continue;
        }
        qsizetype end = line.size();
        while (end > 0 && line[end - 1].unicode() <= 32)
            --end;
        if (const auto m = vlanRe.match(QStringView(line).left(end)); m.hasMatch()) {
            vlan = &state->Vlans[StrToIntOrThrow(m.capturedView(1))];
            if (m.capturedStart(2) >= 0)
                vlan->Name = Unquote(TrimControl(m.captured(2)));
            continue;
        }
        if (const auto m = unitRe.match(line); m.hasMatch()) {
            unit = StrToIntOrThrow(m.capturedView(1));
            if (!state->UnitModels.contains(unit))
                state->UnitModels.insert(unit, QString());
            continue;
        }
        if (const auto m = interfaceRe.match(line); m.hasMatch()) {
            const bool isLag = m.capturedView(1).compare(u"lag"_s, Qt::CaseInsensitive) == 0;
            try {
                interfacePort = ParsePort(isLag ? u"lag"_s + m.captured(2) : m.captured(2));
            } catch (const EConfigError &) {
                continue;
            }
            inInterface = true;
            state->KnownPorts.Include(interfacePort);
        }
    }
    return state;
}

} // namespace Kelmar
