/*
 * Turns the raw bytes of a subtitle file into cues, going by content rather than by name. read
 * first passes them through toUtf8, then lets a demuxer limited to text formats find the stream
 * and a SubtitleDecoder turn its packets into cues. Bytes that yield no cue at all give nothing,
 * so a caller never gets an empty set.
 */
#include "subtitlefile.h"

#include "devicedemuxer.h"
#include "subtitledecoder.h"

#include <QBuffer>
#include <QStringDecoder>

#include <cstring>
#include <iconv.h>
#include <memory>
#include <uchardet.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The demuxers of text subtitle files: nothing else may probe the bytes
// (some demuxers open further files or streams that the bytes name).
constexpr const char *textDemuxers = "srt,webvtt,ass,subviewer,subviewer1,microdvd,mpl2,sami,realtext,jacosub,vplayer,pjs,stl,aqtitle";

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
    // Room for four UTF-8 bytes per input byte: 10 bytes in reserve 56, and with 44 of them left
    // over the result is cut to 12.
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char *in = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    const size_t done = iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    // iconv fails on a sequence that is invalid or cut short and on a full buffer; the part
    // already converted is then dropped, not returned.
    if (done == size_t(-1))
        return QByteArray();
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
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
    // The detector settles on a charset only once it is told that the data has ended.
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
    // The buffer reads text in place and the decoder keeps a reference to a stream of format, so
    // text, input, demuxer and decoder are declared in this order to be destroyed in reverse.
    QBuffer input(&text);
    input.open(QIODevice::ReadOnly);
    DeviceDemuxer demuxer(input, textDemuxers);
    AVFormatContext *format = demuxer.format();
    if (!format || avformat_find_stream_info(format, nullptr) < 0)
        return std::nullopt;
    const int streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (streamIndex < 0)
        return std::nullopt;
    SubtitleDecoder decoder(*format->streams[streamIndex]);
    if (!decoder.isOpen())
        return std::nullopt;
    AVPacket *packet = av_packet_alloc();
    while (packet && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == streamIndex)
            decoder.decode(*packet);
        // The one packet is reused, so its data is released each turn, also for packets of other
        // streams.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const QList<SubtitleCues::Cue> cues = decoder.takeCues();
    if (cues.isEmpty())
        return std::nullopt;
    // The script itself, for its styles and placement, when it is one.
    const bool script = std::strcmp(format->iformat->name, "ass") == 0;
    return Contents{SubtitleCues(cues), script ? text : QByteArray()};
}

} // namespace subtitlefile
