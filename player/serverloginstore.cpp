/*
 * Keeps one keychain entry for each server, holding the user name and password as UTF-8 with a
 * zero byte between them. load and save reach it through the same entryKey, so a change to the key
 * or the layout must be made for both, and would leave entries already kept unread.
 */
#include "serverloginstore.h"

#include "keychainjob.h"
#include "vcrypt.h"

#include <QStringDecoder>

namespace serverloginstore {

namespace {

QString entryKey(const QString &server)
{
    return QStringLiteral("serverLogin ") + server;
}

// What is kept there is not trusted: text that is not UTF-8 is no login.
std::optional<QString> decoded(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoder converts only when its result becomes a QString, so this line has to come before
    // hasError.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

ServerLogin load(const QString &server)
{
    // The user name, a zero byte, the password.
    QByteArray bytes;
    const QKeychain::Error error =
        keychainjob::run(new QKeychain::ReadPasswordJob(keychainjob::service()), entryKey(server), &bytes);
    // The first zero byte splits the entry: a separator at 2 gives a user name of two bytes, and
    // the password is everything after it, further zero bytes included. With none found it is -1
    // and login stays empty.
    const qsizetype separator = bytes.indexOf('\0');
    ServerLogin login;
    if (error == QKeychain::NoError && separator > 0) {
        const std::optional<QString> user = decoded(QByteArrayView(bytes).first(separator));
        const std::optional<QString> password = decoded(QByteArrayView(bytes).sliced(separator + 1));
        if (user && password)
            login = {*user, *password};
    }
    vcrypt::wipeSecret(bytes);
    return login;
}

bool save(const QString &server, const ServerLogin &login)
{
    if (login.isEmpty()) {
        const QKeychain::Error error =
            keychainjob::run(new QKeychain::DeletePasswordJob(keychainjob::service()), entryKey(server));
        // Removing a login that was never kept counts as success.
        return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
    }
    // The zero byte ends the user name.
    if (login.user.contains(QChar(0)))
        return false;
    QByteArray bytes = login.user.toUtf8() + '\0' + login.password.toUtf8();
    auto *job = new QKeychain::WritePasswordJob(keychainjob::service());
    job->setBinaryData(bytes);
    vcrypt::wipeSecret(bytes);
    return keychainjob::run(job, entryKey(server)) == QKeychain::NoError;
}

} // namespace serverloginstore
