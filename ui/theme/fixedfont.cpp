#include "ui/theme/fixedfont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace Kelmar {

QFont FixedFont()
{
    QFont font(u"Consolas"_s);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    if (QFontInfo(font).exactMatch())
        return font;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(system).fixedPitch())
        return system;
    // Where the system's "monospace" resolves to a proportional font (a machine with few
    // fonts), a fixed-pitch family of the font database serves, the well-known ones first.
    const QStringList families = QFontDatabase::families();
    QStringList candidates{u"DejaVu Sans Mono"_s, u"Noto Sans Mono"_s, u"Liberation Mono"_s, u"Noto Mono"_s};
    for (const QString &family : families) {
        if (QFontDatabase::isFixedPitch(family) && !QFontDatabase::isPrivateFamily(family))
            candidates << family;
    }
    for (const QString &family : std::as_const(candidates)) {
        if (!families.contains(family) || !QFontDatabase::isFixedPitch(family))
            continue;
        QFont fixed(family, system.pointSize());
        fixed.setStyleHint(QFont::Monospace);
        fixed.setFixedPitch(true);
        return fixed;
    }
    return system;
}

} // namespace Kelmar
