#include "httprangesource.h"

#include "networkfailure.h"
#include "remotetext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <cstring>

namespace {

// A read where nothing was read before (a seek, a player probing the end of
// a file) asks for one chunk record, so that it waits for no more than it
// needs; while the reads go on in order, what is asked for ahead doubles up
// to four records, so that a player that plays on never waits.
constexpr qint64 jumpBytes = vcrypt::chunkRecordSize;
constexpr qint64 maxAheadBytes = 4 * vcrypt::chunkRecordSize;

vcrypt::Result failure(const char *key)
{
    return {QLatin1String(key), QString()};
}

// The key for an HTTP status that is not the 206 of a range, or empty.
const char *statusError(int status)
{
    switch (status) {
    case 206:
        return nullptr;
    case 200:
        return remotetext::rangeIgnored;
    case 416:
        return remotetext::changed;
    default:
        return networkfailure::keyOfStatus(status, remotetext::badAnswer);
    }
}

} // namespace

// One range request and its answer, shared by the waiting reader and the
// network thread.
struct HttpRangeSource::Exchange
{
    // Set before the request starts; read on the network thread.
    qint64 offset = 0;
    qint64 length = 0;
    qint64 expectedTotal = -1;

    QMutex mutex;
    QWaitCondition answered;
    bool done = false;
    vcrypt::Result result;
    QByteArray body;
    qint64 total = -1;
    // The local loop of a reader on the application thread, woken with done.
    QEventLoop *loop = nullptr;
    // The network thread's own.
    QPointer<QNetworkReply> reply;

    // The first outcome counts; later ones (an abort after a timeout) are dropped.
    void finish(const vcrypt::Result &outcome, QByteArray data = QByteArray(), qint64 length = -1)
    {
        QMutexLocker lock(&mutex);
        if (done)
            return;
        done = true;
        result = outcome;
        body = std::move(data);
        total = length;
        answered.wakeAll();
        if (loop)
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
};

HttpRangeSource::HttpRangeSource(const QUrl &source, int timeout, const ServerLogin &credentials)
    : url(source), timeoutMs(timeout), login(credentials), thread(new QThread), network(new QNetworkAccessManager)
{
    serverlogin::answerChallenges(network, url, login);
    thread->setObjectName(QStringLiteral("httpRangeSource"));
    network->moveToThread(thread);
    // Deleted on its own thread, once that stops.
    QObject::connect(thread, &QThread::finished, network, &QObject::deleteLater);
    thread->start();
}

HttpRangeSource::~HttpRangeSource()
{
    interrupt();
    dropAhead();
    thread->quit();
    thread->wait();
    delete thread;
}

std::unique_ptr<HttpRangeSource> HttpRangeSource::open(const QUrl &url, qint64 firstLength, vcrypt::Result &result,
                                                       int timeoutMs, const ServerLogin &login)
{
    std::unique_ptr<HttpRangeSource> source(new HttpRangeSource(url, timeoutMs, login));
    result = source->fetch(0, firstLength);
    if (!result.ok())
        return nullptr;
    source->first = source->window;
    return source;
}

std::unique_ptr<vcrypt::ByteSource> HttpRangeSource::reopen() const
{
    std::unique_ptr<HttpRangeSource> source(new HttpRangeSource(url, timeoutMs, login));
    source->total = total;
    source->first = first;
    source->window = first;
    // Parts asked for early that have come are the new source's too; an
    // answered exchange changes no more, so both may hold it.
    QMutexLocker lock(&mutex);
    for (const std::shared_ptr<Exchange> &part : prefetched) {
        QMutexLocker answer(&part->mutex);
        if (part->done && part->result.ok())
            source->prefetched.push_back(part);
    }
    return source;
}

void HttpRangeSource::prefetch(qint64 offset, qint64 length)
{
    length = std::min(length, total - offset);
    if (offset < 0 || length <= 0)
        return;
    const std::shared_ptr<Exchange> exchange = newExchange(offset, length);
    {
        QMutexLocker lock(&mutex);
        if (interrupted)
            return;
        prefetched.push_back(exchange);
    }
    startFetch(exchange);
}

std::shared_ptr<HttpRangeSource::Exchange> HttpRangeSource::takePrefetched(qint64 offset, qint64 length)
{
    QMutexLocker lock(&mutex);
    for (auto part = prefetched.begin(); part != prefetched.end(); ++part) {
        if (offset >= (*part)->offset && offset + length <= (*part)->offset + (*part)->length) {
            std::shared_ptr<Exchange> taken = *part;
            prefetched.erase(part);
            current = taken;
            return taken;
        }
    }
    return nullptr;
}

std::shared_ptr<HttpRangeSource::Exchange> HttpRangeSource::newExchange(qint64 offset, qint64 length) const
{
    auto exchange = std::make_shared<Exchange>();
    exchange->offset = offset;
    exchange->length = length;
    exchange->expectedTotal = total;
    return exchange;
}

vcrypt::Result HttpRangeSource::readAt(qint64 offset, char *out, qint64 length)
{
    if (offset < 0 || length < 0 || offset + length > total)
        return failure(vcrypt::error::read);
    if (offset < windowStart || offset + length > windowStart + window.size()) {
        const bool fromAhead = aheadCovers(offset, length);
        const bool inOrder = fromAhead || offset == windowStart + window.size();
        const std::shared_ptr<Exchange> early = takePrefetched(offset, length);
        const vcrypt::Result fetched = early ? await(early)
            : fromAhead                      ? adoptAhead()
                                             : fetch(offset, std::max(length, std::min(jumpBytes, total - offset)));
        if (!fetched.ok())
            return fetched;
        windowsInOrder = inOrder ? windowsInOrder + 1 : 0;
    }
    std::memcpy(out, window.constData() + (offset - windowStart), size_t(length));
    readAheadFrom(offset + length);
    return {};
}

void HttpRangeSource::interrupt()
{
    QMutexLocker lock(&mutex);
    interrupted = true;
    for (const std::shared_ptr<Exchange> &exchange : {current, ahead}) {
        if (exchange)
            cancel(exchange);
    }
    for (const std::shared_ptr<Exchange> &exchange : prefetched)
        cancel(exchange);
}

void HttpRangeSource::cancel(const std::shared_ptr<Exchange> &exchange) const
{
    exchange->finish(failure(vcrypt::error::cancelled));
    QMetaObject::invokeMethod(network, [exchange] {
        if (exchange->reply)
            exchange->reply->abort();
    });
}

bool HttpRangeSource::aheadCovers(qint64 offset, qint64 length) const
{
    return ahead && offset >= ahead->offset && offset + length <= ahead->offset + ahead->length;
}

void HttpRangeSource::readAheadFrom(qint64 offset)
{
    // Once the reader is past the middle of what it has, the next part is
    // asked for, so that it is on its way while the reader plays on. A
    // player opening a file jumps about (to an index at its end, say):
    // nothing is asked for ahead until it has read on in order twice.
    const qint64 windowEnd = windowStart + window.size();
    if (ahead || windowsInOrder < 2 || windowEnd >= total || offset < windowStart + window.size() / 2)
        return;
    const std::shared_ptr<Exchange> exchange = newExchange(windowEnd, std::min(aheadBytes, total - windowEnd));
    {
        QMutexLocker lock(&mutex);
        if (interrupted)
            return;
        ahead = exchange;
    }
    startFetch(exchange);
}

vcrypt::Result HttpRangeSource::adoptAhead()
{
    std::shared_ptr<Exchange> exchange;
    {
        QMutexLocker lock(&mutex);
        exchange = std::move(ahead);
        current = exchange;
    }
    aheadBytes = std::min(2 * aheadBytes, maxAheadBytes);
    return await(exchange);
}

void HttpRangeSource::dropAhead()
{
    QMutexLocker lock(&mutex);
    if (ahead)
        cancel(ahead);
    ahead.reset();
}

vcrypt::Result HttpRangeSource::fetch(qint64 offset, qint64 length)
{
    // A read elsewhere (a seek) no longer wants what was asked for ahead.
    dropAhead();
    aheadBytes = jumpBytes;
    const std::shared_ptr<Exchange> exchange = newExchange(offset, length);
    {
        QMutexLocker lock(&mutex);
        if (interrupted)
            return failure(vcrypt::error::cancelled);
        current = exchange;
    }
    startFetch(exchange);
    return await(exchange);
}

vcrypt::Result HttpRangeSource::await(const std::shared_ptr<Exchange> &exchange)
{
    window.clear();
    windowStart = 0;
    const bool onApplicationThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    QEventLoop loop;
    {
        QMutexLocker lock(&exchange->mutex);
        if (onApplicationThread)
            exchange->loop = &loop;
    }
    {
        QMutexLocker lock(&exchange->mutex);
        if (onApplicationThread) {
            while (!exchange->done) {
                lock.unlock();
                loop.exec(QEventLoop::ExcludeUserInputEvents);
                lock.relock();
            }
            exchange->loop = nullptr;
        } else {
            while (!exchange->done)
                exchange->answered.wait(&exchange->mutex);
        }
    }
    {
        QMutexLocker lock(&mutex);
        current.reset();
    }
    if (!exchange->result.ok())
        return exchange->result;
    total = exchange->total;
    // A copy that shares the bytes: a part asked for early may be another source's too.
    window = exchange->body;
    windowStart = exchange->offset;
    return {};
}

void HttpRangeSource::startFetch(const std::shared_ptr<Exchange> &exchange)
{
    const QUrl target = url;
    const int timeout = timeoutMs;
    QNetworkAccessManager *manager = network;
    QMetaObject::invokeMethod(manager, [manager, exchange, target, timeout] {
        QNetworkRequest request(target);
        const qint64 last = exchange->offset + exchange->length - 1;
        request.setRawHeader("Range", QStringLiteral("bytes=%1-%2").arg(exchange->offset).arg(last).toLatin1());
        // The bytes as they lie on the server: a compressed answer has other ranges.
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply *reply = manager->get(request);
        exchange->reply = reply;

        auto *timer = new QTimer(reply);
        timer->setSingleShot(true);
        timer->start(timeout);
        // Stops a wrong answer at once; a reply that failed already has stopped.
        const auto refuse = [exchange, reply](const char *key) {
            exchange->finish(failure(key));
            if (reply->error() == QNetworkReply::NoError)
                reply->abort();
        };
        QObject::connect(timer, &QTimer::timeout, reply, [refuse] { refuse(remotetext::timeout); });
        // A server that trickles a byte now and then never stalls: the whole
        // answer has a limit too.
        // A timer of the reply's own: it goes with the reply, and with it
        // what it holds of the exchange.
        auto *overall = new QTimer(reply);
        overall->setSingleShot(true);
        QObject::connect(overall, &QTimer::timeout, reply, [refuse] { refuse(remotetext::timeout); });
        overall->start(overallTimeoutFactor * timeout);
        // Any progress restarts the clock: only a stall times out.
        QObject::connect(reply, &QNetworkReply::downloadProgress, timer, [timer, timeout] { timer->start(timeout); });

        // Told as soon as the headers come, so that a wrong answer is never
        // downloaded whole.
        const auto checkHeaders = [exchange, reply, refuse] {
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
                return;
            if (const char *key = statusError(status.toInt())) {
                refuse(key);
                return;
            }
            static const QRegularExpression contentRange(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+)$"));
            const QRegularExpressionMatch match =
                contentRange.match(QString::fromLatin1(reply->rawHeader("Content-Range")).trimmed());
            const qint64 first = match.captured(1).toLongLong();
            const qint64 last = match.captured(2).toLongLong();
            const qint64 total = match.captured(3).toLongLong();
            const char *key = nullptr;
            if (!match.hasMatch())
                key = remotetext::badAnswer;
            else if (exchange->expectedTotal >= 0 && total != exchange->expectedTotal)
                key = remotetext::changed;
            else if (first != exchange->offset || last != std::min(exchange->offset + exchange->length, total) - 1)
                key = remotetext::badAnswer;
            if (key)
                refuse(key);
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkHeaders);
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [exchange, reply, refuse] {
            if (reply->bytesAvailable() > exchange->length)
                refuse(remotetext::badAnswer);
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, reply, checkHeaders] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                exchange->finish(failure(networkfailure::keyOf(reply->error())));
                return;
            }
            checkHeaders();
            const QByteArray body = reply->readAll();
            const qint64 total = QString::fromLatin1(reply->rawHeader("Content-Range")).section(QLatin1Char('/'), 1).toLongLong();
            const qint64 expected = std::min(exchange->offset + exchange->length, total) - exchange->offset;
            // A failure told by the headers stands: only the first outcome counts.
            exchange->finish(body.size() == expected ? vcrypt::Result() : failure(remotetext::badAnswer), body, total);
        });
    });
}
