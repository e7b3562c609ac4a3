#include "videocanvas.h"

#include <QPainter>

VideoCanvas::VideoCanvas(QWidget *parent)
    : QWidget(parent), sink(this)
{
    setObjectName(QStringLiteral("videoSurface"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The canvas is the context, so frames reported from a media thread are
    // taken over on the GUI thread. Keeping a frame only holds a reference to
    // the decoder's buffer; the conversion waits for the paint.
    connect(&sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &videoFrame) {
        latestFrame = videoFrame;
        pictureStale = true;
        update();
    });
}

VideoCanvas::~VideoCanvas() = default;

void VideoCanvas::clearFrame()
{
    latestFrame = QVideoFrame();
    picture = QImage();
    pictureStale = false;
    update();
}

void VideoCanvas::setSubtitleText(const QString &text)
{
    if (text == subtitle)
        return;
    subtitle = text;
    update();
}

void VideoCanvas::setSubtitleBottomInset(int pixels)
{
    if (pixels == subtitleInset)
        return;
    subtitleInset = pixels;
    if (!subtitle.isEmpty() || styled.isLoaded())
        update();
}

void VideoCanvas::setAssScript(const QByteArray &script)
{
    if (script == assScript)
        return;
    assScript = script;
    styled.load(script);
    update();
}

void VideoCanvas::setSubtitleTime(qint64 positionMs)
{
    if (styled.isLoaded() && styled.seek(positionMs))
        update();
}

void VideoCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor background(0x03, 0x06, 0x0b);
    if (!latestFrame.isValid()) {
        painter.fillRect(rect(), background);
        return;
    }
    const QSize scaled = FrameScaler::uprightSize(latestFrame).scaled(size(), Qt::KeepAspectRatio);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                       scaled.width(), scaled.height());
    // One conversion per shown frame and size, at the resolution of the screen.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(scaled) * ratio).toSize();
    if (pictureStale || picture.size() != pixels) {
        // Let go first, so the scaler can write the new frame into the same buffer.
        picture = QImage();
        picture = scaler.upright(latestFrame, pixels);
        pictureStale = false;
    }
    // The picture is opaque: only the bands beside it need the background.
    const QRegion bands = QRegion(rect()).subtracted(picture.isNull() ? QRect() : target);
    for (const QRect &band : bands)
        painter.fillRect(band, background);
    painter.drawImage(target, picture);
    if (styled.isLoaded())
        styled.paint(painter, target, ratio, target.bottom() - (rect().bottom() - subtitleInset));
    else
        subtitles.paint(painter, target, rect(), subtitleInset, subtitle);
}
