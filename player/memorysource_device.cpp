#include "memorysource.h"

#include <QMediaPlayer>
#include <QUrl>

void MemorySource::attach(QMediaPlayer *player, QIODevice *device, const QUrl &url)
{
    player->setSourceDevice(device, url);
}

void MemorySource::release(QMediaPlayer *player, QIODevice *)
{
    player->setSource(QUrl());
}

const QIODevice *MemorySource::deviceOf(const QMediaPlayer *player)
{
    return player->sourceDevice();
}
