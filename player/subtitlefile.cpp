#include "subtitlefile.h"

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

// The bytes FFmpeg reads, with its read position.
struct MemoryInput
{
    const QByteArray &bytes;
    qint64 position = 0;
};

int readInput(void *opaque, uint8_t *buffer, int size)
{
    auto *input = static_cast<MemoryInput *>(opaque);
    const qint64 count = std::min<qint64>(size, input->bytes.size() - input->position);
    if (count <= 0)
        return AVERROR_EOF;
    std::memcpy(buffer, input->bytes.constData() + input->position, size_t(count));
    input->position += count;
    return int(count);
}

int64_t seekInput(void *opaque, int64_t offset, int whence)
{
    auto *input = static_cast<MemoryInput *>(opaque);
    if (whence == AVSEEK_SIZE)
        return input->bytes.size();
    const qint64 base = (whence & ~AVSEEK_FORCE) == SEEK_CUR ? input->position
        : (whence & ~AVSEEK_FORCE) == SEEK_END               ? input->bytes.size()
                                                             : 0;
    const qint64 target = base + offset;
    if (target < 0 || target > input->bytes.size())
        return -1;
    input->position = target;
    return target;
}

struct IoContextFree
{
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatClose
{
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
};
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

std::optional<SubtitleCues> read(const QByteArray &bytes)
{
    const QByteArray text = toUtf8(bytes);
    if (text.isEmpty())
        return std::nullopt;
    MemoryInput input{text};
    constexpr int bufferSize = 32768;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return std::nullopt;
    std::unique_ptr<AVIOContext, IoContextFree> io(
        avio_alloc_context(buffer, bufferSize, 0, &input, readInput, nullptr, seekInput));
    if (!io) {
        av_free(buffer);
        return std::nullopt;
    }
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return std::nullopt;
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    av_dict_set(&options, "format_whitelist", textDemuxers, 0);
    const int openResult = avformat_open_input(&opened, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (openResult < 0)
        return std::nullopt; // avformat_open_input freed the context
    std::unique_ptr<AVFormatContext, FormatClose> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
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
    while (packet && av_read_frame(format.get(), packet.get()) >= 0) {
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
    return SubtitleCues(std::move(cues));
}

} // namespace subtitlefile
