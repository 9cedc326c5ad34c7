// The four skins and their names: the settings name stored in the settings file,
// the display name of the settings dialog and the caption of the window's menu.
// Plain text only, so the settings library can read and write the skin without the UI.
#pragma once

#include <QString>

namespace Kelmar {

enum TAppSkin { skLight, skDark, skDarkBlue, skDarkOrange };

inline constexpr TAppSkin AllSkins[] = {skLight, skDark, skDarkBlue, skDarkOrange};

// "Hell", "Dunkel", "Dunkel-Blau", "Dunkel-Orange".
QString SkinName(TAppSkin Skin);
// The skin whose settings name equals the trimmed text, ignoring case of A-Z only; skLight otherwise.
TAppSkin SkinFromName(const QString &Text);
// Display name in the settings dialog, e.g. "Dunkel – grüne Akzente".
QString SkinCaption(TAppSkin Skin);
// Caption of the skin's item in the window's menu, with its accelerator, e.g. "Dunkel – &grüne Akzente".
QString SkinMenuCaption(TAppSkin Skin);

} // namespace Kelmar
