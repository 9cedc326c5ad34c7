// Small text helpers shared by the readers.
#include "core/textutil.h"

#include "core/errors.h"

#include <QRegularExpression>
#include <limits>

namespace Kelmar {

using namespace Qt::StringLiterals;

int StrToInt(QStringView Text, bool *ok)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < Text.size() && (Text[i] == u'+' || Text[i] == u'-')) {
        negative = Text[i] == u'-';
        ++i;
    }
    if (i >= Text.size()) {
        *ok = false;
        return 0;
    }
    qint64 value = 0;
    for (; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1) {
            *ok = false;
            return 0;
        }
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min()) {
        *ok = false;
        return 0;
    }
    *ok = true;
    return int(value);
}

int StrToIntOrThrow(QStringView Text)
{
    bool ok = false;
    const int value = StrToInt(Text, &ok);
    if (!ok)
        throw EConvertError(u"\"%1\" ist kein gültiger Integerwert"_s.arg(Text));
    return value;
}

QStringList SplitOutputLines(const QString &Text)
{
    QString clean = Text;
    clean.remove(u'\r');
    return clean.split(u'\n');
}

QStringList SplitWords(const QString &Text)
{
    static const QRegularExpression blanks(u"[ \\t]+"_s);
    return Text.split(blanks, Qt::SkipEmptyParts);
}

QString CountText(qsizetype Count, const QString &One, const QString &Many)
{
    return QString::number(Count) + u' ' + (Count == 1 ? One : Many);
}

} // namespace Kelmar
