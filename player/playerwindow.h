#pragma once

#include "passphrasememory.h"
#include "playerdevice.h"
#include "vcrypt.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vcrypt {
class ByteSource;
}

class AudioTrackMenu;
class SubtitleMenu;
class Subtitles;
class CinemaBackdrop;
class ControlBarLayout;
class EncryptedDevice;
class PlaylistCardDelegate;
class Playback;
class PlayOrderMenu;
class PlaylistModel;
class SpeedMenu;
class ResumePositions;
class VideoCanvas;
class WindowOutline;
struct ServerLogin;
namespace webdavlisting {
struct Listing;
}
class QAction;
class QFrame;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QListView;
class QMediaPlayer;
class QMenu;
class QMenuBar;
class QMimeData;
class QSettings;
class QSlider;
class QToolButton;
class QVideoFrame;
class QVideoSink;

// The program's only main window. It owns every widget, both media players,
// the decrypting devices, the playlist model, the timers, the settings store and
// the language catalogue. Its implementation is split by concern into the
// playerwindow_*.cpp files; the core lives in playerwindow.cpp.
class PlayerWindow : public QWidget
{
public:
    // An empty path selects the per-user native store; tests pass an INI file.
    explicit PlayerWindow(const QString &settingsPath = QString());
    ~PlayerWindow() override;

    // What plays; everything that shows or drives playback follows it.
    Playback *playback() const { return nowPlaying; }
    // The entries and which of them is current.
    PlaylistModel *playlist() const { return playlistModel; }
    // Shown, unminimised and raised, as the desktop asks.
    void bringToFront();

    // --- core (playerwindow.cpp)
    void resetPlayback();
    // Step one of resetPlayback, shared with playIndex: the preview player
    // loses its source and its device.
    void resetPreview();

    // --- playlist (playerwindow_playlist.cpp)
    void openFiles(const QStringList &paths, bool append);
    // Files from outside a running player (a second start, the media
    // controls, a single container dropped on the video): they join the
    // list and the first of them plays. Held while a job runs, never lost.
    void addAndPlay(const QStringList &paths);
    void playIndex(int index, qint64 positionMs);
    // Whether the file is there and can be opened for reading now.
    static bool isReadableFile(const QString &path);
    void chooseFile();
    // The same dialog, appending what is chosen as a drop on the panel does.
    void addFiles();
    void clearPlaylist();
    // The drop rules; false when the drop carries no local file (ignored).
    bool dropFiles(const QMimeData *mime, const QPoint &globalPos);

    // --- encrypted playback (playerwindow_encrypted.cpp)
    // Opens a new device on the container's bytes with a passphrase.
    using DeviceUnlock = std::function<vcrypt::Result(EncryptedDevice &, const vcrypt::Passphrase &)>;
    // Unlocks from the local file at path.
    static DeviceUnlock fileUnlock(const QString &path);
    // path names the container in the dialog.
    EncryptedDevice *askEncryptedPassword(const QString &path, const DeviceUnlock &unlockDevice);
    static QString encryptedErrorKey(const QString &errorKey);
    // The encrypted branch of playIndex: asks for the passphrase and hands the
    // unlocked device to the player; false when the dialog was cancelled.
    bool loadEncryptedEntry(const QString &path, const DeviceUnlock &unlockDevice);

    // --- playing from a server (playerwindow_remote.cpp)
    // The remote branch of playIndex: reads the start of the location to
    // tell a container, which plays through a device, from plain media,
    // which the backend streams itself; false when nothing plays.
    bool loadRemoteEntry(const QString &location);
    // The container at location, its header read, for a job on it; null,
    // with the failure shown, when the server fails or the file is no
    // container.
    std::unique_ptr<vcrypt::ByteSource> openRemoteContainer(const QString &location);
    // Asks for a location on a server, which joins the playlist and plays.
    void openLocation();
    // Makes a request to the location's server with the login kept for it,
    // asking for one when the server wants it (ServerLoginDialog).
    vcrypt::Result signInTo(const QString &location,
                            const std::function<vcrypt::Result(const ServerLogin &login)> &attempt);
    // Lists a server folder for ServerFolders, signed in.
    vcrypt::Result listServerFolder(const QString &location, webdavlisting::Listing &listing);

    // --- subtitles (playerwindow_subtitles.cpp)
    // "Add subtitle file…": a file dialog, then the file chosen shows.
    void chooseSubtitleFile();
    // The bytes of a subtitle file, a container's decrypted in memory (its
    // passphrase asked unless a known one opens it); nothing when it cannot
    // be read, is too large, or is a container of something else.
    std::optional<QByteArray> readSubtitleFile(const QString &path);
    // The video's context menu.
    void showVideoMenu(const QPoint &pos);
    // Subtitles stay above the floating controls while they show.
    void updateSubtitleInset();

    // --- seek preview (playerwindow_preview.cpp)
    int hoverPosition(int x) const;
    void updatePreviewAt(int x);
    void requestPreviewFrame();

    // --- session (playerwindow_session.cpp)
    void restoreSession();

    // --- transport (playerwindow_transport.cpp)
    void togglePlayback();
    // The playlist's next or previous entry (repeat and shuffle decide), if any.
    void playAdjacent(bool forward);
    // The volume in steps of volumeStep percent, and mute; both are said in
    // the status bubble for a moment.
    void stepVolume(int steps);
    void toggleMute();
    // The next listed speed up or down; the status bubble says it.
    void stepSpeed(int steps);
    // The position, the duration and a speed other than the normal one.
    void updateTime(qint64 positionMs);
    // The status bubble follows the playback error: "status.playbackFailed"
    // with its text.
    void showPlaybackError();
    void showStatusText(const QString &message);

    // --- chrome: widget tree, style, overlays, title bar (playerwindow_chrome.cpp)
    void layoutOverlays();
    // The backdrop's caption: the drop invitation, or the current entry's name.
    void updateBackdropText();
    static QToolButton *makeButton(const QString &iconName, const QString &toolTip, QWidget *parent);

    // --- full screen and the event filter (playerwindow_fullscreen.cpp)
    void revealControls();
    void toggleFullScreen();
    void syncFullScreenUi();
    void updateWindowStateButtons();
    // The guarded blank pointer: at most one override cursor of ours is
    // installed, and it is restored exactly once.
    void blankCursor();
    void restoreCursor();
    // Blanks the pointer in full screen once the controls and the panel are hidden.
    void blankCursorIfIdle();
    // Before a modal dialog or menu: the pointer shows and the full-screen
    // controls stay put while it is open.
    void holdControls();
    // The one way to run a modal dialog or menu: holdControls for the
    // guard's scope, then, in full screen, the controls come back. Reveal
    // shows them; Resume keeps them as they are, the pointer blank over
    // hidden ones, the countdown running again over visible ones.
    class ModalHold
    {
    public:
        enum End { Reveal, Resume };
        explicit ModalHold(PlayerWindow *window, End end = Reveal);
        ~ModalHold();
        ModalHold(const ModalHold &) = delete;
        ModalHold &operator=(const ModalHold &) = delete;

    private:
        PlayerWindow *window;
        End end;
    };
    // Timeout of controlsHideTimer: hides the floating controls in full screen.
    void hideControls();
    // The fade rule of fullScreenButton, run by its timer and on every
    // playback-state change.
    void updateFullScreenButtonFade();
    // playlistAction toggled: remember the choice and show or hide the panel.
    void setPlaylistWanted(bool wanted);
    // Stops previewTimer, hides seekPreviewCard and pauses a playing
    // seekPreviewPlayer (the pointer left the slider, the controls hid); a
    // loaded preview source is let go if the card stays hidden.
    void hideSeekPreview();

    // --- operations (playerwindow_operations.cpp)
    // Encrypts a plain entry or decrypts a container entry into a new file
    // listed right after it.
    void processPlaylistFile(int index, bool encrypt);
    // The passphrase of an operation: a new one for encryption; for
    // decryption one proven on the container, whose stored name is returned.
    // False when cancelled.
    // A container on a server is read through source.
    bool askOperationPassword(const QString &path, bool encrypt, vcrypt::Passphrase &password,
                              QString &originalName, vcrypt::ByteSource *source = nullptr);
    static QString uniqueOutputPath(const QString &directory, const QString &fileName);
    void showOperationError(const QString &message);

    // --- verification (playerwindow_verify.cpp)
    // Authenticates every chunk of a container entry behind the progress
    // dialog, writing nothing, and says whether it is intact.
    void verifyPlaylistFile(int index);

    // --- language (playerwindow_language.cpp)
    // The nine language codes, in the order the settings dialog lists them.
    static QStringList supportedLanguages();
    // The parsed catalogue of a code, or an empty object.
    static QJsonObject languageStrings(const QString &code);
    QString text(const QString &key) const;
    // The text of key in catalogue; the key itself when it has none.
    static QString catalogueText(const QJsonObject &catalogue, const QString &key);
    bool loadLanguage(const QString &code);
    void retranslateUi();

    // --- settings (playerwindow_settings.cpp)
    // The preferences dialog, opened on its basic tab or its playback tab.
    void showSettings(bool basic);
    // Whether operations write their output beside the source file.
    bool saveBesideSource() const;

    // --- help (playerwindow_help.cpp)
    // The user guide, or with about set the about box.
    void showHelp(bool about);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Helpers private to one concern are declared in that concern's block.

    // --- core
    void connectSignals();
    // Stops the main player, detaches and frees its device, blanks the canvas.
    void unloadPlayback();
    // Media-status reactions of the main player.
    void applyResumePosition();
    // An entry without a picture plays over the backdrop instead of black.
    void updateAudioBackdrop();
    void playNextEntry();
    // Before the current entry goes: where it was left is kept for it.
    void leaveCurrentEntry();

    // --- playlist
    // Selects the model's current row in the list, or nothing.
    void showCurrentRow();
    void chooseFiles(bool append);
    void removeEntry(int row);
    void showPlaylistMenu(const QPoint &pos);

    // --- seek preview
    // previewSink's videoFrameChanged: shows a frame close to previewSeekMs.
    void showPreviewFrame(const QVideoFrame &frame);
    // Resizes the card and centres it over previewAnchorX, inside the window.
    void placePreviewCard();
    // Stops seekPreviewPlayer, gives it an empty source, deletes previewDevice
    // and drops the last frame of previewSink.
    void releasePreviewSource();
    // previewIdleTimer's timeout: the loaded source goes, and with it a whole
    // decoder and its frames; the next hover opens the entry afresh.
    void releaseIdlePreview();

    // --- session

    // --- transport
    // Slider range 0 to 0 and the placeholder time, as while nothing is loaded.
    void resetTimeDisplay();
    void hideStatus();
    // Left and Right: a step of seekSeconds, never into the last 5 seconds.
    void seekStep(bool forward);
    void updatePlayButton();
    void updateVolumeButton();
    // Previous and Next are offered while the playlist has such an entry.
    void updateAdjacentButtons();
    // A short-lived message in the status bubble, unless it shows an error
    // or a notice; false when it does.
    bool flashStatus(const QString &message, int durationMs = 1500);
    // "Resumed at" the position, for a few seconds; a click on it starts over.
    void showResumeNotice(qint64 positionMs);
    // Home and the resume notice: back to the beginning.
    void startOver();
    void setFlashLook(bool flash);
    static constexpr int volumeStep = 5;
    // Sizes the status bubble to its message within area, the part of the
    // video that no other overlay needs.
    void placeStatus(const QRect &area);

    // --- chrome
    // The docked playlist panel's width; floating in full screen, the panel
    // is sized by layoutOverlays.
    static constexpr int dockedPlaylistWidth = 282;
    void buildUi();
    void toggleMaximized();
    // The title bar and the window's title name what plays.
    void updateWindowTitle();

    // --- full screen
    // Pointer activity over the video or the button: full opacity, and while
    // playing the fade countdown starts again.
    void fullScreenButtonActivity();
    // Space, F, Escape in full screen, the speed and audio-track keys and
    // the Open sequence, for the window
    // and for the playlist when it has the focus; true when handled.
    bool handlePlaybackKey(QKeyEvent *event);
    // The position slider's own rules of the event filter; true consumes.
    bool filterSliderEvent(QEvent *event);
    // Clicks and double clicks on the video; true consumes.
    bool filterVideoEvent(QEvent *event);

    // --- operations
    // Sets busy for one job on a playlist entry; the guard clears it at its
    // end. The job's dialogs run under a ModalHold declared after it.
    QScopeGuard<std::function<void()>> beginPlaylistJob();
    // Before a job on the entry at index: when it is the current one, its
    // playback lets go of the file; the guard plays it on where it was, if
    // it was playing.
    QScopeGuard<std::function<void()>> releaseForJob(int index);
    // Beside the source, or as answered in the save dialog (always for a
    // container on a server); empty when that dialog was cancelled.
    QString chooseOutputPath(const QString &source, bool encrypt, const QString &originalName);
    // The save dialog, opened on the proposed path; empty when cancelled.
    QString askSavePath(const QString &proposal);
    // Runs the job on the global thread pool behind the progress dialog;
    // a container on a server is read through remote.
    vcrypt::Result runOperation(const QString &source, vcrypt::ByteSource *remote, const QString &output,
                                vcrypt::Passphrase password, bool encrypt);
    // Work for the progress dialog, run on a pool thread with the passphrase
    // handed to it.
    using ProgressJob = std::function<vcrypt::Result(const vcrypt::Passphrase &passphrase,
                                                     const vcrypt::Progress &progress,
                                                     const std::atomic<bool> *cancel)>;
    // The progress dialog titled title, saying activity about file, while
    // job runs; the job takes password over. Cancel also interrupts the
    // source the job reads, if given, which may be waiting on a server.
    vcrypt::Result runBehindProgress(const QString &title, const QString &activity, const QString &file,
                                     vcrypt::Passphrase password, const ProgressJob &job,
                                     vcrypt::ByteSource *source = nullptr);
    // A modal box with one OK button; the message is plain text.
    void showMessage(QMessageBox::Icon icon, const QString &title, const QString &message);
    // Lists a finished output right after the source entry.
    void insertAfterSource(int index, const QString &output);

    // --- verification
    // The default playback password when it opens the container, otherwise
    // the one typed in the passphrase dialog; false when cancelled.
    // A container on a server is read through source.
    bool askVerifyPassword(const QString &path, vcrypt::ByteSource *source, vcrypt::Passphrase &password);

    // --- language

    // The widget tests read the parts below through it; nothing writes them
    // from outside.
    friend class PlayerWindowTestAccess;

    // Members in the order of the window's data model.
    Playback *nowPlaying = nullptr;
    VideoCanvas *videoSurface = nullptr;
    CinemaBackdrop *emptyState = nullptr;
    QLabel *status = nullptr;
    QLabel *playlistNotice = nullptr;
    QFrame *controls = nullptr;
    ControlBarLayout *controlsLayout = nullptr;
    QFrame *titleBar = nullptr;
    QWidget *footerSlot = nullptr;
    WindowOutline *windowOutline = nullptr;
    QLabel *dropTitle = nullptr;
    QLabel *dropHint = nullptr;
    QLabel *playlistTitle = nullptr;
    QLabel *playlistCount = nullptr;
    QLabel *brandLabel = nullptr;
    QToolButton *openButton = nullptr;
    QToolButton *playButton = nullptr;
    QToolButton *stopButton = nullptr;
    QToolButton *previousButton = nullptr;
    QToolButton *nextButton = nullptr;
    QToolButton *fullScreenButton = nullptr;
    QGraphicsOpacityEffect *fullScreenButtonOpacity = nullptr;
    QToolButton *windowCloseButton = nullptr;
    QToolButton *windowMinimizeButton = nullptr;
    QToolButton *windowMaximizeButton = nullptr;
    QSlider *positionSlider = nullptr;
    QFrame *seekPreviewCard = nullptr;
    QLabel *seekPreviewImage = nullptr;
    QLabel *seekPreviewTime = nullptr;
    QMediaPlayer *seekPreviewPlayer = nullptr;
    QVideoSink *previewSink = nullptr;
    QTimer previewTimer;
    // Lets go of the preview's loaded source once the card has been hidden a while.
    QTimer previewIdleTimer;
    QTimer clickTimer;
    QTimer fullScreenButtonFadeTimer;
    QSlider *volumeSlider = nullptr;
    QLabel *timeLabel = nullptr;
    QToolButton *volumeButton = nullptr;
    QTimer controlsHideTimer;
    QTimer noticeTimer;
    // Hides a flashed status message.
    QTimer statusFlashTimer;
    QSettings *settings = nullptr;
    QMenuBar *menuBar = nullptr;
    QMenu *viewMenu = nullptr;
    QMenu *settingsMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QHBoxLayout *contentLayout = nullptr;
    QHBoxLayout *titleBarLayout = nullptr;
    QFrame *playlistPanel = nullptr;
    PlaylistModel *playlistModel = nullptr;
    // Where each entry was left.
    ResumePositions *positions = nullptr;
    QListView *playlistView = nullptr;
    PlaylistCardDelegate *playlistDelegate = nullptr;
    QAction *playlistAction = nullptr;
    PlayOrderMenu *playOrderMenu = nullptr;
    SpeedMenu *speedMenu = nullptr;
    AudioTrackMenu *audioTrackMenu = nullptr;
    Subtitles *subtitles = nullptr;
    SubtitleMenu *subtitleMenu = nullptr;
    QAction *playbackSettingsAction = nullptr;
    QAction *basicSettingsAction = nullptr;
    QAction *instructionsAction = nullptr;
    QAction *aboutAction = nullptr;
    QAction *addToPlaylistAction = nullptr;
    QAction *openLocationAction = nullptr;
    QTranslator qtTranslator;
    QJsonObject strings;
    QString languageCode = QStringLiteral("zh_CN");
    // A notice in the status bubble that is no playback error (a cancelled
    // passphrase dialog), kept so that it follows the language.
    QString noticeKey;
    // Passphrases that opened containers in this sitting.
    PassphraseMemory passphrases;
    PlayerDevice previewDevice;
    qint64 previewTargetMs = -1;
    qint64 previewSeekMs = -1;
    int previewAnchorX = 0;
    bool previewSourceLoaded = false;
    bool sliderPressed = false;
    bool suppressClick = false;
    bool busy = false;
    qint64 resumePositionMs = -1;
    // The resume position was the entry's own, not the session's: its notice shows.
    bool resumeNoticeDue = false;
    int seekSeconds = 30;
    bool resumeEnabled = false;
    bool playlistVisible = true;
    bool playlistFloating = false;
    bool cursorHidden = false;
};
