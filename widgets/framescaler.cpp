#include "framescaler.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <cstdlib>
#include <utility>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// Planar and packed YUV layouts as the decoders deliver them. Anything else
// takes Qt's own conversion.
AVPixelFormat sourceFormat(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YV12:
        return AV_PIX_FMT_YUV420P;
    case QVideoFrameFormat::Format_YUV422P:
        return AV_PIX_FMT_YUV422P;
    case QVideoFrameFormat::Format_YUV420P10:
        return AV_PIX_FMT_YUV420P10LE;
    case QVideoFrameFormat::Format_NV12:
        return AV_PIX_FMT_NV12;
    case QVideoFrameFormat::Format_NV21:
        return AV_PIX_FMT_NV21;
    case QVideoFrameFormat::Format_UYVY:
        return AV_PIX_FMT_UYVY422;
    case QVideoFrameFormat::Format_YUYV:
        return AV_PIX_FMT_YUYV422;
    case QVideoFrameFormat::Format_P010:
        return AV_PIX_FMT_P010LE;
    case QVideoFrameFormat::Format_P016:
        return AV_PIX_FMT_P016LE;
    case QVideoFrameFormat::Format_Y8:
        return AV_PIX_FMT_GRAY8;
    case QVideoFrameFormat::Format_Y16:
        return AV_PIX_FMT_GRAY16LE;
    default:
        return AV_PIX_FMT_NONE;
    }
}

// An unset matrix follows the usual rule: HD and larger pictures are BT.709.
int colourMatrix(const QVideoFrameFormat &format)
{
    switch (format.colorSpace()) {
    case QVideoFrameFormat::ColorSpace_BT601:
        return SWS_CS_ITU601;
    case QVideoFrameFormat::ColorSpace_BT709:
        return SWS_CS_ITU709;
    case QVideoFrameFormat::ColorSpace_BT2020:
        return SWS_CS_BT2020;
    default:
        return format.frameHeight() > 576 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// Rows aligned for the vector code of the scaler, with room for `rowPixels`
// pixels; the image frees its buffer.
QImage alignedImage(const QSize &size, int rowPixels)
{
    const qsizetype bytesPerLine = (qsizetype(rowPixels) * 4 + 63) & ~qsizetype(63);
    void *data = std::aligned_alloc(64, bytesPerLine * size.height());
    if (!data)
        return QImage();
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                  [](void *buffer) { std::free(buffer); }, data);
}

} // namespace

FrameScaler::~FrameScaler()
{
    sws_freeContext(context);
}

QImage FrameScaler::scaled(const QVideoFrame &frame, const QSize &size)
{
    if (!frame.isValid() || size.isEmpty())
        return QImage();
    const QVideoFrameFormat format = frame.surfaceFormat();
    const AVPixelFormat source = sourceFormat(format.pixelFormat());
    if (source == AV_PIX_FMT_NONE) {
        const QImage image = frame.toImage();
        if (image.isNull())
            return image;
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    }

    QVideoFrame mapped = frame;
    if (!mapped.map(QVideoFrame::ReadOnly))
        return QImage();
    const uint8_t *planes[4] = {};
    int strides[4] = {};
    for (int plane = 0; plane < mapped.planeCount() && plane < 4; ++plane) {
        planes[plane] = mapped.bits(plane);
        strides[plane] = mapped.bytesPerLine(plane);
    }
    if (format.pixelFormat() == QVideoFrameFormat::Format_YV12) {
        std::swap(planes[1], planes[2]);
        std::swap(strides[1], strides[2]);
    }

    // An odd width sends the scaler down a path without vector code, three
    // times slower: the rows are made one pixel wider and that column is left
    // out of the image.
    const int rowPixels = size.width() + (size.width() & 1);
    QImage image;
    SwsContext *previous = context;
    context = sws_getCachedContext(context, frame.width(), frame.height(), source, rowPixels, size.height(),
                                   AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context) {
        const int matrix = colourMatrix(format);
        const int fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full ? 1 : 0;
        if (context != previous || matrix != colourMatrixInUse || fullRange != fullRangeInUse) {
            // Brightness, contrast and saturation stay at the scaler's neutral values.
            sws_setColorspaceDetails(context, sws_getCoefficients(matrix), fullRange,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            colourMatrixInUse = matrix;
            fullRangeInUse = fullRange;
        }
        image = alignedImage(size, rowPixels);
    }
    if (!image.isNull()) {
        uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int targetStrides[4] = {int(image.bytesPerLine()), 0, 0, 0};
        sws_scale(context, planes, strides, 0, frame.height(), target, targetStrides);
    }
    mapped.unmap();
    return image;
}
