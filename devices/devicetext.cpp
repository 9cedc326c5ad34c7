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
    static const QRegularExpression lagPort(u"^(?:lg|lag)(\\d+)$"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression physicalPort(u"^\\d+/\\d+/\\d+$"_s);
    try {
        const QRegularExpressionMatch lag = lagPort.match(Text);
        if (lag.hasMatch()) {
            Port = ParsePort(u"lag"_s + lag.captured(1));
            return true;
        }
        if (physicalPort.match(Text).hasMatch()) {
            Port = ParsePort(Text);
            return true;
        }
    } catch (const std::exception &) {
    }
    return false;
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
