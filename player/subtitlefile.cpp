#include "subtitlefile.h"

#include "devicedemuxer.h"

#include <QBuffer>
#include <QStringDecoder>

#include <cstring>
#include <iconv.h>
#include <memory>
#include <uchardet.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The demuxers of text subtitle files: nothing else may probe the bytes
// (some demuxers open further files or streams that the bytes name).
constexpr const char *textDemuxers = "srt,webvtt,ass,subviewer,subviewer1,microdvd,mpl2,sami,realtext,jacosub,vplayer,pjs,stl,aqtitle";

struct CodecFree
{
    void operator()(AVCodecContext *codec) const { avcodec_free_context(&codec); }
};
struct PacketFree
{
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens only when its result is taken.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

QByteArray convert(const QByteArray &bytes, const char *from)
{
    const iconv_t converter = iconv_open("UTF-8", from);
    if (converter == iconv_t(-1))
        return QByteArray();
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    if (done == size_t(-1))
        return QByteArray();
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// The words of one decoded ASS event: "ReadOrder,Layer,Style,Name,MarginL,
// MarginR,MarginV,Effect,Text", the text being all after the eighth comma.
QString eventText(const char *event)
{
    const QString line = QString::fromUtf8(event);
    qsizetype at = 0;
    for (int comma = 0; comma < 8; ++comma) {
        at = line.indexOf(QLatin1Char(','), at);
        if (at < 0)
            return QString();
        ++at;
    }
    return plainCueText(line.mid(at));
}

} // namespace

namespace subtitlefile {

const QStringList &extensions()
{
    static const QStringList known{QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass"),
                                   QStringLiteral("ssa")};
    return known;
}

bool hasSubtitleExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions().contains(fileName.mid(dot + 1).toLower());
}

QByteArray toUtf8(const QByteArray &bytes)
{
    if (isUtf8(bytes))
        return bytes;
    const std::unique_ptr<std::remove_pointer_t<uchardet_t>, void (*)(uchardet_t)> detector(uchardet_new(),
                                                                                           uchardet_delete);
    if (uchardet_handle_data(detector.get(), bytes.constData(), size_t(bytes.size())) != 0)
        return QByteArray();
    uchardet_data_end(detector.get());
    const char *charset = uchardet_get_charset(detector.get());
    // Without a verdict, the most common legacy encoding of Western films.
    return convert(bytes, charset && *charset ? charset : "WINDOWS-1252");
}

std::optional<Contents> read(const QByteArray &bytes)
{
    QByteArray text = toUtf8(bytes);
    if (text.isEmpty())
        return std::nullopt;
    QBuffer input(&text);
    input.open(QIODevice::ReadOnly);
    DeviceDemuxer demuxer(input, textDemuxers);
    AVFormatContext *format = demuxer.format();
    if (!format || avformat_find_stream_info(format, nullptr) < 0)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    const AVStream *stream = format->streams[streamIndex];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return std::nullopt;
    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
        return std::nullopt;
    codec->pkt_timebase = stream->time_base;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;

    QList<SubtitleCues::Cue> cues;
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    while (packet && av_read_frame(format, packet.get()) >= 0) {
        if (packet->stream_index == streamIndex && packet->pts != AV_NOPTS_VALUE) {
            AVSubtitle subtitle{};
            int got = 0;
            if (avcodec_decode_subtitle2(codec.get(), &subtitle, &got, packet.get()) >= 0 && got) {
                QStringList lines;
                for (unsigned i = 0; i < subtitle.num_rects; ++i) {
                    if (subtitle.rects[i]->ass)
                        lines << eventText(subtitle.rects[i]->ass);
                }
                lines.removeAll(QString());
                const qint64 start = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
                const qint64 length = av_rescale_q(packet->duration, stream->time_base, AVRational{1, 1000});
                cues.append({start, start + length, lines.join(QLatin1Char('\n'))});
                avsubtitle_free(&subtitle);
            }
        }
        av_packet_unref(packet.get());
    }
    if (cues.isEmpty())
        return std::nullopt;
    // The script itself, for its styles and placement, when it is one.
    const bool script = std::strcmp(format->iformat->name, "ass") == 0;
    return Contents{SubtitleCues(std::move(cues)), script ? text : QByteArray()};
}

} // namespace subtitlefile
