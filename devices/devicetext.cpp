// Small conversions used by the device table readers.
#include "devices/devicetext.h"

#include <QRegularExpression>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {
bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}
} // namespace

QString NormalizeMac(const QString &Text)
{
    QString hex;
    hex.reserve(12);
    for (const QChar c : Text) {
        if (IsHexDigit(c))
            hex += c.toLower();
    }
    if (hex.size() != 12)
        return {};
    return hex.left(4) + u'.' + hex.mid(4, 4) + u'.' + hex.mid(8, 4);
}

QString MacWithColons(const QString &Text)
{
    QString plain = Text;
    plain.remove(u'.');
    if (plain.size() != 12)
        return Text;
    QString result;
    result.reserve(17);
    for (int i = 0; i < 12; i += 2) {
        if (i > 0)
            result += u':';
        result += QStringView(plain).mid(i, 2);
    }
    return result;
}

qint64 IpToNumber(const QString &Text)
{
    static const QRegularExpression address(u"(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})"_s);
    const QRegularExpressionMatch m = address.match(Text);
    if (!m.hasMatch())
        return -1;
    qint64 number = 0;
    for (int i = 1; i <= 4; ++i)
        number = number * 256 + m.capturedView(i).toLongLong();
    return number;
}

bool ParseDevicePort(const QString &Text, TPortKey &Port)
{
    // A pattern's end also matches before one final line feed.
    QStringView text(Text);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return ParseDevicePortView(text, Port);
}

// Hand-written for speed: the tables name a port on every line. Accepts lg<N> and lag<N>
// (any letter case, at most four digits) and <unit>/<module>/<port> (one to three digits
// each, none of them 0), as ParsePort does.
bool ParseDevicePortView(QStringView Text, TPortKey &Port)
{
    const auto isDigit = [](QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; };
    const auto lower = [](QChar c) { return char16_t(c.unicode() | 0x20); };
    const qsizetype n = Text.size();
    qsizetype pos = 0;
    if (n >= 3 && lower(Text[0]) == u'l' && (lower(Text[1]) == u'g' || (lower(Text[1]) == u'a' && lower(Text[2]) == u'g'))) {
        pos = lower(Text[1]) == u'g' ? 2 : 3;
        const qsizetype digits = n - pos;
        if (digits < 1 || digits > 4)
            return false;
        qint64 number = 0;
        for (; pos < n; ++pos) {
            if (!isDigit(Text[pos]))
                return false;
            number = number * 10 + (Text[pos].unicode() - u'0');
        }
        Port = LagKeyBase + number;
        return true;
    }
    qint64 parts[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part) {
        const qsizetype start = pos;
        while (pos < n && isDigit(Text[pos])) {
            if (pos - start == 3)
                return false;
            parts[part] = parts[part] * 10 + (Text[pos++].unicode() - u'0');
        }
        if (pos == start || parts[part] == 0)
            return false;
        if (part < 2 && (pos >= n || Text[pos++] != u'/'))
            return false;
    }
    if (pos != n)
        return false;
    Port = parts[0] * 1000000 + parts[1] * 1000 + parts[2];
    return true;
}

QString StripQuotes(const QString &Text)
{
    QString result = TrimControl(Text);
    if (result.startsWith(u'"'))
        result.remove(0, 1);
    if (result.endsWith(u'"'))
        result.chop(1);
    return TrimControl(result);
}

} // namespace Kelmar
