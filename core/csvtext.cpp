// CSV field and safe file name helpers.
#include "core/csvtext.h"

using namespace Qt::StringLiterals;

namespace Kelmar {

QString CsvField(const QString &Text)
{
    QString s = Text;
    for (QChar &c : s) {
        if (c == u';')
            c = u',';
        else if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return s;
}

QString SafeFileName(const QString &Text)
{
    QString s = Text.trimmed();
    for (QChar &c : s) {
        if (c.unicode() < 32 || u"\"*/:<>?\\|"_s.contains(c))
            c = u'_';
    }
    return s.isEmpty() ? u"Stack"_s : s;
}

} // namespace Kelmar
