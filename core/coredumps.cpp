// Core dumps off: a zero core-file limit, and on Linux the process marked not dumpable.
#include "core/coredumps.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

namespace Kelmar {

bool DisableCoreDumps()
{
    bool ok = true;
#ifdef Q_OS_UNIX
    const rlimit none{0, 0};
    ok = ::setrlimit(RLIMIT_CORE, &none) == 0;
#endif
#ifdef Q_OS_LINUX
    // Also covers a core-dump pipe handler, which ignores the size limit.
    ok = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && ok;
#endif
    return ok;
}

} // namespace Kelmar
