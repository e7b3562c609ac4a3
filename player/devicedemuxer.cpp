/*
 * Lets libavformat pull a container's bytes out of a QIODevice. The constructor wraps the device
 * in an AVIOContext whose read and seek callbacks get the device as their opaque pointer, then
 * opens the demuxer on it. The device and the cancel flag are borrowed, so both must outlive the
 * object. A failed step leaves the opened context null, and the destructor copes with however far
 * construction got.
 */
#include "devicedemuxer.h"

#include <QIODevice>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

int readDevice(void *opaque, uint8_t *buffer, int size)
{
    const qint64 count = static_cast<QIODevice *>(opaque)->read(reinterpret_cast<char *>(buffer), size);
    if (count < 0)
        return AVERROR(EIO);
    // At the end of the data libavformat wants AVERROR_EOF, not a count of 0.
    return count == 0 ? AVERROR_EOF : int(count);
}

int64_t seekDevice(void *opaque, int64_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(opaque);
    if (whence == AVSEEK_SIZE)
        return device->size();
    // The force flag may be mixed into whence, and the comparisons below need the bare SEEK value.
    const int from = whence & ~AVSEEK_FORCE;
    const qint64 base = from == SEEK_CUR ? device->pos() : from == SEEK_END ? device->size() : 0;
    // With 1000 bytes, SEEK_END and -100 give 900; a target of exactly 1000 is still accepted,
    // 1001 is not.
    const qint64 target = base + offset;
    if (target < 0 || target > device->size() || !device->seek(target))
        return -1;
    return target;
}

int refuseNestedOpen(AVFormatContext *, AVIOContext **, const char *, int, AVDictionary **)
{
    return AVERROR(EPERM);
}

int isCancelled(void *opaque)
{
    return static_cast<const std::atomic<bool> *>(opaque)->load() ? 1 : 0;
}

} // namespace

DeviceDemuxer::DeviceDemuxer(QIODevice &device, const char *formats, const std::atomic<bool> *cancelled)
{
    constexpr int bufferSize = 32768;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return;
    io = avio_alloc_context(buffer, bufferSize, 0, &device, readDevice, nullptr, seekDevice);
    if (!io) {
        av_free(buffer);
        return;
    }
    AVFormatContext *format = avformat_alloc_context();
    if (!format)
        return;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseNestedOpen;
    if (cancelled)
        format->interrupt_callback = {isCancelled, const_cast<std::atomic<bool> *>(cancelled)};
    // Demuxers that open what the bytes name use either the callback above
    // or a context of their own, which inherits this list of protocols: none.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    if (formats)
        av_dict_set(&options, "format_whitelist", formats, 0);
    // On failure the context is freed, and format left null.
    if (avformat_open_input(&format, nullptr, nullptr, &options) >= 0)
        opened = format;
    av_dict_free(&options);
}

DeviceDemuxer::~DeviceDemuxer()
{
    if (opened)
        avformat_close_input(&opened);
    if (io) {
        // libavformat may have replaced the buffer since it was handed over, so the context's
        // current pointer is freed, and before the context that holds it.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}
