/*
 * Opens a device through a demuxer and turns the codec parameters of its audio streams into
 * channel layouts. The headers are tried first, and more data is read only when they leave the
 * streams or their channel counts open. The streams are listed again after that, since the read
 * can add streams and fill in counts.
 */
#include "audiochannels.h"

#include "devicedemuxer.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

QList<const AVStream *> audioStreams(const AVFormatContext *format)
{
    QList<const AVStream *> audio;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio << format->streams[i];
    }
    return audio;
}

} // namespace

namespace audiochannels {

QList<Layout> probe(QIODevice &device, const std::atomic<bool> &cancelled)
{
    DeviceDemuxer demuxer(device, nullptr, &cancelled);
    AVFormatContext *format = demuxer.format();
    if (!format)
        return {};
    // Most containers say their streams and channels in their headers; the
    // others (MPEG transport streams, raw audio) are read on until the
    // decoders know.
    const QList<const AVStream *> before = audioStreams(format);
    const bool unknown = (before.isEmpty() && (format->ctx_flags & AVFMTCTX_NOHEADER))
        || std::any_of(before.begin(), before.end(),
                       [](const AVStream *stream) { return stream->codecpar->ch_layout.nb_channels <= 0; });
    if (unknown && avformat_find_stream_info(format, nullptr) < 0)
        return {};
    // Checked after the read, so that a cancelled probe gives no half-known list.
    if (cancelled)
        return {};
    QList<Layout> layouts;
    for (const AVStream *stream : audioStreams(format)) {
        const AVChannelLayout &layout = stream->codecpar->ch_layout;
        // A negative index means the layout names no such channel; 5.1 gives a count of 6 and
        // true.
        layouts.append({layout.nb_channels, av_channel_layout_index_from_channel(&layout, AV_CHAN_LOW_FREQUENCY) >= 0});
    }
    return layouts;
}

} // namespace audiochannels
