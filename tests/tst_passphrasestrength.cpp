// The strength line of the encryption passphrase dialog and the question
// before a weak passphrase is used, through the real dialog.
#include "dialogdriver.h"
#include "passphrasestrength.h"
#include "playerwindow.h"
#include "testfiles.h"
#include "testsettings.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

// One window serves the whole run. A test that opens the dialog first registers its steps with a
// DialogDriver, because askOperationPassword returns only when the dialog has closed; the steps
// store what they see in locals, and the comparisons follow once the call is back.
class PassphraseStrengthTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString source;
    // Declared after dir, so that even without cleanupTestCase the window is destroyed before the
    // temporary folder that holds its settings.
    std::unique_ptr<PlayerWindow> window;

    // Looks a key up through the window's own texts. The expected strings in the tables are
    // English literals, so the test settings have to select that language.
    QString english(const QString &key) const { return window->text(key); }

private slots:
    // A failed check here makes Qt Test skip the test functions, so they can rely on the folder,
    // the source file and the window being there.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        source = dir.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(writeFile(source, QByteArray(1000, 'x')));
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
    }

    void cleanupTestCase() { window.reset(); }

    // Rounded to the nearest whole of the largest unit that fits.
    void guessTimeWords_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("words");
        const double day = 86400;
        // The mean Gregorian year, 31,556,952 seconds; a twelfth of it, about 30.44 days, is the
        // month used below.
        const double year = 365.2425 * day;
        QTest::newRow("instant") << 0.001 << "less than a minute";
        // 59 seconds would round to one minute, so the step to minutes has to be decided on the
        // unrounded time.
        QTest::newRow("59 s") << 59.0 << "less than a minute";
        QTest::newRow("1 min") << 60.0 << "about a minute";
        // 150 / 60 = 2.5, which pins halves to rounding up.
        QTest::newRow("2.5 min") << 150.0 << "about 3 minutes";
        QTest::newRow("1 h") << 3600.0 << "about an hour";
        QTest::newRow("23.4 h") << 23.4 * 3600 << "about 23 hours";
        QTest::newRow("3 days") << 3 * day << "about 3 days";
        // 40 / 30.44 is about 1.3, which rounds to a single month and takes the wording without a
        // number.
        QTest::newRow("40 days") << 40 * day << "about a month";
        QTest::newRow("7 months") << 7 * year / 12 << "about 7 months";
        QTest::newRow("3 years") << 3 * year << "about 3 years";
        QTest::newRow("99 years") << 99 * year << "about 99 years";
        QTest::newRow("100 years") << 100 * year << "centuries";
        // In years this is about 3e292, beyond any integer type, so the answer has to be picked
        // before the count is turned into a whole number.
        QTest::newRow("beyond any count") << 1e300 << "centuries";
    }

    void guessTimeWords()
    {
        QFETCH(double, seconds);
        QFETCH(QString, words);
        // The lookup is passed in as a function, so the wording is checked here without opening a
        // dialog.
        QCOMPARE(guessTimeText(seconds, [this](const QString &key) { return english(key); }), words);
    }

    // The line follows the typing; a passphrase a GPU finds within a day is
    // weak, within a century fair, beyond that strong. One the passphrase
    // rule refuses gets the rule's words instead, however strong, with its
    // characters counted as the rule counts them.
    void strengthLine_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("line");
        QTest::newRow("very weak") << "abcd" << "weak" << "#ff8a80"
                                   << "Weak: one GPU would guess it in less than a minute.";
        QTest::newRow("dictionary word") << "sunshine" << "weak" << "#ff8a80"
                                         << "Weak: one GPU would guess it in less than a minute.";
        // About 8 hours is under the one-day limit, so a mix of letters and digits is still weak
        // at five characters.
        QTest::newRow("short mixed") << "h8Kp2" << "weak" << "#ff8a80"
                                     << "Weak: one GPU would guess it in about 8 hours.";
        QTest::newRow("six mixed") << "wQ3!zR" << "fair" << "#ffd27f"
                                   << "Fair: one GPU would guess it in about 3 months.";
        QTest::newRow("long random") << "x7#Qm9!vLp2$Rt" << "strong" << "#8be0a4"
                                     << "Strong: one GPU would guess it in centuries.";
        // The phrase in the next row has 28 characters, well over the 19 allowed, and the one
        // after it has 3, one too few. Both must show the same sentence.
        const QString lengthRule = QStringLiteral("Enter a passphrase of 4–19 characters.");
        QTest::newRow("too long, however strong") << "correct horse battery staple" << "refused" << "#ffadad"
                                                  << lengthRule;
        QTest::newRow("too short") << "x7#" << "refused" << "#ffadad" << lengthRule;
        // Eleven characters with the NUL, which is inside the allowed length, so only the NUL can
        // be the cause of the refusal.
        QTest::newRow("NUL") << QStringLiteral("x7#Qm9") + QChar(0) + QStringLiteral("vLp2")
                             << "refused" << "#ffadad"
                             << "This passphrase cannot be used: it contains a NUL character or is not valid UTF-8 text.";
        // Twenty UTF-16 code units, but fourteen characters.
        QTest::newRow("accents that take two code units")
            << QStringLiteral("x\u03017#Qm\u03019!vL\u0301p2$R\u0301t\u0301\u0301") << "strong" << "#8be0a4"
            << "Strong: one GPU would guess it in centuries.";
    }

    void strengthLine()
    {
        QFETCH(QString, passphrase);
        QFETCH(QString, level);
        QFETCH(QString, colour);
        QFETCH(QString, line);

        QString shown;
        QString shownLevel;
        QString style;
        // The line is expected to be empty after erasing, so the variable starts with other text;
        // otherwise a step that never ran would look like a success.
        QString afterErasing = QStringLiteral("not read");
        DialogDriver driver;
        // Capturing by reference is sound because the step runs inside askOperationPassword below,
        // while these locals are still alive.
        driver.expect(QStringLiteral("newPassphraseDialog"), [&](QWidget *d) {
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("passphrase"));
            auto *strength = d->findChild<QLabel *>(QStringLiteral("passphraseStrength"));
            // Key events carry printable Latin-1 only; anything else comes as one paste.
            const bool typeable = std::all_of(passphrase.cbegin(), passphrase.cend(),
                                              [](QChar c) { return c.isPrint() && c.unicode() < 0x100; });
            if (typeable)
                QTest::keyClicks(field, passphrase);
            else
                field->insert(passphrase);
            // Read straight after the input with no wait, so the dialog has to update the line
            // within the text change itself.
            shown = strength->text();
            shownLevel = strength->property("strength").toString();
            style = strength->styleSheet();
            // Counts UTF-16 code units, which is at least as many presses as the field needs; a
            // surplus Backspace in an empty field changes nothing.
            for (int i = 0; i < passphrase.size(); ++i)
                QTest::keyClick(field, Qt::Key_Backspace);
            afterErasing = strength->text();
            // Ends the modal dialog. Without it askOperationPassword would not return, and its
            // false result below comes from this Cancel.
            buttonsOf(d)->button(QDialogButtonBox::Cancel)->click();
        });
        vcrypt::Passphrase password;
        QString name;
        QVERIFY(!window->askOperationPassword(source, true, password, name));
        QCOMPARE(driver.done, 1);
        QCOMPARE(shown, line);
        QCOMPARE(shownLevel, level);
        // The whole style sheet is compared, so \"color:#ff8a80;\" with nothing before or after it
        // is what a weak passphrase must give.
        QCOMPARE(style, QStringLiteral("color:%1;").arg(colour));
        QCOMPARE(afterErasing, QString());
        QVERIFY(driver.unexpected.isEmpty());
    }

    // Under a day, OK asks once more; cancelling that question keeps the
    // dialog open with the fields as typed.
    void weakPassphraseAsksOnceMore_data()
    {
        QTest::addColumn<QString>("passphrase");
        QTest::addColumn<QString>("question"); // empty: none expected
        QTest::newRow("dictionary word")
            << "sunshine" << "One GPU could guess this passphrase in less than a minute. Use it anyway?";
        QTest::newRow("hours") << "h8Kp2" << "One GPU could guess this passphrase in about 8 hours. Use it anyway?";
        // About three months is past the one-day limit, so OK has to accept this one without a
        // question.
        QTest::newRow("fair") << "wQ3!zR" << "";
        QTest::newRow("strong") << "x7#Qm9!vLp2$Rt" << "";
    }

    void weakPassphraseAsksOnceMore()
    {
        QFETCH(QString, passphrase);
        QFETCH(QString, question);
        const bool asks = !question.isEmpty();

        // Filled in by the first step and used by the later ones; it turns null by itself should
        // the dialog be destroyed.
        QPointer<QWidget> dialog;
        QStringList questions;
        QStringList titles;
        bool openAfterCancel = false;
        QStringList fieldsAfterCancel;
        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"), [&](QWidget *d) {
            dialog = d;
            typeAndPressOkLater(d, passphrase);
        });
        if (asks) {
            // Two steps under one name, answered in the order they are registered: the first
            // question is declined, the second accepted. Swapping them would close the dialog
            // before the fields could be read.
            driver.expect(QStringLiteral("weakPassphraseConfirm"), [&](QWidget *d) {
                answerQuestion(d, false, questions, titles);
                // Once the question has gone: the dialog is still there, as typed.
                QTimer::singleShot(0, dialog, [&] {
                    openAfterCancel = dialog->isVisible();
                    for (auto *field : dialog->findChildren<QLineEdit *>())
                        fieldsAfterCancel << field->text();
                    // Pressing OK again with the same fields brings up the second question, so
                    // declining once must not count as consent.
                    buttonsOf(dialog)->button(QDialogButtonBox::Ok)->click();
                });
            });
            driver.expect(QStringLiteral("weakPassphraseConfirm"),
                          [&](QWidget *d) { answerQuestion(d, true, questions, titles); });
        }
        vcrypt::Passphrase password;
        QString name;
        QVERIFY(window->askOperationPassword(source, true, password, name));
        QCOMPARE(password.text(), passphrase);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        if (!asks) {
            QCOMPARE(driver.done, 1);
            return;
        }
        // One step for the dialog and two for the questions.
        QCOMPARE(driver.done, 3);
        QCOMPARE(questions, (QStringList{question, question}));
        QCOMPARE(titles.value(0), english(QStringLiteral("playlist.encrypt")));
        QVERIFY(openAfterCancel);
        // One text from the passphrase field and one from its confirmation, so the dialog must
        // hold exactly two line edits.
        QCOMPARE(fieldsAfterCancel, (QStringList{passphrase, passphrase}));
    }

    // Escape on the question means no, as its Cancel does.
    void escapeOnTheQuestionKeepsTheDialog()
    {
        QPointer<QWidget> dialog;
        bool stillOpen = false;
        DialogDriver driver;
        driver.expect(QStringLiteral("newPassphraseDialog"), [&](QWidget *d) {
            dialog = d;
            typeAndPressOkLater(d, QStringLiteral("abcd"));
        });
        driver.expect(QStringLiteral("weakPassphraseConfirm"), [&](QWidget *d) {
            QTest::keyClick(d, Qt::Key_Escape);
            QTimer::singleShot(0, dialog, [&] {
                stillOpen = dialog->isVisible();
                // The dialog is still open after Escape, so it needs its own Cancel for
                // askOperationPassword to return false.
                buttonsOf(dialog)->button(QDialogButtonBox::Cancel)->click();
            });
        });
        // Starts with a known text to show that a cancelled dialog leaves the caller's passphrase
        // alone.
        vcrypt::Passphrase password(QStringLiteral("untouched"));
        QString name;
        QVERIFY(!window->askOperationPassword(source, true, password, name));
        QCOMPARE(driver.done, 2);
        QVERIFY(stillOpen);
        QCOMPARE(password.text(), QStringLiteral("untouched"));
    }

private:
    // The question is itself modal: OK is pressed from the event loop rather
    // than from inside the driver's step, so that the driver sees it.
    static void typeAndPressOkLater(QWidget *dialog, const QString &passphrase)
    {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphrase")), passphrase);
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphraseConfirmation")), passphrase);
        // The dialog is the timer's context object, so the click is dropped if the dialog is
        // destroyed first.
        QTimer::singleShot(0, dialog, [dialog] { buttonsOf(dialog)->button(QDialogButtonBox::Ok)->click(); });
    }

    // Records the text and title before clicking, since the click closes the question. With
    // useAnyway it presses the first button in the accept role, without it the first button in
    // another role; if none matches, nothing is pressed and the question stays open.
    static void answerQuestion(QWidget *question, bool useAnyway, QStringList &texts, QStringList &titles)
    {
        // The cast is unchecked: callers pass only the widget found under the question's name,
        // which has to be a QMessageBox.
        auto *box = static_cast<QMessageBox *>(question);
        texts << box->text();
        titles << box->windowTitle();
        for (QAbstractButton *button : box->buttons()) {
            if ((box->buttonRole(button) == QMessageBox::AcceptRole) == useAnyway) {
                button->click();
                return;
            }
        }
    }
};

QTEST_MAIN(PassphraseStrengthTest)
#include "tst_passphrasestrength.moc"
