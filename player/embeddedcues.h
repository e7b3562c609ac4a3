#pragma once

#include "subtitlecues.h"

#include <QList>
#include <QtGlobal>

#include <atomic>

class QIODevice;

// The timed text tracks of an MP4 (mov_text), read by the player itself:
// Qt 6.4's GStreamer backend shows their cues at the wrong times, each
// cleared at once by the next. The track's text then comes from here.
namespace embeddedcues {

constexpr bool readByPlayer = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

// The cues of each subtitle stream of an MP4-family medium, in the order of
// its streams; empty for other media, or once cancelled turns true. Only
// the subtitle samples are read, never the sound or the picture.
QList<SubtitleCues> read(QIODevice &medium, const std::atomic<bool> &cancelled);

} // namespace embeddedcues
