#include "playerdevice.h"

#include "encrypteddevice.h"
#include "memorysource.h"

#include <QMediaPlayer>
#include <QPointer>

PlayerDevice::~PlayerDevice()
{
    // Normally the teardown has run; otherwise the order still holds.
    if (device)
        release();
}

void PlayerDevice::setPlayer(QMediaPlayer *mediaPlayer)
{
    player = mediaPlayer;
}

void PlayerDevice::attach(EncryptedDevice *newDevice)
{
    if (device && device != newDevice)
        release();
    // Held first: giving the player a source may call back at once.
    device = newDevice;
    MemorySource::attach(player, device, device->originalName());
}

void PlayerDevice::attach(EncryptedDevice *newDevice, QObject *context, std::function<void(const QString &)> failed)
{
    // Queued: the signal comes from a media thread. The guard tells a device
    // deleted in the meantime from a new one at the same address.
    const QPointer<EncryptedDevice> guard(newDevice);
    QObject::connect(
        newDevice, &EncryptedDevice::authenticationFailed, context,
        [this, guard, failed = std::move(failed)](const QString &errorKey) {
            if (guard && guard.data() == device)
                failed(errorKey);
        },
        Qt::QueuedConnection);
    attach(newDevice);
}

void PlayerDevice::release()
{
    interruptReads();
    if (player) {
        player->stop();
        MemorySource::release(player, device);
    }
    delete device;
    device = nullptr;
}

void PlayerDevice::deletePlayer()
{
    interruptReads();
    if (player)
        MemorySource::release(player, device);
    delete player;
    player = nullptr;
    delete device;
    device = nullptr;
}

void PlayerDevice::interruptReads()
{
    // A read waiting on a server would hold the player's release up.
    if (device)
        device->interrupt();
}
