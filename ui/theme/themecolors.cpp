// Values of the named colours.
#include "ui/theme/themecolors.h"

namespace Kelmar {

// Turns colour names into QColor values for the program's own drawing. ThemeColor picks a fixed
// RGB value by name and returns it opaque; TintColor builds on it, taking one of three base
// colours and lowering its alpha so that what lies beneath shows through. Neither keeps any state,
// so they can be called in any order.
QColor ThemeColor(TThemeColor Name)
{
    // Black is the result for a value outside the enumeration. The switch has no default branch,
    // so a compiler that warns about unhandled enumerators can point out a new name that has no
    // value here.
    QRgb rgb = 0x000000;
    switch (Name) {
    case TThemeColor::LinkUnknown:   rgb = 0x3A3F45; break;
    case TThemeColor::LinkDown:      rgb = 0x4B5157; break;
    case TThemeColor::LinkDisabled:  rgb = 0x7A2E2E; break;
    case TThemeColor::LinkError:     rgb = 0xE04848; break;
    case TThemeColor::SpeedSlow:     rgb = 0xE3A21A; break;
    case TThemeColor::SpeedGbit:     rgb = 0x3DBE4F; break;
    case TThemeColor::SpeedFast:     rgb = 0x2E9BE6; break;
    case TThemeColor::Tagged:        rgb = 0xB07CE8; break;
    case TThemeColor::Pending:       rgb = 0xF0A020; break;
    case TThemeColor::Selection:     rgb = 0xFFFFFF; break;
    case TThemeColor::DisabledMark:  rgb = 0xFF8080; break;
    case TThemeColor::ErrorMark:     rgb = 0xFFFFFF; break;
    case TThemeColor::PortNumber:    rgb = 0xFFFFFF; break;
    case TThemeColor::Placeholder:   rgb = 0x4B5157; break;
    case TThemeColor::PanelTop:      rgb = 0x2A2E33; break;
    case TThemeColor::PanelBottom:   rgb = 0x1F2226; break;
    case TThemeColor::PanelBorder:   rgb = 0x4A5058; break;
    case TThemeColor::InfoBox:       rgb = 0x363B41; break;
    case TThemeColor::InfoTitle:     rgb = 0xFFFFFF; break;
    case TThemeColor::InfoText:      rgb = 0xB8BEC6; break;
    case TThemeColor::StatusKnown:   rgb = 0x3DBE4F; break;
    case TThemeColor::StatusUnknown: rgb = 0x4B5157; break;
    case TThemeColor::ChangedUnit:   rgb = 0xE09010; break;
    case TThemeColor::TintGreen:     rgb = 0x2EA043; break;
    case TThemeColor::TintRed:       rgb = 0xE5534B; break;
    case TThemeColor::TintAmber:     rgb = 0xF0A020; break;
    }
    // fromRgb ignores the alpha byte and sets it to 255, so these values, whose top byte is 0,
    // still come out opaque.
    return QColor::fromRgb(rgb);
}

QColor TintColor(TTint Tint, bool Strong)
{
    QColor c;
    switch (Tint) {
    case TTint::Green: c = ThemeColor(TThemeColor::TintGreen); break;
    case TTint::Red:   c = ThemeColor(TThemeColor::TintRed); break;
    case TTint::Amber: c = ThemeColor(TThemeColor::TintAmber); break;
    }
    // Must follow the switch, whose assignment brings in alpha 255. 0x90 is 144 of 255, about 56 %
    // cover; 0x45 is 69, about 27 %.
    c.setAlpha(Strong ? 0x90 : 0x45);
    return c;
}

} // namespace Kelmar
