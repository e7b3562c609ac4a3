#include "primitives.h"
#include "seams.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>

// The key derivation drives SHA-256 block by block through the low-level
// calls, which OpenSSL 3 marks deprecated but still provides. They stay on
// purpose: the supported ways are much slower at 600000 iterations, because
// each copy of a hash state there is a heap duplicate behind a provider call
// rather than a struct copy. In processor time on OpenSSL 3.0 (x86-64 with
// SHA extensions): 0.061 s here, 0.096 s with EVP_MD_CTX_copy_ex of the
// prepared pad states, 0.12 s with a reused EVP_MAC context, 0.15 s with
// PKCS5_PBKDF2_HMAC (cinevault-bench shows it as K2 beside K). The
// known-answer tests in tst_primitives hold this path to PKCS5_PBKDF2_HMAC
// byte for byte; an OpenSSL built without the calls stops the build here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#ifdef OPENSSL_NO_DEPRECATED_3_0
#error "This OpenSSL lacks the low-level SHA-256 calls of the key derivation: move pbkdf2 to EVP_MD_CTX_copy_ex."
#endif

#include <algorithm>
#include <cstring>
#include <string.h>

namespace vcrypt {

namespace {

#ifdef CINEVAULT_FAST_DERIVATION
// Fuzz builds only (see crypto/CMakeLists.txt).
constexpr int derivationIterations = 1;
#else
constexpr int derivationIterations = int(iterationCount);
#endif

const unsigned char *bytesOf(const QByteArray &buffer)
{
    return reinterpret_cast<const unsigned char *>(buffer.constData());
}

constexpr int sha256Block = 64;

// HMAC-SHA-256 under one key, with the key's inner and outer pad blocks
// already hashed: a message of one digest then costs two block compressions.
struct Hmac
{
    SHA256_CTX inner;
    SHA256_CTX outer;

    explicit Hmac(const QByteArray &key)
    {
        unsigned char block[sha256Block] = {};
        if (key.size() > sha256Block)
            SHA256(bytesOf(key), size_t(key.size()), block);
        else
            std::memcpy(block, key.constData(), size_t(key.size()));
        for (unsigned char &byte : block)
            byte ^= 0x36;
        SHA256_Init(&inner);
        SHA256_Update(&inner, block, sha256Block);
        for (unsigned char &byte : block)
            byte ^= 0x36 ^ 0x5c;
        SHA256_Init(&outer);
        SHA256_Update(&outer, block, sha256Block);
        erase(block, sizeof block);
    }
    ~Hmac() { erase(this, sizeof *this); }
    Hmac(const Hmac &) = delete;
    Hmac &operator=(const Hmac &) = delete;

    void mac(const unsigned char *message, size_t length, unsigned char *digest) const
    {
        SHA256_CTX context = inner;
        SHA256_Update(&context, message, length);
        SHA256_Final(digest, &context);
        context = outer;
        SHA256_Update(&context, digest, SHA256_DIGEST_LENGTH);
        SHA256_Final(digest, &context);
        erase(&context, sizeof context);
    }

    // The same for a message of one digest, in place in the first 32 bytes
    // of block, whose other 32 hold the padding of a 96-byte message (pad
    // block plus digest), the same for the inner and the outer hash.
    void macOfDigest(unsigned char *block) const
    {
        SHA256_CTX context = inner;
        SHA256_Transform(&context, block);
        storeDigest(context, block);
        std::memcpy(context.h, outer.h, sizeof context.h);
        SHA256_Transform(&context, block);
        storeDigest(context, block);
        erase(&context, sizeof context);
    }

    static void storeDigest(const SHA256_CTX &context, unsigned char *digest)
    {
        for (int word = 0; word < 8; ++word)
            qToBigEndian(quint32(context.h[word]), digest + 4 * word);
    }
};

// PBKDF2-HMAC-SHA-256 for one block of output (the key is one digest long),
// byte for byte what PKCS5_PBKDF2_HMAC gives, at a fraction of its per-
// iteration overhead.
void pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations, unsigned char *out)
{
    static_assert(keySize == SHA256_DIGEST_LENGTH, "one PBKDF2 block makes the key");
    const Hmac hmac(password);
    QByteArray first = salt + QByteArray("\0\0\0\1", 4); // block index 1, big-endian
    unsigned char block[sha256Block] = {};
    hmac.mac(bytesOf(first), size_t(first.size()), block);
    block[SHA256_DIGEST_LENGTH] = 0x80;
    qToBigEndian(quint64(sha256Block + SHA256_DIGEST_LENGTH) * 8, block + sha256Block - 8);
    std::memcpy(out, block, keySize);
    for (int iteration = 1; iteration < iterations; ++iteration) {
        hmac.macOfDigest(block);
        for (int i = 0; i < keySize; ++i)
            out[i] ^= block[i];
    }
    erase(block, sizeof block);
}

} // namespace

QString passwordErrorKey(const QString &password)
{
    if (password.contains(QChar(u'\0')) || !password.isValidUtf16())
        return QString::fromLatin1(error::passwordCharacter);
    QByteArray utf8 = password.toUtf8();
    const bool fits = utf8.size() <= maxPasswordBytes;
    wipe(utf8);
    if (!fits)
        return QString::fromLatin1(error::password);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    int clusters = 0;
    while (clusters <= maxPasswordClusters && finder.toNextBoundary() != -1)
        ++clusters;
    if (clusters < minPasswordClusters || clusters > maxPasswordClusters)
        return QString::fromLatin1(error::password);
    return QString();
}

bool validPassword(const QString &password)
{
    return passwordErrorKey(password).isEmpty();
}

void derive(const Passphrase &password, const QByteArray &salt, Key &key)
{
    QByteArray utf8 = password.text().toUtf8();
    pbkdf2(utf8, salt, derivationIterations, key.bytes);
    wipe(utf8);
}

QByteArray nonce(const QByteArray &header, quint64 index)
{
    QByteArray iv(nonceSize, Qt::Uninitialized);
    std::memcpy(iv.data(), header.constData() + noncePrefixOffset, noncePrefixSize);
    qToBigEndian(index, iv.data() + noncePrefixSize);
    return iv;
}

bool cryptInto(bool encrypt, const Key &key, const QByteArray &iv, const QByteArray &aad, const char *input,
               qint64 length, char *output, unsigned char *tag)
{
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    if (!context)
        return false;
    const int direction = encrypt ? 1 : 0;
    auto *out = reinterpret_cast<unsigned char *>(output);
    int produced = 0;
    int finalLength = 0;
    int aadLength = 0;
    const bool ok = EVP_CipherInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr, direction) == 1
        && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, int(iv.size()), nullptr) == 1
        && EVP_CipherInit_ex(context, nullptr, nullptr, key.bytes, bytesOf(iv), direction) == 1
        && EVP_CipherUpdate(context, nullptr, &aadLength, bytesOf(aad), int(aad.size())) == 1
        && (length == 0
            || EVP_CipherUpdate(context, out, &produced, reinterpret_cast<const unsigned char *>(input), int(length))
                == 1)
        && (encrypt || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, tagSize, tag) == 1)
        && EVP_CipherFinal_ex(context, out + produced, &finalLength) == 1
        && (!encrypt || EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, tagSize, tag) == 1);
    EVP_CIPHER_CTX_free(context);
    if (!ok && length > 0)
        erase(output, size_t(length));
    return ok;
}

bool crypt(bool encrypt, const Key &key, const QByteArray &iv, const QByteArray &aad,
           const QByteArray &input, QByteArray &output, QByteArray &tag)
{
    unsigned char tagBytes[tagSize] = {};
    if (!encrypt) {
        if (tag.size() != tagSize) {
            wipe(output);
            return false;
        }
        std::memcpy(tagBytes, tag.constData(), tagSize);
    }
    output.resize(input.size());
    if (!cryptInto(encrypt, key, iv, aad, input.constData(), input.size(), output.data(), tagBytes)) {
        wipe(output);
        return false;
    }
    if (encrypt)
        tag = QByteArray(reinterpret_cast<const char *>(tagBytes), tagSize);
    return true;
}

void erase(void *data, std::size_t size)
{
    if (seams().erasing)
        seams().erasing(data, size);
#ifdef __GLIBC__
    // The C library's vectorised memset behind a compiler barrier: several
    // times faster than OpenSSL's byte-store loop on megabyte buffers.
    explicit_bzero(data, size);
#else
    OPENSSL_cleanse(data, size);
#endif
}

void wipe(QByteArray &buffer)
{
    if (buffer.capacity() > 0) {
        buffer.detach(); // a copy shared with another holder stays theirs
        // The whole allocation, which starts before data() once bytes were
        // cut from the front; capacity() counts from that start.
        erase(buffer.data() - buffer.data_ptr().freeSpaceAtBegin(), size_t(buffer.capacity()));
    }
    buffer.resize(0);
}

void wipe(QString &text)
{
    if (!text.isDetached()) {
        text = QString();
        return;
    }
    QChar *allocation = text.data() - text.data_ptr().freeSpaceAtBegin();
    erase(allocation, size_t(text.capacity()) * sizeof(QChar));
    text.resize(0);
}

void wipeSecret(QByteArray &secret)
{
    wipe(secret);
    secret.clear();
}

namespace {

// Callers check the header's size before they read a field; the check here
// says so to the compiler too, which otherwise warns of a read past the end
// of an empty array, and reads nothing should a caller ever forget.
template<typename Field>
Field headerField(const QByteArray &header, int offset)
{
    if (offset < 0 || header.size() < offset + qsizetype(sizeof(Field)))
        return 0;
    return qFromLittleEndian<Field>(header.constData() + offset);
}

} // namespace

quint32 field32(const QByteArray &header, int offset)
{
    return headerField<quint32>(header, offset);
}

quint64 field64(const QByteArray &header, int offset)
{
    return headerField<quint64>(header, offset);
}

Result fail(const char *key, const QString &detail)
{
    return Result{QString::fromLatin1(key), detail};
}

bool cancelled(const std::atomic<bool> *cancel)
{
    return cancel && cancel->load();
}

void reportProgress(const Progress &progress, qint64 done, qint64 total)
{
    if (progress)
        progress(done, total);
}

QString readFailure(const QFileDevice &file)
{
    return file.error() == QFileDevice::NoError ? QStringLiteral("Unexpected end of file") : file.errorString();
}

quint64 chunkCountFor(quint64 plaintextSize)
{
    return plaintextSize / chunkSize + (plaintextSize % chunkSize != 0 ? 1 : 0);
}

qint64 chunkLength(quint64 plaintextSize, quint64 index)
{
    return qint64(std::min<quint64>(plaintextSize - index * chunkSize, chunkSize));
}

bool sizeFits(quint64 plaintextSize, quint64 chunkCount)
{
    return plaintextSize <= maxPayload && (maxPayload - plaintextSize) / tagSize >= chunkCount;
}

bool headerConsistent(const QByteArray &header, quint64 fileLength)
{
    if (header.size() < headerSize || !header.startsWith(QByteArray::fromRawData(magic, magicSize))
        || field32(header, versionOffset) != formatVersion || field32(header, headerSizeOffset) != quint32(headerSize)
        || field32(header, chunkSizeOffset) != quint32(chunkSize) || field32(header, iterationsOffset) != iterationCount
        || field32(header, nameLengthOffset) > quint32(maxNameBytes))
        return false;
    const quint64 size = field64(header, plaintextSizeOffset);
    const quint64 chunks = field64(header, chunkCountOffset);
    return chunks == chunkCountFor(size) && sizeFits(size, chunks) && fileLength == size + tagSize * chunks + headerSize;
}

QByteArray headerDigestOf(const QByteArray &header)
{
    return QCryptographicHash::hash(header, QCryptographicHash::Sha256);
}

HeaderFields headerFieldsOf(const QByteArray &header)
{
    HeaderFields fields;
    fields.storedName = QString::fromUtf8(header.constData() + nameOffset, int(field32(header, nameLengthOffset)));
    fields.size = field64(header, plaintextSizeOffset);
    fields.chunkCount = field64(header, chunkCountOffset);
    return fields;
}

bool headerTag(bool seal, const Key &key, const QByteArray &header, QByteArray &tag)
{
    QByteArray nothing;
    return crypt(seal, key, nonce(header, headerNonceIndex), QByteArray::fromRawData(header.constData(), headerTagOffset),
                 QByteArray(), nothing, tag);
}

bool chunkCrypt(bool seal, const Key &key, const QByteArray &header, const QByteArray &headerDigest,
                quint64 index, const char *input, qint64 length, char *output, unsigned char *tag)
{
    QByteArray aad(digestSize + 8, Qt::Uninitialized);
    std::memcpy(aad.data(), headerDigest.constData(), digestSize);
    qToLittleEndian(index, aad.data() + digestSize);
    return cryptInto(seal, key, nonce(header, index), aad, input, length, output, tag);
}

} // namespace vcrypt
