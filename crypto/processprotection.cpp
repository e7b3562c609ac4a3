#include "processprotection.h"

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace vcrypt {

void protectProcessMemory()
{
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIntValue("CINEVAULT_ALLOW_CORE_DUMPS") == 1)
        return;
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The hard limit too, so that nothing in the process can raise it again.
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
#endif
    // Windows: a crash report is what the user's Windows Error Reporting
    // settings make of it; the program has nothing of its own to switch off.
}

} // namespace vcrypt
