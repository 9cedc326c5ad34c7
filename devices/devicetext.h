// Small conversions used by the device table readers and by searching and export.
#pragma once

#include "core/portkeys.h"

#include <QString>

namespace Kelmar {

// Hex digits only, lower case, as xxxx.xxxx.xxxx; empty unless there are exactly 12 of them.
QString NormalizeMac(const QString &Text);

// A MAC address as a 48-bit number, for tables of many addresses; NoMacNumber for none.
inline constexpr quint64 NoMacNumber = ~quint64(0);
// xxxx.xxxx.xxxx (hex digits in any case; lower case only when LowerOnly) as a number;
// NoMacNumber for any other text.
quint64 MacNumber(QStringView Text, bool LowerOnly = false);
// The number as xxxx.xxxx.xxxx in lower case.
QString MacNumberToText(quint64 Number);

// xxxx.xxxx.xxxx as xx:xx:xx:xx:xx:xx (letter case kept); any other text is returned as it is.
QString MacWithColons(const QString &Text);

// The first dotted IPv4 address in Text as one number for sorting; -1 when there is none.
qint64 IpToNumber(const QString &Text);

// A port as the device tables print it: 1/1/5, lg2, lag2. False for anything else
// (management ports, ve interfaces, invalid numbers).
bool ParseDevicePort(const QString &Text, TPortKey &Port);
// The same for a piece of a line, without copying it.
bool ParseDevicePortView(QStringView Text, TPortKey &Port);

// Trimmed, with one enclosing double quote removed at each end, trimmed again.
QString StripQuotes(const QString &Text);

} // namespace Kelmar
