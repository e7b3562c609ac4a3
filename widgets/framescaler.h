#pragma once

#include <QImage>
#include <QSize>

class QVideoFrame;
struct SwsContext;

// Converts a decoded video frame straight into an opaque RGB picture of the
// size it is shown at, in one filtered pass (colour conversion and bilinear
// scaling together), so no full-size RGB copy of the frame is ever made.
class FrameScaler
{
public:
    FrameScaler() = default;
    ~FrameScaler();
    FrameScaler(const FrameScaler &) = delete;
    FrameScaler &operator=(const FrameScaler &) = delete;

    // The frame as a picture of exactly `size` (device pixels), or a null
    // image when the frame cannot be read or the size is empty.
    QImage scaled(const QVideoFrame &frame, const QSize &size);

private:
    // Kept between calls: building one costs more than a small conversion.
    SwsContext *context = nullptr;
    int colourMatrixInUse = -1;
    int fullRangeInUse = -1;
};
