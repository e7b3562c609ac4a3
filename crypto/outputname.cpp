#include "outputname.h"

#include <QDir>
#include <QFileInfo>

namespace vcrypt {

QString encryptedFileName(const QString &sourcePath)
{
    return QFileInfo(sourcePath).fileName() + QStringLiteral(".lockclip");
}

QString decryptedFileName(const QString &containerPath, const QString &storedName)
{
    // Only the file part of the stored name is trusted: a directory in it
    // must never steer where the plaintext lands.
    const QString candidate = QFileInfo(storedName).fileName();
    if (candidate.isEmpty() || candidate == QLatin1String(".") || candidate == QLatin1String(".."))
        return QFileInfo(containerPath).completeBaseName() + QStringLiteral(".decrypted");
    return candidate;
}

QString uniqueOutputPath(const QString &directory, const QString &fileName)
{
    const QDir dir(directory);
    const QFileInfo name(fileName);
    const QString suffix = name.suffix();
    const QString ext = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const QString base = name.completeBaseName();

    QString path = dir.filePath(fileName);
    for (qint64 n = 1;; ++n) {
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            return path;
        path = dir.filePath(base + QStringLiteral("-%1").arg(n) + ext);
    }
}

namespace {

struct KeyMapping
{
    const char *errorKey;
    const char *textKey;
};

template<size_t N>
QString lookUp(const KeyMapping (&table)[N], const QString &errorKey, const QString &otherwise)
{
    for (const KeyMapping &entry : table) {
        if (errorKey == QLatin1String(entry.errorKey))
            return QString::fromLatin1(entry.textKey);
    }
    return otherwise;
}

} // namespace

QString playbackTextKey(const QString &errorKey)
{
    static const KeyMapping table[] = {
        {"error.auth", "encrypted.authFailed"},
        {"error.read", "encrypted.readError"},
        {"error.password", "encrypted.passwordInvalid"},
        {"error.format", "encrypted.formatError"},
    };
    return lookUp(table, errorKey, QStringLiteral("encrypted.cryptoError"));
}

QString operationTextKey(const QString &errorKey)
{
    static const KeyMapping table[] = {
        {"error.cancelled", ""},
        {"error.write", "operation.writeError"},
        {"error.read", "operation.readError"},
        {"error.crypto", "operation.cryptoError"},
        {"error.name", "operation.cryptoError"},
        {"error.exists", "operation.outputExists"},
        {"error.samePath", "operation.outputExists"},
        {"error.changed", "operation.sourceChanged"},
    };
    return lookUp(table, errorKey, playbackTextKey(errorKey));
}

} // namespace vcrypt
