#include "tempoaudio.h"

#include "devicedemuxer.h"
#include "encrypteddevice.h"

#include <QByteArray>
#include <QFile>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace {

// A layout FFmpeg's filters can name; a stream that gives only its count
// gets the usual one for it.
QByteArray layoutName(const AVChannelLayout &layout)
{
    AVChannelLayout named{};
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&named, layout.nb_channels);
    else
        av_channel_layout_copy(&named, &layout);
    char name[128] = {};
    av_channel_layout_describe(&named, name, sizeof name);
    av_channel_layout_uninit(&named);
    return name;
}

// The last tempo stage, which a bend of the tempo goes to.
constexpr char bentStage[] = "atempo@bent";

// One atempo stage keeps its sound best between half and twice the speed:
// stages multiply up to the rate asked. The last one keeps room to be bent
// a tenth slower, which atempo allows only down to half the speed.
QByteArray tempoStages(double rate, double &lastStage)
{
    QByteArray stages;
    for (; rate < 0.5 / (1 - TempoAudio::maxBend); rate /= 0.5)
        stages += "atempo=0.5,";
    for (; rate > 2.0; rate /= 2.0)
        stages += "atempo=2,";
    lastStage = rate;
    return stages + bentStage + '=' + QByteArray::number(rate, 'f', 6);
}

} // namespace

struct TempoAudio::Decoding
{
    int stream = -1;
    AVCodecContext *codec = nullptr;
    AVFilterGraph *graph = avfilter_graph_alloc();
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *decoded = av_frame_alloc();
    // The stretched samples being handed out, from offset on.
    AVFrame *stretched = av_frame_alloc();
    int offset = 0;
    bool inputEnded = false;
    double lastStage = 1.0;

    ~Decoding()
    {
        av_frame_free(&stretched);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avfilter_graph_free(&graph);
        avcodec_free_context(&codec);
    }

    bool openCodec(const AVStream &from)
    {
        const AVCodec *decoder = avcodec_find_decoder(from.codecpar->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (!codec || !packet || !decoded || !stretched || !graph
            || avcodec_parameters_to_context(codec, from.codecpar) < 0)
            return false;
        codec->pkt_timebase = from.time_base;
        return avcodec_open2(codec, decoder, nullptr) >= 0 && codec->ch_layout.nb_channels > 0;
    }

    // Decoded samples from startSeconds on (in the stream's own time),
    // stretched, converted to what the request asks.
    bool buildGraph(AVRational timeBase, double startSeconds, const Request &request)
    {
        const QByteArray in = "time_base=" + QByteArray::number(timeBase.num) + '/' + QByteArray::number(timeBase.den)
            + ":sample_rate=" + QByteArray::number(codec->sample_rate)
            + ":sample_fmt=" + av_get_sample_fmt_name(codec->sample_fmt)
            + ":channel_layout=" + layoutName(codec->ch_layout);
        AVChannelLayout outLayout{};
        av_channel_layout_default(&outLayout, request.channels);
        const QByteArray chain = "atrim=start=" + QByteArray::number(startSeconds, 'f', 6) + ','
            + tempoStages(request.rate, lastStage) + ",aformat=sample_fmts=flt:sample_rates="
            + QByteArray::number(request.sampleRate) + ":channel_layouts=" + layoutName(outLayout);
        av_channel_layout_uninit(&outLayout);
        if (avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", in.constData(), nullptr,
                                         graph) < 0
            || avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                            graph) < 0)
            return false;
        AVFilterInOut *outputs = avfilter_inout_alloc();
        AVFilterInOut *inputs = avfilter_inout_alloc();
        bool built = false;
        if (outputs && inputs) {
            outputs->name = av_strdup("in");
            outputs->filter_ctx = source;
            inputs->name = av_strdup("out");
            inputs->filter_ctx = sink;
            built = avfilter_graph_parse_ptr(graph, chain.constData(), &inputs, &outputs, nullptr) >= 0
                && avfilter_graph_config(graph, nullptr) >= 0;
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        return built;
    }
};

std::unique_ptr<TempoAudio> TempoAudio::openFile(const QString &path, const Request &request)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    std::unique_ptr<TempoAudio> audio(new TempoAudio(std::move(file), request));
    return audio->decoding ? std::move(audio) : nullptr;
}

std::unique_ptr<TempoAudio> TempoAudio::openContainer(const EncryptedDevice &playing, const Request &request)
{
    // A clone has its own lock and position: playback never waits for it.
    std::unique_ptr<QIODevice> clone = playing.cloneUnlocked();
    if (!clone)
        return nullptr;
    std::unique_ptr<TempoAudio> audio(new TempoAudio(std::move(clone), request));
    return audio->decoding ? std::move(audio) : nullptr;
}

TempoAudio::TempoAudio(std::unique_ptr<QIODevice> device, const Request &request)
    : asked(request), bytes(std::move(device)), demuxer(std::make_unique<DeviceDemuxer>(*bytes))
{
    AVFormatContext *format = demuxer->format();
    if (!format || request.channels <= 0 || request.sampleRate <= 0 || !(request.rate > 0)
        || avformat_find_stream_info(format, nullptr) < 0)
        return;
    auto opened = std::make_unique<Decoding>();
    int audioStreams = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const bool audio = format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        if (audio && audioStreams++ == request.track)
            opened->stream = int(i);
        // Only the chosen stream is read.
        format->streams[i]->discard = AVDISCARD_ALL;
    }
    if (opened->stream < 0)
        return;
    AVStream &stream = *format->streams[opened->stream];
    stream.discard = AVDISCARD_DEFAULT;
    // Positions count from the medium's first timestamp, as the player's do.
    const int64_t origin = format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
    const int64_t start = origin + av_rescale(qMax<qint64>(0, request.startMs), AV_TIME_BASE, 1000);
    if (!opened->openCodec(stream) || !opened->buildGraph(stream.time_base, double(start) / AV_TIME_BASE, request))
        return;
    // To a key frame at or before the start; the filter drops what comes
    // before it. Without a seek everything before is decoded and dropped.
    if (request.startMs > 0)
        avformat_seek_file(format, -1, INT64_MIN, start, start, 0);
    decoding = std::move(opened);
}

TempoAudio::~TempoAudio() = default;

qint64 TempoAudio::read(float *out, qint64 maxFrames)
{
    qint64 given = 0;
    while (decoding && given < maxFrames) {
        Decoding &d = *decoding;
        if (d.offset < d.stretched->nb_samples) {
            const qint64 count = qMin<qint64>(maxFrames - given, d.stretched->nb_samples - d.offset);
            const auto *samples = reinterpret_cast<const float *>(d.stretched->data[0]);
            std::memcpy(out + given * asked.channels, samples + qint64(d.offset) * asked.channels,
                        size_t(count * asked.channels) * sizeof(float));
            given += count;
            d.offset += int(count);
            continue;
        }
        av_frame_unref(d.stretched);
        d.offset = 0;
        const int got = av_buffersink_get_frame(d.sink, d.stretched);
        if (got == AVERROR(EAGAIN) ? !feed() : got < 0)
            break;
    }
    return given;
}

bool TempoAudio::bendTempo(double factor)
{
    if (!decoding)
        return false;
    const double bounded = qBound(1 - maxBend, factor, 1 + maxBend);
    const QByteArray tempo = QByteArray::number(decoding->lastStage * bounded, 'f', 6);
    return avfilter_graph_send_command(decoding->graph, bentStage, "tempo", tempo.constData(), nullptr, 0, 0) >= 0;
}

// Gives the filters the next decoded frame, or tells them the end.
bool TempoAudio::feed()
{
    Decoding &d = *decoding;
    AVFormatContext *format = demuxer->format();
    while (!d.inputEnded) {
        const int received = avcodec_receive_frame(d.codec, d.decoded);
        if (received == 0) {
            d.decoded->pts = d.decoded->best_effort_timestamp;
            const bool taken = av_buffersrc_add_frame(d.source, d.decoded) >= 0;
            av_frame_unref(d.decoded);
            return taken;
        }
        if (received == AVERROR_EOF) {
            d.inputEnded = true;
            return av_buffersrc_add_frame(d.source, nullptr) >= 0;
        }
        if (received != AVERROR(EAGAIN))
            return false;
        if (av_read_frame(format, d.packet) < 0) {
            // The end, or bytes that no longer read: what is decoded plays out.
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        // A damaged packet is skipped, as players do.
        if (d.packet->stream_index == d.stream)
            avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
    }
    return false;
}
