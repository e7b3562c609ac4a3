#include "lockedmemory.h"

#include "primitives.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vcrypt {

namespace {

std::size_t pageSize()
{
#ifdef Q_OS_WIN
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return std::size_t(sysconf(_SC_PAGESIZE));
#endif
}

} // namespace

void *allocateLocked(std::size_t size, std::size_t &reserved)
{
    const std::size_t page = pageSize();
    reserved = (std::max<std::size_t>(size, 1) + page - 1) / page * page;
#ifdef Q_OS_WIN
    void *pages = VirtualAlloc(nullptr, reserved, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages)
        return nullptr;
    VirtualLock(pages, reserved);
#else
    void *pages = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return nullptr;
    // Either may be refused (a low RLIMIT_MEMLOCK, an old kernel); the
    // pages then stay ordinary ones.
    mlock(pages, reserved);
#ifdef MADV_DONTDUMP
    madvise(pages, reserved, MADV_DONTDUMP);
#endif
#endif
    return pages;
}

void releaseLocked(void *pages, std::size_t reserved)
{
    if (!pages)
        return;
    erase(pages, reserved);
#ifdef Q_OS_WIN
    VirtualUnlock(pages, reserved);
    VirtualFree(pages, 0, MEM_RELEASE);
#else
    munlock(pages, reserved);
    munmap(pages, reserved);
#endif
}

} // namespace vcrypt
