#pragma once

#include "subtitlecues.h"

#include <utility>

struct AVCodecContext;
struct AVPacket;
struct AVStream;

// Turns the packets of one subtitle stream into cues of plain text with
// FFmpeg's decoder for it; pictures (bitmap subtitles) give none.
class SubtitleDecoder
{
public:
    explicit SubtitleDecoder(const AVStream &stream);
    ~SubtitleDecoder();
    SubtitleDecoder(const SubtitleDecoder &) = delete;
    SubtitleDecoder &operator=(const SubtitleDecoder &) = delete;

    // False when FFmpeg has no decoder for the stream.
    bool isOpen() const { return codec != nullptr; }
    // A packet of the stream; a cue for it when it shows words.
    void decode(AVPacket &packet);
    QList<SubtitleCues::Cue> takeCues() { return std::exchange(cues, {}); }

private:
    const AVStream &stream;
    AVCodecContext *codec = nullptr;
    QList<SubtitleCues::Cue> cues;
};
