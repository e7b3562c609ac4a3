// The in-memory source: a device handed to a media player plays under any
// stored file name, release leaves the player without it, and a device that
// fails to read stops playback with an error rather than an early end.
#include "memorysourceprobe.h"
#include "testmedia.h"

#include <QBuffer>
#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QVideoSink>
#include <QtTest>

namespace {

// Refuses every read from `failFrom` on, as a device does when a chunk
// fails authentication.
class FailingBuffer : public QBuffer
{
public:
    FailingBuffer(QByteArray *data, qint64 failFrom)
        : QBuffer(data), failFrom(failFrom)
    {
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The whole read is refused if it would cross the limit, even when its first bytes lie
        // before it: with failFrom 500, a read of 200 bytes at 400 fails, and one of 100 bytes
        // passes. Returning -1 reports an error, while 0 bytes could pass for the end of the data.
        if (pos() + maxSize > failFrom)
            return -1;
        return QBuffer::readData(data, maxSize);
    }

private:
    qint64 failFrom;
};

} // namespace

class MemorySourceTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    // The clip's bytes, read once. Each QBuffer works on this array through a pointer without
    // owning it, so it must stay unchanged while a test runs.
    QByteArray media;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QString clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), 10);
        QVERIFY(!clip.isEmpty());
        QFile file(clip);
        QVERIFY(file.open(QIODevice::ReadOnly));
        media = file.readAll();
    }

    void playsUnderAnyName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("clip.mp4");
        QTest::newRow("URL characters") << QStringLiteral("my clip #1?%20&.mp4");
        QTest::newRow("non-ASCII") << QStringLiteral("видео 夏.mp4");
        QTest::newRow("no extension") << QStringLiteral("clip");
    }

    void playsUnderAnyName()
    {
        QFETCH(QString, name);
        // Declared before the player so that it is destroyed after it, even when a failed check
        // leaves the test before release.
        QBuffer buffer(&media);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        QSignalSpy frames(&sink, &QVideoSink::videoFrameChanged);
        MemorySource::attach(&player, &buffer, name);
        QCOMPARE(MemorySourceProbe::deviceOf(&player), &buffer);
        player.play();
        // Several frames must arrive, so a single first picture shown without running playback is
        // not enough.
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() > 5, 20000);
        QCOMPARE(player.error(), QMediaPlayer::NoError);

        MemorySource::release(&player, &buffer);
        QVERIFY(!MemorySourceProbe::deviceOf(&player));
        QVERIFY(player.source().isEmpty());
        QCOMPARE(player.mediaStatus(), QMediaPlayer::NoMedia);
    }

    void failedReadIsAnErrorNotAnEnd()
    {
        // The first half stays readable, so the player can begin with the clip before reads start
        // to fail.
        FailingBuffer buffer(&media, media.size() / 2);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QMediaPlayer player;
        QVideoSink sink;
        player.setVideoSink(&sink);
        QSignalSpy statuses(&player, &QMediaPlayer::mediaStatusChanged);
        MemorySource::attach(&player, &buffer, QStringLiteral("clip.mp4"));
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(player.error() != QMediaPlayer::NoError, 30000);
        // Looks through every status up to the error, since an EndOfMedia that a later status
        // replaced would not show in the player's final state.
        for (const QList<QVariant> &status : std::as_const(statuses))
            QVERIFY(status.at(0).value<QMediaPlayer::MediaStatus>() != QMediaPlayer::EndOfMedia);
        MemorySource::release(&player, &buffer);
    }
};

QTEST_MAIN(MemorySourceTest)

#include "tst_memorysource.moc"
