#include "encrypteddevice.h"

#include "primitives.h"

#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t maxCachedChunks = 4;
// Unbuffered, so every read reaches readData and the base class keeps no plaintext.
constexpr QIODevice::OpenMode deviceMode = QIODevice::ReadOnly | QIODevice::Unbuffered;

} // namespace

EncryptedDevice::EncryptedDevice(QObject *parent)
    : QIODevice(parent)
{
}

EncryptedDevice::~EncryptedDevice()
{
    close();
}

vcrypt::Result EncryptedDevice::unlock(const QString &path, const vcrypt::Passphrase &password)
{
    return unlockWith([&](vcrypt::Reader &opened) { return opened.open(path, password); });
}

vcrypt::Result EncryptedDevice::unlock(std::unique_ptr<vcrypt::ByteSource> source,
                                       const vcrypt::Passphrase &password)
{
    return unlockWith([&](vcrypt::Reader &opened) { return opened.open(std::move(source), password); });
}

vcrypt::Result EncryptedDevice::unlockWith(const std::function<vcrypt::Result(vcrypt::Reader &)> &open)
{
    close();
    QMutexLocker lock(&mutex);
    auto opened = std::make_unique<vcrypt::Reader>();
    vcrypt::Result result = open(*opened);
    if (!result.ok())
        return result;
    // close() has reset the position and the failure flag.
    reader = std::move(opened);
    QIODevice::open(deviceMode);
    setErrorString(QString());
    return {};
}

void EncryptedDevice::interrupt()
{
    // Not under the lock, which a waiting read holds: the reader changes
    // only on this thread, in unlock() and close().
    if (reader)
        reader->interrupt();
}

bool EncryptedDevice::readsMayWait() const
{
    // Not under the lock, as interrupt().
    return reader && reader->readsMayWait();
}

std::unique_ptr<EncryptedDevice> EncryptedDevice::cloneUnlocked() const
{
    QMutexLocker lock(&mutex);
    if (!reader || failed)
        return nullptr;
    std::unique_ptr<vcrypt::Reader> clonedReader = reader->cloneUnlocked();
    if (!clonedReader)
        return nullptr;
    auto clone = std::make_unique<EncryptedDevice>();
    clone->reader = std::move(clonedReader);
    clone->QIODevice::open(deviceMode);
    return clone;
}

QString EncryptedDevice::originalName() const
{
    QMutexLocker lock(&mutex);
    return reader ? reader->originalName() : QString();
}

bool EncryptedDevice::hasMarker(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(vcrypt::magicSize) == QByteArray(vcrypt::magic, vcrypt::magicSize);
}

bool EncryptedDevice::isSequential() const
{
    return false;
}

void EncryptedDevice::close()
{
    QMutexLocker lock(&mutex);
    assertNoReadInFlight();
    QIODevice::close();
    clearCache();
    reader.reset();
    position = 0;
    failed = false;
}

qint64 EncryptedDevice::size() const
{
    QMutexLocker lock(&mutex);
    return reader ? qint64(reader->size()) : 0;
}

bool EncryptedDevice::seek(qint64 pos)
{
    QMutexLocker lock(&mutex);
    if (!reader || failed || pos < 0 || pos > qint64(reader->size()) || !QIODevice::seek(pos))
        return false;
    position = pos;
    return true;
}

qint64 EncryptedDevice::readData(char *data, qint64 maxSize)
{
    ++readsInFlight;
    const auto left = qScopeGuard([this] { --readsInFlight; });
    QMutexLocker lock(&mutex);
    if (!reader || failed)
        return -1;
    maxSize = std::min(maxSize, qint64(reader->size()) - position);
    qint64 done = 0;
    while (done < maxSize) {
        const quint64 index = quint64(position / vcrypt::chunkSize);
        const qint64 offset = position % vcrypt::chunkSize;
        const qint64 length = vcrypt::chunkLength(reader->size(), index);
        const qint64 count = std::min(length - offset, maxSize - done);
        // A read that takes a whole chunk not in the cache gets it decrypted
        // straight into its buffer: a copy through the cache would only cost.
        const vcrypt::Result result = count == length && !cached(index)
            ? reader->readChunkInto(index, data + done)
            : copyFromCache(index, offset, count, data + done);
        if (!result.ok()) {
            if (done > 0)
                vcrypt::erase(data, size_t(done));
            failed = true;
            setErrorString(result.errorKey);
            clearCache();
            lock.unlock();
            emit authenticationFailed(result.errorKey);
            return -1;
        }
        done += count;
        position += count;
    }
    return done;
}

bool EncryptedDevice::cached(quint64 index) const
{
    return std::any_of(cache.begin(), cache.end(), [index](const CacheEntry &entry) { return entry.index == index; });
}

vcrypt::Result EncryptedDevice::copyFromCache(quint64 index, qint64 offset, qint64 count, char *out)
{
    auto hit = std::find_if(cache.begin(), cache.end(), [index](const CacheEntry &entry) { return entry.index == index; });
    if (hit != cache.end()) {
        cache.splice(cache.begin(), cache, hit);
    } else {
        // A miss decrypts over the evicted entry's plaintext, or into a new entry.
        if (cache.size() == maxCachedChunks)
            cache.splice(cache.begin(), cache, std::prev(cache.end()));
        else
            cache.emplace_front();
        cache.front().index = index;
        if (vcrypt::Result result = reader->readChunk(index, cache.front().plaintext); !result.ok())
            return result;
    }
    std::memcpy(out, cache.front().plaintext.constData() + offset, size_t(count));
    return {};
}

qint64 EncryptedDevice::writeData(const char *, qint64)
{
    return -1;
}

void EncryptedDevice::assertNoReadInFlight() const
{
    // With the lock held, a read still counted is waiting for it on another
    // thread, and the base class's state would change under that read.
    Q_ASSERT_X(readsInFlight.load() == 0, "EncryptedDevice::close",
               "closed or destroyed while another thread reads; stop the consumer first");
}

void EncryptedDevice::clearCache()
{
    for (CacheEntry &entry : cache)
        vcrypt::wipe(entry.plaintext);
    cache.clear();
}
