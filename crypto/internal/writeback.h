#pragma once

#include "vcrypt.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vcrypt {

// Keeps an output file that is written from start to end flowing to the disk
// while the job computes. A helper thread syncs what has been written so far,
// again and again, and drops the synced pages from the page cache; the job
// waits only when it runs too far ahead of the disk, so dirty pages stay
// bounded. The disk then writes and flushes while the job reads and ciphers,
// instead of all at once in the final sync, and no plaintext of a decrypted
// file lingers in the page cache.
// Durability is unchanged: the caller still syncs before publishing the file.
class Writeback
{
public:
    // descriptor: the output's open file, or -1 for none.
    explicit Writeback(int descriptor);
    // Stops the helper after the sync it is in, if any: for a job that fails.
    ~Writeback();
    Writeback(const Writeback &) = delete;
    Writeback &operator=(const Writeback &) = delete;

    // Records bytes appended to the output. Fails with "error.write" when a
    // sync has failed: the kernel reports such an error once per file, so
    // the final sync would miss it.
    Result advance(qint64 bytes);
    // Syncs what is left, stops the helper and reports as advance() does.
    Result finish();

private:
    void syncLoop();
    void stop(bool syncRest);
    Result outcome() const;

    int descriptor;
    std::mutex mutex;
    std::condition_variable changed;
    qint64 written = 0;
    qint64 synced = 0;
    bool stopping = false;
    bool syncRest = false;
    int syncError = 0;
    std::thread helper;
};

} // namespace vcrypt
