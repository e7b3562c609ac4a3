#pragma once

#include "vcrypt.h"

#include <memory>

namespace vcrypt {

// Opens one container with a passphrase, authenticates its header and then
// decrypts any chunk on demand. Not synchronised: one thread at a time.
class Reader
{
public:
    Reader();
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    Result open(const QString &path, const QString &password);
    Result readChunk(quint64 index, QByteArray &output);

    quint64 size() const;
    quint64 chunkCount() const;
    QString originalName() const;

    // A second reader on the same file with its own handle, sharing the
    // already derived key; null unless this reader is unlocked and the file
    // still holds the same header.
    std::unique_ptr<Reader> cloneUnlocked() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vcrypt
