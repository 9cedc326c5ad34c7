// The one filter for texts that leave the program towards a screen or a script (window, log,
// the CLI's tab-separated output and error output). Texts from a switch or a shared site file
// may hold control characters, escape sequences and bidirectional overrides that would move
// the cursor, set a terminal's title, reorder what is shown or add a line a script reads as
// its own; they become visible marks instead (VisibleName's stand-ins).
#pragma once

#include <QString>

namespace Kelmar {

// Text for a screen or a log: line feeds (and CR LF, shown as a line feed) and tabs stay,
// every other control character (C0, C1, DEL, a lone CR), bidirectional and other format
// characters, line and paragraph separators and the ESC of an escape sequence become
// visible marks, so a sequence shows as "␛[31m" and does nothing.
QString ScreenText(const QString &Text);

// One field of a tab-separated line: like ScreenText, but tabs and line breaks are marked as
// well, so the field never holds a tab or a line break.
QString ScreenField(const QString &Text);

} // namespace Kelmar
