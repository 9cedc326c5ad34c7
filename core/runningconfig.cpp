// Reader of "show running-config".
#include "core/runningconfig.h"

#include "core/errors.h"
#include "core/textutil.h"

#include <QRegularExpression>
#include <QVarLengthArray>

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
                        state->UnitModels[unit] = m.captured(1).toUpper();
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
                }
            } else if (inInterface) {
                if (StartsWithWord(trimmed, u"port-name"))
                    if (const auto m = portNameRe.match(trimmed); m.hasMatch())
                        state->PortNames.insert(interfacePort, Unquote(TrimControlView(m.capturedView(1)).toString()));
            }
            continue;
        }

        vlan = nullptr;
        inInterface = false;
        unit = 0;

        switch (line.front().toLower().unicode()) {
        case u'd':
            if (const auto m = defaultVlanRe.match(line); m.hasMatch())
                state->DefaultVlan = StrToIntOrThrow(m.capturedView(1));
            break;
        case u'v': {
            qsizetype end = line.size();
            while (end > 0 && line[end - 1].unicode() <= 32)
                --end;
            if (const auto m = vlanRe.match(line.left(end)); m.hasMatch()) {
                vlan = &state->Vlans[StrToIntOrThrow(m.capturedView(1))];
                if (m.capturedStart(2) >= 0)
                    vlan->Name = Unquote(TrimControlView(m.capturedView(2)).toString());
            }
            break;
        }
        case u's':
            if (const auto m = unitRe.match(line); m.hasMatch()) {
                unit = StrToIntOrThrow(m.capturedView(1));
                if (!state->UnitModels.contains(unit))
                    state->UnitModels.insert(unit, QString());
            }
            break;
        case u'i':
            if (const auto m = interfaceRe.match(line); m.hasMatch()) {
                const bool isLag = m.capturedView(1).compare(u"lag"_s, Qt::CaseInsensitive) == 0;
                try {
                    interfacePort = isLag ? ParsePort(QString(u"lag"_s).append(m.capturedView(2))) : ParsePort(m.capturedView(2));
                } catch (const EConfigError &) {
                    break;
                }
                inInterface = true;
                state->KnownPorts.Include(interfacePort);
            }
            break;
        default:
            break;
        }
    }
    return state;
}

} // namespace Kelmar
