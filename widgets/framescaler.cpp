#include "framescaler.h"

#include <QTransform>
#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <utility>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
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

// Rows aligned for the vector code of the scaler, with room for `padded`
// (at least `size`); the image frees its buffer.
QImage alignedImage(const QSize &size, const QSize &padded)
{
    const qsizetype bytesPerLine = (qsizetype(padded.width()) * 4 + 63) & ~qsizetype(63);
    void *data = std::aligned_alloc(64, bytesPerLine * padded.height());
    if (!data)
        return QImage();
    return QImage(static_cast<uchar *>(data), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                  [](void *buffer) { std::free(buffer); }, data);
}

} // namespace

FrameScaler::~FrameScaler()
{
    sws_freeContext(scaling.context);
    sws_freeContext(converting.context);
    av_freep(&smallPlanes[0]);
}

bool FrameScaler::Step::prepare(QSize from, int fromFormat, QSize to, int toFormat, int matrix, int fullRange)
{
    SwsContext *previous = context;
    context = sws_getCachedContext(context, from.width(), from.height(), AVPixelFormat(fromFormat), to.width(),
                                   to.height(), AVPixelFormat(toFormat), SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (context && (context != previous || matrix != matrixInUse || fullRange != fullRangeInUse)) {
        // The range stays as it is between YUV layouts; brightness, contrast
        // and saturation stay at the scaler's neutral values.
        sws_setColorspaceDetails(context, sws_getCoefficients(matrix), fullRange, sws_getCoefficients(matrix),
                                 fullRange, 0, 1 << 16, 1 << 16);
        matrixInUse = matrix;
        fullRangeInUse = fullRange;
    }
    return context != nullptr;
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
    // Odd sizes send the scaler down paths without vector code, several times
    // slower: the picture is made a pixel wider or higher where needed and
    // that column or row is left out of the image.
    const QSize padded(size.width() + (size.width() & 1), size.height() + (size.height() & 1));
    const int matrix = colourMatrix(format);
    const int fullRange = format.colorRange() == QVideoFrameFormat::ColorRange_Full ? 1 : 0;
    // Scaling in YUV and converting the small result to RGB takes half the
    // time of doing both in one pass, whose RGB output stage has no vector
    // code; a frame shown at its own size is converted directly.
    const bool scale = frame.size() != padded;
    if (scale && !(scaling.prepare(frame.size(), source, padded, AV_PIX_FMT_YUV420P, matrix, fullRange)
                   && reserveSmallPlanes(padded)))
        return QImage();
    if (!converting.prepare(padded, scale ? AV_PIX_FMT_YUV420P : source, padded, AV_PIX_FMT_BGRA, matrix, fullRange))
        return QImage();
    // The last picture's buffer is written over once nobody else holds it.
    if (picture.size() != size || !picture.isDetached())
        picture = alignedImage(size, padded);
    QVideoFrame mapped = frame;
    if (picture.isNull() || !mapped.map(QVideoFrame::ReadOnly))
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
    if (scale) {
        sws_scale(scaling.context, planes, strides, 0, frame.height(), smallPlanes, smallStrides);
        std::copy(std::begin(smallPlanes), std::end(smallPlanes), planes);
        std::copy(std::begin(smallStrides), std::end(smallStrides), strides);
    }
    uint8_t *target[4] = {picture.bits(), nullptr, nullptr, nullptr};
    const int targetStrides[4] = {int(picture.bytesPerLine()), 0, 0, 0};
    sws_scale(converting.context, planes, strides, 0, padded.height(), target, targetStrides);
    mapped.unmap();
    return picture;
}

QImage FrameScaler::upright(const QVideoFrame &frame, const QSize &size)
{
    const int turn = rotation(frame);
    if (turn == 0)
        return scaled(frame, size);
    // Scaled while still lying down, then turned: a quarter turn of the
    // small picture is a plain copy.
    const QImage lying = scaled(frame, turn == 180 ? size : size.transposed());
    return lying.isNull() ? lying : lying.transformed(QTransform().rotate(turn));
}

int FrameScaler::rotation(const QVideoFrame &frame)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The stream's turn comes with the format; a frame may add its own.
    return (int(frame.surfaceFormat().rotation()) + int(frame.rotation())) % 360;
#else
    return int(frame.rotationAngle());
#endif
}

QSize FrameScaler::uprightSize(const QVideoFrame &frame)
{
    return rotation(frame) % 180 == 0 ? frame.size() : frame.size().transposed();
}

bool FrameScaler::reserveSmallPlanes(QSize size)
{
    if (smallSize == size)
        return true;
    av_freep(&smallPlanes[0]);
    smallSize = QSize();
    if (av_image_alloc(smallPlanes, smallStrides, size.width(), size.height(), AV_PIX_FMT_YUV420P, 64) < 0)
        return false;
    smallSize = size;
    return true;
}
