// The skins' captions in the settings dialog and the window's menu.
#include "ui/theme/skincaptions.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

QString SkinCaption(TAppSkin Skin)
{
    switch (Skin) {
    case skDark: return u"Dunkel – grüne Akzente"_s;
    case skDarkBlue: return u"Dunkel – blaue Akzente"_s;
    case skDarkOrange: return u"Dunkel – orange Akzente"_s;
    case skLight: break;
    }
#ifdef Q_OS_WIN
    return u"Hell (Windows)"_s;
#else
    return u"Hell"_s;
#endif
}

QString SkinMenuCaption(TAppSkin Skin)
{
    switch (Skin) {
    case skDark: return u"Dunkel – &grüne Akzente"_s;
    case skDarkBlue: return u"Dunkel – &blaue Akzente"_s;
    case skDarkOrange: return u"Dunkel – &orange Akzente"_s;
    case skLight: break;
    }
    return u"&Hell"_s;
}

} // namespace Kelmar
