#include "reader.h"

#include "primitives.h"

#include <QFile>

namespace vcrypt {

struct Reader::Impl
{
    QFile file;
    Key key;
    QByteArray header;
    QByteArray headerDigest;
    HeaderFields fields;
    bool unlocked = false;
};

namespace {

// The file is read in whole chunk records, so Qt's read buffer would only copy.
constexpr QIODevice::OpenMode readMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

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
    d = std::make_unique<Impl>();
    if (const QString refused = passwordErrorKey(password.text()); !refused.isEmpty())
        return {refused, QString()};
    d->file.setFileName(path);
    if (!d->file.open(readMode))
        return fail(error::read, d->file.errorString());
    d->header = d->file.read(headerSize);
    if (!headerConsistent(d->header, quint64(d->file.size())))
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
    if (!d->file.seek(qint64(headerSize + index * chunkRecordSize)))
        return fail(error::read, d->file.errorString());

    // The ciphertext goes straight into output and is decrypted there: no
    // second megabyte to fill, and the bytes are still in the cache when
    // the cipher reaches them.
    const qint64 length = chunkLength(d->fields.size, index);
    unsigned char tag[tagSize];
    if (d->file.read(output, length) != length
        || d->file.read(reinterpret_cast<char *>(tag), tagSize) != tagSize) {
        erase(output, size_t(length));
        return fail(error::read, readFailure(d->file));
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

std::unique_ptr<Reader> Reader::cloneUnlocked() const
{
    if (!d->unlocked)
        return nullptr;
    auto clone = std::make_unique<Reader>();
    Impl &c = *clone->d;
    c.file.setFileName(d->file.fileName());
    if (!c.file.open(readMode) || c.file.size() != d->file.size() || c.file.read(headerSize) != d->header)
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error::read, file.errorString());
    const QByteArray header = file.read(headerSize);
    if (!headerConsistent(header, quint64(file.size())))
        return fail(error::format);
    fields = headerFieldsOf(header);
    return {};
}

} // namespace vcrypt
