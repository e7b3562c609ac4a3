#include "containerheader.h"

#include "primitives.h"

#include <QFile>

#include <cstring>

using namespace vcrypt;

namespace {

template<typename T>
T fieldIn(const char *header, int offset)
{
    return qFromLittleEndian<T>(header + offset);
}

} // namespace

Result readHeaderFields(const QString &path, HeaderFields &fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error::read, file.errorString());
    // A plain array: the compiler then sees that every field lies inside it.
    char header[headerSize];
    if (file.read(header, headerSize) != headerSize || std::memcmp(header, magic, magicSize) != 0
        || fieldIn<quint32>(header, versionOffset) != formatVersion
        || fieldIn<quint32>(header, headerSizeOffset) != quint32(headerSize)
        || fieldIn<quint32>(header, chunkSizeOffset) != quint32(chunkSize)
        || fieldIn<quint32>(header, iterationsOffset) != iterationCount
        || fieldIn<quint32>(header, nameLengthOffset) > quint32(maxNameBytes))
        return fail(error::format);

    const quint64 size = fieldIn<quint64>(header, plaintextSizeOffset);
    const quint64 chunks = fieldIn<quint64>(header, chunkCountOffset);
    if (chunks != chunkCountFor(size) || !sizeFits(size, chunks)
        || quint64(file.size()) != size + tagSize * chunks + headerSize)
        return fail(error::format);

    fields.storedName =
        QString::fromUtf8(header + nameOffset, int(fieldIn<quint32>(header, nameLengthOffset)));
    fields.size = size;
    fields.chunkCount = chunks;
    return {};
}
