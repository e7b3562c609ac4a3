// The audio tracks of a film with two of them (English in stereo, French in
// mono), played by the real backend from a plain file and from a container:
// the Audio track menu with the channels our probe finds, choosing and
// cycling, the status bubble, and the choice holding across seeks, pauses
// and speed changes.

#include "mediastreams.h"
#include "audiotrackmenu.h"
#include "encrypteddevice.h"
#include "dialogdriver.h"
#include "passwordstore.h"
#include "playback.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "testfiles.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "windowaccess.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString passphrase = QStringLiteral("tracks-pass1");

// "2:en 1:fr": each audio stream's channels and language.
QString describe(const mediastreams::Streams &streams)
{
    // Builds one part for each stream: the channel count, then "+lfe" if it has a low-frequency
    // channel, then a colon and the language code unless the language is unknown. Six channels
    // with effects and no language give "6+lfe". No streams at all give an empty string, which the
    // probe rows for noise and playlists expect.
    QStringList parts;
    for (const mediastreams::Audio &stream : streams.audio)
        parts << QString::number(stream.channels) + (stream.lowFrequency ? QStringLiteral("+lfe") : QString())
                + (stream.language == QLocale::AnyLanguage ? QString()
                                                           : QLatin1Char(':') + QLocale::languageToCode(stream.language));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The media files are made once in initTestCase() and shared, while init() and cleanup() give
// every test row a window of its own. No track choice, speed or open film carries over from one
// row to the next.
class AudioTracksTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the window, so it is destroyed after it: the folder outlives whatever still
    // plays from it.
    QTemporaryDir dir;
    QString film;
    QString container;
    std::unique_ptr<PlayerWindow> window;

    QList<QAction *> trackActions() const
    {
        return parts(*window).audioTrackMenu()->menu()->actions();
    }

    // Opens the plain film or its container and waits until both tracks are
    // known and it plays.
    void open(bool encrypted)
    {
        // The answer to the passphrase dialog is registered before openFiles() can ask for it. For
        // the plain film the expectation is registered as well but must stay unused, which the
        // count of handled dialogs shows below.
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"),
                      [](QWidget *dialog) { typePassword(dialog, passphrase, QString()); });
        window->openFiles({encrypted ? container : film}, false);
        const Playback *playback = window->playback();
        QTRY_VERIFY_WITH_TIMEOUT(playback->isPlaying() && playback->isSeekable() && playback->audioTracks().size() == 2,
                                 30000);
        QCOMPARE(driver.done, encrypted ? 1 : 0);
        QVERIFY(driver.unexpected.isEmpty());
    }

    // The track heard is index, the menu checks it alone, and playback goes
    // on: a switch that stalls the pipeline would stop the position.
    bool heardAndMoving(int index)
    {
        // Waits with qWaitFor() instead of a QTRY macro because those return without a value,
        // which a function returning bool cannot do. The menu is read only after the player
        // reports the new track.
        if (!QTest::qWaitFor([&] { return window->playback()->activeAudioTrack() == index; }, 10000))
            return false;
        const QList<QAction *> actions = trackActions();
        for (qsizetype i = 0; i < actions.size(); ++i) {
            // Fails both for a missing check and for a surplus one. With index 1 of two tracks,
            // action 0 must be unchecked and action 1 checked.
            if (actions.at(i)->isChecked() != (i == index))
                return false;
        }
        // The starting position is taken after the switch, so progress made on the former track
        // does not count. The limit is 300 ms of film, not of real time, and a paused player would
        // fail here.
        const qint64 from = window->playback()->position();
        return QTest::qWaitFor([&] { return window->playback()->position() > from + 300; }, 10000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        PasswordStore::setService(QStringLiteral("CinevaultAudioTrackTests"));
        film = makeTwoTrackClip(dir.path(), QStringLiteral("film.mkv"), 20);
        QVERIFY2(!film.isEmpty(), "ffmpeg could not make the test film");
        container = dir.filePath(QStringLiteral("film.mkv.lockclip"));
        QVERIFY(vcrypt::encryptFile(film, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
        // What the probe alone reads.
        QVERIFY(!makeSurroundClip(dir.path(), QStringLiteral("surround.ts"), 2).isEmpty());
        QByteArray noise;
        // A fixed pattern, the same on every run: the bytes start 0, 138, 25 and repeat after 251.
        // The largest product, 65535 * 7919, is about 519 million and still fits an int.
        for (int i = 0; i < 65536; ++i)
            noise += char((i * 7919) % 251);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("noise.mkv")), noise));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("film.m3u8")),
                          "#EXTM3U\n#EXT-X-TARGETDURATION:20\n#EXTINF:20,\nfile://" + film.toUtf8()
                              + "\n#EXT-X-ENDLIST\n"));
        // This list names the film by a relative path, the playlist above by an absolute one. If
        // the probe followed either, it would report the film's "2:en 1:fr" instead of nothing.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("list.ffconcat")), "ffconcat version 1.0\nfile film.mkv\n"));
    }

    void init() { window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path())); }

    void cleanup() { window.reset(); }

    // The count includes the low-frequency channel, so 3, 6 and 8 channels with it read "2.1",
    // "5.1" and "7.1". Without it, anything above stereo is a plain number of channels, and an
    // unknown count of 0 gives no name.
    void channelsAreNamed_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("lowFrequency");
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << 0 << false << QString();
        QTest::newRow("mono") << 1 << false << "Mono";
        QTest::newRow("stereo") << 2 << false << "Stereo";
        QTest::newRow("2.1") << 3 << true << "2.1";
        QTest::newRow("quadraphonic") << 4 << false << "4 channels";
        QTest::newRow("5.1") << 6 << true << "5.1";
        QTest::newRow("six without effects channel") << 6 << false << "6 channels";
        QTest::newRow("7.1") << 8 << true << "7.1";
    }

    void channelsAreNamed()
    {
        QFETCH(int, count);
        QFETCH(bool, lowFrequency);
        QFETCH(QString, name);
        const QJsonObject english = PlayerWindow::languageStrings(QStringLiteral("en_US"));
        const TextLookup text = [&](const QString &key) { return english.value(key).toString(); };
        QCOMPARE(AudioTrackMenu::channelName({count, lowFrequency, QLocale::AnyLanguage}, text), name);
    }

    void probeFindsEachAudioStream_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Matroska, stereo and mono") << "film.mkv" << "2:en 1:fr";
        QTest::newRow("Matroska in a container") << "film.mkv.lockclip" << "2:en 1:fr";
        QTest::newRow("transport stream, 5.1 and 7.1") << "surround.ts" << "6+lfe 8+lfe";
        QTest::newRow("no medium") << "noise.mkv" << "";
        // The bytes may not make the probe open what they name.
        QTest::newRow("playlist naming the film") << "film.m3u8" << "";
        QTest::newRow("concat list naming the film") << "list.ffconcat" << "";
    }

    void probeFindsEachAudioStream()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, expected);
        // Where a relative name would be found.
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Puts the working directory back on every way out, also when a QVERIFY below returns
        // early. Other tests in this process would otherwise run in the temporary folder.
        const auto restore = qScopeGuard([&] { QDir::setCurrent(before); });
        const std::atomic<bool> cancelled{false};
        const QString path = dir.filePath(fileName);
        mediastreams::Streams streams;
        if (EncryptedDevice::hasMarker(path)) {
            EncryptedDevice device;
            QVERIFY(device.unlock(path, vcrypt::Passphrase(passphrase)).ok());
            streams = mediastreams::probe(device, cancelled);
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            streams = mediastreams::probe(file, cancelled);
        }
        QCOMPARE(describe(streams), expected);
    }

    void emptyMenuSaysSo()
    {
        const QList<QAction *> actions = trackActions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.constFirst()->text(), QStringLiteral("No audio track"));
        QVERIFY(!actions.constFirst()->isEnabled());
        // The key has nothing to cycle through.
        QTest::keyClick(window.get(), Qt::Key_A);
        // Asks isHidden(), not isVisible(): init() does not show the window, so isVisible() would
        // be false for the bubble whether or not the key had brought it up.
        QVERIFY(parts(*window).status()->isHidden());
    }

    void tracksAreListedAndSwitched_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("file, menu") << false << false;
        QTest::newRow("file, key") << false << true;
        QTest::newRow("container, menu") << true << false;
        QTest::newRow("container, key") << true << true;
    }

    void tracksAreListedAndSwitched()
    {
        QFETCH(bool, encrypted);
        QFETCH(bool, byKey);
        open(encrypted);

        // The list is fetched once and its pointers are used to the end of the test. That relies
        // on the menu changing its actions in place when the channels arrive and when the track
        // changes, not replacing them.
        const QList<QAction *> actions = trackActions();
        QCOMPARE(actions.size(), 2);
        // The channels follow once the probe has read the medium beside playback.
        QTRY_VERIFY2_WITH_TIMEOUT(actions.at(0)->text().endsWith(QStringLiteral(" · Stereo")),
                                  qPrintable(actions.at(0)->text()), 10000);
        QVERIFY2(actions.at(1)->text().endsWith(QStringLiteral("Commentaire · Mono")), qPrintable(actions.at(1)->text()));
        // Each language in its own words (a newer Qt adds the territory:
        // "American English"), then the title.
        QVERIFY2(actions.at(0)->text().endsWith(QStringLiteral("English · Stereo")), qPrintable(actions.at(0)->text()));
        QCOMPARE(actions.at(1)->text(), QStringLiteral("Français · Commentaire · Mono"));
        QVERIFY(heardAndMoving(0));

        if (byKey)
            QTest::keyClick(window.get(), Qt::Key_A);
        else
            actions.at(1)->trigger();
        QVERIFY(heardAndMoving(1));
        // Compares the property holding the whole message, because the label's own text may be
        // elided to fit the video area.
        QCOMPARE(parts(*window).status()->property("fullText").toString(),
                 QStringLiteral("Audio track: ") + actions.at(1)->text());

        // A seek keeps the choice.
        window->playback()->setPosition(2000);
        // The film keeps playing while this polls, so the position cannot be expected to equal
        // 2000. Anything between 500 and 3500 is accepted.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(window->playback()->position() - 2000) < 1500, 10000);
        QVERIFY(heardAndMoving(1));

        // The key goes round to the first track again.
        QTest::keyClick(window.get(), Qt::Key_A);
        QVERIFY(heardAndMoving(0));
    }

    void switchingKeepsPauseAndSpeed()
    {
        open(false);
        window->playback()->setRate(2.0);
        window->playback()->pause();
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        // Read only once the pause is reported, so that it stands still. The switch may then shift
        // it by less than 500 ms, and it must not start playback.
        const qint64 pausedAt = window->playback()->position();
        QTest::keyClick(window.get(), Qt::Key_A);
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->activeAudioTrack(), 1, 10000);
        QCOMPARE(window->playback()->state(), QMediaPlayer::PausedState);
        QVERIFY(qAbs(window->playback()->position() - pausedAt) < 500);
        window->playback()->play();
        QCOMPARE(window->playback()->rate(), 2.0);
        // The speed is checked twice, in the wrapper and in the player itself, since the wrapper
        // could still report 2.0 after the player had fallen back to normal speed with the new
        // track.
        QCOMPARE(window->playback()->mediaPlayer()->playbackRate(), 2.0);
        QVERIFY(heardAndMoving(1));
    }
};

QTEST_MAIN(AudioTracksTest)
#include "tst_audiotracks.moc"
