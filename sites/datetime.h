// Points in time as the site model keeps them: days since 30 December 1899 in local time,
// the fraction being the time of day; 0 means "not set". Site files hold them as ISO 8601.
#pragma once

#include <QDateTime>
#include <QString>

namespace Kelmar {

using TDateTime = double;

// Local calendar fields to a point in time (no range checks beyond QDate/QTime validity).
TDateTime EncodeDateTime(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0,
                         int MilliSecond = 0);

// The current local time.
TDateTime NowDateTime();

// Local wall-clock conversions, rounded to the millisecond.
QDateTime DateTimeToQDateTime(TDateTime Value);
TDateTime QDateTimeToDateTime(const QDateTime &Value);

// "" for 0; otherwise local time as 2025-03-14T09:26:53.120Z, or with the local offset
// such as +01:00 instead of Z when local time is not UTC at that moment.
QString DateTimeToIso(TDateTime Value);

// An ISO 8601 text (any offset, or none for local time) as local time; "" or an unreadable
// text gives 0.
TDateTime IsoToDateTime(const QString &Text);

} // namespace Kelmar
