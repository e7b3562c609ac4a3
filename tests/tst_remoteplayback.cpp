#include "containerfixtures.h"
#include "dialogdriver.h"
#include "httprangesource.h"
#include "loopbackserver.h"
#include "modalwatcher.h"
#include "passwordstore.h"
#include "playerwindow.h"
#include "playlistmodel.h"
#include "playlistroles.h"
#include "remotefolder.h"
#include "remotelocation.h"
#include "remotetext.h"
#include "serverlogin.h"
#include "serverloginstore.h"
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
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// The shared passphrase into the passphrase dialog, then OK. Set, not typed:
// QTest types ASCII only.
void enterPassphrase(QWidget *dialog)
{
    dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"))->setText(fixtures::passphrase);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
}

// The WebDAV listing module of Debian's nginx, loaded by the test's configuration.
const QString davModule = QStringLiteral("/usr/lib/nginx/modules/ngx_http_dav_ext_module.so");

const QString davMethods = QStringLiteral("dav_ext_methods PROPFIND OPTIONS;");

// What the test's nginx serves beside plain ranges: it lists folders with
// WebDAV (PROPFIND) but under /noranges/ and /forbidden/, which refuses
// everything. /private/ takes only the login of the passwords file, as does
// /private/ on otherPort, where /elsewhere/ redirects. /moving and /private
// answer as servers that want a folder's slash do, with a redirect to it;
// /moving/ serves films/; /loop/ redirects to itself. Under /slow/ a read
// waits long enough for a job to be cancelled in it.
QString serverLines(const QString &passwords, quint16 otherPort, const QString &root)
{
    const QString login = QStringLiteral("auth_basic \"Films\"; auth_basic_user_file %1;").arg(passwords);
    return QStringLiteral("location / { %1 }\n"
                          "location /forbidden/ { deny all; %1 }\n"
                          "location /private/ { %1 %2 }\n"
                          "location /elsewhere/ { rewrite ^/elsewhere/(.*)$ http://127.0.0.1:%3/private/$1 redirect; }\n"
                          "location = /private { return 301 /private/; }\n"
                          "location = /moving { return 301 /moving/; }\n"
                          "location /moving/ { alias %4/films/; %1 }\n"
                          "location = /loop/ { return 301 /loop/; }\n"
                          "location /slow/ { limit_rate 16k; }\n")
        .arg(davMethods, login)
        .arg(otherPort)
        .arg(root);
}

// https on its own port, with a certificate of its own that names 127.0.0.1.
QString tlsServer(quint16 port, const QString &folder, const QString &root)
{
    return QStringLiteral("server {\n"
                          "listen 127.0.0.1:%1 ssl;\n"
                          "ssl_certificate %2/tls.crt;\n"
                          "ssl_certificate_key %2/tls.key;\n"
                          "root %3;\n"
                          "location / { %4 }\n"
                          "}\n")
        .arg(port)
        .arg(folder, root, davMethods);
}

// While it lives, Qt's requests trust the certificate at path besides the system's.
class TrustedCertificate
{
public:
    explicit TrustedCertificate(const QString &path)
    {
        QSslConfiguration withIt = system;
        withIt.addCaCertificates(QSslCertificate::fromPath(path));
        QSslConfiguration::setDefaultConfiguration(withIt);
    }
    ~TrustedCertificate() { QSslConfiguration::setDefaultConfiguration(system); }
    TrustedCertificate(const TrustedCertificate &) = delete;
    TrustedCertificate &operator=(const TrustedCertificate &) = delete;

private:
    const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
};

// A self-signed certificate for 127.0.0.1, and its key, in folder; empty
// on success, else what openssl said.
QString makeTlsCertificate(const QString &folder)
{
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), QStringLiteral("tls.key"), QStringLiteral("-out"), QStringLiteral("tls.crt"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    openssl.waitForFinished();
    return openssl.exitCode() == 0 ? QString() : QString::fromLocal8Bit(openssl.readAllStandardError());
}

QString otherServer(const QString &passwords, quint16 otherPort, const QString &root)
{
    return QStringLiteral("server {\n"
                          "listen 127.0.0.1:%1;\n"
                          "root %2;\n"
                          "location /private/ { auth_basic \"Films\"; auth_basic_user_file %3; }\n"
                          "}\n")
        .arg(otherPort)
        .arg(root, passwords);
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

const ServerLogin goodLogin{QStringLiteral("ann"), QStringLiteral("s3cret")};

// Answers each server login dialog that opens while it lives: types the
// logins in turn, pressing OK after each, and cancels once they run out.
// Notes what the dialog named and said.
class LoginAnswer
{
public:
    explicit LoginAnswer(QList<ServerLogin> logins = {})
        : logins(std::move(logins))
    {
    }

    int dialogs = 0;
    QStringList servers;
    // The error line as the dialog opened, then after each refused login.
    QStringList said;

private:
    QList<ServerLogin> logins;
    ModalWatcher watcher{[this](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String("serverLoginDialog"))
            return false;
        ++dialogs;
        servers << dialog->findChild<QLabel *>(QStringLiteral("loginServer"))->text();
        const auto *error = dialog->findChild<QLabel *>(QStringLiteral("loginError"));
        said << error->text();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        for (const ServerLogin &login : std::as_const(logins)) {
            auto *user = dialog->findChild<QLineEdit *>(QStringLiteral("loginUser"));
            user->clear();
            QTest::keyClicks(user, login.user);
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("loginPassword")), login.password);
            buttons->button(QDialogButtonBox::Ok)->click();
            if (!dialog->isVisible())
                return true;
            said << error->text();
        }
        buttons->button(QDialogButtonBox::Cancel)->click();
        return true;
    }};
};

enum class Change { None, Replaced, Altered, Removed };
// How a location reaches the playlist.
enum class Route { CommandLine, Drop, OpenLocation };

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(ServerLogin)

class RemotePlaybackTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString www;
    // The second server, where /elsewhere/ redirects.
    quint16 otherPort = 0;
    // The same files over https.
    quint16 tlsPort = 0;
    QString clip;
    QString container;
    LoopbackServer server;
    std::unique_ptr<PlayerWindow> window;

    QString served(const QString &name) const { return QDir(www).filePath(name); }
    // The https server's own certificate, trusted by no one but a test that says so.
    QString certificate() const { return dir.filePath(QStringLiteral("tls.crt")); }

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
        if (!QFileInfo::exists(davModule))
            QSKIP("nginx's WebDAV module is not installed (build.sh installs libnginx-mod-http-dav-ext)");
        if (!hasSessionBus())
            QSKIP(noSessionBusReason);
        QVERIFY(dir.isValid());
        PasswordStore::setService(QStringLiteral("CinevaultTests"));
        www = dir.filePath(QStringLiteral("www"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-apr1"), goodLogin.password});
        QVERIFY(openssl.waitForFinished());
        const QByteArray hash = openssl.readAllStandardOutput().trimmed();
        QVERIFY(hash.startsWith("$apr1$"));
        const QString passwords = dir.filePath(QStringLiteral("htpasswd"));
        QVERIFY(writeFile(passwords, goodLogin.user.toUtf8() + ':' + hash + '\n'));
        otherPort = LoopbackServer::freePort();
        tlsPort = LoopbackServer::freePort();
        QCOMPARE(makeTlsCertificate(dir.path()), QString());
        QCOMPARE(server.start(nginx, dir.path(), serverLines(passwords, otherPort, www),
                              QStringLiteral("load_module %1;\n").arg(davModule),
                              otherServer(passwords, otherPort, www) + tlsServer(tlsPort, dir.path(), www)),
                 QString());
        QVERIFY(QDir(www).mkpath(QStringLiteral("slow")));

        // More chunks than the device and the source keep, so that a seek
        // reads anew from the server.
        clip = makeClip(www, QStringLiteral("clip.mp4"), 60, QSize(640, 360));
        QVERIFY(!clip.isEmpty());
        QVERIFY2(QFileInfo(clip).size() > 10 * vcrypt::chunkSize, qPrintable(QString::number(QFileInfo(clip).size())));
        container = fixtures::sealInto(clip, www, QStringLiteral("clip.lockclip"));
        QVERIFY(!container.isEmpty());

        // A folder of media in mixed case among what is not taken; a
        // protected one; one nobody may read.
        for (const QString &folder : {QStringLiteral("films/sub"), QStringLiteral("private"),
                                      QStringLiteral("forbidden"), QStringLiteral("noranges/films"),
                                      QStringLiteral("nomedia")})
            QVERIFY(QDir(www).mkpath(folder));
        const std::pair<QString, QString> copies[] = {
            {container, QStringLiteral("films/part1.lockclip")}, {clip, QStringLiteral("films/part2.mp4")},
            {clip, QStringLiteral("films/Part3 #x.mkv")},       {clip, QStringLiteral("films/part10.mp4")},
            {clip, QStringLiteral("films/\u03a9mega.mp4")},
            {clip, QStringLiteral("films/notes.txt")},          {clip, QStringLiteral("films/sub/inner.mp4")},
            {container, QStringLiteral("private/clip.lockclip")}, {clip, QStringLiteral("private/zclip.mp4")},
            {clip, QStringLiteral("forbidden/a.mp4")}, {clip, QStringLiteral("nomedia/readme.txt")}};
        for (const auto &[from, to] : copies)
            QVERIFY2(QFile::copy(from, served(to)), qPrintable(to));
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

    // What a login is kept under and the dialog names: scheme, host and
    // port, nothing of the user, the path or a host's look-alike letters.
    void serverNames_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("server");
        QTest::newRow("default port, login and path left out")
            << QStringLiteral("webdav://ann:s3cret@NAS.local/films/a.mp4") << QStringLiteral("http://nas.local:80");
        QTest::newRow("own port") << QStringLiteral("webdavs://nas.local:8443/") << QStringLiteral("https://nas.local:8443");
        QTest::newRow("IPv6") << QStringLiteral("http://[::1]/a.mp4") << QStringLiteral("http://[::1]:80");
        QTest::newRow("another script") << QStringLiteral("https://b\u00fccher.example/a.mp4")
                                        << QStringLiteral("https://xn--bcher-kva.example:443");
    }

    void serverNames()
    {
        QFETCH(QString, location);
        QFETCH(QString, server);
        QCOMPARE(serverlogin::serverOf(remotelocation::requestUrl(location)), server);
    }

    // Ranges anywhere in the file, forwards and backwards, reading on from a
    // jump (served while the rest of its answer still comes), and from a
    // second source on the same file.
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
            for (const auto &[offset, length] :
                 {std::pair<qint64, qint64>{100, 2000}, {8 * fixtures::MiB, fixtures::MiB}, {10, 50},
                  {bytes.size() - 321, 321}, {4096, 6 * fixtures::MiB}, {2 * fixtures::MiB, fixtures::MiB},
                  {3 * fixtures::MiB, fixtures::MiB}, {4 * fixtures::MiB, 3 * fixtures::MiB}}) {
                QByteArray read(length, Qt::Uninitialized);
                const vcrypt::Result result = reader->readAt(offset, read.data(), length);
                QVERIFY2(result.ok(), qPrintable(result.errorKey));
                QCOMPARE(read, bytes.mid(offset, length));
            }
        }
        QByteArray beyond(10, Qt::Uninitialized);
        QCOMPARE(source->readAt(bytes.size() - 5, beyond.data(), 10).errorKey, QString::fromLatin1(vcrypt::error::read));
    }

    // Parts asked for early (while a passphrase is typed) are read from
    // memory, also by a source reopened once they came: here the file is
    // gone from the server by then.
    void rangeSourcePrefetches()
    {
        const QByteArray bytes = fixtures::pattern(6 * fixtures::MiB + 99, 5);
        QVERIFY(writeFile(served(QStringLiteral("early.bin")), bytes));
        vcrypt::Result opened;
        const auto source = HttpRangeSource::open(QUrl(server.url(QStringLiteral("early.bin"))), 4096, opened);
        QVERIFY2(source, qPrintable(opened.errorKey));
        source->prefetch(4096, fixtures::MiB);
        source->prefetch(5 * fixtures::MiB, 2 * fixtures::MiB);
        // Loopback answers in milliseconds; nothing here can tell when it did.
        QTest::qWait(2000);
        QVERIFY(QFile::remove(served(QStringLiteral("early.bin"))));
        const std::unique_ptr<vcrypt::ByteSource> reopened = source->reopen();
        for (const auto &[offset, length] : {std::pair<qint64, qint64>{4096, 1000}, {6 * fixtures::MiB, 99}}) {
            QByteArray read(length, Qt::Uninitialized);
            const vcrypt::Result result = reopened->readAt(offset, read.data(), length);
            QVERIFY2(result.ok(), qPrintable(result.errorKey));
            QCOMPARE(read, bytes.mid(offset, length));
        }
        QByteArray elsewhere(10, Qt::Uninitialized);
        QCOMPARE(reopened->readAt(3 * fixtures::MiB, elsewhere.data(), 10).errorKey,
                 QString::fromLatin1(remotetext::notFound));
    }

    // https: a server whose certificate this machine trusts is read like
    // plain http; one it does not know fails the handshake, with its own
    // message, before any byte is taken from it.
    void rangeSourceOverTls_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted certificate") << true;
        QTest::newRow("unknown certificate") << false;
    }

    void rangeSourceOverTls()
    {
        QFETCH(bool, trusted);
        const QByteArray bytes = fixtures::pattern(3 * fixtures::MiB + 17, 11);
        QVERIFY(writeFile(served(QStringLiteral("tls.bin")), bytes));
        std::optional<TrustedCertificate> trust;
        if (trusted)
            trust.emplace(certificate());
        const QUrl url(QStringLiteral("https://127.0.0.1:%1/tls.bin").arg(tlsPort));
        vcrypt::Result opened;
        const auto source = HttpRangeSource::open(url, 4096, opened);
        if (!trusted) {
            QVERIFY(!source);
            QCOMPARE(opened.errorKey, QString::fromLatin1(remotetext::tls));
            return;
        }
        QVERIFY2(source, qPrintable(opened.errorKey));
        QCOMPARE(source->firstBytes(), bytes.left(4096));
        QByteArray tail(2 * fixtures::MiB, Qt::Uninitialized);
        const vcrypt::Result read = source->readAt(bytes.size() - tail.size(), tail.data(), tail.size());
        QVERIFY2(read.ok(), qPrintable(read.errorKey));
        QCOMPARE(tail, bytes.right(tail.size()));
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

    // A server that takes the request and never answers, or answers a byte
    // now and then: the read fails after the timeout, and the waiting loop
    // lets the window paint meanwhile.
    void rangeSourceStall_data()
    {
        QTest::addColumn<bool>("trickles");
        QTest::newRow("silent") << false;
        QTest::newRow("trickling") << true;
    }

    void rangeSourceStall()
    {
        QFETCH(bool, trickles);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> clients;
        QTimer trickle;
        connect(&server, &QTcpServer::newConnection, [&] {
            while (QTcpSocket *client = server.nextPendingConnection()) {
                clients.append(client);
                if (trickles)
                    client->write("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4095/8192\r\n"
                                  "Content-Length: 4096\r\n\r\n");
            }
        });
        // Well within the stall timeout each time.
        connect(&trickle, &QTimer::timeout, [&clients] {
            for (QTcpSocket *client : std::as_const(clients))
                client->write("x");
        });
        if (trickles)
            trickle.start(100);
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/clip.lockclip").arg(server.serverPort()));
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        vcrypt::Result result;
        QVERIFY(!HttpRangeSource::open(url, 4096, result, 500));
        QCOMPARE(result.errorKey, QString::fromLatin1(remotetext::timeout));
        QVERIFY(ticks > 0);
    }

    // A container plays from the server, seeks there, and plays on from
    // where it was left when it comes back; its card says it is a
    // container on a server once it was read.
    void containerPlaysAndSeeks()
    {
        PlayerWindow *w = openWindow();
        PassphraseAnswer answer;
        w->openFiles({server.url(QStringLiteral("clip.lockclip")), server.url(QStringLiteral("clip.mp4"))}, false);
        QCOMPARE(answer.dialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QVERIFY(w->playback()->device());
        const QModelIndex card = w->playlist()->index(0);
        QVERIFY(card.data(PlaylistRole::Container).toBool());
        QVERIFY(card.data(PlaylistRole::Remote).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->isSeekable(), 30000);
        w->playback()->setPosition(15000);
        QTRY_VERIFY_WITH_TIMEOUT(w->playback()->position() >= 15000, 30000);
        QVERIFY(!w->playback()->hasError());
        QVERIFY(parts(*w).status()->isHidden());

        w->playIndex(1, -1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QVERIFY(card.data(PlaylistRole::Watched).isValid());
        w->playIndex(0, -1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(parts(*w).status()->isVisible(), 30000);
        QVERIFY(parts(*w).status()->property("fullText").toString().startsWith(QStringLiteral("Resumed at 00:15")));
        QVERIFY(w->playback()->position() >= 15000);
        QCOMPARE(answer.dialogs, 1);
        // The store knows the location by a digest only.
        window.reset();
        QFile settings(dir.filePath(QStringLiteral("settings.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(!settings.readAll().contains("127.0.0.1"));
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

    // A login reaches the server it is for, on every read, and no other.
    void rangeSourceLogin_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<ServerLogin>("login");
        QTest::addColumn<QString>("key");
        const QString protectedFile = server.url(QStringLiteral("private/clip.lockclip"));
        const QString credentials = QString::fromLatin1(remotetext::credentials);
        QTest::newRow("taken") << protectedFile << goodLogin << QString();
        QTest::newRow("none") << protectedFile << ServerLogin() << credentials;
        QTest::newRow("refused") << protectedFile << ServerLogin{goodLogin.user, QStringLiteral("wrong")} << credentials;
        QTest::newRow("the URL's own") << QString(protectedFile).replace(QStringLiteral("//"), QStringLiteral("//ann:s3cret@"))
                                      << ServerLogin() << QString();
        QTest::newRow("the other server takes it asked directly")
            << QStringLiteral("http://127.0.0.1:%1/private/clip.lockclip").arg(otherPort) << goodLogin << QString();
        QTest::newRow("redirected to the other server, which never gets it")
            << server.url(QStringLiteral("elsewhere/clip.lockclip")) << goodLogin << credentials;
    }

    void rangeSourceLogin()
    {
        QFETCH(QString, url);
        QFETCH(ServerLogin, login);
        QFETCH(QString, key);
        vcrypt::Result result;
        const auto source = HttpRangeSource::open(QUrl(url), 4096, result, HttpRangeSource::defaultTimeoutMs, login);
        QCOMPARE(result.errorKey, key);
        if (!source)
            return;
        const std::unique_ptr<vcrypt::ByteSource> reopened = source->reopen();
        QByteArray read(1000, Qt::Uninitialized);
        const vcrypt::Result far = reopened->readAt(source->size() - read.size(), read.data(), read.size());
        QVERIFY2(far.ok(), qPrintable(far.errorKey));
    }

    // A server that stalls, or answers with what is no listing to read: the
    // listing fails, reading no more than its cap.
    void folderListingFaults_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("key");
        const auto multistatus = [](const QByteArray &body) {
            return "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        };
        QTest::newRow("no answer") << QByteArray() << QString::fromLatin1(remotetext::timeout);
        QTest::newRow("not XML") << multistatus("<html>Index of /films/</html>")
                                 << QString::fromLatin1(remotetext::badAnswer);
        // A gigabyte told, the cap and more sent, then nothing: only a
        // listing that stops at the cap fails before the timeout, and not
        // with it.
        QTest::newRow("larger than the cap")
            << "HTTP/1.1 207 Multi-Status\r\nContent-Type: text/xml\r\nContent-Length: 1073741824\r\n\r\n"
                   "<D:multistatus xmlns:D=\"DAV:\"><!--" + QByteArray(webdavlisting::maxBytes + 65536, 'x')
            << QString::fromLatin1(remotetext::badAnswer);
    }

    void folderListingFaults()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QString, key);
        QTcpServer fake;
        QVERIFY(fake.listen(QHostAddress::LocalHost));
        connect(&fake, &QTcpServer::newConnection, &fake, [&fake, answer] {
            QTcpSocket *socket = fake.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, answer] {
                socket->readAll();
                socket->write(answer);
            });
        });
        webdavlisting::Listing listing;
        const vcrypt::Result result = remotefolder::list(
            QUrl(QStringLiteral("http://127.0.0.1:%1/films/").arg(fake.serverPort())), {}, listing, 1000);
        QCOMPARE(result.errorKey, key);
    }

    // A redirect on the folder's server is asked with the folder's login,
    // whether given apart or written in the location.
    void folderRedirectKeepsLogin_data()
    {
        QTest::addColumn<QString>("userInfo");
        QTest::addColumn<ServerLogin>("login");
        QTest::newRow("login given") << QString() << goodLogin;
        QTest::newRow("login in the location") << goodLogin.user + ':' + goodLogin.password + '@' << ServerLogin();
    }

    void folderRedirectKeepsLogin()
    {
        QFETCH(QString, userInfo);
        QFETCH(ServerLogin, login);
        webdavlisting::Listing listing;
        const QUrl url(QStringLiteral("http://") + userInfo + QStringLiteral("127.0.0.1:%1/private").arg(server.port));
        const vcrypt::Result result = remotefolder::list(url, login, listing);
        QVERIFY2(result.ok(), qPrintable(result.errorKey));
        QCOMPARE(listing.path, QStringLiteral("/private/"));
        QCOMPARE(listing.entries.size(), 2);
    }

    // A server folder joins the playlist as a local one does: its media in
    // natural order, each an entry of its own; the first plays.
    void serverFolderAddsMedia_data()
    {
        QTest::addColumn<Route>("route");
        QTest::addColumn<QString>("location");
        QTest::newRow("command line") << Route::CommandLine << server.url(QStringLiteral("films/"));
        QTest::newRow("drop, a collection without a slash") << Route::Drop << server.url(QStringLiteral("films"));
        QTest::newRow("open location, webdav")
            << Route::OpenLocation << QStringLiteral("webdav://127.0.0.1:%1/films/").arg(server.port);
        QTest::newRow("open location, webdav, redirected to its slash")
            << Route::OpenLocation << QStringLiteral("webdav://127.0.0.1:%1/moving").arg(server.port);
        QTest::newRow("command line, webdavs with a trusted certificate")
            << Route::CommandLine << QStringLiteral("webdavs://127.0.0.1:%1/films/").arg(tlsPort);
    }

    void serverFolderAddsMedia()
    {
        QFETCH(Route, route);
        QFETCH(QString, location);
        const QString scheme = QUrl(location).scheme();
        const bool secure = scheme == QLatin1String("webdavs");
        std::optional<TrustedCertificate> trust;
        if (secure)
            trust.emplace(certificate());
        PlayerWindow *w = openWindow();
        PassphraseAnswer answer;
        const ModalWatcher typeLocation([&](QWidget *modal) {
            if (modal->objectName() != QLatin1String("openLocationDialog"))
                return false;
            modal->findChild<QLineEdit *>(QStringLiteral("location"))->setText(location);
            modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        QMimeData mime;
        switch (route) {
        case Route::CommandLine:
            w->openFiles({location}, false);
            break;
        case Route::Drop:
            mime.setUrls({QUrl(location)});
            QVERIFY(w->dropFiles(&mime, parts(*w).videoSurface()->mapToGlobal(parts(*w).videoSurface()->rect().center())));
            break;
        case Route::OpenLocation:
            parts(*w).openLocationAction()->trigger();
            break;
        }
        const QAbstractItemModel *model = parts(*w).playlistView()->model();
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        // Ordered by the names as shown, not as the server encodes them.
        QCOMPARE(names, (QStringList{"part1.lockclip", "part2.mp4", "Part3 #x.mkv", "part10.mp4",
                                     QStringLiteral("\u03a9mega.mp4")}));
        for (const QString &path : w->playlist()->paths())
            QVERIFY2(remotelocation::isRemote(path) && QUrl(path).scheme() == scheme, qPrintable(path));
        QCOMPARE(answer.dialogs, 1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        // Plain media is fetched by the backend, which trusts only the system's certificates.
        if (secure)
            return;
        // The name with a space and a hash is one entry, that plays.
        w->playIndex(2, -1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
    }

    // A folder that cannot be listed, or holds no media, adds nothing and says why.
    void serverFolderFailures_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("key");
        QTest::newRow("not WebDAV") << server.url(QStringLiteral("noranges/films/"))
                                    << QStringLiteral("playlist.folderNotWebDav");
        QTest::newRow("missing") << server.url(QStringLiteral("gone/")) << QStringLiteral("playlist.folderNotFound");
        QTest::newRow("forbidden") << server.url(QStringLiteral("forbidden/")) << QStringLiteral("playlist.folderDenied");
        QTest::newRow("login cancelled") << server.url(QStringLiteral("private/"))
                                         << QStringLiteral("playlist.folderDenied");
        QTest::newRow("nobody listens") << QStringLiteral("http://127.0.0.1:%1/films/").arg(LoopbackServer::freePort())
                                        << QStringLiteral("playlist.folderUnreachable");
        QTest::newRow("no media") << server.url(QStringLiteral("nomedia/")) << QStringLiteral("playlist.folderEmpty");
        QTest::newRow("redirected to another server") << server.url(QStringLiteral("elsewhere/"))
                                                      << QStringLiteral("playlist.folderBadAnswer");
        QTest::newRow("redirected in a loop") << server.url(QStringLiteral("loop/"))
                                              << QStringLiteral("playlist.folderBadAnswer");
        QTest::newRow("unknown certificate") << QStringLiteral("webdavs://127.0.0.1:%1/films/").arg(tlsPort)
                                             << QStringLiteral("playlist.folderTls");
    }

    void serverFolderFailures()
    {
        QFETCH(QString, location);
        QFETCH(QString, key);
        QVERIFY(serverloginstore::save(server.origin(), {}));
        PlayerWindow *w = openWindow();
        const LoginAnswer cancel;
        w->openFiles({location}, false);
        QCOMPARE(w->playlist()->rowCount(), 0);
        QTRY_VERIFY(!parts(*w).status()->isHidden());
        QCOMPARE(parts(*w).status()->text(), w->text(key).arg(location));
        QVERIFY(!w->text(key).startsWith(QLatin1String("playlist.")));
    }

    // A protected container asks for the login once: it is kept in the
    // credential store, never in the settings or the session, and serves
    // the next window without asking.
    void loginAskedOnceAndKept()
    {
        QVERIFY(serverloginstore::save(server.origin(), {}));
        const QString location = server.url(QStringLiteral("private/clip.lockclip"));
        {
            PlayerWindow *w = openWindow();
            const LoginAnswer login({goodLogin});
            PassphraseAnswer answer;
            w->openFiles({location}, false);
            QCOMPARE(login.dialogs, 1);
            QCOMPARE(login.servers, QStringList{server.origin()});
            QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
            w->close();
        }
        const ServerLogin kept = serverloginstore::load(server.origin());
        QCOMPARE(kept.user, goodLogin.user);
        QCOMPARE(kept.password, goodLogin.password);
        QFile settings(QDir(dir.path()).filePath(QStringLiteral("settings.ini")));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray saved = settings.readAll();
        QVERIFY(saved.contains("private/clip.lockclip"));
        QVERIFY(!saved.contains(goodLogin.password.toUtf8()));

        PlayerWindow *w = openWindow();
        const LoginAnswer login;
        PassphraseAnswer answer;
        w->openFiles({location}, false);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QCOMPARE(login.dialogs, 0);
    }

    // A kept login the server refuses opens the dialog, saying so; so does
    // a refused typed one; the login that serves replaces the kept one.
    void refusedLoginAsksAgain()
    {
        QVERIFY(serverloginstore::save(server.origin(), {goodLogin.user, QStringLiteral("old")}));
        PlayerWindow *w = openWindow();
        const LoginAnswer login({{goodLogin.user, QStringLiteral("typo")}, goodLogin});
        PassphraseAnswer answer;
        w->openFiles({server.url(QStringLiteral("private/clip.lockclip"))}, false);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QCOMPARE(login.dialogs, 1);
        const QString refused = w->text(QStringLiteral("location.loginRefused"));
        QCOMPARE(login.said, (QStringList{refused, refused}));
        QCOMPARE(serverloginstore::load(server.origin()).password, goodLogin.password);
    }

    // Cancelling the login stops playback with the words for a refused access.
    void cancelledLoginIsDenied()
    {
        QVERIFY(serverloginstore::save(server.origin(), {}));
        PlayerWindow *w = openWindow();
        const LoginAnswer cancel;
        w->openFiles({server.url(QStringLiteral("private/clip.lockclip"))}, false);
        QCOMPARE(cancel.dialogs, 1);
        const QString denied = QString::fromLatin1(remotetext::denied);
        QTRY_COMPARE_WITH_TIMEOUT(w->playback()->errorKey(), denied, 30000);
        QCOMPARE(parts(*w).status()->text(), failureText(w, denied));
    }

    // A protected folder asks once for listing and playing alike; plain
    // media in it streams with the login too.
    void protectedFolderAsksOnce()
    {
        QVERIFY(serverloginstore::save(server.origin(), {}));
        PlayerWindow *w = openWindow();
        const LoginAnswer login({goodLogin});
        PassphraseAnswer answer;
        w->openFiles({server.url(QStringLiteral("private/"))}, false);
        QCOMPARE(w->playlist()->rowCount(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        w->playIndex(1, -1);
        QTRY_VERIFY_WITH_TIMEOUT(showsFrames(w), 30000);
        QCOMPARE(login.dialogs, 1);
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
                                                      << QStringLiteral("operation.serverChanged");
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
            << QStringLiteral("sealed.lockclip") << Change::Removed << false << QStringLiteral("operation.serverNotFound");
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
