#pragma once

#include "bytesource.h"
#include "serverlogin.h"

#include <QByteArray>
#include <QMutex>
#include <QUrl>

#include <memory>
#include <vector>

class QThread;
class QNetworkAccessManager;

// The bytes of a file on a web server, read with HTTP range requests over
// one kept-alive connection. Each read fetches a chunk record or a few in
// the reading direction and keeps them, so that a read of a chunk and then
// of its tag is one request; a read waits only for the bytes it takes, not
// for the rest of the answer. Halfway through them the next ones are asked
// for in the background. At most two such windows, of at most four chunk
// records each, are held; nothing is written to disk.
//
// The network runs on a thread of its own. A read waits for its answer: on
// a media thread by blocking, on the application thread in a local event
// loop, so that the window keeps painting; a server that stalls fails the
// read after the timeout.
//
// The server must answer each request with 206 and the range asked for, of
// the length its first answer gave. Otherwise the read fails with the
// catalogue key of what went wrong ("remote." keys): a server that ignores
// ranges, a file that changed length, a file gone, a refused access, a
// failed TLS handshake, no answer in time. A server that asks for a login
// the source was not given, or refuses the one it was, fails it with
// "remote.credentials".
class HttpRangeSource : public vcrypt::ByteSource
{
public:
    // A read fails when its answer stalls this long, or takes
    // overallTimeoutFactor times as long in all.
    static constexpr int defaultTimeoutMs = 20000;
    static constexpr int overallTimeoutFactor = 3;

    // url is http or https. The first answer, of at most firstLength bytes
    // from the start, gives the length of the file and its first bytes.
    // login answers the server's requests for credentials, on every read
    // and in every reopened source, but never another server's.
    static std::unique_ptr<HttpRangeSource> open(const QUrl &url, qint64 firstLength, vcrypt::Result &result,
                                                 int timeoutMs = defaultTimeoutMs,
                                                 const ServerLogin &login = ServerLogin());
    // open() in two steps, for a caller that may interrupt() the first answer:
    // a source that has asked for nothing yet, and its first answer.
    static std::unique_ptr<HttpRangeSource> create(const QUrl &url, int timeoutMs = defaultTimeoutMs,
                                                   const ServerLogin &login = ServerLogin());
    vcrypt::Result readFirst(qint64 firstLength);
    ~HttpRangeSource() override;

    qint64 size() const override { return total; }
    vcrypt::Result readAt(qint64 offset, char *out, qint64 length) override;
    std::unique_ptr<vcrypt::ByteSource> reopen() const override;
    void interrupt() override;
    bool readsMayWait() const override { return true; }

    // The bytes of the first answer.
    QByteArray firstBytes() const { return first; }
    // Asks for [offset, offset + length) in the background before anyone
    // reads it (the parts a player reads first, while a passphrase is
    // typed), and keeps it until it is read. A source reopened later holds
    // the parts that have come by then.
    void prefetch(qint64 offset, qint64 length);

private:
    struct Exchange;
    HttpRangeSource(const QUrl &url, int timeoutMs, const ServerLogin &login);
    // Asks for [offset, offset + length) as the new window; inOrder when
    // it goes on from the window before.
    void fetch(qint64 offset, qint64 length, bool inOrder);
    void startFetch(const std::shared_ptr<Exchange> &exchange);
    // Waits until the window's bytes before end came, checked.
    vcrypt::Result await(qint64 end);
    // The part after the window, asked for in the background while the
    // reader is in its second half.
    void readAheadFrom(qint64 offset);
    void adoptAhead();
    void dropAhead();
    void cancel(const std::shared_ptr<Exchange> &exchange) const;
    std::shared_ptr<Exchange> newExchange(qint64 offset, qint64 length) const;
    // Called with mutex held.
    void replaceWindow(std::shared_ptr<Exchange> exchange);
    // Makes the part asked for early that holds the range the window; false for none.
    bool takePrefetched(qint64 offset, qint64 length);

    QUrl url;
    int timeoutMs;
    ServerLogin login;
    QThread *thread;
    QNetworkAccessManager *network;
    // -1 until the first answer tells the length.
    qint64 total = -1;
    QByteArray first;
    // Guards the changes of window, ahead and prefetched, which interrupt()
    // and reopen() reach from other threads.
    mutable QMutex mutex;
    bool interrupted = false;
    // The exchange reads are served from, perhaps still coming.
    std::shared_ptr<Exchange> window;
    // The exchange of the part after the window, asked for ahead.
    std::shared_ptr<Exchange> ahead;
    // Parts asked for before they were read.
    std::vector<std::shared_ptr<Exchange>> prefetched;
    // How much the next exchange ahead asks for; it grows while reads follow in order.
    qint64 aheadBytes = vcrypt::chunkRecordSize;
    // How many windows in a row the reader reached by reading on.
    int windowsInOrder = 0;
};
