#pragma once

#include "asssubtitlepainter.h"
#include "framescaler.h"
#include "subtitlepainter.h"

#include <QImage>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

// The video area: keeps the latest frame of its sink and paints it scaled,
// centred, over an opaque dark background. A frame is converted only when it
// is painted, straight to the painted size, so frames that are never shown
// (window hidden or minimised, frames replaced before a repaint) cost nothing.
class VideoCanvas : public QWidget
{
public:
    explicit VideoCanvas(QWidget *parent = nullptr);
    ~VideoCanvas() override;

    QVideoSink *videoSink() { return &sink; }
    // The latest frame of the sink, invalid when there is none.
    const QVideoFrame &currentFrame() const { return latestFrame; }
    // The latest frame as it was last painted, in device pixels.
    const QImage &paintedImage() const { return picture; }
    // Drops the frame and repaints, so no stale picture stays after unloading.
    void clearFrame();

    // The subtitle drawn over the picture; empty for none.
    void setSubtitleText(const QString &text);
    QString subtitleText() const { return subtitle; }
    // How much of the canvas's bottom is covered (the floating controls):
    // the subtitle stays above it.
    void setSubtitleBottomInset(int pixels);
    // An ASS/SSA script drawn as styled in place of the text; empty for
    // none. Its author placed its lines, so they keep clear of no inset.
    void setAssScript(const QByteArray &script);
    bool hasAssScript() const { return styled.isLoaded(); }
    // The playback position the script is drawn at.
    void setSubtitleTime(qint64 positionMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVideoSink sink;
    QVideoFrame latestFrame;
    QImage picture;
    // Whether picture still shows an older frame than latestFrame.
    bool pictureStale = false;
    FrameScaler scaler;
    SubtitlePainter subtitles;
    AssSubtitlePainter styled;
    QByteArray assScript;
    QString subtitle;
    int subtitleInset = 0;
};
