#include "errortext.h"

#include "vcrypt.h"

namespace errortext {

namespace {

namespace error = vcrypt::error;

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
    // A source's own keys (what a server did wrong) are catalogue keys.
    if (errorKey.startsWith(QLatin1String("remote.")))
        return errorKey;
    static const KeyMapping table[] = {
        {error::auth, "encrypted.authFailed"},
        {error::read, "encrypted.readError"},
        {error::password, "encrypted.passwordInvalid"},
        {error::passwordCharacter, "encrypted.passwordCharacter"},
        {error::format, "encrypted.formatError"},
    };
    return lookUp(table, errorKey, QStringLiteral("encrypted.cryptoError"));
}

QString operationTextKey(const QString &errorKey)
{
    static const KeyMapping table[] = {
        {error::cancelled, ""},
        {error::write, "operation.writeError"},
        {error::read, "operation.readError"},
        {error::crypto, "operation.cryptoError"},
        {error::name, "operation.nameTooLong"},
        {error::exists, "operation.outputExists"},
        {error::samePath, "operation.outputExists"},
        {error::changed, "operation.sourceChanged"},
        // What a server did wrong, without the player's "Playback stopped.".
        {"remote.badAnswer", "operation.serverBadAnswer"},
        {"remote.changed", "operation.serverChanged"},
        {"remote.credentials", "operation.serverCredentials"},
        {"remote.denied", "operation.serverDenied"},
        {"remote.notFound", "operation.serverNotFound"},
        {"remote.rangeIgnored", "operation.serverRangeIgnored"},
        {"remote.timeout", "operation.serverTimeout"},
        {"remote.tls", "operation.serverTls"},
        {"remote.unreachable", "operation.serverUnreachable"},
    };
    return lookUp(table, errorKey, playbackTextKey(errorKey));
}

} // namespace errortext
