#pragma once

#include <QList>
#include <QLocale>

#include <atomic>

class QIODevice;
struct AVStream;

// What a medium's headers tell of its streams that the backends do not:
// the channels of each audio stream (Qt Multimedia does not tell them), and
// each stream's language (Qt 6.4's GStreamer backend loses the two-letter
// codes its demuxers give). Read with libavformat.
namespace mediastreams {

struct Audio
{
    int channels = 0;
    // Whether one of them is the low-frequency effects channel (5.1, 7.1).
    bool lowFrequency = false;
    QLocale::Language language = QLocale::AnyLanguage;
};

struct Streams
{
    // In the order of the medium's audio streams, and of its subtitle streams.
    QList<Audio> audio;
    QList<QLocale::Language> subtitles;
};

// A stream's language as its medium names it; AnyLanguage for none.
QLocale::Language languageOf(const AVStream *stream);

// Empty when the bytes are no medium libavformat reads, or once cancelled
// turns true.
Streams probe(QIODevice &device, const std::atomic<bool> &cancelled);

} // namespace mediastreams
