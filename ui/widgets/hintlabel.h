// Hint texts in the hint colour of the skin: a wrapped paragraph for dialogs, or one line
// that is cut with "…" (full text as hover text) where a row of the window ends; and the
// bold note of a locked edit.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace Kelmar {

// Gives Label the hint colour of the current skin.
void PaintAsHint(QLabel *Label);
// A hint paragraph: wrapped at the label's width, aligned to the top left.
QLabel *NewHintLabel(const QString &Text, QWidget *Parent = nullptr);
// A one-line hint that never widens its row.
QLabel *NewHintLine(const QString &Text, QWidget *Parent = nullptr);
// A wrapped note in bold and the skin's "changed" colour, for what limits an edit (a port
// whose VLANs its group sets).
QLabel *NewLockNote(const QString &Text, QWidget *Parent = nullptr);

} // namespace Kelmar
