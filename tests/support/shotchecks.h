// What a screenshot shows, for the tests that keep one: how light it is on the whole, and
// whether a colour is drawn in a part of it (a selected row, a note).
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdlib>

namespace KelmarTest {

// Mean lightness (0 black .. 1 white) of every fourth pixel in both directions.
inline double MeanLightness(const QImage &Image)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < Image.height(); y += 4) {
        for (int x = 0; x < Image.width(); x += 4, ++n)
            sum += QColor(Image.pixel(x, y)).lightnessF();
    }
    return n ? sum / n : 0;
}

// Pixels of Area (clipped to the image) whose channels all lie within Tolerance of Colour.
inline int PixelsOf(const QImage &Image, const QRect &Area, const QColor &Colour, int Tolerance = 6)
{
    const QRect area = Area & Image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = Image.pixelColor(x, y);
            n += std::abs(c.red() - Colour.red()) <= Tolerance && std::abs(c.green() - Colour.green()) <= Tolerance
                    && std::abs(c.blue() - Colour.blue()) <= Tolerance
                ? 1
                : 0;
        }
    }
    return n;
}

// Where Widget lies in the picture of its window Top.
inline QRect RectIn(const QWidget *Widget, const QWidget *Top)
{
    return QRect(Widget->mapTo(Top, QPoint(0, 0)), Widget->size());
}

} // namespace KelmarTest
