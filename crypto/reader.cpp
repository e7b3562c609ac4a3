#include "reader.h"

#include "primitives.h"

#include <QFile>

namespace vcrypt {

struct Reader::Impl
{
    std::unique_ptr<ByteSource> source;
    Key key;
    QByteArray header;
    QByteArray headerDigest;
    HeaderFields fields;
    bool unlocked = false;
};

namespace {

// The header as source holds it; empty when it cannot be read.
QByteArray headerOf(ByteSource &source, Result &result)
{
    QByteArray header(qMin<qint64>(headerSize, source.size()), Qt::Uninitialized);
    result = source.readAt(0, header.data(), header.size());
    return result.ok() ? header : QByteArray();
}

// Readies a buffer that may still hold plaintext for length bytes of new
// plaintext. Decryption overwrites the first length bytes; the bytes a
// shorter chunk leaves behind are erased here, so that nothing beyond the
// size holds plaintext. A buffer too small is erased before it can grow, so
// that no reallocation frees memory with plaintext in it, and grows to the
// exact length: no growth margin to allocate and to erase later.
void fitForPlaintext(QByteArray &buffer, qint64 length)
{
    if (buffer.capacity() < length) {
        wipe(buffer);
        buffer.reserve(length);
    } else if (length < buffer.size()) {
        erase(buffer.data() + length, size_t(buffer.size() - length));
    }
    buffer.resize(length);
}

} // namespace

Reader::Reader()
    : d(std::make_unique<Impl>())
{
}

Reader::~Reader() = default;

Result Reader::open(const QString &path, const Passphrase &password)
{
    // Refused before the file is touched.
    d = std::make_unique<Impl>();
    if (const QString refused = passwordErrorKey(password.text()); !refused.isEmpty())
        return {refused, QString()};
    Result opened;
    std::unique_ptr<ByteSource> file = openFileSource(path, opened);
    return file ? open(std::move(file), password) : opened;
}

Result Reader::open(std::unique_ptr<ByteSource> source, const Passphrase &password)
{
    d = std::make_unique<Impl>();
    if (const QString refused = passwordErrorKey(password.text()); !refused.isEmpty())
        return {refused, QString()};
    if (!source)
        return fail(error::read);
    d->source = std::move(source);
    Result read;
    d->header = headerOf(*d->source, read);
    if (!read.ok())
        return read;
    if (!headerConsistent(d->header, quint64(d->source->size())))
        return fail(error::format);

    derive(password, d->header.mid(saltOffset, saltSize), d->key);
    QByteArray tag = d->header.mid(headerTagOffset, tagSize);
    if (!headerTag(false, d->key, d->header, tag))
        return fail(error::auth);

    d->fields = headerFieldsOf(d->header);
    d->headerDigest = headerDigestOf(d->header);
    d->unlocked = true;
    return {};
}

Result Reader::readChunk(quint64 index, QByteArray &output)
{
    const bool exists = d->unlocked && index < d->fields.chunkCount;
    fitForPlaintext(output, exists ? chunkLength(d->fields.size, index) : 0);
    Result result = readChunkInto(index, output.data());
    if (!result.ok())
        wipe(output);
    return result;
}

Result Reader::readChunkInto(quint64 index, char *output)
{
    if (!d->unlocked || index >= d->fields.chunkCount)
        return fail(error::format);
    // The ciphertext goes straight into output and is decrypted there: no
    // second megabyte to fill, and the bytes are still in the cache when
    // the cipher reaches them.
    const qint64 offset = qint64(headerSize + index * chunkRecordSize);
    const qint64 length = chunkLength(d->fields.size, index);
    unsigned char tag[tagSize];
    Result read = d->source->readAt(offset, output, length);
    if (read.ok())
        read = d->source->readAt(offset + length, reinterpret_cast<char *>(tag), tagSize);
    if (!read.ok()) {
        erase(output, size_t(length));
        return read;
    }
    if (!chunkCrypt(false, d->key, d->header, d->headerDigest, index, output, length, output, tag))
        return fail(error::auth);
    return {};
}

quint64 Reader::size() const
{
    return d->fields.size;
}

quint64 Reader::chunkCount() const
{
    return d->fields.chunkCount;
}

QString Reader::originalName() const
{
    return d->fields.storedName;
}

void Reader::interrupt()
{
    if (d->source)
        d->source->interrupt();
}

bool Reader::readsMayWait() const
{
    return d->source && d->source->readsMayWait();
}

std::unique_ptr<Reader> Reader::cloneUnlocked() const
{
    if (!d->unlocked)
        return nullptr;
    auto clone = std::make_unique<Reader>();
    Impl &c = *clone->d;
    c.source = d->source->reopen();
    Result read;
    if (!c.source || c.source->size() != d->source->size() || headerOf(*c.source, read) != d->header)
        return nullptr;
    c.key = d->key;
    c.header = d->header;
    c.headerDigest = d->headerDigest;
    c.fields = d->fields;
    c.unlocked = true;
    return clone;
}

Result readHeaderFields(const QString &path, HeaderFields &fields)
{
    Result opened;
    const std::unique_ptr<ByteSource> file = openFileSource(path, opened);
    return file ? readHeaderFields(*file, fields) : opened;
}

Result readHeaderFields(ByteSource &source, HeaderFields &fields)
{
    Result read;
    const QByteArray header = headerOf(source, read);
    if (!read.ok())
        return read;
    if (!headerConsistent(header, quint64(source.size())))
        return fail(error::format);
    fields = headerFieldsOf(header);
    return {};
}

} // namespace vcrypt
