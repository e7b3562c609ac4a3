// The container as a format shared with other implementations: containers
// assembled here byte by byte with OpenSSL alone must open in the reader, and
// the writer's containers must open with OpenSSL alone.

#include "containerfixtures.h"
#include "reader.h"

#include <QTemporaryDir>
#include <QTest>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <limits>

using namespace fixtures;

namespace {

// Fixed values, so that the one key derived in initTestCase() fits each header built here. The 16
// bytes of salt land at offset 40 of the header and the 4 bytes of nonce prefix at offset 56.
const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray noncePrefix = QByteArray::fromHex("a1b2c3d4");

// Puts the lowest byte first and drops whatever lies above the width: 4096 in four bytes becomes
// 00 10 00 00.
QByteArray littleEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xff));
    return bytes;
}

// Only the chunk index inside a nonce is written this way round; the header fields and the index
// in the additional data are little-endian.
QByteArray bigEndian(quint64 value)
{
    QByteArray bytes = littleEndian(value, 8);
    std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

// The inverse of littleEndian(): it starts at the highest byte and shifts, so 00 10 00 00 gives
// 4096. The cast to quint8 keeps bytes from 0x80 up from being extended with their sign.
quint64 fieldOf(const QByteArray &bytes, int offset, int width)
{
    quint64 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[offset + i]);
    return value;
}

const unsigned char *raw(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

// The 600000 rounds must agree with the count that buildHeader() states at offset 20. A failed
// derivation gives an empty array, which the size check in initTestCase() catches.
QByteArray pbkdf2(const QString &password, const QByteArray &withSalt)
{
    const QByteArray utf8 = password.toUtf8();
    QByteArray key(32, '\0');
    if (PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), raw(withSalt), int(withSalt.size()), 600000,
                          EVP_sha256(), 32, reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        return {};
    return key;
}

QByteArray sha256(const QByteArray &data)
{
    QByteArray digest(32, '\0');
    unsigned int length = 0;
    EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char *>(digest.data()), &length,
               EVP_sha256(), nullptr);
    return digest;
}

// AES-256-GCM through the provider interface, 12-byte IV (the default).
// Sealing gives ciphertext + tag; opening takes them and gives the plaintext.
bool gcm(bool seal, const QByteArray &key, const QByteArray &iv, const QByteArray &aad, const QByteArray &data,
         QByteArray &result)
{
    EVP_CIPHER *aes = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    // When opening, the last 16 bytes are the tag, so the data must be at least that long.
    const QByteArray body = seal ? data : data.chopped(16);
    QByteArray tag = seal ? QByteArray(16, '\0') : data.right(16);
    QByteArray out(body.size(), '\0');
    int length = 0;
    int tail = 0;
    // The parameter points into the tag buffer and serves both directions: opening reads the
    // expected tag from it, sealing has the computed tag written into it.
    OSSL_PARAM tagParam[] = {OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag.data(), 16),
                             OSSL_PARAM_construct_end()};
    // The order is fixed by GCM. The additional data goes in first, through an update without an
    // output buffer, then the body. The expected tag has to be set before the final step, which
    // checks it, while a computed tag can be fetched only after that step.
    const bool ok = EVP_CipherInit_ex2(context, aes, raw(key), raw(iv), seal ? 1 : 0, nullptr) == 1
        && EVP_CipherUpdate(context, nullptr, &length, raw(aad), int(aad.size())) == 1
        && EVP_CipherUpdate(context, reinterpret_cast<unsigned char *>(out.data()), &length, raw(body),
                            int(body.size()))
            == 1
        && (seal || EVP_CIPHER_CTX_set_params(context, tagParam) == 1)
        && EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char *>(out.data()) + length, &tail) == 1
        && (!seal || EVP_CIPHER_CTX_get_params(context, tagParam) == 1);
    EVP_CIPHER_CTX_free(context);
    EVP_CIPHER_free(aes);
    // Filled even when a step has failed, so a caller may use it only after the return value says
    // true.
    result = seal ? out + tag : out;
    return ok;
}

// Empty data still gives 16 bytes, the tag alone; an empty result therefore means that sealing
// failed.
QByteArray sealed(const QByteArray &key, const QByteArray &iv, const QByteArray &aad, const QByteArray &data)
{
    QByteArray result;
    return gcm(true, key, iv, aad, data, result) ? result : QByteArray();
}

// Ties a chunk to its header and to its place: a record moved to another index or into another
// container no longer authenticates.
QByteArray chunkAad(const QByteArray &digest, quint64 index)
{
    return digest + littleEndian(index, 8);
}

// A header laid out field by field and sealed, stating whatever sizes it is given.
QByteArray buildHeader(const QByteArray &key, const QByteArray &name, quint64 size, quint64 chunks)
{
    // The fixed fields take 64 bytes, so the name starts at offset 64. Its length is not limited
    // here, which lets a test state a name that the reader must refuse.
    QByteArray header = QByteArray("VCRYPT01") + littleEndian(1, 4) + littleEndian(4096, 4)
        + littleEndian(1048576, 4) + littleEndian(600000, 4) + littleEndian(size, 8) + littleEndian(chunks, 8) + salt
        + noncePrefix + littleEndian(quint64(name.size()), 4) + name;
    // Zeros fill the header up to 4080 bytes; the 16-byte tag then completes the 4096.
    header.append(QByteArray(4080 - header.size(), '\0'));
    // The header goes in as additional data with nothing to encrypt, so it stays readable and only
    // a tag is added. The eight 0xff bytes keep this nonce apart from those of the chunks, which
    // carry their small index there.
    return header + sealed(key, noncePrefix + QByteArray(8, '\xff'), header, {});
}

// A complete container.
QByteArray buildContainer(const QByteArray &key, const QByteArray &name, const QByteArray &plaintext)
{
    const quint64 size = quint64(plaintext.size());
    // Rounds up: 2 MiB + 77 bytes give 3 chunks, exactly 1 MiB gives 1, and no bytes give 0, so an
    // empty container is the header alone.
    const quint64 chunks = (size + MiB - 1) / MiB;
    const QByteArray header = buildHeader(key, name, size, chunks);
    // Taken over all 4096 bytes, the tag included, so it can be computed only once the header is
    // sealed.
    const QByteArray digest = sha256(header);
    QByteArray file = header;
    // The last slice may be shorter than a chunk: for 2 MiB + 77 bytes the third record is 77 + 16
    // = 93 bytes long.
    for (quint64 i = 0; i < chunks; ++i)
        file += sealed(key, noncePrefix + bigEndian(i), chunkAad(digest, i), plaintext.mid(qsizetype(i) * MiB, MiB));
    return file;
}

} // namespace

// Checks the format in both directions. The helpers above build containers which vcrypt::Reader
// must open or refuse, first with real contents and then with only a header whose stated sizes are
// put to the test. The last test goes the other way and takes a container made by sealInto() apart
// at fixed offsets. The built containers share the key that initTestCase() derives, while a
// written one has its own salt and needs its own key.
class TestInterop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void handBuiltContainer_data();
    void handBuiltContainer();
    void headerSizes_data();
    void headerSizes();
    void writtenContainerByHand();

private:
    QTemporaryDir dir;
    QByteArray key;
};

void TestInterop::initTestCase()
{
    QVERIFY(dir.isValid());
    key = pbkdf2(passphrase, salt);
    QCOMPARE(key.size(), 32);
}

void TestInterop::handBuiltContainer_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<QString>("originalName");

    // U+00E9 takes two bytes in UTF-8, so 256 characters make 512 bytes: the limit on names counts
    // bytes, not characters.
    const QByteArray longName = QString(256, QChar(0xE9)).toUtf8();
    QTest::newRow("three chunks") << QByteArray("clip.mkv") << 2 * MiB + 77 << "" << "clip.mkv";
    QTest::newRow("one full chunk") << QByteArray("a.mp3") << MiB << "" << "a.mp3";
    QTest::newRow("empty") << QByteArray("empty.wav") << qint64(0) << "" << "empty.wav";
    QTest::newRow("empty name") << QByteArray() << qint64(10) << "" << "";
    QTest::newRow("512-byte name") << longName << qint64(10) << "" << QString(256, QChar(0xE9));
    // The byte 0xff cannot occur in UTF-8. Such a name does not make the container unreadable; the
    // byte is shown as the replacement character.
    QTest::newRow("invalid UTF-8 in the name") << QByteArray("ab\xff.mp4") << qint64(10) << ""
                                               << QStringLiteral("ab\uFFFD.mp4");
    QTest::newRow("513-byte name") << longName + 'x' << qint64(10) << "error.format" << "";
}

void TestInterop::handBuiltContainer()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, size);
    QFETCH(QString, errorKey);
    QFETCH(QString, originalName);

    const QByteArray plaintext = pattern(size, 11);
    const QString path = dir.filePath(QStringLiteral("built.lockclip"));
    // The rows share one path, so the container of the row before has to go first.
    QFile::remove(path);
    QVERIFY(writeFile(path, buildContainer(key, name, plaintext)));

    vcrypt::Reader reader;
    QCOMPARE(reader.open(path, vcrypt::Passphrase(passphrase)).errorKey, errorKey);
    if (!errorKey.isEmpty())
        return;
    QCOMPARE(reader.size(), quint64(size));
    QCOMPARE(reader.chunkCount(), quint64((size + MiB - 1) / MiB));
    QCOMPARE(reader.originalName(), originalName);
    QByteArray all;
    QByteArray chunk;
    for (quint64 i = 0; i < reader.chunkCount(); ++i) {
        QCOMPARE(reader.readChunk(i, chunk).errorKey, QString());
        all += chunk;
    }
    QVERIFY(all == plaintext);
    // The first index past the end must be refused; for the empty container that is already index
    // 0.
    QCOMPARE(reader.readChunk(reader.chunkCount(), chunk).errorKey, QStringLiteral("error.format"));
}

void TestInterop::headerSizes_data()
{
    QTest::addColumn<quint64>("size"); // as the sealed header states them
    QTest::addColumn<quint64>("chunks");
    QTest::addColumn<qint64>("fileLength");
    QTest::addColumn<QString>("errorKey");

    // 2 MiB + 77 bytes take three chunks: a file of 4096 + 2 MiB + 77 + 3 x 16
    // bytes. Sizes 16 bytes larger in two chunks, or 16 bytes smaller in
    // four, add up to that same length but disagree with each other.
    const quint64 three = 2 * MiB + 77;
    // Comes to 2101373 bytes. Both 2 MiB + 93 and 2 MiB + 61 bytes would need three chunks, so the
    // two rows with other counts must be refused although their file length is right.
    const qint64 length = qint64(4096 + three + 3 * 16);
    QTest::newRow("three chunks") << three << quint64(3) << length << "";
    QTest::newRow("too few chunks for the size, length fits") << three + 16 << quint64(2) << length << "error.format";
    QTest::newRow("too many chunks for the size, length fits") << three - 16 << quint64(4) << length << "error.format";
    QTest::newRow("largest plaintext that fits")
        << largestPlaintext << largestChunkCount << std::numeric_limits<qint64>::max() << "";
    // About 16 EiB, whose file length, counted in 64 bits, wraps around to the header alone.
    QTest::newRow("file length wraps around")
        << quint64(0xffff0000ffff0000ULL) << quint64(17591917613056ULL) << qint64(4096) << "error.format";
}

// The wrapping row states a chunk count that agrees with its size. Its tags take 16 x
// 17591917613056 = 281470681808896 bytes, exactly what the size lacks to 2^64, so the sum falls to
// 0 and only the 4096 of the header remain. A reader comparing plain 64-bit sums would accept it.
void TestInterop::headerSizes()
{
    QFETCH(quint64, size);
    QFETCH(quint64, chunks);
    QFETCH(qint64, fileLength);
    QFETCH(QString, errorKey);

    // Only the header is written; the chunk records are a hole of zeros.
    const QTemporaryDir sparse(sparseFolderTemplate);
    QVERIFY(sparse.isValid());
    const QString path = sparse.filePath(QStringLiteral("sizes.lockclip"));
    QVERIFY(writeSparse(path, buildHeader(key, "clip.mkv", size, chunks), fileLength));

    vcrypt::Reader reader;
    // Opening succeeds for fitting sizes although the records are zeros, so it vouches for the
    // header alone; a chunk is checked when it is read.
    QCOMPARE(reader.open(path, vcrypt::Passphrase(passphrase)).errorKey, errorKey);
    if (!errorKey.isEmpty())
        return;
    QCOMPARE(reader.size(), size);
    QCOMPARE(reader.chunkCount(), chunks);
    // The last record is read where the sizes place it: its zeros fail to
    // authenticate rather than fall outside the file.
    QByteArray chunk;
    QCOMPARE(reader.readChunk(chunks - 1, chunk).errorKey, QStringLiteral("error.auth"));
}

void TestInterop::writtenContainerByHand()
{
    // Two letters outside ASCII make the stored length differ from the number of characters, 19
    // bytes for 17, so a length counted in characters would show.
    const QString name = QStringLiteral("Ünïcode clip.webm");
    const QByteArray plaintext = pattern(MiB + 5000, 12);
    QVERIFY(writeFile(dir.filePath(name), plaintext));
    const QString path = sealInto(dir.filePath(name), dir.path(), QStringLiteral("written.lockclip"));
    QVERIFY(!path.isEmpty());
    const QByteArray file = readFile(path);
    const QByteArray header = file.left(4096);

    QCOMPARE(header.left(8), QByteArray("VCRYPT01"));
    QCOMPARE(fieldOf(header, 8, 4), quint64(1));
    QCOMPARE(fieldOf(header, 12, 4), quint64(4096));
    QCOMPARE(fieldOf(header, 16, 4), quint64(1048576));
    QCOMPARE(fieldOf(header, 20, 4), quint64(600000));
    QCOMPARE(fieldOf(header, 24, 8), quint64(plaintext.size()));
    QCOMPARE(fieldOf(header, 32, 8), quint64(2));
    const QByteArray nameBytes = name.toUtf8();
    QCOMPARE(fieldOf(header, 60, 4), quint64(nameBytes.size()));
    QCOMPARE(header.mid(64, nameBytes.size()), nameBytes);
    QCOMPARE(header.mid(64 + nameBytes.size(), 4080 - 64 - nameBytes.size()),
             QByteArray(4080 - 64 - nameBytes.size(), '\0'));
    QCOMPARE(file.size(), 4096 + plaintext.size() + 2 * 16);

    const QByteArray writtenKey = pbkdf2(passphrase, header.mid(40, 16));
    const QByteArray prefix = header.mid(56, 4);
    QByteArray nothing;
    // There is no plaintext to recover: the data is the 16-byte tag alone, and the successful
    // check is the whole result.
    QVERIFY(gcm(false, writtenKey, prefix + QByteArray(8, '\xff'), header.left(4080), header.mid(4080), nothing));
    const QByteArray digest = sha256(header);
    QByteArray decrypted;
    for (quint64 i = 0; i < 2; ++i) {
        // The first chunk is a full MiB, the second the remaining 5000 bytes.
        const qint64 length = qMin(MiB, plaintext.size() - qint64(i) * MiB);
        // Each record before this one takes its chunk and a tag, so record 1 starts at 4096 +
        // 1048592 = 1052688 and is 5016 bytes long.
        const QByteArray record = file.mid(4096 + qint64(i) * (MiB + 16), length + 16);
        QByteArray chunk;
        QVERIFY(gcm(false, writtenKey, prefix + bigEndian(i), chunkAad(digest, i), record, chunk));
        decrypted += chunk;
    }
    QVERIFY(decrypted == plaintext);

    // Salt and nonce prefix are drawn anew for every container.
    const QString again = sealInto(dir.filePath(name), dir.path(), QStringLiteral("again.lockclip"));
    QVERIFY(!again.isEmpty());
    QVERIFY(readFile(again).mid(40, 16) != header.mid(40, 16));
    QVERIFY(readFile(again).mid(56, 4) != prefix);
}

QTEST_GUILESS_MAIN(TestInterop)
#include "tst_interop.moc"
