// The dialogs on their own, without a window: the saved default password
// and the passphrases of the sitting tried before the passphrase dialog asks, refusals that keep that dialog
// open, and the one look every dialog and question shares.
#include "dialoglook.h"
#include "legacypassword.h"
#include "modalwatcher.h"
#include "newpassphrasedialog.h"
#include "passphrasedialog.h"
#include "passphrasememory.h"
#include "passwordstore.h"
#include "serverlogindialog.h"
#include "sessionbus.h"
#include "settingsdialog.h"
#include "strengthline.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// The single passphrase FakeContainer accepts; the watchers type it wherever a dialog has to end
// with success.
const QString rightPassword = QStringLiteral("right-pass1");
// Only a name to show: FakeContainer answers for the container, so no file has to exist here.
const QString containerPath = QStringLiteral("/media/films/clip.lockclip");

// Every text is its catalogue key, so that a test reads which text was chosen.
const TextLookup keys = [](const QString &key) { return key; };

// A container that only rightPassword opens; any other passphrase fails with
// failure. Keeps every passphrase it was given, in order.
struct FakeContainer
{
    // The error code returned for a wrong passphrase; the dialog chooses its message by it.
    QString failure;
    QStringList tried;

    // The returned function keeps a pointer to this object, so the container has to outlive the
    // dialog. The tests declare it before the dialog or pass it in from outside.
    PassphraseDialog::Proof proof()
    {
        return [this](const vcrypt::Passphrase &passphrase) {
            // Noted before the comparison, so the list holds the accepted passphrase as well as
            // the refused ones.
            tried << passphrase.text();
            return passphrase.text() == rightPassword ? vcrypt::Result() : vcrypt::Result{failure, QString()};
        };
    }
};

// The helpers find the dialog's parts by object name, or by type for the button box, so renaming
// an object in the dialog means changing the name here too.
QLineEdit *fieldOf(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"));
}

// The text shown is a catalogue key such as encrypted.authFailed, or empty when there is nothing
// to say.
QString errorOf(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("passphraseError"))->text();
}

QPushButton *buttonOf(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return dialog->findChild<QDialogButtonBox *>()->button(which);
}

} // namespace

// The dialogs block in an event loop of their own, so each test installs a ModalWatcher before
// opening one; its handler acts as the user and stores what it saw in local variables. The checks
// come after the dialog has returned, since a failed QCOMPARE only leaves the function it stands
// in.
class DialogsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // One file for the whole class. It keeps its contents between rows, so a test that depends on
    // the store sets it up first.
    QString storePath() const { return dir.filePath(QStringLiteral("store.ini")); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Never the user's default playback password.
        PasswordStore::setService(QStringLiteral("CinevaultDialogsTests"));
    }

    void cleanupTestCase()
    {
        // Without a session bus the tests that save a password were skipped, so there is nothing
        // to clear.
        if (!hasSessionBus())
            return;
        QSettings store(storePath(), QSettings::IniFormat);
        // Saving an empty passphrase stands for having no default, so no test password stays in
        // the credential store.
        QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase()));
    }

    // The saved default is tried once, without a word; when it does not
    // open the container the dialog asks, opening with why; a user who never
    // saved one is told nothing.
    void defaultIsTriedBeforeAsking_data()
    {
        QTest::addColumn<QString>("saved");      // in the credential store
        QTest::addColumn<QByteArray>("legacy");  // left in the settings by an earlier version
        QTest::addColumn<QString>("failure");    // what the container says to a wrong passphrase
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("opening");    // the dialog's first message
        // What the container was given, in order: the silent tries first, then what the watcher
        // typed.
        QTest::addColumn<QStringList>("tried");

        const QString auth = QString::fromLatin1(vcrypt::error::auth);
        const QString other = QStringLiteral("other-pass2");
        // The one row without a dialog: the saved default is tried once and opens the container,
        // so the list has a single entry.
        QTest::newRow("default opens") << rightPassword << QByteArray() << auth << false << QString()
                                       << QStringList{rightPassword};
        // The default is tried silently and refused, the dialog opens with the reason, and the
        // watcher types the right one: other-pass2, then right-pass1.
        QTest::newRow("wrong default") << other << QByteArray() << auth << true << "encrypted.defaultFailed"
                                       << QStringList{other, rightPassword};
        QTest::newRow("default against the rule")
            << QStringLiteral("abc") << QByteArray() << QString::fromLatin1(vcrypt::error::password) << true
            << "encrypted.defaultFailed" << QStringList{QStringLiteral("abc"), rightPassword};
        QTest::newRow("default with a forbidden character")
            << other << QByteArray() << QString::fromLatin1(vcrypt::error::passwordCharacter) << true
            << "encrypted.defaultUnusable" << QStringList{other, rightPassword};
        // An error that has nothing to do with the passphrase still leads to the dialog, but with
        // the read error as its message and not a word about the default.
        QTest::newRow("unreadable container") << other << QByteArray() << QString::fromLatin1(vcrypt::error::read)
                                              << true << "encrypted.readError" << QStringList{other, rightPassword};
        QTest::newRow("no default, nothing to say") << QString() << QByteArray() << auth << true << QString()
                                                    << QStringList{rightPassword};
        // The byte 0xff never occurs in UTF-8, so this value cannot become a passphrase: the
        // container never sees it, yet the user is told that the default is unusable.
        QTest::newRow("earlier default not UTF-8") << QString() << legacyValue("\xff\xfe\xfd\xfc") << auth << true
                                                   << "encrypted.defaultUnusable" << QStringList{rightPassword};
    }

    void defaultIsTriedBeforeAsking()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QFETCH(QString, saved);
        QFETCH(QByteArray, legacy);
        QFETCH(QString, failure);
        QFETCH(bool, asks);
        QFETCH(QString, opening);
        QFETCH(QStringList, tried);
        QSettings store(storePath(), QSettings::IniFormat);
        // An empty saved text stores an empty passphrase, which clears the default of the row
        // before.
        QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase(saved)));
        // The value of an earlier row would still be in the file, so it is removed before this
        // row's own is set.
        store.remove(legacyKey);
        if (!legacy.isEmpty())
            store.setValue(legacyKey, legacy);

        FakeContainer container{failure, {}};
        PassphraseDialog dialog(containerPath, QStringLiteral("title"), keys, container.proof(), nullptr);
        bool asked = false;
        // Differs from each expected opening, so a dialog that was never read cannot pass for one
        // that opened without a message.
        QString shown = QStringLiteral("not asked");
        ModalWatcher watcher([&](QWidget *modal) {
            if (modal != &dialog)
                return false;
            asked = true;
            shown = errorOf(modal);
            QTest::keyClicks(fieldOf(modal), rightPassword);
            buttonOf(modal, QDialogButtonBox::Ok)->click();
            return true;
        });
        // The caller's hook runs only when the dialog is about to show.
        bool hookRan = false;
        bool hookRanBeforeShowing = false;
        // Returns the passphrase that opened the container, whether it was the default or typed.
        // The hook notes whether the dialog was still hidden when it was called.
        const std::optional<vcrypt::Passphrase> proven = dialog.askUnlessKnownPasses(&store, [&] {
            hookRan = true;
            hookRanBeforeShowing = dialog.isHidden();
        });

        QVERIFY(proven);
        QCOMPARE(proven->text(), rightPassword);
        QCOMPARE(container.tried, tried);
        QCOMPARE(asked, asks);
        // In the row without a dialog, shown still holds its starting text, so there is no opening
        // to compare.
        if (asks)
            QCOMPARE(shown, opening);
        // Checks both directions: the hook must run when the dialog asks and must not run when the
        // default opens the container.
        QCOMPARE(hookRan, asked);
        QCOMPARE(hookRanBeforeShowing, asked);
        // The dialog object still exists here, so its field can be read: the typed passphrase must
        // be gone from it.
        QVERIFY(fieldOf(&dialog)->text().isEmpty());
    }

    // Passphrases that opened a container this sitting are tried, most
    // recent first, before the dialog asks; one typed into it is kept for
    // the next container, unless remembering is off.
    void sittingPassphrasesAreTriedBeforeAsking_data()
    {
        QTest::addColumn<QStringList>("kept"); // in the order they opened containers
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QStringList>("tried");

        const QString other = QStringLiteral("other-pass2");
        // right-pass1 was kept first and other-pass2 after it, so the most recent, other-pass2, is
        // tried and refused before right-pass1 opens the container.
        QTest::newRow("an earlier one opens") << QStringList{rightPassword, other} << true << false
                                              << QStringList{other, rightPassword};
        QTest::newRow("none opens, the typed one is kept")
            << QStringList{other} << true << true << QStringList{other, rightPassword};
        QTest::newRow("nothing kept yet") << QStringList{} << true << true << QStringList{rightPassword};
        // The right passphrase is handed to keep() while remembering is off, so it must not be
        // tried: the one entry in the list is the typed one, and the dialog has to ask.
        QTest::newRow("remembering off") << QStringList{rightPassword} << false << true << QStringList{rightPassword};
    }

    void sittingPassphrasesAreTriedBeforeAsking()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QFETCH(QStringList, kept);
        QFETCH(bool, enabled);
        QFETCH(bool, asks);
        QFETCH(QStringList, tried);
        QSettings store(storePath(), QSettings::IniFormat);
        // With no default saved, the silent tries in the list can only come from the memory.
        QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase()));
        PassphraseMemory memory;
        // Set before the loop, so that the row with remembering off tests keep() on a disabled
        // memory.
        memory.setEnabled(enabled);
        for (const QString &passphrase : std::as_const(kept))
            memory.keep(vcrypt::Passphrase(passphrase));

        // Asks for one container, then for another that the same passphrase opens.
        const auto open = [&](FakeContainer &container) {
            // A new dialog for each container: only the memory can carry a passphrase from one to
            // the next.
            PassphraseDialog dialog(containerPath, QStringLiteral("title"), keys, container.proof(), nullptr);
            dialog.setMemory(&memory);
            bool asked = false;
            ModalWatcher watcher([&](QWidget *modal) {
                if (modal != &dialog)
                    return false;
                asked = true;
                QTest::keyClicks(fieldOf(modal), rightPassword);
                buttonOf(modal, QDialogButtonBox::Ok)->click();
                return true;
            });
            const std::optional<vcrypt::Passphrase> proven = dialog.askUnlessKnownPasses(&store);
            // Three outcomes: true when the dialog asked, false when a kept passphrase opened the
            // container, and no value when the right passphrase did not come back, which matches
            // neither expectation.
            return proven && proven->text() == rightPassword ? asked : std::optional<bool>();
        };
        FakeContainer first{QString::fromLatin1(vcrypt::error::auth), {}};
        QCOMPARE(open(first), std::optional<bool>(asks));
        QCOMPARE(first.tried, tried);
        FakeContainer second{QString::fromLatin1(vcrypt::error::auth), {}};
        // With remembering on, the passphrase that opened the first container opens this one
        // without a question; with it off, the dialog asks again.
        QCOMPARE(open(second), std::optional<bool>(!enabled));
        // The same list for both cases. In the first row other-pass2 was the most recent at the
        // start, so finding right-pass1 alone here shows that opening a container moves a
        // passphrase to the front.
        QCOMPARE(second.tried, QStringList{rightPassword});
    }

    // A refused passphrase leaves the dialog open with the reason and an
    // empty field; however the dialog then ends, nothing typed stays.
    void refusalKeepsTheDialogOpen_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        // The other values are cancel, escape and close, the three ways to leave without a
        // passphrase.
        QTest::addColumn<QString>("ending"); // "right" types the right passphrase
        QTest::newRow("wrong, then Cancel") << QString::fromLatin1(vcrypt::error::auth) << "encrypted.authFailed"
                                            << "cancel";
        QTest::newRow("against the rule, then Escape")
            << QString::fromLatin1(vcrypt::error::password) << "encrypted.passwordInvalid" << "escape";
        QTest::newRow("forbidden character, then the close button")
            << QString::fromLatin1(vcrypt::error::passwordCharacter) << "encrypted.passwordCharacter" << "close";
        // A read error must not close the dialog either: the next try can still succeed.
        QTest::newRow("unreadable, then the right one") << QString::fromLatin1(vcrypt::error::read)
                                                        << "encrypted.readError" << "right";
    }

    void refusalKeepsTheDialogOpen()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QFETCH(QString, ending);
        FakeContainer container{failure, {}};
        PassphraseDialog dialog(containerPath, QStringLiteral("title"), keys, container.proof(), nullptr);
        QString openedWith;
        QString fileName;
        bool stayedOpen = false;
        QString refusal;
        // Starts with a text that is not empty, so the check for an empty field cannot pass when
        // the watcher never got that far.
        QString fieldAfterRefusal = QStringLiteral("not read");
        QString fieldLeft = QStringLiteral("not read");
        ModalWatcher watcher([&](QWidget *modal) {
            if (modal != &dialog)
                return false;
            openedWith = errorOf(modal);
            fileName = modal->findChild<QLabel *>(QStringLiteral("passphraseFileName"))->text();
            QLineEdit *field = fieldOf(modal);
            QTest::keyClicks(field, QStringLiteral("wrong-pass1"));
            buttonOf(modal, QDialogButtonBox::Ok)->click();
            // Read directly after click(), so the refusal has to be complete, with its message set
            // and the field emptied, when the click returns.
            stayedOpen = modal->isVisible();
            refusal = errorOf(modal);
            fieldAfterRefusal = field->text();
            if (ending == QLatin1String("right")) {
                // Typed without clearing the field first: had the refusal left its text, the
                // container would be given wrong-pass1right-pass1 and refuse it.
                QTest::keyClicks(field, rightPassword);
                buttonOf(modal, QDialogButtonBox::Ok)->click();
            } else {
                // Typed, never tried: it must not outlive the dialog either.
                QTest::keyClicks(field, QStringLiteral("untried-1"));
                if (ending == QLatin1String("cancel"))
                    buttonOf(modal, QDialogButtonBox::Cancel)->click();
                else if (ending == QLatin1String("escape"))
                    QTest::keyClick(modal, Qt::Key_Escape);
                else
                    modal->close();
            }
            // Read after the dialog has closed. The field is still there, because the dialog is a
            // local variable of the test and not deleted on closing.
            fieldLeft = field->text();
            return true;
        });
        const std::optional<vcrypt::Passphrase> proven = dialog.ask(QStringLiteral("opening words"));

        QCOMPARE(openedWith, QStringLiteral("opening words"));
        // Only the last part of /media/films/clip.lockclip is shown, without its folders.
        QCOMPARE(fileName, QStringLiteral("clip.lockclip"));
        QVERIFY(stayedOpen);
        QCOMPARE(refusal, error);
        QCOMPARE(fieldAfterRefusal, QString());
        QCOMPARE(fieldLeft, QString());
        QVERIFY(dialog.isHidden());
        // The three ways of leaving must return no value, although text was in the field at that
        // moment.
        QCOMPARE(proven.has_value(), ending == QLatin1String("right"));
        if (proven)
            QCOMPARE(proven->text(), rightPassword);
    }

    // Each dialog and question wears the dialogs' palette and style sheet,
    // which a window's child does not inherit.
    void everyDialogHasTheLook_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("passphrase") << "passphrase";
        QTest::newRow("new passphrase") << "new passphrase";
        QTest::newRow("weak passphrase question") << "weak passphrase question";
        QTest::newRow("settings") << "settings";
        QTest::newRow("server login") << "server login";
    }

    void everyDialogHasTheLook()
    {
        QFETCH(QString, dialog);
        // The expected look is taken from applyDialogLook() itself, so a change of colours or
        // style sheet needs no change here.
        QWidget reference;
        applyDialogLook(&reference);
        QSettings store(storePath(), QSettings::IniFormat);
        // Gets no look of its own, so a dialog that did not apply it would show the default
        // palette and an empty style sheet.
        QDialog parent;
        QString styleSheet = QStringLiteral("not shown");
        QColor background;
        QColor text;
        // Takes whatever modal widget appears, notes its look while it is open and closes it,
        // which also ends the blocking call below.
        ModalWatcher watcher([&](QWidget *modal) {
            styleSheet = modal->styleSheet();
            background = modal->palette().color(QPalette::Window);
            text = modal->palette().color(QPalette::WindowText);
            modal->close();
            return true;
        });
        // Each temporary dialog lives until the end of its statement, so it outlasts the blocking
        // call made on it. The empty functions passed here are not needed, as the watcher closes
        // the dialogs without confirming anything. A new dialog needs a row above and a branch
        // here, or the last branch opens the settings in its place.
        if (dialog == QLatin1String("passphrase"))
            PassphraseDialog(containerPath, QString(), keys, {}, &parent).ask();
        else if (dialog == QLatin1String("new passphrase"))
            NewPassphraseDialog(keys, &parent).ask();
        else if (dialog == QLatin1String("weak passphrase question"))
            confirmWeakPassphrase(estimatePassphraseStrength(QStringLiteral("abcd")), keys, &parent);
        else if (dialog == QLatin1String("server login"))
            ServerLoginDialog(QStringLiteral("https://nas.local:443"), keys, {}, &parent).exec();
        else
            SettingsDialog(SettingsDialog::BasicPage, {}, {}, &store, keys, {}, &parent).exec();
        QCOMPARE(styleSheet, reference.styleSheet());
        QCOMPARE(background, reference.palette().color(QPalette::Window));
        QCOMPARE(text, reference.palette().color(QPalette::WindowText));
    }
};

// Unlike the command-line tests, these need widgets, so this main creates a QApplication.
QTEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
