// Keeps the program's memory out of crash dumps: it holds passwords and whole switch
// configurations, which a core file would write to disk for anyone who may read it.
#pragma once

namespace Kelmar {

// Turns core dumps of this process off (no core file, and on Linux also not readable by
// other processes of the user through ptrace). True when everything could be set.
bool DisableCoreDumps();

} // namespace Kelmar
