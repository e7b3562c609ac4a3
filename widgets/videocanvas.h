#pragma once

#include <QImage>
#include <QVideoSink>
#include <QWidget>

// The video area: keeps the latest frame of its sink and paints it scaled,
// centred, over an opaque dark background.
class VideoCanvas : public QWidget
{
public:
    explicit VideoCanvas(QWidget *parent = nullptr);
    ~VideoCanvas() override;

    QVideoSink *videoSink() { return &sink; }
    const QImage &currentFrame() const { return frame; }
    // Drops the frame and repaints, so no stale picture stays after unloading.
    void clearFrame();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVideoSink sink;
    QImage frame;
};
