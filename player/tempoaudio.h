#pragma once

#include <QString>

#include <memory>

class EncryptedDevice;
class QIODevice;
class DeviceDemuxer;

// The audio of a medium from a start position on, played faster or slower
// at its own pitch: decoded with FFmpeg and stretched by its atempo filter
// into interleaved float samples at the rate and channel count asked for.
// Read in memory (a container through a clone of its device); it decodes
// only as much as each read asks.
class TempoAudio
{
public:
    struct Request
    {
        // Which of the medium's audio streams, in their order.
        int track = 0;
        double rate = 1.0;
        qint64 startMs = 0;
        int sampleRate = 48000;
        int channels = 2;
    };

    static std::unique_ptr<TempoAudio> openFile(const QString &path, const Request &request);
    static std::unique_ptr<TempoAudio> openContainer(const EncryptedDevice &playing, const Request &request);
    ~TempoAudio();
    TempoAudio(const TempoAudio &) = delete;
    TempoAudio &operator=(const TempoAudio &) = delete;

    // Copies up to maxFrames frames (one sample per channel) into out: how
    // many; 0 once the audio ended or failed.
    qint64 read(float *out, qint64 maxFrames);
    // From the next samples on, the tempo runs factor times the rate asked,
    // held within maxBend of it, to keep up with a picture a little off that
    // rate; at the same pitch still. Whether it took.
    bool bendTempo(double factor);
    // The most a tempo bends either way: more is heard as hurrying.
    static constexpr double maxBend = 0.1;

private:
    struct Decoding;
    TempoAudio(std::unique_ptr<QIODevice> device, const Request &request);
    bool feed();

    const Request asked;
    // The bytes outlive the demuxer that reads them, which outlives the decoding.
    std::unique_ptr<QIODevice> bytes;
    std::unique_ptr<DeviceDemuxer> demuxer;
    std::unique_ptr<Decoding> decoding;
};
