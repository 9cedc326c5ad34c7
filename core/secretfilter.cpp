// Removing a session's secrets from text built from switch output.
#include "core/secretfilter.h"

#include <algorithm>
#include <vector>

namespace Kelmar {

namespace {

bool IsControl(QChar C) { return C.unicode() < 0x20 || C.unicode() == 0x7f; }
bool IsLineBreak(QChar C) { return C == u'\r' || C == u'\n'; }

// Marks the characters of Text from First to Last (inclusive).
void Mark(std::vector<bool> &Masked, qsizetype First, qsizetype Last)
{
    for (qsizetype i = First; i <= Last; ++i)
        Masked[size_t(i)] = true;
}

// Whole occurrences, looked for in the text without its control characters, so that a
// secret broken by a line wrap or a stray control byte is found all the same.
void MarkWhole(const QString &Text, const QString &Secret, std::vector<bool> &Masked)
{
    QString visible;
    std::vector<qsizetype> at; // index in Text of each character of visible
    visible.reserve(Text.size());
    at.reserve(size_t(Text.size()));
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!IsControl(Text[i])) {
            visible.append(Text[i]);
            at.push_back(i);
        }
    }
    for (qsizetype from = visible.indexOf(Secret); from >= 0; from = visible.indexOf(Secret, from + 1))
        Mark(Masked, at[size_t(from)], at[size_t(from + Secret.size() - 1)]);
}

// The pieces an echo cut short leaves at the ends of a line (Start..End, without the break).
void MarkPieces(const QString &Text, qsizetype Start, qsizetype End, const QString &Secret, std::vector<bool> &Masked)
{
    while (Start < End && Text[Start].isSpace())
        ++Start;
    while (End > Start && Text[End - 1].isSpace())
        --End;
    const QStringView line = QStringView(Text).sliced(Start, End - Start);
    if (line.isEmpty())
        return;
    const qsizetype longest = std::min(Secret.size() - 1, line.size());
    for (qsizetype k = longest; k >= 1; --k) {
        if ((k >= MinSecretPiece || k == line.size()) && line.endsWith(QStringView(Secret).first(k))) {
            Mark(Masked, End - k, End - 1);
            break;
        }
    }
    for (qsizetype k = longest; k >= 1; --k) {
        if ((k >= MinSecretPiece || k == line.size()) && line.startsWith(QStringView(Secret).last(k))) {
            Mark(Masked, Start, Start + k - 1);
            break;
        }
    }
    // An echo cut short and followed by more output on the same line.
    if (Secret.size() <= MinSecretPieceInside)
        return;
    const QStringView head = QStringView(Secret).first(MinSecretPieceInside);
    for (qsizetype at = line.indexOf(head); at >= 0; at = line.indexOf(head, at + 1)) {
        qsizetype k = MinSecretPieceInside;
        while (k < Secret.size() - 1 && at + k < line.size() && line[at + k] == Secret[k])
            ++k;
        Mark(Masked, Start + at, Start + at + k - 1);
    }
}

} // namespace

QString RemoveSecrets(const QString &Text, const QStringList &Secrets)
{
    QStringList secrets;
    for (const QString &s : Secrets)
        if (!s.isEmpty() && !secrets.contains(s))
            secrets << s;
    if (secrets.isEmpty() || Text.isEmpty())
        return Text;
    std::vector<bool> masked(size_t(Text.size()), false);
    for (const QString &secret : std::as_const(secrets)) {
        MarkWhole(Text, secret, masked);
        for (qsizetype start = 0; start <= Text.size();) {
            qsizetype end = start;
            while (end < Text.size() && !IsLineBreak(Text[end]))
                ++end;
            MarkPieces(Text, start, end, secret, masked);
            start = end + 1;
        }
    }
    if (std::find(masked.cbegin(), masked.cend(), true) == masked.cend())
        return Text;
    QString result;
    result.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (!masked[size_t(i)])
            result.append(Text[i]);
        else if (i == 0 || !masked[size_t(i - 1)])
            result.append(SecretMark);
    }
    return result;
}

} // namespace Kelmar
