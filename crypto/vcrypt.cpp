#include "primitives.h"

#include <QCryptographicHash>
#include <QTextBoundaryFinder>

#include <openssl/crypto.h>
#include <openssl/evp.h>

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

} // namespace

Key::~Key()
{
    erase(bytes, sizeof bytes);
}

bool validPassword(const QString &password)
{
    if (password.contains(QChar(u'\0')))
        return false;
    QByteArray utf8 = password.toUtf8();
    const bool fits = utf8.size() <= maxPasswordBytes;
    wipe(utf8);
    if (!fits)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, password);
    int clusters = 0;
    while (clusters <= maxPasswordClusters && finder.toNextBoundary() != -1)
        ++clusters;
    return clusters >= minPasswordClusters && clusters <= maxPasswordClusters;
}

bool derive(const Passphrase &password, const QByteArray &salt, Key &key)
{
    QByteArray utf8 = password.text().toUtf8();
    const bool ok = PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), bytesOf(salt), int(salt.size()),
                                      derivationIterations, EVP_sha256(), keySize, key.bytes)
        == 1;
    wipe(utf8);
    return ok;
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

void wipeSecret(QByteArray &secret)
{
    wipe(secret);
    secret.clear();
}

quint32 field32(const QByteArray &header, int offset)
{
    return qFromLittleEndian<quint32>(header.constData() + offset);
}

quint64 field64(const QByteArray &header, int offset)
{
    return qFromLittleEndian<quint64>(header.constData() + offset);
}

Result fail(const char *key, const QString &detail)
{
    return Result{QString::fromLatin1(key), detail};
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
