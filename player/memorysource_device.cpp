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
