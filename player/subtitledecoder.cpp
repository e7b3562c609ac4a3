/*
 * Decodes the packets of a text subtitle stream and collects their words as cues timed in
 * milliseconds. The constructor either opens the codec or leaves it null, and decode then ignores
 * whatever it is given. The stream is held by reference, so it must outlive the decoder.
 */
#include "subtitledecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The words of one decoded ASS event: "ReadOrder,Layer,Style,Name,MarginL,
// MarginR,MarginV,Effect,Text", the text being all after the eighth comma.
QString eventText(const char *event)
{
    const QString line = QString::fromUtf8(event);
    qsizetype at = 0;
    for (int comma = 0; comma < 8; ++comma) {
        // Only eight commas are consumed, so the text keeps its own: "0,0,Default,,0,0,0,,Hi, you"
        // hands on "Hi, you".
        at = line.indexOf(QLatin1Char(','), at);
        if (at < 0)
            return QString();
        ++at;
    }
    return plainCueText(line.mid(at));
}

} // namespace

SubtitleDecoder::SubtitleDecoder(const AVStream &stream)
    : stream(stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder)
        return;
    codec = avcodec_alloc_context3(decoder);
    if (codec && avcodec_parameters_to_context(codec, stream.codecpar) >= 0) {
        codec->pkt_timebase = stream.time_base;
        if (avcodec_open2(codec, decoder, nullptr) >= 0)
            return;
    }
    // Reached when a step above failed; the call also sets codec to null, which isOpen reports.
    avcodec_free_context(&codec);
}

SubtitleDecoder::~SubtitleDecoder()
{
    avcodec_free_context(&codec);
}

void SubtitleDecoder::decode(AVPacket &packet)
{
    if (!codec || packet.pts == AV_NOPTS_VALUE)
        return;
    AVSubtitle subtitle{};
    int got = 0;
    if (avcodec_decode_subtitle2(codec, &subtitle, &got, &packet) < 0 || !got)
        return;
    QStringList lines;
    for (unsigned i = 0; i < subtitle.num_rects; ++i) {
        if (subtitle.rects[i]->ass)
            lines << eventText(subtitle.rects[i]->ass);
    }
    avsubtitle_free(&subtitle);
    lines.removeAll(QString());
    // With a time base of 1/100, pts 250 and duration 150 become a cue from 2500 to 4000 ms.
    const qint64 start = av_rescale_q(packet.pts, stream.time_base, AVRational{1, 1000});
    const qint64 length = av_rescale_q(packet.duration, stream.time_base, AVRational{1, 1000});
    cues.append({start, start + length, lines.join(QLatin1Char('\n'))});
}
