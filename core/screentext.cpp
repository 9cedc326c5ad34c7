// Visible marks for control characters in texts bound for a screen or a script.
#include "core/screentext.h"

#include "core/namerules.h"

namespace Kelmar {

QString ScreenText(const QString &Text)
{
    QString shown;
    shown.reserve(Text.size());
    qsizetype start = 0;
    // Marked piece by piece between the line feeds and tabs that stay.
    for (qsizetype i = 0; i <= Text.size(); ++i) {
        const bool end = i == Text.size();
        const QChar c = end ? QChar() : Text.at(i);
        if (!end && c != u'\n' && c != u'\t')
            continue;
        qsizetype stop = i;
        if (!end && c == u'\n' && stop > start && Text.at(stop - 1) == u'\r')
            --stop; // CR LF is one line break
        shown += ScreenField(Text.mid(start, stop - start));
        if (!end)
            shown += c;
        start = i + 1;
    }
    return shown;
}

QString ScreenField(const QString &Text)
{
    return VisibleName(Text);
}

} // namespace Kelmar
