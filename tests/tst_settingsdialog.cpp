/*
 * Opens the settings, guide and about dialogs of a real PlayerWindow through its menu actions and
 * checks what they show, what OK stores and what Cancel leaves alone. An action does not return
 * while its dialog is open, so a test hands its checks to answerDialog, which runs them from
 * inside the dialog's event loop. Cases with an absent or silent credential store run this program
 * again as a child process: main turns to a probe, which prints what it saw, and the parent
 * compares the text. Each test row starts with a window and settings made by init.
 */
#include "formdialog.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "sessionbus.h"
#include "stalledsecretservice.h"
#include "testfiles.h"
#include "testsettings.h"
#include "windowaccess.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRawFont>
#include <QScopeGuard>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <functional>
#include <memory>

namespace {

// Set in the parent and in the child processes alike, so that neither touches a password saved by
// the real program.
const QString testService = QStringLiteral("CinevaultSettingsDialogTests");

using Answer = std::function<void(QDialog *)>;

// Triggers action and hands the modal dialog it opens to answer; a dialog
// that answer leaves open is cancelled. False when no dialog appeared.
bool answerDialog(QAction *action, const Answer &answer)
{
    // Stops the watcher from answering a second time, and is the result when trigger() returns.
    bool answered = false;
    // Polled: the dialog may first wait for the credential store.
    const ModalWatcher watcher([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (answered || !dialog || !dialog->isVisible())
            return false;
        answered = true;
        // The answer usually closes the dialog and may cause its deletion; the guarded pointer
        // turns null then instead of dangling.
        QPointer<QDialog> guard(dialog);
        // A failed QVERIFY or QCOMPARE inside answer returns from answer only. The failure is
        // still recorded, and the lines below still close the dialog.
        answer(dialog);
        // An open dialog would keep trigger() from ever returning, and the test would hang.
        if (guard && guard->isVisible())
            guard->reject();
        return true;
    });
    // Blocks until the dialog has closed. That is also why answer may refer to the caller's local
    // variables.
    action->trigger();
    return answered;
}

// Expects a dialog with a button box that holds this button. The click is handled before the call
// returns, even when the handler has to wait for the store, so callers can look at the outcome on
// the next line.
void press(QDialog *dialog, QDialogButtonBox::StandardButton which)
{
    dialog->findChild<QDialogButtonBox *>()->button(which)->click();
}

// Types password into the settings dialog and presses OK; reports whether
// the dialog closed and what its error line said.
struct PasswordAttempt
{
    // These defaults are also what a caller gets when no dialog appeared.
    bool closed = false;
    QString error;
};

PasswordAttempt tryPassword(PlayerWindow *window, const QString &password)
{
    PasswordAttempt attempt;
    answerDialog(parts(*window).basicSettingsAction(), [&](QDialog *dialog) {
        // insert() replaces the selection, so the saved password goes first. With an empty
        // password only the deletion remains, which is how the field gets emptied.
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("defaultPlaybackPassword"));
        // Typed as one input: key events carry Latin-1 only.
        field->selectAll();
        field->insert(password);
        // Moves away from the password's tab before OK, so that the check below can tell that a
        // refused password brings its tab back to the front.
        dialog->findChild<QTabWidget *>(QStringLiteral("settingsTabs"))->setCurrentIndex(1);
        press(dialog, QDialogButtonBox::Ok);
        // Hidden at this point means that OK was accepted; otherwise the dialog is still open and
        // answerDialog rejects it afterwards.
        attempt.closed = dialog->isHidden();
        attempt.error = dialog->findChild<QLabel *>(QStringLiteral("settingsError"))->text();
        if (!attempt.closed)
            QCOMPARE(dialog->findChild<QTabWidget *>(QStringLiteral("settingsTabs"))->currentIndex(), 0);
    });
    return attempt;
}

// Runs in a child process without a session bus. The argument holds the
// settings path and, after a newline, what is typed as the default password
// ("-" leaves the field untouched); every other preference is changed too.
int runNoBusProbe(const QStringList &argument)
{
    PlayerWindow window(argument.value(0));
    // An empty second part is a case of its own: the field is then set to empty text, whereas "-"
    // never touches it.
    const QString typed = argument.value(1);
    bool closed = false;
    QString error;
    answerDialog(parts(window).basicSettingsAction(), [&](QDialog *dialog) {
        auto *language = dialog->findChild<QComboBox *>(QStringLiteral("languageComboBox"));
        // Looked up by language code, so the order of the list does not matter. French and 45 both
        // differ from the English and 30 that the parent expects when nothing was applied.
        language->setCurrentIndex(language->findData(QStringLiteral("fr_FR")));
        dialog->findChild<QSpinBox *>(QStringLiteral("seekSecondsSpinBox"))->setValue(45);
        if (typed != QLatin1String("-"))
            dialog->findChild<QLineEdit *>(QStringLiteral("defaultPlaybackPassword"))->setText(typed);
        press(dialog, QDialogButtonBox::Ok);
        closed = dialog->isHidden();
        auto *line = dialog->findChild<QLabel *>(QStringLiteral("settingsError"));
        error = line->text();
        // A dialog too low for its contents at this width is reported within the error text. The
        // parent's exact comparison then fails and shows the reason.
        if (!closed && dialog->height() < dialog->heightForWidth(dialog->width()))
            error += QStringLiteral(" (cut off)");
    });
    // The parent reads the settings file after this process ends, so everything must be written by
    // then.
    parts(window).settings()->sync();
    // preferencesWithoutCredentialStore builds this same line and compares it whole; change the
    // format in both places. UTF-8 keeps accented letters of a translated error intact.
    std::printf("closed=%d language=%s seek=%d error=%s\n", int(closed), qPrintable(parts(window).languageCode()),
                parts(window).seekSeconds(), error.toUtf8().constData());
    return 0;
}

// Runs in a child process with a credential store that does not answer; the
// argument holds the settings path. A new default password, OK twice: what
// the dialog shows while it waits and once the store has failed.
int runStalledStoreProbe(const QString &settingsPath)
{
    // Set up before the window and kept until the function ends, so no request of the window can
    // reach another store.
    const StalledSecretService store;
    // Milliseconds: each OK gives up soon, instead of holding the test for the usual waiting time.
    PasswordStore::setTimeout(300);
    PlayerWindow window(settingsPath);
    QStringList seen;
    answerDialog(parts(window).basicSettingsAction(), [&](QDialog *dialog) {
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        auto *saving = dialog->findChild<QLabel *>(QStringLiteral("settingsSaving"));
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("settingsError"));
        // A hidden label is printed as "-", which sets it apart from a visible one without text.
        const auto shown = [](QLabel *label) { return label->isVisible() ? label->text() : QStringLiteral("-"); };
        dialog->findChild<QLineEdit *>(QStringLiteral("defaultPlaybackPassword"))->setText(QStringLiteral("valid-pass"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Comparing with this count after OK shows whether this attempt asked the store,
            // whatever earlier attempts did.
            const int before = store.requests();
            // Runs while OK waits for the store.
            QTimer::singleShot(0, dialog, [&] {
                // The timer fires in the event loop that OK runs while it waits, so this line is
                // added before the "failed" line of the same attempt. The error text is recorded
                // too, to show that the second attempt clears the message of the first.
                seen << QStringLiteral("waiting: buttons=%1 saving=%2 error=%3")
                            .arg(int(buttons->isEnabled()))
                            .arg(shown(saving), error->text());
            });
            // Returns once the store has timed out; the dialog must by then be open and usable
            // again.
            press(dialog, QDialogButtonBox::Ok);
            seen << QStringLiteral("failed: open=%1 buttons=%2 saving=%3 asked=%4 error=%5")
                        .arg(int(dialog->isVisible()))
                        .arg(int(buttons->isEnabled()))
                        .arg(shown(saving))
                        .arg(int(store.requests() > before))
                        .arg(error->text());
        }
    });
    // One line for each observation; storeThatDoesNotAnswer splits the output at the line breaks
    // and compares the list in order.
    std::printf("%s\n", seen.join(QLatin1Char('\n')).toUtf8().constData());
    return 0;
}

// Runs in the child only, after main has recognised the arguments. The first line of the argument
// is either the word "stalled", with the settings path after it, or the settings path itself.
int runProbe(int argc, char **argv)
{
    // Needed before any widget is made; main has not created one on this path.
    QApplication app(argc, argv);
    PasswordStore::setService(testService);
    // split() keeps empty parts, so a path followed by a bare newline still arrives as "typed
    // nothing" and not as a missing value.
    const QStringList argument = QString::fromLocal8Bit(argv[2]).split(QLatin1Char('\n'));
    return argument.value(0) == QLatin1String("stalled") ? runStalledStoreProbe(argument.value(1))
                                                        : runNoBusProbe(argument);
}

} // namespace

class SettingsDialogTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString settingsPath;
    // Replaced for every row, so a language or preference applied by one test is gone in the next.
    std::unique_ptr<PlayerWindow> window;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        PasswordStore::setService(testService);
    }

    // Runs before each data row. The wait makes sure that the window is really on screen before a
    // test opens dialogs over it or asks for full screen.
    void init()
    {
        settingsPath = writeTestSettings(dir.path());
        window = std::make_unique<PlayerWindow>(settingsPath);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // The layout direction belongs to the whole application and outlives the window. It is put
    // back here, not in helpDialogs, because a failed check would leave that test early.
    void cleanup()
    {
        window.reset();
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    void opensOnTheChosenTab_data()
    {
        QTest::addColumn<bool>("basic");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("otherTitle");
        QTest::newRow("basic") << true << 0 << QStringLiteral("Basic settings") << QStringLiteral("Playback settings");
        QTest::newRow("playback") << false << 1 << QStringLiteral("Playback settings") << QStringLiteral("Basic settings");
    }

    void opensOnTheChosenTab()
    {
        QFETCH(bool, basic);
        QFETCH(int, tab);
        QFETCH(QString, title);
        QFETCH(QString, otherTitle);
        QAction *action = basic ? parts(*window).basicSettingsAction() : parts(*window).playbackSettingsAction();
        // The outer QVERIFY only says that a dialog appeared; the checks inside report for
        // themselves.
        QVERIFY(answerDialog(action, [&](QDialog *dialog) {
            auto *tabs = dialog->findChild<QTabWidget *>(QStringLiteral("settingsTabs"));
            QCOMPARE(tabs->currentIndex(), tab);
            QCOMPARE(dialog->windowTitle(), title);
            // With two tabs, 1 - tab is the other one: 0 gives 1 and 1 gives 0. The title has to
            // follow the tab both ways, whichever action opened the dialog.
            tabs->setCurrentIndex(1 - tab);
            QCOMPARE(dialog->windowTitle(), otherTitle);
            tabs->setCurrentIndex(tab);
            QCOMPARE(dialog->windowTitle(), title);
            // The step is held to 1 ... 600 whatever is typed.
            auto *seek = dialog->findChild<QSpinBox *>(QStringLiteral("seekSecondsSpinBox"));
            QCOMPARE(seek->value(), 30);
            seek->setValue(0);
            QCOMPARE(seek->value(), 1);
            seek->setValue(601);
            QCOMPARE(seek->value(), 600);
        }));
    }

    // OK applies and stores every preference and switches the language at
    // once; Cancel after the same edits leaves everything as it was.
    void preferencesApplyOnlyOnOk_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }

    void preferencesApplyOnlyOnOk()
    {
        QFETCH(bool, accept);
        QVERIFY(answerDialog(parts(*window).basicSettingsAction(), [&](QDialog *dialog) {
            auto *language = dialog->findChild<QComboBox *>(QStringLiteral("languageComboBox"));
            QCOMPARE(language->count(), PlayerWindow::supportedLanguages().size());
            // The starting value matters: choosing French below must be a real change for the
            // later checks to mean anything.
            QCOMPARE(language->currentData().toString(), QStringLiteral("en_US"));
            // Every name is shown in its own language.
            QCOMPARE(language->itemText(language->findData(QStringLiteral("fr_FR"))),
                     PlayerWindow::languageStrings(QStringLiteral("fr_FR"))
                     .value(QStringLiteral("language.nativeName")).toString());
            language->setCurrentIndex(language->findData(QStringLiteral("fr_FR")));
            // This box starts checked and the resume box below starts unchecked. Each is turned
            // round, which is why the stored values are later compared with !accept for one and
            // with accept for the other.
            auto *beside = dialog->findChild<QCheckBox *>(QStringLiteral("sameDirectoryCheckBox"));
            QVERIFY(beside->isChecked());
            beside->setChecked(false);
            dialog->findChild<QCheckBox *>(QStringLiteral("resumeCheckBox"))->setChecked(true);
            dialog->findChild<QSpinBox *>(QStringLiteral("seekSecondsSpinBox"))->setValue(45);
            // Both on by default.
            for (const char *name : {"rememberPositionsCheckBox", "rememberPassphrasesCheckBox"}) {
                auto *remember = dialog->findChild<QCheckBox *>(QLatin1String(name));
                QVERIFY(remember->isChecked());
                remember->setChecked(false);
            }
            // Nothing changes while the dialog is open.
            QCOMPARE(parts(*window).languageCode(), QStringLiteral("en_US"));
            // Both rows make the same edits, so this button is the only difference between them.
            press(dialog, accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            QVERIFY(dialog->isHidden());
        }));

        const QString language = accept ? QStringLiteral("fr_FR") : QStringLiteral("en_US");
        QCOMPARE(parts(*window).languageCode(), language);
        // The menu of the main window must be in the new language already, without a restart.
        QCOMPARE(parts(*window).basicSettingsAction()->text(),
                 PlayerWindow::languageStrings(language).value(QStringLiteral("menu.basicSettings")).toString());
        QCOMPARE(parts(*window).seekSeconds(), accept ? 45 : 30);
        QCOMPARE(parts(*window).resumeEnabled(), accept);

        parts(*window).settings()->sync();
        // A second QSettings reads what is in the file, apart from what the window believes.
        QSettings stored(settingsPath, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("view/language")).toString(), language);
        // The fallback is the default value: after Cancel the key may not be in the file at all.
        QCOMPARE(stored.value(QStringLiteral("playback/seekSeconds"), 30).toInt(), accept ? 45 : 30);
        QCOMPARE(stored.value(QStringLiteral("playback/resumeEnabled"), false).toBool(), accept);
        QCOMPARE(stored.value(QStringLiteral("crypto/saveBesideSource"), true).toBool(), !accept);
        QCOMPARE(stored.value(QStringLiteral("playback/rememberPassphrases"), true).toBool(), !accept);
        QCOMPARE(stored.value(QStringLiteral("playback/rememberPositions"), true).toBool(), !accept);
    }

    // Each name in the language list is drawn by a font of its own that has
    // every one of its letters, whatever the interface language, when such a
    // font is installed: not left to whatever fallback font, never as boxes.
    void languageNamesInTheirScripts_data()
    {
        // One row per supported language, so a language added later is tested without a change
        // here.
        QTest::addColumn<QString>("code");
        for (const QString &code : PlayerWindow::supportedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }

    void languageNamesInTheirScripts()
    {
        QFETCH(QString, code);
        // Filled while the dialog is open and judged afterwards, since the combo box can't be
        // counted on after that.
        QString name;
        QFont font;
        QVERIFY(answerDialog(parts(*window).basicSettingsAction(), [&](QDialog *dialog) {
            auto *language = dialog->findChild<QComboBox *>(QStringLiteral("languageComboBox"));
            const int row = language->findData(code);
            name = language->itemText(row);
            const QVariant itemFont = language->itemData(row, Qt::FontRole);
            // An entry without a font of its own is drawn in the font of the list, so that one is
            // judged instead.
            font = itemFont.isValid() ? itemFont.value<QFont>() : language->view()->font();
        }));
        QVERIFY(!name.isEmpty());
        // Whole code points, as supportsCharacter expects; a letter outside the basic plane would
        // otherwise be split into two halves. Spaces need no glyph.
        const QList<uint> letters = QString(name).remove(QLatin1Char(' ')).toUcs4();
        const auto hasEveryLetter = [&letters](const QRawFont &candidate) {
            return std::all_of(letters.cbegin(), letters.cend(),
                               [&](uint letter) { return candidate.supportsCharacter(letter); });
        };
        // QRawFont is one physical font without Qt's fallback to others, so it answers for the
        // chosen font alone.
        if (hasEveryLetter(QRawFont::fromFont(font)))
            return;
        const QStringList families = QFontDatabase::families();
        // Searches every installed family for one that could have drawn the name. If there is one,
        // the dialog chose badly and the test fails; if not, the machine can't show the script and
        // the row is skipped.
        const bool installed = std::any_of(families.cbegin(), families.cend(), [&](const QString &family) {
            return hasEveryLetter(QRawFont::fromFont(QFont(family)));
        });
        QVERIFY2(!installed, qPrintable(QStringLiteral("%1 is drawn in %2").arg(name, QFontInfo(font).family())));
        QSKIP("No installed font has this language's script");
    }

    // The length limits are tried on both sides: 3 and 20 characters are refused, 4 and 19 are
    // accepted. A refused password must leave the earlier one stored.
    void defaultPasswordIsValidatedAndStored_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("stored");
        const QString invalid = QStringLiteral("Enter a passphrase of 4–19 characters.");
        const QString previous = QStringLiteral("older-pass");
        QTest::newRow("three characters") << QStringLiteral("abc") << invalid << previous;
        QTest::newRow("twenty characters") << QStringLiteral("0123456789abcdefghij") << invalid << previous;
        // Each of these is a surrogate pair, so the text is 4 characters but 8 UTF-16 units; it
        // has to come back from the store unchanged.
        QTest::newRow("four emoji") << QStringLiteral("🎬🎬🎬🎬") << QString() << QStringLiteral("🎬🎬🎬🎬");
        QTest::newRow("nineteen characters") << QStringLiteral("0123456789abcdefghi") << QString()
                                             << QStringLiteral("0123456789abcdefghi");
        QTest::newRow("empty removes") << QString() << QString() << QString();
        const QString character =
            QStringLiteral("This passphrase cannot be used: it contains a NUL character or is not valid UTF-8 text.");
        // Nine characters, well within the length limits, so the message must be about the NUL and
        // not about the length.
        QTest::newRow("NUL") << QStringLiteral("abcd") + QChar(0) + QStringLiteral("efgh") << character << previous;
        // Half of a surrogate pair on its own has no valid UTF-8 form. The length would again be
        // accepted.
        QTest::newRow("unpaired surrogate") << QStringLiteral("abcd") + QChar(0xDC00) << character << previous;
    }

    void defaultPasswordIsValidatedAndStored()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QString, stored);
        // Every row starts with a saved password, so that "left alone", "replaced" and "removed"
        // give three different results.
        QVERIFY(PasswordStore::save(parts(*window).settings(), vcrypt::Passphrase(QStringLiteral("older-pass"))));

        // The field opens with the saved password.
        QVERIFY(answerDialog(parts(*window).basicSettingsAction(), [](QDialog *dialog) {
            QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("defaultPlaybackPassword"))->text(),
                     QStringLiteral("older-pass"));
        }));

        const PasswordAttempt attempt = tryPassword(window.get(), password);
        // The dialog closes exactly when there is no error to show.
        QCOMPARE(attempt.closed, error.isEmpty());
        QCOMPARE(attempt.error, error);
        // Asks the store itself, not the field, because a refused text may well remain in the
        // field.
        QCOMPARE(PasswordStore::load(parts(*window).settings())->text(), stored);
        // Takes the password away again, so later tests find none saved.
        QVERIFY(PasswordStore::save(parts(*window).settings(), vcrypt::Passphrase()));
    }

    // The session keys list private containers: the file is its owner's
    // alone under the usual umask, whether new or left readable before.
    void settingsFileIsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("world-readable file") << true;
    }

    void settingsFileIsOwnerOnly()
    {
        QFETCH(bool, existing);
        // Under this mask an ordinary new file with mode 0666 comes out as 0644, readable by
        // everyone. Owner-only access therefore can't be a gift of the environment.
        const mode_t previousMask = umask(022);
        // The mask applies to the whole process; the guard puts it back even when a check returns
        // early.
        const auto restoreMask = qScopeGuard([previousMask] { umask(previousMask); });
        QTemporaryDir folder;
        // In the new case the folder "new" does not exist either, so the path has to be created
        // along with the file.
        const QString path = existing ? writeTestSettings(folder.path()) : folder.filePath(QStringLiteral("new/s.ini"));
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // Qt also reports what the current user may do, in flags separate from the owner's. They
        // are masked out so that only owner, group and others are compared.
        const QFile::Permissions userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        // Confirms the starting point: were the file private already, the check at the end would
        // prove nothing.
        if (existing)
            QCOMPARE(QFileInfo(path).permissions() & ~userBits, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
        {
            // The block destroys the window before the permissions are read, so its last write
            // counts as well.
            PlayerWindow player(path);
            // A changed value is needed for sync() to write the file at all.
            parts(player).settings()->setValue(QStringLiteral("session/files"), QStringList{QStringLiteral("/private/a.lockclip")});
            parts(player).settings()->sync();
            QCOMPARE(parts(player).settings()->status(), QSettings::NoError);
        }
        QCOMPARE(QFileInfo(path).permissions() & ~userBits, ownerOnly);
    }

    // Without a credential store OK still applies every other preference;
    // only a changed password asks the store, and its refusal keeps the
    // dialog open with the store's error.
    void preferencesWithoutCredentialStore_data()
    {
        QTest::addColumn<QString>("typed"); // "-": the field is left untouched
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("errorKey");
        // The first two rows need nothing from a store and close normally. A new password is
        // refused by the store after the other preferences were applied; an invalid one is refused
        // before any of them is.
        QTest::newRow("untouched field") << "-" << true << true << QString();
        QTest::newRow("emptied field, nothing stored") << "" << true << true << QString();
        QTest::newRow("new password") << "valid-pass" << false << true << "settings.passwordStoreError";
        QTest::newRow("invalid password") << "abc" << false << false << "encrypted.passwordInvalid";
    }

    void preferencesWithoutCredentialStore()
    {
        QFETCH(QString, typed);
        QFETCH(bool, closed);
        QFETCH(bool, applied);
        QFETCH(QString, errorKey);
        const ProbeRun probe = runWithoutSessionBus(settingsPath + QLatin1Char('\n') + typed);
        QVERIFY(probe.finished);
        QCOMPARE(probe.exitCode, 0);
        // The error is expected in the language in force when it is shown: with the preferences
        // applied, the dialog has already turned French.
        const QString language = applied ? QStringLiteral("fr_FR") : QStringLiteral("en_US");
        const QString error = errorKey.isEmpty() ? QString()
                                                 : PlayerWindow::languageStrings(language).value(errorKey).toString();
        QCOMPARE(QString::fromUtf8(probe.output), QStringLiteral("closed=%1 language=%2 seek=%3 error=%4")
                 .arg(int(closed)).arg(language).arg(applied ? 45 : 30).arg(error));
        QSettings stored(settingsPath, QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("playback/seekSeconds"), 30).toInt(), applied ? 45 : 30);
        QCOMPARE(stored.value(QStringLiteral("view/language")).toString(), language);
        // The refused password must not have ended up in the settings file as a substitute for the
        // store.
        QFile file(settingsPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("valid-pass"));
    }

    // While the credential store is asked, the dialog says so and takes no
    // answer; a store that never answers fails that OK, and the next OK asks
    // it again.
    void storeThatDoesNotAnswer()
    {
        // The leading word sends the child to the stalled probe; the settings path follows on the
        // next line.
        const ProbeRun probe = runWithoutSessionBus(QStringLiteral("stalled\n") + settingsPath);
        QVERIFY(probe.finished);
        QCOMPARE(probe.exitCode, 0);
        const QJsonObject english = PlayerWindow::languageStrings(QStringLiteral("en_US"));
        const QString saving = english.value(QStringLiteral("settings.passwordSaving")).toString();
        const QString failure = english.value(QStringLiteral("settings.passwordStoreError")).toString();
        // The text ends at "error=", for the second attempt too: the message of the first failure
        // must be gone while the store is asked again.
        const QString waiting = QStringLiteral("waiting: buttons=0 saving=%1 error=").arg(saving);
        // The dialog is open, its buttons work again, the saving note is hidden, and the store
        // received a new request.
        const QString failed = QStringLiteral("failed: open=1 buttons=1 saving=- asked=1 error=%1").arg(failure);
        QCOMPARE(QString::fromUtf8(probe.output).split(QLatin1Char('\n')),
                 (QStringList{waiting, failed, waiting, failed}));
        QVERIFY(!readFile(settingsPath).contains("valid-pass"));
    }

    // The error line takes room of its own: every line of every label on
    // the basic tab stays readable once it shows, in every language.
    void errorLineKeepsEveryLineReadable_data()
    {
        QTest::addColumn<QString>("code");
        for (const QString &code : PlayerWindow::supportedLanguages())
            QTest::newRow(qPrintable(code)) << code;
    }

    void errorLineKeepsEveryLineReadable()
    {
        QFETCH(QString, code);
        // The window from init goes before the settings are written anew, so that it can't write
        // into them afterwards.
        window.reset();
        window = std::make_unique<PlayerWindow>(
            writeTestSettings(dir.path(), {{QStringLiteral("view/language"), code}}));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(answerDialog(parts(*window).basicSettingsAction(), [&](QDialog *dialog) {
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("defaultPlaybackPassword"));
            // Three characters are one too few, so OK fails without asking a store and the error
            // line appears.
            field->setText(QStringLiteral("abc"));
            press(dialog, QDialogButtonBox::Ok);
            auto *error = dialog->findChild<QLabel *>(QStringLiteral("settingsError"));
            QCOMPARE(error->text(), window->text(QStringLiteral("encrypted.passwordInvalid")));
            QTRY_VERIFY(error->isVisible());
            // The longest error this line shows, as a refusing store gives it.
            showFormError(error, window->text(QStringLiteral("settings.passwordStoreError")));
            // The window is as tall as its form needs at its width.
            QTRY_VERIFY(dialog->height() >= dialog->heightForWidth(dialog->width()));
            // The first tab is the basic one, where the password field and its error line are.
            QWidget *page = dialog->findChild<QTabWidget *>(QStringLiteral("settingsTabs"))->widget(0);
            const auto labels = page->findChildren<QLabel *>();
            // Guards the loop below, which would pass without checking anything if no labels were
            // found.
            QVERIFY(labels.size() >= 4);
            for (QLabel *label : labels) {
                const QString what = code + QStringLiteral(": ") + label->text();
                // Every wrapped line fits the label's height, and the label
                // lies wholly inside the visible page.
                const int needed = label->wordWrap() ? label->heightForWidth(label->width())
                                                     : label->sizeHint().height();
                QVERIFY2(label->height() >= needed, qPrintable(what));
                // Height alone is not enough: a label squeezed in width could still cut off a
                // word.
                QVERIFY2(label->width() >= label->minimumSizeHint().width(), qPrintable(what));
                // A label may sit inside another widget of the page, so its corner is converted to
                // page coordinates before the comparison.
                const QRect onPage(label->mapTo(page, QPoint(0, 0)), label->size());
                QVERIFY2(page->rect().contains(onPage), qPrintable(what));
            }
        }));
    }

    void helpDialogs_data()
    {
        QTest::addColumn<bool>("about");
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("title");
        QTest::newRow("user guide") << false << QStringLiteral("instructionsDialog") << QStringLiteral("User guide");
        QTest::newRow("about") << true << QStringLiteral("aboutDialog") << QStringLiteral("About");
    }

    void helpDialogs()
    {
        QFETCH(bool, about);
        QFETCH(QString, objectName);
        QFETCH(QString, title);
        // Qt's Arabic translation turns the application right to left; the
        // dialogs still read left to right.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(answerDialog(about ? parts(*window).aboutAction() : parts(*window).instructionsAction(), [&](QDialog *dialog) {
            QCOMPARE(dialog->objectName(), objectName);
            QCOMPARE(dialog->windowTitle(), title);
            QCOMPARE(dialog->layoutDirection(), Qt::LeftToRight);
            // Null for the user guide, which has no such label; the branches below expect one or
            // the other.
            auto *info = dialog->findChild<QLabel *>(QStringLiteral("aboutInfo"));
            if (about) {
                QVERIFY(info);
                // As plain text the line breaks count as lines and nothing is taken for markup.
                QCOMPARE(info->textFormat(), Qt::PlainText);
                // The version number is written out here and has to be changed together with the
                // program's own.
                QCOMPARE(info->text(), QStringLiteral("Cinevault\nVersion: 0.13.2\nQt version: %1\n"
                                                      "Cross-platform audio, video and encrypted media player")
                         .arg(QString::fromLatin1(qVersion())));
            } else {
                // The guide is its title and the OK button only.
                QVERIFY(dialog->findChildren<QLabel *>().isEmpty());
            }
            press(dialog, QDialogButtonBox::Ok);
            QVERIFY(dialog->isHidden());
        }));
    }

    // In full screen with the controls hidden, the pointer shows while a
    // dialog is open; afterwards help reveals the controls, settings hides
    // the pointer again.
    void fullScreenPointer_data()
    {
        QTest::addColumn<bool>("settingsDialog");
        QTest::newRow("about") << false;
        QTest::newRow("settings") << true;
    }

    void fullScreenPointer()
    {
        QFETCH(bool, settingsDialog);
        window->toggleFullScreen();
        // The change to full screen may be completed by the window system a moment later, hence
        // the wait.
        QTRY_VERIFY(window->isFullScreen());
        // Hides the pointer along with the controls, which is the state that the dialog has to
        // interrupt.
        window->hideControls();
        QVERIFY(parts(*window).cursorHidden());
        QVERIFY(answerDialog(settingsDialog ? parts(*window).playbackSettingsAction() : parts(*window).aboutAction(),
                             [&](QDialog *) { QVERIFY(!parts(*window).cursorHidden()); }));
        // For settings both values are true: pointer and controls are hidden again. For about both
        // are false, because help leaves the controls showing.
        QCOMPARE(parts(*window).cursorHidden(), settingsDialog);
        QCOMPARE(parts(*window).controls()->isHidden(), settingsDialog);
    }
};

// Written by hand instead of with QTEST_MAIN, because this program is also its own child process
// and must branch before any test starts.
int main(int argc, char **argv)
{
    // Comes before the QApplication below: a process can have only one, and runProbe makes its
    // own.
    if (isNoBusProbe(argc, argv))
        return runProbe(argc, argv);
    QApplication app(argc, argv);
    SettingsDialogTest test;
    // The result is the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settingsdialog.moc"
