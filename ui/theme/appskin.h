// The four skins of the program. The light skin is Qt's default Fusion look; the three
// dark skins all come from one dark Fusion theme (palette and fonts, defined once in
// appskin.cpp), compacted (fonts of 13 px or more to 75 %) and recoloured to their
// accent: blue and cyan tones take the accent hue, everything else stays.
#pragma once

#include "settings/skinnames.h"
#include "ui/theme/skincaptions.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPalette>
#include <functional>
#include <optional>

namespace Kelmar {

// The skin in force; skLight until a dark skin has been applied.
TAppSkin CurrentSkin();
bool IsDarkSkin();
// Text the program draws itself (front panel): FFEDEDED when dark, otherwise FF202020.
QColor TextColor();
// Grey hint labels and secondary text: FF9A9A9A when dark, otherwise FF707070.
QColor HintTextColor();
// The orange of changed things as text on the given background, darkened where it would
// fall below 4.5:1 (on the light skin's white).
QColor ChangedTextColor(const QColor &Background);

// The accent hue of a skin as a fraction of a turn: 0.36 green, 0.078 orange; nothing for
// skDarkBlue (the theme's own blue stays) and skLight.
std::optional<double> AccentHue(TAppSkin Skin);
// A colour with saturation above 0.3 and a hue from 0.5 to 0.695 gets the accent hue with
// the same saturation, lightness and alpha; transparent and all other colours stay.
QColor Recolour(const QColor &Colour, double Hue);
// Font sizes of 13 or more become 0.75 x size, rounded half to even; smaller ones stay.
int CompactFontSize(int Size);

struct TSkinFont {
    QByteArray ClassName; // empty: the application font
    int PixelSize = 0;
    bool operator==(const TSkinFont &) const = default;
};

struct TSkinTheme {
    QPalette Palette;
    QList<TSkinFont> Fonts;
};

// The dark theme as defined, before it is adapted to a skin.
TSkinTheme DarkTheme();
void CompactTheme(TSkinTheme &Theme);
void RecolourTheme(TSkinTheme &Theme, double Hue);
// The adapted theme of a dark skin: compacted, and recoloured unless the skin is skDarkBlue.
TSkinTheme AdaptTheme(TSkinTheme Theme, TAppSkin Skin);

// Where the dark theme comes from; nothing (or an exception) means it cannot be built.
using TThemeLoader = std::function<std::optional<TSkinTheme>()>;

// Installs the skin for the whole application. A dark skin whose theme cannot be built
// falls back to the light skin, and CurrentSkin() then says skLight.
void ApplySkin(TAppSkin Skin);
void ApplySkin(TAppSkin Skin, const TThemeLoader &LoadDarkTheme);

} // namespace Kelmar
