#pragma once

#include "reader.h"

#include <QIODevice>
#include <QMutex>

#include <atomic>
#include <functional>
#include <list>
#include <memory>

// A read-only random-access device presenting the plaintext of one container,
// decrypted chunk by chunk in memory for a media player.
//
// Threads: one consumer thread reads and seeks while the owner's thread may
// query size() and originalName() or make a clone; all of this
// device's own state is guarded by its mutex. QIODevice::read, though, keeps
// the base class's position and buffers outside that lock, before and after
// it calls readData(), and close() resets them. So close(), unlock() and
// destruction must never overlap a read on another thread: stop the consumer
// first (give the media player an empty source). Debug builds assert it.
class EncryptedDevice : public QIODevice
{
    Q_OBJECT

public:
    explicit EncryptedDevice(QObject *parent = nullptr);
    ~EncryptedDevice() override;

    vcrypt::Result unlock(const QString &path, const vcrypt::Passphrase &password);
    // The same on the bytes of any source, which the device keeps.
    vcrypt::Result unlock(std::unique_ptr<vcrypt::ByteSource> source, const vcrypt::Passphrase &password);
    // Makes a read that waits on a slow source, and every later one, fail
    // soon, so that the consumer can be stopped without waiting. From the
    // owner's thread, like close().
    void interrupt();
    // Whether a read may wait on a slow source (a server).
    bool readsMayWait() const;
    std::unique_ptr<EncryptedDevice> cloneUnlocked() const;
    QString originalName() const;
    static bool hasMarker(const QString &path);

    bool isSequential() const override;
    void close() override;
    qint64 size() const override;
    bool seek(qint64 pos) override;

signals:
    // Emitted once, on the reading thread and outside the lock, when a chunk
    // fails to read or authenticate; connect with a queued connection.
    void authenticationFailed(const QString &errorKey);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    // The tests and the fuzzer look inside (internal/encrypteddeviceprobe.h).
    friend struct EncryptedDeviceProbe;

    struct CacheEntry
    {
        quint64 index = 0;
        QByteArray plaintext;
    };

    vcrypt::Result unlockWith(const std::function<vcrypt::Result(vcrypt::Reader &)> &open);
    bool cached(quint64 index) const;
    // Copies count bytes of chunk index from offset, through the cache.
    vcrypt::Result copyFromCache(quint64 index, qint64 offset, qint64 count, char *out);
    void clearCache();
    void assertNoReadInFlight() const;

    // Reads that have entered readData(), waiting for the lock or inside it.
    std::atomic<int> readsInFlight{0};
    mutable QMutex mutex;
    std::unique_ptr<vcrypt::Reader> reader;
    std::list<CacheEntry> cache;
    qint64 position = 0;
    bool failed = false;
};
