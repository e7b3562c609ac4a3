/*
 * Builds the path that goes with a device, and reads the device number back out of an error text
 * to compare it with the player's current one.
 */
#include "memorysource.h"

#include <QFileInfo>
#include <QUrl>

#include <cstdio>

QUrl MemorySource::deviceUrl(const QString &storedName)
{
    return QUrl::fromLocalFile(QStringLiteral("/cinevault-memory/") + QFileInfo(storedName).fileName());
}

bool MemorySource::isFromOtherSource(const QMediaPlayer *player, const QString &errorString)
{
    unsigned long long named = 0;
    return std::sscanf(errorString.toLatin1().constData(), errorText, &named) == 1 && named != currentDevice(player);
}
