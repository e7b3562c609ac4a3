/*
 * Turns the container code's error keys into what the user sees and what the shell gets.
 * reportFailure ties the parts together: it maps the key to a catalogue text, appends the detail
 * in brackets, prints the line through printError and returns the status from exitCodeFor. The
 * catalogue is an embedded resource, so no installed file is needed.
 */
#include "messages.h"

#include "errortext.h"
#include "printablename.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QJsonObject loadEnglishCatalogue()
{
    QFile file(QStringLiteral(":/languages/en_US.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

int exitCodeFor(const QString &errorKey)
{
    namespace error = vcrypt::error;
    static const struct
    {
        const char *errorKey;
        int code;
    } table[] = {
        {error::password, 3}, {error::passwordCharacter, 3}, {error::read, 4},    {error::format, 5},    {error::crypto, 6},
        {error::auth, 7},     {error::write, 8},   {error::exists, 9},    {error::samePath, 10},
        {error::changed, 11}, {error::name, 12},   {error::cancelled, 130},
    };
    if (errorKey.isEmpty())
        return exitSuccess;
    // What a server did wrong ("remote." keys: missing file, refused access, ...).
    if (errorKey.startsWith(QLatin1String("remote.")))
        return exitServer;
    // Keys are compared whole, so a key that merely begins like a listed one ends as
    // exitOtherFailure.
    for (const auto &entry : table) {
        if (errorKey == QLatin1String(entry.errorKey))
            return entry.code;
    }
    return exitOtherFailure;
}

QString englishText(const QString &textKey)
{
    // Loaded on the first call and kept for the process. If loading fails the object is empty, and
    // every lookup then falls back to the key itself.
    static const QJsonObject catalogue = loadEnglishCatalogue();
    const QJsonValue text = catalogue.value(textKey);
    return text.isString() ? text.toString() : textKey;
}

void printError(const QString &message)
{
    // A message may quote a name or an argument: neither may drive the
    // terminal, break the line or reorder it.
    std::fputs(qPrintable(QStringLiteral("cinevault-crypt: %1\n").arg(vcrypt::printableName(message))), stderr);
}

int reportFailure(const vcrypt::Result &result)
{
    const QString textKey = errortext::operationTextKey(result.errorKey);
    QString message = textKey.isEmpty() ? QStringLiteral("Cancelled; nothing was written.")
                                        : englishText(textKey);
    if (!result.detail.isEmpty())
        message += QStringLiteral(" (%1)").arg(result.detail);
    printError(message);
    return exitCodeFor(result.errorKey);
}
