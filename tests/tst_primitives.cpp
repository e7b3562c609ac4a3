// The passphrase rule and the cryptographic primitives against known answers.

#include "keptpassphrase.h"
#include "primitives.h"
#include "writeback.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <optional>

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include <unistd.h>

using namespace vcrypt;

namespace {

const QString vectorDir = QStringLiteral("/usr/lib/python3/dist-packages/cryptography_vectors/ciphers/AES/GCM/");

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// One NIST CAVS record: "Name = hex" fields plus the FAIL marker.
struct GcmVector
{
    QHash<QByteArray, QByteArray> fields;
    int ivBits = 0;
    int tagBits = 0;
    bool fails = false;
};

QList<GcmVector> readVectors(const QString &fileName)
{
    QFile file(vectorDir + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<GcmVector> vectors;
    int ivBits = 0;
    int tagBits = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            if (line.startsWith("[IVlen = "))
                ivBits = line.mid(9).chopped(1).toInt();
            else if (line.startsWith("[Taglen = "))
                tagBits = line.mid(10).chopped(1).toInt();
        } else if (line.startsWith("Count = ")) {
            vectors.append({{}, ivBits, tagBits, false});
        } else if (line == "FAIL" && !vectors.isEmpty()) {
            vectors.last().fails = true;
        } else if (const qsizetype equals = line.indexOf(" ="); equals > 0 && !vectors.isEmpty()) {
            vectors.last().fields.insert(line.left(equals), QByteArray::fromHex(line.mid(equals + 2).trimmed()));
        }
    }
    return vectors;
}

Key keyFrom(const QByteArray &bytes)
{
    Key key;
    std::memcpy(key.bytes, bytes.constData(), keySize);
    return key;
}

} // namespace

class TestPrimitives : public QObject
{
    Q_OBJECT

private slots:
    void passwordRule_data();
    void passwordRule();
    void strictDecoding_data();
    void strictDecoding();
    void deriveKnownAnswer();
    void deriveMatchesReference_data();
    void deriveMatchesReference();
    void cryptKnownAnswers_data();
    void cryptKnownAnswers();
    void wipeErasesOwnBytesOnly();
    void wipeErasesBytesLeftBeyondSize();
    void wipeErasesBytesCutFromTheFront();
    void wipeErasesAWholeStringAllocation();
    void passphraseMovesItsOneBuffer();
    void passphraseLeavesASharedBufferAlone();
    void writebackOutcomes_data();
    void writebackOutcomes();
    void keysStayInLockedMemory();
    void keptPassphraseLivesInLockedPages();
};

void TestPrimitives::passwordRule_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("errorKey");
    const QString valid;
    const QString length = QStringLiteral("error.password");
    const QString character = QStringLiteral("error.passwordCharacter");

    const QString accented = QStringLiteral("e\u0301");                    // one cluster, two units
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // ZWJ sequence
    const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");

    QTest::newRow("empty") << QString() << length;
    QTest::newRow("3 letters") << QStringLiteral("abc") << length;
    QTest::newRow("4 letters") << QStringLiteral("abcd") << valid;
    QTest::newRow("19 letters") << repeated(QStringLiteral("x"), 19) << valid;
    QTest::newRow("20 letters") << repeated(QStringLiteral("x"), 20) << length;
    QTest::newRow("spaces are not trimmed") << QStringLiteral("    ") << valid;
    QTest::newRow("3 accented") << repeated(accented, 3) << length;
    QTest::newRow("4 accented") << repeated(accented, 4) << valid;
    QTest::newRow("19 accented") << repeated(accented, 19) << valid;
    QTest::newRow("20 accented") << repeated(accented, 20) << length;
    QTest::newRow("3 family emoji") << repeated(family, 3) << length;
    QTest::newRow("4 family emoji") << repeated(family, 4) << valid;
    QTest::newRow("3 flags") << repeated(flag, 3) << length;
    QTest::newRow("4 flags") << repeated(flag, 4) << valid;
    QTest::newRow("19 mixed emoji") << repeated(thumb + family, 9) + thumb << valid;
    QTest::newRow("20 mixed emoji") << repeated(thumb + family, 10) << length;
    QTest::newRow("NUL inside") << QStringLiteral("abcd") + QChar(u'\0') + QStringLiteral("efgh") << character;
    QTest::newRow("NUL first") << QChar(u'\0') + QStringLiteral("abcd") << character;
    QTest::newRow("NUL in a short one") << QStringLiteral("a") + QChar(u'\0') << character;
    // Both would be encoded alike, as a replacement: two passphrases, one key.
    QTest::newRow("lone high surrogate") << QStringLiteral("abcd") + QChar(0xD83C) << character;
    QTest::newRow("lone low surrogate") << QChar(0xDFAC) + QStringLiteral("abcd") << character;
    QTest::newRow("surrogates swapped") << QStringLiteral("abcd") + QChar(0xDFAC) + QChar(0xD83C) << character;
    QTest::newRow("replacement character typed") << QStringLiteral("ab\uFFFDd") << valid;
    // Four clusters, the first carrying a long run of combining marks.
    const QString acute = QStringLiteral("\u0301");  // two UTF-8 bytes
    const QString arrow = QStringLiteral("\u20D7");  // three UTF-8 bytes
    QTest::newRow("4096 bytes") << QStringLiteral("a") + repeated(acute, 2046) + QStringLiteral("bcd") << valid;
    QTest::newRow("4097 bytes") << QStringLiteral("a") + repeated(acute, 2045) + arrow + QStringLiteral("bcd") << length;
}

void TestPrimitives::passwordRule()
{
    QFETCH(QString, password);
    QFETCH(QString, errorKey);
    QCOMPARE(passwordErrorKey(password), errorKey);
    QCOMPARE(validPassword(password), errorKey.isEmpty());
}

void TestPrimitives::strictDecoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("ASCII") << QByteArray("abcd") << true;
    QTest::newRow("two-byte letter") << QByteArray("caf\xC3\xA9-pass") << true;
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x8E\xAC-pass") << true;
    QTest::newRow("leading byte-order mark dropped, as ever") << QByteArray("\xEF\xBB\xBF" "abcd") << true;
    QTest::newRow("inner byte-order mark kept") << QByteArray("ab\xEF\xBB\xBF" "cd") << true;
    QTest::newRow("replacement character as bytes") << QByteArray("ab\xEF\xBF\xBD" "d") << true;
    QTest::newRow("NUL is UTF-8; the rule refuses it") << QByteArray("ab\0cd", 5) << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9-pass") << false;
    QTest::newRow("another Latin-1 byte") << QByteArray("caf\xE8-pass") << false;
    QTest::newRow("six high bytes") << QByteArray("\xF8\xF9\xFA\xFB\xFC\xFD") << false;
    QTest::newRow("continuation byte alone") << QByteArray("ab\x80" "cd") << false;
    QTest::newRow("sequence cut at the end") << QByteArray("abcd\xC3") << false;
    QTest::newRow("four-byte sequence cut") << QByteArray("abcd\xF0\x9F\x8E") << false;
    QTest::newRow("overlong NUL") << QByteArray("ab\xC0\x80" "cd") << false;
    QTest::newRow("encoded surrogate") << QByteArray("ab\xED\xA0\x80" "cd") << false;
    QTest::newRow("beyond U+10FFFF") << QByteArray("ab\xF4\x90\x80\x80") << false;
}

// Valid bytes decode exactly as before, so every passphrase keeps its key;
// invalid ones give nothing where they used to give U+FFFD.
void TestPrimitives::strictDecoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, decodes);
    const std::optional<Passphrase> decoded = decodePassphrase(bytes);
    QCOMPARE(decoded.has_value(), decodes);
    if (decoded) {
        QCOMPARE(decoded->text(), QString::fromUtf8(bytes));
    }
}

void TestPrimitives::deriveMatchesReference_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("short") << QStringLiteral("abcd");
    // The key fills the HMAC block exactly, or is one byte too long and
    // is hashed first.
    QTest::newRow("64 bytes") << QString(64, u'k');
    QTest::newRow("65 bytes") << QString(65, u'k');
    QTest::newRow("longest, 4096 bytes of combining marks") << QStringLiteral("a") + QString(2047, QChar(0x0301)) + u'b';
}

void TestPrimitives::deriveMatchesReference()
{
    QFETCH(QString, password);
    const QByteArray salt = QByteArray::fromHex("00ff10ef20df30cf40bf50af609f708f");
    const QByteArray utf8 = password.toUtf8();
    unsigned char expected[keySize] = {};
    QVERIFY(PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                              int(salt.size()), int(iterationCount), EVP_sha256(), keySize, expected)
            == 1);
    Key key;
    derive(Passphrase(password), salt, key);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(key.bytes), keySize),
             QByteArray(reinterpret_cast<const char *>(expected), keySize));
}

void TestPrimitives::deriveKnownAnswer()
{
    // openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt hexpass:<UTF-8 of the passphrase>
    //   -kdfopt hexsalt:8f1e2d3c4b5a69788796a5b4c3d2e1f0 -kdfopt iter:600000 PBKDF2
    const QByteArray expected =
        QByteArray::fromHex("F89AFA28AC83BDEE9911D6DAA254E6740AB0DE556268B9EA85B9CEB0D4B652C9");
    Key key;
    derive(Passphrase(QStringLiteral("Zürich-🎬-night")), QByteArray::fromHex("8f1e2d3c4b5a69788796a5b4c3d2e1f0"), key);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(key.bytes), keySize), expected);
}

void TestPrimitives::cryptKnownAnswers_data()
{
    QTest::addColumn<bool>("encrypt");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("iv");
    QTest::addColumn<QByteArray>("aad");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<bool>("succeeds");

    const QList<GcmVector> sealing = readVectors(QStringLiteral("gcmEncryptExtIV256.rsp"));
    const QList<GcmVector> opening = readVectors(QStringLiteral("gcmDecrypt256.rsp"));
    QVERIFY2(!sealing.isEmpty() && !opening.isEmpty(), "NIST vectors missing (python3-cryptography-vectors)");

    int row = 0;
    for (const GcmVector &v : sealing) {
        if (v.ivBits != 96)
            continue;
        // A truncated tag is a prefix of the full one that crypt returns.
        QTest::addRow("seal %d", row++) << true << v.fields["Key"] << v.fields["IV"] << v.fields["AAD"]
                                        << v.fields["PT"] << v.fields["CT"] << v.fields["Tag"] << true;
    }
    for (const GcmVector &v : opening) {
        if (v.ivBits != 96)
            continue;
        // Truncated tags are refused outright: the container always stores 16 bytes.
        const bool succeeds = !v.fails && v.tagBits == 128;
        QTest::addRow("open %d%s", row++, v.fails ? " FAIL" : "")
            << false << v.fields["Key"] << v.fields["IV"] << v.fields["AAD"] << v.fields["CT"]
            << (succeeds ? v.fields["PT"] : QByteArray()) << v.fields["Tag"] << succeeds;
    }
}

void TestPrimitives::cryptKnownAnswers()
{
    QFETCH(bool, encrypt);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, iv);
    QFETCH(QByteArray, aad);
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, tag);
    QFETCH(bool, succeeds);

    QByteArray produced("stale bytes from an earlier call");
    QByteArray producedTag = encrypt ? QByteArray() : tag;
    QCOMPARE(crypt(encrypt, keyFrom(key), iv, aad, input, produced, producedTag), succeeds);
    QCOMPARE(produced, output);
    if (encrypt)
        QCOMPARE(producedTag.left(tag.size()), tag);
    else
        QCOMPARE(producedTag, tag);
}

void TestPrimitives::wipeErasesOwnBytesOnly()
{
    const QByteArray secret = QByteArray("plaintext that must not linger").repeated(4);

    QByteArray owned = secret;
    owned.detach();
    const char *memory = owned.constData();
    wipe(owned);
    QVERIFY(owned.isEmpty());
    QVERIFY(owned.constData() == memory); // the block is kept for reuse, so it can be inspected
    QCOMPARE(QByteArray(memory, secret.size()), QByteArray(secret.size(), '\0'));

    QByteArray shared = secret;
    wipe(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(secret, QByteArray("plaintext that must not linger").repeated(4)); // the other holder keeps its bytes
}

void TestPrimitives::wipeErasesBytesLeftBeyondSize()
{
    // A buffer shrunk for a shorter chunk still holds the longer one's tail.
    QByteArray buffer = QByteArray("plaintext of a longer chunk").repeated(100);
    const qsizetype longer = buffer.size();
    buffer.resize(10);
    const char *memory = buffer.constData();
    wipe(buffer);
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.constData() == memory);
    QCOMPARE(QByteArray(memory, longer), QByteArray(longer, '\0'));
}

void TestPrimitives::wipeErasesBytesCutFromTheFront()
{
    // Cutting the front only moves the start forward; the cut bytes stay in
    // the block, and the block ends where it ended (no write beyond it).
    QByteArray buffer = QByteArray("plaintext cut at the front").repeated(100);
    const qsizetype whole = buffer.size();
    const char *block = buffer.constData();
    buffer.remove(0, 1000);
    QCOMPARE(buffer.constData(), block + 1000);
    wipe(buffer);
    QVERIFY(buffer.isEmpty());
    QCOMPARE(QByteArray(block, whole), QByteArray(whole, '\0'));
}

// A passphrase erases its characters through wipe when it goes away or is
// replaced: all of its allocation, the characters a field deleted before or
// after the text included, never only the text.
void TestPrimitives::wipeErasesAWholeStringAllocation()
{
    QString typed = QStringLiteral("a passphrase typed, then edited").repeated(4);
    typed.detach();
    const qsizetype whole = typed.capacity();
    const QChar *block = typed.constData();
    typed.remove(0, 10);  // deleted at the front: the text starts later in the block
    typed.chop(20);       // deleted at the end: the block keeps them
    QCOMPARE(typed.constData(), block + 10);
    wipe(typed);
    QVERIFY(typed.isEmpty()); // the block stays with the string, so it can be inspected
    QCOMPARE(QString(block, whole), QString(whole, QChar(0)));

    QString shared = QStringLiteral("still on screen");
    QString holder = shared;
    wipe(shared);
    QVERIFY(shared.isEmpty());
    QCOMPARE(holder, QStringLiteral("still on screen"));
}

// Moving hands the characters over without copying them, so that only one
// buffer ever needs erasing, and the moved-from passphrase holds nothing.
void TestPrimitives::passphraseMovesItsOneBuffer()
{
    QString typed = QStringLiteral("corr€ct hörse");
    typed.detach();
    const QChar *characters = typed.constData();
    Passphrase first(std::move(typed));
    QCOMPARE(first.text().constData(), characters);

    Passphrase second(std::move(first));
    QVERIFY(first.isEmpty());
    QCOMPARE(second.text().constData(), characters);
    QVERIFY(second.text().isDetached());

    Passphrase third(QStringLiteral("another one"));
    third = std::move(second);
    QVERIFY(second.isEmpty());
    QCOMPARE(third.text().constData(), characters);
    QCOMPARE(third.text(), QStringLiteral("corr€ct hörse"));
}

// A buffer some other string still shows is that string's: erasing it
// would change its text.
void TestPrimitives::passphraseLeavesASharedBufferAlone()
{
    QString shown = QStringLiteral("still on screen");
    shown.detach();
    {
        const Passphrase passphrase(shown);
        QCOMPARE(passphrase.text().constData(), shown.constData());
    }
    QCOMPARE(shown, QStringLiteral("still on screen"));
}

void TestPrimitives::writebackOutcomes_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("errorKey");
    QTest::newRow("a file") << "file" << "";
    QTest::newRow("a pipe, which takes no writeback") << "pipe" << "";
    QTest::newRow("no descriptor") << "none" << "";
    // The kernel reports a writeback error once per file; swallowed here,
    // the final sync would never see it.
    QTest::newRow("a descriptor the kernel refuses") << "refused" << "error.write";
}

void TestPrimitives::writebackOutcomes()
{
    QFETCH(QString, target);
    QFETCH(QString, errorKey);

    constexpr qint64 piece = 1048576;
    const QByteArray bytes(piece, '\x3c');
    QTemporaryFile file;
    QVERIFY(file.open());
    int pipeEnds[2] = {-1, -1};
    QCOMPARE(pipe(pipeEnds), 0);
    const int descriptor = target == QLatin1String("file") ? file.handle()
        : target == QLatin1String("pipe")                  ? pipeEnds[1]
        : target == QLatin1String("refused")               ? 1 << 20 // far above any open descriptor
                                                           : -1;
    Writeback writeback(descriptor);
    Result result;
    for (int written = 0; written < 40 && result.ok(); ++written) {
        if (target == QLatin1String("file"))
            QCOMPARE(file.write(bytes), piece);
        result = writeback.advance(piece);
    }
    if (result.ok())
        result = writeback.finish();
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    QCOMPARE(result.errorKey, errorKey);
    QCOMPARE(result.detail.isEmpty(), errorKey.isEmpty());
    if (target == QLatin1String("file")) {
        QVERIFY(file.flush());
        QCOMPARE(file.size(), 40 * piece);
        QVERIFY(file.seek(39 * piece));
        QVERIFY(file.read(piece) == bytes);
    }
}

namespace {

// Memory of the process locked against swapping, in kB, as the kernel counts it.
int lockedKiB()
{
    QFile file(QStringLiteral("/proc/self/status"));
    const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const qsizetype at = status.indexOf("\nVmLck:");
    return at < 0 ? -1 : status.mid(at + 7).split('\n').value(0).simplified().split(' ').value(0).toInt();
}

// Whether this process may lock a page: a privilege, or a limit that leaves
// room. AddressSanitizer turns every lock into a no-op.
bool mayLockAPage()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#endif
#endif
    rlimit limit = {};
    return ::geteuid() == 0 || (::getrlimit(RLIMIT_MEMLOCK, &limit) == 0 && limit.rlim_cur >= 4096);
}

} // namespace

void TestPrimitives::keysStayInLockedMemory()
{
    // More keys than the locked page holds: the rest live in ordinary
    // memory. Each is zero when made and is nobody else's.
    std::vector<std::unique_ptr<Key>> keys;
    for (int i = 0; i < 130; ++i) {
        keys.push_back(std::make_unique<Key>());
        QVERIFY(QByteArray(reinterpret_cast<const char *>(keys.back()->bytes), keySize) == QByteArray(keySize, '\0'));
        std::memset(keys.back()->bytes, i + 1, keySize);
    }
    for (int i = 0; i < 130; ++i)
        QVERIFY(QByteArray(reinterpret_cast<const char *>(keys[size_t(i)]->bytes), keySize) == QByteArray(keySize, char(i + 1)));
    const Key copy(*keys.front());
    QVERIFY(std::memcmp(copy.bytes, keys.front()->bytes, keySize) == 0 && copy.bytes != keys.front()->bytes);
    // Where the system allows a page to be locked, the keys' page is.
    if (mayLockAPage())
        QVERIFY(lockedKiB() >= 4);
}

QTEST_GUILESS_MAIN(TestPrimitives)
#include "tst_primitives.moc"

// A kept passphrase gives back exactly its characters, in pages of its own
// that are locked while it lives and given back when it goes.
void TestPrimitives::keptPassphraseLivesInLockedPages()
{
    const QString text = QStringLiteral("corr€ct h\U0001F600rse");
    const int lockedBefore = lockedKiB();
    {
        KeptPassphrase kept{Passphrase(text)};
        QCOMPARE(kept.lend().text(), text);
        QVERIFY(kept.holds(Passphrase(text)));
        QVERIFY(!kept.holds(Passphrase(text.left(text.size() - 1))));
        if (mayLockAPage())
            QVERIFY(lockedKiB() >= lockedBefore + 4);

        KeptPassphrase moved(std::move(kept));
        QVERIFY(kept.lend().isEmpty());
        QCOMPARE(moved.lend().text(), text);
    }
    QCOMPARE(lockedKiB(), lockedBefore);
}
