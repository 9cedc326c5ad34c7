// The four skins and their names.
#include "settings/skinnames.h"

namespace Kelmar {

using namespace Qt::StringLiterals;

QString SkinName(TAppSkin Skin)
{
    switch (Skin) {
    case skDark: return u"Dunkel"_s;
    case skDarkBlue: return u"Dunkel-Blau"_s;
    case skDarkOrange: return u"Dunkel-Orange"_s;
    case skLight: break;
    }
    return u"Hell"_s;
}

namespace {
// Case folding of A-Z only: a letter such as the Kelvin sign must not pass for "k".
bool SameIgnoringAsciiCase(QStringView A, QStringView B)
{
    if (A.size() != B.size())
        return false;
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    for (qsizetype i = 0; i < A.size(); ++i)
        if (lower(A[i].unicode()) != lower(B[i].unicode()))
            return false;
    return true;
}
} // namespace

TAppSkin SkinFromName(const QString &Text)
{
    const QString name = Text.trimmed();
    for (TAppSkin skin : AllSkins)
        if (SameIgnoringAsciiCase(name, SkinName(skin)))
            return skin;
    return skLight;
}

} // namespace Kelmar
