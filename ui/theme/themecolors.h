// Named colours of the program's own drawing: the front panel of a switch unit,
// the tints of the port table and the unit list. Every view asks for a colour
// here by name, so each value is written down once.
//
// The front panel is dark in every skin, so none of these depend on the skin;
// text colours that follow the skin come from appskin.h.
#pragma once

#include <QColor>

namespace Kelmar {

enum class TThemeColor {
    // Port cells by link state; a port that is up takes one of the speed colours.
    LinkUnknown,
    LinkDown,
    LinkDisabled,
    LinkError,
    SpeedSlow,     // up, below 1 Gbit/s
    SpeedGbit,     // up, 1 Gbit/s up to below 2.5 Gbit/s, or speed not known
    SpeedFast,     // up, 2.5 Gbit/s and more
    // Marks on a port cell.
    Tagged,
    Pending,
    Selection,
    DisabledMark,
    ErrorMark,
    PortNumber,
    Placeholder,
    // The panel itself.
    PanelTop,
    PanelBottom,
    PanelBorder,
    InfoBox,
    InfoTitle,
    InfoText,
    StatusKnown,
    StatusUnknown,
    // Unit list entry of a unit with planned changes (drawn bold).
    ChangedUnit,
    // Base colours of the table tints (see TintColor).
    TintGreen,
    TintRed,
    TintAmber,
};

// Opaque colour of the given name.
QColor ThemeColor(TThemeColor Name);

enum class TTint { Green, Red, Amber };

// Translucent fill laid under a table cell's text: strong (alpha 0x90) or faint (alpha 0x45).
QColor TintColor(TTint Tint, bool Strong);

} // namespace Kelmar
