// Reader of "show interfaces brief".
#include "core/portstatus.h"

#include "core/textutil.h"

#include <QRegularExpression>

namespace Kelmar {

using namespace Qt::StringLiterals;

bool TPortStatus::IsUp() const
{
    return Link.compare(u"Up"_s, Qt::CaseInsensitive) == 0;
}

bool TPortStatus::IsDisabled() const
{
    return Link.compare(u"Disable"_s, Qt::CaseInsensitive) == 0
        || Link.compare(u"Disabled"_s, Qt::CaseInsensitive) == 0;
}

bool TPortStatus::IsError() const
{
    return Link.toLower().startsWith(u"err"_s);
}

QString TPortStatus::SpeedText() const
{
    if (!IsUp() || Speed.compare(u"None"_s, Qt::CaseInsensitive) == 0)
        return {};
    QString text = Speed;
    if (!Duplex.isEmpty() && Duplex.compare(u"Full"_s, Qt::CaseInsensitive) != 0
        && Duplex.compare(u"None"_s, Qt::CaseInsensitive) != 0)
        text += u' ' + Duplex;
    return text;
}

TPortStatusMap ParseInterfacesBrief(const QString &Text)
{
    static const QRegularExpression portLine(u"^\\s*\\d+/\\d+/\\d+\\s"_s);
    TPortStatusMap result;
    for (const QString &line : SplitOutputLines(Text)) {
        if (!portLine.match(line).hasMatch())
            continue;
        const QStringList columns = SplitWords(TrimControl(line));
        TPortKey key = 0;
        try {
            key = ParsePort(columns.value(0));
        } catch (const std::exception &) {
            continue;
        }
        TPortStatus status;
        status.Link = columns.value(1);
        status.State = columns.value(2);
        status.Duplex = columns.value(3);
        status.Speed = columns.value(4);
        status.Trunk = columns.value(5);
        result.insert(key, status);
    }
    return result;
}

} // namespace Kelmar
