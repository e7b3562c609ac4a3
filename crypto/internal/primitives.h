#pragma once

// Internals of the container code, shared by its implementation files and
// its known-answer tests. Not part of the library's public interface.

#include "vcrypt.h"

#include <QByteArray>
#include <QFileDevice>
#include <QtEndian>

#include <cstddef>

namespace vcrypt {

// Header fields (all integers little-endian).
inline constexpr int versionOffset = 8;
inline constexpr int headerSizeOffset = 12;
inline constexpr int chunkSizeOffset = 16;
inline constexpr int iterationsOffset = 20;
inline constexpr int plaintextSizeOffset = 24;
inline constexpr int chunkCountOffset = 32;
inline constexpr int saltOffset = 40;
inline constexpr int saltSize = 16;
inline constexpr int noncePrefixOffset = 56;
inline constexpr int noncePrefixSize = 4;
inline constexpr int nameLengthOffset = 60;
inline constexpr int nameOffset = 64;
inline constexpr int headerTagOffset = headerSize - tagSize;

inline constexpr int keySize = 32;
inline constexpr int nonceSize = 12;
inline constexpr int digestSize = 32;
// Largest plaintext size + 16 x chunk count that keeps the file size within 2^63 - 1.
inline constexpr quint64 maxPayload = 0x7fffffffffffefffULL;
// The header tag's nonce ends in eight 0xFF bytes, which no chunk index reaches.
inline constexpr quint64 headerNonceIndex = ~quint64(0);

// The AES-256 key: zero when created, erased when it goes away. Its bytes
// lie in one page locked into memory, so that they never reach the swap,
// while that page has room (128 keys) and the system lets it be locked;
// otherwise in ordinary memory.
struct Key
{
    Key();
    ~Key();
    Key(const Key &other);
    Key &operator=(const Key &other);

    unsigned char *const bytes; // keySize of them
};

// Little-endian header fields; header must hold offset + width bytes.
quint32 field32(const QByteArray &header, int offset);
quint64 field64(const QByteArray &header, int offset);

template <typename T>
void setField(QByteArray &header, int offset, T value)
{
    qToLittleEndian(value, header.data() + offset);
}

// PBKDF2-HMAC-SHA-256 of the UTF-8 passphrase over the salt into key. It
// cannot fail: the hashing runs on state of its own, with no call that can
// be refused.
void derive(const Passphrase &password, const QByteArray &salt, Key &key);
// The nonce prefix of header followed by index big-endian.
QByteArray nonce(const QByteArray &header, quint64 index);
// One AES-256-GCM operation on raw memory: output has room for the length
// bytes of input (GCM keeps the length) and may be input itself, tag for
// 16 bytes, filled when encrypting and checked when decrypting. On failure
// output is erased.
bool cryptInto(bool encrypt, const Key &key, const QByteArray &iv, const QByteArray &aad, const char *input,
               qint64 length, char *output, unsigned char *tag);
// One AES-256-GCM operation. Encrypting fills tag; decrypting checks it.
// On failure output is erased and empty, and tag is unchanged.
bool crypt(bool encrypt, const Key &key, const QByteArray &iv, const QByteArray &aad,
           const QByteArray &input, QByteArray &output, QByteArray &tag);
// Overwrites memory in a way the compiler cannot leave out.
void erase(void *data, std::size_t size);
// Erases every byte of the buffer's allocation, including any left beyond
// its size by an earlier shrink, and empties it, keeping the allocation for reuse.
void wipe(QByteArray &buffer);
// The same for characters (a passphrase's): every character of the string's
// allocation, also those deleted before or after the text, unless another
// string shares it; that one's characters are left alone.
void wipe(QString &text);
Result fail(const char *key, const QString &detail = QString());
// Whether the caller asked to stop; cancel may be null.
bool cancelled(const std::atomic<bool> *cancel);
// Calls progress, unless the caller passed none.
void reportProgress(const Progress &progress, qint64 done, qint64 total);
// Why a read returned fewer bytes than asked: the system's error, or the
// end of a file that is shorter than expected.
QString readFailure(const QFileDevice &file);

quint64 chunkCountFor(quint64 plaintextSize);
// Plaintext bytes of chunk index: a whole chunk but for the last.
qint64 chunkLength(quint64 plaintextSize, quint64 index);
bool sizeFits(quint64 plaintextSize, quint64 chunkCount);
// Every check a header can pass before the key exists: magic, fixed constants,
// name length, and sizes that agree with each other and with the file's length.
bool headerConsistent(const QByteArray &header, quint64 fileLength);
QByteArray headerDigestOf(const QByteArray &header);

HeaderFields headerFieldsOf(const QByteArray &header);
// Computes (seal) or checks the tag over the first 4080 header bytes.
bool headerTag(bool seal, const Key &key, const QByteArray &header, QByteArray &tag);
// Seals or opens chunk index, bound to the header digest and its position,
// from input into output, both of length bytes (cryptInto).
bool chunkCrypt(bool seal, const Key &key, const QByteArray &header, const QByteArray &headerDigest,
                quint64 index, const char *input, qint64 length, char *output, unsigned char *tag);

} // namespace vcrypt
