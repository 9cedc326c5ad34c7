// TDateTime: days since 1899-12-30 in local time, and its ISO 8601 text form.
#include "sites/datetime.h"

#include <QTimeZone>
#include <cmath>
#include <cstdlib>

namespace Kelmar {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MSecsPerDay = 86400000;

QDate Epoch() { return QDate(1899, 12, 30); }

// Splits a point in time into whole days and milliseconds of that day, rounded to the millisecond.
void SplitDateTime(TDateTime Value, qint64 &Days, qint64 &MSecs)
{
    const auto total = static_cast<qint64>(std::llround(Value * double(MSecsPerDay)));
    Days = total / MSecsPerDay;
    MSecs = total % MSecsPerDay;
    if (MSecs < 0) {
        MSecs += MSecsPerDay;
        --Days;
    }
}

} // namespace

TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour, int Minute, int Second, int MilliSecond)
{
    const qint64 days = Epoch().daysTo(QDate(Year, Month, Day));
    const qint64 msecs = ((qint64(Hour) * 60 + Minute) * 60 + Second) * 1000 + MilliSecond;
    return double(days) + double(msecs) / double(MSecsPerDay);
}

TDateTime NowDateTime() { return QDateTimeToDateTime(QDateTime::currentDateTime()); }

QDateTime DateTimeToQDateTime(TDateTime Value)
{
    qint64 days = 0;
    qint64 msecs = 0;
    SplitDateTime(Value, days, msecs);
    return QDateTime(Epoch().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)), Qt::LocalTime);
}

TDateTime QDateTimeToDateTime(const QDateTime &Value)
{
    if (!Value.isValid())
        return 0;
    const QDateTime local = Value.toLocalTime();
    const qint64 days = Epoch().daysTo(local.date());
    return double(days) + double(local.time().msecsSinceStartOfDay()) / double(MSecsPerDay);
}

QString DateTimeToIso(TDateTime Value)
{
    if (Value == 0)
        return QString();
    qint64 days = 0;
    qint64 msecs = 0;
    SplitDateTime(Value, days, msecs);
    const QDate date = Epoch().addDays(days);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(msecs));
    // The wall-clock fields are written as they are; only the offset comes from the time zone.
    QString text = QString::asprintf("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d.%.3d", date.year(), date.month(),
                                     date.day(), time.hour(), time.minute(), time.second(), time.msec());
    const int offset = QDateTime(date, time, Qt::LocalTime).offsetFromUtc();
    if (offset == 0)
        return text + u'Z';
    const int minutes = std::abs(offset) / 60;
    return text + QString::asprintf("%s%.02d:%.02d", offset > 0 ? "+" : "-", minutes / 60, minutes % 60);
}

TDateTime IsoToDateTime(const QString &Text)
{
    if (Text.isEmpty())
        return 0;
    const QDateTime parsed = QDateTime::fromString(Text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return 0;
    return QDateTimeToDateTime(parsed);
}

} // namespace Kelmar
