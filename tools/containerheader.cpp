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
    if (!headerConsistent(header, quint64(file.size())))
        return fail(error::format);
    fields.storedName = QString::fromUtf8(header.constData() + nameOffset, int(field32(header, nameLengthOffset)));
    fields.size = field64(header, plaintextSizeOffset);
    fields.chunkCount = field64(header, chunkCountOffset);
    return {};
}
