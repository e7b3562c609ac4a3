#include "containerheader.h"

#include "primitives.h"

#include <QFile>

using namespace vcrypt;

Result readHeaderFields(const QString &path, HeaderFields &fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error::read, file.errorString());
    const QByteArray header = file.read(headerSize);
    if (header.size() < headerSize || !header.startsWith(QByteArray::fromRawData(magic, magicSize))
        || fieldAt<quint32>(header, versionOffset) != formatVersion
        || fieldAt<quint32>(header, headerSizeOffset) != quint32(headerSize)
        || fieldAt<quint32>(header, chunkSizeOffset) != quint32(chunkSize)
        || fieldAt<quint32>(header, iterationsOffset) != iterationCount
        || fieldAt<quint32>(header, nameLengthOffset) > quint32(maxNameBytes))
        return fail(error::format);

    const quint64 size = fieldAt<quint64>(header, plaintextSizeOffset);
    const quint64 chunks = fieldAt<quint64>(header, chunkCountOffset);
    if (chunks != chunkCountFor(size) || !sizeFits(size, chunks)
        || quint64(file.size()) != size + tagSize * chunks + headerSize)
        return fail(error::format);

    fields.storedName = QString::fromUtf8(header.constData() + nameOffset,
                                          int(fieldAt<quint32>(header, nameLengthOffset)));
    fields.size = size;
    fields.chunkCount = chunks;
    return {};
}
