// The four skins: the dark theme, its adaptation to a skin, and installing a skin.
#include "ui/theme/appskin.h"

#include "ui/theme/contrast.h"
#include "ui/theme/skinstyle.h"
#include "ui/theme/themecolors.h"

#include <QApplication>
#include <QFont>
#include <QStyle>
#include <QStyleFactory>
#include <algorithm>
#include <cmath>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
TAppSkin GCurrentSkin = skLight;
// Classes that got a font of their own from the last dark skin, to be reset by the light one.
QList<QByteArray> GClassFonts;

struct THsl {
    double H = 0, S = 0, L = 0;
};

// Hue, saturation and lightness from 8-bit components, computed from the integers so that
// boundary values such as a saturation of exactly 0.3 come out exact.
THsl RgbToHsl(int R, int G, int B)
{
    const int max = std::max({R, G, B});
    const int min = std::min({R, G, B});
    const int delta = max - min;
    THsl hsl;
    hsl.L = (max + min) / 510.0;
    if (delta == 0)
        return hsl;
    hsl.S = max + min <= 255 ? double(delta) / (max + min) : double(delta) / (510 - max - min);
    double h;
    if (max == R)
        h = double(G - B) / delta;
    else if (max == G)
        h = 2.0 + double(B - R) / delta;
    else
        h = 4.0 + double(R - G) / delta;
    h /= 6.0;
    if (h < 0)
        h += 1.0;
    hsl.H = h;
    return hsl;
}

double HueToChannel(double P, double Q, double T)
{
    if (T < 0)
        T += 1;
    if (T > 1)
        T -= 1;
    if (T < 1.0 / 6)
        return P + (Q - P) * 6 * T;
    if (T < 0.5)
        return Q;
    if (T < 2.0 / 3)
        return P + (Q - P) * (2.0 / 3 - T) * 6;
    return P;
}

int ToByte(double V) { return std::clamp(int(std::lround(V * 255.0)), 0, 255); }

QBrush RecolourBrush(const QBrush &Brush, double Hue)
{
    QBrush brush = Brush;
    brush.setColor(Recolour(Brush.color(), Hue));
    return brush;
}
} // namespace

TAppSkin CurrentSkin() { return GCurrentSkin; }

bool IsDarkSkin() { return GCurrentSkin != skLight; }

QColor TextColor() { return IsDarkSkin() ? QColor::fromRgba(0xFFEDEDED) : QColor::fromRgba(0xFF202020); }

QColor HintTextColor() { return IsDarkSkin() ? QColor::fromRgba(0xFF9A9A9A) : QColor::fromRgba(0xFF707070); }

QColor ChangedTextColor(const QColor &Background)
{
    return ReadableText(ThemeColor(TThemeColor::ChangedUnit), Background);
}

std::optional<double> AccentHue(TAppSkin Skin)
{
    switch (Skin) {
    case skDark: return 0.36;
    case skDarkOrange: return 0.078;
    case skDarkBlue:
    case skLight: break;
    }
    return std::nullopt;
}

QColor Recolour(const QColor &Colour, double Hue)
{
    if (Colour.alpha() == 0)
        return Colour;
    const THsl hsl = RgbToHsl(Colour.red(), Colour.green(), Colour.blue());
    if (hsl.S <= 0.3 || hsl.H < 0.5 || hsl.H > 0.695)
        return Colour;
    const double q = hsl.L < 0.5 ? hsl.L * (1 + hsl.S) : hsl.L + hsl.S - hsl.L * hsl.S;
    const double p = 2 * hsl.L - q;
    return QColor(ToByte(HueToChannel(p, q, Hue + 1.0 / 3)), ToByte(HueToChannel(p, q, Hue)),
                  ToByte(HueToChannel(p, q, Hue - 1.0 / 3)), Colour.alpha());
}

int CompactFontSize(int Size)
{
    if (Size < 13)
        return Size;
    return int(std::nearbyint(0.75 * Size)); // the default rounding mode takes halves to even
}

TSkinTheme DarkTheme()
{
    // A dark Fusion palette in the manner of Windows 10's dark mode: neutral greys with
    // blue accents for selection and links.
    struct TRoleColour {
        QPalette::ColorRole Role;
        QRgb Normal;
        QRgb Disabled;
    };
    static const TRoleColour colours[] = {
        {QPalette::Window, 0xFF2D2D30, 0xFF2D2D30},
        {QPalette::WindowText, 0xFFEDEDED, 0xFF7A7A7A},
        {QPalette::Base, 0xFF1E1E1E, 0xFF252526},
        {QPalette::AlternateBase, 0xFF262628, 0xFF262628},
        {QPalette::ToolTipBase, 0xFF3C3C3C, 0xFF3C3C3C},
        {QPalette::ToolTipText, 0xFFEDEDED, 0xFF7A7A7A},
        {QPalette::PlaceholderText, 0xFF9A9A9A, 0xFF6A6A6A},
        {QPalette::Text, 0xFFEDEDED, 0xFF7A7A7A},
        {QPalette::Button, 0xFF3A3A3D, 0xFF333336},
        {QPalette::ButtonText, 0xFFEDEDED, 0xFF7A7A7A},
        {QPalette::BrightText, 0xFFFF5555, 0xFFFF5555},
        {QPalette::Light, 0xFF505054, 0xFF505054},
        {QPalette::Midlight, 0xFF434346, 0xFF434346},
        {QPalette::Mid, 0xFF333336, 0xFF333336},
        {QPalette::Dark, 0xFF1A1A1C, 0xFF1A1A1C},
        {QPalette::Shadow, 0xFF000000, 0xFF000000},
        {QPalette::Highlight, 0xFF0078D7, 0xFF4A4A4D},
        {QPalette::HighlightedText, 0xFFFFFFFF, 0xFFBDBDBD},
        {QPalette::Link, 0xFF3AA0F3, 0xFF3AA0F3},
        {QPalette::LinkVisited, 0xFFA27AF0, 0xFFA27AF0},
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        {QPalette::Accent, 0xFF0078D7, 0xFF4A4A4D},
#endif
    };
    TSkinTheme theme;
    for (const TRoleColour &c : colours) {
        theme.Palette.setColor(QPalette::Active, c.Role, QColor::fromRgba(c.Normal));
        theme.Palette.setColor(QPalette::Inactive, c.Role, QColor::fromRgba(c.Normal));
        theme.Palette.setColor(QPalette::Disabled, c.Role, QColor::fromRgba(c.Disabled));
    }
    // Larger type for titles, tabs and table headers; compacting brings them to the text size.
    theme.Fonts = {{{}, 12}, {"QGroupBox", 16}, {"QTabBar", 16}, {"QHeaderView", 16}};
    return theme;
}

void CompactTheme(TSkinTheme &Theme)
{
    for (TSkinFont &font : Theme.Fonts)
        font.PixelSize = CompactFontSize(font.PixelSize);
}

void RecolourTheme(TSkinTheme &Theme, double Hue)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        const auto g = QPalette::ColorGroup(group);
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto r = QPalette::ColorRole(role);
            if (r == QPalette::NoRole)
                continue;
            const QBrush &brush = Theme.Palette.brush(g, r);
            if (Recolour(brush.color(), Hue) != brush.color()) // written back only when it changes
                Theme.Palette.setBrush(g, r, RecolourBrush(brush, Hue));
        }
    }
}

TSkinTheme AdaptTheme(TSkinTheme Theme, TAppSkin Skin)
{
    CompactTheme(Theme);
    if (const std::optional<double> hue = AccentHue(Skin))
        RecolourTheme(Theme, *hue);
    return Theme;
}

void ApplySkin(TAppSkin Skin) { ApplySkin(Skin, [] { return std::optional<TSkinTheme>(DarkTheme()); }); }

void ApplySkin(TAppSkin Skin, const TThemeLoader &LoadDarkTheme)
{
    // The application font before any skin changed it, for the light skin to go back to.
    static const QFont baseFont = QApplication::font();

    std::optional<TSkinTheme> theme;
    if (Skin != skLight) {
        try {
            if (std::optional<TSkinTheme> loaded = LoadDarkTheme())
                theme = AdaptTheme(std::move(*loaded), Skin);
        } catch (...) {
            theme.reset(); // no dark theme: the light look is installed instead
        }
    }

    QApplication::setStyle(new TSkinStyle);
    for (const QByteArray &className : std::as_const(GClassFonts))
        QApplication::setFont(baseFont, className.constData());
    GClassFonts.clear();
    if (theme) {
        MakeSelectionReadable(theme->Palette);
        QApplication::setPalette(theme->Palette);
        for (const TSkinFont &skinFont : std::as_const(theme->Fonts)) {
            QFont font = baseFont;
            font.setPixelSize(skinFont.PixelSize);
            if (skinFont.ClassName.isEmpty()) {
                QApplication::setFont(font);
            } else {
                QApplication::setFont(font, skinFont.ClassName.constData());
                GClassFonts << skinFont.ClassName;
            }
        }
        GCurrentSkin = Skin;
    } else {
        QPalette light = QApplication::style()->standardPalette();
        MakeSelectionReadable(light);
        QApplication::setPalette(light);
        QApplication::setFont(baseFont);
        GCurrentSkin = skLight;
    }
}

} // namespace Kelmar
