#pragma once

#include "subtitlecues.h"

#include <QList>
#include <QLocale>
#include <QtGlobal>

#include <atomic>

class QIODevice;

// The text tracks that Qt 6.4's GStreamer backend cannot show right, read
// by the player itself: an MP4's timed text (mov_text), whose cues it shows
// at the wrong times, each cleared at once by the next, and WebVTT in
// Matroska or WebM, which its demuxer does not know at all.
namespace embeddedcues {

constexpr bool readByPlayer = QT_VERSION < QT_VERSION_CHECK(6, 5, 0);

struct Track
{
    SubtitleCues cues;
    QLocale::Language language = QLocale::AnyLanguage;
    QString title;
};

// Every subtitle stream of such a medium, in the order of its streams;
// empty for other media, or once cancelled turns true. Only the subtitle
// packets are kept, never the sound or the picture.
QList<Track> read(QIODevice &medium, const std::atomic<bool> &cancelled);

} // namespace embeddedcues
