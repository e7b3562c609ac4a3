#pragma once

#include <functional>

class EncryptedDevice;
class QMediaPlayer;
class QObject;
class QString;

// A media player and the decrypting device that feeds it, if any. The one
// rule of the pair lives here: the player lets go of its source before the
// device that fed it is deleted. The holder owns the device, not the player.
class PlayerDevice
{
public:
    PlayerDevice() = default;
    ~PlayerDevice();
    PlayerDevice(const PlayerDevice &) = delete;
    PlayerDevice &operator=(const PlayerDevice &) = delete;

    // The player the device feeds; set once, when the player is created.
    void setPlayer(QMediaPlayer *player);

    EncryptedDevice *get() const { return device; }
    EncryptedDevice *operator->() const { return device; }
    explicit operator bool() const { return device != nullptr; }

    // Takes device over and makes it the player's source, releasing the
    // device held before.
    void attach(EncryptedDevice *device);
    // As attach, and forwards the device's authentication failures, queued
    // from the media thread into context, while it is still the device held
    // here: a late signal from a device released in the meantime is dropped.
    void attach(EncryptedDevice *device, QObject *context, std::function<void(const QString &)> failed);
    // Stops the player and leaves it without a source, then deletes the device.
    void release();
    // The teardown: the player is deleted, then the device.
    void deletePlayer();

private:
    void interruptReads();

    QMediaPlayer *player = nullptr;
    EncryptedDevice *device = nullptr;
};
