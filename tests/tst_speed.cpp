// The playback speed through the real window and media backend: the listed
// steps, the keys, the Speed menu, the time display, the status bubble and a
// new entry, which keeps the chosen speed.

#include "playback.h"
#if QT_VERSION < QT_VERSION_CHECK(6, 10, 0)
#include "pitchkeeper.h"
#endif
#include "playerwindow.h"
#include "playlistmodel.h"
#include "speedmenu.h"
#include "testmedia.h"
#include "testsettings.h"
#include "windowaccess.h"

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QLabel>
#include <QMediaPlayer>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// Drives a real player window over two short clips and checks the playback speed wherever it can
// be read. init() builds a fresh window for each test and data row and waits until the first clip
// plays, so a test can press keys or trigger menu actions at once. verifyShown() is the common
// check that playback, media player, menu and time display agree on one rate. Only steppedRate()
// works on the bare step arithmetic, without using the window.
class SpeedTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QStringList clips;
    // Declared after dir, so that even without cleanup() the window would be destroyed before the
    // temporary folder is removed.
    std::unique_ptr<PlayerWindow> window;

    bool playing(int row) const
    {
        // Playing alone is not enough: the tests seek and resume, so the medium must also be
        // seekable and have a known duration.
        const Playback *playback = window->playback();
        return window->playlist()->currentRow() == row && playback->isPlaying() && playback->isSeekable()
            && playback->duration() > 0;
    }

    QAction *speedAction(double rate) const
    {
        // The exact comparison of doubles works because the rates looked up here, such as 0.5,
        // 1.25 or 1.75, are sums of powers of two and have no rounding error. A rate that is not
        // listed gives nullptr.
        const QList<QAction *> actions = parts(*window).speedMenu()->menu()->actions();
        const auto found = std::find_if(actions.cbegin(), actions.cend(),
                                        [rate](const QAction *action) { return action->data().toDouble() == rate; });
        return found == actions.cend() ? nullptr : *found;
    }

    // What the window shows of the speed: the checked menu item, the time
    // display's suffix and the player's own rate agree with playback's.
    void verifyShown(double rate)
    {
        // A failed check leaves only this helper; the calling test is marked as failed but runs
        // on.
        QCOMPARE(window->playback()->rate(), rate);
        QCOMPARE(window->playback()->mediaPlayer()->playbackRate(), rate);
        QAction *listed = speedAction(rate);
        QVERIFY(listed);
        QVERIFY(listed->isChecked());
        const QString time = parts(*window).timeLabel()->text();
        if (rate == 1.0)
            QVERIFY2(!time.contains(QStringLiteral("×")), qPrintable(time));
        else
            QVERIFY2(time.endsWith(QStringLiteral(" · ") + SpeedMenu::rateText(rate)), qPrintable(time));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        for (const char *name : {"a-speed.mp4", "b-speed.mp4"}) {
            // Made once for all tests. The order matters: a-speed.mp4 becomes row 0, which init()
            // waits for, and b-speed.mp4 row 1.
            clips << makeClip(dir.path(), QString::fromLatin1(name), 10, QSize(160, 120));
            QVERIFY2(!clips.constLast().isEmpty(), "ffmpeg could not make the test clips");
        }
    }

    void init()
    {
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        window->openFiles(clips, false);
        QTRY_VERIFY_WITH_TIMEOUT(playing(0), 20000);
    }

    // Assigning in init() alone would construct the new window while the old one still lived.
    void cleanup() { window.reset(); }

    void steppedRate_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("expected");
        QTest::newRow("up from normal") << 1.0 << 1 << 1.25;
        QTest::newRow("down from normal") << 1.0 << -1 << 0.75;
        QTest::newRow("three up") << 1.0 << 3 << 1.75;
        // The steps are not even: 1.75 and 2.0 lie a quarter apart, but the next one up from 2.0
        // is 3.0.
        QTest::newRow("past two the steps widen") << 2.0 << 1 << 3.0;
        QTest::newRow("the top stays") << 4.0 << 1 << 4.0;
        QTest::newRow("the bottom stays") << 0.25 << -1 << 0.25;
        QTest::newRow("far past the top") << 1.0 << 20 << 4.0;
        QTest::newRow("far past the bottom") << 1.0 << -20 << 0.25;
        // A rate between two steps moves to the nearest listed one in that direction, not by a
        // fixed amount: 1.1 goes up to 1.25, not to 1.35.
        QTest::newRow("unlisted, up to its neighbour") << 1.1 << 1 << 1.25;
        QTest::newRow("unlisted, down to its neighbour") << 1.1 << -1 << 1.0;
        QTest::newRow("between wide steps, down") << 2.5 << -1 << 2.0;
    }

    void steppedRate()
    {
        QFETCH(double, rate);
        QFETCH(int, steps);
        QFETCH(double, expected);
        QCOMPARE(SpeedMenu::steppedRate(rate, steps), expected);
    }

    void keysStepAndReset_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<double>("expected");
        const int up = Qt::Key_BracketRight;
        const int down = Qt::Key_BracketLeft;
        QTest::newRow("faster") << QList<int>{up} << 1.25;
        QTest::newRow("slower") << QList<int>{down} << 0.75;
        QTest::newRow("two faster") << QList<int>{up, up} << 1.5;
        // From 1.0 the bottom is reached at 0.75, 0.5, 0.25, so the later presses of the six must
        // change nothing.
        QTest::newRow("slowest") << QList<int>(6, down) << 0.25;
        QTest::newRow("fastest") << QList<int>(12, up) << 4.0;
        QTest::newRow("back and forth") << QList<int>{up, up, down} << 1.25;
        QTest::newRow("reset") << QList<int>{up, up, up, Qt::Key_Backspace} << 1.0;
    }

    void keysStepAndReset()
    {
        QFETCH(QList<int>, keys);
        QFETCH(double, expected);
        for (const int key : keys)
            QTest::keyClick(window.get(), Qt::Key(key));
        verifyShown(expected);
        // The bubble says the speed reached.
        const QLabel *status = parts(*window).status();
        // isHidden() asks about the label itself; isVisible() would also depend on its window
        // being shown.
        QVERIFY(!status->isHidden());
        QCOMPARE(status->property("fullText").toString(), QStringLiteral("Speed ") + SpeedMenu::rateText(expected));
        QCOMPARE(window->playback()->state(), QMediaPlayer::PlayingState);
    }

    void menuSetsTheSpeedAndFollowsTheKeys()
    {
        QAction *twice = speedAction(2.0);
        QVERIFY(twice);
        twice->trigger();
        verifyShown(2.0);
        QTest::keyClick(window.get(), Qt::Key_BracketLeft);
        verifyShown(1.75);
        // The step from 2.0 to 1.75 must move the check mark as well as set the new one.
        QVERIFY(!twice->isChecked());
        // Paused, the speed changes all the same and holds when playing on.
        window->playback()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        speedAction(0.5)->trigger();
        window->playback()->play();
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PlayingState, 10000);
        verifyShown(0.5);
    }

    // Before Qt 6.10 our own sound speaks at another speed, keeping the
    // voice's pitch; the backend is silenced meanwhile without the volume or
    // mute the user set changing, and speaks again at normal speed.
    void anotherSpeedSpeaksAtItsOwnPitch()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
        QSKIP("Qt keeps the pitch itself");
#else
        if (QMediaDevices::audioOutputs().isEmpty())
            QSKIP("no audio output to speak on");
        const Playback *playback = window->playback();
        // Fetched before the speed changes, so the checks below see the volume of the output the
        // player already had.
        const QAudioOutput *backend = playback->mediaPlayer()->audioOutput();
        const auto *keeper = playback->findChild<const PitchKeeper *>(QStringLiteral("pitchKeeper"));
        QVERIFY(keeper);
        const int volume = playback->volume();
        speedAction(2.0)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(keeper->isSpeaking(), 10000);
        // Silence is set on the backend's output alone: the volume and mute state that playback
        // reports stay the user's.
        QCOMPARE(backend->volume(), 0.0f);
        QCOMPARE(playback->volume(), volume);
        QVERIFY(!playback->isMuted());
        window->playback()->pause();
        QTRY_VERIFY_WITH_TIMEOUT(!keeper->isSpeaking(), 10000);
        window->playback()->play();
        QTRY_VERIFY_WITH_TIMEOUT(keeper->isSpeaking(), 10000);
        speedAction(1.0)->trigger();
        // Checked without waiting: our own sound must have stopped by the time trigger() returns,
        // or both would be heard together.
        QVERIFY(!keeper->isSpeaking());
        // Playback counts volume in percent and the backend from 0 to 1, so 80 would come back as
        // 0.8.
        QCOMPARE(backend->volume(), float(volume / 100.0));
#endif
    }

    void aNewEntryKeepsTheSpeed_data()
    {
        QTest::addColumn<qint64>("resumeMs"); // negative: the N key, from the start
        QTest::newRow("next entry") << qint64(-1);
        QTest::newRow("resumed entry") << qint64(6000);
    }

    void aNewEntryKeepsTheSpeed()
    {
        QFETCH(qint64, resumeMs);
        QTest::keyClick(window.get(), Qt::Key_BracketRight);
        QTest::keyClick(window.get(), Qt::Key_BracketRight);
        if (resumeMs < 0)
            QTest::keyClick(window.get(), Qt::Key_N);
        else
            window->playIndex(1, resumeMs);
        // A resume position still pending reads as zero or more. Waiting for it to turn negative
        // keeps the position check below from running too early.
        QTRY_VERIFY_WITH_TIMEOUT(playing(1) && parts(*window).resumePositionMs() < 0, 20000);
        verifyShown(1.5);
        // Applying the speed to the new medium does not undo where it resumed.
        QVERIFY2(window->playback()->position() >= qMax<qint64>(0, resumeMs),
                 QByteArray::number(window->playback()->position()));
        // A seek keeps the speed too.
        window->playback()->setPosition(3000);
        // The resumed entry stands at 6000 or beyond, at least 3000 away, so only a real seek
        // brings it within 1500.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(window->playback()->position() - 3000) < 1500, 10000);
        verifyShown(1.5);
    }

    void theStatusFollowsTheLanguage()
    {
        // Nothing loaded: the placeholder stays, with no speed appended.
        window->resetPlayback();
        QTest::keyClick(window.get(), Qt::Key_BracketRight);
        // The speed can be stepped with no medium loaded, and the next press goes on from it to
        // 1.5.
        QCOMPARE(window->playback()->rate(), 1.25);
        QCOMPARE(parts(*window).timeLabel()->text(), QStringLiteral("00:00 / 00:00"));
        QVERIFY(window->loadLanguage(QStringLiteral("fr_FR")));
        window->retranslateUi();
        QCOMPARE(parts(*window).speedMenu()->menu()->title(), QStringLiteral("Vitesse"));
        QTest::keyClick(window.get(), Qt::Key_BracketRight);
        QCOMPARE(parts(*window).status()->property("fullText").toString(),
                 QStringLiteral("Vitesse ") + SpeedMenu::rateText(1.5));
    }
};

// Q_OBJECT in a .cpp file needs its generated code included after the class, as the next line
// does.
QTEST_MAIN(SpeedTest)
#include "tst_speed.moc"
