#include "writeback.h"

#include "primitives.h"

#include <cerrno>
#include <fcntl.h>

namespace vcrypt {

namespace {

// Large enough that each request is worth a system call, small enough that
// two windows in flight stay a small part of the page cache.
constexpr qint64 window = 8 * 1048576;

} // namespace

Writeback::Writeback(int descriptor)
    : descriptor(descriptor)
{
}

Result Writeback::advance(qint64 bytes)
{
    written += bytes;
    if (descriptor < 0 || written - windowStart < window)
        return {};
#ifdef Q_OS_LINUX
    const qint64 previousLength = windowStart - previousStart;
    const bool ok = sync_file_range(descriptor, windowStart, written - windowStart, SYNC_FILE_RANGE_WRITE) == 0
        && (previousLength == 0
            || sync_file_range(descriptor, previousStart, previousLength,
                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                == 0);
    if (ok && previousLength > 0) {
        // Those pages are clean now. Dropping them lets the next windows
        // reuse recently freed memory instead of claiming fresh pages, which
        // costs several times more to fill; it also leaves no plaintext of a
        // decrypted file lingering in the page cache.
        posix_fadvise(descriptor, previousStart, previousLength, POSIX_FADV_DONTNEED);
    } else if (!ok) {
        const int error = errno;
        // A file that cannot take the request (a pipe, an odd file system)
        // is simply written without it.
        if (error != ESPIPE && error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
            return fail(error::write, qt_error_string(error));
        descriptor = -1;
    }
#endif
    previousStart = windowStart;
    windowStart = written;
    return {};
}

} // namespace vcrypt
