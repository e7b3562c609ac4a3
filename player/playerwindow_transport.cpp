#include "playerwindow.h"

#include "widgettext.h"

#include <QAudioOutput>
#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>

void PlayerWindow::togglePlayback()
{
    // No source while an entry is current: its passphrase dialog was
    // cancelled, so load it again.
    if (playbackPlayer->source().isEmpty() && currentIndex >= 0 && !busy) {
        playIndex(currentIndex, resumePositionMs);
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
    // A reason recorded by the encrypted playback wins over the backend's text.
    statusDetail = statusKey.isEmpty() ? errorString : text(statusKey);
    showStatus();
}

void PlayerWindow::showStatus()
{
    showStatusText(text(QStringLiteral("status.playbackFailed")).arg(statusDetail));
}

void PlayerWindow::showStatusText(const QString &message)
{
    status->setText(message);
    status->adjustSize();
    status->show();
    status->raise();
}

void PlayerWindow::hideStatus()
{
    statusDetail.clear();
    statusKey.clear();
    status->hide();
}
