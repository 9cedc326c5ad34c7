// Port keys and the switch's port and VLAN list notations.
#include "core/portkeys.h"

#include "core/errors.h"
#include "core/textutil.h"

#include <QRegularExpression>
#include <algorithm>

namespace Kelmar {

using namespace Qt::StringLiterals;

TKeySet::TKeySet(std::initializer_list<TPortKey> keys)
{
    for (TPortKey k : keys)
        Include(k);
}

void TKeySet::Grow()
{
    const QList<TPortKey> old = std::move(FSlots);
    FSlots = QList<TPortKey>(old.isEmpty() ? 16 : old.size() * 2, EmptySlot);
    for (TPortKey k : old)
        if (k != EmptySlot)
            FSlots[SlotOf(k)] = k;
}

void TKeySet::IncludeAll(const TKeySet &S)
{
    for (TPortKey k : S)
        Include(k);
}

void TKeySet::Remove(TPortKey V)
{
    if (!Has(V))
        return;
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    const qsizetype mask = FSlots.size() - 1;
    qsizetype hole = SlotOf(V);
    qsizetype next = (hole + 1) & mask;
    while (FSlots[next] != EmptySlot) {
        const qsizetype home = HomeOf(FSlots[next], mask);
        // Move the entry back when its home does not lie cyclically in (hole, next].
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            FSlots[hole] = FSlots[next];
            hole = next;
        }
        next = (next + 1) & mask;
    }
    FSlots[hole] = EmptySlot;
    --FCount;
}

TPortKeys TKeySet::Sorted() const
{
    TPortKeys keys;
    keys.reserve(FCount);
    for (TPortKey k : *this)
        keys.append(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

bool TKeySet::operator==(const TKeySet &other) const
{
    if (FCount != other.FCount)
        return false;
    for (TPortKey k : *this)
        if (!other.Has(k))
            return false;
    return true;
}

QStringView TrimControlView(QStringView Text)
{
    qsizetype first = 0;
    qsizetype last = Text.size();
    while (first < last && Text[first].unicode() <= 32)
        ++first;
    while (last > first && Text[last - 1].unicode() <= 32)
        --last;
    return Text.mid(first, last - first);
}

QString TrimControl(const QString &Text)
{
    return TrimControlView(Text).toString();
}

namespace {

// Reads 1 to maxDigits ASCII digits at pos; false when there are none or too many.
bool ReadDigits(QStringView t, qsizetype &pos, int maxDigits, qint64 &value)
{
    const qsizetype start = pos;
    value = 0;
    while (pos < t.size() && t[pos] >= u'0' && t[pos] <= u'9') {
        value = value * 10 + (t[pos].unicode() - u'0');
        ++pos;
        if (pos - start > maxDigits)
            return false;
    }
    return pos > start;
}

bool IsRegexSpace(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || (u >= 9 && u <= 13);
}

} // namespace

// Hand-written form of the two port patterns: "^(\d{1,3})/(\d{1,3})/(\d{1,3})$" and
// "(?i)^lag\s*(\d{1,4})$". Ports are parsed for every member of every VLAN, so this is hot.
TPortKey ParsePort(QStringView Text)
{
    const QStringView T = TrimControlView(Text);
    qint64 unit = 0, module = 0, port = 0;
    qsizetype pos = 0;
    if (ReadDigits(T, pos, 3, unit) && pos < T.size() && T[pos] == u'/' && ReadDigits(T, ++pos, 3, module)
        && pos < T.size() && T[pos] == u'/' && ReadDigits(T, ++pos, 3, port) && pos == T.size()) {
        if (unit == 0 || module == 0 || port == 0)
            throw EConfigError(u"Ungültiger Port: \"%1\""_s.arg(T));
        return unit * 1000000 + module * 1000 + port;
    }
    if (T.size() >= 4 && T.left(3).compare(u"lag"_s, Qt::CaseInsensitive) == 0) {
        pos = 3;
        while (pos < T.size() && IsRegexSpace(T[pos]))
            ++pos;
        qint64 number = 0;
        if (ReadDigits(T, pos, 4, number) && pos == T.size())
            return LagKeyBase + number;
    }
    throw EConfigError(u"Ungültiger Port: \"%1\" (erwartet z.B. 1/1/5 oder lag1)"_s.arg(T));
}

QString PortToStr(TPortKey Key)
{
    if (IsLagKey(Key))
        return u"lag"_s + QString::number(Key - LagKeyBase);
    const qint64 unit = Key / 1000000;
    const qint64 module = Key / 1000 - unit * 1000;
    return u"%1/%2/%3"_s.arg(unit).arg(module).arg(Key % 1000);
}

namespace {

// The four digits a LAG number may have (as in "lag9999").
constexpr int MaxLagNumber = 9999;

} // namespace

TPortKeys ParsePortList(const QString &Text)
{
    static const QRegularExpression separators(u"[,; \\t]"_s);
    static const QRegularExpression lagPrefix(u"^lag\\s*"_s, QRegularExpression::CaseInsensitiveOption);
    TPortKeys result;
    const QStringList pieces = Text.split(separators, Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const qsizetype dash = piece.indexOf(u'-');
        if (dash < 0) {
            result.append(ParsePort(piece));
            continue;
        }
        const QString left = piece.left(dash);
        QString right = piece.mid(dash + 1);
        const TPortKey a = ParsePort(left);
        TPortKey b = 0;
        bool ok = true;
        if (IsLagKey(a)) {
            right.remove(lagPrefix);
            const int number = StrToInt(right, &ok);
            // Only LAG numbers a switch can have; "lag1-2000000000" would otherwise expand
            // into billions of keys.
            ok = ok && number >= 0 && number <= MaxLagNumber;
            b = LagKeyBase + number;
        } else if (right.contains(u'/')) {
            b = ParsePort(right);
        } else {
            b = UnitModuleOfKey(a) * 1000 + StrToInt(right, &ok);
        }
        if (!ok)
            throw EConfigError(u"Ungültige Portangabe \"%1\""_s.arg(Text));
        if (UnitModuleOfKey(a) != UnitModuleOfKey(b))
            throw EConfigError(u"Bereich \"%1\" muss innerhalb derselben Unit/Modul liegen"_s.arg(piece));
        if (b < a)
            throw EConfigError(u"Bereich \"%1\" ist rückwärts angegeben"_s.arg(piece));
        for (TPortKey k = a; k <= b; ++k)
            result.append(k);
    }
    return result;
}

QString PortRangeToCli(TPortKey First, TPortKey Last)
{
    if (IsLagKey(First)) {
        QString s = u"lag "_s + QString::number(First - LagKeyBase);
        if (Last != First)
            s += u" to "_s + QString::number(Last - LagKeyBase);
        return s;
    }
    QString s = u"ethe "_s + PortToStr(First);
    if (Last != First)
        s += u" to "_s + PortToStr(Last);
    return s;
}

namespace {

struct TKeyRun {
    TPortKey First;
    TPortKey Last;
};

// Sorted keys cut into runs of consecutive keys that never cross a unit/module.
QList<TKeyRun> KeyRuns(const TPortKeys &Keys)
{
    TPortKeys sorted = Keys;
    std::sort(sorted.begin(), sorted.end());
    QList<TKeyRun> runs;
    for (TPortKey k : sorted) {
        if (!runs.isEmpty()) {
            TKeyRun &run = runs.last();
            if (k == run.Last + 1 && UnitModuleOfKey(k) == UnitModuleOfKey(run.Last)) {
                run.Last = k;
                continue;
            }
        }
        runs.append({k, k});
    }
    return runs;
}

} // namespace

QStringList PortListToCli(const TPortKeys &Keys, int ItemsPerLine)
{
    const QList<TKeyRun> runs = KeyRuns(Keys);
    const int perLine = std::max(1, ItemsPerLine);
    QStringList lines;
    QString line;
    int items = 0;
    for (const TKeyRun &run : runs) {
        if (items == perLine) {
            lines.append(line);
            line.clear();
            items = 0;
        }
        if (items > 0)
            line += u' ';
        line += PortRangeToCli(run.First, run.Last);
        ++items;
    }
    if (items > 0)
        lines.append(line);
    return lines;
}

QString PortListToText(const TPortKeys &Keys)
{
    QStringList parts;
    for (const TKeyRun &run : KeyRuns(Keys)) {
        QString s = PortToStr(run.First);
        if (run.Last != run.First) {
            s += u'-';
            s += QString::number(IsLagKey(run.Last) ? run.Last - LagKeyBase : run.Last % 1000);
        }
        parts.append(s);
    }
    return parts.join(u", "_s);
}

TVlanIds ParseVlanList(const QString &Text)
{
    static const QRegularExpression separators(u"[, \\t+]"_s);
    TVlanIds result;
    QSet<int> seen;
    for (const QString &piece : Text.split(separators, Qt::SkipEmptyParts)) {
        if (piece == u"-"_s)
            continue;
        bool okFrom = true;
        bool okTo = true;
        int from = 0;
        int to = 0;
        const qsizetype dash = piece.indexOf(u'-');
        if (dash >= 0) {
            from = StrToInt(piece.left(dash), &okFrom);
            to = StrToInt(piece.mid(dash + 1), &okTo);
        } else {
            from = to = StrToInt(piece, &okFrom);
        }
        if (!okFrom || !okTo)
            throw EConfigError(u"Ungültige VLAN-Liste \"%1\""_s.arg(Text));
        if (from < 1 || to > 4095 || to < from)
            throw EConfigError(u"Ungültige VLAN-Angabe \"%1\" (1-4095)"_s.arg(piece));
        for (int v = from; v <= to; ++v) {
            if (!seen.contains(v)) {
                seen.insert(v);
                result.append(v);
            }
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

QString VlanListToStr(const TVlanIds &Vids)
{
    QStringList parts;
    qsizetype i = 0;
    while (i < Vids.size()) {
        qsizetype j = i;
        while (j + 1 < Vids.size() && Vids[j + 1] == Vids[j] + 1)
            ++j;
        const qsizetype length = j - i + 1;
        if (length >= 3) {
            parts.append(u"%1-%2"_s.arg(Vids[i]).arg(Vids[j]));
        } else {
            for (qsizetype k = i; k <= j; ++k)
                parts.append(QString::number(Vids[k]));
        }
        i = j + 1;
    }
    return parts.join(u' ');
}

TVlanIds MergeVlans(const TVlanIds &A, const TVlanIds &B)
{
    TVlanIds result = A;
    QSet<int> present(A.cbegin(), A.cend());
    for (int v : B) {
        if (!present.contains(v)) {
            present.insert(v);
            result.append(v);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

} // namespace Kelmar
