// Readable selections: the contrast ratio of two colours as the WCAG defines it, and the
// palette fix that keeps selected rows readable in every skin (at least 4.5:1).
#pragma once

#include <QColor>
#include <QPalette>

namespace Kelmar {

inline constexpr double MinTextContrast = 4.5;

// Relative luminance of an opaque colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor &Colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor &A, const QColor &B);
// Background keeping its hue and saturation, its lightness moved away from Text until the
// pair reaches MinContrast (Background itself when it already does).
QColor ReadableBackground(const QColor &Background, const QColor &Text, double MinContrast = MinTextContrast);
// Highlight of the active and inactive groups made readable under HighlightedText.
void MakeSelectionReadable(QPalette &Palette);

} // namespace Kelmar
