// Hint texts in the hint colour of the skin: a wrapped paragraph for dialogs, or one line
// that is cut with "…" (full text as hover text) where a row of the window ends.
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

} // namespace Kelmar
