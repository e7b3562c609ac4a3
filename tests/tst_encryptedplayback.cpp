/*
 * Plays encrypted containers, and some plain clips, through the real player window. initTestCase
 * makes a clip, seals it and derives a copy with one altered byte. Most tests first save or clear
 * the default password, which helps decide whether a passphrase dialog appears, then open a fresh
 * window and hand it files. A driver object must exist before the files are opened, since it
 * answers the modal dialog while the opening call is still running. Log messages are gathered
 * throughout the run and searched for the passphrases at the end.
 */
#include "encrypteddevice.h"
#include "memorysourceprobe.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "sessionbus.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMediaPlayer>
#include <QMutex>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// cleanupTestCase searches the recorded messages for these two strings.
const QString rightPassword = QStringLiteral("right-pass1");
const QString wrongPassword = QStringLiteral("wrong-pass1");

// Every Qt message of the run, from any thread, to prove that no
// passphrase reaches a log.
QMutex messagesMutex;
// Guarded by messagesMutex, because Qt calls the handler on whichever thread logs.
QStringList messages;
// Stays null when initTestCase skips before installing the handler, which tells cleanupTestCase
// that there is nothing to check.
QtMessageHandler previousHandler = nullptr;

// Stores the text, then passes it on so that the test log still shows it. The lock is released
// before the previous handler runs, so that handler is not called with the mutex held.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        const QMutexLocker lock(&messagesMutex);
        messages << message;
    }
    previousHandler(type, context, message);
}

// Answers the passphrase dialog that opens while it lives: types each
// attempt and presses OK; if the dialog is still open afterwards, types
// untried and presses Cancel. Records what the dialog showed.
class PassphraseDialogDriver
{
public:
    // Without arguments the driver cancels a dialog at once. Tests that expect no dialog use it
    // this way: an unexpected one is counted instead of waiting for input.
    explicit PassphraseDialogDriver(QStringList attempts = {}, QString untried = {})
        : attempts(std::move(attempts))
        , untried(std::move(untried))
    {
    }

    // Counts over the driver's whole life, so opening several containers with one driver adds up.
    int dialogs = 0;
    QString reason;          // the message the dialog opened with
    QString fileName;        // the entry's name as the dialog shows it
    QStringList errors;      // the message after each refused attempt
    QStringList fields;      // the field's text after each attempt
    // Updated on each change of the text, so it ends up empty only if the dialog clears the field
    // itself.
    QString fieldLeft;       // the field's last text before it went away

private:
    // Returns false for a modal window that is not the passphrase dialog, without counting or
    // touching it.
    bool answer(QWidget *modal)
    {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String("passphraseDialog"))
            return false;
        ++dialogs;
        fill(dialog);
        return true;
    }

    // Kept apart from answer() because QVERIFY returns without a value and so needs a void
    // function.
    void fill(QDialog *dialog)
    {
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"));
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("passphraseError"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(field && error && buttons);
        // Read before the first attempt, since a refusal puts another message into the same label.
        reason = error->text();
        if (auto *name = dialog->findChild<QLabel *>(QStringLiteral("passphraseFileName")))
            fileName = name->text();
        // Stays connected until the field is destroyed, so a clearing that happens while the
        // dialog closes is recorded too.
        QObject::connect(field, &QLineEdit::textChanged, [this](const QString &text) { fieldLeft = text; });
        // Each click on OK is handled before click() returns, so the results can be read on the
        // next line. The field's text is noted even for the accepted attempt, whereas errors gets
        // an entry just for refused ones: three wrong attempts give three of each, one right
        // attempt gives one field and no error.
        for (const QString &attempt : std::as_const(attempts)) {
            type(field, attempt);
            buttons->button(QDialogButtonBox::Ok)->click();
            fields << field->text();
            // A hidden dialog has accepted the attempt; the remaining attempts and Cancel are then
            // left out.
            if (dialog->isHidden())
                return;
            errors << error->text();
        }
        type(field, untried);
        buttons->button(QDialogButtonBox::Cancel)->click();
    }

    // As keys where keys can type it; NUL and unpaired surrogates, which
    // no key makes, as a paste would bring them.
    static void type(QLineEdit *field, const QString &text)
    {
        // An empty text counts as printable, and typing it sends no keys.
        const bool printable = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); });
        if (printable)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }

    QStringList attempts;
    QString untried;
    // Declared last, so the attempts exist before the watcher can call answer(), and the watcher
    // is destroyed before them.
    ModalWatcher watcher{[this](QWidget *modal) { return answer(modal); }};
};

} // namespace

class EncryptedPlaybackTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString clip;
    QString container;
    QString tampered;
    QString settingsPath;
    // At most one window exists at a time. Declared after dir, so it is also destroyed before the
    // directory with its settings and clips is removed.
    std::unique_ptr<PlayerWindow> window;

    // The tests pass an empty password to go back to having no default. The result must be
    // checked, or a store that refused the password would show up later as a puzzling dialog.
    bool saveDefaultPassword(const QString &password)
    {
        QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
        return PasswordStore::save(&store, vcrypt::Passphrase(password));
    }

    // Starts a new sitting with settings written from scratch. The pointer returned is valid until
    // the next call or until cleanup().
    PlayerWindow *openWindow(const QVariantMap &values = {})
    {
        // The old window goes before the settings are rewritten; assigning the new one alone would
        // build it while the old one still existed.
        window.reset();
        settingsPath = writeTestSettings(dir.path(), values);
        window = std::make_unique<PlayerWindow>(settingsPath);
        return window.get();
    }

    // Needs both: a playing state can come before the first decoded frame, and a frame can remain
    // on the surface when playback is not running.
    static bool showsFrames(PlayerWindow *w)
    {
        return parts(*w).videoSurface()->currentFrame().isValid()
            && w->playback()->state() == QMediaPlayer::PlayingState;
    }

    // Rests the pointer over the slider at 60 % of its width until done()
    // holds; returns that column, or -1 when it never does.
    template<typename Done>
    static int hoverUntil(PlayerWindow *w, Done done)
    {
        // In whole pixels: a slider 600 wide gives column 360. Callers pass the column to
        // hoverPosition() to learn which time belongs to it.
        const int x = parts(*w).positionSlider()->width() * 6 / 10;
        QTest::mouseMove(parts(*w).positionSlider(), QPoint(x, parts(*w).positionSlider()->height() / 2));
        // Generous: a loaded machine opens the preview's pipeline slowly.
        return QTest::qWaitFor(done, 30000) ? x : -1;
    }

private slots:
    void initTestCase()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QVERIFY(dir.isValid());
        // Set before the first save, so that the passwords of the tests are kept under a service
        // name of their own.
        PasswordStore::setService(QStringLiteral("CinevaultTests"));
        // Installed before anything is sealed or played, so messages from those steps are recorded
        // as well.
        previousHandler = qInstallMessageHandler(recordMessage);

        // Several chunks, so that one in the middle can be altered.
        clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), 20, QSize(640, 360));
        QVERIFY(!clip.isEmpty());
        // More than two chunks of content guarantee that the second one is complete, which the
        // offset used for the tampered copy relies on.
        QVERIFY(QFileInfo(clip).size() > 2 * vcrypt::chunkSize);
        container = dir.filePath(QStringLiteral("clip.lockclip"));
        QVERIFY(vcrypt::encryptFile(clip, container, vcrypt::Passphrase(rightPassword), {}, nullptr).ok());

        tampered = dir.filePath(QStringLiteral("tampered.lockclip"));
        QVERIFY(QFile::copy(container, tampered));
        QFile file(tampered);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Skips the header and the record of chunk 0 and lands 1000 bytes into the record of chunk
        // 1. The header and the first chunk stay valid, so the copy unlocks and fails later, when
        // it is read.
        const qint64 offset = vcrypt::headerSize + vcrypt::chunkRecordSize + 1000;
        QVERIFY(file.seek(offset));
        const char byte = file.read(1).at(0);
        // Reading the byte moved the position on by one, so it is set back before writing.
        QVERIFY(file.seek(offset));
        // Flipping one bit is certain to change the byte, while a fixed value could happen to
        // equal what is there.
        QCOMPARE(file.write(QByteArray(1, char(byte ^ 0x01))), 1);
    }

    void cleanup()
    {
        window.reset();
    }

    void cleanupTestCase()
    {
        // Destroyed while recordMessage is still installed, so that messages from tearing down the
        // window are searched too.
        window.reset();
        if (!previousHandler)
            return;
        // Put back before the search, so that the failure output of the checks does not pass
        // through the recorder.
        qInstallMessageHandler(previousHandler);
        for (const QString &message : std::as_const(messages)) {
            QVERIFY(!message.contains(rightPassword));
            QVERIFY(!message.contains(wrongPassword));
        }
        // Leaves no test password behind in the store.
        QVERIFY(saveDefaultPassword(QString()));
    }

    void defaultPasswordPlaysWithoutDialog()
    {
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        // Has no attempts to offer, so the container can open through the saved password alone.
        PassphraseDialogDriver driver;
        w->openFiles({container}, false);
        QCOMPARE(driver.dialogs, 0);
        QVERIFY(w->playback()->device());
        // The backend reads through the very device the playback object holds, not through another
        // one for the same file.
        QCOMPARE(MemorySourceProbe::deviceOf(w->playback()->mediaPlayer()), w->playback()->device());
        // The stored name, with its extension, reaches the backend.
        QCOMPARE(QFileInfo(w->playback()->mediaPlayer()->source().path()).fileName(), QStringLiteral("clip.mp4"));
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        QVERIFY(parts(*w).status()->isHidden());
    }

    void wrongDefaultPasswordThenTypedOne()
    {
        QVERIFY(saveDefaultPassword(wrongPassword));
        PlayerWindow *w = openWindow();
        // The dialog appears because the saved default is tried first and refused; the one attempt
        // given here is then accepted.
        PassphraseDialogDriver driver({rightPassword});
        w->openFiles({container}, false);
        QCOMPARE(driver.dialogs, 1);
        QCOMPARE(driver.reason, w->text(QStringLiteral("encrypted.defaultFailed")));
        // A single empty string: one attempt was made, and the field was cleared although it was
        // accepted.
        QCOMPARE(driver.fields, QStringList{QString()});
        QVERIFY(w->playback()->device());
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
    }

    // A passphrase that opened one container opens the next without a
    // dialog, until the player quits or unless that is turned off.
    void passphraseOfTheSittingOpensTheNextContainer_data()
    {
        // The number of dialogs after both containers have played in the same window.
        QTest::addColumn<bool>("remember");
        QTest::addColumn<int>("dialogs");
        QTest::newRow("remembered (the default)") << true << 1;
        QTest::newRow("turned off") << false << 2;
    }

    void passphraseOfTheSittingOpensTheNextContainer()
    {
        QFETCH(bool, remember);
        QFETCH(int, dialogs);
        QVERIFY(saveDefaultPassword(QString()));
        const QString second = dir.filePath(QStringLiteral("second.lockclip"));
        // Made by the first row and used again by the second. It has the same passphrase as the
        // first container, without which remembering could not help.
        if (!QFileInfo::exists(second))
            QVERIFY(vcrypt::encryptFile(clip, second, vcrypt::Passphrase(rightPassword), {}, nullptr).ok());
        PlayerWindow *w = openWindow({{QStringLiteral("playback/rememberPassphrases"), remember}});
        // Types the same attempt into each dialog, so it can answer both when remembering is
        // turned off.
        PassphraseDialogDriver driver({rightPassword});
        w->openFiles({container, second}, false);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        w->playIndex(1, 0);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        QCOMPARE(w->playlist()->currentRow(), 1);
        // Checked once the second container shows frames, so a dialog raised by changing the entry
        // is included.
        QCOMPARE(driver.dialogs, dialogs);
        // A new sitting asks again.
        openWindow()->openFiles({second}, false);
        // The driver goes on counting, so this expects 2 after the remembered row and 3 after the
        // other. The new window uses the default settings in both rows, which shows that a
        // remembered passphrase ends with its window.
        QCOMPARE(driver.dialogs, dialogs + 1);
    }

    void refusedPassphrasesKeepDialogOpenAndPlayAsksAgain_data()
    {
        QTest::addColumn<QStringList>("attempts");
        QTest::addColumn<QString>("errorKey");
        QTest::newRow("wrong three times")
            << QStringList{wrongPassword, QStringLiteral("wrong-pass2"), QStringLiteral("wrong-pass3")}
            << QStringLiteral("encrypted.authFailed");
        QTest::newRow("too short") << QStringList{QStringLiteral("abc")} << QStringLiteral("encrypted.passwordInvalid");
        // Twenty characters; too long and too short share one message, which differs from the one
        // for a wrong passphrase.
        QTest::newRow("too long") << QStringList{QStringLiteral("0123456789abcdefghij")}
                                  << QStringLiteral("encrypted.passwordInvalid");
        // Eleven characters, as many as the right passphrase, so it is the NUL and not the length
        // that gets it refused.
        QTest::newRow("NUL") << QStringList{QStringLiteral("right") + QChar(0) + QStringLiteral("pass1")}
                             << QStringLiteral("encrypted.passwordCharacter");
        QTest::newRow("unpaired surrogate") << QStringList{rightPassword + QChar(0xD83C)}
                                            << QStringLiteral("encrypted.passwordCharacter");
    }

    void refusedPassphrasesKeepDialogOpenAndPlayAsksAgain()
    {
        QFETCH(QStringList, attempts);
        QFETCH(QString, errorKey);
        QVERIFY(saveDefaultPassword(QString()));
        PlayerWindow *w = openWindow();
        {
            // A passphrase typed but never tried goes with the dialog too.
            PassphraseDialogDriver driver(attempts, rightPassword);
            w->openFiles({container}, false);
            QCOMPARE(driver.dialogs, 1);
            // No default password saved: nothing to explain.
            QCOMPARE(driver.reason, QString());
            // The same message after each attempt: in the row with three wrong ones the list holds
            // it three times.
            QCOMPARE(driver.errors, QStringList(attempts.size(), w->text(errorKey)));
            QCOMPARE(driver.fields, QStringList(attempts.size(), QString()));
            // The right passphrase was typed after the refusals but cancelled, so an empty field
            // here shows that Cancel clears it as well.
            QCOMPARE(driver.fieldLeft, QString());
        }
        // Cancelled: the entry stays current with nothing loaded.
        QCOMPARE(w->playlist()->currentRow(), 0);
        // Cancelling must leave neither a device nor a source, since the player would otherwise
        // hold something it cannot play.
        QVERIFY(!w->playback()->device());
        QVERIFY(!MemorySourceProbe::deviceOf(w->playback()->mediaPlayer()));
        QVERIFY(w->playback()->mediaPlayer()->source().isEmpty());
        QVERIFY(!parts(*w).status()->isHidden());
        QCOMPARE(parts(*w).noticeKey(), QStringLiteral("encrypted.cancelled"));
        QCOMPARE(parts(*w).status()->text(), w->text(QStringLiteral("encrypted.cancelled")));

        // The first driver ended with the block above. Two alive at once would both react to the
        // same dialog.
        PassphraseDialogDriver again({rightPassword});
        // With nothing loaded, the play button opens the current entry again instead of resuming,
        // and so brings the dialog back.
        parts(*w).playButton()->click();
        QCOMPARE(again.dialogs, 1);
        QVERIFY(w->playback()->device());
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        QVERIFY(parts(*w).status()->isHidden());
    }

    // A stranger's name can neither reorder what is shown around it nor
    // hide characters: in the playlist, the window title and the dialog.
    void untrustedNamesShowAsTheyAre_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The override character becomes one visible replacement character in the same place.
        // Shown as it is, it would reverse the letters after it and disguise the real extension.
        QTest::newRow("override") << QStringLiteral("movie\u202Ekcol.exe.lockclip")
                                  << QStringLiteral("movie\uFFFDkcol.exe.lockclip");
        QTest::newRow("isolate left open") << QStringLiteral("clip\u2067.lockclip")
                                           << QStringLiteral("clip\uFFFD.lockclip");
        QTest::newRow("zero-width space") << QStringLiteral("cl\u200Bip.lockclip")
                                          << QStringLiteral("cl\uFFFDip.lockclip");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b.lockclip") << QStringLiteral("a\uFFFDb.lockclip");
        // Right-to-left letters are legitimate and stay, but the name is wrapped in the isolate
        // marks U+2068 and U+2069 so that it cannot reorder the text around it.
        QTest::newRow("right-to-left letters isolated")
            << QStringLiteral("\u0641\u064A\u0644\u0645.lockclip")
            << QStringLiteral("\u2068\u0641\u064A\u0644\u0645.lockclip\u2069");
        // A harmless name must come through unchanged, without isolate marks.
        QTest::newRow("plain") << QStringLiteral("plain.lockclip") << QStringLiteral("plain.lockclip");
    }

    void untrustedNamesShowAsTheyAre()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const QString path = dir.filePath(name);
        QVERIFY(QFile::copy(container, path));
        // Removes the copy when the function is left early by a failed check too. It refers to
        // path, which is declared before it and so outlives it.
        const auto removal = qScopeGuard([&path] { QFile::remove(path); });
        QVERIFY(saveDefaultPassword(QString()));
        PlayerWindow *w = openWindow();
        // Cancels at once: the names are already on show when the dialog opens, and nothing has to
        // play.
        PassphraseDialogDriver driver;
        w->openFiles({path}, false);
        QCOMPARE(driver.dialogs, 1);
        QCOMPARE(driver.fileName, shown);
        QCOMPARE(w->playlist()->index(0).data().toString(), shown);
        // The app title follows the name, which is where a direction mark left open would do its
        // damage.
        QCOMPARE(w->windowTitle(), shown + QStringLiteral(" \u2014 ") + w->text(QStringLiteral("app.title")));
    }

    void alteredChunkStopsPlayback()
    {
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        PassphraseDialogDriver driver;
        w->openFiles({tampered}, false);
        // The saved password is right and unlocking succeeds, so the altered byte comes to light
        // during reading, not in the dialog.
        QCOMPARE(driver.dialogs, 0);
        // Nothing can be tried again: the message says the file is damaged.
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->errorKey(), QStringLiteral("encrypted.damaged"), 30000);
        QVERIFY(!parts(*w).status()->isHidden());
        QCOMPARE(parts(*w).status()->text(), w->text(QStringLiteral("status.playbackFailed"))
                                        .arg(w->text(QStringLiteral("encrypted.damaged"))));
        // A wrong passphrase and a damaged chunk both fail authentication. After a successful
        // unlock it can no longer be the passphrase, so that message must not appear.
        QVERIFY(!parts(*w).status()->text().contains(w->text(QStringLiteral("encrypted.authFailed"))));
        QCOMPARE(w->playback()->state(), QMediaPlayer::StoppedState);
        // No picture may remain from the part that could still be decrypted.
        QVERIFY(!parts(*w).videoSurface()->currentFrame().isValid());
    }

    // The passphrase was right and nothing was altered, but what the
    // container holds is no medium: the message must not blame the file.
    void unplayableContentIsNotCalledDamaged()
    {
        const QString notes = dir.filePath(QStringLiteral("notes.mp4"));
        QFile text(notes);
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 4000 lines of 30 bytes, 120000 bytes in all, seal and decrypt without error but contain
        // nothing to play.
        QVERIFY(text.write(QByteArray("These are notes, not a video.\n").repeated(4000)) > 0);
        // Closed first, so that the whole text is on disk before it is encrypted from there.
        text.close();
        const QString sealed = dir.filePath(QStringLiteral("notes.lockclip"));
        QVERIFY(vcrypt::encryptFile(notes, sealed, vcrypt::Passphrase(rightPassword), {}, nullptr).ok());

        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        w->openFiles({sealed}, false);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->errorKey(), QStringLiteral("encrypted.unplayable"), 30000);
        QCOMPARE(parts(*w).status()->text(), w->text(QStringLiteral("status.playbackFailed"))
                                        .arg(w->text(QStringLiteral("encrypted.unplayable"))));
    }

    // Seeks in quick succession, as when a user clicks about the slider: the
    // demuxer must keep getting the bytes it asks for, so the container
    // plays on rather than ending early or failing.
    void quickSeeksKeepContainerPlaying()
    {
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        // The plain clip is there to be fallen into: if the container ended early, the playlist
        // would move on to row 1 and the checks of currentRow would show it.
        w->openFiles({container, clip}, false);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->isSeekable(), 20000);
        const int end = parts(*w).positionSlider()->maximum();
        QVERIFY(end > 10000);
        // The factor (i * 7) % 17 runs 0, 7, 14, 4, 11, 1 and so on, up to 16, in twentieths of
        // the length. With an end of 20000 the slider jumps to 0, 7000, 14000, 4000.
        for (int i = 0; i < 40; ++i) {
            // Back and forth over the first 80 % of the clip.
            parts(*w).positionSlider()->setValue(end * ((i * 7) % 17) / 20);
            // Runs the event loop between seeks, so an error that arrives is seen at the step
            // where it happened.
            QTest::qWait(120);
            QCOMPARE(w->playlist()->currentRow(), 0);
            // Prints the message from the status label when the check fails.
            QVERIFY2(parts(*w).status()->isHidden(), qPrintable(parts(*w).status()->text()));
        }
        parts(*w).positionSlider()->setValue(end / 2);
        // The last jump of the loop went to a twentieth of the length, as 39 * 7 % 17 is 1, so the
        // old position cannot satisfy this. Going 1500 past the middle takes actual playback, not
        // just a seek that landed.
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() > end / 2 + 1500, 20000);
        QCOMPARE(w->playlist()->currentRow(), 0);
        QCOMPARE(w->playback()->state(), QMediaPlayer::PlayingState);
        QVERIFY(parts(*w).status()->isHidden());
    }

    void lateFailureOfReplacedDeviceShowsNothing()
    {
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        w->openFiles({container, clip}, false);
        QCOMPARE(w->playlist()->currentRow(), 0);
        // Becomes null when the device is destroyed, which is how the test learns that changing
        // the entry let it go.
        QPointer<EncryptedDevice> replaced = w->playback()->device();
        QVERIFY(replaced);
        // Queued to the window; the entry changes before it is delivered.
        emit replaced->authenticationFailed(QStringLiteral("error.auth"));
        w->playIndex(1, -1);
        QVERIFY(!replaced);
        // Queued signals wait as MetaCall events. Delivering those for the window now makes sure
        // that the late failure has arrived before the checks below; otherwise they could pass
        // because it was still waiting.
        QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
        // The backend may also tell of the source's failure late, as its own
        // source element words it, naming the device it read.
        emit w->playback()->mediaPlayer()->errorOccurred(QMediaPlayer::ResourceError,
                                                         QStringLiteral("cinevault-memory device 4711 failed"));
        QVERIFY(parts(*w).status()->isHidden());
        QVERIFY(!w->playback()->hasError());
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
    }

    void previewShowsFrames_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("plain clip") << false;
        QTest::newRow("container") << true;
    }

    void previewShowsFrames()
    {
        QFETCH(bool, encrypted);
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        w->show();
        // The pointer moves below need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        PassphraseDialogDriver driver;
        w->openFiles({encrypted ? container : clip}, false);
        // Until the length is known, a column on the slider has no time that a preview could show.
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).positionSlider()->maximum() > 0, 20000);

        const int x = hoverUntil(w, [w] { return parts(*w).seekPreviewImage()->property("frameTimeMs").isValid(); });
        QVERIFY(x >= 0);
        // The preview of a container must not ask for the passphrase a second time.
        QCOMPARE(driver.dialogs, 0);
        QCOMPARE(parts(*w).previewTargetMs(), qint64(w->hoverPosition(x)));
        QCOMPARE(parts(*w).previewSeekMs(), parts(*w).previewTargetMs());
        const qint64 shown = parts(*w).seekPreviewImage()->property("frameTimeMs").toLongLong();
        // A frame seldom falls exactly on the time asked for. For a seek to 12000 ms anything from
        // 11500 to 12750 is accepted.
        QVERIFY2(shown >= parts(*w).previewSeekMs() - 500 && shown <= parts(*w).previewSeekMs() + 750, qPrintable(QString::number(shown)));
        // Converted once, straight to the picture's size with the clip's aspect.
        const QPixmap picture = parts(*w).seekPreviewImage()->pixmap();
        // The picture fits the label without distortion: in a label of 160 by 120 it would be 160
        // by 90.
        QCOMPARE(picture.size(), QSize(640, 360).scaled(parts(*w).seekPreviewImage()->size(), Qt::KeepAspectRatio));
        QVERIFY(parts(*w).seekPreviewImage()->isVisible());
        if (encrypted) {
            // A clone of its own, not the playing device.
            QVERIFY(parts(*w).previewDevice());
            QVERIFY(parts(*w).previewDevice().get() != w->playback()->device());
            QCOMPARE(MemorySourceProbe::deviceOf(parts(*w).seekPreviewPlayer()), parts(*w).previewDevice().get());
        } else {
            QVERIFY(!parts(*w).previewDevice());
            QCOMPARE(parts(*w).seekPreviewPlayer()->source(), QUrl::fromLocalFile(clip));
        }

        // Near either end of the slider the card stays inside the window.
        for (const int edge : {0, parts(*w).positionSlider()->width() - 1}) {
            QTest::mouseMove(parts(*w).positionSlider(), QPoint(edge, parts(*w).positionSlider()->height() / 2));
            // Waits until the card has followed the pointer; before that, its geometry would still
            // belong to the previous column.
            QTRY_COMPARE(parts(*w).previewAnchorX(), edge);
            QVERIFY(w->rect().contains(parts(*w).seekPreviewCard()->geometry()));
        }

        // Hidden a while, the card lets the preview's decoder go; the next
        // hover opens the entry again and shows its picture.
        parts(*w).previewIdleTimer().setInterval(100);
        // Leaving the slider for the video hides the card. The idle interval was shortened
        // beforehand so that the release follows soon.
        QTest::mouseMove(parts(*w).videoSurface(), parts(*w).videoSurface()->rect().center());
        QTRY_VERIFY(parts(*w).seekPreviewCard()->isHidden());
        QTRY_VERIFY_WITH_TIMEOUT(!parts(*w).previewSourceLoaded(), 5000);
        QVERIFY(parts(*w).seekPreviewPlayer()->source().isEmpty());
        QVERIFY(!parts(*w).previewDevice());
        // Another column than before, at 30 % instead of 60 %, so the old target time cannot pass
        // for the new one.
        const int again = parts(*w).positionSlider()->width() * 3 / 10;
        QTest::mouseMove(parts(*w).positionSlider(), QPoint(again, parts(*w).positionSlider()->height() / 2));
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).previewTargetMs() == w->hoverPosition(again)
                                     && parts(*w).seekPreviewImage()->property("frameTimeMs").isValid(),
                                 10000);
        QVERIFY(parts(*w).previewSourceLoaded());
        QCOMPARE(parts(*w).previewDevice().get() != nullptr, encrypted);
    }

    void closeWhileContainerPlaysReleasesBothDevices()
    {
        QVERIFY(saveDefaultPassword(rightPassword));
        PlayerWindow *w = openWindow();
        // Listed after the window was made, so the settings file is already included and any later
        // addition counts as a difference.
        const QStringList filesBefore = QDir(dir.path()).entryList(QDir::Files);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->openFiles({container, clip}, false);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 20000);
        // Waits for the clone, not for a picture: closing has to cope with a preview that may
        // still be loading.
        QVERIFY(hoverUntil(w, [w] { return parts(*w).previewDevice().get() != nullptr; }) >= 0);
        QPointer<EncryptedDevice> playing = w->playback()->device();
        QPointer<EncryptedDevice> previewing = parts(*w).previewDevice().get();
        QVERIFY(playing && previewing);
        // Closing at position 0 would make the check of the saved position fail for no good
        // reason.
        QTRY_VERIFY(w->playback()->position() > 0);

        QVERIFY(w->close());
        // Both devices are gone when close() returns, while the window object itself still exists
        // and can be asked about its players.
        QVERIFY(!playing);
        QVERIFY(!previewing);
        QVERIFY(!w->playback()->device() && !parts(*w).previewDevice());
        for (QMediaPlayer *player : {w->playback()->mediaPlayer(), parts(*w).seekPreviewPlayer()}) {
            QVERIFY(!MemorySourceProbe::deviceOf(player));
            QVERIFY(player->source().isEmpty());
        }
        QVERIFY(!parts(*w).videoSurface()->currentFrame().isValid());

        // A separate QSettings object reads what the window wrote when it closed.
        QSettings saved(settingsPath, QSettings::IniFormat);
        QCOMPARE(saved.value(QStringLiteral("session/files")).toStringList(), QStringList({container, clip}));
        QCOMPARE(saved.value(QStringLiteral("session/index")).toInt(), 0);
        QVERIFY(saved.value(QStringLiteral("session/positionMs")).toLongLong() > 0);
        // Neither the passphrase nor any decrypted data reached the disk.
        QFile settingsFile(settingsPath);
        QVERIFY(settingsFile.open(QIODevice::ReadOnly));
        QVERIFY(!settingsFile.readAll().contains(rightPassword.toUtf8()));
        // The same file names as before playback: no temporary copy of the decrypted clip has
        // appeared beside the container.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), filesBefore);
    }

    void restoreSession_data()
    {
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("resume");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("current");
        // Where the opened entry starts playing; -1: not checked.
        QTest::addColumn<qint64>("startsAt");

        const QStringList abc{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")};
        QTest::newRow("second of three, resumed") << abc << 1 << qint64(3000) << true << abc << 1 << qint64(3000);
        QTest::newRow("resume off") << abc << 1 << qint64(3000) << false << QStringList() << -1 << qint64(-1);
        // The saved entry keeps its position when files before it are gone.
        QTest::newRow("first file gone")
            << QStringList{QStringLiteral("gone.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")} << 1
            << qint64(3000) << true << QStringList{QStringLiteral("b.mp4"), QStringLiteral("c.mp4")} << 0
            << qint64(3000);
        // The position belonged to the missing file, so no neighbour takes its place: the list is
        // restored with no current entry.
        QTest::newRow("saved entry gone")
            << QStringList{QStringLiteral("a.mp4"), QStringLiteral("gone.mp4"), QStringLiteral("c.mp4")} << 1
            << qint64(3000) << true << QStringList{QStringLiteral("a.mp4"), QStringLiteral("c.mp4")} << -1
            << qint64(-1);
        // The second a.mp4 is dropped, so c.mp4 moves from index 2 to row 1 and the saved index
        // has to move with it.
        QTest::newRow("duplicate before the saved entry")
            << QStringList{QStringLiteral("a.mp4"), QStringLiteral("a.mp4"), QStringLiteral("c.mp4")} << 2
            << qint64(0) << true << QStringList{QStringLiteral("a.mp4"), QStringLiteral("c.mp4")} << 1 << qint64(-1);
        // Index 5 in a list of two is brought back to the last row, 1.
        QTest::newRow("index past the end") << abc.mid(0, 2) << 5 << qint64(0) << true << abc.mid(0, 2) << 1
                                            << qint64(-1);
        // A negative index is not raised to 0: the files come back, but none is current.
        QTest::newRow("negative index") << abc << -1 << qint64(0) << true << abc << -1 << qint64(-1);
        // A folder is dropped even though it exists, which leaves a single row.
        QTest::newRow("duplicate and folder")
            << QStringList{QStringLiteral("a.mp4"), QStringLiteral("a.mp4"), QStringLiteral("folder")} << 0
            << qint64(0) << true << QStringList{QStringLiteral("a.mp4")} << 0 << qint64(-1);
        // A position before the start counts as 0.
        QTest::newRow("negative position") << abc << 0 << qint64(-5000) << true << abc << 0 << qint64(0);
    }

    void restoreSession()
    {
        QFETCH(QStringList, saved);
        QFETCH(int, index);
        QFETCH(qint64, position);
        QFETCH(bool, resume);
        QFETCH(QStringList, rows);
        QFETCH(int, current);
        QFETCH(qint64, startsAt);
        // At 8 seconds the clips are long enough for a start at 3000 ms with room to play on. The
        // name gone.mp4 is left out on purpose and has no file.
        for (const QString &name : {QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")})
            QVERIFY(!makeClip(dir.path(), name, 8).isEmpty());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        QStringList paths;
        for (const QString &name : std::as_const(saved))
            paths << dir.filePath(name);

        PlayerWindow *w = openWindow({{QStringLiteral("playback/resumeEnabled"), resume},
                                      {QStringLiteral("session/files"), paths},
                                      {QStringLiteral("session/index"), index},
                                      {QStringLiteral("session/positionMs"), position}});
        // Read from the model as the user would see it, so names dropped or moved during the
        // restore show up in the comparison.
        QStringList shownRows;
        for (int row = 0; row < w->playlist()->rowCount(); ++row)
            shownRows << w->playlist()->index(row).data().toString();
        QCOMPARE(shownRows, rows);
        QCOMPARE(w->playlist()->currentRow(), current);
        // With no current entry nothing may be loaded either.
        if (current < 0) {
            QVERIFY(w->playback()->mediaPlayer()->source().isEmpty());
            return;
        }
        QCOMPARE(w->playback()->mediaPlayer()->source(), QUrl::fromLocalFile(dir.filePath(rows.at(current))));
        if (startsAt < 0)
            return;
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->state(), QMediaPlayer::PlayingState, 20000);
        // Taken once, because the position moves on between the check and its message.
        const qint64 reached = w->playback()->position();
        // Playback has gone on a little by now, so a start at 3000 accepts 3000 to 4499. The lower
        // bound fails if the entry began at 0.
        QVERIFY2(reached >= startsAt && reached < startsAt + 1500, qPrintable(QString::number(reached)));
    }
};

// Unlike a test without a GUI, this one creates widgets and therefore needs the QApplication that
// this macro sets up.
QTEST_MAIN(EncryptedPlaybackTest)

#include "tst_encryptedplayback.moc"
