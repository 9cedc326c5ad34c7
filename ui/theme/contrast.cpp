// Contrast ratio and the readable selection colour.
#include "ui/theme/contrast.h"

#include "ui/theme/themecolors.h"

#include <algorithm>
#include <cmath>

namespace Kelmar {

namespace {

double Linear(double Channel)
{
    return Channel <= 0.04045 ? Channel / 12.92 : std::pow((Channel + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(const QColor &Colour)
{
    const QColor c = Colour.toRgb();
    return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

double ContrastRatio(const QColor &A, const QColor &B)
{
    const double a = RelativeLuminance(A);
    const double b = RelativeLuminance(B);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableBackground(const QColor &Background, const QColor &Text, double MinContrast)
{
    if (ContrastRatio(Background, Text) >= MinContrast)
        return Background;
    // Light text wants a darker background, dark text a lighter one; lightness ends at 0 or 1,
    // where black or white always reach 4.5:1 against the other end.
    const bool darken = RelativeLuminance(Text) > 0.5;
    float h = 0, s = 0, l = 0, a = 0;
    Background.toHsl().getHslF(&h, &s, &l, &a);
    for (int step = 0; step <= 100; ++step) {
        l = std::clamp(l + (darken ? -0.01f : 0.01f), 0.0f, 1.0f);
        const QColor candidate = QColor::fromHslF(h, s, l, a).toRgb();
        if (ContrastRatio(candidate, Text) >= MinContrast)
            return candidate;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

QColor ReadableText(const QColor &Text, const QColor &Background, double MinContrast)
{
    return ReadableBackground(Text, Background, MinContrast);
}

QColor Composite(const QColor &Over, const QColor &Under)
{
    const double a = Over.alphaF();
    const auto mix = [a](int O, int U) { return int(std::lround(O * a + U * (1 - a))); };
    return QColor(mix(Over.red(), Under.red()), mix(Over.green(), Under.green()), mix(Over.blue(), Under.blue()));
}

QList<QColor> RowBackgrounds(const QColor &Base)
{
    QList<QColor> rows{Base};
    for (TTint tint : {TTint::Green, TTint::Red, TTint::Amber})
        for (bool strong : {true, false})
            rows << Composite(TintColor(tint, strong), Base);
    return rows;
}

QColor ControlFrameColour(const QPalette &Palette, QPalette::ColorGroup Group)
{
    const QColor window = Palette.color(Group, QPalette::Window);
    const QColor base = Palette.color(Group, QPalette::Base);
    const QColor text = Palette.color(Group, QPalette::WindowText);
    // Halfway from the window to the text, then as far on as both neighbours need.
    QColor frame = Composite(QColor(text.red(), text.green(), text.blue(), 140), window);
    for (int step = 0; step < 100; ++step) {
        if (ContrastRatio(frame, window) >= MinControlContrast && ContrastRatio(frame, base) >= MinControlContrast)
            break;
        frame = Composite(QColor(text.red(), text.green(), text.blue(), 40), frame);
    }
    return frame;
}

namespace {

// The highlight of one palette group: see MakeSelectionReadable.
void FixSelection(QPalette &Palette, QPalette::ColorGroup Group)
{
    const QColor accent = Palette.color(Group, QPalette::Highlight);
    const QList<QColor> rows = RowBackgrounds(Palette.color(Group, QPalette::Base));
    float h = 0, s = 0, l0 = 0, a = 0;
    accent.toHsl().getHslF(&h, &s, &l0, &a);
    const auto fits = [&rows](const QColor &Candidate, const QColor &Text) {
        if (ContrastRatio(Candidate, Text) < MinTextContrast)
            return false;
        for (const QColor &row : rows)
            if (ContrastRatio(Candidate, row) < MinControlContrast)
                return false;
        return true;
    };
    const QColor texts[] = {Palette.color(Group, QPalette::HighlightedText), QColor(0x10, 0x10, 0x10)};
    for (const QColor &text : texts) {
        // Lightness steps of 0.01 outwards from the accent's, nearest first.
        for (int step = 0; step <= 100; ++step) {
            for (int sign : {-1, 1}) {
                const float l = l0 + sign * step * 0.01f;
                if (l < 0 || l > 1 || (step == 0 && sign == 1))
                    continue;
                const QColor candidate = QColor::fromHslF(h, s, l, a).toRgb();
                if (fits(candidate, text)) {
                    if (candidate != accent)
                        Palette.setColor(Group, QPalette::Highlight, candidate);
                    if (text != Palette.color(Group, QPalette::HighlightedText))
                        Palette.setColor(Group, QPalette::HighlightedText, text);
                    return;
                }
            }
        }
    }
    // No lightness of this hue fits (not the case for the skins' accents): at least readable.
    Palette.setColor(Group, QPalette::Highlight, ReadableBackground(accent, Palette.color(Group, QPalette::HighlightedText)));
}

} // namespace

void MakeSelectionReadable(QPalette &Palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        FixSelection(Palette, group);
}

} // namespace Kelmar
