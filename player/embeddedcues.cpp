/*
 * Reads the text tracks of a medium in one pass from start to end. The streams are checked first,
 * and the pass is made only if the backend fails on one of them. Each subtitle stream then has a
 * decoder that gathers its cues, which become the tracks once the packets run out.
 */
#include "embeddedcues.h"

#include "devicedemuxer.h"
#include "mediastreams.h"
#include "subtitledecoder.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Whether the backend shows the medium's text tracks wrongly or not at all.
bool backendFails(const AVFormatContext *format)
{
    // The demuxer's name is a list of short names that starts with mov and covers MP4 too. There
    // any subtitle stream counts; in Matroska only WebVTT does.
    const bool timedText = std::strncmp(format->iformat->name, "mov", 3) == 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters *codec = format->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_SUBTITLE && (timedText || codec->codec_id == AV_CODEC_ID_WEBVTT))
            return true;
    }
    return false;
}

} // namespace

namespace embeddedcues {

QList<Track> read(QIODevice &medium, const std::atomic<bool> &cancelled)
{
    DeviceDemuxer demuxer(medium, "mov,matroska", &cancelled);
    AVFormatContext *format = demuxer.format();
    // Matroska keeps no index of its text: it is read through, so only
    // where the backend needs it.
    if (!format || !backendFails(format))
        return {};
    // Indexed by stream number; a slot stays null for a stream that is not a subtitle.
    std::vector<std::unique_ptr<SubtitleDecoder>> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream *stream = format->streams[i];
        // Once one track fails in the backend, all subtitle streams are read, including those it
        // could show.
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            decoders[i] = std::make_unique<SubtitleDecoder>(*stream);
        else
            stream->discard = AVDISCARD_ALL;
    }
    AVPacket *packet = av_packet_alloc();
    while (packet && !cancelled && av_read_frame(format, packet) >= 0) {
        // As size_t a negative index becomes huge, so the one bounds check catches it as well.
        const auto stream = size_t(packet->stream_index);
        if (stream < decoders.size() && decoders[stream])
            decoders[stream]->decode(*packet);
        // Skipped packets hold a reference too, and the packet is reused for the next read.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    QList<Track> tracks;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (!decoders[i])
            continue;
        const AVDictionaryEntry *title = av_dict_get(format->streams[i]->metadata, "title", nullptr, 0);
        tracks.append({SubtitleCues(decoders[i]->takeCues()), mediastreams::languageOf(format->streams[i]),
                       title ? QString::fromUtf8(title->value) : QString()});
    }
    // A cancelled pass has cues only up to where it stopped, so no partial tracks are handed out.
    return cancelled ? QList<Track>() : tracks;
}

} // namespace embeddedcues
