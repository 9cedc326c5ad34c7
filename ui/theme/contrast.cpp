// Contrast ratio and the readable selection colour.
#include "ui/theme/contrast.h"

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

void MakeSelectionReadable(QPalette &Palette)
{
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = Palette.color(group, QPalette::HighlightedText);
        const QColor background = Palette.color(group, QPalette::Highlight);
        const QColor readable = ReadableBackground(background, text);
        if (readable != background)
            Palette.setColor(group, QPalette::Highlight, readable);
    }
}

} // namespace Kelmar
