#include "embeddedcues.h"

#include "devicedemuxer.h"
#include "subtitledecoder.h"

#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace embeddedcues {

QList<SubtitleCues> read(QIODevice &medium, const std::atomic<bool> &cancelled)
{
    DeviceDemuxer demuxer(medium, "mov", &cancelled);
    AVFormatContext *format = demuxer.format();
    if (!format)
        return {};
    std::vector<std::unique_ptr<SubtitleDecoder>> decoders(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream *stream = format->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            decoders[i] = std::make_unique<SubtitleDecoder>(*stream);
        else
            stream->discard = AVDISCARD_ALL;
    }
    AVPacket *packet = av_packet_alloc();
    while (packet && !cancelled && av_read_frame(format, packet) >= 0) {
        const auto stream = size_t(packet->stream_index);
        if (stream < decoders.size() && decoders[stream])
            decoders[stream]->decode(*packet);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    QList<SubtitleCues> tracks;
    for (const auto &decoder : decoders) {
        if (decoder)
            tracks << SubtitleCues(decoder->takeCues());
    }
    return cancelled ? QList<SubtitleCues>() : tracks;
}

} // namespace embeddedcues
