#include "ui/theme/fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>

using namespace Qt::StringLiterals;

namespace Kelmar {

QFont FixedFont()
{
    QFont font(u"Consolas"_s);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).exactMatch())
        return font;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont);
}

} // namespace Kelmar
