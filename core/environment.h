// Environment variables a user may set for the program, all named TALMERO_<name>.
#pragma once

#include <QString>

namespace Kelmar {

// The value of TALMERO_<Name>; when that is empty or not set, the value of the older name
// KELMAR_<Name>, still read for one release. Empty when neither is set.
QString UserEnvironment(const char *Name);

} // namespace Kelmar
