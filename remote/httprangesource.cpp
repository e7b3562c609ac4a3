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
// a file) asks for one chunk record, so that nothing it may not want holds
// up the link. A read that goes on from there asks for four records at
// once: a player that seeks reads on from its new place, and gets each
// record as it comes, a round trip for all four. While the reads go on in
// order, what is asked for ahead doubles up to four records, so that a
// player that plays on never waits.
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
// network thread. The answer's bytes are read from its start while the rest
// is still coming.
struct HttpRangeSource::Exchange
{
    // Set before the request starts; read on the network thread.
    qint64 offset = 0;
    qint64 length = 0;
    qint64 expectedTotal = -1;
    // Room for the whole answer, written by the network thread only beyond
    // received: bytes before it never change, and readers share them.
    QByteArray body;
    char *room = nullptr;

    QMutex mutex;
    QWaitCondition answered;
    bool done = false;
    vcrypt::Result result;
    // How many of the answer's bytes came, after headers that were right.
    qint64 received = 0;
    qint64 total = -1;
    // Where the bytes a reader waits for end; it is woken once they came.
    qint64 wantedEnd = 0;
    // The local loop of a reader on the application thread, woken with the bytes it waits for.
    QEventLoop *loop = nullptr;
    // The network thread's own.
    QPointer<QNetworkReply> reply;
    bool headersRight = false;

    Exchange(qint64 from, qint64 size, qint64 expected)
        : offset(from), length(size), expectedTotal(expected), body(size, Qt::Uninitialized), room(body.data())
    {
    }

    bool holds(qint64 from, qint64 size) const { return from >= offset && from + size <= offset + length; }

    // The first outcome counts; later ones (an abort after a timeout) are dropped.
    void finish(const vcrypt::Result &outcome)
    {
        QMutexLocker lock(&mutex);
        if (done)
            return;
        done = true;
        result = outcome;
        wake();
    }

    void arrived(qint64 count)
    {
        QMutexLocker lock(&mutex);
        received += count;
        if (offset + received >= wantedEnd)
            wake();
    }

    void wake()
    {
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
    std::unique_ptr<HttpRangeSource> source = create(url, timeoutMs, login);
    result = source->readFirst(firstLength);
    return result.ok() ? std::move(source) : nullptr;
}

std::unique_ptr<HttpRangeSource> HttpRangeSource::create(const QUrl &url, int timeoutMs, const ServerLogin &login)
{
    return std::unique_ptr<HttpRangeSource>(new HttpRangeSource(url, timeoutMs, login));
}

vcrypt::Result HttpRangeSource::readFirst(qint64 firstLength)
{
    fetch(0, firstLength, false);
    if (const vcrypt::Result came = await(firstLength); !came.ok())
        return came;
    // A file shorter than asked for answers with all it has.
    first = window->body.left(window->received);
    total = window->total;
    return {};
}

std::unique_ptr<vcrypt::ByteSource> HttpRangeSource::reopen() const
{
    std::unique_ptr<HttpRangeSource> source(new HttpRangeSource(url, timeoutMs, login));
    source->total = total;
    source->first = first;
    // The first bytes, as an answer that came.
    source->window = source->newExchange(0, 0);
    source->window->length = source->window->received = first.size();
    source->window->body = first;
    source->window->done = true;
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

bool HttpRangeSource::takePrefetched(qint64 offset, qint64 length)
{
    QMutexLocker lock(&mutex);
    for (auto part = prefetched.begin(); part != prefetched.end(); ++part) {
        if ((*part)->holds(offset, length)) {
            replaceWindow(*part);
            prefetched.erase(part);
            return true;
        }
    }
    return false;
}

std::shared_ptr<HttpRangeSource::Exchange> HttpRangeSource::newExchange(qint64 offset, qint64 length) const
{
    return std::make_shared<Exchange>(offset, length, total);
}

void HttpRangeSource::replaceWindow(std::shared_ptr<Exchange> exchange)
{
    // What is still coming of the window before is not wanted any more.
    if (window)
        cancel(window);
    window = std::move(exchange);
}

vcrypt::Result HttpRangeSource::readAt(qint64 offset, char *out, qint64 length)
{
    if (offset < 0 || length < 0 || offset + length > total)
        return failure(vcrypt::error::read);
    if (!window || !window->holds(offset, length)) {
        const bool fromAhead = ahead && ahead->holds(offset, length);
        const bool inOrder = fromAhead || (window && offset == window->offset + window->length);
        if (!takePrefetched(offset, length)) {
            if (fromAhead)
                adoptAhead();
            else
                fetch(offset, std::max(length, std::min(inOrder ? maxAheadBytes : jumpBytes, total - offset)), inOrder);
        }
        windowsInOrder = inOrder ? windowsInOrder + 1 : 0;
    }
    if (const vcrypt::Result came = await(offset + length); !came.ok())
        return came;
    std::memcpy(out, window->body.constData() + (offset - window->offset), size_t(length));
    readAheadFrom(offset + length);
    return {};
}

void HttpRangeSource::interrupt()
{
    QMutexLocker lock(&mutex);
    interrupted = true;
    for (const std::shared_ptr<Exchange> &exchange : {window, ahead}) {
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

void HttpRangeSource::readAheadFrom(qint64 offset)
{
    // Once the reader is past the middle of what it has, and all of it has
    // come, the next part is asked for, so that it is on its way while the
    // reader plays on; asked for earlier, it would slow down the bytes the
    // reader needs first. A player opening a file jumps about (to an index
    // at its end, say): nothing is asked for ahead until it has read on in
    // order.
    const qint64 windowEnd = window->offset + window->length;
    if (ahead || windowsInOrder < 1 || windowEnd >= total || offset < window->offset + window->length / 2)
        return;
    {
        QMutexLocker lock(&window->mutex);
        if (!window->done)
            return;
    }
    const std::shared_ptr<Exchange> exchange = newExchange(windowEnd, std::min(aheadBytes, total - windowEnd));
    {
        QMutexLocker lock(&mutex);
        if (interrupted)
            return;
        ahead = exchange;
    }
    startFetch(exchange);
}

void HttpRangeSource::adoptAhead()
{
    {
        QMutexLocker lock(&mutex);
        replaceWindow(std::move(ahead));
    }
    aheadBytes = std::min(2 * aheadBytes, maxAheadBytes);
}

void HttpRangeSource::dropAhead()
{
    QMutexLocker lock(&mutex);
    if (ahead)
        cancel(ahead);
    ahead.reset();
}

void HttpRangeSource::fetch(qint64 offset, qint64 length, bool inOrder)
{
    // A read elsewhere (a seek) no longer wants what was asked for ahead,
    // nor the rest of what it read.
    dropAhead();
    aheadBytes = inOrder ? maxAheadBytes : jumpBytes;
    const std::shared_ptr<Exchange> exchange = newExchange(offset, length);
    QMutexLocker lock(&mutex);
    replaceWindow(exchange);
    if (interrupted)
        exchange->finish(failure(vcrypt::error::cancelled));
    else
        startFetch(exchange);
}

vcrypt::Result HttpRangeSource::await(qint64 end)
{
    Exchange &exchange = *window;
    const bool onApplicationThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    QEventLoop loop;
    QMutexLocker lock(&exchange.mutex);
    const auto waiting = [&exchange, end] { return !exchange.done && exchange.offset + exchange.received < end; };
    if (waiting()) {
        exchange.wantedEnd = end;
        if (onApplicationThread) {
            exchange.loop = &loop;
            while (waiting()) {
                lock.unlock();
                loop.exec(QEventLoop::ExcludeUserInputEvents);
                lock.relock();
            }
            exchange.loop = nullptr;
        } else {
            while (waiting())
                exchange.answered.wait(&exchange.mutex);
        }
    }
    // A whole answer may be shorter than asked for (the first, of a short
    // file). Bytes that came stay good when the rest fails; an interrupted
    // source reads nothing more.
    const bool came = exchange.offset + exchange.received >= end;
    if (exchange.done && !exchange.result.ok()
        && (!came || exchange.result.errorKey == QLatin1String(vcrypt::error::cancelled)))
        return exchange.result;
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
            if (exchange->headersRight)
                return;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
                return;
            if (const char *key = statusError(status.toInt())) {
                // An error status ends by itself with a short page; aborted
                // now, Qt would report its error a second time.
                if (status.toInt() >= 400)
                    exchange->finish(failure(key));
                else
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
            if (key) {
                refuse(key);
                return;
            }
            QMutexLocker lock(&exchange->mutex);
            exchange->total = total;
            exchange->headersRight = true;
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, checkHeaders);
        // The bytes go where the reader finds them as they come; none before
        // the headers were found right.
        const auto take = [exchange, reply, checkHeaders, refuse] {
            checkHeaders();
            if (!exchange->headersRight)
                return;
            const qint64 count = reply->bytesAvailable();
            if (exchange->received + count > exchange->length) {
                refuse(remotetext::badAnswer);
                return;
            }
            if (count > 0)
                exchange->arrived(reply->read(exchange->room + exchange->received, count));
        };
        QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
        QObject::connect(reply, &QNetworkReply::finished, reply, [exchange, reply, take] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                exchange->finish(failure(networkfailure::keyOf(reply->error())));
                return;
            }
            take();
            const qint64 expected = std::min(exchange->offset + exchange->length, exchange->total) - exchange->offset;
            // A failure told by the headers stands: only the first outcome counts.
            exchange->finish(exchange->headersRight && exchange->received == expected ? vcrypt::Result()
                                                                                        : failure(remotetext::badAnswer));
        });
    });
}
