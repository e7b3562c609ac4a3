#include "containerimage.h"

#include "primitives.h"

#include <algorithm>
#include <cstring>

namespace fuzzing {

using namespace vcrypt;

const Passphrase &fuzzPassphrase()
{
    static const Passphrase passphrase(QStringLiteral("fuzz pass"));
    return passphrase;
}

void ContainerImage::assign(QByteArrayView bytes, qint64 lead)
{
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), headerSize));
    const QByteArrayView rest = bytes.sliced(head.size());
    header.resize(headerSize);
    std::fill(std::copy(head.begin(), head.end(), header.begin()), header.end(), '\0');
    body.resize(lead + rest.size());
    std::copy(rest.begin(), rest.end(), std::fill_n(body.begin(), lead, rest.isEmpty() ? '\0' : rest.front()));
}

void fixConstants(QByteArray &header)
{
    std::memcpy(header.data(), magic, magicSize);
    setField<quint32>(header, versionOffset, formatVersion);
    setField<quint32>(header, headerSizeOffset, headerSize);
    setField<quint32>(header, chunkSizeOffset, quint32(chunkSize));
    setField<quint32>(header, iterationsOffset, iterationCount);
    setField<quint32>(header, nameLengthOffset, field32(header, nameLengthOffset) % (maxNameBytes + 1));
}

void fixSizes(ContainerImage &image)
{
    const qint64 whole = image.body.size() / chunkRecordSize;
    const qint64 rest = image.body.size() % chunkRecordSize;
    quint64 chunks = quint64(whole);
    quint64 size = quint64(whole) * quint64(chunkSize);
    if (rest > tagSize) {
        ++chunks;
        size += quint64(rest - tagSize);
    } else {
        image.body.truncate(whole * chunkRecordSize);
    }
    setField<quint64>(image.header, plaintextSizeOffset, size);
    setField<quint64>(image.header, chunkCountOffset, chunks);
}

void seal(ContainerImage &image, bool chunksToo)
{
    QByteArray &header = image.header;
    Key key;
    QByteArray tag;
    derive(fuzzPassphrase(), header.mid(saltOffset, saltSize), key);
    if (!headerTag(true, key, header, tag))
        return;
    std::memcpy(header.data() + headerTagOffset, tag.constData(), tagSize);
    if (!chunksToo)
        return;
    const QByteArray digest = headerDigestOf(header);
    const quint64 size = field64(header, plaintextSizeOffset);
    for (quint64 index = 0; qint64(index) * chunkRecordSize < image.body.size(); ++index) {
        const qint64 at = qint64(index) * chunkRecordSize;
        if (index * quint64(chunkSize) >= size)
            break;
        const qint64 length = std::min<qint64>(chunkLength(size, index), image.body.size() - at - tagSize);
        if (length <= 0)
            break;
        // Sealed in place: the record's tag follows its bytes.
        char *record = image.body.data() + at;
        if (!chunkCrypt(true, key, header, digest, index, record, length, record,
                        reinterpret_cast<unsigned char *>(record + length)))
            return;
    }
}

} // namespace fuzzing
