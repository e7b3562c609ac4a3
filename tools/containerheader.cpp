/*
 * Reads the first headerSize bytes of a container and checks them against the whole file's size
 * before decoding any field from them.
 */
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
    fields = headerFieldsOf(header);
    return {};
}
