// cinevault-crypt reading containers from a web server: nginx on the
// loopback, started by the test, the tool run as a separate process.
#include "containerfixtures.h"
#include "loopbackserver.h"
#include "terminalrun.h"
#include "testfiles.h"
#include "toolrun.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// The server's basic-auth account, in the htpasswd file the test makes.
const QString user = QStringLiteral("ann");
// Written into htpasswd as a hash and into the netrc files as it is; failures() also searches the
// tool's error output for it, so it must stay a text that no message would contain by chance.
const QString password = QStringLiteral("s3cret-pass");

// These texts are looked for as parts of the tool's error output or of the terminal, so the
// beginning of a message is enough.
const QString notFoundText = QStringLiteral("The file is not on the server.");
const QString rangeIgnoredText = QStringLiteral("The server cannot send parts of a file");
const QString credentialsText = QStringLiteral("The server asks for a user name and password.");
const QString authText = QStringLiteral("Wrong passphrase or tampered file. Try again or cancel.");

} // namespace

// Qt Test runs initTestCase() first and each _data() function just before its test, so the rows
// can ask the running server for URLs. The tests share the served files and the home folder;
// whatever a test puts into the home folder it has to remove again, or a later row finds it.
class TestCliServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsServedContainer_data();
    void readsServedContainer();
    void decryptsServedContainer_data();
    void decryptsServedContainer();
    void failures_data();
    void failures();
    void netrcCredentials_data();
    void netrcCredentials();
    void credentialsAskedOnTerminal_data();
    void credentialsAskedOnTerminal();
    void interruptedBeforeFirstAnswer();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    // The local path of the file that server.url(name) addresses, for preparing it and for reading
    // it without the server.
    QString served(const QString &name) const { return dir.filePath(QStringLiteral("www/") + name); }
    // A netrc file for the server with mode, at path.
    bool writeNetrc(const QString &file, int mode) const;

    // Holds the web root www/ and, beside it, the plaintext, the passphrase file and htpasswd.
    // Declared before server, so it is destroyed after it and the folder outlasts the server
    // object.
    QTemporaryDir dir;
    // The tool's home: its ~/.netrc is the test's.
    QTemporaryDir home;
    LoopbackServer server;
    // What clip.lockclip was sealed from, kept to compare with what the tool decrypts.
    QByteArray plain;
};

// Returns false when either the writing or the chmod fails. An existing file gets the new mode
// too.
bool TestCliServer::writeNetrc(const QString &file, int mode) const
{
    // The entry for another host comes first on purpose: a tool that took the first entry without
    // matching the machine would send nobody/nothing and be refused.
    const QByteArray text = QStringLiteral("machine other.example login nobody password nothing\n"
                                           "machine 127.0.0.1\n  login %1\n  password %2\n")
                                .arg(user, password)
                                .toUtf8();
    // The mode is set by chmod after writing, because chmod is not narrowed by the umask: 0620 has
    // to arrive as exactly 0620 for the rows about permissions.
    return writeFile(file, text) && ::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0;
}

void TestCliServer::initTestCase()
{
    const QString nginx = LoopbackServer::findBinary();
    // A skip in initTestCase() skips the whole class, so no test runs without a server.
    if (nginx.isEmpty())
        QSKIP("nginx is not installed (build.sh installs it with the test packages)");
    QVERIFY(dir.isValid());
    QVERIFY(home.isValid());
    // Child processes inherit this environment, so it has to be set before the first run of the
    // tool; otherwise the netrc file of whoever runs the tests could decide the results.
    qputenv("HOME", QFile::encodeName(home.path()));

    QProcess openssl;
    // Makes the salted hash that auth_basic_user_file expects in place of the password.
    // waitForFinished() is also false when openssl could not be started.
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-apr1"), password});
    QVERIFY(openssl.waitForFinished() && openssl.exitCode() == 0);
    // One htpasswd line, "ann:" and the hash; the line end is the one openssl prints.
    QVERIFY(writeFile(path("htpasswd"), user.toUtf8() + ':' + openssl.readAllStandardOutput()));
    const QString privateLocation = QStringLiteral("location /private/ { auth_basic \"Cinevault tests\"; "
                                                   "auth_basic_user_file %1; }\n")
                                        .arg(path("htpasswd"));
    // start() gives an error text, empty on success; comparing with an empty string puts that text
    // into the test log.
    QCOMPARE(server.start(nginx, dir.path(), privateLocation), QString());
    // QFile::copy() does not create folders, so private/ must exist before the copies below.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("www/private")));

    // 2 * 1048576 + 4321 = 2101473 bytes, which the rows below expect to be reported as 3 chunks.
    plain = fixtures::pattern(2 * fixtures::MiB + 4321, 5);
    QVERIFY(writeFile(path("clip.bin"), plain));
    QVERIFY(!fixtures::sealInto(path("clip.bin"), dir.filePath("www"), QStringLiteral("clip.lockclip")).isEmpty());
    for (const QString &copy : {QStringLiteral("noranges/clip.lockclip"), QStringLiteral("private/clip.lockclip"),
                                QStringLiteral("tampered.lockclip")})
        QVERIFY(QFile::copy(served(QStringLiteral("clip.lockclip")), served(copy)));
    // Only the copy is damaged, inside a record rather than at the start of the container, so the
    // failure has to come from authenticating a chunk. clip.lockclip itself stays good for the
    // other tests.
    QVERIFY(fixtures::flipByte(served(QStringLiteral("tampered.lockclip")), fixtures::recordOffset(1) + 100));
    QVERIFY(writeFile(path("pass.txt"), fixtures::passphrase.toUtf8()));
}

// info and verify of a served container, as of a local one.
void TestCliServer::readsServedContainer_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Texts that must each occur somewhere in the standard output; other output and the order are
    // not checked.
    QTest::addColumn<QStringList>("lines");
    const QString url = server.url(QStringLiteral("clip.lockclip"));
    const QString size = QString::number(2 * fixtures::MiB + 4321);
    QTest::newRow("info without passphrase")
        << QStringList{"info", url} << QStringList{"name: clip.bin", "size: " + size, "chunks: 3", "authenticated: no"};
    QTest::newRow("info authenticated, webdav")
        << QStringList{"info", QString(url).replace("http://", "webdav://"), "--passphrase-file", path("pass.txt")}
        << QStringList{"name: clip.bin", "authenticated: yes"};
    // With -q the verdict must still be printed.
    QTest::newRow("verify") << QStringList{"verify", url, "--passphrase-file", path("pass.txt"), "-q"}
                            << QStringList{QStringLiteral("intact: 3 chunks, %1 bytes authenticated").arg(size)};
}

void TestCliServer::readsServedContainer()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    const Run run = runTool(arguments);
    // The exit code is checked first and reported with the error output, which says more than a
    // missing line would.
    QVERIFY2(run.code == 0, qPrintable(run.err));
    for (const QString &line : lines)
        QVERIFY2(run.out.contains(line), qPrintable(run.out));
}

// The plaintext lands on the local disk, its owner's only: under -o, or
// under the stored name in the current folder.
void TestCliServer::decryptsServedContainer_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("-o") << true;
    QTest::newRow("stored name, current folder") << false;
}

void TestCliServer::decryptsServedContainer()
{
    QFETCH(bool, named);
    QTemporaryDir out;
    // Without -o the expected name is clip.bin, the name of the file that was sealed, not the
    // clip.lockclip of the URL.
    const QString output = out.filePath(named ? "out.bin" : "clip.bin");
    QStringList arguments{"decrypt", server.url(QStringLiteral("clip.lockclip")), "--passphrase-file",
                          path("pass.txt")};
    if (named)
        arguments << "-o" << output;
    // The temporary folder is the tool's current folder, which is where the row without -o must
    // find its output.
    const Run run = runTool(arguments, QByteArray(), out.path());
    QVERIFY2(run.code == 0, qPrintable(run.err));
    // Standard output is the path of the written file and a line end, nothing more.
    QCOMPARE(run.out, output + "\n");
    QVERIFY(readFile(output) == plain);
    QCOMPARE(modeOf(output), 0600);

    // The same bytes as the local file gives.
    const QString local = out.filePath("local.bin");
    // Goes to a name of its own, so that both results exist side by side for the comparison.
    QCOMPARE(runTool({"decrypt", served(QStringLiteral("clip.lockclip")), "-o", local, "--passphrase-file",
                      path("pass.txt")}).code, 0);
    QVERIFY(readFile(local) == readFile(output));
}

// Each failure is told with its message and status, and nothing is written.
void TestCliServer::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("netrcMode"); // 0: no ~/.netrc
    // The rows expect 13 for what the server refuses or cannot do, 7 for a chunk that fails
    // authentication, and 2 for what the tool itself refuses to accept.
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString pass = path("pass.txt");
    QTest::newRow("missing") << QStringList{"verify", server.url("gone.lockclip"), "--passphrase-file", pass} << 0
                             << 13 << notFoundText;
    QTest::newRow("ranges ignored") << QStringList{"info", server.url("noranges/clip.lockclip")} << 0 << 13
                                    << rangeIgnoredText;
    // out.bin is relative, so it would land in the temporary current folder, where failures()
    // would see even a partly written file.
    QTest::newRow("chunk altered on the server")
        << QStringList{"decrypt", server.url("tampered.lockclip"), "-o", "out.bin", "--passphrase-file", pass} << 0
        << 7 << authText;
    QTest::newRow("no credentials for the private folder")
        << QStringList{"verify", server.url("private/clip.lockclip"), "--passphrase-file", pass} << 0 << 13
        << credentialsText;
    QTest::newRow("credentials in the URL")
        << QStringList{"decrypt", QString(server.url("private/clip.lockclip")).replace("//", "//" + user + ":" + password + "@"),
                       "--passphrase-file", pass}
        << 0 << 2 << "refusing credentials in the URL";
    // Uses the public container, which needs no login, so the refusal can only come from the user
    // name in the URL.
    QTest::newRow("user name in the URL")
        << QStringList{"info", QString(server.url("clip.lockclip")).replace("//", "//" + user + "@")} << 0 << 2
        << "refusing credentials in the URL";
    QTest::newRow("encrypt to a server")
        << QStringList{"encrypt", server.url("clip.bin"), "--passphrase-file", pass} << 0 << 2
        << "encrypt reads local files only";
    // writeNetrc() stores the right credentials in both netrc rows; the mode alone must make the
    // tool refuse, with 2 and not the 13 of a missing login.
    QTest::newRow("netrc readable by all") << QStringList{"info", server.url("private/clip.lockclip")} << 0644 << 2
                                           << "cannot use the netrc file";
    // 0620 lets the group write but not read, so this row fails if only the read bits are looked
    // at.
    QTest::newRow("netrc writable by the group") << QStringList{"info", server.url("private/clip.lockclip")} << 0620
                                                 << 2 << "cannot use the netrc file";
}

void TestCliServer::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, netrcMode);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir out;
    const QString netrc = home.filePath(".netrc");
    // Set up before the file is written, because a failed check returns from the function at once.
    // A netrc file left behind would give credentials to the row that must have none.
    const auto removeNetrc = qScopeGuard([&netrc] { QFile::remove(netrc); });
    if (netrcMode != 0)
        QVERIFY(writeNetrc(netrc, netrcMode));

    const Run run = runTool(arguments, QByteArray(), out.path());
    QCOMPARE(run.code, code);
    QVERIFY2(run.err.contains("cinevault-crypt: " + message), qPrintable(run.err));
    // The player's words for a server's failure end its playback; the tool played nothing.
    QVERIFY2(!run.err.contains("Playback"), qPrintable(run.err));
    // Holds for each row, but matters most for the one with the password in its URL.
    QVERIFY2(!run.err.contains(password), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    // An empty folder also rules out temporary files and partial output.
    QCOMPARE(entries(out.path()), QStringList());
}

// A basic-auth location opens with the credentials of the netrc file, named
// or found in the home folder.
void TestCliServer::netrcCredentials_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("--netrc") << true;
    QTest::newRow("~/.netrc") << false;
}

void TestCliServer::netrcCredentials()
{
    QFETCH(bool, named);
    // In the --netrc row the home folder has no .netrc, as the other tests remove theirs, so
    // success shows that the named file was read.
    const QString netrc = named ? path("servers.netrc") : home.filePath(".netrc");
    const auto removeNetrc = qScopeGuard([&netrc] { QFile::remove(netrc); });
    QVERIFY(writeNetrc(netrc, 0600));
    QStringList arguments{"verify", server.url("private/clip.lockclip"), "--passphrase-file", path("pass.txt"), "-q"};
    if (named)
        arguments << "--netrc" << netrc;
    const Run run = runTool(arguments);
    QVERIFY2(run.code == 0, qPrintable(run.err));
    QVERIFY(run.out.startsWith("intact: 3 chunks"));
}

// Without a netrc entry, a refusal of the server asks on the terminal for a
// user name and a password (never shown), then the passphrase.
void TestCliServer::credentialsAskedOnTerminal_data()
{
    QTest::addColumn<QByteArray>("typedPassword");
    QTest::addColumn<int>("code");
    QTest::newRow("right password") << password.toUtf8() << 0;
    QTest::newRow("wrong password") << QByteArray("not-the-pass") << 13;
}

void TestCliServer::credentialsAskedOnTerminal()
{
    QFETCH(QByteArray, typedPassword);
    QFETCH(int, code);
    // The answers are typed in the order of the prompts: user name, server password, passphrase.
    // No --passphrase-file is given, so the passphrase has to come from the terminal as well.
    const TerminalRun run = runOnTerminal({"verify", server.url("private/clip.lockclip"), "-q"},
                                          {user.toUtf8(), typedPassword, fixtures::passphrase.toUtf8()});
    const QString terminal = QString::fromUtf8(run.terminal);
    QCOMPARE(run.code, code);
    QVERIFY2(terminal.contains("User for 127.0.0.1: " + user), qPrintable(terminal));
    QVERIFY(terminal.contains("Password for 127.0.0.1: "));
    // Looks for what was typed in this row, so a wrong password must not be echoed either.
    QVERIFY(!run.terminal.contains(typedPassword));
    // Compares two truths: the verdict must be there on success and must be absent on failure.
    QCOMPARE(run.out.startsWith("intact: 3 chunks"), code == 0);
    if (code != 0)
        QVERIFY2(terminal.contains(credentialsText), qPrintable(terminal));
}

// Ctrl-C while the server has not answered the first request: the tool stops
// at once, cancelled, rather than after the server's timeout, and leaves
// nothing behind.
void TestCliServer::interruptedBeforeFirstAnswer()
{
    // Takes the connection and never answers.
    QTcpServer silent;
    // No port is given, so the system picks a free one, which serverPort() then tells.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QTemporaryDir out;
    QProcess process;
    process.setWorkingDirectory(out.path());
    // Started directly and not through runTool(), because the signal has to be sent while the tool
    // is still running.
    process.start(QStringLiteral(CINEVAULT_CRYPT),
                  {"decrypt", QStringLiteral("http://127.0.0.1:%1/clip.lockclip").arg(silent.serverPort()),
                   "--passphrase-file", path("pass.txt")});
    QVERIFY(process.waitForStarted());
    // Runs the event loop until the connection has arrived. A signal sent earlier could hit the
    // tool while it is still starting, and the wait for an answer would go untested.
    QTRY_VERIFY(silent.hasPendingConnections());
    QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
    // Far less than the 20 s the server would be waited for.
    QVERIFY(process.waitForFinished(5000));
    // A process killed by the signal itself would be reported as CrashExit; NormalExit shows that
    // the tool caught SIGINT and ended by its own exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 128 + 2, the shell's convention for a command ended by SIGINT, which is signal 2.
    QCOMPARE(process.exitCode(), 130);
    QCOMPARE(entries(out.path()), QStringList());
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCliServer)
#include "tst_cliserver.moc"
