#pragma once

#include <atomic>

class QIODevice;
struct AVFormatContext;
struct AVIOContext;

// A libavformat demuxer reading a QIODevice through callbacks, so a
// container's plaintext is read from memory and never named by a path. The
// bytes may not make the demuxer open anything else (playlists, concat
// lists and references name other files and streams): such opens fail.
class DeviceDemuxer
{
public:
    // formats lists the demuxers allowed to read the bytes ("srt,webvtt"),
    // null for any. A read fails soon once cancelled turns true.
    explicit DeviceDemuxer(QIODevice &device, const char *formats = nullptr,
                           const std::atomic<bool> *cancelled = nullptr);
    ~DeviceDemuxer();
    DeviceDemuxer(const DeviceDemuxer &) = delete;
    DeviceDemuxer &operator=(const DeviceDemuxer &) = delete;

    // The opened demuxer; null when none reads the bytes.
    AVFormatContext *format() const { return opened; }

private:
    AVIOContext *io = nullptr;
    AVFormatContext *opened = nullptr;
};
