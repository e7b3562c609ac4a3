#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

class QVideoFrame;
struct SwsContext;

// Converts a decoded video frame straight into an opaque RGB picture of the
// size it is shown at: scaled with bilinear filtering while still in YUV, then
// converted, so no full-size RGB copy of the frame is ever made.
class FrameScaler
{
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    // The frame as a picture of exactly `size` (device pixels), or a null
    // image when the frame cannot be read or the size is empty. A caller that
    // lets go of the previous picture first gets its buffer back, written over.
    QImage scaled(const QVideoFrame &frame, const QSize &size);
    // The frame turned upright as its stream asks (a phone clip's display
    // matrix), as a picture of exactly `size` (device pixels, upright).
    QImage upright(const QVideoFrame &frame, const QSize &size);

    // The clockwise turn, in degrees (0, 90, 180 or 270), that shows the
    // frame upright.
    static int rotation(const QVideoFrame &frame);
    // The frame's size as shown upright.
    static QSize uprightSize(const QVideoFrame &frame);

private:
    // One conversion step; its context is kept between frames, since
    // building one costs more than converting a small picture.
    struct Step
    {
        SwsContext *context = nullptr;
        int matrixInUse = -1;
        int fullRangeInUse = -1;
        // Rebuilds the context when sizes or formats changed and applies the
        // colour rules; false when the scaler cannot do this step.
        bool prepare(QSize from, int fromFormat, QSize to, int toFormat, int matrix, int fullRange);
    };
    // Keeps smallPlanes at `size`; false when out of memory.
    bool reserveSmallPlanes(QSize size);
    Step scaling;
    Step converting;
    // The frame scaled to the painted size, still in planar YUV.
    uint8_t *smallPlanes[4] = {};
    int smallStrides[4] = {};
    QSize smallSize;
    // The last picture made; its rows have room for the padded size.
    QImage picture;
};
