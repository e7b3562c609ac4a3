/*
 * Opens a device through DeviceDemuxer, reads on into the data where the headers leave the audio
 * unknown, and returns plain values for its audio and subtitle streams. The AVStream pointers
 * gathered on the way belong to the format context, so they hold while the demuxer in probe lives,
 * and nothing in the result points back to it. A medium that cannot be read and a cancelled probe
 * both give an empty result.
 */
#include "mediastreams.h"

#include "devicedemuxer.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

QList<const AVStream *> streamsOf(const AVFormatContext *format, AVMediaType type)
{
    QList<const AVStream *> found;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        if (format->streams[i]->codecpar->codec_type == type)
            found << format->streams[i];
    }
    return found;
}

} // namespace

namespace mediastreams {

QLocale::Language languageOf(const AVStream *stream)
{
    const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "language", nullptr, 0);
    // ISO 639-2 codes ("eng", "fre" or "fra"); "und" is none.
    const QLocale::Language language = tag ? QLocale::codeToLanguage(QString::fromLatin1(tag->value)) : QLocale::AnyLanguage;
    return language == QLocale::C ? QLocale::AnyLanguage : language;
}

Streams probe(QIODevice &device, const std::atomic<bool> &cancelled)
{
    DeviceDemuxer demuxer(device, nullptr, &cancelled);
    AVFormatContext *format = demuxer.format();
    if (!format)
        return {};
    // Most containers say their streams and channels in their headers; the
    // others (MPEG transport streams, raw audio) are read on until the
    // decoders know.
    const QList<const AVStream *> before = streamsOf(format, AVMEDIA_TYPE_AUDIO);
    // Without audio and without AVFMTCTX_NOHEADER the header is taken as final, so a silent film
    // is not read any further.
    const bool unknown = (before.isEmpty() && (format->ctx_flags & AVFMTCTX_NOHEADER))
        || std::any_of(before.begin(), before.end(),
                       [](const AVStream *stream) { return stream->codecpar->ch_layout.nb_channels <= 0; });
    if (unknown && avformat_find_stream_info(format, nullptr) < 0)
        return {};
    if (cancelled)
        return {};
    Streams streams;
    // Listed again, since avformat_find_stream_info may have added streams or filled in channel
    // counts.
    for (const AVStream *stream : streamsOf(format, AVMEDIA_TYPE_AUDIO)) {
        const AVChannelLayout &layout = stream->codecpar->ch_layout;
        streams.audio.append({layout.nb_channels,
                              av_channel_layout_index_from_channel(&layout, AV_CHAN_LOW_FREQUENCY) >= 0,
                              languageOf(stream)});
    }
    for (const AVStream *stream : streamsOf(format, AVMEDIA_TYPE_SUBTITLE))
        streams.subtitles.append(languageOf(stream));
    return streams;
}

} // namespace mediastreams
