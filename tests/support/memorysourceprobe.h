#pragma once

#include "memorysource.h"

// Which device a player reads, for the tests only.
struct MemorySourceProbe
{
    static const QIODevice *deviceOf(const QMediaPlayer *player) { return MemorySource::deviceOf(player); }
};
