#pragma once

#include "vcrypt.h"

#include <memory>

namespace vcrypt {

// Where the bytes of a container come from: a local file, or anything else
// that can read any range of them on demand. The reader authenticates
// whatever a source hands it, so a source need not be trusted.
//
// Threads: reads come from one thread at a time; interrupt() may come from
// any thread.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // The length of the whole container, as the source found it when opened.
    virtual qint64 size() const = 0;
    // Reads exactly length bytes at offset into out. Anything less fails:
    // "error.read", or a key of the source's own that names its catalogue
    // text ("remote." keys).
    virtual Result readAt(qint64 offset, char *out, qint64 length) = 0;
    // A second source on the same bytes, with its own handle; null when the
    // bytes cannot be reached any more.
    virtual std::unique_ptr<ByteSource> reopen() const = 0;
    // Makes a read that waits, and every later one, fail soon. A local file
    // never waits long enough to need it.
    virtual void interrupt() {}
    // Whether a read may wait on something slow (a server), so that no
    // thread that must stay responsive should make it.
    virtual bool readsMayWait() const { return false; }
};

// The local file at path; null, with result saying why, when it cannot be opened.
std::unique_ptr<ByteSource> openFileSource(const QString &path, Result &result);

// A source that reads through source, which stays the caller's: a job that
// owns what it reads can then be interrupted through source while it runs.
std::unique_ptr<ByteSource> borrowSource(ByteSource &source);

} // namespace vcrypt
