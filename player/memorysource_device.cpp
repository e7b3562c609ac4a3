#include "memorysource.h"

#include <QMediaPlayer>
#include <QUrl>

void MemorySource::attach(QMediaPlayer *player, QIODevice *device, const QString &storedName)
{
    player->setSourceDevice(device, deviceUrl(storedName));
}

void MemorySource::release(QMediaPlayer *player, QIODevice *)
{
    player->setSource(QUrl());
}

const QIODevice *MemorySource::deviceOf(const QMediaPlayer *player)
{
    return player->sourceDevice();
}

unsigned long long MemorySource::currentDevice(const QMediaPlayer *)
{
    // The backend reads the device itself: our element is not used.
    return 0;
}
