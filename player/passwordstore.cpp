#include "passwordstore.h"

#include "vcrypt.h"

#include <QByteArray>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

const QString entryKey = QStringLiteral("defaultPlaybackPassword");
// Where earlier versions kept the password, scrambled; read-only now.
const QString legacyKey = QStringLiteral("crypto/defaultPlaybackPasswordEncoded");
const QByteArray legacyPrefix = QByteArrayLiteral("veil1:");
const char legacyScramble[4] = {'V', 'E', 'I', 'L'};
QString &serviceName()
{
    static QString name = QStringLiteral("Cinevault");
    return name;
}

// The store may show an unlock prompt; past this the answer counts as a failure.
int &jobTimeoutMs()
{
    static int timeout = 20000;
    return timeout;
}

// Runs a credential store job to its end or the timeout and returns its
// outcome; a read job's bytes land in readBytes. The job is taken over: it is
// deleted here, or, after a timeout, by itself whenever it does finish.
// The store's jobs run one at a time, each once the one before has
// finished: a job left waiting would hold back every later one, so a job
// that times out is finished here, with a failure, and the next request
// reaches the store again.
QKeychain::Error runJob(QKeychain::Job *job, QByteArray *readBytes = nullptr)
{
    job->setAutoDelete(false);
    job->setKey(entryKey);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(jobTimeoutMs(), &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->emitFinishedWithError(QKeychain::OtherError, QStringLiteral("No answer from the credential store"));
        // Its late answer, if any, finishes it once more: then it goes.
        job->setAutoDelete(true);
        return QKeychain::OtherError;
    }
    const QKeychain::Error error = job->error();
    if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(job); read && readBytes
        && error == QKeychain::NoError)
        *readBytes = read->binaryData();
    delete job;
    return error;
}

void unscramble(QByteArray &bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ legacyScramble[i % 4]);
}

std::optional<vcrypt::Passphrase> loadLegacy(const QSettings *settings)
{
    const QByteArray stored = settings->value(legacyKey).toByteArray();
    if (!stored.startsWith(legacyPrefix))
        return vcrypt::Passphrase();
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
    serviceName() = name;
}

void PasswordStore::setTimeout(int milliseconds)
{
    jobTimeoutMs() = milliseconds;
}

bool PasswordStore::save(QSettings *settings, const vcrypt::Passphrase &password)
{
    QKeychain::Error error;
    if (password.isEmpty()) {
        error = runJob(new QKeychain::DeletePasswordJob(serviceName()));
        if (error == QKeychain::EntryNotFound)
            error = QKeychain::NoError;
    } else {
        auto *job = new QKeychain::WritePasswordJob(serviceName());
        job->setTextData(password.text());
        error = runJob(job);
    }
    if (error != QKeychain::NoError)
        return false;
    settings->remove(legacyKey);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::optional<vcrypt::Passphrase> PasswordStore::load(QSettings *settings)
{
    QByteArray bytes;
    const QKeychain::Error error = runJob(new QKeychain::ReadPasswordJob(serviceName()), &bytes);
    if (error == QKeychain::EntryNotFound)
        return loadLegacy(settings);
    std::optional<vcrypt::Passphrase> password = vcrypt::decodePassphrase(bytes);
    vcrypt::wipeSecret(bytes);
    return password;
}
