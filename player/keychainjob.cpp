#include "keychainjob.h"

#include <QEventLoop>
#include <QTimer>

namespace keychainjob {

namespace {

QString &serviceName()
{
    static QString name = QStringLiteral("Cinevault");
    return name;
}

int &jobTimeoutMs()
{
    static int timeout = 20000;
    return timeout;
}

} // namespace

QString service()
{
    return serviceName();
}

void setService(const QString &name)
{
    serviceName() = name;
}

void setTimeout(int milliseconds)
{
    jobTimeoutMs() = milliseconds;
}

// The store's jobs run one at a time, each once the one before has
// finished: a job left waiting would hold back every later one, so a job
// that times out is finished here, with a failure, and the next request
// reaches the store again.
QKeychain::Error run(QKeychain::Job *job, const QString &key, QByteArray *readBytes)
{
    job->setAutoDelete(false);
    job->setKey(key);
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

} // namespace keychainjob
