#include "containerfixtures.h"
#include "dialogdriver.h"
#include "httprangesource.h"
#include "loopbackserver.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "remotelocation.h"
#include "remotetext.h"
#include "sessionbus.h"
#include "testmedia.h"
#include "testsettings.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QListView>
#include <QMediaPlayer>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The shared passphrase into the passphrase dialog, then OK. Set, not typed:
// QTest types ASCII only.
void enterPassphrase(QWidget *dialog)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"))->setText(fixtures::passphrase);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// Types the passphrase into the dialog that opens while it lives, and presses OK.
class PassphraseAnswer
{
public:
    int dialogs = 0;

private:
    ModalWatcher watcher{[this](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String("passphraseDialog"))
            return false;
        ++dialogs;
        enterPassphrase(dialog);
        return true;
    }};
};

enum class Change { None, Replaced, Altered, Removed };

} // namespace

Q_DECLARE_METATYPE(Change)

class RemotePlaybackTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString www;
    QString clip;
    QString container;
    LoopbackServer server;
    std::unique_ptr<PlayerWindow> window;

    QString served(const QString &name) const { return QDir(www).filePath(name); }

    // A copy of the container served under name, to change at will.
    QString serveContainerAs(const QString &name)
    {
        const QString path = served(name);
        QFile::remove(path);
        return QFile::copy(container, path) ? path : QString();
    }

    // What the server does to the file while it plays.
    static bool apply(Change change, const QString &path)
    {
        switch (change) {
        case Change::None:
            return true;
        case Change::Replaced:
            // Another file of another length in its place.
            return QFile::remove(path) && writeFile(path, fixtures::pattern(3 * fixtures::MiB));
        case Change::Altered:
            // A byte of every chunk but the first, the length kept: whatever
            // is read next was changed.
            for (int chunk = 1; fixtures::recordOffset(chunk) < QFileInfo(path).size(); ++chunk) {
                if (!fixtures::flipByte(path, fixtures::recordOffset(chunk) + 10))
                    return false;
            }
            return true;
        case Change::Removed:
            return QFile::remove(path);
        }
        return false;
    }

    PlayerWindow *openWindow()
    {
        window = std::make_unique<PlayerWindow>(writeTestSettings(dir.path()));
        window->show();
        return window.get();
    }

    static bool showsFrames(PlayerWindow *w)
    {
        return parts(*w).videoSurface()->currentFrame().isValid()
            && w->playback()->state() == QMediaPlayer::PlayingState;
    }

    static QString failureText(PlayerWindow *w, const QString &key)
    {
        return w->text(QStringLiteral("status.playbackFailed")).arg(w->text(key));
    }

private slots:
    void initTestCase()
    {
        const QString nginx = LoopbackServer::findBinary();
        if (nginx.isEmpty())
            QSKIP("nginx is not installed (build.sh installs it with the test packages)");
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QVERIFY(dir.isValid());
        PasswordStore::setService(QStringLiteral("CinevaultTests"));
        www = dir.filePath(QStringLiteral("www"));
        // Under /slow/ a read waits long enough for a job to be cancelled in it.
        QCOMPARE(server.start(nginx, dir.path(), QStringLiteral("location /slow/ { limit_rate 16k; }\n")), QString());
        QVERIFY(QDir(www).mkpath(QStringLiteral("slow")));

        // More chunks than the device and the source keep, so that a seek
        // reads anew from the server.
        clip = makeClip(www, QStringLiteral("clip.mp4"), 60, QSize(640, 360));
        QVERIFY(!clip.isEmpty());
        QVERIFY2(QFileInfo(clip).size() > 10 * vcrypt::chunkSize, qPrintable(QString::number(QFileInfo(clip).size())));
        container = fixtures::sealInto(clip, www, QStringLiteral("clip.lockclip"));
        QVERIFY(!container.isEmpty());
    }

    void cleanup()
    {
        window.reset();
    }

    void cleanupTestCase()
    {
        server.stop();
    }

    // Which addresses are locations on a server, where their requests go,
    // and what of them may be shown.
    void remoteLocations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("shown");
        const QString film = QStringLiteral("nas.local/films/A%20film.lockclip");
        QTest::newRow("http") << "http://" + film << true << "http://" + film << "http://nas.local/films/A film.lockclip";
        QTest::newRow("webdav is http") << "webdav://" + film << true << "http://" + film
                                        << "webdav://nas.local/films/A film.lockclip";
        QTest::newRow("webdavs is https, credentials for the request only")
            << "webdavs://ann:s3cret@" + film << true << "https://ann:s3cret@" + film
            << "webdavs://nas.local/films/A film.lockclip";
        QTest::newRow("ftp") << "ftp://" + film << false << QString() << QString();
        QTest::newRow("no host") << QStringLiteral("http:///films/a.mp4") << false << QString() << QString();
        QTest::newRow("a local path") << QStringLiteral("/films/a.mp4") << false << QString() << QString();
    }

    void remoteLocations()
    {
        QFETCH(QString, text);
        QFETCH(bool, remote);
        QFETCH(QString, request);
        QFETCH(QString, shown);
        QCOMPARE(remotelocation::isRemote(text), remote);
        if (!remote)
            return;
        QCOMPARE(remotelocation::requestUrl(text).toString(QUrl::FullyEncoded), request);
        QCOMPARE(remotelocation::shown(text), shown);
        const QString said = QStringLiteral("Cannot open %1 (%2)").arg(text, remotelocation::requestUrl(text).toString());
        QVERIFY(!remotelocation::withoutCredentials(said, remotelocation::requestUrl(text)).contains(QLatin1String("s3cret")));
    }

    // Ranges anywhere in the file, forwards and backwards, and from a second
    // source on the same file.
    void rangeSourceReadsRanges()
    {
        const QByteArray bytes = fixtures::pattern(9 * fixtures::MiB + 4321, 7);
        QVERIFY(writeFile(served(QStringLiteral("bytes.bin")), bytes));
        vcrypt::Result opened;
        const auto source = HttpRangeSource::open(QUrl(server.url(QStringLiteral("bytes.bin"))), 4096, opened);
        QVERIFY2(source, qPrintable(opened.errorKey));
        QCOMPARE(source->size(), bytes.size());
        QCOMPARE(source->firstBytes(), bytes.left(4096));
        const std::unique_ptr<vcrypt::ByteSource> second = source->reopen();
        for (vcrypt::ByteSource *reader : {static_cast<vcrypt::ByteSource *>(source.get()), second.get()}) {
            for (const auto &[offset, length] : {std::pair<qint64, qint64>{100, 2000}, {8 * fixtures::MiB, fixtures::MiB},
                                                 {10, 50}, {bytes.size() - 321, 321}, {4096, 6 * fixtures::MiB}}) {
                QByteArray read(length, Qt::Uninitialized);
                const vcrypt::Result result = reader->readAt(offset, read.data(), length);
                QVERIFY2(result.ok(), qPrintable(result.errorKey));
                QCOMPARE(read, bytes.mid(offset, length));
            }
        }
        QByteArray beyond(10, Qt::Uninitialized);
        QCOMPARE(source->readAt(bytes.size() - 5, beyond.data(), 10).errorKey, QString::fromLatin1(vcrypt::error::read));
    }

    // What the server does wrong, at the first answer or on a later read.
    void rangeSourceFailures_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("key");
        QTest::newRow("missing") << server.url(QStringLiteral("missing.bin")) << Change::None
                                 << QString::fromLatin1(remotetext::notFound);
        QTest::newRow("ranges ignored") << server.url(QStringLiteral("noranges/bytes.bin")) << Change::None
                                        << QString::fromLatin1(remotetext::rangeIgnored);
        QTest::newRow("length changed") << server.url(QStringLiteral("bytes.bin")) << Change::Replaced
                                        << QString::fromLatin1(remotetext::changed);
        QTest::newRow("removed while read") << server.url(QStringLiteral("bytes.bin")) << Change::Removed
                                            << QString::fromLatin1(remotetext::notFound);
        QTest::newRow("nobody listens") << QStringLiteral("http://127.0.0.1:%1/bytes.bin").arg(LoopbackServer::freePort())
                                        << Change::None << QString::fromLatin1(remotetext::unreachable);
    }

    void rangeSourceFailures()
    {
        QFETCH(QString, url);
        QFETCH(Change, change);
        QFETCH(QString, key);
        const QByteArray bytes = fixtures::pattern(6 * fixtures::MiB, 3);
        QVERIFY(writeFile(served(QStringLiteral("bytes.bin")), bytes));
        QVERIFY(writeFile(served(QStringLiteral("noranges/bytes.bin")), bytes));

        vcrypt::Result result;
        const auto source = HttpRangeSource::open(QUrl(url), 4096, result);
        if (source) {
            QVERIFY(apply(change, served(QStringLiteral("bytes.bin"))));
            QByteArray read(1000, Qt::Uninitialized);
            result = source->readAt(5 * fixtures::MiB, read.data(), read.size());
        }
        QCOMPARE(result.errorKey, key);
    }

    // A server that takes the request and never answers: the read fails
    // after the timeout, and the waiting loop lets the window paint meanwhile.
    void rangeSourceStall()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/clip.lockclip").arg(silent.serverPort()));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        vcrypt::Result result;
        QVERIFY(!HttpRangeSource::open(url, 4096, result, 500));
        QCOMPARE(result.errorKey, QString::fromLatin1(remotetext::timeout));
        QVERIFY(ticks > 0);
    }

    // A container plays from the server, and seeks there.
    void containerPlaysAndSeeks()
    {
        PlayerWindow *w = openWindow();
        PassphraseAnswer answer;
        w->openFiles({server.url(QStringLiteral("clip.lockclip"))}, false);
        QCOMPARE(answer.dialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QVERIFY(w->playback()->device());
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->isSeekable(), 30000);
        w->playback()->setPosition(15000);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() >= 15000, 30000);
        QVERIFY(!w->playback()->hasError());
        QVERIFY(parts(*w).status()->isHidden());
    }

    // Open location (Ctrl+L) refuses other schemes in the form; plain media
    // goes to the backend as a URL, which it streams itself.
    void openLocationPlaysPlainMedia()
    {
        PlayerWindow *w = openWindow();
        QString refusal;
        int dialogs = 0;
        const ModalWatcher watcher([&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("openLocationDialog"))
                return false;
            ++dialogs;
            auto *field = modal->findChild<QLineEdit *>(QStringLiteral("location"));
            auto *ok = modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            QTest::keyClicks(field, QStringLiteral("ftp://127.0.0.1/clip.mp4"));
            ok->click();
            refusal = modal->findChild<QLabel *>(QStringLiteral("locationError"))->text();
            field->setText(server.url(QStringLiteral("clip.mp4")));
            ok->click();
            return true;
        });
        QCOMPARE(parts(*w).openLocationAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        parts(*w).openLocationAction()->trigger();
        QCOMPARE(dialogs, 1);
        QCOMPARE(refusal, w->text(QStringLiteral("location.refused")));
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QVERIFY(!w->playback()->device());
        QCOMPARE(parts(*w).playlistView()->model()->index(0, 0).data().toString(), QStringLiteral("clip.mp4"));
    }

    // Each failure stops playback with its message in the status bubble; the
    // window goes on answering.
    void serverFailures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("key");
        QTest::newRow("missing") << QStringLiteral("gone.lockclip") << Change::None
                                 << QString::fromLatin1(remotetext::notFound);
        QTest::newRow("ranges ignored") << QStringLiteral("noranges/clip.lockclip") << Change::None
                                        << QString::fromLatin1(remotetext::rangeIgnored);
        QTest::newRow("length changed") << QStringLiteral("changing.lockclip") << Change::Replaced
                                        << QString::fromLatin1(remotetext::changed);
        QTest::newRow("chunk altered") << QStringLiteral("changing.lockclip") << Change::Altered
                                       << QStringLiteral("encrypted.damaged");
    }

    void serverFailures()
    {
        QFETCH(QString, name);
        QFETCH(Change, change);
        QFETCH(QString, key);
        const QString path = serveContainerAs(name);
        QVERIFY(!path.isEmpty());
        QFile::remove(served(QStringLiteral("gone.lockclip")));

        PlayerWindow *w = openWindow();
        PassphraseAnswer answer;
        w->openFiles({server.url(name)}, false);
        if (change != Change::None) {
            QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
            QVERIFY(apply(change, path));
            // Far enough that the chunks read so far do not hold it.
            w->playback()->setPosition(w->playback()->duration() * 3 / 4);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->errorKey(), key, 30000);
        QTRY_VERIFY(!parts(*w).status()->isHidden());
        QCOMPARE(parts(*w).status()->text(), failureText(w, key));
        QVERIFY(!showsFrames(w));

        // Still answering: the next entry plays.
        w->openFiles({clip}, true);
        w->playIndex(1, -1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
    }

    // Verify of a served container reads it from the server behind the
    // progress dialog and says what it found; a file that changes on the
    // server while checked ends the check with the server's failure.
    void verifyServedContainer_data()
    {
        QTest::addColumn<Change>("before");
        QTest::addColumn<Change>("during");
        QTest::addColumn<QMessageBox::Icon>("icon");
        QTest::addColumn<QString>("textKey");
        QTest::newRow("intact") << Change::None << Change::None << QMessageBox::Information
                                << QStringLiteral("operation.verifyIntact");
        QTest::newRow("altered") << Change::Altered << Change::None << QMessageBox::Warning
                                 << QStringLiteral("operation.verifyDamaged");
        QTest::newRow("length changed while checked") << Change::None << Change::Replaced << QMessageBox::Warning
                                                      << QString::fromLatin1(remotetext::changed);
    }

    void verifyServedContainer()
    {
        QFETCH(Change, before);
        QFETCH(Change, during);
        QFETCH(QMessageBox::Icon, icon);
        QFETCH(QString, textKey);
        const QString path = serveContainerAs(QStringLiteral("checked.lockclip"));
        QVERIFY(!path.isEmpty());
        QVERIFY(apply(before, path));
        PlayerWindow *w = openWindow();
        // Listed, not played: the jobs alone read the server.
        w->playlist()->appendEntry(server.url(QStringLiteral("checked.lockclip")));

        QString shown;
        QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"), [&](QWidget *d) {
            // The header is read by now: what the job reads next has changed.
            QVERIFY(apply(during, path));
            enterPassphrase(d);
        });
        driver.expect(QStringLiteral("cryptoProgressDialog"), [](QWidget *) {});
        driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
            auto *box = static_cast<QMessageBox *>(d);
            shown = box->text();
            shownIcon = box->icon();
            box->buttons().constFirst()->click();
        });
        w->verifyPlaylistFile(0);
        QCOMPARE(driver.done, 3);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        QCOMPARE(shownIcon, icon);
        QVERIFY2(shown.startsWith(w->text(textKey).section(QLatin1Char('%'), 0, 0)), qPrintable(shown));
    }

    // Decrypt of a served container writes its plaintext into the local
    // file chosen in the save dialog, its owner's only, listed after the
    // entry; a failure of the server on the way leaves no file.
    void decryptServedContainer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Change>("during");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("failureKey");
        QTest::newRow("served") << QStringLiteral("sealed.lockclip") << Change::None << false << QString();
        QTest::newRow("removed while decrypted")
            << QStringLiteral("sealed.lockclip") << Change::Removed << false << QString::fromLatin1(remotetext::notFound);
        // Cancel ends the read that waits on the server, not only the next one.
        QTest::newRow("cancelled while the server is slow")
            << QStringLiteral("slow/sealed.lockclip") << Change::None << true << QString();
    }

    void decryptServedContainer()
    {
        QFETCH(QString, name);
        QFETCH(Change, during);
        QFETCH(bool, cancel);
        QFETCH(QString, failureKey);
        const QString path = serveContainerAs(name);
        QVERIFY(!path.isEmpty());
        QTemporaryDir out;
        const QString output = out.filePath(QStringLiteral("plain.mp4"));
        PlayerWindow *w = openWindow();
        // Listed, not played: the jobs alone read the server.
        w->playlist()->appendEntry(server.url(name));

        QString proposed;
        QString message;
        DialogDriver driver;
        driver.expect(QStringLiteral("passphraseDialog"),
                      [](QWidget *d) { enterPassphrase(d); });
        driver.expect(QStringLiteral("QFileDialog"), [&](QWidget *d) {
            auto *files = static_cast<QFileDialog *>(d);
            proposed = QFileInfo(files->selectedFiles().value(0)).fileName();
            QVERIFY(apply(during, path));
            QVERIFY(chooseSavePath(files, output));
        });
        driver.expect(QStringLiteral("cryptoProgressDialog"), [cancel](QWidget *d) {
            if (cancel)
                static_cast<QDialog *>(d)->reject();
        });
        if (!failureKey.isEmpty()) {
            driver.expect(QStringLiteral("QMessageBox"), [&](QWidget *d) {
                auto *box = static_cast<QMessageBox *>(d);
                message = box->text();
                box->buttons().constFirst()->click();
            });
        }
        w->processPlaylistFile(0, false);
        QVERIFY2(driver.unexpected.isEmpty(), qPrintable(driver.unexpected.join('\n')));
        // Named after the name stored in the container.
        QCOMPARE(proposed, QStringLiteral("clip.mp4"));
        if (cancel || !failureKey.isEmpty()) {
            QCOMPARE(message, failureKey.isEmpty() ? QString() : w->text(failureKey));
            QCOMPARE(entries(out.path()), QStringList());
            QCOMPARE(w->playlist()->rowCount(), 1);
            return;
        }
        QVERIFY(readFile(output) == readFile(clip));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        QCOMPARE(QFile::permissions(output) & others, QFile::Permissions());
        QCOMPARE(w->playlist()->rowCount(), 2);
        QCOMPARE(w->playlist()->path(1), output);
    }
};

QTEST_MAIN(RemotePlaybackTest)
#include "tst_remoteplayback.moc"
