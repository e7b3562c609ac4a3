// One player per user: a later start hands its files to the running one.
#include "instancechannel.h"

#include <QDataStream>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// Plays both sides of the hand-over inside one process. A channel whose handOver() returns false
// found nobody to take its files and becomes the receiver for that name; one whose call returns
// true has delivered its list, which the receiver announces through filesReceived. So each test
// first calls handOver({}) on the channel meant to be running, and only then lets a second channel
// or the raw socket of send() use the same name. The tests share one socket path in the temporary
// directory, and the channels are locals that end with their test.
class InstanceChannelTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString name() const { return dir.filePath(QStringLiteral("instance")); }

    // Sends raw bytes as a later start would, and closes.
    void send(const QByteArray &message)
    {
        // A failed check here returns from this helper only; the calling test goes on, already
        // marked as failed.
        QLocalSocket socket;
        socket.connectToServer(name());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(message);
        QVERIFY(socket.waitForBytesWritten(5000));
        socket.disconnectFromServer();
    }

private slots:
    void laterStartHandsOverItsFiles()
    {
        InstanceChannel first(name());
        QVERIFY(!first.handOver({}));
        QSignalSpy received(&first, &InstanceChannel::filesReceived);

        // Without files too: the running player comes to the front.
        for (const QStringList &files : {QStringList{"/media/a.mp4", "/media/b c.lockclip"}, QStringList()}) {
            InstanceChannel later(name());
            QVERIFY(later.handOver(files));
            QTRY_COMPARE(received.size(), 1);
            // Taking the signal out empties the spy, so the second round, with no files, again
            // waits for a count of one.
            QCOMPARE(received.takeFirst().constFirst().toStringList(), files);
        }
    }

    void socketOfACrashedPlayerIsTakenOver()
    {
#ifdef Q_OS_UNIX
        // What a crashed player leaves: a socket file nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, QFile::encodeName(name()).constData(), sizeof address.sun_path);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        // Closing a bound Unix socket does not remove its file. Without the leftover file the rest
        // would only repeat an ordinary first start.
        QVERIFY(QFileInfo::exists(name()));
#endif
        InstanceChannel next(name());
        QVERIFY(!next.handOver({}));
        InstanceChannel later(name());
        // Success here shows that the channel which took over the name is really listening.
        QVERIFY(later.handOver({QStringLiteral("/media/a.mp4")}));
    }

    void malformedMessagesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QStringList>("expected"); // empty: nothing arrives
        QByteArray relative;
        QDataStream relativeOut(&relative, QIODevice::WriteOnly);
        relativeOut << QStringList{"clip.mp4", "/media/a.mp4"};
        QByteArray trailing;
        QDataStream trailingOut(&trailing, QIODevice::WriteOnly);
        // The list alone would be valid; the four bytes of the integer after it are what must get
        // the message dropped.
        trailingOut << QStringList{"/media/a.mp4"} << qint32(7);
        QTest::newRow("relative paths left out") << relative << QStringList{"/media/a.mp4"};
        // Read as a big-endian element count, the first four bytes announce 0xffffff7f strings,
        // over four billion, with only eight bytes behind them.
        QTest::newRow("garbage") << QByteArray("\xff\xff\xff\x7f garbage", 12) << QStringList();
        QTest::newRow("bytes after the list") << trailing << QStringList();
        QTest::newRow("too large") << QByteArray(512 * 1024, 'x') << QStringList();
    }

    void malformedMessagesAreDropped()
    {
        QFETCH(QByteArray, message);
        QFETCH(QStringList, expected);
        InstanceChannel running(name());
        QVERIFY(!running.handOver({}));
        QSignalSpy received(&running, &InstanceChannel::filesReceived);
        send(message);
        if (expected.isEmpty()) {
            // A dropped message gives no event to wait for, so the signal is allowed a fixed time
            // in which it must not come.
            QTest::qWait(300);
            QVERIFY(received.isEmpty());
        } else {
            QTRY_COMPARE(received.size(), 1);
            QCOMPARE(received.constFirst().constFirst().toStringList(), expected);
        }
    }
};

QTEST_GUILESS_MAIN(InstanceChannelTest)
#include "tst_instancechannel.moc"
