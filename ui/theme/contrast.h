// Every state visible: the contrast ratio of two colours as the WCAG defines it, and the
// rules built on it: text at least 4.5:1 against its background, the frame of a control and
// the selected row at least 3:1 against what lies around them.
#pragma once

#include <QColor>
#include <QList>
#include <QPalette>

namespace Kelmar {

inline constexpr double MinTextContrast = 4.5;
inline constexpr double MinControlContrast = 3.0;

// Relative luminance of an opaque colour, 0 (black) to 1 (white).
double RelativeLuminance(const QColor &Colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double ContrastRatio(const QColor &A, const QColor &B);
// Background keeping its hue and saturation, its lightness moved away from Text until the
// pair reaches MinContrast (Background itself when it already does).
QColor ReadableBackground(const QColor &Background, const QColor &Text, double MinContrast = MinTextContrast);
// Text colour keeping its hue and saturation, its lightness moved away from Background until
// the pair reaches MinContrast (Text itself when it already does).
QColor ReadableText(const QColor &Text, const QColor &Background, double MinContrast = MinTextContrast);
// Over (with its alpha) laid on the opaque Under.
QColor Composite(const QColor &Over, const QColor &Under);
// What the rows of the tables look like on Base: Base itself and every row tint (green, red,
// amber; strong and faint) laid on it.
QList<QColor> RowBackgrounds(const QColor &Base);
// The frame of check boxes and radio buttons: grey between text and window, at least 3:1
// against both the window and the field (Base) of the given palette group.
QColor ControlFrameColour(const QPalette &Palette, QPalette::ColorGroup Group = QPalette::Active);
// Highlight and HighlightedText of the active and inactive groups: the highlight keeps the
// accent's hue and saturation and takes the lightness nearest to the accent's at which the
// selected text reaches 4.5:1 and the selected row stands 3:1 apart from every row background
// (plain and tinted). White text stays where such a lightness exists; otherwise the text turns
// near-black on a light highlight.
void MakeSelectionReadable(QPalette &Palette);

} // namespace Kelmar
