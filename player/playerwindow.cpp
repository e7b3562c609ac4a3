#include "playerwindow.h"

#include "audiotrackmenu.h"
#include "cinemabackdrop.h"
#include "deviceprobing.h"
#include "encrypteddevice.h"
#include "freedmemory.h"
#include "ownerfile.h"
#include "playback.h"
#include "playlistmodel.h"
#include "speedmenu.h"
#include "subtitlemenu.h"
#include "subtitles.h"
#include "resumepositions.h"
#include "videocanvas.h"
#include "windowoutline.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QSettings>
#include <QShortcut>
#include <QSlider>
#include <QToolButton>
#include <QVideoSink>

#include <climits>

PlayerWindow::PlayerWindow(const QString &settingsPath)
{
    // Before the canvas: its video sink brings up the media backend.
    limitDeviceProbing();
    setObjectName(QStringLiteral("playerWindow"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(1160, 720);
    setMinimumSize(520, 320);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);

    videoSurface = new VideoCanvas(this);

    settings = settingsPath.isEmpty()
        ? new QSettings(QStringLiteral("Cinevault"), QStringLiteral("Cinevault"), this)
        : new QSettings(settingsPath, QSettings::IniFormat, this);
    // Before anything is written: the session keys list private containers.
    keepOwnerOnly(settings->fileName());

    loadLanguage(settings->value(QStringLiteral("view/language"), QStringLiteral("zh_CN")).toString());
    setWindowTitle(text(QStringLiteral("app.title")));

    resumeEnabled = settings->value(QStringLiteral("playback/resumeEnabled"), false).toBool();
    seekSeconds = qBound(1, settings->value(QStringLiteral("playback/seekSeconds"), 30).toInt(), 600);
    passphrases.setEnabled(settings->value(QStringLiteral("playback/rememberPassphrases"), true).toBool());
    playlistVisible = settings->value(QStringLiteral("view/playlistVisible"), true).toBool();

    nowPlaying = new Playback(this);
    nowPlaying->setVideoSink(videoSurface->videoSink());
    subtitles = new Subtitles(nowPlaying, videoSurface->videoSink(),
                              [this](const QString &path) { return readSubtitleFile(path); }, this);

    buildUi();
    positions = new ResumePositions(settings, this);
    playlistModel->setPositions(positions);
    // The play order as it was left; anything else stored is no mode.
    const int repeat = settings->value(QStringLiteral("playback/repeat"), 0).toInt();
    if (repeat == int(PlaylistModel::Repeat::One) || repeat == int(PlaylistModel::Repeat::All))
        playlistModel->setRepeat(PlaylistModel::Repeat(repeat));
    playlistModel->setShuffle(settings->value(QStringLiteral("playback/shuffle"), false).toBool());

    volumeSlider->setValue(nowPlaying->volume());

    // The preview player has no audio output: it stays silent.
    seekPreviewPlayer = new QMediaPlayer(this);
    seekPreviewPlayer->setObjectName(QStringLiteral("seekPreviewPlayer"));
    previewSink = new QVideoSink(seekPreviewPlayer);
    seekPreviewPlayer->setVideoSink(previewSink);
    previewDevice.setPlayer(seekPreviewPlayer);

    previewTimer.setSingleShot(true);
    previewTimer.setInterval(180);
    // Long enough that pointing back at the slider soon after finds the
    // preview still loaded.
    previewIdleTimer.setSingleShot(true);
    previewIdleTimer.setInterval(5000);
    connectSignals();

    // Drops land anywhere and mouse moves reach the event filter without a
    // pressed button; only the outline painted on top refuses drops.
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        widget->setAcceptDrops(true);
        widget->setAttribute(Qt::WA_MouseTracking);
    }
    windowOutline->setAcceptDrops(false);
    QCoreApplication::instance()->installEventFilter(this);

    retranslateUi();
    updateAdjacentButtons();
    if (resumeEnabled)
        restoreSession();
    QTimer::singleShot(0, this, &PlayerWindow::layoutOverlays);
    // The window's own keys (volume on Up and Down among them) work from the
    // start; the list takes the arrows once it is clicked.
    setFocus(Qt::OtherFocusReason);
}

PlayerWindow::~PlayerWindow()
{
    // Child widgets are torn down after this body; their events must not reach
    // a half-destroyed window.
    QCoreApplication::instance()->removeEventFilter(this);

    seekPreviewPlayer->disconnect(this);
    previewDevice.deletePlayer();
    seekPreviewPlayer = nullptr;
    previewSink = nullptr;
    nowPlaying->disconnect(this);
    delete nowPlaying;
    nowPlaying = nullptr;

    restoreCursor();
    QCoreApplication::removeTranslator(&qtTranslator);
}

void PlayerWindow::connectSignals()
{
    connect(basicSettingsAction, &QAction::triggered, this, [this] { showSettings(true); });
    connect(playbackSettingsAction, &QAction::triggered, this, [this] { showSettings(false); });
    connect(instructionsAction, &QAction::triggered, this, [this] { showHelp(false); });
    connect(aboutAction, &QAction::triggered, this, [this] { showHelp(true); });
    connect(windowCloseButton, &QToolButton::clicked, this, &QWidget::close);
    connect(windowMinimizeButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(windowMaximizeButton, &QToolButton::clicked, this, &PlayerWindow::toggleMaximized);

    const auto refreshCount = [this] {
        playlistCount->setText(QStringLiteral("%1").arg(playlistModel->rowCount(), 2, 10, QLatin1Char('0')));
    };
    connect(playlistModel, &QAbstractItemModel::rowsInserted, playlistCount, refreshCount);
    connect(playlistModel, &QAbstractItemModel::rowsRemoved, playlistCount, refreshCount);
    connect(playlistModel, &QAbstractItemModel::modelReset, playlistCount, refreshCount);
    connect(playlistModel, &QAbstractItemModel::rowsInserted, this, &PlayerWindow::updateAdjacentButtons);
    connect(playlistModel, &QAbstractItemModel::rowsRemoved, this, &PlayerWindow::updateAdjacentButtons);
    connect(playlistModel, &QAbstractItemModel::modelReset, this, &PlayerWindow::updateAdjacentButtons);
    connect(playlistModel, &PlaylistModel::currentRowChanged, this, &PlayerWindow::showCurrentRow);
    connect(playlistView, &QListView::customContextMenuRequested, this, &PlayerWindow::showPlaylistMenu);
    connect(addToPlaylistAction, &QAction::triggered, this, &PlayerWindow::addFiles);
    connect(openLocationAction, &QAction::triggered, this, &PlayerWindow::openLocation);
    connect(playlistAction, &QAction::toggled, this, &PlayerWindow::setPlaylistWanted);
    connect(playlistView, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { playIndex(index.row(), -1); });
    connect(&noticeTimer, &QTimer::timeout, playlistNotice, &QWidget::hide);
    statusFlashTimer.setSingleShot(true);
    connect(&statusFlashTimer, &QTimer::timeout, status, &QWidget::hide);
    connect(&fullScreenButtonFadeTimer, &QTimer::timeout, this, &PlayerWindow::updateFullScreenButtonFade);

    connect(&previewTimer, &QTimer::timeout, this, &PlayerWindow::requestPreviewFrame);
    connect(&previewIdleTimer, &QTimer::timeout, this, &PlayerWindow::releaseIdlePreview);
    // A freshly loaded device source still has reads in flight that the
    // backend would mix up with a seek made at once; the request waits for
    // the rest delay.
    connect(seekPreviewPlayer, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::LoadedMedia && previewTargetMs >= 0)
            previewTimer.start();
    });
    // The backend drops seeks until it knows the medium can seek; the first
    // request after loading is repeated then.
    connect(seekPreviewPlayer, &QMediaPlayer::seekableChanged, this, [this](bool seekable) {
        if (seekable && previewTargetMs >= 0)
            requestPreviewFrame();
    });
    connect(previewSink, &QVideoSink::videoFrameChanged, this, &PlayerWindow::showPreviewFrame);
    connect(openButton, &QToolButton::clicked, this, &PlayerWindow::chooseFile);
    connect(playButton, &QToolButton::clicked, this, &PlayerWindow::togglePlayback);
    connect(stopButton, &QToolButton::clicked, nowPlaying, &Playback::stop);
    connect(previousButton, &QToolButton::clicked, this, [this] { playAdjacent(false); });
    connect(nextButton, &QToolButton::clicked, this, [this] { playAdjacent(true); });
    connect(playlistModel, &PlaylistModel::currentRowChanged, this, &PlayerWindow::updateAdjacentButtons);
    connect(playlistModel, &PlaylistModel::repeatChanged, this, [this](PlaylistModel::Repeat repeat) {
        settings->setValue(QStringLiteral("playback/repeat"), int(repeat));
        updateAdjacentButtons();
    });
    connect(playlistModel, &PlaylistModel::shuffleChanged, this, [this](bool shuffle) {
        settings->setValue(QStringLiteral("playback/shuffle"), shuffle);
        updateAdjacentButtons();
    });
    connect(fullScreenButton, &QToolButton::clicked, this, &PlayerWindow::toggleFullScreen);
    connect(volumeButton, &QToolButton::clicked, this, &PlayerWindow::toggleMute);
    connect(nowPlaying, &Playback::mutedChanged, this, &PlayerWindow::updateVolumeButton);
    connect(nowPlaying, &Playback::rateChanged, this, [this](double rate) {
        flashStatus(text(QStringLiteral("status.speed")).arg(SpeedMenu::rateText(rate)));
        if (playlistModel->currentRow() >= 0)
            updateTime(-1);
    });
    connect(audioTrackMenu, &AudioTrackMenu::trackChosen, this,
            [this](const QString &name) { flashStatus(text(QStringLiteral("status.audioTrack")).arg(name)); });
    connect(subtitleMenu, &SubtitleMenu::chosen, this,
            [this](const QString &name) { flashStatus(text(QStringLiteral("status.subtitles")).arg(name)); });
    connect(subtitleMenu, &SubtitleMenu::addFileRequested, this, &PlayerWindow::chooseSubtitleFile);
    connect(subtitleMenu, &SubtitleMenu::fileUnreadable, this,
            [this] { flashStatus(text(QStringLiteral("status.subtitleUnreadable"))); });
    connect(subtitles, &Subtitles::textChanged, videoSurface, &VideoCanvas::setSubtitleText);
    connect(subtitles, &Subtitles::assScriptChanged, videoSurface, &VideoCanvas::setAssScript);
    connect(nowPlaying, &Playback::positionChanged, videoSurface, &VideoCanvas::setSubtitleTime);
    videoSurface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(videoSurface, &QWidget::customContextMenuRequested, this, &PlayerWindow::showVideoMenu);
    // Moving the slider always unmutes, as every volume change does.
    connect(volumeSlider, &QSlider::valueChanged, nowPlaying, &Playback::setVolume);
    connect(nowPlaying, &Playback::volumeChanged, volumeSlider, [this](int volume) {
        const QSignalBlocker blocker(volumeSlider);
        volumeSlider->setValue(volume);
    });
    auto *seekBack = new QShortcut(QKeySequence(Qt::Key_Left), this);
    seekBack->setContext(Qt::WindowShortcut);
    connect(seekBack, &QShortcut::activated, this, [this] { seekStep(false); });
    auto *seekForward = new QShortcut(QKeySequence(Qt::Key_Right), this);
    seekForward->setContext(Qt::WindowShortcut);
    connect(seekForward, &QShortcut::activated, this, [this] { seekStep(true); });
    connect(positionSlider, &QSlider::sliderMoved, this, [this](int value) { updateTime(value); });
    connect(positionSlider, &QSlider::sliderReleased, this,
            [this] { nowPlaying->setPosition(positionSlider->value()); });
    connect(positionSlider, &QSlider::valueChanged, this, [this](int value) {
        // Clicks on the groove and keyboard steps; the player's own updates
        // arrive with signals blocked.
        if (!positionSlider->isSliderDown() && nowPlaying->duration() > 0)
            nowPlaying->setPosition(value);
    });
    connect(nowPlaying, &Playback::durationChanged, this, [this](qint64 duration) {
        {
            const QSignalBlocker blocker(positionSlider);
            positionSlider->setRange(0, int(qBound(qint64(0), duration, qint64(INT_MAX))));
        }
        updateTime(-1);
    });
    connect(nowPlaying, &Playback::positionChanged, this, [this](qint64 position) {
        // While the handle is held it follows the user, not the player.
        if (positionSlider->isSliderDown())
            return;
        {
            const QSignalBlocker blocker(positionSlider);
            positionSlider->setValue(int(qMin<qint64>(position, positionSlider->maximum())));
        }
        updateTime(-1);
    });
    connect(nowPlaying, &Playback::stateChanged, this, [this] {
        updatePlayButton();
        updateFullScreenButtonFade();
        emptyState->setPlaySymbolShown(!nowPlaying->isPlaying());
    });
    connect(nowPlaying, &Playback::errorChanged, this, &PlayerWindow::showPlaybackError);
    connect(nowPlaying, &Playback::mediaChanged, this, &PlayerWindow::updateWindowTitle);
    connect(nowPlaying, &Playback::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        updateAudioBackdrop();
        if (s == QMediaPlayer::LoadedMedia) {
            applyResumePosition();
            // What finding and opening the medium took is free by now.
            returnFreedMemorySoon(this);
        } else if (s == QMediaPlayer::EndOfMedia)
            playNextEntry();
    });
    connect(nowPlaying, &Playback::hasVideoChanged, this, &PlayerWindow::updateAudioBackdrop);
    connect(nowPlaying, &Playback::seekableChanged, this, [this](bool seekable) {
        if (seekable)
            applyResumePosition();
    });

    controlsHideTimer.setSingleShot(true);
    controlsHideTimer.setInterval(2400);
    connect(&controlsHideTimer, &QTimer::timeout, this, &PlayerWindow::hideControls);
    clickTimer.setSingleShot(true);
    clickTimer.setInterval(QApplication::doubleClickInterval());
    connect(&clickTimer, &QTimer::timeout, this, [this] {
        if (playlistModel->currentRow() >= 0)
            togglePlayback();
    });
}

void PlayerWindow::resetPreview()
{
    hideSeekPreview();
    previewTargetMs = -1;
    previewSeekMs = -1;
    seekPreviewImage->clear();
    seekPreviewImage->hide();
    releasePreviewSource();
}

void PlayerWindow::unloadPlayback()
{
    nowPlaying->unload();
    videoSurface->clearFrame();
}

void PlayerWindow::resetPlayback()
{
    clickTimer.stop();
    resetPreview();
    noticeTimer.stop();
    playlistNotice->hide();
    leaveCurrentEntry();
    resumePositionMs = -1;
    playlistModel->setCurrentRow(-1);
    unloadPlayback();
    hideStatus();
    showCurrentRow();
    resetTimeDisplay();
    emptyState->show();
    layoutOverlays();
    // Both pipelines are gone with their frames.
    returnFreedMemorySoon(this);
}

void PlayerWindow::updateAudioBackdrop()
{
    // Nothing loaded is resetPlayback's empty state; a switch in progress
    // decides once its medium has loaded.
    if (playlistModel->currentRow() < 0 || busy)
        return;
    const QMediaPlayer::MediaStatus s = nowPlaying->mediaStatus();
    const bool loaded = s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferingMedia
        || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::EndOfMedia;
    const bool audioOnly = loaded && !nowPlaying->hasVideo();
    if (audioOnly == !emptyState->isHidden())
        return;
    emptyState->setVisible(audioOnly);
    layoutOverlays();
}

void PlayerWindow::applyResumePosition()
{
    // Stopping the previous entry during a switch reports LoadedMedia for that
    // entry; the resume position belongs to the one being loaded.
    if (resumePositionMs < 0 || busy)
        return;
    // Backends drop a seek made while the medium is still loading, even one
    // they already call seekable (FFmpeg's does); LoadedMedia brings us back.
    const QMediaPlayer::MediaStatus s = nowPlaying->mediaStatus();
    if (s == QMediaPlayer::NoMedia || s == QMediaPlayer::LoadingMedia)
        return;
    // GStreamer's ignores seeks until the paused pipeline reports that it can
    // seek; seekableChanged brings us back here then.
    if (!nowPlaying->isSeekable()) {
        nowPlaying->pause();
        return;
    }
    // Never resume closer than one second to the end.
    const qint64 duration = nowPlaying->duration();
    const qint64 last = duration > 1000 ? duration - 1000 : 0;
    const qint64 target = qBound(qint64(0), resumePositionMs, last);
    nowPlaying->setPosition(target);
    resumePositionMs = -1;
    nowPlaying->play();
    if (resumeNoticeDue)
        showResumeNotice(target);
    resumeNoticeDue = false;
}

void PlayerWindow::leaveCurrentEntry()
{
    // A position still to be applied is not where the entry was left, nor is
    // anything of one that failed to play.
    if (resumePositionMs < 0 && !nowPlaying->hasError())
        positions->leave(nowPlaying->position(), nowPlaying->duration());
    else
        positions->follow(QString());
}

void PlayerWindow::playNextEntry()
{
    // After the last entry, unless the list repeats, the player stays at the end.
    const int next = playlistModel->rowAfterEnd();
    if (next < 0)
        return;
    // The same entry again starts over without loading it (and asking for
    // its passphrase) anew.
    if (next == playlistModel->currentRow() && nowPlaying->hasSource()) {
        nowPlaying->setPosition(0);
        nowPlaying->play();
        return;
    }
    playIndex(next, -1);
}
