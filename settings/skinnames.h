// The four skins and the names the settings file stores them by. Plain text only, so the
// settings library can read and write the skin without the UI (the captions the user sees
// are in ui/theme/skincaptions.h).
#pragma once

#include <QString>

namespace Kelmar {

enum TAppSkin { skLight, skDark, skDarkBlue, skDarkOrange };

inline constexpr TAppSkin AllSkins[] = {skLight, skDark, skDarkBlue, skDarkOrange};

// "Hell", "Dunkel", "Dunkel-Blau", "Dunkel-Orange".
QString SkinName(TAppSkin Skin);
// The skin whose settings name equals the trimmed text, ignoring case of A-Z only; skLight otherwise.
TAppSkin SkinFromName(const QString &Text);

} // namespace Kelmar
