// What the user reads for each skin: its name in the settings dialog and its item in the
// window's menu.
#pragma once

#include "settings/skinnames.h"

#include <QString>

namespace Kelmar {

// Display name in the settings dialog, e.g. "Dunkel – grüne Akzente".
QString SkinCaption(TAppSkin Skin);
// Caption of the skin's item in the window's menu, with its accelerator, e.g. "Dunkel – &grüne Akzente".
QString SkinMenuCaption(TAppSkin Skin);

} // namespace Kelmar
