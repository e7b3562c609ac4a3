// Full screen, the auto-hiding controls, the blank pointer, the fading
// full-screen button, the window's keys and its event filter.
#include "playerwindow.h"

#include "audiotrackmenu.h"
#include "playlistmodel.h"
#include "subtitlemenu.h"
#include "videocanvas.h"
#include "widgettext.h"
#include "windowoutline.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDropEvent>
#include <QFileOpenEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include "playback.h"
#include <QSettings>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

namespace {

// Faded, the button is still faintly visible, and opacity does not affect clicks, so it can be
// used without waking it first.
constexpr qreal fadedOpacity = 0.28;

// Valid only for mouse press, move and release events. An Enter event is of another class, so
// filterSliderEvent takes the pointer position from QCursor there.
int eventColumn(QEvent *event)
{
    return qRound(static_cast<QMouseEvent *>(event)->position().x());
}

// Tells which button caused a press, release or double click. A move reports no button here, so it
// cannot be used to detect dragging.
bool isLeftButton(QEvent *event)
{
    return static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
}

// eventFilter passes drops on widgets and on the native window alike, and each gives its position
// relative to itself. The receiver must be one of the two, as the cast is unchecked.
QPoint globalDropPoint(QObject *receiver, const QDropEvent *drop)
{
    if (receiver->isWidgetType())
        return static_cast<QWidget *>(receiver)->mapToGlobal(drop->position()).toPoint();
    return static_cast<QWindow *>(receiver)->mapToGlobal(drop->position().toPoint());
}

} // namespace

// Qt keeps override cursors on a stack. The flag allows one entry at a time, so a single
// restoreCursor is enough however often this was called.
void PlayerWindow::blankCursor()
{
    if (cursorHidden)
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    cursorHidden = true;
}

void PlayerWindow::restoreCursor()
{
    if (!cursorHidden)
        return;
    QGuiApplication::restoreOverrideCursor();
    cursorHidden = false;
}

// Used when the window or the application becomes active again: the pointer disappears only if
// full screen shows neither the bar nor the panel, the same state hideControls leaves behind.
void PlayerWindow::blankCursorIfIdle()
{
    if (isFullScreen() && !controls->isVisible() && !playlistPanel->isVisible())
        blankCursor();
}

void PlayerWindow::holdControls()
{
    controlsHideTimer.stop();
    restoreCursor();
}

// Keeps the controls and the pointer in place for as long as the object lives, so a dialog's scope
// sets the duration. It keeps a plain pointer, so the window has to outlive it.
PlayerWindow::ModalHold::ModalHold(PlayerWindow *window, End end)
    : window(window)
    , end(end)
{
    window->holdControls();
}

PlayerWindow::ModalHold::~ModalHold()
{
    // Outside full screen nothing hides by itself, so there is nothing to resume.
    if (!window->isFullScreen())
        return;
    // Reveal brings the controls up anew. Otherwise the earlier state resumes: a hidden bar gets
    // its blank pointer back, and a visible one starts its countdown to hiding again.
    if (end == Reveal)
        window->revealControls();
    else if (window->controls->isHidden())
        window->blankCursor();
    else
        window->controlsHideTimer.start();
}

void PlayerWindow::hideSeekPreview()
{
    previewTimer.stop();
    seekPreviewCard->hide();
    // Pausing keeps the source loaded, so the next hover can reuse it; previewIdleTimer starts
    // counting from here as long as a source is loaded.
    if (seekPreviewPlayer && seekPreviewPlayer->playbackState() == QMediaPlayer::PlayingState)
        seekPreviewPlayer->pause();
    if (previewSourceLoaded)
        previewIdleTimer.start();
}

void PlayerWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    // The state change event leads to the same call through changeEvent, so syncFullScreenUi has
    // to bear being run twice for one switch.
    syncFullScreenUi();
}

// Brings every widget in line with the window's present state, whatever the previous one was.
// playlistFloating records whether the panel has left the layout, so repeated calls neither remove
// nor add it twice.
void PlayerWindow::syncFullScreenUi()
{
    const bool full = isFullScreen();
    if (full && !playlistFloating) {
        // The panel is already a child of the window; leaving the layout
        // makes it float over the video.
        playlistPanel->hide();
        contentLayout->removeWidget(playlistPanel);
        playlistFloating = true;
    } else if (!full && playlistFloating) {
        playlistPanel->hide();
        // layoutOverlays has fixed the floating panel at 180 to 280 pixels, so the docked width is
        // restored before the layout takes it back. Being added last puts it to the right of the
        // video again.
        playlistPanel->setFixedWidth(dockedPlaylistWidth);
        contentLayout->addWidget(playlistPanel, 0);
        playlistFloating = false;
    }
    if (full || isMaximized())
        layout()->setContentsMargins(0, 0, 0, 0);
    else
        layout()->setContentsMargins(1, 7, 1, 1);
    // With title bar and footer hidden and the margins at 0, the layout gives the video the whole
    // window.
    titleBar->setVisible(!full);
    footerSlot->setVisible(!full);

    updateWindowStateButtons();

    // The floating bar leaves out only the open button; the volume stays.
    openButton->setVisible(!full);
    controls->setVisible(!full);
    // A countdown begun before the switch must not run on into the new state.
    controlsHideTimer.stop();
    if (full) {
        playlistPanel->hide();
        fullScreenButton->hide();
        blankCursor();
    } else {
        // Docked, the panel simply follows the user's choice; in full screen it waits for
        // revealControls.
        playlistPanel->setVisible(playlistVisible);
        fullScreenButton->show();
        restoreCursor();
    }

    // paintEvent fills a different shape in each state, so the background has to be repainted.
    update();
    windowOutline->update();
    layoutOverlays();
    // Once more after Qt has applied the new geometry.
    QTimer::singleShot(0, this, &PlayerWindow::layoutOverlays);
}

void PlayerWindow::updateWindowStateButtons()
{
    // The dot has no icon, so only its tooltip and accessible name change, while the full-screen
    // button swaps its icon too.
    setTipAndName(windowMaximizeButton,
                  text(isMaximized() ? QStringLiteral("window.restore") : QStringLiteral("window.maximize")));
    if (isFullScreen())
        setButtonState(fullScreenButton, QStringLiteral("restore"), text(QStringLiteral("button.restore")));
    else
        setButtonState(fullScreenButton, QStringLiteral("fullscreen"), text(QStringLiteral("button.fullscreen")));
}

// Called for each mouse move in full screen, so it has to be cheap to repeat: it shows only what
// is hidden, and each call starts the countdown from the beginning. The panel is shown before
// layoutOverlays, which checks its visibility to place the full-screen button beside it.
void PlayerWindow::revealControls()
{
    restoreCursor();
    if (controls->isHidden())
        controls->show();
    if (isFullScreen()) {
        if (playlistVisible && playlistPanel->isHidden())
            playlistPanel->show();
        if (fullScreenButton->isHidden())
            fullScreenButton->show();
    }
    controls->raise();
    if (playlistPanel->isVisible())
        playlistPanel->raise();
    fullScreenButton->raise();
    layoutOverlays();
    controlsHideTimer.start();
}

void PlayerWindow::hideControls()
{
    // The controls never hide while a slider is being dragged.
    if (positionSlider->isSliderDown() || volumeSlider->isSliderDown()) {
        // Tries again after another interval, so the bar does hide some time after the slider is
        // let go.
        controlsHideTimer.start();
        return;
    }
    if (!isFullScreen())
        return;
    // The preview card belongs to the window, not to the bar, and would otherwise stay over the
    // video alone.
    hideSeekPreview();
    controls->hide();
    updateSubtitleInset();
    // playlistVisible keeps its value, so the next reveal brings the panel back.
    playlistPanel->hide();
    fullScreenButton->hide();
    blankCursor();
}

// Records the wish separately from what is on screen and stores it in the settings at once.
void PlayerWindow::setPlaylistWanted(bool wanted)
{
    playlistVisible = wanted;
    settings->setValue(QStringLiteral("view/playlistVisible"), wanted);
    // In full screen a wanted panel appears with the next reveal.
    if (!isFullScreen())
        playlistPanel->setVisible(wanted);
    else if (!wanted)
        playlistPanel->hide();
    layoutOverlays();
}

void PlayerWindow::fullScreenButtonActivity()
{
    fullScreenButtonOpacity->setOpacity(1.0);
    // Paused or stopped, the timer is not started, as the button stays fully visible then.
    if (nowPlaying && nowPlaying->isPlaying())
        fullScreenButtonFadeTimer.start();
}

void PlayerWindow::updateFullScreenButtonFade()
{
    if (!nowPlaying || !nowPlaying->isPlaying()) {
        fullScreenButtonOpacity->setOpacity(1.0);
        return;
    }
    const bool hovered = fullScreenButton->testAttribute(Qt::WA_UnderMouse);
    if (!hovered && !fullScreenButtonFadeTimer.isActive()) {
        fullScreenButtonOpacity->setOpacity(fadedOpacity);
        return;
    }
    fullScreenButtonOpacity->setOpacity(1.0);
    // A pointer resting on the button keeps it bright: with the 1600 milliseconds over, the timer
    // is started again, and the button can fade only once the pointer has left and that run has
    // ended.
    if (hovered && !fullScreenButtonFadeTimer.isActive())
        fullScreenButtonFadeTimer.start();
}

// Shared by the window's own key handler and by eventFilter for keys typed in the playlist. True
// means the key was used; on false the caller passes it on.
bool PlayerWindow::handlePlaybackKey(QKeyEvent *event)
{
    // Key codes are compared without regard to modifiers: Shift+F is F.
    switch (event->key()) {
    case Qt::Key_Escape:
        if (!isFullScreen())
            return false;
        // Needs no explicit sync, as changeEvent reacts to the new state.
        showNormal();
        return true;
    case Qt::Key_F:
        toggleFullScreen();
        return true;
    case Qt::Key_Space:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaTogglePlayPause:
        togglePlayback();
        return true;
    case Qt::Key_MediaStop:
        nowPlaying->stop();
        return true;
    case Qt::Key_N:
    case Qt::Key_MediaNext:
        playAdjacent(true);
        return true;
    case Qt::Key_P:
    case Qt::Key_MediaPrevious:
        playAdjacent(false);
        return true;
    case Qt::Key_M:
        toggleMute();
        return true;
    case Qt::Key_BracketLeft:
    case Qt::Key_BracketRight:
        stepSpeed(event->key() == Qt::Key_BracketRight ? 1 : -1);
        return true;
    case Qt::Key_Backspace:
        nowPlaying->setRate(1.0);
        return true;
    case Qt::Key_A:
        audioTrackMenu->cycle();
        return true;
    case Qt::Key_V:
        subtitleMenu->cycle();
        return true;
    default:
        // The shortcut for opening differs by platform and includes a modifier, so it is matched
        // as a key sequence and not by its key code.
        if (event->matches(QKeySequence::Open)) {
            chooseFile();
            return true;
        }
        return false;
    }
}

void PlayerWindow::keyPressEvent(QKeyEvent *event)
{
    if (handlePlaybackKey(event))
        return;
    // Up and Down move through the playlist while it has the focus; here
    // they change the volume.
    // Home, too, is the list's own key while it has the focus.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)
        stepVolume(event->key() == Qt::Key_Up ? 1 : -1);
    else if (event->key() == Qt::Key_Home)
        startOver();
    else
        QWidget::keyPressEvent(event);
}

// Returning true keeps the event from the slider. The flag sliderPressed is set only by a left
// press here and spans the drag, so moves and releases without such a press go to the slider as
// usual.
bool PlayerWindow::filterSliderEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return true;
    case QEvent::Leave:
    case QEvent::Hide:
        hideSeekPreview();
        return false;
    case QEvent::Enter:
        updatePreviewAt(positionSlider->mapFromGlobal(QCursor::pos()).x());
        return false;
    case QEvent::MouseButtonPress:
        if (!isLeftButton(event) || positionSlider->maximum() <= 0)
            return false;
        // The handle jumps to the pressed point; being down, the slider only
        // moves the time label until the release seeks.
        sliderPressed = true;
        positionSlider->setSliderDown(true);
        positionSlider->setSliderPosition(hoverPosition(eventColumn(event)));
        updatePreviewAt(eventColumn(event));
        // Consumed, since the slider's own handling of a press on the groove would move it by a
        // page step.
        return true;
    case QEvent::MouseMove:
        if (sliderPressed)
            positionSlider->setSliderPosition(hoverPosition(eventColumn(event)));
        updatePreviewAt(eventColumn(event));
        return sliderPressed;
    case QEvent::MouseButtonRelease:
        if (!isLeftButton(event) || !sliderPressed)
            return false;
        // The last position is set while the slider is still down, so that the release signal sent
        // by setSliderDown(false) finds it at the point where the button was let go.
        positionSlider->setSliderPosition(hoverPosition(eventColumn(event)));
        positionSlider->setSliderDown(false);
        sliderPressed = false;
        updatePreviewAt(eventColumn(event));
        return true;
    default:
        return false;
    }
}

// A single click waits on clickTimer so that a double click can still cancel it. The sequence is
// press, release (timer starts), double click (timer stops, suppressClick is set), release (the
// flag is cleared and nothing starts).
bool PlayerWindow::filterVideoEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        if (!isLeftButton(event))
            return false;
        // A double click switches full screen without touching playback.
        clickTimer.stop();
        suppressClick = true;
        toggleFullScreen();
        return true;
    case QEvent::MouseButtonPress:
        // Not consumed, so a press near the edge can still resize.
        if (isLeftButton(event))
            suppressClick = false;
        return false;
    case QEvent::MouseButtonRelease:
        if (!isLeftButton(event))
            return false;
        if (suppressClick)
            suppressClick = false;
        else if (playlistModel->currentRow() >= 0)
            clickTimer.start();
        return true;
    case QEvent::MouseMove:
    case QEvent::Enter:
        fullScreenButtonActivity();
        return false;
    case QEvent::Resize:
        layoutOverlays();
        return false;
    default:
        return false;
    }
}

bool PlayerWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Events of the application object concern no widget and are dealt with before the check for
    // this window.
    if (watched == QCoreApplication::instance()) {
        switch (type) {
        case QEvent::ApplicationDeactivate:
            restoreCursor();
            return false;
        case QEvent::ApplicationActivate:
            blankCursorIfIdle();
            return false;
        case QEvent::FileOpen:
            openFiles({static_cast<QFileOpenEvent *>(event)->file()}, false);
            return true;
        default:
            return false;
        }
    }

    // Dialogs and open menus are windows of their own, so their events pass through untouched; the
    // native window handle counts as part of this one.
    const bool inScope = watched->isWidgetType()
                             ? static_cast<QWidget *>(watched)->window() == this
                             : watched == windowHandle();
    if (!inScope)
        return QWidget::eventFilter(watched, event);

    // When the helper returns false the event goes on through the tests below, so a plain move
    // over the slider still reveals the controls.
    if (watched == positionSlider && filterSliderEvent(event))
        return true;
    // A double-clicked entry leaves the focus in the list, which would take
    // Space and F for selection and search; the arrows are window shortcuts.
    if (type == QEvent::KeyPress && watched == playlistView && handlePlaybackKey(static_cast<QKeyEvent *>(event)))
        return true;
    // Only the bar itself and the caption start a move; the dots and the menus are other objects
    // and keep their clicks. If the platform refuses the move, the press goes on.
    if (type == QEvent::MouseButtonPress && (watched == titleBar || watched == brandLabel) && isLeftButton(event)
        && windowHandle() && windowHandle()->startSystemMove())
        return true;
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
        if (isFullScreen())
            revealControls();
        // Any drag is accepted at this stage; whether its content is usable is decided by
        // dropFiles on the drop. The cast fits both types, as QDragEnterEvent derives from
        // QDragMoveEvent.
        static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
        return true;
    }
    if (type == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        if (dropFiles(drop->mimeData(), globalDropPoint(watched, drop)))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    if (watched == videoSurface && filterVideoEvent(event))
        return true;
    // Only the resume notice takes clicks; the press must not move the window.
    if (watched == status && !status->testAttribute(Qt::WA_TransparentForMouseEvents)
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && isLeftButton(event)) {
        // Acts on the release, like a button; the press is only swallowed.
        if (type == QEvent::MouseButtonRelease)
            startOver();
        return true;
    }
    if (watched == fullScreenButton && (type == QEvent::MouseMove || type == QEvent::Enter))
        fullScreenButtonActivity();
    if ((watched == this || watched == titleBar) && type == QEvent::Resize)
        layoutOverlays();
    // The window's layout places the footer last, after the window, the title
    // bar and the video have had their resize events: the docked bar, which
    // lies over the footer, follows the footer's own move and resize.
    if (watched == footerSlot && (type == QEvent::Move || type == QEvent::Resize))
        layoutOverlays();
    // Stands last, so a move that was consumed above does not get here. During a slider drag that
    // is the case, and hideControls keeps the bar visible instead.
    if (type == QEvent::MouseMove && isFullScreen())
        revealControls();
    return QWidget::eventFilter(watched, event);
}
