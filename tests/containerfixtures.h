#pragma once

// Small file helpers shared by the container tests.

#include "primitives.h"
#include "support/testfiles.h"
#include "vcrypt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

namespace fixtures {

inline constexpr qint64 MiB = 1048576;
inline const QString passphrase = QStringLiteral("corr€ct hörse");

// A container's chunk records follow its 4096-byte header; each is a chunk of
// 1 MiB and its 16-byte tag.
inline constexpr qint64 recordSize = MiB + 16;

inline constexpr qint64 recordOffset(int chunk)
{
    return 4096 + chunk * recordSize;
}

// The largest plaintext a container can hold: with its chunks' tags and the
// header, the file is 2^63 - 1 bytes long, the most a file offset can reach.
inline constexpr quint64 largestPlaintext = 0x7fff80007fff6fffULL;
inline constexpr quint64 largestChunkCount = 8795958806528ULL;
static_assert(4096 + largestPlaintext + 16 * largestChunkCount == 0x7fffffffffffffffULL);

// A file that long exists only as a hole: memory-backed /dev/shm takes one,
// where ext4 stops at 16 TiB.
inline const QString sparseFolderTemplate = QStringLiteral("/dev/shm/cinevault-XXXXXX");

// A file of length bytes: head, then a hole.
inline bool writeSparse(const QString &path, const QByteArray &head, qint64 length)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(head) == head.size() && file.resize(length);
}

// Reproducible bytes, different for each seed, so misplaced chunks show.
inline QByteArray pattern(qint64 size, quint32 seed = 1)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(generator.generate());
    return bytes;
}

// Overwrites bytes in place, keeping the file (and open handles on it).
inline bool patchFile(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

inline bool flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.seek(offset))
        return false;
    const QByteArray original = file.read(1);
    return original.size() == 1 && file.seek(offset) && file.write(QByteArray(1, char(original[0] ^ 0x01))) == 1;
}

// Encrypts source into folder/name with the shared passphrase: the container's path, or empty.
inline QString sealInto(const QString &source, const QString &folder, const QString &name)
{
    const QString path = QDir(folder).filePath(name);
    return vcrypt::encryptFile(source, path, vcrypt::Passphrase(passphrase), {}, nullptr).ok() ? path : QString();
}

// A copy under the same file name in folder, to damage at will: its path, or empty.
inline QString copyInto(const QString &path, const QString &folder)
{
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    return QFile::copy(path, copy) ? copy : QString();
}

// A container of an empty file in folder under fileName whose header stores
// storedName as it is, bytes that no file name can hold included, sealed
// with password: its path, or empty.
inline QString emptyContainerNamed(const QByteArray &storedName, const QString &folder, const QString &fileName,
                                   const QString &password = passphrase)
{
    const QString folderPath = folder + QLatin1Char('/');
    const QString empty = folderPath + QStringLiteral(".empty");
    const QString path = folderPath + fileName;
    if (!writeFile(empty, {}) || !vcrypt::encryptFile(empty, path, vcrypt::Passphrase(password), {}, nullptr).ok()
        || !QFile::remove(empty))
        return {};
    QByteArray header = readFile(path);
    header.replace(vcrypt::nameOffset, vcrypt::headerTagOffset - vcrypt::nameOffset,
                   QByteArray(vcrypt::headerTagOffset - vcrypt::nameOffset, '\0'));
    header.replace(vcrypt::nameOffset, storedName.size(), storedName);
    vcrypt::setField<quint32>(header, vcrypt::nameLengthOffset, quint32(storedName.size()));
    vcrypt::Key key;
    QByteArray tag;
    vcrypt::derive(vcrypt::Passphrase(password), header.mid(vcrypt::saltOffset, vcrypt::saltSize), key);
    if (!vcrypt::headerTag(true, key, header, tag))
        return {};
    header.replace(vcrypt::headerTagOffset, vcrypt::tagSize, tag);
    return patchFile(path, 0, header) ? path : QString();
}

} // namespace fixtures
