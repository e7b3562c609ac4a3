#include "videocanvas.h"

#include <QPainter>
#include <QVideoFrame>

VideoCanvas::VideoCanvas(QWidget *parent)
    : QWidget(parent), sink(this)
{
    setObjectName(QStringLiteral("videoSurface"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The canvas is the context, so frames reported from a media thread are
    // converted and painted on the GUI thread.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &videoFrame) {
        frame = videoFrame.toImage();
        update();
    });
}

VideoCanvas::~VideoCanvas() = default;

void VideoCanvas::clearFrame()
{
    frame = QImage();
    update();
}

void VideoCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x03, 0x06, 0x0b));
    if (frame.isNull())
        return;
    const QSize scaled = frame.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                       scaled.width(), scaled.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
}
