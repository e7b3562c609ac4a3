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

QString operationTextKey(const QString &errorKey)
{
    static const struct
    {
        const char *errorKey;
        const char *textKey;
    } table[] = {
        {"error.password", "encrypted.passwordInvalid"},
        {"error.read", "operation.readError"},
        {"error.format", "encrypted.formatError"},
        {"error.crypto", "operation.cryptoError"},
        {"error.name", "operation.cryptoError"},
        {"error.auth", "encrypted.authFailed"},
        {"error.write", "operation.writeError"},
        {"error.exists", "operation.outputExists"},
        {"error.samePath", "operation.outputExists"},
        {"error.changed", "operation.sourceChanged"},
        {"error.cancelled", ""},
    };
    for (const auto &entry : table) {
        if (errorKey == QLatin1String(entry.errorKey))
            return QString::fromLatin1(entry.textKey);
    }
    return QStringLiteral("encrypted.cryptoError");
}

} // namespace vcrypt
