// The shapes of the switch's answers: configuration frame, table headers, error lines.
#include "core/answershape.h"

#include "core/screentext.h"
#include "core/portkeys.h"
#include "core/textutil.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace Kelmar {

namespace {

// Counts QChars of the text after ScreenField; the ellipsis comes on top, so a cut line is 121
// long.
constexpr qsizetype ShownLineLength = 120;

const QRegularExpression &ErrorLineRe()
{
    // The pattern is anchored at the start, so these words further inside a line do not count.
    // "error" needs a hyphen or colon behind it: "Error - x" matches, "errors 0" does not.
    static const QRegularExpression re(
        u"^(%\\s*)?(invalid input\\b|ambiguous input\\b|incomplete command\\b|unrecognized command\\b|"
        u"unknown command\\b|type \\? for a list|error\\s*[-:])"_s,
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A banner inside the configuration ("banner motd ^C", its text, then the delimiter): its
// text is the user's and may hold any words.
const QRegularExpression &BannerStartRe()
{
    // Group 4 is the delimiter: "banner motd ^C" yields "^C". Text after the delimiter on the same
    // line prevents a match, so such a line is treated like any other.
    static const QRegularExpression re(u"^banner(\\s+(motd|exec|incoming)(\\s+require-enter-key)?)?\\s+(\\S+)\\s*$"_s);
    return re;
}

QString NonEmptyTrimmed(const QString &Line)
{
    return TrimControl(Line).trimmed();
}

QString Reason(const QString &Lead, const QString &Text)
{
    return Lead + FirstAnswerLine(Text);
}

} // namespace

bool IsCliErrorLine(const QString &Line)
{
    return ErrorLineRe().match(Line.trimmed()).hasMatch();
}

QString FirstAnswerLine(const QString &Text)
{
    for (const QString &line : SplitOutputLines(Text)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Converted before the cut, so that the limit applies to what is really shown.
        QString shown = ScreenField(trimmed);
        if (shown.size() > ShownLineLength)
            shown = shown.left(ShownLineLength) + u'…';
        return shown;
    }
    return u"(keine Ausgabe)"_s;
}

QString RunningConfigProblem(const QString &Text)
{
    static const QString lead = u"Der Switch hat keine Konfiguration geliefert: "_s;
    const QStringList lines = SplitOutputLines(Text);
    qsizetype first = 0;
    // If every line is blank, first ends at lines.size() and the loop for last does not run.
    while (first < lines.size() && NonEmptyTrimmed(lines[first]).isEmpty())
        ++first;
    qsizetype last = lines.size() - 1;
    while (last > first && NonEmptyTrimmed(lines[last]).isEmpty())
        --last;
    // The range test must come first, because it keeps lines[first] from being read when there is
    // no non-blank line. Opening and closing must be two different lines.
    if (first >= lines.size() || NonEmptyTrimmed(lines[first]) != u"Current configuration:"_s || last <= first
        || NonEmptyTrimmed(lines[last]) != u"end"_s)
        return Reason(lead, Text);
    QString bannerEnd; // the delimiter that ends the banner being read; empty outside one
    for (qsizetype i = first + 1; i < last; ++i) {
        const QString &line = lines[i];
        // Inside a banner nothing is tested, and the line holding the delimiter is skipped as
        // well.
        if (!bannerEnd.isEmpty()) {
            if (line.contains(bannerEnd))
                bannerEnd.clear();
            continue;
        }
        if (const auto m = BannerStartRe().match(TrimControl(line)); m.hasMatch()) {
            bannerEnd = m.captured(4);
            continue;
        }
        // IsCliErrorLine trims its line, so the indent has to be checked here: an indented line
        // never counts as an error.
        if (!line.startsWith(u' ') && IsCliErrorLine(line))
            return Reason(lead, Text);
    }
    return {};
}

QString InterfacesBriefProblem(const QString &Text)
{
    static const QRegularExpression headerRe(u"^\\s*Port\\s+Link\\s+State\\b"_s);
    bool header = false;
    for (const QString &line : SplitOutputLines(Text)) {
        // An error line rejects the answer even after the header was found.
        if (IsCliErrorLine(line))
            return Reason(u"Der Switch hat keine Port-Status-Tabelle geliefert: "_s, Text);
        header = header || headerRe.match(line).hasMatch();
    }
    return header ? QString() : Reason(u"Der Switch hat keine Port-Status-Tabelle geliefert: "_s, Text);
}

QString DeviceTableProblem(const QString &Command, const QString &Text)
{
    for (const QString &line : SplitOutputLines(Text)) {
        if (line.trimmed().isEmpty())
            continue;
        // The first non-blank line decides; later lines are not looked at.
        if (!IsCliErrorLine(line))
            return {};
        return u"Der Switch hat auf \"%1\" keine Tabelle geliefert: %2"_s.arg(Command, FirstAnswerLine(Text));
    }
    return {};
}

} // namespace Kelmar
