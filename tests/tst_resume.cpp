/*
 * Drives a real PlayerWindow through short clips to check where an entry starts again after it was
 * left, and tests the rules for kept positions and the playlist card on their own. A typical test
 * opens a window on fresh settings, plays to a position, leaves the entry by switching or closing,
 * then compares the new start, the notice, the watched value in the playlist and the groups in the
 * settings file. The clips, the container and the saved password are made once in initTestCase and
 * shared, while the window is dropped after each test. Tests that play the container are skipped
 * without a session bus, since the password is saved only when there is one.
 */
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistcarddelegate.h"
#include "playlistmodel.h"
#include "playlistroles.h"
#include "resumepositions.h"
#include "sessionbus.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "windowaccess.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The container is encrypted with this, and initTestCase saves the same text in the password
// store, so no test has to type it.
const QString passphrase = QStringLiteral("resume-pass1");
// The clips last 30 seconds: 12 is a place to resume, 25 is in the last ten.
constexpr qint64 clipMs = 30000;
// 12000 of 30000 ms is 0.4 of the clip and reads as 00:12; resumesWhereLeft checks both, so a new
// value here needs new expectations there.
constexpr qint64 middleMs = 12000;
// 30000 - 25000 leaves 5 seconds: inside the last ten, yet enough for the test to leave the entry
// before the clip runs out.
constexpr qint64 nearEndMs = 25000;
// Playback runs on between the seek and the switch, so this stays 2 seconds below the start limit
// rather than right at it.
constexpr qint64 nearStartMs = 3000;

const QString rememberKey = QStringLiteral("playback/rememberPositions");

// Writes through a QSettings of its own, which saves the value to the file when it goes out of
// scope. Call it after the old window has closed and before nextSitting, so that the next window
// starts with the value.
void setStored(const QString &settingsPath, const QString &key, const QVariant &value)
{
    QSettings stored(settingsPath, QSettings::IniFormat);
    stored.setValue(key, value);
}

} // namespace

class ResumeTest : public QObject
{
    Q_OBJECT

private:
    // Declared before window and therefore destroyed after it: the directory is still there while
    // the window shuts down.
    QTemporaryDir dir;
    QString clip;      // a plain film
    QString container; // the same film, encrypted; its stored name is clip's
    QString other;     // the entry switched to
    // Chosen by openWindow and left alone by nextSitting, which is how positions carry over from
    // one window to the next.
    QString settingsPath;
    // Owns the current window. The plain pointers that openWindow and nextSitting return are dead
    // after the next call of either.
    std::unique_ptr<PlayerWindow> window;

    QString entry(bool encrypted) const { return encrypted ? container : clip; }

    // The kept positions as the settings file holds them.
    QStringList keptGroups() const
    {
        // The window may hold values it has not written yet; they must reach the file before it is
        // read below.
        if (window)
            parts(*window).settings()->sync();
        QSettings stored(settingsPath, QSettings::IniFormat);
        stored.beginGroup(QStringLiteral("positions"));
        return stored.childGroups();
    }

    // A window on fresh settings.
    PlayerWindow *openWindow(const QVariantMap &values = {})
    {
        // The old window goes first, so that nothing it still has to write lands in the settings
        // made for the new one.
        window.reset();
        settingsPath = writeTestSettings(dir.path(), values);
        return nextSitting();
    }

    // The window closed as the user closes it, and a new one on its settings.
    PlayerWindow *nextSitting()
    {
        // A test may have closed the window itself to look at the settings in between; it is not
        // closed a second time then.
        if (window && window->isVisible())
            window->close();
        // The new window is built before the assignment destroys the old one. Whatever the new one
        // is to find must therefore have been stored by close(), not by the old window's
        // destructor.
        window = std::make_unique<PlayerWindow>(settingsPath);
        window->show();
        return window.get();
    }

    // Waits for the current entry to play, then moves it to positionMs.
    static bool playTo(PlayerWindow *w, qint64 positionMs)
    {
        // QVERIFY can only return from a void function, so this helper reports by its result and
        // the test does the verifying.
        Playback *playback = w->playback();
        if (!QTest::qWaitFor([&] { return playback->isPlaying() && playback->isSeekable(); }, 20000))
            return false;
        playback->setPosition(positionMs);
        // Playback goes on during the wait, so the position is compared with "at least". A
        // position already past positionMs passes at once, which makes this a check for forward
        // seeks only.
        return QTest::qWaitFor([&] { return playback->position() >= positionMs; }, 10000);
    }

    // A window whose first entry was left in its middle for the second one,
    // which plays now; null when the first never played.
    PlayerWindow *leftInTheMiddle()
    {
        PlayerWindow *w = openWindow();
        w->openFiles({clip, other}, false);
        if (!playTo(w, middleMs))
            return nullptr;
        // Leaving the first entry is what keeps its position; before the switch its card shows
        // nothing watched.
        w->playIndex(1, -1);
        return w;
    }

    // Waits for the current entry to play and says where it started.
    static qint64 startedAt(PlayerWindow *w)
    {
        if (!QTest::qWaitFor([w] { return w->playback()->isPlaying(); }, 20000))
            return -1;
        // The resume seek is made before play; its position may come a moment
        // later. Still 0 after the wait, it is 0.
        (void)QTest::qWaitFor([w] { return w->playback()->position() > 0; }, 5000);
        return w->playback()->position();
    }

    // The range allows for a seek that lands a little early and for playback that has run on:
    // 12000 accepts 11500 to 15999, and 0 accepts up to 3999. The two don't overlap, so starting
    // over can't pass for resuming.
    static bool startsNear(PlayerWindow *w, qint64 expectedMs)
    {
        const qint64 start = startedAt(w);
        const bool near = start >= expectedMs - 500 && start < expectedMs + 4000;
        if (!near)
            qWarning("started at %lld, expected near %lld", start, expectedMs);
        return near;
    }

    // Reads the label's fullText property, not the text it displays. An empty result stands for no
    // notice.
    static QString shownNotice(PlayerWindow *w)
    {
        const QLabel *status = parts(*w).status();
        return status->isVisible() ? status->property("fullText").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // settingsNameNoFile searches the settings for "privatefilm" and "vault". Rename the files
        // here and that test would look for words that could not be there.
        clip = makeClip(dir.path(), QStringLiteral("privatefilm.mp4"), int(clipMs / 1000));
        other = makeClip(dir.path(), QStringLiteral("other.mp4"), int(clipMs / 1000));
        QVERIFY(!clip.isEmpty() && !other.isEmpty());
        container = dir.filePath(QStringLiteral("vault.lockclip"));
        QVERIFY(vcrypt::encryptFile(clip, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
        if (hasSessionBus()) {
            // Set before anything is saved, so the test password goes under a name of its own and
            // not over the user's.
            PasswordStore::setService(QStringLiteral("CinevaultResumeTests"));
            QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
            QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase(passphrase)));
        }
    }

    // Runs after every data row, also when a check failed and left the test early, so no player
    // goes on into the next one.
    void cleanup()
    {
        window.reset();
    }

    // Replaces the saved password with an empty one, so the test service is not left holding it.
    // The service name set in initTestCase still applies.
    void cleanupTestCase()
    {
        if (!hasSessionBus())
            return;
        QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
        QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase()));
    }

    // The rules of what is kept, without a player.
    void keepsPositionsInsideTheMedium_data()
    {
        QTest::addColumn<qint64>("leftAt");
        QTest::addColumn<qint64>("duration");
        // -1 stands for no position to resume at.
        QTest::addColumn<qint64>("resumesAt");
        QTest::newRow("middle") << qint64(30000) << qint64(60000) << qint64(30000);
        QTest::newRow("first kept") << ResumePositions::minimumMs << qint64(60000) << ResumePositions::minimumMs;
        // One millisecond short of 5 seconds. The row above has the lowest position that is kept.
        QTest::newRow("near the start") << qint64(4999) << qint64(60000) << qint64(-1);
        QTest::newRow("last kept") << qint64(49999) << qint64(60000) << qint64(49999);
        // 60000 - 10000 = 50000 is the first position that counts as the end; 49999 in the row
        // above is still kept.
        QTest::newRow("near the end") << qint64(50000) << qint64(60000) << qint64(-1);
        QTest::newRow("at the end") << qint64(60000) << qint64(60000) << qint64(-1);
        // A duration of 0 gives no end to measure from, so even a position well past the start
        // limit is dropped.
        QTest::newRow("not loaded") << qint64(30000) << qint64(0) << qint64(-1);
    }

    void keepsPositionsInsideTheMedium()
    {
        QFETCH(qint64, leftAt);
        QFETCH(qint64, duration);
        QFETCH(qint64, resumesAt);
        QSettings store(dir.filePath(QStringLiteral("rules.ini")), QSettings::IniFormat);
        // The rows share one file; without this a row could find the position kept by the row
        // before it.
        store.clear();
        ResumePositions positions(&store);
        positions.follow(clip);
        positions.leave(leftAt, duration);
        QCOMPARE(positions.resumePoint(clip), resumesAt);
        // The fraction is negative when nothing is kept, so the card and the resume point must
        // agree on whether there is a position.
        QCOMPARE(positions.watchedFraction(clip) >= 0, resumesAt >= 0);
        QCOMPARE(positions.resumePoint(other), qint64(-1));

        // Off, nothing is kept and nothing resumes.
        positions.setEnabled(false);
        QCOMPARE(positions.resumePoint(clip), qint64(-1));
        // 30000 of 60000 would be kept if remembering were on. Switching it on again shows that
        // this one was never stored, while clip's position was only held back.
        positions.follow(other);
        positions.leave(30000, 60000);
        positions.setEnabled(true);
        QCOMPARE(positions.resumePoint(other), qint64(-1));
        QCOMPARE(positions.resumePoint(clip), resumesAt);
    }

    // Beyond the limit, the position left longest ago goes.
    void keepsOnlyTheLastUsed()
    {
        QTemporaryDir files;
        QSettings store(files.filePath(QStringLiteral("bound.ini")), QSettings::IniFormat);
        ResumePositions positions(&store);
        QStringList paths;
        // Note the <=: this makes one file more than the limit, and the last one pushes another
        // out.
        for (int i = 0; i <= ResumePositions::maxEntries; ++i) {
            paths << files.filePath(QStringLiteral("%1.mp4").arg(i));
            QFile file(paths.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const auto leave = [&positions](const QString &path) {
            positions.follow(path);
            positions.leave(20000, 60000);
        };
        // Fills the store exactly to the limit. Leaving order is then 0, 1, 2 and so on; leaving 0
        // again moves it to the back, and the extra file drops 1.
        for (int i = 0; i < ResumePositions::maxEntries; ++i)
            leave(paths.at(i));
        // The first is left again, so the second is the oldest.
        leave(paths.first());
        leave(paths.last());
        // positions works on this same store, so the group has to be closed again before the next
        // call, or its keys would be looked up inside the group.
        store.beginGroup(QStringLiteral("positions"));
        QCOMPARE(store.childGroups().size(), ResumePositions::maxEntries);
        store.endGroup();
        QCOMPARE(positions.resumePoint(paths.at(1)), qint64(-1));
        // File 2 is the next oldest after the dropped one; finding it shows that just one position
        // went.
        for (const QString &kept : {paths.at(0), paths.at(2), paths.last()})
            QCOMPARE(positions.resumePoint(kept), qint64(20000));
    }

    // The card's foot shows the watched part, and nothing without one.
    void cardShowsWatchedPart_data()
    {
        QTest::addColumn<QVariant>("watched");
        // Samples are taken at x = 15, 45, 75 and so on. A quarter of 300 ends at 75, so only the
        // first two lie on the line; 0.85 ends at 255 and covers the eight up to 225.
        QTest::addColumn<int>("lineEnd"); // in tenths of the width; 0 for no line
        QTest::newRow("none") << QVariant() << 0;
        QTest::newRow("a quarter") << QVariant(0.25) << 2;
        QTest::newRow("most") << QVariant(0.85) << 8;
    }

    void cardShowsWatchedPart()
    {
        QFETCH(QVariant, watched);
        QFETCH(int, lineEnd);
        QStandardItemModel model(1, 1);
        model.setData(model.index(0, 0), QStringLiteral("film.mp4"));
        model.setData(model.index(0, 0), watched, PlaylistRole::Watched);
        PlaylistCardDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 300, 78);
        QImage card(option.rect.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels. Black gives the comparisons a known ground that is
        // not the accent colour.
        card.fill(Qt::black);
        {
            // The block ends the painter before the image is read.
            QPainter painter(&card);
            delegate.paint(&painter, option, model.index(0, 0));
        }
        const QColor accent(0x82, 0xea, 0xeb);
        for (int tenth = 0; tenth < 10; ++tenth) {
            const int x = tenth * 30 + 15;
            // The line takes the two bottom rows of a card 78 pixels high; row 74 is checked below
            // so that it can't grow upwards unnoticed.
            for (int y : {76, 77})
                QVERIFY2((card.pixelColor(x, y) == accent) == (tenth < lineEnd),
                         qPrintable(QStringLiteral("x %1, y %2").arg(x).arg(y)));
            QVERIFY(card.pixelColor(x, 74) != accent);
        }
    }

    // A plain file and a container resume where they were left, whether the
    // user switched away and back or came back in a new window.
    void resumesWhereLeft_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("newSitting");
        QTest::newRow("plain, switched back") << false << false;
        QTest::newRow("plain, next sitting") << false << true;
        QTest::newRow("container, switched back") << true << false;
        QTest::newRow("container, next sitting") << true << true;
    }

    void resumesWhereLeft()
    {
        QFETCH(bool, encrypted);
        QFETCH(bool, newSitting);
        if (encrypted && !hasSessionBus())
            QSKIP(noSessionBusReason);
        PlayerWindow *w = openWindow();
        w->openFiles({entry(encrypted), other}, false);
        QVERIFY(playTo(w, middleMs));
        // Still nothing after 12 seconds of playing: the card changes when the entry is left, not
        // while it runs.
        QCOMPARE(w->playlist()->index(0).data(PlaylistRole::Watched), QVariant());

        if (newSitting) {
            w = nextSitting();
            w->openFiles({entry(encrypted), other}, false);
        } else {
            w->playIndex(1, -1);
            // The card shows what was watched of it.
            const qreal watched = w->playlist()->index(0).data(PlaylistRole::Watched).toReal();
            // 12000 / 30000 = 0.4. The upper bound leaves 3 seconds for playback to run on before
            // the switch.
            QVERIFY2(watched >= 0.39 && watched < 0.5, qPrintable(QString::number(watched)));
            QVERIFY(startsNear(w, 0));
            w->playIndex(0, -1);
        }
        QVERIFY(startsNear(w, middleMs));
        QCOMPARE(w->playlist()->currentRow(), 0);
        QVERIFY2(shownNotice(w).startsWith(QStringLiteral("Resumed at 00:12")), qPrintable(shownNotice(w)));
        // The other entry was left in its first seconds at most, so only the resumed one has a
        // group.
        QCOMPARE(keptGroups().size(), 1);
    }

    // A container is known by its header: moved, it still resumes.
    void movedContainerResumes()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        // A copy, because the other tests need the shared container to stay where it is.
        const QString moved = dir.filePath(QStringLiteral("moved.lockclip"));
        QVERIFY(QFile::copy(container, moved));
        PlayerWindow *w = openWindow();
        w->openFiles({moved, other}, false);
        QVERIFY(playTo(w, middleMs));
        w->playIndex(1, -1);
        // Renamed only after the position was kept, so the path known at that time no longer leads
        // to the file.
        QVERIFY(QFile::rename(moved, moved + QStringLiteral(".renamed")));
        w->openFiles({moved + QStringLiteral(".renamed")}, false);
        QVERIFY(startsNear(w, middleMs));
        QVERIFY(QFile::remove(moved + QStringLiteral(".renamed")));
    }

    // Left near either end, an entry starts over and keeps nothing, even
    // when it had a position kept before.
    void startsOverNearEitherEnd_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<qint64>("keptBefore"); // -1: none
        QTest::addColumn<qint64>("leftAt");
        QTest::newRow("plain, near the start") << false << qint64(-1) << nearStartMs;
        QTest::newRow("plain, near the end") << false << qint64(-1) << nearEndMs;
        QTest::newRow("plain, near the end after a kept one") << false << middleMs << nearEndMs;
        QTest::newRow("container, near the end after a kept one") << true << middleMs << nearEndMs;
    }

    void startsOverNearEitherEnd()
    {
        QFETCH(bool, encrypted);
        QFETCH(qint64, keptBefore);
        QFETCH(qint64, leftAt);
        if (encrypted && !hasSessionBus())
            QSKIP(noSessionBusReason);
        PlayerWindow *w = openWindow();
        w->openFiles({entry(encrypted), other}, false);
        if (keptBefore >= 0) {
            // Keeps a middle position first and resumes from it, so that leaving near the end has
            // an old position to remove and not just nothing to add.
            QVERIFY(playTo(w, keptBefore));
            w->playIndex(1, -1);
            w->playIndex(0, -1);
            QVERIFY(startsNear(w, keptBefore));
        }
        QVERIFY(playTo(w, leftAt));
        w->playIndex(1, -1);
        QVERIFY(keptGroups().isEmpty());
        QVERIFY(!w->playlist()->index(0).data(PlaylistRole::Watched).isValid());
        w->playIndex(0, -1);
        QVERIFY(startsNear(w, 0));
        QCOMPARE(shownNotice(w), QString());
    }

    // With "Remember positions" off nothing is kept and nothing kept resumes;
    // what was kept before stays for when it is on again.
    void rememberingOff()
    {
        PlayerWindow *w = openWindow();
        w->openFiles({clip, other}, false);
        QVERIFY(playTo(w, middleMs));
        w->close();
        const QStringList kept = keptGroups();
        QCOMPARE(kept.size(), 1);

        // Stored after the window has closed, so closing can't write the old setting back over it.
        setStored(settingsPath, rememberKey, false);
        w = nextSitting();
        w->openFiles({clip, other}, false);
        QVERIFY(startsNear(w, 0));
        QCOMPARE(shownNotice(w), QString());
        QVERIFY(!w->playlist()->index(0).data(PlaylistRole::Watched).isValid());
        // 25000 - 8000 = 17000 lies well inside the range that is normally kept and away from the
        // 12000 kept earlier. The start at the end of the test would show it if it had been
        // stored.
        QVERIFY(playTo(w, nearEndMs - 8000));
        w->playIndex(1, -1);
        // The second entry is left by closing the window, so both ways of leaving are tried with
        // remembering off.
        QVERIFY(playTo(w, middleMs));
        w->close();
        QCOMPARE(keptGroups(), kept);

        setStored(settingsPath, rememberKey, true);
        w = nextSitting();
        w->openFiles({clip, other}, false);
        QVERIFY(startsNear(w, middleMs));
    }

    // "Forget all positions" forgets them on OK, and only then.
    void forgetAllPositions_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }

    void forgetAllPositions()
    {
        QFETCH(bool, accept);
        PlayerWindow *w = leftInTheMiddle();
        QVERIFY(w);
        QCOMPARE(keptGroups().size(), 1);

        // trigger() below returns only when the dialog has closed, so the checks inside it note
        // their results here and are verified afterwards.
        bool answered = false;
        bool remembering = false;
        bool keptWhileOpen = false;
        const ModalWatcher watcher([&](QWidget *modal) {
            auto *dialog = qobject_cast<QDialog *>(modal);
            auto *forget = modal->findChild<QPushButton *>(QStringLiteral("forgetPositionsButton"));
            // Returning false lets the watcher go on waiting for the right dialog; answered keeps
            // it from clicking twice.
            if (answered || !dialog || !dialog->isVisible() || !forget)
                return false;
            answered = true;
            remembering = dialog->findChild<QCheckBox *>(QStringLiteral("rememberPositionsCheckBox"))->isChecked();
            forget->click();
            // Nothing changes while the dialog is open.
            keptWhileOpen = w->playlist()->index(0).data(PlaylistRole::Watched).isValid();
            dialog->findChild<QDialogButtonBox *>()
                ->button(accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
            return true;
        });
        parts(*w).playbackSettingsAction()->trigger();
        QVERIFY(answered);
        QVERIFY(remembering);
        QVERIFY(keptWhileOpen);

        parts(*w).settings()->sync();
        QCOMPARE(keptGroups().size(), accept ? 0 : 1);
        QCOMPARE(w->playlist()->index(0).data(PlaylistRole::Watched).isValid(), !accept);
        w->playIndex(0, -1);
        QVERIFY(startsNear(w, accept ? 0 : middleMs));
    }

    // Neither a path nor a container's stored name reaches the settings
    // file; each entry is there under a digest only.
    void settingsNameNoFile()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        PlayerWindow *w = openWindow();
        w->openFiles({clip, container, other}, false);
        QVERIFY(playTo(w, middleMs));
        w->playIndex(1, -1);
        QVERIFY(playTo(w, middleMs));
        w->playIndex(2, -1);
        parts(*w).settings()->sync();
        // The plain clip and the container were left in their middle; the third entry is still the
        // current one and has nothing kept.
        QCOMPARE(keptGroups().size(), 2);

        // Searched as raw bytes rather than read through QSettings, so a name would be found in a
        // key as well as in a value.
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        for (const QString &word : {dir.path(), QStringLiteral("privatefilm"), QStringLiteral("vault")})
            QVERIFY2(!stored.contains(word.toUtf8()), qPrintable(word));
    }

    // Restoring the last session, the session's position wins over the
    // entry's own, and says nothing.
    void sessionPositionWins()
    {
        PlayerWindow *w = openWindow();
        w->openFiles({clip}, false);
        QVERIFY(playTo(w, middleMs));
        w->close();
        QCOMPARE(keptGroups().size(), 1);
        // The stored session position is replaced by 6000 while 12000 stays kept for the entry.
        // The accepted ranges are apart, so the start tells which of the two was used.
        setStored(settingsPath, QStringLiteral("playback/resumeEnabled"), true);
        setStored(settingsPath, QStringLiteral("session/positionMs"), 6000);
        // No files are opened this time: the entry has to come back from the stored session.
        w = nextSitting();
        QCOMPARE(w->playlist()->currentRow(), 0);
        QVERIFY(startsNear(w, 6000));
        QCOMPARE(shownNotice(w), QString());
    }

    // Home, or a click on the notice, starts a resumed entry over.
    void startsOver_data()
    {
        QTest::addColumn<bool>("click");
        QTest::newRow("Home") << false;
        QTest::newRow("click on the notice") << true;
    }

    void startsOver()
    {
        QFETCH(bool, click);
        PlayerWindow *w = leftInTheMiddle();
        QVERIFY(w);
        w->playIndex(0, -1);
        QVERIFY(startsNear(w, middleMs));
        QLabel *status = parts(*w).status();
        QVERIFY(status->isVisible());
        if (click)
            QTest::mouseClick(status, Qt::LeftButton, {}, status->rect().center());
        else
            QTest::keyClick(w, Qt::Key_Home);
        // The seek takes effect a moment later, hence the wait. Below 3000 can't be mistaken for a
        // start near 12000.
        QTRY_VERIFY(w->playback()->position() < 3000);
        QVERIFY(status->isHidden());
        QVERIFY(w->playback()->isPlaying());
    }
};

// Supplies the QApplication that the windows need. The generated moc code is included below it
// because the test class is defined in this source file and not in a header.
QTEST_MAIN(ResumeTest)

#include "tst_resume.moc"
