#pragma once

#include "encrypteddevice.h"

// Inside an EncryptedDevice, for the tests and the fuzzer only.
struct EncryptedDeviceProbe
{
    // Plaintext bytes in the chunk cache, which stays within four chunks and
    // is emptied when the device closes or fails. Safe from any thread.
    static qint64 cachedBytes(const EncryptedDevice &device)
    {
        QMutexLocker lock(&device.mutex);
        qint64 total = 0;
        for (const EncryptedDevice::CacheEntry &entry : device.cache)
            total += entry.plaintext.size();
        return total;
    }
};
