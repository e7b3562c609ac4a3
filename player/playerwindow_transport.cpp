#include "playerwindow.h"

#include "playlistmodel.h"
#include "printablename.h"
#include "widgettext.h"

#include <QAudioOutput>
#include <QFontMetrics>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Every run of text between two line-break opportunities that is wider than
// width, elided in the middle; the rest as it is.
QString elideUnbreakableRuns(const QString &text, const QFontMetrics &metrics, int width)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    QString fitted;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString run = text.mid(start, end - start);
        fitted += metrics.horizontalAdvance(run) > width ? metrics.elidedText(run, Qt::ElideMiddle, width) : run;
        start = end;
    }
    return fitted;
}

} // namespace

void PlayerWindow::togglePlayback()
{
    // No source while an entry is current: its passphrase dialog was
    // cancelled, so load it again.
    if (playbackPlayer->source().isEmpty() && playlistModel->currentRow() >= 0 && !busy) {
        playIndex(playlistModel->currentRow(), resumePositionMs);
        return;
    }
    if (playbackPlayer->playbackState() == QMediaPlayer::PlayingState)
        playbackPlayer->pause();
    else
        playbackPlayer->play();
}

void PlayerWindow::updateTime(qint64 positionMs)
{
    const qint64 position = positionMs < 0 ? playbackPlayer->position() : positionMs;
    timeLabel->setText(clockText(position) + text(QStringLiteral("time.separator"))
                       + clockText(playbackPlayer->duration()));
}

void PlayerWindow::resetTimeDisplay()
{
    {
        const QSignalBlocker blocker(positionSlider);
        positionSlider->setRange(0, 0);
        positionSlider->setValue(0);
    }
    timeLabel->setText(text(QStringLiteral("time.placeholder")));
}

void PlayerWindow::seekStep(bool forward)
{
    const qint64 duration = playbackPlayer->duration();
    if (!playbackPlayer->isSeekable() || duration <= 0)
        return;
    const qint64 step = qint64(seekSeconds) * 1000;
    const qint64 position = playbackPlayer->position();
    const qint64 clamped = qBound(qint64(0), position, duration);
    qint64 target = clamped;
    if (!forward) {
        target = qMax(qint64(0), clamped - step);
    } else if (duration > 5000) {
        // A forward step never lands in the last 5 seconds, so it never ends
        // the medium and moves on by itself.
        const qint64 limit = duration - 5000;
        target = clamped >= limit ? position : qMin(clamped + step, limit);
    }
    if (target != position)
        playbackPlayer->setPosition(target);
}

void PlayerWindow::updatePlayButton()
{
    if (playbackPlayer->playbackState() == QMediaPlayer::PlayingState)
        setButtonState(playButton, QStringLiteral("pause"), text(QStringLiteral("button.pause")));
    else
        setButtonState(playButton, QStringLiteral("play"), text(QStringLiteral("button.play")));
}

void PlayerWindow::updateVolumeButton()
{
    if (audioOutput->isMuted())
        setButtonState(volumeButton, QStringLiteral("mute"), text(QStringLiteral("button.unmute")));
    else
        setButtonState(volumeButton, QStringLiteral("volume"), text(QStringLiteral("button.mute")));
}

void PlayerWindow::showMediaError(const QString &errorString)
{
    if (errorString.isEmpty())
        return;
    // A reason recorded by the encrypted playback wins over the backend's
    // text, which may quote the medium's name. Without one, the passphrase
    // was right and every chunk read so far was authentic: the backend's
    // "could not open file" would send the user looking for a damaged
    // container.
    if (statusKey.isEmpty() && playbackDevice)
        statusKey = QStringLiteral("encrypted.unplayable");
    statusDetail = statusKey.isEmpty() ? vcrypt::printableName(errorString) : text(statusKey);
    showStatus();
    // The backend may stay in its playing state on a medium it cannot play;
    // the button must offer Play again.
    playbackPlayer->stop();
    updatePlayButton();
}

void PlayerWindow::showStatus()
{
    showStatusText(text(QStringLiteral("status.playbackFailed")).arg(statusDetail));
}

void PlayerWindow::showStatusText(const QString &message)
{
    status->setProperty("fullText", message);
    // As it is until the window has a video area to fit it in.
    status->setText(message);
    status->adjustSize();
    status->show();
    status->raise();
    layoutOverlays();
}

void PlayerWindow::placeStatus(const QRect &area)
{
    // Until the window is shown its geometry means nothing; showing it lays
    // the overlays out again.
    if (!isVisible())
        return;
    const QString message = status->property("fullText").toString();
    status->ensurePolished();
    status->setWordWrap(false);
    status->setText(message);
    status->adjustSize();
    status->move(area.topLeft());
    if (status->width() <= area.width())
        return;
    // Too wide for one line: the message wraps within the area, and a run
    // that cannot wrap (a path, an address) is elided in its middle.
    const QFontMetrics metrics(status->font());
    const int width = std::max(1, area.width());
    const int textWidth = std::max(1, width - (status->width() - metrics.horizontalAdvance(message)));
    status->setText(elideUnbreakableRuns(message, metrics, textWidth));
    status->setWordWrap(true);
    status->resize(width, std::min(status->heightForWidth(width), std::max(1, area.height())));
}

void PlayerWindow::hideStatus()
{
    statusDetail.clear();
    statusKey.clear();
    status->hide();
}
