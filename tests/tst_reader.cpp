// Opening containers and reading their chunks: structural refusals, any
// altered header byte, moved or altered chunk records, clones, and the check
// of a whole container.

#include "containerfixtures.h"
#include "reader.h"
#include "seams.h"
#include "verify.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace fixtures;

namespace {

constexpr qint64 plainSize = 2 * MiB + 300; // chunks of 1 MiB, 1 MiB and 300 bytes

QByteArray chunkOf(const QByteArray &plaintext, int chunk)
{
    return plaintext.mid(chunk * MiB, MiB);
}

} // namespace

class TestReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void openRefusals_data();
    void openRefusals();
    void headerTampering_data();
    void headerTampering();
    void chunkTampering_data();
    void chunkTampering();
    void clones();
    void reusedBufferKeepsNoOldPlaintext();
    void grownBufferErasesItsOldBlock();
    void unopenedReader();
    void verifyWithoutCallbacks();

private:
    QTemporaryDir fixtures;
    std::unique_ptr<QTemporaryDir> work;
    QByteArray plaintext;
    QString first;  // container of plaintext
    QString second; // another container of the same plaintext and passphrase
};

void TestReader::initTestCase()
{
    QVERIFY(fixtures.isValid());
    plaintext = pattern(plainSize, 7);
    const QString plain = fixtures.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(writeFile(plain, plaintext));
    first = sealInto(plain, fixtures.path(), QStringLiteral("first.lockclip"));
    second = sealInto(plain, fixtures.path(), QStringLiteral("second.lockclip"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
}

void TestReader::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
}

void TestReader::openRefusals_data()
{
    QTest::addColumn<QString>("kind"); // "file", "none" or "folder"
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("errorKey");

    QTest::newRow("bad passphrase, no file") << "none" << QByteArray() << QStringLiteral("abc") << "error.password";
    QTest::newRow("no file") << "none" << QByteArray() << passphrase << "error.read";
    QTest::newRow("a folder") << "folder" << QByteArray() << passphrase << "error.read";
    QTest::newRow("empty file") << "file" << QByteArray() << passphrase << "error.format";
    QTest::newRow("magic only") << "file" << QByteArray("VCRYPT01") << passphrase << "error.format";
    QTest::newRow("plain media") << "file" << pattern(8192, 9).prepend("\0\0\0 ftypisom", 12) << passphrase
                                 << "error.format";
}

void TestReader::openRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, password);
    QFETCH(QString, errorKey);

    const QString path = work->filePath(QStringLiteral("input"));
    if (kind == QLatin1String("file"))
        QVERIFY(writeFile(path, content));
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir(work->path()).mkdir(QStringLiteral("input")));
    vcrypt::Reader reader;
    const vcrypt::Result result = reader.open(path, vcrypt::Passphrase(password));
    QCOMPARE(result.errorKey, errorKey);
    QCOMPARE(!result.detail.isEmpty(), errorKey == QLatin1String("error.read"));
    QVERIFY(!reader.cloneUnlocked());
}

void TestReader::headerTampering_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QString>("errorKey");

    QTest::newRow("magic") << qint64(3) << "error.format";
    QTest::newRow("version") << qint64(8) << "error.format";
    QTest::newRow("header size") << qint64(13) << "error.format";
    QTest::newRow("chunk size") << qint64(18) << "error.format";
    QTest::newRow("iteration count") << qint64(20) << "error.format";
    QTest::newRow("plaintext size") << qint64(24) << "error.format";
    QTest::newRow("chunk count") << qint64(32) << "error.format";
    QTest::newRow("name length beyond 512") << qint64(62) << "error.format";
    QTest::newRow("salt") << qint64(40) << "error.auth";
    QTest::newRow("nonce prefix") << qint64(59) << "error.auth";
    QTest::newRow("name length") << qint64(60) << "error.auth";
    QTest::newRow("name") << qint64(64) << "error.auth";
    QTest::newRow("padding after the name") << qint64(72) << "error.auth";
    QTest::newRow("last padding byte") << qint64(4079) << "error.auth";
    QTest::newRow("tag, last byte") << qint64(4095) << "error.auth";
}

void TestReader::headerTampering()
{
    QFETCH(qint64, offset);
    QFETCH(QString, errorKey);

    const QString damaged = copyInto(first, work->path());
    QVERIFY(flipByte(damaged, offset));
    vcrypt::Reader reader;
    QCOMPARE(reader.open(damaged, vcrypt::Passphrase(passphrase)).errorKey, errorKey);
    QByteArray output;
    QCOMPARE(reader.readChunk(0, output).errorKey, QStringLiteral("error.format"));
}

void TestReader::chunkTampering_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("openKey");
    QTest::addColumn<QList<bool>>("intact"); // per chunk

    QTest::newRow("ciphertext byte") << "flip 1000100" << "" << QList<bool>{true, false, true};
    QTest::newRow("tag byte") << "flip last" << "" << QList<bool>{true, true, false};
    QTest::newRow("records swapped") << "swap" << "" << QList<bool>{false, false, true};
    QTest::newRow("record from another container") << "foreign" << "" << QList<bool>{true, false, true};
    QTest::newRow("wrong passphrase") << "password" << "error.auth" << QList<bool>{};
    QTest::newRow("one byte appended") << "append" << "error.format" << QList<bool>{};
    QTest::newRow("one byte cut") << "truncate" << "error.format" << QList<bool>{};
    QTest::newRow("last record dropped") << "drop" << "error.format" << QList<bool>{};
}

void TestReader::chunkTampering()
{
    QFETCH(QString, change);
    QFETCH(QString, openKey);
    QFETCH(QList<bool>, intact);

    const QString damaged = copyInto(first, work->path());
    const QByteArray original = readFile(first);
    QString password = passphrase;
    QFile file(damaged);
    if (change == QLatin1String("flip 1000100")) {
        QVERIFY(flipByte(damaged, recordOffset(1) + 1000100));
    } else if (change == QLatin1String("flip last")) {
        QVERIFY(flipByte(damaged, original.size() - 1));
    } else if (change == QLatin1String("swap")) {
        QVERIFY(patchFile(damaged, recordOffset(0), original.mid(recordOffset(1), recordSize)));
        QVERIFY(patchFile(damaged, recordOffset(1), original.mid(recordOffset(0), recordSize)));
    } else if (change == QLatin1String("foreign")) {
        QVERIFY(patchFile(damaged, recordOffset(1), readFile(second).mid(recordOffset(1), recordSize)));
    } else if (change == QLatin1String("password")) {
        password = QStringLiteral("Corr€ct hörse");
    } else if (change == QLatin1String("append")) {
        QVERIFY(file.open(QIODevice::Append) && file.write("x") == 1);
        file.close();
    } else if (change == QLatin1String("truncate")) {
        QVERIFY(file.resize(original.size() - 1));
    } else if (change == QLatin1String("drop")) {
        QVERIFY(file.resize(recordOffset(2)));
    }

    vcrypt::Reader reader;
    QCOMPARE(reader.open(damaged, vcrypt::Passphrase(password)).errorKey, openKey);
    for (int chunk = 0; chunk < intact.size(); ++chunk) {
        QByteArray output("left over");
        const vcrypt::Result result = reader.readChunk(quint64(chunk), output);
        QCOMPARE(result.errorKey, intact[chunk] ? QString() : QStringLiteral("error.auth"));
        QVERIFY(output == (intact[chunk] ? chunkOf(plaintext, chunk) : QByteArray()));
    }
}

void TestReader::clones()
{
    const QString path = copyInto(first, work->path());
    vcrypt::Reader reader;
    QVERIFY(reader.open(path, vcrypt::Passphrase(passphrase)).ok());
    std::unique_ptr<vcrypt::Reader> clone = reader.cloneUnlocked();
    QVERIFY(clone);
    QCOMPARE(clone->size(), quint64(plainSize));
    QCOMPARE(clone->chunkCount(), quint64(3));
    QCOMPARE(clone->originalName(), QStringLiteral("clip.mp4"));

    // Each has its own file position: interleaved reads stay correct.
    QByteArray a;
    QByteArray b;
    for (int chunk : {2, 0, 1}) {
        QVERIFY(reader.readChunk(quint64(chunk), a).ok());
        QVERIFY(clone->readChunk(quint64(2 - chunk), b).ok());
        QVERIFY(a == chunkOf(plaintext, chunk));
        QVERIFY(b == chunkOf(plaintext, 2 - chunk));
    }
    QCOMPARE(reader.readChunk(3, a).errorKey, QStringLiteral("error.format"));
    QVERIFY(a.isEmpty());

    // Another container of the same length now under the same name: the
    // header comparison refuses to clone, for the clone too, while the open
    // handles still read the file they opened.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::copy(second, path));
    QVERIFY(!reader.cloneUnlocked());
    QVERIFY(!clone->cloneUnlocked());
    QVERIFY(clone->readChunk(1, b).ok());
    QVERIFY(b == chunkOf(plaintext, 1));

    // A clone lives on when its origin is reopened and fails.
    QVERIFY(reader.open(path, vcrypt::Passphrase(passphrase)).ok());
    std::unique_ptr<vcrypt::Reader> lateClone = reader.cloneUnlocked();
    QVERIFY(lateClone);
    QCOMPARE(reader.open(path, vcrypt::Passphrase(QStringLiteral("abc"))).errorKey, QStringLiteral("error.password"));
    QVERIFY(!reader.cloneUnlocked());
    QVERIFY(lateClone->readChunk(0, b).ok());
    QVERIFY(b == chunkOf(plaintext, 0));
}

void TestReader::reusedBufferKeepsNoOldPlaintext()
{
    // A buffer read into again holds only the new chunk: a shorter chunk
    // leaves the rest of the longer one erased, and a failure leaves nothing.
    const QString damaged = copyInto(first, work->path());
    QVERIFY(flipByte(damaged, recordOffset(1) + 10));
    vcrypt::Reader reader;
    QVERIFY(reader.open(damaged, vcrypt::Passphrase(passphrase)).ok());
    QByteArray buffer;
    QVERIFY(reader.readChunk(0, buffer).ok());
    const char *memory = buffer.constData(); // reused in place, so it can be inspected
    // Exactly one chunk: a growth margin would double what the device's
    // cache of four chunks holds, and be erased again on every read.
    QCOMPARE(buffer.capacity(), MiB);

    QVERIFY(reader.readChunk(2, buffer).ok());
    QVERIFY(buffer == plaintext.mid(2 * MiB));
    QVERIFY(buffer.constData() == memory);
    QVERIFY(QByteArray(memory + 300, MiB - 300) == QByteArray(MiB - 300, '\0'));

    QVERIFY(reader.readChunk(0, buffer).ok());
    QVERIFY(buffer == chunkOf(plaintext, 0));
    QCOMPARE(reader.readChunk(1, buffer).errorKey, QStringLiteral("error.auth"));
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.constData() == memory);
    QVERIFY(QByteArray(memory, MiB) == QByteArray(MiB, '\0'));
}

void TestReader::grownBufferErasesItsOldBlock()
{
    // A buffer too small for the next chunk moves to a larger block; the old
    // one held plaintext and is released, so it must be erased first. Only
    // the erasures themselves show that.
    vcrypt::Reader reader;
    QVERIFY(reader.open(first, vcrypt::Passphrase(passphrase)).ok());
    QByteArray buffer;
    QVERIFY(reader.readChunk(2, buffer).ok());
    const char *oldBlock = buffer.constData();
    const qint64 held = buffer.size();
    QCOMPARE(held, qint64(300));

    bool oldBlockErased = false;
    vcrypt::seams().erasing = [&](const void *data, std::size_t size) {
        const char *start = static_cast<const char *>(data);
        oldBlockErased = oldBlockErased || (start <= oldBlock && oldBlock + held <= start + size);
    };
    const auto stopWatching = qScopeGuard([] { vcrypt::seams() = {}; });
    QVERIFY(reader.readChunk(0, buffer).ok());
    QVERIFY(buffer == chunkOf(plaintext, 0));
    QVERIFY(oldBlockErased);
}

void TestReader::unopenedReader()
{
    vcrypt::Reader reader;
    QByteArray output("left over");
    QCOMPARE(reader.readChunk(0, output).errorKey, QStringLiteral("error.format"));
    QVERIFY(output.isEmpty());
    QVERIFY(!reader.cloneUnlocked());
    QCOMPARE(reader.size(), quint64(0));
}

// Progress and the per-chunk report are optional: a check without them
// still reads every chunk and counts the damage.
void TestReader::verifyWithoutCallbacks()
{
    const QString damaged = copyInto(first, work->path());
    QVERIFY(flipByte(damaged, recordOffset(1) + 1000100));
    vcrypt::VerifyReport report;
    const vcrypt::Result result =
        vcrypt::verifyFile(damaged, vcrypt::Passphrase(passphrase), {}, nullptr, {}, report);
    QCOMPARE(result.errorKey, QStringLiteral("error.auth"));
    QCOMPARE(report.size, quint64(plainSize));
    QCOMPARE(report.chunkCount, quint64(3));
    QCOMPARE(report.damaged, quint64(1));
}

QTEST_GUILESS_MAIN(TestReader)
#include "tst_reader.moc"
