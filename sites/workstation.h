// Who runs the program and on which machine, for the records of who changed what.
#pragma once

#include <QString>

namespace Kelmar {

// The login name of the user ($USERNAME on Windows, $USER or $LOGNAME elsewhere); "?" when unknown.
QString CurrentUserName();
// The machine's host name; "?" when unknown.
QString CurrentMachineName();

} // namespace Kelmar
