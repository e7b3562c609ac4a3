#include "writeback.h"

#include "primitives.h"

#include <cerrno>
#include <system_error>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vcrypt {

namespace {

// A sync costs a journal commit and a flush of the disk's cache, so it waits
// for a batch of this size; while one runs, the next batch gathers.
constexpr qint64 batch = 16 * 1048576;
// How far the job may run ahead of the disk: the dirty pages it can leave.
constexpr qint64 ahead = 128 * 1048576;

// Errors of a file that cannot be synced at all (a pipe, an odd file
// system): it is simply written without the helper.
bool unsyncable(int error)
{
    return error == EINVAL || error == ESPIPE || error == ENOSYS || error == EOPNOTSUPP;
}

// Syncs the file's data; clean then, the range just synced is dropped from
// the page cache, which lets the next batches reuse memory just freed
// instead of claiming fresh pages, which costs far more. 0 or the error.
int syncAndDrop(int descriptor, qint64 from, qint64 to)
{
#ifdef Q_OS_LINUX
    if (::fdatasync(descriptor) != 0)
        return errno;
    ::posix_fadvise(descriptor, from, to - from, POSIX_FADV_DONTNEED);
    return 0;
#else
    Q_UNUSED(descriptor);
    Q_UNUSED(from);
    Q_UNUSED(to);
    return ENOSYS;
#endif
}

} // namespace

Writeback::Writeback(int descriptor)
    : descriptor(descriptor)
{
#ifdef Q_OS_LINUX
    if (descriptor < 0)
        return;
    try {
        helper = std::thread([this] { syncLoop(); });
    } catch (const std::system_error &) {
        // Without a thread to spare, the final sync does all the work.
    }
#endif
}

Writeback::~Writeback()
{
    stop(false);
}

Result Writeback::advance(qint64 bytes)
{
    std::unique_lock<std::mutex> lock(mutex);
    written += bytes;
    if (!helper.joinable())
        return {};
    if (written - synced >= batch)
        changed.notify_all();
    changed.wait(lock, [this] { return syncError != 0 || stopping || written - synced <= ahead; });
    return outcome();
}

Result Writeback::finish()
{
    stop(true);
    std::lock_guard<std::mutex> lock(mutex);
    return outcome();
}

void Writeback::stop(bool syncRestFirst)
{
    if (!helper.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
        syncRest = syncRestFirst;
    }
    changed.notify_all();
    helper.join();
}

Result Writeback::outcome() const
{
    return syncError != 0 ? fail(error::write, qt_error_string(syncError)) : Result{};
}

void Writeback::syncLoop()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || written - synced >= batch; });
        if (stopping && (!syncRest || written == synced))
            return;
        const qint64 from = synced;
        const qint64 to = written;
        lock.unlock();
        const int error = syncAndDrop(descriptor, from, to);
        lock.lock();
        synced = to;
        if (error != 0) {
            if (!unsyncable(error))
                syncError = error;
            stopping = true; // wakes a job waiting in advance()
        }
        changed.notify_all();
        if (error != 0)
            return;
    }
}

} // namespace vcrypt
