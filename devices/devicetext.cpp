// Small conversions used by the device table readers, searching and export.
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

quint64 MacNumber(QStringView Text, bool LowerOnly)
{
    if (Text.size() != 14)
        return NoMacNumber;
    quint64 number = 0;
    for (qsizetype i = 0; i < 14; ++i) {
        const char16_t u = Text[i].unicode();
        if (i == 4 || i == 9) {
            if (u != u'.')
                return NoMacNumber;
            continue;
        }
        int digit;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (!LowerOnly && u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            return NoMacNumber;
        number = number << 4 | quint64(digit);
    }
    return number;
}

QString MacNumberToText(quint64 Number)
{
    static const char16_t digits[] = u"0123456789abcdef";
    QString text(14, u'.');
    QChar *out = text.data();
    int shift = 44;
    for (qsizetype i = 0; i < 14; ++i) {
        if (i == 4 || i == 9)
            continue;
        out[i] = QChar(digits[(Number >> shift) & 0xf]);
        shift -= 4;
    }
    return text;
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
