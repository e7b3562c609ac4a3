// The passphrase dialog as the window's commands open it for an existing
// container: playing, decrypting and verifying name the file.
#include "formdialog.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "sessionbus.h"
#include "testfiles.h"
#include "testmedia.h"
#include "testsettings.h"
#include "vcrypt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString passphrase = QStringLiteral("sitting-pass1");

// Runs one of the commands that need a container's passphrase on the entry at row.
void run(PlayerWindow *window, const QString &command, int row)
{
    if (command == QLatin1String("play"))
        window->playIndex(row, -1);
    else if (command == QLatin1String("decrypt"))
        window->processPlaylistFile(row, false);
    else
        window->verifyPlaylistFile(row);
}

// Answers what a command opens while it lives: each passphrase dialog
// through answer, each message box with its first button; counts the
// passphrase dialogs and keeps what the message boxes said.
class Answers
{
public:
    std::function<void(QDialog *)> answer = [](QDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("passphrase")), passphrase);
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    };
    int asked = 0;
    QStringList messages;

private:
    bool take(QWidget *modal)
    {
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            messages << box->text();
            box->buttons().constFirst()->click();
            return true;
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (dialog && dialog->objectName() == QLatin1String("passphraseDialog")) {
            ++asked;
            answer(dialog);
            return true;
        }
        return false;
    }

    ModalWatcher watcher{[this](QWidget *modal) { return take(modal); }};
};

} // namespace

class PassphrasePromptsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString clip;
    std::unique_ptr<PlayerWindow> window;

    // A folder of its own holding the clip sealed once under each name,
    // all with the same passphrase; the containers' paths.
    QStringList seal(const QString &folder, const QStringList &names)
    {
        QDir(dir.path()).mkpath(folder);
        QStringList paths;
        for (const QString &name : names) {
            const QString path = QDir(dir.filePath(folder)).absoluteFilePath(name);
            if (!vcrypt::encryptFile(clip, path, vcrypt::Passphrase(passphrase), {}, nullptr).ok())
                return {};
            paths << path;
        }
        return paths;
    }

    PlayerWindow *openWindow(const QVariantMap &values = {})
    {
        window.reset();
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path(), values));
        return window.get();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Never the user's default playback password, and none of ours.
        PasswordStore::setService(QStringLiteral("CinevaultPromptTests"));
        if (hasSessionBus()) {
            QSettings store(dir.filePath(QStringLiteral("store.ini")), QSettings::IniFormat);
            QVERIFY(PasswordStore::save(&store, vcrypt::Passphrase()));
        }
        clip = makeClip(dir.path(), QStringLiteral("clip.mp4"), 1);
        QVERIFY(!clip.isEmpty());
    }

    void cleanup() { window.reset(); }

    // Each passphrase dialog names its container: the file name, its middle
    // left out when it is too long, and the full path in the tool tip.
    void dialogsNameTheirFile_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("play") << "play";
        QTest::newRow("decrypt") << "decrypt";
        QTest::newRow("verify") << "verify";
    }

    void dialogsNameTheirFile()
    {
        QFETCH(QString, command);
        const QString name = QStringLiteral("holiday-%1-final-cut.mp4.lockclip").arg(QString(150, QLatin1Char('x')));
        const QStringList containers = seal(QStringLiteral("named-") + command, {name});
        QVERIFY(!containers.isEmpty());
        PlayerWindow *w = openWindow();

        QString title;
        QString shown;
        QString toolTip;
        int shownWidth = 0;
        Answers answers;
        answers.answer = [&](QDialog *dialog) {
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("passphraseFileName"));
            QVERIFY(label);
            title = dialog->windowTitle();
            shown = label->text();
            toolTip = label->toolTip();
            shownWidth = QFontMetrics(label->font()).horizontalAdvance(shown);
            dialog->reject();
        };
        // Listing the container plays it: that dialog is the play row's.
        w->openFiles(containers, false);
        QCOMPARE(answers.asked, 1);
        if (command != QLatin1String("play")) {
            run(w, command, 0);
            QCOMPARE(answers.asked, 2);
        }

        const QString expectedTitle = command == QLatin1String("play") ? w->text(QStringLiteral("encrypted.title"))
                                                                       : w->text(QStringLiteral("playlist.") + command);
        QCOMPARE(title, expectedTitle);
        QVERIFY2(shown.startsWith(QStringLiteral("holiday-xxx")), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("xxx-final-cut.mp4.lockclip")), qPrintable(shown));
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shownWidth <= nameWidth);
        QCOMPARE(toolTip, QDir::toNativeSeparators(containers.first()));
        QVERIFY(answers.messages.isEmpty());
    }
};

QTEST_MAIN(PassphrasePromptsTest)
#include "tst_passphraseprompts.moc"
