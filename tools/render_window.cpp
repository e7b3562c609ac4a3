// Renders the player window to PNG files without a display: the empty state,
// a playlist of plain and encrypted entries with one clip playing, the status
// bubble of a media error, full screen with the controls revealed, and the
// dialogs (passphrase, operation passphrase, progress, warning, settings and
// its language list, user guide, about, open), in English, Arabic and Japanese.
//   cinevault-render [OUTPUT_DIRECTORY]
// Needs ffmpeg for the generated clip. Prints how long the first frame took.
#include "cryptoprogressdialog.h"
#include "dialoglook.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "vcrypt.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

namespace {

// One stream shared by all messages; they end in Qt::endl, which also flushes, so progress shows
// at once.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Polls condition while running the event loop, because playback and painting advance only when
// events are handled. The condition is called many times and must have no side effects. It is
// evaluated once more at the end, so one that comes true during the last pass still counts.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // With no events pending processEvents returns at once; the pause keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
    return condition();
}

// The condition is never true, so this always spends the full 300 ms handling events, which gives
// layouts and repaints time to finish before a picture is taken.
void settle()
{
    waitFor([] { return false; }, 300);
}

// The widget paints itself into a pixmap, so no visible screen is needed. A failure is reported
// and returned, and the callers go on with the next picture.
bool save(QWidget *window, const QString &directory, const QString &name)
{
    const QString path = QDir(directory).filePath(name + QStringLiteral(".png"));
    const bool ok = window->grab().save(path, "PNG");
    out() << (ok ? "wrote " : "cannot write ") << path << Qt::endl;
    return ok;
}

// The media used by every picture, made once in a temporary folder.
struct Media
{
    // The order matters: 0 is the clip, 1 and 2 its copies, 3 and 4 the encrypted files, 5 the
    // damaged one. renderDialogs picks entry 3 by number to get an encrypted file.
    QStringList entries;
    QString playing;
    QString damaged;
};

// A calm, slowly drifting colour field with a tone: the picture the README
// shows, made by ffmpeg's lavfi sources.
QString makeClip(const QString &path)
{
    // Returns the path, or an empty string when ffmpeg cannot start, fails or takes more than two
    // minutes. The clip lasts 12 seconds, which leaves room for the positions of 4 and 7 seconds
    // that renderLanguage waits for.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("gradients=s=1280x720:rate=25:duration=12:nb_colors=4:speed=0.002:seed=2:"
                                 "c0=0x0b3d5c:c1=0xf2a65a:c2=0x1b6f8a:c3=0x6a2c70"),
                  QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("sine=frequency=220:duration=12"), QStringLiteral("-c:v"),
                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                  QStringLiteral("aac"), QStringLiteral("-shortest"), path});
    const bool ok = ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit
                    && ffmpeg.exitCode() == 0;
    return ok ? path : QString();
}

// Creates the files and lists them in media. On false, media may be partly filled and must not be
// used.
bool makeMedia(const QString &directory, Media &media)
{
    const QDir dir(directory);
    const QString clip = makeClip(dir.filePath(QStringLiteral("Aurora over Troms\u00f8.mp4")));
    if (clip.isEmpty()) {
        out() << "ffmpeg could not make the clip" << Qt::endl;
        return false;
    }
    media.playing = clip;
    media.entries << clip;
    for (const QString &name : {QStringLiteral("Coastal Drive at Noon.mp4"), QStringLiteral("Harbour Walk at Dusk.mp4")}) {
        QFile::copy(clip, dir.filePath(name));
        media.entries << dir.filePath(name);
    }
    for (const QString &name : {QStringLiteral("Family Archive 2019.lockclip"), QStringLiteral("Wedding Highlights.lockclip")}) {
        const vcrypt::Result result = vcrypt::encryptFile(
            clip, dir.filePath(name), vcrypt::Passphrase(QStringLiteral("render-pass")), {}, nullptr);
        if (!result.ok()) {
            out() << "cannot encrypt " << name << ": " << result.errorKey << Qt::endl;
            return false;
        }
        media.entries << dir.filePath(name);
    }
    // Bytes no demuxer accepts: the backend reports an error for them.
    media.damaged = dir.filePath(QStringLiteral("Damaged Recording.mp4"));
    // The file is closed, and its data flushed, when this object goes out of scope on return,
    // before any window opens it.
    QFile damaged(media.damaged);
    if (!damaged.open(QIODevice::WriteOnly) || damaged.write(QByteArray(64 * 1024, '\x5a')) < 0)
        return false;
    media.entries << media.damaged;
    return true;
}

// Plays the entry until it is a few seconds in.
bool playTo(PlayerWindow &window, const QString &path, int atMs)
{
    // The path must be spelled exactly as it was added to the playlist, since the lookup compares
    // strings.
    window.playIndex(window.playlist()->paths().indexOf(path), -1);
    return waitFor([&] { return window.playback()->position() >= atMs; });
}

// Opens a modal dialog through open, saves it as it first shows, or what
// shown makes of it, and closes it.
bool saveDialog(const QString &directory, const QString &name, const std::function<void()> &open,
                const std::function<QWidget *(QDialog *)> &shown = {})
{
    // The timer has to be started before open is called: a modal dialog blocks inside open in its
    // own event loop, and the timer fires there. If open returns without having shown a dialog, ok
    // stays false and the picture counts as failed. The lambda may use locals by reference because
    // the timer is destroyed with them.
    bool ok = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stop first: settle runs the event loop, and a timer still active would enter this lambda
        // again for the same dialog.
        poll.stop();
        settle();
        ok = save(shown ? shown(dialog) : dialog, directory, name);
        // Ends the dialog's event loop, so that open returns to saveDialog; rejecting it also
        // means that nothing it offers is accepted.
        dialog->reject();
    });
    poll.start(50);
    open();
    return ok;
}

// Each saveDialog call stands before "&& ok", so a failed picture does not keep the later ones
// from being made, yet still makes the result false.
bool renderDialogs(PlayerWindow &window, const QString &code, const Media &media, const QString &output)
{
    const QString prefix = code + QStringLiteral("-dialog-");
    bool ok = saveDialog(output, prefix + QStringLiteral("about"), [&] { window.showHelp(true); });
    ok = saveDialog(output, prefix + QStringLiteral("guide"), [&] { window.showHelp(false); }) && ok;
    ok = saveDialog(output, prefix + QStringLiteral("settings"), [&] { window.showSettings(true); }) && ok;
    // The language list dropped down: every name in its own script.
    ok = saveDialog(output, prefix + QStringLiteral("languages"), [&] { window.showSettings(true); },
                    [](QDialog *dialog) -> QWidget * {
                        // The popup is a window of its own and would be missing from a picture of
                        // the dialog, so the list's window is returned to be saved instead.
                        auto *languages = dialog->findChild<QComboBox *>(QStringLiteral("languageComboBox"));
                        languages->showPopup();
                        settle();
                        return languages->view()->window();
                    }) && ok;
    ok = saveDialog(output, prefix + QStringLiteral("warning"), [&] {
        window.showOperationError(window.text(QStringLiteral("operation.outputExists")));
    }) && ok;
    ok = saveDialog(output, prefix + QStringLiteral("open"), [&] { window.chooseFile(); }) && ok;
    // Entry 3 is encrypted, so playing it asks for the passphrase. Rejecting that dialog leaves
    // the file unopened.
    ok = saveDialog(output, prefix + QStringLiteral("passphrase"), [&] {
        window.playIndex(window.playlist()->paths().indexOf(media.entries.at(3)), -1);
    }) && ok;
    ok = saveDialog(output, prefix + QStringLiteral("operation"), [&] {
        window.processPlaylistFile(window.playlist()->paths().indexOf(media.playing), true);
    }) && ok;

    // The progress dialog as a job shows it, for an output with a long name.
    std::atomic<bool> cancel{false};
    // The file name comes to 193 characters, 180 of them without a break, to show how the dialog
    // copes with a name wider than itself. Only the text is used; no such file is made here.
    const QString longOutput = QFileInfo(media.playing).absolutePath() + QLatin1Char('/')
                               + QString(180, QLatin1Char('x')) + QStringLiteral(".mp4.lockclip");
    // Shown with show(), which does not block, so the picture is taken directly and not through
    // saveDialog. No job runs behind it. The cancel flag is declared earlier and therefore
    // outlives the dialog that holds its address.
    CryptoProgressDialog progress(&cancel,
                                  {window.text(QStringLiteral("playlist.encrypt")),
                                   window.text(QStringLiteral("operation.encrypting")),
                                   window.text(QStringLiteral("operation.cancelling")),
                                   window.text(QStringLiteral("common.cancel"))},
                                  longOutput, &window);
    applyDialogLook(&progress);
    progress.show();
    settle();
    ok = save(&progress, output, prefix + QStringLiteral("progress")) && ok;
    progress.hide();
    return ok;
}

// Takes the pictures of one language in a fixed order: empty window, playing, error, full screen,
// dialogs. A state that never arrives ends the language with false, since the later pictures build
// on it; a picture that cannot be saved only lowers the result.
bool renderLanguage(const QString &code, const Media &media, const QString &work, const QString &output)
{
    const QString settingsPath = QDir(work).filePath(code + QStringLiteral(".ini"));
    {
        // The inner scope matters: the destructor of QSettings writes the file, so the language is
        // on disk before PlayerWindow is given the path. Each language has its own file and
        // inherits nothing from the one before.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("view/language"), code);
    }
    PlayerWindow window(settingsPath);
    window.show();
    settle();
    bool ok = save(&window, output, code + QStringLiteral("-empty"));

    // Started before the files are opened, so the figure includes loading the playlist and
    // starting playback. waitFor polls, which can add some milliseconds.
    QElapsedTimer firstFrame;
    firstFrame.start();
    window.openFiles(media.entries, false);
    if (!waitFor([&] { return parts(window).videoSurface()->currentFrame().isValid(); })) {
        out() << code << ": no frame arrived" << Qt::endl;
        return false;
    }
    out() << code << ": first frame " << firstFrame.elapsed() << " ms after opening" << Qt::endl;
    if (!playTo(window, media.playing, 4000))
        return false;
    settle();
    ok = save(&window, output, code + QStringLiteral("-playing")) && ok;

    // Playing the damaged entry makes the backend fail, and the visible status bubble is the sign
    // that the error has reached the window.
    window.playIndex(window.playlist()->paths().indexOf(media.damaged), -1);
    if (!waitFor([&] { return parts(window).status()->isVisible(); })) {
        out() << code << ": the damaged file showed no error" << Qt::endl;
        return false;
    }
    settle();
    ok = save(&window, output, code + QStringLiteral("-error")) && ok;

    // Playback has to be started again after the damaged entry; the later position gives a
    // different frame from the first picture.
    if (!playTo(window, media.playing, 7000))
        return false;
    window.showFullScreen();
    settle();
    // The pointer moves over the video: controls, panel and button come up.
    const QPointF at(200, 200);
    // The event is built by hand and sent straight to the video surface, so no real pointer is
    // needed. The local and global positions must describe the same point, hence the mapping.
    QMouseEvent move(QEvent::MouseMove, at, parts(window).videoSurface()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(parts(window).videoSurface(), &move);
    settle();
    ok = save(&window, output, code + QStringLiteral("-fullscreen")) && ok;
    // Leave full screen before the dialogs, so that they are pictured over a window of normal
    // size.
    window.showNormal();
    settle();
    return renderDialogs(window, code, media, output) && ok;
}

// A 1920 x 1080 offscreen screen, so full screen looks like a desktop's.
void useOffscreenScreen(const QString &directory)
{
    // A platform chosen by the caller is kept, for instance to watch the run on a real display.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const QString config = QDir(directory).filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [{"name": "render", "x": 0, "y": 0, "width": 1920, "height": 1080,
                       "logicalDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application and the windows, so it is destroyed after them: the media
    // and settings files stay in place as long as anything may use them, and are then removed.
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    // Must come before QApplication is constructed, which is when Qt reads the platform variable.
    useOffscreenScreen(work.path());
    QApplication app(argc, argv);
    // Without an argument the pictures go to "renders" under the current directory.
    const QString output = app.arguments().value(1, QStringLiteral("renders"));
    if (!QDir().mkpath(output))
        return 1;
    Media media;
    if (!makeMedia(work.path(), media))
        return 1;
    bool ok = true;
    // A failed language does not stop the others, but the exit status is then 1.
    for (const QString &code : {QStringLiteral("en_US"), QStringLiteral("ar_SA"), QStringLiteral("ja_JP")})
        ok = renderLanguage(code, media, work.path(), output) && ok;
    return ok ? 0 : 1;
}
