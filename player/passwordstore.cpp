/*
 * Saves and loads the default playback password through the system's credential store, reached by
 * QtKeychain jobs. An empty passphrase stands for none: saving one deletes the entry, and loading
 * gives one back when nothing is stored. When the credential store has no entry, load falls back
 * to the older scrambled value in the settings, which a successful save removes.
 */
#include "passwordstore.h"

#include "keychainjob.h"
#include "vcrypt.h"

#include <QByteArray>
#include <QSettings>

namespace {

const QString entryKey = QStringLiteral("defaultPlaybackPassword");
// Where earlier versions kept the password, scrambled; read-only now.
const QString legacyKey = QStringLiteral("crypto/defaultPlaybackPasswordEncoded");
const QByteArray legacyPrefix = QByteArrayLiteral("veil1:");
const char legacyScramble[4] = {'V', 'E', 'I', 'L'};

void unscramble(QByteArray &bytes)
{
    // XOR with the repeating four bytes is its own inverse, so one pass restores the bytes; i % 4
    // pairs byte 5 with index 1.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ legacyScramble[i % 4]);
}

std::optional<vcrypt::Passphrase> loadLegacy(const QSettings *settings)
{
    const QByteArray stored = settings->value(legacyKey).toByteArray();
    if (!stored.startsWith(legacyPrefix))
        return vcrypt::Passphrase();
    // A strict decode: malformed text counts as none saved rather than yielding a partly decoded
    // password.
    auto decoded = QByteArray::fromBase64Encoding(stored.mid(legacyPrefix.size()),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return vcrypt::Passphrase();
    QByteArray bytes = std::move(*decoded);
    unscramble(bytes);
    std::optional<vcrypt::Passphrase> password = vcrypt::decodePassphrase(bytes);
    vcrypt::wipeSecret(bytes);
    return password;
}

} // namespace

void PasswordStore::setService(const QString &name)
{
    keychainjob::setService(name);
}

void PasswordStore::setTimeout(int milliseconds)
{
    keychainjob::setTimeout(milliseconds);
}

bool PasswordStore::save(QSettings *settings, const vcrypt::Passphrase &password)
{
    QKeychain::Error error;
    if (password.isEmpty()) {
        error = keychainjob::run(new QKeychain::DeletePasswordJob(keychainjob::service()), entryKey);
        // Deleting what was never stored is a success, as the outcome is the same.
        if (error == QKeychain::EntryNotFound)
            error = QKeychain::NoError;
    } else {
        auto *job = new QKeychain::WritePasswordJob(keychainjob::service());
        job->setTextData(password.text());
        error = keychainjob::run(job, entryKey);
    }
    if (error != QKeychain::NoError)
        return false;
    // Removed only once the credential store has accepted the change; a legacy value left after a
    // deletion would come back through load's fallback.
    settings->remove(legacyKey);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::optional<vcrypt::Passphrase> PasswordStore::load(QSettings *settings)
{
    QByteArray bytes;
    const QKeychain::Error error = keychainjob::run(new QKeychain::ReadPasswordJob(keychainjob::service()), entryKey, &bytes);
    if (error == QKeychain::EntryNotFound)
        return loadLegacy(settings);
    std::optional<vcrypt::Passphrase> password = vcrypt::decodePassphrase(bytes);
    vcrypt::wipeSecret(bytes);
    return password;
}
