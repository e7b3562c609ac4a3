#pragma once

#include "passphrase.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

// The container format and the whole-file operations. Everything that can
// fail returns a Result; nothing here throws, logs or shows anything.
namespace vcrypt {

class ByteSource;

inline constexpr char magic[] = "VCRYPT01";
inline constexpr int magicSize = 8;
inline constexpr quint32 formatVersion = 1;
inline constexpr int headerSize = 4096;
inline constexpr qint64 chunkSize = 1048576;
inline constexpr int tagSize = 16;
inline constexpr qint64 chunkRecordSize = chunkSize + tagSize;
inline constexpr quint32 iterationCount = 600000;
inline constexpr int maxNameBytes = 512;
inline constexpr int minPasswordClusters = 4;
inline constexpr int maxPasswordClusters = 19;
inline constexpr int maxPasswordBytes = 4096;

// Outcome of a container operation: an empty errorKey is the only success.
// detail carries the system's error text of the file involved, when any.
struct Result
{
    QString errorKey;
    QString detail;

    bool ok() const { return errorKey.isEmpty(); }
};

// The error keys a Result carries.
namespace error {
inline constexpr char password[] = "error.password";
// The passphrase holds U+0000, half of a surrogate pair, or came as bytes
// that are not UTF-8: refused whatever its length, with words of its own.
inline constexpr char passwordCharacter[] = "error.passwordCharacter";
inline constexpr char read[] = "error.read";
inline constexpr char format[] = "error.format";
inline constexpr char crypto[] = "error.crypto";
inline constexpr char auth[] = "error.auth";
inline constexpr char cancelled[] = "error.cancelled";
inline constexpr char write[] = "error.write";
inline constexpr char exists[] = "error.exists";
inline constexpr char samePath[] = "error.samePath";
inline constexpr char changed[] = "error.changed";
inline constexpr char name[] = "error.name";
} // namespace error

// What a consistent header says of its container. Until the header tag is
// checked with the key, anyone can have forged it.
struct HeaderFields
{
    QString storedName;
    quint64 size = 0;
    quint64 chunkCount = 0;
};

// Called on the working thread with (plaintext bytes done, plaintext total).
using Progress = std::function<void(qint64 done, qint64 total)>;

// 4 to 19 grapheme clusters, no U+0000 and no unpaired surrogate, at most
// 4096 UTF-8 bytes.
bool validPassword(const QString &password);
// Which part of that rule password breaks: empty when none,
// "error.passwordCharacter" for a character no passphrase may hold (an
// unpaired surrogate has no UTF-8 form of its own: two different ones would
// derive the same key), else "error.password".
QString passwordErrorKey(const QString &password);

// Overwrites a passphrase's bytes (read from a file, or encoded for a library)
// before their memory is released, then empties the buffer. Callers hold the
// only copy. A Passphrase erases its characters itself.
void wipeSecret(QByteArray &secret);

// Refuses an output that is the source itself ("error.samePath") or that
// already exists, dangling links included ("error.exists"). The operations
// check again right before their output takes its name.
Result checkPaths(const QString &source, const QString &target);

// The output appears under target only when complete and never replaces a
// file: a target that exists or is the source is refused ("error.exists",
// "error.samePath"). Success is reported once the output and its name are on
// the disk. A decrypted output is readable by its owner only; a container
// gets the permissions of any new file. With writtenPath, target is instead a name of our own
// choosing in its folder: it is fitted to the folder's name limit, taken if
// free or else numbered onto the first free name when the output is
// published, and writtenPath receives the path written.
Result encryptFile(const QString &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath = nullptr);
Result decryptFile(const QString &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath = nullptr);
// The same on the bytes of source (bytesource.h), which stays the caller's:
// its interrupt() ends a read that waits, where the cancel flag is looked at
// only between chunks. The output rules are those above.
Result decryptFile(ByteSource &source, const QString &target, const Passphrase &password,
                   const Progress &progress, const std::atomic<bool> *cancel, QString *writtenPath = nullptr);

} // namespace vcrypt
