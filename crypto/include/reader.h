#pragma once

#include "bytesource.h"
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

    Result open(const QString &path, const Passphrase &password);
    // The same on the bytes of any source, which the reader keeps.
    Result open(std::unique_ptr<ByteSource> source, const Passphrase &password);
    // Decrypts chunk index into output, sized to the chunk's plaintext. On
    // failure output is erased and empty.
    Result readChunk(quint64 index, QByteArray &output);
    // The same into memory with room for the chunk's plaintext, which a
    // failure leaves erased.
    Result readChunkInto(quint64 index, char *output);

    quint64 size() const;
    quint64 chunkCount() const;
    QString originalName() const;
    // Makes a read that waits on the source, and every later one, fail
    // soon; the one call that may come from another thread while a read runs.
    void interrupt();
    // Whether its source's reads may wait on something slow.
    bool readsMayWait() const;

    // A second reader on the same bytes with its own handle, sharing the
    // already derived key; null unless this reader is unlocked and the
    // source still holds the same header.
    std::unique_ptr<Reader> cloneUnlocked() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The header fields of a container, read without the passphrase:
// "error.read" when the file cannot be opened, "error.format" when it is not
// a well-formed container of consistent length.
Result readHeaderFields(const QString &path, HeaderFields &fields);
// The same from the first bytes of source.
Result readHeaderFields(ByteSource &source, HeaderFields &fields);

} // namespace vcrypt
