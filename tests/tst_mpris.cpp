// The player as a desktop's media controls see it: real D-Bus calls from a
// connection of their own on the test session bus, answered by the running
// window with generated clips.
#include "modalwatcher.h"
#include "mprisbinding.h"
#include "mprisservice.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playordermenu.h"
#include "playlistmodel.h"
#include "sessionbus.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "windowaccess.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
// Shared by the test that encrypts the container and by the answer typed into the dialog, so the
// two must stay the same string.
const QString passphrase = QStringLiteral("mpris-pass1");

// Types the passphrase into the playback passphrase dialog.
class PassphraseAnswer
{
    // Returns true only after OK was clicked. Another modal widget, or a passphrase dialog without
    // its field or buttons, gets false and is left untouched.
    ModalWatcher watcher{[](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String("passphraseDialog"))
            return false;
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (!field || !buttons)
            return false;
        QTest::keyClicks(field, passphrase);
        buttons->button(QDialogButtonBox::Ok)->click();
        return true;
    }};
};

} // namespace

// What the service announced: every PropertiesChanged and Seeked.
class BusLog : public QObject
{
    Q_OBJECT

public:
    // Both lists grow until a test clears them, so a test clears them just before the action whose
    // signals it wants to see.
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // Searches everything logged since the last clear, not just the newest change. An invalid
    // QVariant as the value matches any change that names the property.
    bool announced(const QString &name, const QVariant &value) const
    {
        for (const QVariantMap &change : changes) {
            if (change.contains(name) && (!value.isValid() || change.value(name) == value))
                return true;
        }
        return false;
    }

public slots:
    // The object's interfaces share one PropertiesChanged signal, so the interface argument
    // decides what is logged. The list of invalidated names is ignored: a property announced
    // without its value does not count as announced.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
    {
        if (interface == playerInterface)
            changes << changed;
    }
    void seeked(qlonglong positionUs) { seeks << positionUs; }
};

class MprisTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QStringList clips;
    // The service is built on this window's playback and playlist, so the window is declared first
    // and outlives it.
    std::unique_ptr<PlayerWindow> window;
    std::unique_ptr<MprisService> service;
    // An unconnected placeholder until initTestCase opens the real connection.
    QDBusConnection client{QString()};
    BusLog log;

    // A call answered while this thread keeps running the player's event loop.
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), objectPath, interface, method);
        message.setArguments(arguments);
        // The service answers from this same thread, so a blocking call would hold up the event
        // loop that has to produce the reply. The call's own limit of 20 seconds ends before the
        // wait of 25, so a call that times out comes back as an error reply and not as the empty
        // message below.
        QDBusPendingCall pending = client.asyncCall(message, 20000);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 25000))
            return {};
        return pending.reply();
    }

    // Reads through the standard Get call, whose reply wraps the value in a QDBusVariant that is
    // unpacked here. An error reply or an empty one gives an invalid QVariant, which then fails
    // the caller's comparison.
    QVariant property(const QString &interface, const QString &name)
    {
        const QDBusMessage reply = call(propertiesInterface, QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // Set expects its value as a D-Bus variant, hence the extra wrapping. Only the reply's type is
    // returned: ReplyMessage when the service accepted the call, ErrorMessage when it refused it.
    QDBusMessage::MessageType setProperty(const QString &name, const QVariant &value)
    {
        return call(propertiesInterface, QStringLiteral("Set"),
                    {playerInterface, name, QVariant::fromValue(QDBusVariant(value))})
            .type();
    }

    // A map nested in a variant arrives as a QDBusArgument still to be read, so a plain toMap()
    // would come out empty; qdbus_cast does the reading.
    QVariantMap metadata()
    {
        return qdbus_cast<QVariantMap>(property(playerInterface, QStringLiteral("Metadata")));
    }

    QString playbackStatus() { return property(playerInterface, QStringLiteral("PlaybackStatus")).toString(); }
    qlonglong positionUs() { return property(playerInterface, QStringLiteral("Position")).toLongLong(); }

    // The playing state alone is not enough: the length and the ability to seek may become known
    // later, and the tests that seek or compare the length need both.
    bool playing() const
    {
        return window->playback()->state() == QMediaPlayer::PlayingState
            && window->playback()->duration() > 0 && window->playback()->isSeekable();
    }

    // The playlist of the three clips, the first one playing.
    void openClips()
    {
        window->openFiles(clips, false);
        QTRY_VERIFY_WITH_TIMEOUT(playing(), 20000);
        // Opening the clips causes announcements of its own. Dropping them here lets a test take
        // what it finds in the log as the result of its own actions.
        log.changes.clear();
        log.seeks.clear();
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips all the tests of the class, including the one that runs
        // without a bus.
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QVERIFY(dir.isValid());
        PasswordStore::setService(QStringLiteral("CinevaultMprisTests"));
        // Each clip lasts 8 seconds, which the length check and the seek targets below rely on.
        // The order of the names is the order of the playlist rows, 0 to 2.
        for (const char *name : {"a-first.mp4", "b-second.mp4", "c-third.mp4"}) {
            clips << makeClip(dir.path(), QString::fromLatin1(name), 8);
            QVERIFY(!clips.constLast().isEmpty());
        }
        // A connection name of its own opens a second connection instead of sharing the process's
        // default one, so calls and signals really travel over the bus. It stays open for all the
        // tests.
        client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("mpris-client"));
        QVERIFY(client.isConnected());
    }

    void init()
    {
        // A new window and service for each test and each data row, so playlist, volume, rate and
        // play order do not carry over from one to the next. The service needs the window's parts,
        // and the binding needs both.
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        service = std::make_unique<MprisService>(window->playback(), window->playlist());
        bindMediaControls(service.get(), window.get());
        QCOMPARE(service->serviceName(), QStringLiteral("org.mpris.MediaPlayer2.org.cinevault.Cinevault"));
        const QString name = service->serviceName();
        // The subscription names the sender, so it has to wait until the service has its bus name.
        // The signature in SLOT must match the slot's parameter types, or connect returns false.
        QVERIFY(client.connect(name, objectPath, propertiesInterface, QStringLiteral("PropertiesChanged"), &log,
                               SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
        QVERIFY(client.connect(name, objectPath, playerInterface, QStringLiteral("Seeked"), &log,
                               SLOT(seeked(qlonglong))));
        log.changes.clear();
        log.seeks.clear();
    }

    void cleanup()
    {
        if (service) {
            // Must come before the service is destroyed, because the name to unsubscribe from is
            // read from it. The arguments repeat those given to connect in init, or the
            // subscription would stay.
            client.disconnect(service->serviceName(), objectPath, propertiesInterface,
                              QStringLiteral("PropertiesChanged"), &log,
                              SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
            client.disconnect(service->serviceName(), objectPath, playerInterface, QStringLiteral("Seeked"),
                              &log, SLOT(seeked(qlonglong)));
        }
        // The service goes first: it was built on the playback and the playlist that the window
        // owns.
        service.reset();
        window.reset();
    }

    void rootIdentity_data()
    {
        QTest::addColumn<QString>("name");
        // A QVariant column lets strings, booleans and a string list share one test.
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("identity") << "Identity" << QVariant(QStringLiteral("Cinevault"));
        QTest::newRow("desktop entry") << "DesktopEntry" << QVariant(QStringLiteral("org.cinevault.Cinevault"));
        QTest::newRow("can quit") << "CanQuit" << QVariant(true);
        QTest::newRow("can raise") << "CanRaise" << QVariant(true);
        QTest::newRow("no track list") << "HasTrackList" << QVariant(false);
        // The lists are compared element by element, so the order counts as well as the content.
        const QStringList schemes = {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https"),
                                     QStringLiteral("webdav"), QStringLiteral("webdavs")};
        QTest::newRow("file and server URIs") << "SupportedUriSchemes" << QVariant(schemes);
    }

    void rootIdentity()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        QCOMPARE(property(rootInterface, name), expected);
    }

    void rootListsTheContainerType()
    {
        const QStringList types = property(rootInterface, QStringLiteral("SupportedMimeTypes")).toStringList();
        QVERIFY(types.contains(QStringLiteral("application/x-cinevault-container")));
        QVERIFY(types.contains(QStringLiteral("video/mp4")));
    }

    void emptyPlayer()
    {
        QCOMPARE(playbackStatus(), QStringLiteral("Stopped"));
        const QVariantMap data = metadata();
        // MPRIS reserves this path for the case that no track is current, so a client can tell an
        // empty player from one with an entry.
        QCOMPARE(data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
                 QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        QVERIFY(!data.contains(QStringLiteral("xesam:title")));
        for (const char *name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
            QCOMPARE(property(playerInterface, QString::fromLatin1(name)), QVariant(false));
        // CanControl says whether the player accepts control at all, not whether something can be
        // played now, so it stays true while the other abilities are false.
        QCOMPARE(property(playerInterface, QStringLiteral("CanControl")), QVariant(true));
    }

    void playPauseToggles()
    {
        openClips();
        QCOMPARE(playbackStatus(), QStringLiteral("Playing"));
        QVERIFY(call(playerInterface, QStringLiteral("PlayPause")).type() == QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        // The state is checked in the window first, then in the signal, then by asking: a client
        // that only listens and one that only reads must both learn of the pause.
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")), 10000);
        QCOMPARE(playbackStatus(), QStringLiteral("Paused"));

        call(playerInterface, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PlayingState, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("PlaybackStatus"), QStringLiteral("Playing")), 10000);

        // Pause and Play are not toggles: each one twice changes nothing more.
        call(playerInterface, QStringLiteral("Pause"));
        call(playerInterface, QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        call(playerInterface, QStringLiteral("Play"));
        call(playerInterface, QStringLiteral("Play"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PlayingState, 10000);
        call(playerInterface, QStringLiteral("Stop"));
        QTRY_COMPARE_WITH_TIMEOUT(playbackStatus(), QStringLiteral("Stopped"), 10000);
        // Stopping ends playback but keeps the entry current, so a later Play has something to
        // start.
        QCOMPARE(window->playlist()->currentRow(), 0);
    }

    void metadataCarriesTitleAndLength()
    {
        openClips();
        const QVariantMap data = metadata();
        QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("a-first.mp4"));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("a-first.mp4")));
        const qlonglong length = data.value(QStringLiteral("mpris:length")).toLongLong();
        // MPRIS gives lengths in microseconds, so 8 seconds are 8000000. Half a second of
        // tolerance allows for a generated clip that is not exactly that long.
        QVERIFY2(qAbs(length - 8000000) < 500000, QByteArray::number(length));
        // A plain file's location is published; containerShowsNoMoreThanTheTitle checks that a
        // container has no such key.
        QCOMPARE(data.value(QStringLiteral("xesam:url")).toString(), QUrl::fromLocalFile(clips.at(0)).toString());
        QVERIFY(!data.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().isEmpty());
    }

    void seekAndSetPositionMove()
    {
        openClips();
        // Paused, the position stands still, so the narrow tolerances below measure the seeks and
        // not playback running on.
        call(playerInterface, QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        const QVariant trackId = metadata().value(QStringLiteral("mpris:trackid"));

        // SetPosition takes an absolute position in microseconds, while the player counts in
        // milliseconds: 5000000 on the bus is 5000 in the window. The track id must be the current
        // one, or the call is ignored.
        call(playerInterface, QStringLiteral("SetPosition"), {trackId, qlonglong(5000000)});
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(window->playback()->position() - 5000) < 300, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(log.seeks.contains(5000000), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(positionUs() - 5000000) < 300000, 10000);

        // Seek is relative: 3 seconds back from 5 leaves 2.
        call(playerInterface, QStringLiteral("Seek"), {qlonglong(-3000000)});
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(window->playback()->position() - 2000) < 300, 10000);
        // Two requests, two signals: a seek must be announced once, not once for every position
        // update that follows it.
        QTRY_COMPARE_WITH_TIMEOUT(log.seeks.size(), 2, 10000);

        // Before the start clamps to it.
        call(playerInterface, QStringLiteral("Seek"), {qlonglong(-60000000)});
        // 60 seconds back from 2 would be -58, which becomes 0. The row check after it makes sure
        // that this does not move to another entry.
        QTRY_VERIFY_WITH_TIMEOUT(window->playback()->position() < 300, 10000);
        QCOMPARE(window->playlist()->currentRow(), 0);
    }

    void windowSeeksAreAnnounced_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("playing") << false;
        QTest::newRow("paused") << true;
    }

    void windowSeeksAreAnnounced()
    {
        QFETCH(bool, paused);
        openClips();
        if (paused) {
            window->playback()->pause();
            QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
            // Standing still is no seek. (Playing on is none either, but a
            // loaded machine may stall playback, which clients must hear of.)
            QTest::qWait(1500);
            QVERIFY(log.seeks.isEmpty());
        }
        // The slider and the arrow keys move the player this way.
        window->playback()->setPosition(6000);
        QTRY_VERIFY_WITH_TIMEOUT(!log.seeks.isEmpty(), 10000);
        // The wide tolerance is for the row that keeps playing, where the position may move on
        // before the signal is sent.
        QVERIFY2(qAbs(log.seeks.constLast() - 6000000) < 500000, QByteArray::number(log.seeks.constLast()));
        window->playback()->setPosition(1000);
        // The last entry is read anew on each try, so this waits through the signals of the first
        // seek, near 6000000, until the jump back is announced.
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(log.seeks.constLast() - 1000000) < 500000, 10000);
    }

    void setPositionIgnoresStaleOrOutOfRange_data()
    {
        QTest::addColumn<bool>("staleTrack");
        QTest::addColumn<qlonglong>("positionUs");
        // Only this row sends a wrong track with a valid position; the other two send the right
        // track with a position outside the 8 seconds, so each reason for ignoring a call is
        // tested alone.
        QTest::newRow("another track") << true << qlonglong(4000000);
        QTest::newRow("negative") << false << qlonglong(-1000000);
        QTest::newRow("past the end") << false << qlonglong(60000000);
    }

    void setPositionIgnoresStaleOrOutOfRange()
    {
        QFETCH(bool, staleTrack);
        QFETCH(qlonglong, positionUs);
        openClips();
        call(playerInterface, QStringLiteral("Pause"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        // Starting at 1 second makes a wrong clamp visible: a jump to 0 or to the end at 8 seconds
        // would both miss the 300 ms tolerance.
        window->playback()->setPosition(1000);
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(window->playback()->position() - 1000) < 300, 10000);
        // Gives the signal of this setup seek time to arrive, so that clearing the log removes it
        // and the check for no seeks holds.
        QTest::qWait(300);
        log.seeks.clear();
        const QVariant trackId = staleTrack ? QVariant::fromValue(QDBusObjectPath("/org/cinevault/Cinevault/track/9"))
                                            : metadata().value(QStringLiteral("mpris:trackid"));
        // Ignoring the request is not an error: the caller still gets a normal reply.
        QCOMPARE(call(playerInterface, QStringLiteral("SetPosition"), {trackId, positionUs}).type(),
                 QDBusMessage::ReplyMessage);
        // That nothing happens can only be seen after some time; a retrying check would pass at
        // once, before a wrong seek had a chance to show.
        QTest::qWait(300);
        QVERIFY(qAbs(window->playback()->position() - 1000) < 300);
        QVERIFY(log.seeks.isEmpty());
        QCOMPARE(window->playlist()->currentRow(), 0);
    }

    void nextAndPreviousMoveThroughThePlaylist_data()
    {
        QTest::addColumn<QStringList>("commands");
        // The row expected at the end, counted from 0, so 2 is the last of the three clips.
        QTest::addColumn<int>("entry");
        QTest::newRow("next") << QStringList{"Next"} << 1;
        QTest::newRow("next twice") << QStringList{"Next", "Next"} << 2;
        QTest::newRow("past the last stays") << QStringList{"Next", "Next", "Next"} << 2;
        QTest::newRow("next then previous") << QStringList{"Next", "Previous"} << 0;
        QTest::newRow("before the first stays") << QStringList{"Previous"} << 0;
    }

    void nextAndPreviousMoveThroughThePlaylist()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, entry);
        openClips();
        for (const QString &command : std::as_const(commands)) {
            // Each command is waited out before the next is sent, so the expected row is always
            // one step from a settled one.
            const int before = window->playlist()->currentRow();
            call(playerInterface, command);
            // At row 2, Next asks for 3 and is held at 2; at row 0, Previous asks for -1 and is
            // held at 0.
            const int expected = qBound(0, before + (command == QLatin1String("Next") ? 1 : -1), 2);
            QTRY_COMPARE_WITH_TIMEOUT(window->playlist()->currentRow(), expected, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(playing(), 20000);
        }
        QCOMPARE(window->playlist()->currentRow(), entry);
        const QString title = QFileInfo(clips.at(entry)).fileName();
        QCOMPARE(metadata().value(QStringLiteral("xesam:title")).toString(), title);
        // Both flags depend on the row: 0 allows only next, 1 allows both and 2 only previous.
        QCOMPARE(property(playerInterface, QStringLiteral("CanGoNext")), QVariant(entry < 2));
        QCOMPARE(property(playerInterface, QStringLiteral("CanGoPrevious")), QVariant(entry > 0));
        // For row 0 the title may have been announced only before openClips cleared the log, so
        // there is no announcement to wait for.
        if (entry != 0) {
            // The desktop learns of the new entry without asking.
            QTRY_VERIFY_WITH_TIMEOUT(
                std::any_of(log.changes.cbegin(), log.changes.cend(),
                            [&](const QVariantMap &change) {
                                // A change without Metadata yields an empty map and an empty
                                // title, so it does not match and the search goes on.
                                return qdbus_cast<QVariantMap>(change.value(QStringLiteral("Metadata")))
                                           .value(QStringLiteral("xesam:title"))
                                    == title;
                            }),
                10000);
        }
    }

    void volumeFollowsTheSlider()
    {
        parts(*window).volumeSlider()->setValue(40);
        // The slider counts from 0 to 100 and the bus from 0 to 1, so 40 is announced as 0.4. No
        // clip is open: the volume works in an empty player too.
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("Volume"), 0.4), 10000);
        const QDBusMessage set = call(propertiesInterface, QStringLiteral("Set"),
                                      {playerInterface, QStringLiteral("Volume"), QVariant::fromValue(QDBusVariant(0.25))});
        QCOMPARE(set.type(), QDBusMessage::ReplyMessage);
        // The reply is sent after the property was set, so the slider can be compared at once,
        // without retrying.
        QCOMPARE(parts(*window).volumeSlider()->value(), 25);
        QCOMPARE(property(playerInterface, QStringLiteral("Volume")).toDouble(), 0.25);
    }

    void containerShowsNoMoreThanTheTitle()
    {
        // The stored name and the path must not reach the bus.
        const QString source = dir.filePath(QStringLiteral("stored-secret-name.mp4"));
        QVERIFY(QFile::copy(clips.at(0), source));
        const QString container = dir.filePath(QStringLiteral("box.lockclip"));
        QVERIFY(vcrypt::encryptFile(source, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
        // Must exist before the container is opened, because the passphrase dialog appears on the
        // way to playback and nobody else would answer it.
        PassphraseAnswer answer;
        window->openFiles({container}, false);
        QTRY_VERIFY_WITH_TIMEOUT(playing(), 30000);

        const QVariantMap data = metadata();
        QCOMPARE(data.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("box.lockclip"));
        QStringList keys = data.keys();
        keys.sort();
        // Exactly these keys: a location or any further field would fail here, even with harmless
        // content. The parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(keys, (QStringList{"mpris:length", "mpris:trackid", "xesam:title"}));
        for (const QVariant &value : data) {
            // A track id is an object path, which toString() turns into an empty string; without
            // unpacking it, the check below would pass whatever the path held.
            const QString shown = value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path()
                                                                      : value.toString();
            QVERIFY2(!shown.contains(QLatin1String("stored-secret")) && !shown.contains(dir.path()),
                     qPrintable(shown));
        }
        call(playerInterface, QStringLiteral("PlayPause"));
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
    }

    void openUriAddsAndPlays()
    {
        openClips();
        const QStringList listed = window->playlist()->paths();
        const QString extra = dir.filePath(QStringLiteral("d-extra.mp4"));
        // QFile::copy does not overwrite, so a copy that is already there is used as it is.
        QVERIFY(QFile::exists(extra) || QFile::copy(clips.at(0), extra));
        call(playerInterface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(extra).toString()});
        // The new file goes behind the existing entries, so its row is the old size: 3 after the
        // three clips.
        QTRY_COMPARE_WITH_TIMEOUT(window->playlist()->paths(), listed + QStringList{extra}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(window->playlist()->currentRow(), int(listed.size()), 10000);
        // A file listed already plays where it is.
        call(playerInterface, QStringLiteral("OpenUri"), {QUrl::fromLocalFile(clips.at(1)).toString()});
        QTRY_COMPARE_WITH_TIMEOUT(window->playlist()->currentRow(), 1, 10000);
        QCOMPARE(window->playlist()->paths(), listed + QStringList{extra});
        // A location on a server joins too; other schemes are refused.
        const QString remote = QStringLiteral("http://127.0.0.1:1/clip.mp4");
        // The refused location is sent before the accepted one. Once the second is listed, the
        // first has been dealt with, so the exact list also proves that it was left out. Only the
        // listing is checked, so no server needs to answer.
        call(playerInterface, QStringLiteral("OpenUri"), {QStringLiteral("ftp://127.0.0.1/clip.mp4")});
        call(playerInterface, QStringLiteral("OpenUri"), {remote});
        const QStringList joined = listed + QStringList{extra, remote};
        QTRY_COMPARE_WITH_TIMEOUT(window->playlist()->paths(), joined, 10000);
    }

    void loopStatusAndShuffleFollowThePlaylist_data()
    {
        QTest::addColumn<QString>("loopStatus");
        QTest::addColumn<PlaylistModel::Repeat>("repeat");
        // The bus and the playlist use different words: Track repeats the one entry, Playlist all
        // of them, and None turns repeating off.
        QTest::newRow("track") << "Track" << PlaylistModel::Repeat::One;
        QTest::newRow("playlist") << "Playlist" << PlaylistModel::Repeat::All;
        QTest::newRow("none") << "None" << PlaylistModel::Repeat::Off;
    }

    void loopStatusAndShuffleFollowThePlaylist()
    {
        QFETCH(QString, loopStatus);
        QFETCH(PlaylistModel::Repeat, repeat);
        openClips();
        // Set from the bus, the playlist and its View menu follow.
        QCOMPARE(setProperty(QStringLiteral("LoopStatus"), loopStatus), QDBusMessage::ReplyMessage);
        QCOMPARE(window->playlist()->repeat(), repeat);
        QCOMPARE(setProperty(QStringLiteral("Shuffle"), true), QDBusMessage::ReplyMessage);
        QVERIFY(window->playlist()->shuffle());
        QVERIFY(parts(*window).playOrderMenu()->shuffleAction()->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("Shuffle"), true), 10000);
        // Set in the window, the bus is told.
        log.changes.clear();
        // Triggering flips the action, so it turns shuffle off only because the bus call above
        // turned it on.
        parts(*window).playOrderMenu()->shuffleAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("Shuffle"), false), 10000);
        QCOMPARE(property(playerInterface, QStringLiteral("LoopStatus")).toString(), loopStatus);
        // A status the interface does not know changes nothing.
        setProperty(QStringLiteral("LoopStatus"), QStringLiteral("Sometimes"));
        // Only the effect is checked, so the service may answer the unknown status with an error
        // or with a plain reply.
        QCOMPARE(window->playlist()->repeat(), repeat);
    }

    void rateIsReadAndSetOnTheBus_data()
    {
        QTest::addColumn<double>("requested");
        QTest::addColumn<double>("expected");
        QTest::newRow("listed") << 1.5 << 1.5;
        QTest::newRow("unlisted") << 1.1 << 1.1;
        // The allowed range is 0.25 to 4, so 10 becomes 4 and 0.1 becomes 0.25.
        QTest::newRow("above the maximum") << 10.0 << 4.0;
        QTest::newRow("below the minimum") << 0.1 << 0.25;
    }

    void rateIsReadAndSetOnTheBus()
    {
        QFETCH(double, requested);
        QFETCH(double, expected);
        openClips();
        QCOMPARE(property(playerInterface, QStringLiteral("MinimumRate")).toDouble(), 0.25);
        QCOMPARE(property(playerInterface, QStringLiteral("MaximumRate")).toDouble(), 4.0);
        QCOMPARE(property(playerInterface, QStringLiteral("Rate")).toDouble(), 1.0);

        QCOMPARE(setProperty(QStringLiteral("Rate"), requested), QDBusMessage::ReplyMessage);
        // Compared exactly, since the playback object keeps the rate in double precision. For the
        // player below, 1.1 in single precision is about 0.00000002 off, well within the
        // tolerance.
        QCOMPARE(window->playback()->rate(), expected);
        // Some backends keep the rate in single precision.
        QVERIFY(qAbs(window->playback()->mediaPlayer()->playbackRate() - expected) < 1e-6);
        // The announced rate is the one in use, not the one asked for: a client that sent 10 hears
        // 4.
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("Rate"), expected), 10000);
        QCOMPARE(property(playerInterface, QStringLiteral("Rate")).toDouble(), expected);

        // Set in the window, the bus is told.
        log.changes.clear();
        // Backspace returns the window to normal speed, so every row ends up at 1.0.
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QTRY_VERIFY_WITH_TIMEOUT(log.announced(QStringLiteral("Rate"), 1.0), 10000);

        // Zero is no speed: it pauses, as the interface asks, and keeps the rate.
        QCOMPARE(setProperty(QStringLiteral("Rate"), 0.0), QDBusMessage::ReplyMessage);
        // Zero is therefore handled before the range is applied, which would otherwise turn it
        // into 0.25 and keep playing.
        QTRY_COMPARE_WITH_TIMEOUT(window->playback()->state(), QMediaPlayer::PausedState, 10000);
        QCOMPARE(window->playback()->rate(), 1.0);
    }

    void withoutABusThePlayerRunsSilently()
    {
        // Runs the clip in a process of its own, because this one is already connected to a bus.
        // The words compared below are those that probe() prints.
        const ProbeRun run = runWithoutSessionBus(clips.at(0));
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, QByteArray("unregistered playing"));
    }
};

// Without a bus: the service stays off the bus, and the window still plays.
static int probe(const QString &clip)
{
    QTemporaryDir dir;
    PlayerWindow window(writeTestSettings(dir.path()));
    MprisService service(window.playback(), window.playlist());
    window.openFiles({clip}, false);
    // Keeps the event loop running while it waits; playback could not start without it.
    const bool played = QTest::qWaitFor(
        [&] { return window.playback()->state() == QMediaPlayer::PlayingState; }, 20000);
    // An empty service name means that the service did not register on a bus.
    std::printf("%s %s\n", service.serviceName().isEmpty() ? "unregistered" : "registered",
                played ? "playing" : "stopped");
    // Zero even when playback failed: the result is in the printed words, and the exit code only
    // shows that the process reached its end.
    return 0;
}

// Written out in place of QTEST_MAIN because the same program also serves as the probe without a
// bus.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Decided before any test object exists, so the probe process runs no tests and QTest does not
    // see its arguments.
    if (isNoBusProbe(argc, argv))
        return probe(QString::fromLocal8Bit(argv[2]));
    MprisTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mpris.moc"
