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
    // Scratch for one chunk's ciphertext, reused so that sequential reads
    // do not allocate a fresh megabyte per chunk.
    QByteArray ciphertext;
};

namespace {

// The file is read in whole chunk records, so Qt's read buffer would only copy.
constexpr QIODevice::OpenMode readMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

} // namespace

Reader::Reader()
    : d(std::make_unique<Impl>())
{
}

Reader::~Reader() = default;

Result Reader::open(const QString &path, const QString &password)
{
    d = std::make_unique<Impl>();
    if (!validPassword(password))
        return fail(error::password);
    d->file.setFileName(path);
    if (!d->file.open(readMode))
        return fail(error::read, d->file.errorString());
    d->header = d->file.read(headerSize);
    if (!headerConsistent(d->header, quint64(d->file.size())))
        return fail(error::format);

    if (!derive(password, d->header.mid(saltOffset, saltSize), d->key))
        return fail(error::crypto);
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
    wipe(output);
    if (!d->unlocked || index >= d->fields.chunkCount)
        return fail(error::format);
    if (!d->file.seek(qint64(headerSize + index * chunkRecordSize)))
        return fail(error::read, d->file.errorString());

    const qint64 length = chunkLength(d->fields.size, index);
    d->ciphertext.resize(length);
    QByteArray tag(tagSize, Qt::Uninitialized);
    if (d->file.read(d->ciphertext.data(), length) != length || d->file.read(tag.data(), tagSize) != tagSize)
        return fail(error::read, readFailure(d->file));

    if (!chunkCrypt(false, d->key, d->header, d->headerDigest, index, d->ciphertext, output, tag))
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

} // namespace vcrypt
