/*
 * Runs encryption and decryption jobs through a real PlayerWindow and checks the dialogs, the
 * playlist, the playback and the files left on disk. A job opens modal dialogs, so a test first
 * queues its answers in a DialogDriver in the order the dialogs will come, then calls
 * processPlaylistFile, which returns once they are over. The queued handlers copy what they see
 * into locals, since the dialogs are gone by the time the checks run. One temporary folder serves
 * the whole class, so tests work in subfolders, and openWindow replaces the window of the test
 * before.
 */
#include "cryptoprogressdialog.h"
#include "dialogdriver.h"
#include "dialoglook.h"
#include "encrypteddevice.h"
#include "errortext.h"
#include "errortextkeys.h"
#include "formdialog.h"
#include "modalwatcher.h"
#include "playback.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "playlistroles.h"
#include "testfiles.h"
#include "testmedia.h"
#include "testsettings.h"
#include "windowaccess.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Strong enough that no weak-passphrase question comes between the steps.
const QString passphrase = QStringLiteral("tide-Okra-94-plum");

} // namespace

class OperationsTest : public QObject
{
    Q_OBJECT

private:
    // Declared before the window so that it is destroyed after it: the folder with the settings
    // and media is still there while the window shuts down.
    QTemporaryDir dir;
    // The window of the current test, empty until openWindow is called. Tests hold plain pointers
    // to it, which the next openWindow call leaves dangling.
    std::unique_ptr<PlayerWindow> window;

    // Gives a test a new window whose settings hold the given values. The pointer returned stays
    // owned by this object.
    PlayerWindow *openWindow(const QVariantMap &values = {})
    {
        // The old window goes first. Without this, make_unique would build the new one, and the
        // settings would be written, while the old one was still alive.
        window.reset();
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path(), values));
        return window.get();
    }

    // A fresh folder holding one file of random bytes; returns the file.
    QString makeSource(const QString &folder, const QString &name, qint64 size)
    {
        // Creates the folder if needed and succeeds if it is already there, so several files can
        // be made in one folder.
        QDir(dir.path()).mkpath(folder);
        const QString path = QDir(dir.filePath(folder)).absoluteFilePath(name);
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        QFile file(path);
        // A file that can't be opened or is written short gives an empty string, because QVERIFY
        // can't be used in a function that returns a value. Callers check for it with isEmpty().
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size)
            return QString();
        return path;
    }

    // Looks a message up through the window, so that checks compare with what the user would read
    // and not with fixed wording. Needs openWindow to have been called first.
    QString text(const char *key) const { return window->text(QString::fromLatin1(key)); }

    // The names the list displays, in row order. They come from the model and not from paths(), so
    // a test can check that the two agree.
    static QStringList rows(const PlayerWindow *w)
    {
        QStringList names;
        for (int i = 0; i < w->playlist()->rowCount(); ++i)
            names << w->playlist()->index(i).data().toString();
        return names;
    }

private slots:
    // Every error key of a failed job, and what the player says about it
    // when opening or playing a container fails instead.
    void errorMessages_data() { addErrorTextKeyRows(); }

    void errorMessages()
    {
        // Each row sends one job error key through two mappings, one for a failed job and one for
        // a container that can't be opened or played. Both are called without a window, so this
        // test doesn't open one.
        QFETCH(QString, errorKey);
        QFETCH(QString, operationKey);
        QFETCH(QString, playbackKey);
        QCOMPARE(errortext::operationTextKey(errorKey), operationKey);
        QCOMPARE(PlayerWindow::encryptedErrorKey(errorKey), playbackKey);
    }

    void encryptThenDecryptRoundTrip()
    {
        // One and a half MiB plus 7 bytes: large, and not a round size, so the comparison at the
        // end also covers an odd tail.
        const QString source = makeSource(QStringLiteral("roundtrip"), QStringLiteral("a.bin"), 1536 * 1024 + 7);
        const QString other = makeSource(QStringLiteral("roundtrip"), QStringLiteral("b.bin"), 1000);
        QVERIFY(!source.isEmpty() && !other.isEmpty());
        PlayerWindow *w = openWindow();
        // Listed, not played: no playback comes between the jobs.
        w->playlist()->addFiles({source, other}, false);
        const QString folder = QFileInfo(source).absolutePath();

        // Twice: the second container takes the numbered name and lands
        // right after the source, pushing the first one down.
        for (const QString &expected : {QStringLiteral("a.bin.lockclip"), QStringLiteral("a.bin-1.lockclip")}) {
            // Values of the progress bar in the order shown. Fresh for each pass, as the second
            // job starts again from a low value.
            QList<int> progress;
            DialogDriver driver;
            driver.expect(QStringLiteral("newPassphraseDialog"),
                          [](QWidget *d) { typePassword(d, passphrase, passphrase); });
            driver.expect(QStringLiteral("cryptoProgressDialog"), [&](QWidget *d) {
                auto *bar = d->findChild<QProgressBar *>(QStringLiteral("cryptoProgress"));
                // The value at the moment the dialog is handled is stored first, because
                // valueChanged reports only later changes. With the bar as context, the connection
                // ends when the bar is destroyed.
                progress << bar->value();
                connect(bar, &QProgressBar::valueChanged, bar, [&](int value) { progress << value; });
            });
            w->processPlaylistFile(0, true);
            // Both dialogs must have been handled before the progress is looked at: constLast()
            // needs a list that isn't empty, and it is the second handler that fills it.
            QCOMPARE(driver.done, 2);
            // Progress may repeat a value but must not step back.
            QVERIFY(std::is_sorted(progress.cbegin(), progress.cend()));
            QCOMPARE(progress.constLast(), 100);
            QVERIFY(driver.unexpected.isEmpty());
            // Row 1 both times. After the first pass the list is a.bin, a.bin.lockclip, b.bin; the
            // second puts a.bin-1.lockclip at row 1 and moves a.bin.lockclip to row 2.
            QCOMPARE(w->playlist()->paths().at(1), QDir(folder).filePath(expected));
            QVERIFY(EncryptedDevice::hasMarker(w->playlist()->paths().at(1)));
            QCOMPARE(w->playlist()->index(1).data(PlaylistRole::Container).toBool(), true);
        }
        QCOMPARE(rows(w), (QStringList{"a.bin", "a.bin-1.lockclip", "a.bin.lockclip", "b.bin"}));
        // The stored paths and the displayed rows must stay in step, as the checks here use one
        // index for both.
        QCOMPARE(w->playlist()->paths().size(), w->playlist()->rowCount());
        // Nothing was played or picked, and the inserted containers must not become the current
        // entry either.
        QCOMPARE(parts(*w).playlistView()->currentIndex().row(), -1);
        QVERIFY(!parts(*w).busy());

        // Decrypting: a wrong passphrase is refused in the dialog and emptied;
        // the stored name a.bin is taken, so the plaintext becomes a-1.bin.
        Refusal refusal;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"), [&](QWidget *d) {
            // The wrong try is recorded and the right passphrase typed into the same dialog, so
            // one expectation covers both. The confirmation stays empty, since decrypting doesn't
            // ask for one.
            refusal = typeRefusedPassword(d, QStringLiteral("wrong-pass1"));
            typePassword(d, passphrase, QString());
        });
        // Row 2 is a.bin.lockclip, the first container. Its plaintext lands right after it at row
        // 3, where the last check reads it back and compares it with the source byte for byte.
        w->processPlaylistFile(2, false);
        QVERIFY(refusal.stayedOpen);
        QCOMPARE(refusal.error, text("encrypted.authFailed"));
        QCOMPARE(refusal.field, QString());
        QVERIFY(driver.unexpected.isEmpty());
        QCOMPARE(rows(w), (QStringList{"a.bin", "a.bin-1.lockclip", "a.bin.lockclip", "a-1.bin", "b.bin"}));
        QCOMPARE(readFile(w->playlist()->paths().at(3)), readFile(source));
    }

    // An entry whose file has gone gives way to the new file of the same
    // path, which still lands right after its source.
    void jobsKeepPlaybackGoing_data()
    {
        // Two independent choices, whether the job is on the entry that plays and whether its
        // passphrase dialog is cancelled, in all four combinations.
        QTest::addColumn<bool>("onPlayingEntry");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("another entry") << false << false;
        QTest::newRow("another entry, cancelled") << false << true;
        QTest::newRow("the playing entry") << true << false;
        QTest::newRow("the playing entry, cancelled") << true << true;
    }

    // A job on another entry leaves playback alone; one on the entry that
    // plays lets go of its file and plays it on from where it was, after
    // the job or its cancellation.
    void jobsKeepPlaybackGoing()
    {
        QFETCH(bool, onPlayingEntry);
        QFETCH(bool, cancelled);
        // The folder is named after the data row, and makeSource below gets the same name, so clip
        // and second file lie side by side.
        const QString folder = dir.filePath(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        // In this order in the list: the clip plays first.
        const QString clip = makeClip(folder, QStringLiteral("a-playing.mp4"), 20);
        QVERIFY(!clip.isEmpty());
        const QString other = makeSource(QTest::currentDataTag(), QStringLiteral("b-other.bin"), 4096);
        PlayerWindow *w = openWindow();
        w->show();
        w->openFiles({clip, other}, false);
        // Playback has to be well under way before the job starts, so that there is a position to
        // go back to.
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->isPlaying() && w->playback()->position() > 1500, 20000);
        // Created only once the clip plays, so the change of media caused by opening it isn't
        // counted. From here on, a signal means that the job touched playback.
        QSignalSpy switches(w->playback(), &Playback::mediaChanged);

        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"), [cancelled](QWidget *d) {
            if (cancelled)
                qobject_cast<QDialog *>(d)->reject();
            else
                typePassword(d, passphrase, passphrase);
        });
        // A job cancelled at the passphrase never gets as far as the progress dialog, so none is
        // expected then. The empty handler lets the job run to its end.
        if (!cancelled)
            driver.expect(QStringLiteral("cryptoProgressDialog"), [](QWidget *) {});
        // Read right before the job, as the reference for both position checks below.
        const qint64 before = w->playback()->position();
        w->processPlaylistFile(onPlayingEntry ? 0 : 1, true);
        QVERIFY(driver.unexpected.isEmpty());

        // Compared by path, not by row, because the new container changes the rows after its
        // source.
        QCOMPARE(w->playlist()->path(w->playlist()->currentRow()), clip);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->isPlaying(), 20000);
        if (onPlayingEntry) {
            // Letting go of the file and opening it again must show up as at least one change of
            // media, even when the job was cancelled.
            QVERIFY(!switches.isEmpty());
            // Resumed, not started over.
            QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() >= before - 500, 20000);
        } else {
            // With the job on the other entry the media was never changed, so the position can
            // only have stayed or moved on.
            QVERIFY(switches.isEmpty());
            QVERIFY(w->playback()->position() >= before);
        }
    }

    // In both rows the source is gone.bin and its container would be gone.bin.lockclip, a path the
    // list already holds for a deleted file. The old entry stands once before the source and once
    // after it.
    void staleEntryGivesWay_data()
    {
        QTest::addColumn<QStringList>("listed"); // in playlist order; "gone.bin.lockclip" is deleted
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("expected");
        // The harder case: removing the old entry at row 0 moves the source from row 2 to row 1,
        // so the new file belongs at row 2. An insert position worked out before the removal would
        // be one too far.
        QTest::newRow("stale above") << QStringList{"gone.bin.lockclip", "other.bin", "gone.bin"} << 2
                                     << QStringList{"other.bin", "gone.bin", "gone.bin.lockclip"};
        // Here the source stays at row 0. The old entry at row 2 goes and the new one comes in at
        // row 1, before other.bin.
        QTest::newRow("stale below") << QStringList{"gone.bin", "other.bin", "gone.bin.lockclip"} << 0
                                     << QStringList{"gone.bin", "gone.bin.lockclip", "other.bin"};
    }

    void staleEntryGivesWay()
    {
        QFETCH(QStringList, listed);
        QFETCH(int, source);
        QFETCH(QStringList, expected);
        const QString folder = QStringLiteral("stale-") + QString::fromLatin1(QTest::currentDataTag());
        PlayerWindow *w = openWindow();
        // Added one by one, so that the list takes exactly the order of the data row; the check
        // after the loop confirms it.
        for (const QString &name : listed) {
            const QString path = makeSource(folder, name, 100);
            QVERIFY(!path.isEmpty());
            w->openFiles({path}, true);
        }
        QCOMPARE(rows(w), listed);
        // Deleted only after it was listed, which leaves an entry without a file. It also frees
        // the name, so the job can write gone.bin.lockclip without a number.
        QVERIFY(QFile::remove(dir.filePath(folder + QStringLiteral("/gone.bin.lockclip"))));

        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"),
                      [](QWidget *d) { typePassword(d, passphrase, passphrase); });
        w->processPlaylistFile(source, true);
        QVERIFY(driver.unexpected.isEmpty());
        QCOMPARE(rows(w), expected);
        QCOMPARE(w->playlist()->paths().size(), w->playlist()->rowCount());
        // The old file held plain random bytes, so the marker shows that this path now leads to
        // the container just written.
        QVERIFY(EncryptedDevice::hasMarker(w->playlist()->paths().at(expected.indexOf("gone.bin.lockclip"))));
    }

    // A passphrase comes out of its field as the field's own characters,
    // which the passphrase then holds alone, so that erasing them erases the
    // only copy of ours; the field keeps neither its text nor an undo step.
    void takePassphraseLeavesTheFieldEmpty()
    {
        std::unique_ptr<QLineEdit> field(makePasswordField(QStringLiteral("field"), nullptr));
        QTest::keyClicks(field.get(), passphrase);
        // Typing must have left an undo step, or the check that none is left afterwards would
        // prove nothing.
        QVERIFY(field->isUndoAvailable());
        // The string returned by text() shares its buffer with the field, so this is the address
        // of the field's own characters. It is only compared later and never read through, as the
        // buffer has a new owner by then.
        const QChar *characters = field->text().constData();

        const vcrypt::Passphrase taken = takePassphrase(field.get());
        QCOMPARE(taken.text(), passphrase);
        QVERIFY(field->text().isEmpty());
        QVERIFY(!field->isUndoAvailable());
        // The same address means the characters were handed over and not copied. A copy would
        // leave the first buffer behind with the passphrase in it.
        QCOMPARE(taken.text().constData(), characters);
        // Nobody else shares the buffer. If someone did, writing over the text would detach it
        // first and erase a new copy instead.
        QVERIFY(taken.text().isDetached());
    }

    void passwordChecksKeepTheDialogOpen_data()
    {
        // Each pair is refused in the dialog itself. The first two are confirmed correctly, so
        // only their lengths, 3 and 20 characters, are at fault.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QByteArray>("errorKey");
        QTest::newRow("too short, confirmed") << "abc" << "abc" << QByteArray("encrypted.passwordInvalid");
        QTest::newRow("too long") << "abcdefghijklmnopqrst" << "abcdefghijklmnopqrst"
                                  << QByteArray("encrypted.passwordInvalid");
        // The two differ only in the case of the fourth letter, so the comparison has to be
        // case-sensitive.
        QTest::newRow("mismatch") << "abcd1" << "abcD1" << QByteArray("operation.passwordMismatch");
    }

    void passwordChecksKeepTheDialogOpen()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QByteArray, errorKey);
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("checks")));
        const QString clip = makeClip(dir.filePath(QStringLiteral("checks")), QStringLiteral("clip.mp4"), 2,
                                      QSize(160, 120), false);
        QVERIFY(!clip.isEmpty());
        PlayerWindow *w = openWindow();
        w->openFiles({clip}, false);
        // The clip must be playing before the job starts, since the end of the test checks that it
        // plays on after the cancellation.
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 15000);

        // Filled in by the handler while the dialog is open and checked after the job. A failed
        // check inside the handler would only leave the handler, not the test.
        bool stayedOpen = false;
        QString error;
        QStringList fields;
        bool refusedEdits = false;
        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"), [&](QWidget *d) {
            // The operation holds the playlist until it is over.
            w->clearPlaylist();
            w->openFiles({clip}, true);
            w->processPlaylistFile(0, true);
            // Had any of the three calls gone through, the list would be empty or hold the clip
            // twice, or a second job would have started. It must still hold the one clip, with the
            // window busy.
            refusedEdits = parts(*w).busy() && w->playlist()->paths() == QStringList{clip}
                && w->playlist()->rowCount() == 1;
            typePassword(d, password, confirmation);
            stayedOpen = d->isVisible();
            error = errorLine(d);
            for (auto *field : d->findChildren<QLineEdit *>())
                fields << field->text();
            // The refused input leaves the dialog open, so it has to be cancelled here; otherwise
            // processPlaylistFile would not return.
            buttonsOf(d)->button(QDialogButtonBox::Cancel)->click();
        });
        w->processPlaylistFile(0, true);
        QVERIFY(refusedEdits);
        QVERIFY(stayedOpen);
        QCOMPARE(error, text(errorKey.constData()));
        // Both fields keep what was typed so that it can be corrected, unlike the field for a
        // wrong passphrase when decrypting, which is emptied.
        QCOMPARE(fields, (QStringList{password, confirmation}));
        // Cancelled: nothing written, and the entry that played plays on.
        QCOMPARE(QDir(QFileInfo(clip).absolutePath()).entryList(QDir::Files), QStringList{"clip.mp4"});
        QCOMPARE(w->playlist()->paths(), QStringList{clip});
        QCOMPARE(w->playlist()->currentRow(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 15000);
        QVERIFY(!parts(*w).busy());
    }

    void progressDialogKeepsLongPathsNarrow_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("elided");
        QTest::newRow("short path") << QStringLiteral("/home/user/Videos/clip.mp4.lockclip") << false;
        // A name of 253 characters with no space in it, so breaking the line at spaces can't make
        // it fit.
        QTest::newRow("long name without spaces")
            << QStringLiteral("/home/user/Videos/") + QString(240, QLatin1Char('n')) + QStringLiteral(".mp4.lockclip")
            << true;
        // Over 300 characters with many spaces. Here the length comes from the folders, while the
        // name itself is short.
        QTest::newRow("deep folders with spaces")
            << QStringLiteral("/media/shared/") + QStringLiteral("Family Archive/").repeated(20)
                   + QStringLiteral("Wedding.mp4")
            << true;
    }

    void progressDialogKeepsLongPathsNarrow()
    {
        QFETCH(QString, output);
        QFETCH(bool, elided);
        // The dialog is given a pointer to this flag, so the flag is declared first and outlives
        // it.
        std::atomic<bool> cancel{false};
        CryptoProgressDialog dialog(&cancel, {QStringLiteral("Encrypt media"), QStringLiteral("Encrypting…"),
                                              QStringLiteral("Cancelling…"), QStringLiteral("Cancel")},
                                    output, nullptr);
        // Applied before the dialog is shown, so that the width measured below is the one with the
        // application's look.
        applyDialogLook(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(dialog.width() <= 640, qPrintable(QString::number(dialog.width())));
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("cryptoOutputPath"));
        QVERIFY(label);
        // The tooltip holds the full path in every case, so nothing is lost when the label
        // shortens it.
        QCOMPARE(label->toolTip(), output);
        // Every character shown is visible: nothing is cut at the label's edge.
        QVERIFY(QFontMetrics(label->font()).horizontalAdvance(label->text()) <= label->contentsRect().width());
        if (!elided) {
            QCOMPARE(label->text(), output);
            return;
        }
        // The middle goes; the start of the folder and the end of the name stay.
        const QString shown = label->text();
        // 0x2026 is the single ellipsis character, not three dots.
        QVERIFY(shown.contains(QChar(0x2026)));
        const QString head = shown.section(QChar(0x2026), 0, 0);
        // Everything after the first ellipsis. A second one would stay in the tail, and the path
        // would then not end with it.
        const QString tail = shown.section(QChar(0x2026), 1);
        // An empty head or tail would pass the next check, as every string starts and ends with
        // the empty one. Ten characters on each side keep both ends recognisable.
        QVERIFY(head.size() >= 10 && tail.size() >= 10);
        QVERIFY(output.startsWith(head) && output.endsWith(tail));
    }

    void cancelLeavesNoOutput_data()
    {
        // Three ways to leave the progress dialog. Each must ask the job to stop and not simply
        // close the window over it.
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "button";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close button") << "close";
    }

    void cancelLeavesNoOutput()
    {
        QFETCH(QString, how);
        // A folder for each row, so that the listing at the end sees only the files of this run.
        const QString folder = QStringLiteral("cancel-") + how;
        const QString source = makeSource(folder, QStringLiteral("big.bin"), 4 * 1024 * 1024);
        QVERIFY(!source.isEmpty());
        PlayerWindow *w = openWindow();
        w->openFiles({source}, false);

        QString label;
        bool stayedOpen = false;
        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"),
                      [](QWidget *d) { typePassword(d, passphrase, passphrase); });
        // Pressed while the key is still being derived, long before the
        // job could commit its output.
        driver.expect(QStringLiteral("cryptoProgressDialog"), [&](QWidget *d) {
            if (how == QLatin1String("button"))
                buttonsOf(d)->button(QDialogButtonBox::Cancel)->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
            // Right after the press the dialog must still be there, showing that it is cancelling.
            // It goes only when the job has really stopped.
            stayedOpen = d->isVisible();
            label = d->findChild<QLabel *>()->text();
        });
        w->processPlaylistFile(0, true);
        QCOMPARE(driver.done, 2);
        QVERIFY(stayedOpen);
        QCOMPARE(label, text("operation.cancelling"));
        QVERIFY(driver.unexpected.isEmpty());
        // Hidden files are listed too, so a partial output under a dotted name would also be
        // found.
        QCOMPARE(QDir(dir.filePath(folder)).entryList(QDir::Files | QDir::Hidden), QStringList{"big.bin"});
        QCOMPARE(w->playlist()->paths(), QStringList{source});
    }

    // A taken answer in the save dialog is refused before any work starts,
    // and the dialog asks again, proposing that answer; a free name then
    // runs the job. Cancelling the dialog shows nothing and writes nothing.
    void takenOutputIsRefusedBeforeWork_data()
    {
        QTest::addColumn<QString>("answer"); // file chosen in the save dialog, empty to cancel it
        QTest::newRow("existing file") << "other.bin";
        QTest::newRow("the source itself") << "source.bin";
        // The hard case: QFileInfo::exists() follows the link and answers false, yet the name is
        // in use, and writing to it would create the file the link points to.
        QTest::newRow("dangling link") << "dangling.lockclip";
        QTest::newRow("dialog cancelled") << "";
    }

    void takenOutputIsRefusedBeforeWork()
    {
        QFETCH(QString, answer);
        const QString folder = QStringLiteral("taken-") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString source = makeSource(folder, QStringLiteral("source.bin"), 5000);
        const QString other = makeSource(folder, QStringLiteral("other.bin"), 10);
        QVERIFY(!source.isEmpty() && !other.isEmpty());
        const QString folderPath = QFileInfo(source).absolutePath();
        QVERIFY(QFile::link(QDir(folderPath).filePath(QStringLiteral("nowhere")),
                            QDir(folderPath).filePath(QStringLiteral("dangling.lockclip"))));
        // With this setting off, the job asks where to save instead of choosing a name beside the
        // source.
        PlayerWindow *w = openWindow({{QStringLiteral("crypto/saveBesideSource"), false}});
        w->openFiles({source}, false);
        // QDir::System is needed for the dangling link, which Qt leaves out of a listing
        // otherwise. The list holds three names before the job: the source, the other file and the
        // link.
        const QStringList before = QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System);

        QStringList proposed;
        QString message;
        DialogDriver driver;
        // Builds the handler for one save dialog: it notes the proposed path, then enters the name
        // or cancels if the name is empty. The name is captured by value because the handler runs
        // later, when the argument may be gone.
        const auto save = [&](const QString &name) {
            return [&, name](QWidget *d) {
                auto *files = static_cast<QFileDialog *>(d);
                proposed << files->selectedFiles().value(0);
                if (name.isEmpty()) {
                    files->reject();
                    return;
                }
                if (!chooseSavePath(files, QDir(folderPath).filePath(name)))
                    QFAIL(qPrintable(QStringLiteral("the save dialog did not take ") + name));
            };
        };
        // The order of the dialogs is part of the test: passphrase, save dialog, message, save
        // dialog again, progress. That makes five for a refused answer and two when the save
        // dialog is cancelled.
        driver.expect(QStringLiteral("newPassphraseDialog"),
                      [](QWidget *d) { typePassword(d, passphrase, passphrase); });
        driver.expect(QStringLiteral("QFileDialog"), save(answer));
        if (!answer.isEmpty()) {
            driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
                auto *box = static_cast<QMessageBox *>(d);
                message = box->text();
                QCOMPARE(box->windowTitle(), text("operation.errorTitle"));
                // The message box is modal, so it has to be closed before the save dialog can come
                // back.
                box->buttons().constFirst()->click();
            });
            driver.expect(QStringLiteral("QFileDialog"), save(QStringLiteral("fresh.lockclip")));
            driver.expect(QStringLiteral("cryptoProgressDialog"), [](QWidget *) {});
        }
        w->processPlaylistFile(0, true);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        // A refused answer ends with one new file, fresh.lockclip, and a cancelled dialog with
        // none.
        QCOMPARE(QDir(folderPath).entryList(QDir::Files | QDir::Hidden | QDir::System).size(),
                 before.size() + (answer.isEmpty() ? 0 : 1));
        // The sizes show that the refusal came before either file was opened for writing, which
        // would have emptied it.
        QCOMPARE(readFile(other).size(), 10);
        QCOMPARE(readFile(source).size(), 5000);
        const QString first = QDir(folderPath).filePath(QStringLiteral("source.bin.lockclip"));
        if (answer.isEmpty()) {
            QCOMPARE(driver.done, 2);
            QCOMPARE(proposed, QStringList{first});
            QCOMPARE(w->playlist()->paths(), QStringList{source});
            return;
        }
        QCOMPARE(driver.done, 5);
        QCOMPARE(message, text("operation.outputExists"));
        // Asked again with a free name beside the refused one.
        QCOMPARE(proposed, (QStringList{first, PlayerWindow::uniqueOutputPath(folderPath, answer)}));
        // The second half matters for the dangling link: exists() is false for the link itself, so
        // the first half alone would accept the refused name.
        QVERIFY(!QFileInfo::exists(proposed.last()) && proposed.last() != QDir(folderPath).filePath(answer));
        const QString fresh = QDir(folderPath).filePath(QStringLiteral("fresh.lockclip"));
        QVERIFY(EncryptedDevice::hasMarker(fresh));
        QCOMPARE(w->playlist()->paths(), (QStringList{source, fresh}));
    }

    // An entry whose file has gone is reported at once: no passphrase is
    // asked and nothing is written.
    void vanishedSourceIsReportedFirst_data()
    {
        QTest::addColumn<bool>("encrypt");
        // A folder at the path still exists but can't be read as a file, so a plain test for
        // existence would not be enough.
        QTest::addColumn<bool>("folder"); // replaced by a folder of the same name
        QTest::newRow("encrypt, deleted") << true << false;
        QTest::newRow("encrypt, replaced by a folder") << true << true;
        QTest::newRow("decrypt, deleted") << false << false;
    }

    void vanishedSourceIsReportedFirst()
    {
        QFETCH(bool, encrypt);
        QFETCH(bool, folder);
        const QString folderName = QStringLiteral("vanished-%1-%2").arg(int(encrypt)).arg(int(folder));
        QString source = makeSource(folderName, QStringLiteral("source.bin"), 5000);
        QVERIFY(!source.isEmpty());
        // Decrypting needs a real container. It is written directly, without a window, and the
        // plaintext is removed so that the container is the only file in the folder.
        if (!encrypt) {
            const QString container = source + QStringLiteral(".lockclip");
            QVERIFY(vcrypt::encryptFile(source, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok());
            QVERIFY(QFile::remove(source));
            source = container;
        }
        PlayerWindow *w = openWindow();
        {
            // A container asks for its passphrase as it is listed; not now.
            DialogDriver opening;
            if (!encrypt)
                opening.expect(QStringLiteral("passphraseDialog"),
                               [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
            w->openFiles({source}, false);
            // The first driver is checked and goes out of scope here, so the next one starts with
            // nothing handled and answers only the dialogs of the job.
            QCOMPARE(opening.done, encrypt ? 0 : 1);
        }
        QCOMPARE(w->playlist()->paths(), QStringList{source});
        // Removed only now that the entry is listed, so the job itself has to find out that the
        // file is gone.
        QVERIFY(QFile::remove(source));
        if (folder)
            QVERIFY(QDir().mkpath(source));

        QString message;
        DialogDriver driver;
        // The message is the only dialog expected. A passphrase dialog coming first would be
        // recorded as unexpected and fail the test.
        driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
            auto *box = static_cast<QMessageBox *>(d);
            message = box->text();
            box->buttons().constFirst()->click();
        });
        w->processPlaylistFile(0, encrypt);
        QCOMPARE(driver.done, 1);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        QCOMPARE(message, text("operation.readError"));
        // Only files are listed, so the folder put in place of the source doesn't count and the
        // list is empty in all three rows.
        QCOMPARE(QDir(dir.filePath(folderName)).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The entry stays in the list after the error; the failed job doesn't remove it.
        QCOMPARE(w->playlist()->paths(), QStringList{source});
        QVERIFY(!parts(*w).busy());
    }
};

// Provides main() with an application object and runs the private slots as tests, each fed by its
// _data slot if it has one. The moc output is included below because the class with Q_OBJECT is
// defined in this source file.
QTEST_MAIN(OperationsTest)
#include "tst_operations.moc"
