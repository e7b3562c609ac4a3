#include "playerwindow.h"

#include "playback.h"
#include "playlistmodel.h"
#include "speedmenu.h"
#include "videocanvas.h"
#include "widgettext.h"

#include <QFontMetrics>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTextBoundaryFinder>
#include <QToolButton>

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
    if (!nowPlaying->hasSource() && playlistModel->currentRow() >= 0 && !busy) {
        playIndex(playlistModel->currentRow(), resumePositionMs);
        return;
    }
    if (nowPlaying->isPlaying())
        nowPlaying->pause();
    else
        nowPlaying->play();
}

void PlayerWindow::playAdjacent(bool forward)
{
    const int row = forward ? playlistModel->nextRow() : playlistModel->previousRow();
    if (row >= 0)
        playIndex(row, -1);
}

void PlayerWindow::updateAdjacentButtons()
{
    previousButton->setEnabled(playlistModel->previousRow() >= 0);
    nextButton->setEnabled(playlistModel->nextRow() >= 0);
}

void PlayerWindow::stepVolume(int steps)
{
    nowPlaying->setVolume(nowPlaying->volume() + steps * volumeStep);
    flashStatus(text(QStringLiteral("status.volume")).arg(nowPlaying->volume()));
}

void PlayerWindow::toggleMute()
{
    nowPlaying->setMuted(!nowPlaying->isMuted());
    flashStatus(nowPlaying->isMuted() ? text(QStringLiteral("status.muted"))
                                      : text(QStringLiteral("status.volume")).arg(nowPlaying->volume()));
}

void PlayerWindow::stepSpeed(int steps)
{
    nowPlaying->setRate(SpeedMenu::steppedRate(nowPlaying->rate(), steps));
}

bool PlayerWindow::flashStatus(const QString &message, int durationMs)
{
    if (nowPlaying->hasError() || !noticeKey.isEmpty())
        return false;
    showStatusText(message);
    // A passing word, not a failure: it has the notices' colours.
    setFlashLook(true);
    statusFlashTimer.start(durationMs);
    return true;
}

void PlayerWindow::showResumeNotice(qint64 positionMs)
{
    // Clicked, this notice starts over; every other message lets clicks through.
    if (flashStatus(text(QStringLiteral("status.resumed")).arg(clockText(positionMs)), 5000))
        status->setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void PlayerWindow::startOver()
{
    // Before the medium has loaded, the kept position is not applied at all.
    if (resumePositionMs >= 0) {
        resumePositionMs = 0;
        resumeNoticeDue = false;
    } else if (nowPlaying->isSeekable()) {
        nowPlaying->setPosition(0);
    }
    if (!status->testAttribute(Qt::WA_TransparentForMouseEvents))
        hideStatus();
}

void PlayerWindow::updateTime(qint64 positionMs)
{
    const qint64 position = positionMs < 0 ? nowPlaying->position() : positionMs;
    timeLabel->setText(clockText(position) + text(QStringLiteral("time.separator"))
                       + clockText(nowPlaying->duration())
                       + (nowPlaying->rate() == 1.0 ? QString()
                                                    : QStringLiteral(" · ") + SpeedMenu::rateText(nowPlaying->rate())));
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
    const qint64 duration = nowPlaying->duration();
    if (!nowPlaying->isSeekable() || duration <= 0)
        return;
    const qint64 step = qint64(seekSeconds) * 1000;
    const qint64 position = nowPlaying->position();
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
        nowPlaying->setPosition(target);
}

void PlayerWindow::updatePlayButton()
{
    if (nowPlaying->isPlaying())
        setButtonState(playButton, QStringLiteral("pause"), text(QStringLiteral("button.pause")));
    else
        setButtonState(playButton, QStringLiteral("play"), text(QStringLiteral("button.play")));
}

void PlayerWindow::updateVolumeButton()
{
    if (nowPlaying->isMuted())
        setButtonState(volumeButton, QStringLiteral("mute"), text(QStringLiteral("button.unmute")));
    else
        setButtonState(volumeButton, QStringLiteral("volume"), text(QStringLiteral("button.mute")));
}

void PlayerWindow::showPlaybackError()
{
    // A cleared error goes with the entry, whose switch hides the bubble.
    if (!nowPlaying->hasError())
        return;
    noticeKey.clear();
    statusFlashTimer.stop();
    // A container stopped for its own reasons shows nothing of it any more.
    if (nowPlaying->device())
        videoSurface->clearFrame();
    const QString reason =
        nowPlaying->errorKey().isEmpty() ? nowPlaying->errorDetail() : text(nowPlaying->errorKey());
    showStatusText(text(QStringLiteral("status.playbackFailed")).arg(reason));
    updatePlayButton();
}

void PlayerWindow::setFlashLook(bool flash)
{
    if (status->property("flash").toBool() == flash)
        return;
    status->setProperty("flash", flash);
    status->style()->unpolish(status);
    status->style()->polish(status);
}

void PlayerWindow::showStatusText(const QString &message)
{
    setFlashLook(false);
    status->setAttribute(Qt::WA_TransparentForMouseEvents);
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
    noticeKey.clear();
    statusFlashTimer.stop();
    status->hide();
}
