// The transport through the real window and media backend: the seek step
// setting, arrow-key targets, the time display, the slider, volume and mute,
// the status bubble and the resume position applied on load.

#include "cinemabackdrop.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "testmedia.h"
#include "testsettings.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMediaPlayer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVideoFrame>
#include <QVideoSink>

#include <cstdio>
#include <memory>

namespace {

constexpr char noBackendProbe[] = "--no-backend-probe";

// Runs in a child process whose QT_MEDIA_BACKEND names no backend there is:
// loads the clip and prints whether the player has a backend and which
// status the window shows.
int runNoBackendProbe(int argc, char **argv)
{
    qputenv("QT_MEDIA_BACKEND", "none");
    QApplication app(argc, argv);
    PlayerWindow window(QString::fromLocal8Bit(argv[2]));
    window.openFiles({QString::fromLocal8Bit(argv[3])}, false);
    std::printf("available=%d status=%s\n", int(window.playback()->isAvailable()), qPrintable(window.playback()->errorKey()));
    return 0;
}

} // namespace

class TransportTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString longClip;   // 30 s
    QString shortClip;  // 4 s
    QString secondClip; // 1 s, no audio

    std::unique_ptr<PlayerWindow> window(const QVariantMap &settings = {}) const
    {
        return std::make_unique<PlayerWindow>(writeTestSettings(dir.path(), settings));
    }
    QString clipNamed(const QString &name) const
    {
        return name == QLatin1String("long") ? longClip : name == QLatin1String("short") ? shortClip : secondClip;
    }
    // Loads the file, waits until it can seek, and leaves it paused there.
    static bool loadPaused(PlayerWindow &w, const QString &file, qint64 positionMs)
    {
        w.openFiles({file}, false);
        QMediaPlayer *player = w.playback()->mediaPlayer();
        if (!QTest::qWaitFor([player] { return player->isSeekable() && player->duration() > 0; }, 10000))
            return false;
        player->pause();
        player->setPosition(positionMs);
        return QTest::qWaitFor([player, positionMs] { return player->position() == positionMs; }, 5000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        longClip = makeClip(dir.path(), QStringLiteral("long.mp4"), 30, QSize(160, 120));
        shortClip = makeClip(dir.path(), QStringLiteral("short.mp4"), 4, QSize(160, 120));
        secondClip = makeClip(dir.path(), QStringLiteral("second.mp4"), 1, QSize(160, 120), false);
        QVERIFY2(!longClip.isEmpty() && !shortClip.isEmpty() && !secondClip.isEmpty(),
                 "ffmpeg could not make the test clips");
    }

    void seekSecondsSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("absent") << QVariant() << 30;
        QTest::newRow("in range") << QVariant(45) << 45;
        QTest::newRow("zero") << QVariant(0) << 1;
        QTest::newRow("negative") << QVariant(-5) << 1;
        QTest::newRow("too large") << QVariant(1000) << 600;
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << 1;
    }

    void seekSecondsSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QVariantMap values;
        if (stored.isValid())
            values.insert(QStringLiteral("playback/seekSeconds"), stored);
        QCOMPARE(parts(*window(values)).seekSeconds(), expected);
    }

    void timeFormats_data()
    {
        QTest::addColumn<qint64>("positionMs");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "00:00 / 00:00";
        QTest::newRow("below a second") << qint64(999) << "00:00 / 00:00";
        QTest::newRow("seconds") << qint64(59999) << "00:59 / 00:00";
        QTest::newRow("minutes") << qint64(65000) << "01:05 / 00:00";
        QTest::newRow("past an hour, not wrapped") << qint64(3907000) << "65:07 / 00:00";
        QTest::newRow("two hours") << qint64(7200000) << "120:00 / 00:00";
    }

    void timeFormats()
    {
        QFETCH(qint64, positionMs);
        QFETCH(QString, expected);
        auto w = window();
        QCOMPARE(parts(*w).timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
        w->updateTime(positionMs);
        QCOMPARE(parts(*w).timeLabel()->text(), expected);
    }

    void arrowKeys_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("seekSeconds");
        QTest::addColumn<qint64>("startMs");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("expectedMs"); // negative: that far before the end

        QTest::newRow("right on a short medium stays")
            << "short" << 30 << qint64(1000) << int(Qt::Key_Right) << qint64(1000);
        QTest::newRow("right stops 5 s before the end")
            << "long" << 30 << qint64(10000) << int(Qt::Key_Right) << qint64(-5000);
        QTest::newRow("right with 4 s left stays")
            << "long" << 30 << qint64(26000) << int(Qt::Key_Right) << qint64(26000);
        QTest::newRow("right by a small step") << "long" << 5 << qint64(10000) << int(Qt::Key_Right) << qint64(15000);
        QTest::newRow("left not before the start") << "long" << 30 << qint64(5000) << int(Qt::Key_Left) << qint64(0);
        QTest::newRow("left by a small step") << "long" << 5 << qint64(20000) << int(Qt::Key_Left) << qint64(15000);
    }

    void arrowKeys()
    {
        QFETCH(QString, clip);
        QFETCH(int, seekSeconds);
        QFETCH(qint64, startMs);
        QFETCH(int, key);
        QFETCH(qint64, expectedMs);

        auto w = window({{QStringLiteral("playback/seekSeconds"), seekSeconds}});
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(loadPaused(*w, clipNamed(clip), startMs));
        const qint64 target = expectedMs < 0 ? w->playback()->duration() + expectedMs : expectedMs;

        QSignalSpy seeks(w->playback()->mediaPlayer(), &QMediaPlayer::positionChanged);
        QTest::keyClick(w.get(), Qt::Key(key));
        QTRY_COMPARE(w->playback()->position(), target);
        if (target == startMs)
            QVERIFY(seeks.isEmpty());
    }

    void sliderSeeksOnRelease()
    {
        auto w = window();
        QVERIFY(loadPaused(*w, longClip, 0));
        QSlider *slider = parts(*w).positionSlider();
        QCOMPARE(slider->maximum(), int(w->playback()->duration()));

        // Dragging moves the label with the handle but does not seek.
        slider->setSliderDown(true);
        slider->setSliderPosition(20000);
        QVERIFY(parts(*w).timeLabel()->text().startsWith(QLatin1String("00:20 / ")));
        QCOMPARE(w->playback()->position(), 0);
        // The player's own position does not pull the held handle back.
        w->playback()->setPosition(3000);
        QTRY_COMPARE(w->playback()->position(), 3000);
        QCOMPARE(slider->value(), 20000);

        slider->setSliderDown(false);
        QTRY_COMPARE(w->playback()->position(), 20000);

        // A click on the groove (a value change while not held) seeks at once.
        slider->setValue(10000);
        QTRY_COMPARE(w->playback()->position(), 10000);
        QTRY_VERIFY(parts(*w).timeLabel()->text().startsWith(QLatin1String("00:10 / ")));
    }

    void mediaErrors_data()
    {
        QTest::addColumn<QString>("statusKey");
        QTest::addColumn<QString>("errorString");
        QTest::addColumn<QString>("shown"); // empty: the bubble stays hidden

        QTest::newRow("empty message") << QString() << QString() << QString();
        QTest::newRow("backend message") << QString() << "Could not decode" << "Playback failed: Could not decode";
        QTest::newRow("recorded reason wins")
            << "encrypted.readError" << "Could not decode"
            << "Playback failed: Cannot read the encrypted file. Playback stopped.";
    }

    void mediaErrors()
    {
        QFETCH(QString, statusKey);
        QFETCH(QString, errorString);
        QFETCH(QString, shown);

        auto w = window();
        w->show();
        QVERIFY(loadPaused(*w, shortClip, 1000));
        if (!statusKey.isEmpty())
            w->playback()->fail(statusKey);
        emit w->playback()->mediaPlayer()->errorOccurred(QMediaPlayer::FormatError, errorString);
        QCOMPARE(parts(*w).status()->isVisible(), !shown.isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(parts(*w).status()->text(), shown);
        // The entry stays current and keeps its source.
        QCOMPARE(w->playlist()->currentRow(), 0);
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(shortClip));
        // The next entry hides the bubble again.
        w->playIndex(0, -1);
        QVERIFY(!parts(*w).status()->isVisible());
        QVERIFY(!w->playback()->hasError());
    }

    void undecodableFileShowsTheBackendMessage()
    {
        const QString broken = dir.filePath(QStringLiteral("broken.mp4"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();

        auto w = window();
        w->show();
        w->openFiles({broken}, false);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).status()->isVisible(), 10000);
        QVERIFY(!w->playback()->errorDetail().isEmpty());
        QCOMPARE(parts(*w).status()->text(), QStringLiteral("Playback failed: %1").arg(w->playback()->errorDetail()));
        // Nothing plays any more, and the button says so.
        QTRY_COMPARE(w->playback()->state(), QMediaPlayer::StoppedState);
        QCOMPARE(parts(*w).playButton()->toolTip(), w->text(QStringLiteral("button.play")));
    }

    void resumeClampOnLoad_data()
    {
        QTest::addColumn<QString>("clip");
        QTest::addColumn<qint64>("resumeMs");
        QTest::addColumn<qint64>("expectedMs"); // negative: that far before the end

        QTest::newRow("inside the medium") << "short" << qint64(1500) << qint64(1500);
        QTest::newRow("past the end") << "short" << qint64(60000) << qint64(-1000);
        QTest::newRow("within the last second") << "short" << qint64(3500) << qint64(-1000);
        QTest::newRow("one-second medium") << "second" << qint64(800) << qint64(0);
    }

    void resumeClampOnLoad()
    {
        QFETCH(QString, clip);
        QFETCH(qint64, resumeMs);
        QFETCH(qint64, expectedMs);

        // Switching from a loaded entry: stopping it must not consume the
        // position meant for the next one.
        auto w = window();
        w->openFiles({clipNamed(clip)}, false);
        QTRY_VERIFY(w->playback()->duration() > 0);
        w->playIndex(0, resumeMs);
        QCOMPARE(parts(*w).resumePositionMs(), resumeMs);
        QSignalSpy frames(parts(*w).videoSurface()->videoSink(), &QVideoSink::videoFrameChanged);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
        QCOMPARE(parts(*w).resumePositionMs(), -1);

        // The first picture shown is the one at the resume point; FFmpeg's
        // backend may first show the frame just before it (the clips have
        // 25 frames a second).
        const qint64 duration = w->playback()->duration();
        const qint64 target = expectedMs < 0 ? duration + expectedMs : expectedMs;
        QTRY_VERIFY(!frames.isEmpty());
        const qint64 shownMs = frames.first().first().value<QVideoFrame>().startTime() / 1000;
        QVERIFY2(shownMs <= target && target - shownMs <= 40,
                 qPrintable(QStringLiteral("shown %1 ms, resumed to %2 ms").arg(shownMs).arg(target)));
    }

    // Nothing can play without a backend, and the backend itself says nothing.
    void missingBackendIsSaid()
    {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QLatin1String(noBackendProbe), writeTestSettings(dir.path(), {}), shortClip});
        QVERIFY(child.waitForFinished(60000));
        // Qt 6.4 stops the whole process when the backend named is missing.
        if (child.exitStatus() == QProcess::CrashExit)
            QSKIP("This Qt ends the program itself when it has no backend");
        const QByteArray report = child.readAllStandardOutput().trimmed();
        QCOMPARE(report, QByteArray("available=0 status=status.noMediaBackend"));
    }

    void canvasPaintsFramesAndClears()
    {
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openFiles({longClip}, false);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).videoSurface()->currentFrame().isValid(), 10000);

        // The 4:3 picture is centred in the wider canvas between dark bands.
        const QColor background(QStringLiteral("#03060b"));
        QImage shot = parts(*w).videoSurface()->grab().toImage();
        const int middle = shot.height() / 2;
        QVERIFY(shot.width() > shot.height() * 4 / 3);
        QCOMPARE(shot.pixelColor(1, middle), background);
        QCOMPARE(shot.pixelColor(shot.width() - 2, middle), background);
        QVERIFY(shot.pixelColor(shot.width() / 2, middle) != background);

        // Back to the empty state: no stale picture, no range, the placeholder.
        w->resetPlayback();
        QVERIFY(!parts(*w).videoSurface()->currentFrame().isValid());
        shot = parts(*w).videoSurface()->grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, middle), background);
        QCOMPARE(parts(*w).positionSlider()->maximum(), 0);
        QCOMPARE(parts(*w).timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
        QCOMPARE(w->playlist()->currentRow(), -1);
        QCOMPARE(parts(*w).playlistView()->currentIndex().row(), -1);
        QCOMPARE(w->playlist()->paths().size(), 1);
    }

    void audioOnlyEntryShowsTheBackdrop()
    {
        const QString song = makeAudioClip(dir.path(), QStringLiteral("Evening &amp; <b>Song.m4a"), 6);
        QVERIFY2(!song.isEmpty(), "ffmpeg could not make the audio clip");
        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openFiles({song, longClip}, false);
        QCOMPARE(w->playlist()->paths().first(), song);

        // The sound plays over the backdrop, its name where the drop hint was, as plain text.
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).emptyState()->isVisible(), 10000);
        QVERIFY(!w->playback()->hasVideo());
        QCOMPARE(parts(*w).dropTitle()->text(), QStringLiteral("Evening &amp; <b>Song.m4a"));
        QCOMPARE(parts(*w).dropTitle()->textFormat(), Qt::PlainText);
        QVERIFY(!parts(*w).dropHint()->isVisible());
        QCOMPARE(parts(*w).emptyState()->geometry(), parts(*w).videoSurface()->geometry());
        // The backdrop's gradient, not the canvas's black.
        const QImage shot = w->grab(parts(*w).videoSurface()->geometry()).toImage();
        QVERIFY(shot.pixelColor(shot.width() / 2, shot.height() / 4) != QColor(QStringLiteral("#03060b")));

        // A video entry hides it again.
        w->playIndex(1, -1);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).videoSurface()->currentFrame().isValid(), 10000);
        QVERIFY(!parts(*w).emptyState()->isVisible());

        // Back at the empty state, it invites a drop again.
        w->resetPlayback();
        QVERIFY(parts(*w).emptyState()->isVisible());
        QCOMPARE(parts(*w).dropTitle()->text(), QStringLiteral("Drop media here to play"));
        QVERIFY(parts(*w).dropHint()->isVisible());
    }

    void playbackKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("said"); // in the status bubble; empty: nothing

        QTest::newRow("up") << int(Qt::Key_Up) << 75 << false << 0 << "Volume 75%";
        QTest::newRow("down") << int(Qt::Key_Down) << 65 << false << 0 << "Volume 65%";
        QTest::newRow("mute") << int(Qt::Key_M) << 70 << true << 0 << "Muted";
        QTest::newRow("next") << int(Qt::Key_N) << 70 << false << 1 << "";
        QTest::newRow("media next") << int(Qt::Key_MediaNext) << 70 << false << 1 << "";
        QTest::newRow("previous at the first") << int(Qt::Key_P) << 70 << false << 0 << "";
    }

    void playbackKeys()
    {
        QFETCH(int, key);
        QFETCH(int, volume);
        QFETCH(bool, muted);
        QFETCH(int, row);
        QFETCH(QString, said);

        auto w = window();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        w->openFiles({longClip, shortClip}, false);
        QTRY_VERIFY(w->playback()->isPlaying());
        QTest::keyClick(w.get(), Qt::Key(key));
        QCOMPARE(w->playback()->volume(), volume);
        QCOMPARE(w->playback()->isMuted(), muted);
        QCOMPARE(parts(*w).volumeSlider()->value(), volume);
        QCOMPARE(w->playlist()->currentRow(), row);
        QCOMPARE(parts(*w).status()->isVisible(), !said.isEmpty());
        if (!said.isEmpty()) {
            QCOMPARE(parts(*w).status()->text(), said);
            // Said for a moment only.
            QTRY_VERIFY(!parts(*w).status()->isVisible());
        }
    }

    void nextAndPreviousButtonsAndRepeat()
    {
        auto w = window();
        w->show();
        w->openFiles({secondClip, shortClip}, false);
        QTRY_VERIFY(w->playback()->isPlaying());
        QToolButton *previous = parts(*w).previousButton();
        QToolButton *next = parts(*w).nextButton();
        QVERIFY(!previous->isEnabled() && next->isEnabled());
        next->click();
        QCOMPARE(w->playlist()->currentRow(), 1);
        QVERIFY(previous->isEnabled() && !next->isEnabled());
        // Repeating the whole list offers the first entry after the last.
        w->playlist()->setRepeat(PlaylistModel::Repeat::All);
        QVERIFY(next->isEnabled());
        previous->click();
        QCOMPARE(w->playlist()->currentRow(), 0);

        // Repeating one: the one-second entry starts over when it ends.
        w->playlist()->setRepeat(PlaylistModel::Repeat::One);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() > 500, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() < 300, 10000);
        QCOMPARE(w->playlist()->currentRow(), 0);
        QTRY_VERIFY(w->playback()->isPlaying());
    }

    void volumeAndMute()
    {
        auto w = window();
        QCOMPARE(w->playback()->volume(), 70);
        parts(*w).volumeButton()->click();
        QVERIFY(w->playback()->isMuted());
        QCOMPARE(parts(*w).volumeButton()->toolTip(), QStringLiteral("Unmute"));
        // Moving the slider while muted unmutes.
        parts(*w).volumeSlider()->setValue(40);
        QCOMPARE(w->playback()->volume(), 40);
        QVERIFY(!w->playback()->isMuted());
        QCOMPARE(parts(*w).volumeButton()->toolTip(), QStringLiteral("Mute"));
        QCOMPARE(parts(*w).volumeButton()->accessibleName(), QStringLiteral("Mute"));
    }

    void playPauseAndStop()
    {
        auto w = window();
        QMediaPlayer *player = w->playback()->mediaPlayer();
        // Nothing to play: the button does nothing.
        parts(*w).playButton()->click();
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(parts(*w).playButton()->toolTip(), QStringLiteral("Play (Space)"));

        w->openFiles({longClip}, false);
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PlayingState);
        QCOMPARE(parts(*w).playButton()->toolTip(), QStringLiteral("Pause (Space)"));
        parts(*w).playButton()->click();
        QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
        QCOMPARE(parts(*w).playButton()->accessibleName(), QStringLiteral("Play (Space)"));

        // Stop keeps the entry and its source; Play starts it again.
        parts(*w).stopButton()->click();
        QCOMPARE(player->playbackState(), QMediaPlayer::StoppedState);
        QCOMPARE(w->playlist()->currentRow(), 0);
        QCOMPARE(player->source(), QUrl::fromLocalFile(longClip));
        parts(*w).playButton()->click();
        QTRY_COMPARE(player->playbackState(), QMediaPlayer::PlayingState);
    }

    void backendLoadsNoVideoDeviceProviders()
    {
        // Starting the backend lists the system's devices; a player needs only
        // audio outputs, so camera and graphics-device providers stay unloaded.
        auto w = window();
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no map of the process here");
        const QString mapped = QString::fromLocal8Bit(maps.readAll());
        const QRegularExpression pluginPath(QStringLiteral("(/\\S+/gstreamer-1.0/)libgst\\w+\\.so"));
        const QRegularExpressionMatch plugin = pluginPath.match(mapped);
        if (!plugin.hasMatch())
            QSKIP("the media backend is not GStreamer");
        const QStringList videoProviders = {QStringLiteral("libgstvideo4linux2.so"), QStringLiteral("libgstvulkan.so")};
        bool installed = false;
        for (const QString &name : videoProviders) {
            installed = installed || QFile::exists(plugin.captured(1) + name);
            QVERIFY2(!mapped.contains(name), qPrintable(name));
        }
        if (!installed)
            QSKIP("no video device provider installed");
    }

    void ffmpegBackendStartsNoVulkan()
    {
        // Vulkan video would bring a software Vulkan driver and LLVM into a
        // machine whose graphics decode nothing, tens of MiB for nothing. The
        // Vulkan loader itself may be mapped: Debian 13's libavfilter, which
        // keeps the pitch at other speeds, links it through libplacebo; a
        // driver is loaded only for a device that is made.
        auto w = window();
        w->openFiles({shortClip}, false);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).videoSurface()->currentFrame().isValid(), 10000);
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            QSKIP("no map of the process here");
        const QByteArray mapped = maps.readAll();
        if (!mapped.contains("ffmpegmediaplugin"))
            QSKIP("the media backend is not FFmpeg");
        QVERIFY(!mapped.contains("libvulkan_"));
        QVERIFY(!mapped.contains("libLLVM"));
    }

};

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], noBackendProbe) == 0)
        return runNoBackendProbe(argc, argv);
    QApplication app(argc, argv);
    TransportTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_transport.moc"
