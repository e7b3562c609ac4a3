#include "playerwindow.h"

#include "encrypteddevice.h"
#include "framescaler.h"
#include "freedmemory.h"
#include "playback.h"
#include "playlistmodel.h"
#include "remotelocation.h"
#include "widgettext.h"

#include <QFrame>
#include <QLabel>
#include <QMediaPlayer>
#include <QPixmap>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>

int PlayerWindow::hoverPosition(int x) const
{
    QStyleOptionSlider option;
    option.initFrom(positionSlider);
    option.orientation = Qt::Horizontal;
    option.minimum = positionSlider->minimum();
    option.maximum = positionSlider->maximum();
    option.sliderPosition = positionSlider->sliderPosition();
    option.sliderValue = positionSlider->value();
    const QStyle *style = positionSlider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, positionSlider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, positionSlider);
    const int span = std::max(1, groove.width() - handle.width());
    // The value the handle would take with its centre under the pointer.
    return QStyle::sliderValueFromPosition(option.minimum, option.maximum, x - groove.left() - handle.width() / 2,
                                           span, option.upsideDown);
}

void PlayerWindow::updatePreviewAt(int x)
{
    if (positionSlider->maximum() <= 0 || playlistModel->currentRow() == -1) {
        hideSeekPreview();
        return;
    }
    previewAnchorX = x;
    const qint64 target = hoverPosition(x);
    // From one hour on the preview shows hours, unlike the main time label.
    seekPreviewTime->setText(clockText(target, target > 3599999));
    if (target != previewTargetMs) {
        // A new value: only the time until the pointer rests on it.
        previewTargetMs = target;
        previewSeekMs = -1;
        seekPreviewImage->setProperty("frameTimeMs", QVariant());
        seekPreviewImage->hide();
        if (seekPreviewPlayer->playbackState() == QMediaPlayer::PlayingState)
            seekPreviewPlayer->pause();
        // A preview pipeline that ran to its end or failed is spent: the
        // next request opens the entry afresh.
        const QMediaPlayer::MediaStatus status = seekPreviewPlayer->mediaStatus();
        if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
            releasePreviewSource();
        previewTimer.start();
    }
    placePreviewCard();
    seekPreviewCard->show();
    previewIdleTimer.stop();
}

void PlayerWindow::placePreviewCard()
{
    seekPreviewCard->adjustSize();
    const QPoint anchor = positionSlider->mapTo(this, QPoint(previewAnchorX, 0));
    const int w = seekPreviewCard->width();
    const int h = seekPreviewCard->height();
    // Centred over the pointer, 10 pixels above the slider, inside the window.
    const int right = width() - w - 1;
    int x = std::max(1, anchor.x() - w / 2);
    x = right > 1 ? std::min(x, right) : 1;
    const int y = std::max(1, anchor.y() - h - 10);
    seekPreviewCard->move(x, y);
    seekPreviewCard->raise();
}

void PlayerWindow::requestPreviewFrame()
{
    if (!seekPreviewCard->isVisible() || previewTargetMs < 0 || playlistModel->currentRow() == -1)
        return;
    if (!previewSourceLoaded) {
        EncryptedDevice *clone = nullptr;
        if (EncryptedDevice *playing = nowPlaying->device()) {
            // A clone with its own lock and file handle: no second passphrase,
            // and previewing never waits for playback.
            clone = playing->cloneUnlocked().release();
            if (!clone)
                return;
        }
        // Set first: giving the player a source may call back in here at once.
        previewSourceLoaded = true;
        if (clone)
            previewDevice.attach(clone);
        else
            seekPreviewPlayer->setSource(remotelocation::mediaUrl(playlistModel->path(playlistModel->currentRow())));
    }
    // Once loading finishes, LoadedMedia brings the request back here. A
    // device source calls in while it is still being set, before loading.
    // The player's error() outlives a change of source, so a failure is told
    // by the status.
    const QMediaPlayer::MediaStatus status = seekPreviewPlayer->mediaStatus();
    if (status == QMediaPlayer::NoMedia || status == QMediaPlayer::LoadingMedia
        || status == QMediaPlayer::InvalidMedia)
        return;
    // The backend drops seeks until the paused pipeline reports that it can
    // seek; seekableChanged brings the request back here then.
    if (!seekPreviewPlayer->isSeekable()) {
        seekPreviewPlayer->pause();
        return;
    }
    previewSeekMs = std::max<qint64>(0, std::min(previewTargetMs, nowPlaying->duration() - 250));
    seekPreviewPlayer->setPosition(previewSeekMs);
    seekPreviewPlayer->play();
}

void PlayerWindow::releasePreviewSource()
{
    previewIdleTimer.stop();
    previewDevice.release();
    // The sink's last frame would keep the decoder's whole pool of frames.
    previewSink->setVideoFrame(QVideoFrame());
    previewSourceLoaded = false;
}

void PlayerWindow::releaseIdlePreview()
{
    if (seekPreviewCard->isVisible())
        return;
    releasePreviewSource();
    // A request the pause cut short is asked again by the next hover, even
    // at the same value; a picture already shown stays valid for its time.
    previewSeekMs = -1;
    if (!seekPreviewImage->property("frameTimeMs").isValid())
        previewTargetMs = -1;
    returnFreedMemorySoon(this);
}

void PlayerWindow::showPreviewFrame(const QVideoFrame &frame)
{
    if (!seekPreviewCard->isVisible() || previewSeekMs < 0 || frame.startTime() < 0)
        return;
    // Frames decoded on the way from an earlier key frame are skipped.
    const qint64 frameMs = frame.startTime() / 1000;
    if (frameMs < previewSeekMs - 500 || frameMs > previewSeekMs + 750)
        return;
    // Converted once, straight to the size of the card's picture.
    const QImage image = FrameScaler().upright(
        frame, FrameScaler::uprightSize(frame).scaled(seekPreviewImage->size(), Qt::KeepAspectRatio));
    if (image.isNull())
        return;
    seekPreviewImage->setPixmap(QPixmap::fromImage(image));
    seekPreviewImage->setProperty("frameTimeMs", frameMs);
    seekPreviewImage->show();
    placePreviewCard();
    seekPreviewPlayer->pause();
}
