// The difference of two configurations at VLAN level and as lines of text.
#include "core/configdiff.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

QString UntaggedText(int Vid) { return Vid > 0 ? QString::number(Vid) : QString(); }
QString LagText(int Lag) { return Lag >= 0 ? u"lag%1"_s.arg(Lag) : QString(); }

// Visits every element of two ascending lists once, ascending.
template <typename T, typename TVisit>
void ForEachOfBoth(const QList<T> &A, const QList<T> &B, TVisit Visit)
{
    qsizetype i = 0, j = 0;
    while (i < A.size() || j < B.size()) {
        if (j >= B.size() || (i < A.size() && A[i] < B[j]))
            Visit(A[i++]);
        else if (i >= A.size() || B[j] < A[i])
            Visit(B[j++]);
        else {
            Visit(A[i]);
            ++i;
            ++j;
        }
    }
}

QStringList TextLines(const QString &Text)
{
    if (Text.isEmpty())
        return {};
    QString text = Text;
    text.replace(u"\r\n"_s, u"\n"_s);
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Myers' greedy O((N+M)D) search over the middle part [Lo..), keeping each round's furthest
// reaching paths for the walk back. False when more than MaxEdits edits would be needed.
bool ShortestScript(const std::vector<int> &A, const std::vector<int> &B, int MaxEdits,
                    std::vector<std::pair<char, int>> &Script)
{
    const int n = int(A.size());
    const int m = int(B.size());
    const int max = std::min(n + m, MaxEdits);
    const int offset = max + 1;
    std::vector<int> v(std::size_t(2 * max + 3), 0);
    std::vector<std::vector<int>> trace;
    for (int d = 0; d <= max; ++d) {
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                    : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && A[std::size_t(x)] == B[std::size_t(y)]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                // Walk back through the rounds; each round added one edit and a run of equal lines.
                std::vector<std::pair<char, int>> reversed;
                int cx = n, cy = m;
                for (int e = d; e > 0; --e) {
                    const std::vector<int> &prev = trace[std::size_t(e)]; // V before round e, -e-1..e+1
                    const auto at = [&](int kk) { return prev[std::size_t(kk + e + 1)]; };
                    const int ck = cx - cy;
                    const bool down = ck == -e || (ck != e && at(ck - 1) < at(ck + 1));
                    const int pk = down ? ck + 1 : ck - 1;
                    const int px = at(pk);
                    const int py = px - pk;
                    while (cx > (down ? px : px + 1) && cy > (down ? py + 1 : py)) {
                        reversed.emplace_back(' ', --cx);
                        --cy;
                    }
                    if (down)
                        reversed.emplace_back('+', --cy);
                    else
                        reversed.emplace_back('-', --cx);
                }
                while (cx > 0 && cy > 0) {
                    reversed.emplace_back(' ', --cx);
                    --cy;
                }
                Script.assign(reversed.rbegin(), reversed.rend());
                return true;
            }
        }
    }
    return false;
}

} // namespace

QList<TConfigDifference> DiffStates(const TSwitchState &Before, const TSwitchState &After)
{
    QList<TConfigDifference> result;
    ForEachOfBoth(Before.VlanIds(), After.VlanIds(), [&](int vid) {
        const bool inBefore = Before.Vlans.contains(vid) || vid == Before.DefaultVlan;
        const bool inAfter = After.Vlans.contains(vid) || vid == After.DefaultVlan;
        const QString before = Before.VlanName(vid);
        const QString after = After.VlanName(vid);
        if (!inAfter)
            result.append(TConfigDifference{TDiffKind::VlanRemoved, vid, 0, before, QString()});
        else if (!inBefore)
            result.append(TConfigDifference{TDiffKind::VlanAdded, vid, 0, QString(), after});
        else if (before != after)
            result.append(TConfigDifference{TDiffKind::VlanRenamed, vid, 0, before, after});
    });

    const TPortVlanIndex before = Before.BuildPortVlanIndex();
    const TPortVlanIndex after = After.BuildPortVlanIndex();
    ForEachOfBoth(Before.AllPorts(), After.AllPorts(), [&](TPortKey port) {
        const auto add = [&](TDiffKind Kind, const QString &B, const QString &A) {
            if (B != A)
                result.append(TConfigDifference{Kind, 0, port, B, A});
        };
        // An older firmware's LAG carries its members' VLANs: their rows already say it.
        if (!Before.MemberVlanLag(port) && !After.MemberVlanLag(port)) {
            add(TDiffKind::PortUntagged, UntaggedText(Before.UntaggedOf(before, port)),
                UntaggedText(After.UntaggedOf(after, port)));
            add(TDiffKind::PortTagged, VlanListToStr(before.Tagged.value(port)),
                VlanListToStr(after.Tagged.value(port)));
        }
        add(TDiffKind::PortName, Before.PortName(port), After.PortName(port));
        add(TDiffKind::PortLag, LagText(Before.LagOf(port)), LagText(After.LagOf(port)));
    });
    return result;
}

QList<TTextDiffLine> DiffLines(const QString &Before, const QString &After, int MaxEdits)
{
    const QStringList a = TextLines(Before);
    const QStringList b = TextLines(After);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;

    // The middle parts as numbers, equal lines sharing one, so the search compares integers.
    QHash<QString, int> ids;
    const auto numbered = [&](const QStringList &Lines) {
        std::vector<int> out;
        out.reserve(std::size_t(Lines.size() - head - tail));
        for (qsizetype i = head; i < Lines.size() - tail; ++i) {
            auto it = ids.constFind(Lines[i]);
            if (it == ids.cend())
                it = ids.insert(Lines[i], int(ids.size()));
            out.push_back(it.value());
        }
        return out;
    };
    const std::vector<int> midA = numbered(a);
    const std::vector<int> midB = numbered(b);

    QList<TTextDiffLine> result;
    result.reserve(a.size() + b.size() - head - tail);
    for (qsizetype i = 0; i < head; ++i)
        result.append(TTextDiffLine{' ', a[i]});
    std::vector<std::pair<char, int>> script;
    if (ShortestScript(midA, midB, std::max(MaxEdits, 0), script)) {
        for (const auto &[op, index] : script)
            result.append(TTextDiffLine{op, op == '+' ? b[head + index] : a[head + index]});
    } else {
        for (std::size_t i = 0; i < midA.size(); ++i)
            result.append(TTextDiffLine{'-', a[head + qsizetype(i)]});
        for (std::size_t i = 0; i < midB.size(); ++i)
            result.append(TTextDiffLine{'+', b[head + qsizetype(i)]});
    }
    for (qsizetype i = a.size() - tail; i < a.size(); ++i)
        result.append(TTextDiffLine{' ', a[i]});
    return result;
}

QStringList UnifiedDiff(const QList<TTextDiffLine> &Lines, int Context)
{
    QStringList out;
    const qsizetype count = Lines.size();
    qsizetype i = 0;
    while (i < count) {
        // The next change, and the hunk around it: changes closer than twice the context join it.
        qsizetype first = i;
        while (first < count && Lines[first].Op == ' ')
            ++first;
        if (first >= count)
            break;
        const qsizetype start = std::max<qsizetype>(i, first - Context);
        qsizetype end = first;
        for (qsizetype equal = 0, j = first; j < count; ++j) {
            if (Lines[j].Op == ' ') {
                if (++equal > 2 * Context)
                    break;
            } else {
                equal = 0;
                end = j;
            }
        }
        const qsizetype stop = std::min(count, end + 1 + Context);
        // Line numbers of the hunk's start on either side (1-based; 0 for an empty side).
        int lineA = 1, lineB = 1, sizeA = 0, sizeB = 0;
        for (qsizetype j = 0; j < start; ++j) {
            lineA += Lines[j].Op != '+' ? 1 : 0;
            lineB += Lines[j].Op != '-' ? 1 : 0;
        }
        for (qsizetype j = start; j < stop; ++j) {
            sizeA += Lines[j].Op != '+' ? 1 : 0;
            sizeB += Lines[j].Op != '-' ? 1 : 0;
        }
        out.append(u"@@ -%1,%2 +%3,%4 @@"_s.arg(sizeA ? lineA : lineA - 1)
                       .arg(sizeA)
                       .arg(sizeB ? lineB : lineB - 1)
                       .arg(sizeB));
        for (qsizetype j = start; j < stop; ++j)
            out.append(QChar(QLatin1Char(Lines[j].Op)) + Lines[j].Text);
        i = stop;
    }
    return out;
}

} // namespace Kelmar
