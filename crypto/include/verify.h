#pragma once

#include "bytesource.h"
#include "vcrypt.h"

#include <functional>

namespace vcrypt {

// What a check of a container found out about it.
struct VerifyReport
{
    quint64 size = 0;       // plaintext bytes, once the header opened
    quint64 chunkCount = 0;
    quint64 damaged = 0;    // chunks that failed to read or authenticate
};

// Called on the working thread for each chunk that fails, with its index
// (from 0) and the failure.
using ChunkFailure = std::function<void(quint64 index, const Result &failure)>;

// Opens the container and authenticates every chunk, in order, writing
// nothing. Returns the failure to open, "error.cancelled", the first chunk
// failure, or success when every chunk is intact. Each damaged chunk is
// reported and the check goes on, so that all of them are found; a failure
// of the source's own (a key outside "error.") ends the check at once.
Result verifyFile(const QString &path, const Passphrase &password, const Progress &progress,
                  const std::atomic<bool> *cancel, const ChunkFailure &failed, VerifyReport &report);
// The same on the bytes of source, which stays the caller's: its interrupt()
// ends a read that waits, where the cancel flag is looked at only between chunks.
Result verifyFile(ByteSource &source, const Passphrase &password, const Progress &progress,
                  const std::atomic<bool> *cancel, const ChunkFailure &failed, VerifyReport &report);

} // namespace vcrypt
