// The playback device: reads and seeks, its chunk cache, the failed state
// with its single signal, clones, and reads racing a close.

#include "containerfixtures.h"
#include "encrypteddevice.h"
#include "encrypteddeviceprobe.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace fixtures;

namespace {

// The extra 1000 bytes make a short last chunk, index 5, so that reads which end with a chunk
// smaller than 1 MiB are tried too.
constexpr qint64 plainSize = 5 * MiB + 1000; // six chunks

} // namespace

class TestEncryptedDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void reads_data();
    void reads();
    void seekBounds();
    void sequentialReadInOddPieces();
    void wholeChunkReads_data();
    void wholeChunkReads();
    void cachedChunkServedToWholeChunkRead();
    void failedWholeChunkReadLeavesNoPlaintext();
    void cacheOrderAndEviction();
    void failureSignalsOnce_data();
    void failureSignalsOnce();
    void unlockRefusals();
    void hasMarker_data();
    void hasMarker();
    void ownerWorksWhileAnotherThreadReads();

private:
    QTemporaryDir fixtures;
    // Replaced by init() before each test function and each data row, so a container damaged in
    // one row cannot reach the next.
    std::unique_ptr<QTemporaryDir> work;
    QByteArray plaintext;
    QString container;
    EncryptedDevice unlocked; // unlocked once; tests read through its clones
};

void TestEncryptedDevice::initTestCase()
{
    QVERIFY(fixtures.isValid());
    // Kept in memory as the reference that decrypted bytes are compared with.
    plaintext = pattern(plainSize, 21);
    const QString plain = fixtures.filePath(QStringLiteral("movie.mkv"));
    QVERIFY(writeFile(plain, plaintext));
    container = sealInto(plain, fixtures.path(), QStringLiteral("movie.lockclip"));
    QVERIFY(!container.isEmpty());
    // Comparing the key with an empty string, rather than testing ok(), makes a failing run print
    // which error came back.
    QCOMPARE(unlocked.unlock(container, vcrypt::Passphrase(passphrase)).errorKey, QString());
    // Unbuffered matters: QIODevice would otherwise read ahead into a buffer of its own, holding
    // plaintext outside the device's cache and its limit.
    QCOMPARE(unlocked.openMode(), QIODevice::ReadOnly | QIODevice::Unbuffered);
    QCOMPARE(unlocked.originalName(), QStringLiteral("movie.mkv"));
    QCOMPARE(unlocked.size(), plainSize);
}

void TestEncryptedDevice::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
}

void TestEncryptedDevice::reads_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("start") << qint64(0) << qint64(100) << qint64(100);
    // Takes the last 4 bytes of chunk 0 and the first 6 of chunk 1.
    QTest::newRow("4 bytes before a chunk boundary") << MiB - 4 << qint64(10) << qint64(10);
    // One byte from chunk 0, the whole of chunk 1 and one byte from chunk 2: 1 + MiB + 1.
    QTest::newRow("across three chunks") << MiB - 1 << MiB + 2 << MiB + 2;
    QTest::newRow("the whole last chunk") << 5 * MiB << qint64(1000) << qint64(1000);
    QTest::newRow("beyond the end") << plainSize - 10 << qint64(100) << qint64(10);
    // Reading at the end gives 0, not -1, which is kept for failure.
    QTest::newRow("at the end") << plainSize << qint64(100) << qint64(0);
    QTest::newRow("everything at once") << qint64(0) << plainSize << plainSize;
}

void TestEncryptedDevice::reads()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, expected);

    std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
    QVERIFY(device);
    QVERIFY(device->seek(start));
    QByteArray buffer(length, '\0');
    QCOMPARE(device->read(buffer.data(), length), expected);
    // After a short read the comparison stops at the bytes delivered: in the row beyond the end
    // that is 10 of the 100 asked for.
    QVERIFY(buffer.left(expected) == plaintext.mid(start, expected));
    QCOMPARE(device->pos(), start + expected);
}

void TestEncryptedDevice::seekBounds()
{
    std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
    // The end itself is a valid position, with nothing left to read there. One byte further is
    // refused, and a refused seek leaves the position where it was.
    QVERIFY(device->seek(plainSize));
    QVERIFY(device->atEnd());
    QVERIFY(!device->seek(plainSize + 1));
    QVERIFY(!device->seek(-1));
    QCOMPARE(device->pos(), plainSize);
    QVERIFY(device->seek(3 * MiB));
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(*device), qint64(0)); // seeking decrypts nothing
    QCOMPARE(device->read(4), plaintext.mid(3 * MiB, 4));
}

void TestEncryptedDevice::sequentialReadInOddPieces()
{
    std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
    QByteArray all;
    // Pieces of 65543 bytes do not fit evenly into a chunk: sixteen of them make 1048688 bytes, so
    // the sixteenth crosses the first boundary by 112. An empty piece ends the loop, whether from
    // the end or from an error; the full comparison below tells the two apart.
    for (QByteArray piece; !(piece = device->read(65536 + 7)).isEmpty();) {
        all += piece;
        // The cache holds at most four chunks, checked after each piece because a peak in between
        // would not show at the end.
        QVERIFY(EncryptedDeviceProbe::cachedBytes(*device) <= 4 * MiB);
    }
    QVERIFY(all == plaintext);
    QVERIFY(device->atEnd());
}

void TestEncryptedDevice::wholeChunkReads_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<qint64>("cached"); // plaintext the cache holds afterwards

    // Whole chunks go straight to the caller; only parts pass through the cache.
    QTest::newRow("one whole chunk") << MiB << MiB << qint64(0);
    // The last chunk has 1000 bytes, yet asking for all of them counts as a whole chunk and
    // bypasses the cache.
    QTest::newRow("every chunk, the short last one included") << qint64(0) << plainSize << qint64(0);
    // The 4 bytes at the end of chunk 0 put that chunk into the cache; chunks 1 and 2 bypass it,
    // leaving 1 MiB cached.
    QTest::newRow("a part, then whole chunks") << MiB - 4 << 2 * MiB + 4 << MiB;
    // Chunks 0 and 1 go straight to the buffer. The 10 bytes of chunk 2 need the cache, which
    // keeps the whole decrypted chunk and not just those 10 bytes.
    QTest::newRow("whole chunks, then a part") << qint64(0) << 2 * MiB + 10 << MiB;
    QTest::newRow("one byte short of a whole chunk") << 2 * MiB << MiB - 1 << MiB;
}

void TestEncryptedDevice::wholeChunkReads()
{
    QFETCH(qint64, start);
    QFETCH(qint64, length);
    QFETCH(qint64, cached);

    std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
    QVERIFY(device->seek(start));
    QByteArray buffer(length, '\x55');
    QCOMPARE(device->read(buffer.data(), length), length);
    QVERIFY(buffer == plaintext.mid(start, length));
    QCOMPARE(device->pos(), start + length);
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(*device), cached);
}

void TestEncryptedDevice::cachedChunkServedToWholeChunkRead()
{
    // A chunk already in the cache is copied from there, not decrypted again:
    // damaging its record afterwards changes nothing.
    const QString path = copyInto(container, work->path());
    // Unlocks a copy of its own instead of cloning the shared device, because the file underneath
    // is about to be altered.
    EncryptedDevice device;
    QVERIFY(device.unlock(path, vcrypt::Passphrase(passphrase)).ok());
    // Three bytes are only part of a chunk, so this read brings chunk 1 into the cache.
    QVERIFY(device.seek(MiB + 5));
    QCOMPARE(device.read(3), plaintext.mid(MiB + 5, 3));
    QVERIFY(flipByte(path, recordOffset(1) + 5));

    QVERIFY(device.seek(MiB));
    // A whole-chunk read that went to the file now would meet the flipped byte and fail, so
    // success proves that the cached copy was used.
    QVERIFY(device.read(MiB) == plaintext.mid(MiB, MiB));
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(device), MiB);
}

void TestEncryptedDevice::failedWholeChunkReadLeavesNoPlaintext()
{
    // Chunks 0 and 1 are decrypted into the caller's buffer before chunk 2
    // fails to authenticate: all of it is erased, chunk 2's unverified bytes too.
    const QString path = copyInto(container, work->path());
    QVERIFY(flipByte(path, recordOffset(2) + 100));
    EncryptedDevice device;
    // Unlocking succeeds although chunk 2 is already damaged: a chunk is authenticated when it is
    // read.
    QVERIFY(device.unlock(path, vcrypt::Passphrase(passphrase)).ok());
    QSignalSpy failures(&device, &EncryptedDevice::authenticationFailed);

    // Filled with a value other than zero, so the zeros found afterwards must have been written by
    // the device.
    QByteArray buffer(3 * MiB, '\x55');
    QCOMPARE(device.read(buffer.data(), buffer.size()), qint64(-1));
    QVERIFY(buffer == QByteArray(3 * MiB, '\0'));
    QCOMPARE(failures.count(), 1);
    QCOMPARE(device.errorString(), QStringLiteral("error.auth"));
}

void TestEncryptedDevice::cacheOrderAndEviction()
{
    // What is cached keeps being served after the file is damaged; what is
    // not has to be decrypted again and fails.
    const QString path = copyInto(container, work->path());
    EncryptedDevice device;
    QVERIFY(device.unlock(path, vcrypt::Passphrase(passphrase)).ok());
    QSignalSpy failures(&device, &EncryptedDevice::authenticationFailed);
    // Reads 3 bytes from inside the chunk, so the request is partial and goes through the cache.
    // In the failed state the read gives an empty array.
    const auto readChunk = [&device](int chunk) {
        device.seek(chunk * MiB + 5);
        return device.read(3);
    };
    // Five chunks go through a cache of four, so reading chunk 4 pushes out chunk 0, the one used
    // longest ago.
    for (int chunk = 0; chunk <= 4; ++chunk)
        QCOMPARE(readChunk(chunk), plaintext.mid(chunk * MiB + 5, 3));
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(device), 4 * MiB); // 4, 3, 2, 1
    // Chunk 0 is left intact since it is no longer cached and must be decrypted from the file
    // again below.
    for (int chunk = 1; chunk <= 4; ++chunk)
        QVERIFY(flipByte(path, recordOffset(chunk) + 5));

    QCOMPARE(readChunk(1), plaintext.mid(MiB + 5, 3)); // a hit moves 1 to the front: 1, 4, 3, 2
    QCOMPARE(readChunk(0), plaintext.mid(5, 3));       // 0 is intact; 2 is evicted: 0, 1, 4, 3
    // These four are cached at this point. Chunk 2 comes last, because its failure puts an end to
    // further reads.
    for (int chunk : {3, 4, 1, 0})
        QCOMPARE(readChunk(chunk), plaintext.mid(chunk * MiB + 5, 3));
    QCOMPARE(failures.count(), 0);
    QCOMPARE(readChunk(2), QByteArray());
    QCOMPARE(failures.count(), 1);
    // The failure also drops the four good chunks that were still cached.
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(device), qint64(0));
}

void TestEncryptedDevice::failureSignalsOnce_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("errorKey");
    QTest::newRow("altered chunk") << "alter" << "error.auth";
    QTest::newRow("file shrinks while playing") << "shrink" << "error.read";
}

void TestEncryptedDevice::failureSignalsOnce()
{
    QFETCH(QString, damage);
    QFETCH(QString, errorKey);

    const QString path = copyInto(container, work->path());
    if (damage == QLatin1String("alter"))
        QVERIFY(flipByte(path, recordOffset(2) + 100));
    EncryptedDevice device;
    QVERIFY(device.unlock(path, vcrypt::Passphrase(passphrase)).ok());
    // Cut after unlocking, so that the device has already accepted the full length. The file now
    // ends 50 bytes into the record of chunk 2, while chunk 1 can still be read.
    if (damage == QLatin1String("shrink"))
        QVERIFY(QFile::resize(path, recordOffset(2) + 50));

    // The signal comes on the reading thread, and outside the lock: a slot
    // may query the device.
    QThread *signalThread = nullptr;
    qint64 sizeSeenBySlot = -1;
    // A direct connection runs the lambda on the emitting thread, which is how the test learns
    // which thread that is. Calling size() from it would hang if the device still held its lock.
    connect(&device, &EncryptedDevice::authenticationFailed, this, [&] {
        signalThread = QThread::currentThread();
        sizeSeenBySlot = device.size();
    }, Qt::DirectConnection);
    QSignalSpy failures(&device, &EncryptedDevice::authenticationFailed);

    QByteArray buffer(2 * MiB, '\x55');
    QVERIFY(device.seek(MiB));
    qint64 got = 0;
    // The reader writes got and buffer without a lock; the test looks at them after wait() has
    // returned, when the thread is finished.
    std::unique_ptr<QThread> reader(QThread::create([&] { got = device.read(buffer.data(), buffer.size()); }));
    reader->start();
    QVERIFY(reader->wait());

    QCOMPARE(got, qint64(-1));
    QCOMPARE(buffer.left(MiB), QByteArray(MiB, '\0')); // chunk 1 was copied, then erased
    QCOMPARE(failures.count(), 1);
    QCOMPARE(failures.at(0).at(0).toString(), errorKey);
    QCOMPARE(signalThread, reader.get());
    // A failed device still reports its size; close() is what resets it to 0.
    QCOMPARE(sizeSeenBySlot, plainSize);
    QCOMPARE(device.errorString(), errorKey);
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(device), qint64(0));

    // Failed for good, silently: no reads, seeks or clones until closed.
    QCOMPARE(device.read(buffer.data(), 10), qint64(-1));
    QVERIFY(!device.seek(0));
    QVERIFY(!device.cloneUnlocked());
    QCOMPARE(failures.count(), 1);
    // Failed is not the same as closed: the device stays open but refuses to work until close() is
    // called.
    QVERIFY(device.isOpen());

    device.close();
    QVERIFY(!device.isOpen());
    QCOMPARE(device.size(), qint64(0));
    QCOMPARE(device.originalName(), QString());
    // Closing ends the failed state, so the same object can be unlocked again, here with the
    // undamaged container.
    QVERIFY(device.unlock(container, vcrypt::Passphrase(passphrase)).ok());
    QVERIFY(device.errorString() != errorKey); // cleared (Qt then reports "Unknown error")
    QCOMPARE(device.read(5), plaintext.left(5));
}

void TestEncryptedDevice::unlockRefusals()
{
    // A failed unlock of an open device leaves it closed.
    std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
    // Puts chunk 0 into the cache first, so that finding 0 cached bytes after the refusal means
    // something.
    QCOMPARE(device->read(3), plaintext.left(3));
    QCOMPARE(device->unlock(container, vcrypt::Passphrase(QStringLiteral("wrong passphrase"))).errorKey,
             QStringLiteral("error.auth"));
    QVERIFY(!device->isOpen());
    QCOMPARE(device->size(), qint64(0));
    QCOMPARE(EncryptedDeviceProbe::cachedBytes(*device), qint64(0));
    QVERIFY(!device->seek(0));
    QVERIFY(!device->cloneUnlocked());
    // A passphrase of three characters gets an error of its own, distinct from a wrong one. The
    // device is closed already and has to stay so.
    QCOMPARE(device->unlock(container, vcrypt::Passphrase(QStringLiteral("abc"))).errorKey,
             QStringLiteral("error.password"));
    QCOMPARE(device->unlock(work->filePath(QStringLiteral("missing")), vcrypt::Passphrase(passphrase)).errorKey,
             QStringLiteral("error.read"));
    QVERIFY(!device->isOpen());
}

void TestEncryptedDevice::hasMarker_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("marked");
    QTest::newRow("magic alone") << QByteArray("VCRYPT01") << true;
    QTest::newRow("magic and garbage") << QByteArray("VCRYPT01garbage") << true;
    QTest::newRow("7 bytes of magic") << QByteArray("VCRYPT0") << false;
    // Differs from the accepted marker in its last byte alone, so all 8 bytes must be compared.
    QTest::newRow("other version") << QByteArray("VCRYPT02garbage") << false;
    QTest::newRow("plain data") << pattern(5000, 3) << false;
    QTest::newRow("no file") << QByteArray() << false;
}

void TestEncryptedDevice::hasMarker()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, marked);
    const QString path = work->filePath(QStringLiteral("clip.mp4"));
    // A null array means that no file is written; init() has just made the directory anew, so the
    // path does not exist.
    if (!content.isNull())
        QVERIFY(writeFile(path, content));
    QCOMPARE(EncryptedDevice::hasMarker(path), marked);
    QVERIFY(EncryptedDevice::hasMarker(container));
    // A directory is no container, and asking about one gives false.
    QVERIFY(!EncryptedDevice::hasMarker(work->path()));
}

void TestEncryptedDevice::ownerWorksWhileAnotherThreadReads()
{
    // Each round waits for more reads than the one before, from 2 in the first to 23 in the
    // eighth, so the close comes at different positions in the file.
    for (int round = 0; round < 8; ++round) {
        std::unique_ptr<EncryptedDevice> device = unlocked.cloneUnlocked();
        QVERIFY(device);
        std::atomic<int> reads{0};
        std::atomic<bool> wrong{false};
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> reader(QThread::create([&] {
            QByteArray buffer(300000, Qt::Uninitialized);
            while (!stop) {
                // Taking the position and then reading are two steps. They belong together because
                // no other thread moves this device's position while the reader runs.
                const qint64 start = device->pos();
                const qint64 got = device->read(buffer.data(), buffer.size());
                // Zero bytes means the end, so the reader goes back to the start and carries on; a
                // refused seek counts as an error.
                if (got < 0 || (got == 0 && !device->seek(0))) {
                    wrong = true;
                    return;
                }
                if (got > 0 && buffer.left(got) != plaintext.mid(start, got))
                    wrong = true;
                ++reads;
            }
        }));
        reader->start();
        // What the window does meanwhile: queries and a clone for the preview.
        while (reads < 3 * round + 2) {
            QCOMPARE(device->size(), qint64(plaintext.size()));
            QCOMPARE(device->originalName(), QStringLiteral("movie.mkv"));
            QVERIFY(EncryptedDeviceProbe::cachedBytes(*device) <= 4 * MiB);
            const std::unique_ptr<EncryptedDevice> clone = device->cloneUnlocked();
            QVERIFY(clone);
            // A clone starts at position 0, however far the reader has moved the original.
            QVERIFY(clone->read(1000) == plaintext.left(1000));
        }
        // The consumer stops before the device is closed.
        stop = true;
        QVERIFY(reader->wait());
        device->close();
        QVERIFY(!wrong);
        QVERIFY(!device->isOpen());
        QCOMPARE(EncryptedDeviceProbe::cachedBytes(*device), qint64(0));
    }
}

QTEST_GUILESS_MAIN(TestEncryptedDevice)
#include "tst_encrypteddevice.moc"
