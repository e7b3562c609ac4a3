// Verify from the playlist: the passphrase as for decryption, the check on a
// worker behind the progress dialog, a clear answer, and nothing written.
#include "dialogdriver.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "sessionbus.h"
#include "testfiles.h"
#include "testsettings.h"
#include "vcrypt.h"
#include "windowaccess.h"

#include <QListView>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Containers are sealed with this passphrase. The other passwords typed below differ from it, so a
// refusal can only come from the password and not from the container.
const QString passphrase = QStringLiteral("verify-pass1");

} // namespace

// The tests share one directory and one window. Each builds its own file, opens it with
// openWindow, tells a fresh DialogDriver what to do with the coming dialogs and then calls
// verifyPlaylistFile. The results are read right after that call, so the tests count on it
// returning only when the dialogs are over.
class VerifyTest : public QObject
{
    Q_OBJECT

private:
    // Plain files lie directly in here and each container in a subfolder. A listing of that
    // subfolder therefore shows exactly what a verification left behind.
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first: the window is gone before the directory
    // holding its settings is removed.
    std::unique_ptr<PlayerWindow> window;

    // A folder of its own holding one container of size random bytes, with
    // one byte changed in each of the chunks listed (counted from 0).
    QString makeContainer(const QString &folder, qint64 size, const QList<int> &altered = {})
    {
        QDir(dir.path()).mkpath(folder);
        const QString plain = dir.filePath(QStringLiteral("plain-%1.bin").arg(folder));
        // The bytes start out uninitialised because the next line fills them as 32-bit words. That
        // covers the whole array only for sizes divisible by four, which every caller keeps to:
        // 1000 bytes are 250 words, and 0 bytes are none.
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        const QString container = QDir(dir.filePath(folder)).absoluteFilePath(QStringLiteral("clip.lockclip"));
        // QVERIFY cannot be used in a function that returns a value, so failure is reported as an
        // empty path, which the callers check before they go on.
        if (!writeFile(plain, bytes)
            || !vcrypt::encryptFile(plain, container, vcrypt::Passphrase(passphrase), {}, nullptr).ok())
            return QString();
        QByteArray sealed = readFile(container);
        // Records have a fixed stride after the header, so chunk 1 is hit at headerSize +
        // chunkRecordSize + 77. The XOR with a non-zero mask changes the byte whatever it held,
        // and the file keeps its length.
        for (int chunk : altered)
            sealed[vcrypt::headerSize + chunk * vcrypt::chunkRecordSize + 77] ^= char(0x20);
        return writeFile(container, sealed) ? container : QString();
    }

    // The returned pointer stays owned by the window member. It is valid until the next openWindow
    // or until cleanup runs.
    PlayerWindow *openWindow(const QString &container)
    {
        // The old window goes first. Without this, the new settings would be written and the new
        // window built while the old one still lived.
        window.reset();
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        // Listing a file plays it; its passphrase dialog is cancelled.
        DialogDriver driver;
        // This driver ends with the function, so the dialog raised by listing the file is not
        // counted in the done total of the test's own driver.
        driver.expect(QStringLiteral("passphraseDialog"),
                      [](QWidget *d) { static_cast<QDialog *>(d)->reject(); });
        window->openFiles({container}, false);
        return window.get();
    }

    // Expected texts come from the window's own lookup by key. The window must be open, as the
    // pointer is used unchecked.
    QString text(const char *key) const { return window->text(QString::fromLatin1(key)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Never the user's default playback password.
        PasswordStore::setService(QStringLiteral("cinevault-test-verify"));
    }

    // Qt Test runs this after every test function and every data row, failed ones included, so no
    // window reaches the next row.
    void cleanup() { window.reset(); }

    void cleanupTestCase()
    {
        // Without a session bus defaultPasswordFirst is skipped and has stored nothing, so there
        // is nothing to replace. Otherwise an empty passphrase is saved over the last one stored.
        if (hasSessionBus()) {
            QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
            QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase()));
        }
    }

    void answers_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<int>>("altered");
        QTest::addColumn<bool>("intact");
        QTest::addColumn<QString>("answer");
        // Five halves of a chunk are two full chunks and a half one, which count as 3. The size in
        // the answer is that of the content, 2.50 MiB, not of the larger container.
        QTest::newRow("intact") << qint64(5 * vcrypt::chunkSize / 2) << QList<int>{} << true
                                << "The container is intact. Size: 2.50 MiB. Chunks: 3, all authenticated.";
        QTest::newRow("empty") << qint64(0) << QList<int>{} << true
                               << "The container is intact. Size: 0 bytes. Chunks: 0, all authenticated.";
        // The list counts chunks from 0 and the answer counts them from 1, so altering index 1
        // must be reported as chunk 2.
        QTest::newRow("one altered chunk")
            << qint64(5 * vcrypt::chunkSize / 2) << QList<int>{1} << false
            << "The container is damaged. Damaged chunks: 1 of 3 (first: 2).";
        // The last chunk holds only half a chunk of data, yet byte 77 of its record still exists.
        QTest::newRow("last chunk altered")
            << qint64(5 * vcrypt::chunkSize / 2) << QList<int>{2} << false
            << "The container is damaged. Damaged chunks: 1 of 3 (first: 3).";
        // Seven chunks are damaged but only five are named. Indexes 0, 2, 3, 4 and 5 appear as 1,
        // 3, 4, 5 and 6, and the ellipsis stands for 7 and 8.
        QTest::newRow("more damaged than named")
            << qint64(8 * vcrypt::chunkSize) << QList<int>{0, 2, 3, 4, 5, 6, 7} << false
            << "The container is damaged. Damaged chunks: 7 of 8 (first: 1, 3, 4, 5, 6, …).";
    }

    void answers()
    {
        QFETCH(qint64, size);
        QFETCH(QList<int>, altered);
        QFETCH(bool, intact);
        QFETCH(QString, answer);
        // The row's name becomes the folder name, so no row finds the files of another.
        const QString container = makeContainer(QString::fromLatin1(QTest::currentDataTag()), size, altered);
        QVERIFY(!container.isEmpty());
        const QString folder = QFileInfo(container).absolutePath();
        const QByteArray before = readFile(container);
        PlayerWindow *w = openWindow(container);

        QString passwordTitle;
        // Starts as true, the failing value, so the check below cannot pass unless the passphrase
        // dialog was really looked at.
        bool asksConfirmation = true;
        QString progressTitle;
        QString activity;
        QList<int> progress;
        QString shown;
        QString title;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"), [&](QWidget *d) {
            passwordTitle = d->windowTitle();
            asksConfirmation = d->findChild<QLineEdit *>(QStringLiteral("passphraseConfirmation")) != nullptr;
            typePassword(d, passphrase, QString());
        });
        driver.expect(QStringLiteral("cryptoProgressDialog"), [&](QWidget *d) {
            progressTitle = d->windowTitle();
            activity = d->findChild<QLabel *>()->text();
            auto *bar = d->findChild<QProgressBar *>(QStringLiteral("cryptoProgress"));
            // The bar is also the context object, so the connection ends with it. The lambda
            // writes to a local list, which outlives the dialog because verifyPlaylistFile returns
            // before this function does.
            connect(bar, &QProgressBar::valueChanged, bar, [&](int value) { progress << value; });
        });
        driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
            auto *box = static_cast<QMessageBox *>(d);
            shown = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->buttons().constFirst()->click();
        });
        w->verifyPlaylistFile(0);

        // Three dialogs were handled: passphrase, progress and answer.
        QCOMPARE(driver.done, 3);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        QCOMPARE(passwordTitle, text("playlist.verify"));
        QVERIFY(!asksConfirmation);
        QCOMPARE(progressTitle, text("playlist.verify"));
        QCOMPARE(activity, text("operation.verifying"));
        QCOMPARE(shown, answer);
        QCOMPARE(title, text("playlist.verify"));
        // Damage is a warning and not an information box, so the two outcomes differ by icon as
        // well as by text.
        QCOMPARE(icon, intact ? QMessageBox::Information : QMessageBox::Warning);
        // Only an intact container has to end at 100. If no value was recorded, value(-1) yields 0
        // and the comparison fails instead of reading outside the list.
        if (intact)
            QCOMPARE(progress.value(progress.size() - 1), 100);
        // Nothing written, nothing changed, the playlist as it was.
        QCOMPARE(entries(folder), QStringList{"clip.lockclip"});
        QVERIFY(readFile(container) == before);
        QCOMPARE(w->playlist()->paths(), QStringList{container});
        QVERIFY(!parts(*w).busy());
    }

    // A wrong passphrase is refused in the dialog, which stays open until
    // cancelled; then nothing runs and nothing is said.
    void wrongPassphrase()
    {
        const QString container = makeContainer(QStringLiteral("wrong"), 1000);
        QVERIFY(!container.isEmpty());
        PlayerWindow *w = openWindow(container);

        Refusal refusal;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"), [&](QWidget *d) {
            refusal = typeRefusedPassword(d, QStringLiteral("wrong-pass1"));
            buttonsOf(d)->button(QDialogButtonBox::Cancel)->click();
        });
        w->verifyPlaylistFile(0);
        // Only the passphrase dialog was expected. A progress dialog or a message box would show
        // up in driver.unexpected.
        QCOMPARE(driver.done, 1);
        QVERIFY(refusal.stayedOpen);
        QCOMPARE(refusal.error, text("encrypted.authFailed"));
        QCOMPARE(refusal.field, QString());
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        QVERIFY(!parts(*w).busy());
    }

    // Cancel while the key is still being derived: the dialog waits for the
    // worker, then closes without an answer.
    void cancelLeavesNothing()
    {
        const QString container = makeContainer(QStringLiteral("cancel"), 16 * vcrypt::chunkSize);
        QVERIFY(!container.isEmpty());
        PlayerWindow *w = openWindow(container);

        QString label;
        bool stayedOpen = false;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"),
                      [](QWidget *d) { typePassword(d, passphrase, QString()); });
        driver.expect(QStringLiteral("cryptoProgressDialog"), [&](QWidget *d) {
            // Visibility is read straight after the click, before control returns to the event
            // loop, and so shows whether Cancel closed the dialog at once.
            buttonsOf(d)->button(QDialogButtonBox::Cancel)->click();
            stayedOpen = d->isVisible();
            label = d->findChild<QLabel *>()->text();
        });
        w->verifyPlaylistFile(0);
        QCOMPARE(driver.done, 2);
        QVERIFY(stayedOpen);
        QCOMPARE(label, text("operation.cancelling"));
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        QCOMPARE(entries(QFileInfo(container).absolutePath()), QStringList{"clip.lockclip"});
        QVERIFY(!parts(*w).busy());
    }

    // Only containers are verified; the menu offers it for them alone.
    void plainFileIsNotVerified()
    {
        const QString plain = dir.filePath(QStringLiteral("plain.bin"));
        QVERIFY(writeFile(plain, QByteArray(5000, 'p')));
        PlayerWindow *w = openWindow(plain);
        DialogDriver driver;
        // Row 0 is the plain file. Rows 1 and -1 lie outside a playlist of one entry and must be
        // ignored too.
        w->verifyPlaylistFile(0);
        w->verifyPlaylistFile(1);
        w->verifyPlaylistFile(-1);
        // Runs the event loop for a moment, so that a dialog opened with a delay would still be
        // caught.
        QTest::qWait(50);
        QCOMPARE(driver.done, 0);
        QVERIFY(driver.unexpected.isEmpty());
        QVERIFY(!parts(*w).busy());
    }

    // The default playback password is tried first, without a word; only
    // when it does not open the container is the passphrase asked for.
    void defaultPasswordFirst_data()
    {
        QTest::addColumn<QString>("defaultPassword");
        QTest::addColumn<bool>("asks");
        QTest::newRow("right default") << passphrase << false;
        QTest::newRow("wrong default") << QStringLiteral("other-pass2") << true;
    }

    void defaultPasswordFirst()
    {
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QFETCH(QString, defaultPassword);
        QFETCH(bool, asks);
        {
            // The inner block destroys the QSettings object, which writes its changes out, before
            // the window is created.
            QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
            QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase(defaultPassword)));
        }
        const QString container = makeContainer(QStringLiteral("default-") + QString::fromLatin1(QTest::currentDataTag()),
                                                3000);
        QVERIFY(!container.isEmpty());
        PlayerWindow *w = openWindow(container);

        QString shown;
        DialogDriver driver;
        if (asks) {
            driver.expect(QStringLiteral("passphraseDialog"),
                          [](QWidget *d) { typePassword(d, passphrase, QString()); });
        }
        driver.expect(QStringLiteral("cryptoProgressDialog"), [](QWidget *) {});
        driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
            auto *box = static_cast<QMessageBox *>(d);
            shown = box->text();
            box->buttons().constFirst()->click();
        });
        w->verifyPlaylistFile(0);
        // A right default password leaves out the passphrase dialog, so two dialogs remain. A
        // wrong one brings it back and makes three.
        QCOMPARE(driver.done, asks ? 3 : 2);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        // 3000 / 1024 is 2.93, and 3000 bytes fit into a single chunk.
        QCOMPARE(shown, text("operation.verifyIntact").arg(QStringLiteral("2.93 KiB")).arg(1));
    }
};

QTEST_MAIN(VerifyTest)
#include "tst_verify.moc"
