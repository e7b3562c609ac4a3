// cinevault-crypt driven as a user or a script would: real processes, real
// files, exit statuses and messages as the README documents them.
#include "containerfixtures.h"
#include "testfiles.h"
#include "terminalrun.h"
#include "toolrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>
#include <sys/stat.h>

namespace {

// Thirteen characters, inside the 4 to 19 that the tool accepts. The fixtures are sealed with it,
// so a check that expects success must supply these same bytes.
const QString passphrase = QStringLiteral("correct horse");

// Sends signal to the running tool, which must end as a cancelled job does.
void interruptAndExpectCancelled(QProcess &process, int signal)
{
    // The process must still be running here: once it has ended, processId() is 0, and kill() with
    // 0 signals the test's own process group.
    QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    // NormalExit means the tool caught the signal and returned by itself; dying from the signal
    // would be reported as CrashExit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // SIGINT and SIGTERM are both expected to give 130, so the status tells a script that the job
    // was cancelled, not which signal did it.
    QCOMPARE(process.exitCode(), 130);
    QVERIFY(process.readAllStandardError().contains("Cancelled"));
}

// The seed is fixed, so two calls with the same size give the same bytes and a shorter result is a
// prefix of a longer one. A failure can therefore be repeated with identical data. Size 0 gives an
// empty array.
QByteArray randomBytes(qint64 size)
{
    // Left uninitialised because the loop below sets every byte before the array is returned.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

// QtTest runs initTestCase() first and then the slots in declaration order, with a _data slot
// feeding rows to the test of the same name. The two fixture folders are shared by all of them, so
// a test that writes into one must remove its output: verifyIntact() compares the exact listing of
// shared, and failures() compares listings before and after a run.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void defaultNamesBesideTheSource();
    void verifyIntact();
    void info_data();
    void info();
    void failures_data();
    void failures();
    void interruptLeavesNoOutput();
    void strengthOnTheTerminal_data();
    void strengthOnTheTerminal();
    void terminalEntriesCompareAsTyped_data();
    void terminalEntriesCompareAsTyped();
    void hostileStoredNames_data();
    void hostileStoredNames();
    void colonPaths_data();
    void colonPaths();
    void printedPathsAreEscaped();
    void interruptWhileWaitingForPassphrase_data();
    void interruptWhileWaitingForPassphrase();

private:
    // Usable in the _data slots too, since those run after initTestCase() has filled the folder.
    QString path(const QString &name) const { return shared.filePath(name); }

    // A three-chunk container with its source, and a copy whose second
    // chunk was altered, made once for the checks that only read them.
    QTemporaryDir shared;
    // The expected plaintext behind both fixture containers; verifyIntact() and info() take their
    // byte counts from its size.
    QByteArray sourceBytes;
    // A container of the same bytes whose stored name carries control characters.
    QTemporaryDir hostile;
};

void TestCli::initTestCase()
{
    // A check that fails in this function makes QtTest skip the remaining tests, so they can rely
    // on the fixtures without testing for them again.
    QVERIFY(shared.isValid());
    // 2 * 1048576 + 4321 is 2101473 bytes: two full chunks of 1 MiB and a third of 4321 bytes. The
    // tests that expect "3 chunks" or "chunk 2 of 3" depend on this size.
    sourceBytes = randomBytes(2 * 1048576 + 4321);
    QVERIFY(writeFile(path("clip.mp4"), sourceBytes));
    QVERIFY(writeFile(path("pass.txt"), passphrase.toUtf8() + "\n"));
    QVERIFY(writeFile(path("wrong.txt"), "wrong horse\n"));
    // A FIFO with no writer: a plain blocking open for reading would hang on it, so the rows that
    // use it also show that the tool answers instead of waiting.
    QCOMPARE(::mkfifo(QFile::encodeName(path("nowriter.fifo")).constData(), 0600), 0);
    const Run encrypted = runTool({"encrypt", path("clip.mp4"), "-o", path("clip.lockclip"),
                                   "--passphrase-file", path("pass.txt")});
    QCOMPARE(encrypted.code, 0);

    QByteArray tampered = readFile(path("clip.lockclip"));
    // The first chunk's stored bytes run from 4096 for 1048592 bytes, which is 1 MiB plus 16, so
    // this offset lies 100 bytes into the second chunk. XOR with 1 flips a single bit, which
    // guarantees a changed byte and leaves the file's length alone. failures() expects the damage
    // to be reported as chunk 2 of 3.
    tampered[4096 + 1048592 + 100] = char(tampered.at(4096 + 1048592 + 100) ^ 0x01);
    QVERIFY(writeFile(path("tampered.lockclip"), tampered));

    QVERIFY(hostile.isValid());
    // The file really has this name on disk, because encrypt stores the source's own name in the
    // container. The container gets a plain name through -o, so only the stored name is unusual.
    const QString controlName = hostile.filePath(QStringLiteral("clip\u001b[2J\u009b0m\n.mp4"));
    QVERIFY(writeFile(controlName, sourceBytes));
    QCOMPARE(runTool({"encrypt", controlName, "-o", hostile.filePath("control.lockclip"), "--passphrase-file",
                      path("pass.txt")}).code, 0);
}

void TestCli::roundTrip_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("encryptFile"); // empty: passphrase on standard input
    QTest::addColumn<QByteArray>("decryptFile");
    QTest::addColumn<QByteArray>("stdinLine");
    // The file ends in CRLF and standard input in LF, so the two match only if the whole line
    // ending is left out of the passphrase. Size 0 covers a container with no content.
    QTest::newRow("empty, CRLF file then stdin") << qint64(0) << QByteArray("correct horse\r\n") << QByteArray()
                                                 << QByteArray("correct horse\n");
    // One byte over 1 MiB, so the last chunk holds a single byte. Only the first line of standard
    // input may count, and a passphrase file without a final newline must give the same
    // passphrase.
    QTest::newRow("1 MiB + 1, stdin then bare file")
        << qint64(1048577) << QByteArray() << QByteArray("correct horse") << QByteArray("correct horse\nignored\n");
    QTest::newRow("unicode passphrase, LF file then stdin")
        << qint64(5000) << QByteArray("naïve 🙂 pässe\n") << QByteArray() << QByteArray("naïve 🙂 pässe\r\n");
}

// Encrypts and then decrypts with the passphrase arriving by a file or by standard input as the
// row says, so a row passes only if both ways lead to the same key.
void TestCli::roundTrip()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, encryptFile);
    QFETCH(QByteArray, decryptFile);
    QFETCH(QByteArray, stdinLine);

    QTemporaryDir dir;
    // The tool inherits this mask. It makes the expected container mode predictable: 0666 without
    // the bits of 022 is 0644, whatever mask the test was started under.
    const mode_t previousMask = ::umask(022);
    // QVERIFY and QCOMPARE return from the function when they fail, so the mask is put back by a
    // scope guard and not by a last statement that might be skipped.
    const auto restoreMask = qScopeGuard([previousMask] { ::umask(previousMask); });
    const QByteArray plain = randomBytes(size);
    const QString source = dir.filePath("in.bin");
    const QString container = dir.filePath("in.lockclip");
    const QString output = dir.filePath("out.bin");
    QVERIFY(writeFile(source, plain));

    // Empty content yields no option, which leaves the tool to read standard input. Otherwise the
    // content goes to the file "pass", which a second call would overwrite; that is harmless
    // because the first run has finished by then.
    auto passphraseArguments = [&dir](const QByteArray &content) {
        if (content.isEmpty())
            return QStringList();
        writeFile(dir.filePath("pass"), content);
        return QStringList{"--passphrase-file", dir.filePath("pass")};
    };
    const Run encrypted = runTool(QStringList{"encrypt", source, "-o", container} + passphraseArguments(encryptFile),
                                  stdinLine);
    QCOMPARE(encrypted.code, 0);
    QCOMPARE(encrypted.out, container + "\n");
    // The container starts with this marker, which colonPaths() also uses to tell a container from
    // plaintext.
    QVERIFY(readFile(container).startsWith("VCRYPT01"));

    const Run decrypted = runTool(QStringList{"decrypt", container, "-o", output} + passphraseArguments(decryptFile),
                                  stdinLine);
    QCOMPARE(decrypted.code, 0);
    // Decrypting without -q must still leave standard error empty here.
    QCOMPARE(decrypted.err, QString());
    QVERIFY(readFile(output) == plain);
    // The plaintext is its owner's alone; the container is as any new file.
    QCOMPARE(modeOf(output), 0600);
    QCOMPARE(modeOf(container), 0644);
}

void TestCli::defaultNamesBesideTheSource()
{
    QTemporaryDir dir;
    const QByteArray plain = randomBytes(3000);
    QVERIFY(writeFile(dir.filePath("clip.mp4"), plain));
    const QByteArray line = passphrase.toUtf8() + "\n";

    // The default output name is the full source name plus .lockclip. When that is taken, -1 goes
    // before the last extension, so the second run gives clip.mp4-1.lockclip and leaves the first
    // container in place.
    QCOMPARE(runTool({"encrypt", dir.filePath("clip.mp4"), "-q"}, line).out, dir.filePath("clip.mp4.lockclip") + "\n");
    QCOMPARE(runTool({"encrypt", dir.filePath("clip.mp4"), "-q"}, line).out,
             dir.filePath("clip.mp4-1.lockclip") + "\n");
    // The stored name is clip.mp4, which still exists beside the container.
    QCOMPARE(runTool({"decrypt", dir.filePath("clip.mp4.lockclip")}, line).out, dir.filePath("clip-1.mp4") + "\n");
    QVERIFY(readFile(dir.filePath("clip-1.mp4")) == plain);
    QCOMPARE(entries(dir.path()),
             QStringList({"clip-1.mp4", "clip.mp4", "clip.mp4-1.lockclip", "clip.mp4.lockclip"}));
}

void TestCli::verifyIntact()
{
    const Run run = runTool({"verify", path("clip.lockclip"), "--passphrase-file", path("pass.txt")});
    QCOMPARE(run.code, 0);
    // The count is that of the plaintext, 2101473, and not the larger size of the container.
    QCOMPARE(run.out, QStringLiteral("intact: 3 chunks, %1 bytes authenticated\n").arg(sourceBytes.size()));
    // verify must write nothing, and the whole listing is compared to prove it. A fixture added to
    // shared in initTestCase() has to be added here as well, in sorted order.
    QCOMPARE(entries(shared.path()),
             QStringList({"clip.lockclip", "clip.mp4", "nowriter.fifo", "pass.txt", "tampered.lockclip", "wrong.txt"}));
}

void TestCli::info_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("authenticated");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QString>("name"); // as printed
    // A passphrase waiting on standard input does not by itself make info authenticate: the row
    // supplies a line and still expects "no".
    QTest::newRow("no passphrase") << QStringList() << QByteArray("never read\n")
                                   << "no (read without a passphrase; these fields are not yet authenticated)"
                                   << path("clip.lockclip") << "clip.mp4";
    // Naming a passphrase file is enough to have the header checked; with standard input, as in
    // the next row, --authenticate has to ask for it.
    QTest::newRow("passphrase file")
        << QStringList{"--passphrase-file", path("pass.txt")} << QByteArray()
        << "yes (header verified with the passphrase; verify checks every chunk)" << path("clip.lockclip")
        << "clip.mp4";
    QTest::newRow("authenticate from stdin")
        << QStringList{"--authenticate"} << passphrase.toUtf8() + "\n"
        << "yes (header verified with the passphrase; verify checks every chunk)" << path("clip.lockclip")
        << "clip.mp4";
    // Escape, 8-bit CSI and a line break in the name can neither steer the
    // terminal nor forge a line of the output.
    QTest::newRow("control characters in the name")
        << QStringList() << QByteArray()
        << "no (read without a passphrase; these fields are not yet authenticated)"
        << hostile.filePath("control.lockclip") << QStringLiteral("clip\uFFFD[2J\uFFFD0m\uFFFD.mp4");
}

void TestCli::info()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, input);
    QFETCH(QString, authenticated);
    QFETCH(QString, container);
    QFETCH(QString, name);
    const Run run = runTool(QStringList{"info", container} + options, input);
    QCOMPARE(run.code, 0);
    // The whole output is compared, so an extra line would fail too. The three-argument arg()
    // fills the places in one pass, so a percent sign in a name could not be taken for a later
    // place. The chunk count is fixed because both containers hold the same bytes.
    QCOMPARE(run.out, QStringLiteral("name: %1\nsize: %2\nchunks: 3\nauthenticated: %3\n")
                          .arg(name, QString::number(sourceBytes.size()), authenticated));
}

// The expected status tells kinds of failure apart: 2 for bad usage or an unreadable passphrase
// file, 3 for a passphrase that is refused, 4 for an unreadable source, 5 for a file that is no
// container, 7 for a wrong passphrase or altered data, 9 and 10 for an output path that cannot be
// used.
void TestCli::failures_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QByteArray good = passphrase.toUtf8() + "\n";
    QTest::newRow("wrong passphrase") << QStringList{"decrypt", path("clip.lockclip"), "-o", path("out")}
                                      << QByteArray("wrong horse\n") << 7
                                      << "Wrong passphrase or tampered file. Try again or cancel.";
    QTest::newRow("wrong passphrase for info")
        << QStringList{"info", path("clip.lockclip"), "--passphrase-file", path("wrong.txt")} << QByteArray() << 7
        << "Wrong passphrase or tampered file. Try again or cancel.";
    // verify names the chunk that failed, while decrypt in the next row gives the general message
    // for the same file.
    QTest::newRow("tampered chunk fails verify")
        << QStringList{"verify", path("tampered.lockclip")} << good << 7
        << "chunk 2 of 3: Wrong passphrase or tampered file. Try again or cancel.";
    QTest::newRow("tampered chunk fails decrypt")
        << QStringList{"decrypt", path("tampered.lockclip"), "-o", path("out")} << good << 7
        << "Wrong passphrase or tampered file. Try again or cancel.";
    // Three characters, one below the minimum; the next row has twenty, one above the maximum.
    QTest::newRow("passphrase too short") << QStringList{"encrypt", path("clip.mp4"), "-o", path("out")}
                                          << QByteArray("abc\n") << 3 << "Enter a passphrase of 4–19 characters.";
    QTest::newRow("passphrase too long")
        << QStringList{"decrypt", path("clip.lockclip"), "-o", path("out")} << QByteArray("abcdefghijklmnopqrst\n")
        << 3 << "Enter a passphrase of 4–19 characters.";
    // Decoded with replacement, "caf\xE9-pass" would open what "caf\xE8-pass" made.
    const QString characterRefused =
        QStringLiteral("This passphrase cannot be used: it contains a NUL character or is not valid UTF-8 text.");
    QTest::newRow("passphrase not UTF-8, encrypt") << QStringList{"encrypt", path("clip.mp4"), "-o", path("out")}
                                                   << QByteArray("caf\xE9-pass\n") << 3 << characterRefused;
    QTest::newRow("passphrase not UTF-8, decrypt") << QStringList{"decrypt", path("clip.lockclip"), "-o", path("out")}
                                                   << QByteArray("caf\xE8-pass\n") << 3 << characterRefused;
    // 0xC3 opens a two-byte UTF-8 sequence, but the line ends before the second byte.
    QTest::newRow("passphrase cut in a sequence") << QStringList{"verify", path("clip.lockclip")}
                                                  << QByteArray("correct hors\xC3\n") << 3 << characterRefused;
    // The explicit length of 10 is needed: without it QByteArray would stop at the NUL and the row
    // would test the valid passphrase "abcd" instead.
    QTest::newRow("passphrase with NUL") << QStringList{"encrypt", path("clip.mp4"), "-o", path("out")}
                                         << QByteArray("abcd\0efgh\n", 10) << 3 << characterRefused;
    QTest::newRow("no passphrase at all") << QStringList{"encrypt", path("clip.mp4"), "-o", path("out")}
                                          << QByteArray() << 3 << "Enter a passphrase of 4–19 characters.";
    // Status 9 is for another file that already exists and 10, in the next row, for the source
    // itself. The message is the same, so only the status tells them apart.
    QTest::newRow("existing output") << QStringList{"encrypt", path("clip.mp4"), "-o", path("wrong.txt")} << good
                                     << 9 << "The output already exists or is the source file. Choose another path.";
    QTest::newRow("output onto the source")
        << QStringList{"decrypt", path("clip.lockclip"), "-o", path("clip.lockclip")} << good << 10
        << "The output already exists or is the source file. Choose another path.";
    QTest::newRow("not a container") << QStringList{"info", path("clip.mp4")} << QByteArray() << 5
                                     << "Unsupported encrypted format, incomplete file or invalid length.";
    QTest::newRow("missing source") << QStringList{"encrypt", path("missing.mp4"), "-o", path("out")} << good << 4
                                    << "Cannot read the source file. Check that it exists and is accessible.";
    QTest::newRow("a FIFO is no source")
        << QStringList{"encrypt", path("nowriter.fifo"), "-o", path("out")} << good << 4
        << "Cannot read the source file. Check that it exists and is accessible. (Not a regular file)";
    QTest::newRow("a FIFO is no container") << QStringList{"info", path("nowriter.fifo")} << QByteArray() << 4
        << "Cannot read the source file. Check that it exists and is accessible. (Not a regular file)";
    // A valid passphrase waits on standard input, and the run must still fail: a missing
    // passphrase file does not make the tool fall back to it.
    QTest::newRow("passphrase file missing")
        << QStringList{"verify", path("clip.lockclip"), "--passphrase-file", path("missing.txt")} << good << 2
        << "cannot read the passphrase";
    QTest::newRow("passphrase on the command line")
        << QStringList{"decrypt", path("clip.lockclip"), "--passphrase", "correct horse"} << good << 2
        << "unknown option or missing value: --passphrase";
    QTest::newRow("verify refuses -o") << QStringList{"verify", path("clip.lockclip"), "-o", path("out")} << good << 2
                                       << "-o needs a path and applies to encrypt and decrypt only";
    QTest::newRow("info refuses -o") << QStringList{"info", path("clip.lockclip"), "-o", path("out")} << QByteArray()
                                     << 2 << "-o needs a path and applies to encrypt and decrypt only";
    QTest::newRow("unknown command") << QStringList{"shred", path("clip.mp4")} << QByteArray() << 2
                                     << "expected one of the commands encrypt, decrypt, verify, info";
}

void TestCli::failures()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, message);

    // Taken before the run, so the comparison after it also catches a partial or temporary file
    // left in the folder.
    const QStringList before = entries(shared.path());
    // wrong.txt is the target of the "existing output" row. The listing shows names only, so its
    // bytes are compared separately.
    const QByteArray existing = readFile(path("wrong.txt"));
    const Run run = runTool(arguments, input);
    QCOMPARE(run.code, code);
    // Only part of standard error is matched, so a row may give the start of a longer message, as
    // "missing source" does.
    QVERIFY2(run.err.contains("cinevault-crypt: " + message), qPrintable(run.err));
    // Standard output carries results alone, so a script that captures it gets nothing from a
    // failed run.
    QCOMPARE(run.out, QString());
    // Nothing is written, nothing is overwritten.
    QCOMPARE(entries(shared.path()), before);
    QCOMPARE(readFile(path("wrong.txt")), existing);
}

void TestCli::interruptLeavesNoOutput()
{
    QTemporaryDir dir;
    // Sparse, so it costs no disk, but far too large to finish before the
    // signal lands once the output has started to grow.
    QFile source(dir.filePath("big.bin"));
    // 1 << 30 is 1 GiB, or 1024 chunks. resize() extends the file without writing data.
    QVERIFY(source.open(QIODevice::WriteOnly) && source.resize(qint64(1) << 30));
    source.close();
    QVERIFY(writeFile(dir.filePath("pass.txt"), passphrase.toUtf8()));

    QProcess process;
    process.start(QStringLiteral(CINEVAULT_CRYPT), {"encrypt", dir.filePath("big.bin"), "-o", dir.filePath("big.lockclip"),
                                                    "--passphrase-file", dir.filePath("pass.txt")});
    QVERIFY(process.waitForStarted());
    // The output may be an unnamed temporary file, so watch what the process
    // has written instead: a few chunks means the job is under way.
    const QString io = QStringLiteral("/proc/%1/io").arg(process.processId());
    auto bytesWritten = [&io] {
        QFile file(io);
        // An unreadable file counts as no progress, so the polling below goes on until its time
        // limit instead of failing at once.
        if (!file.open(QIODevice::ReadOnly))
            return qint64(0);
        for (const QByteArray &line : file.readAll().split('\n')) {
            // "wchar:" is six characters long, so mid(6) leaves the number with its leading space,
            // which trimmed() removes.
            if (line.startsWith("wchar:"))
                return line.mid(6).trimmed().toLongLong();
        }
        return qint64(0);
    };
    // More than 3 MiB written out of 1 GiB puts the signal in the middle of the job, after output
    // has begun and well before its end.
    QTRY_VERIFY_WITH_TIMEOUT(bytesWritten() > 3 * 1048576, 60000);
    interruptAndExpectCancelled(process, SIGINT);
    // A failed check in the helper returns from the helper only, so the caller has to ask whether
    // the test has already failed.
    if (QTest::currentTestFailed())
        return;
    // Neither a partial container nor a temporary file may remain after the cancellation.
    QCOMPARE(entries(dir.path()), QStringList({"big.bin", "pass.txt"}));
}

// Encrypting asks for the passphrase twice and decrypting once, which is why typed holds two
// entries or one. The estimate is expected only when a new passphrase is typed and --quiet is
// absent. A row's arguments must contain -o followed by a path, because the test looks up the
// output there.
void TestCli::strengthOnTheTerminal_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QList<QByteArray>>("typed");
    QTest::addColumn<QString>("estimate"); // empty: none may appear
    const QStringList encrypt{"encrypt", path("clip.mp4"), "-o"};
    QTest::newRow("weak, typed") << encrypt + QStringList{path("weak.lockclip")}
                                 << QList<QByteArray>{"sunshine", "sunshine"}
                                 << "Weak: one GPU would guess it in less than a minute.";
    QTest::newRow("strong, typed") << encrypt + QStringList{path("strong.lockclip")}
                                   << QList<QByteArray>{"x7#Qm9!vLp2$Rt", "x7#Qm9!vLp2$Rt"}
                                   << "Strong: one GPU would guess it in centuries.";
    QTest::newRow("typed, quiet") << encrypt + QStringList{path("quiet.lockclip"), "--quiet"}
                                  << QList<QByteArray>{"sunshine", "sunshine"} << "";
    QTest::newRow("passphrase file") << encrypt + QStringList{path("file.lockclip"), "--passphrase-file",
                                                              path("pass.txt")}
                                     << QList<QByteArray>{} << "";
    QTest::newRow("decrypt, typed") << QStringList{"decrypt", path("clip.lockclip"), "-o", path("plain.out")}
                                    << QList<QByteArray>{passphrase.toUtf8()} << "";
}

void TestCli::strengthOnTheTerminal()
{
    QFETCH(QStringList, arguments);
    QFETCH(QList<QByteArray>, typed);
    QFETCH(QString, estimate);
    const QString output = arguments.at(arguments.indexOf("-o") + 1);
    const TerminalRun run = runOnTerminal(arguments, typed);
    const QString terminal = QString::fromUtf8(run.terminal);
    QCOMPARE(run.code, 0);
    QCOMPARE(QString::fromUtf8(run.out), output + "\n");
    if (estimate.isEmpty())
        QVERIFY2(!terminal.contains("one GPU"), qPrintable(terminal));
    else
        QVERIFY2(terminal.contains(estimate + "\r\n"), qPrintable(terminal));
    // What was typed never shows.
    for (const QByteArray &answer : typed)
        QVERIFY(!run.terminal.contains(answer));
    // The output lies in the shared folder and has to go before other tests list it. A successful
    // removal also proves that the file was made.
    QVERIFY(QFile::remove(output));
}

void TestCli::terminalEntriesCompareAsTyped_data()
{
    QTest::addColumn<QList<QByteArray>>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // 0xC3 0xA9 is valid UTF-8 for an accented e, so characters outside ASCII are accepted when
    // both entries agree byte for byte.
    QTest::newRow("same bytes") << QList<QByteArray>{"caf\xC3\xA9-pass", "caf\xC3\xA9-pass"} << 0 << "";
    // Both would decode to "caf\uFFFD-pass": refused before any repeat.
    QTest::newRow("not UTF-8") << QList<QByteArray>{"caf\xE9-pass", "caf\xE8-pass"} << 3
                               << "This passphrase cannot be used: it contains a NUL character or is not valid UTF-8 text.";
    // Decoding drops a leading byte-order mark: the same text, other bytes.
    QTest::newRow("bytes differ, text alike") << QList<QByteArray>{"\xEF\xBB\xBFsecret-pass", "secret-pass"} << 2
                                              << "The passwords do not match.";
}

void TestCli::terminalEntriesCompareAsTyped()
{
    QFETCH(QList<QByteArray>, typed);
    QFETCH(int, code);
    QFETCH(QString, message);
    QTemporaryDir out;
    const QString output = out.filePath("clip.lockclip");
    const TerminalRun run = runOnTerminal({"encrypt", path("clip.mp4"), "-o", output, "--quiet"}, typed);
    QCOMPARE(run.code, code);
    // The output folder is new for each row, so a file there can only come from this run: a
    // refused or mismatched passphrase must leave none.
    QCOMPARE(QFileInfo::exists(output), code == 0);
    const QString terminal = QString::fromUtf8(run.terminal);
    // The successful row has an empty message, which any text contains, so there the other checks
    // decide.
    QVERIFY2(terminal.contains(message), qPrintable(terminal));
    // Status 3 means the first entry was refused, so no second prompt may appear. With 0 and 2 it
    // must, which also shows that --quiet does not silence the prompts.
    QCOMPARE(terminal.contains("Repeat passphrase: "), code != 3);
}

void TestCli::hostileStoredNames_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QStringList>("outputs"); // of successive decrypts without -o

    // Qt reads a path that starts with a colon as a built-in resource, so such a name must still
    // reach the real folder. The second decrypt finds the name taken and adds -1.
    QTest::newRow("colon") << QByteArray(":victim") << QStringList{":victim", ":victim-1"};
    QTest::newRow("colon after a folder") << QByteArray("sub/:x") << QStringList{":x"};
    // Backslashes separate folders here just as slashes do, so only the last part of the name is
    // kept.
    QTest::newRow("backslash folders") << QByteArray("..\\..\\evil.mp4") << QStringList{"evil.mp4"};
    QTest::newRow("drive letter") << QByteArray("C:evil.mp4") << QStringList{"evil.mp4"};
    // Without its dot the file is not hidden; the next row drops the leading dash, so that the
    // name cannot be mistaken for an option.
    QTest::newRow("leading dot") << QByteArray(".profile") << QStringList{"profile"};
    QTest::newRow("leading dash") << QByteArray("-rf") << QStringList{"rf"};
    // The length of 7 keeps the bytes after the NUL, which otherwise would end the array after
    // "a". The NUL becomes an underscore.
    QTest::newRow("NUL") << QByteArray("a\0b.mp4", 7) << QStringList{"a_b.mp4"};
    QTest::newRow("terminal controls and line breaks")
        << QByteArray("line\nbreak\x1b]0;t\a\r.mp4") << QStringList{"line_break_]0;t__.mp4"};
    QTest::newRow("direction override") << QStringLiteral("clip\u202E4pm.exe").toUtf8()
                                        << QStringList{"clip_4pm.exe"};
    QTest::newRow("invisible characters and separators")
        << QStringLiteral("a\uFEFFb\u200Bc\u2028d\u2069.mp4").toUtf8() << QStringList{"a_b_c_d_.mp4"};
    // Nothing is left once the folder parts are gone, so the name is built from the container's
    // own: c.lockclip gives c.decrypted, then c-1.decrypted.
    QTest::newRow("nothing usable") << QByteArray("../..") << QStringList{"c.decrypted", "c-1.decrypted"};
    // The limit is counted in bytes and not in characters: 127 letters of two bytes make 254, and
    // one more would make 256, over the 255 that Linux file systems commonly allow.
    QTest::newRow("512 bytes") << QString(256, QChar(0xE9)).toUtf8() << QStringList{QString(127, QChar(0xE9))};
    // The first name is 250 + 4 = 254 bytes and fits. Adding -1 would make 256, so the stem loses
    // one letter: 249 + 2 + 4 = 255.
    QTest::newRow("254 bytes, twice")
        << QByteArray(250, 'a') + ".mp4" << QStringList{QString(250, u'a') + ".mp4", QString(249, u'a') + "-1.mp4"};
}

void TestCli::hostileStoredNames()
{
    QFETCH(QByteArray, stored);
    QFETCH(QStringList, outputs);

    // The container's folder, and a current folder holding the names a
    // stray output would take.
    QTemporaryDir box;
    QTemporaryDir current;
    // The container is built directly because no real file could carry such names, a slash or a
    // NUL among them. It has no content, so the outputs below have size 0.
    const QString container = fixtures::emptyContainerNamed(stored, box.path(), "c.lockclip", passphrase);
    QVERIFY(!container.isEmpty());
    // Paths are joined to the folder by hand, so that a name starting with a colon does not stand
    // at the front of a path, where Qt would take it for a resource.
    for (const QString &name : outputs + QStringList{":victim", "evil.mp4", "rf"})
        QVERIFY(writeFile(current.path() + '/' + name, "keep me"));
    const QStringList currentBefore = entries(current.path());

    QStringList expectedEntries{"c.lockclip"};
    for (const QString &name : outputs) {
        // The tool runs with current as its working folder, while the output must appear beside
        // the container. Repeating the same command shows how a taken name is numbered.
        const Run run = runTool({"decrypt", container}, passphrase.toUtf8() + "\n", current.path());
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, box.path() + '/' + name + '\n');
        expectedEntries << name;
        expectedEntries.sort();
        QCOMPARE(entries(box.path()), expectedEntries);
        QCOMPARE(QFileInfo(box.path() + '/' + name).size(), 0);
    }
    // Comparing names and contents shows that no output was added to the working folder and no
    // file there was overwritten.
    QCOMPARE(entries(current.path()), currentBefore);
    for (const QString &name : currentBefore)
        QCOMPARE(readFile(current.path() + '/' + name), QByteArray("keep me"));
}

// A printed value with a leading slash stands for a path inside the test's folder, as default
// names are printed in full. A path given with -o is printed just as it was typed.
void TestCli::colonPaths_data()
{
    QTest::addColumn<QStringList>("arguments"); // run in a folder holding :clip.mp4 and :c.lockclip
    QTest::addColumn<QString>("printed");       // relative to that folder unless given as is
    QTest::addColumn<QString>("created");
    QTest::addColumn<bool>("plain");            // the output is :clip.mp4's bytes

    QTest::newRow("encrypt a colon source") << QStringList{"encrypt", ":clip.mp4"} << "/:clip.mp4.lockclip"
                                            << ":clip.mp4.lockclip" << false;
    QTest::newRow("encrypt to a colon -o") << QStringList{"encrypt", ":clip.mp4", "-o", ":name"} << ":name"
                                           << ":name" << false;
    // The stored name is :clip.mp4, which still exists beside the container, so the output becomes
    // :clip-1.mp4.
    QTest::newRow("decrypt a colon container") << QStringList{"decrypt", ":c.lockclip"} << "/:clip-1.mp4"
                                               << ":clip-1.mp4" << true;
    QTest::newRow("decrypt to a colon -o") << QStringList{"decrypt", ":c.lockclip", "-o", ":plain"} << ":plain"
                                           << ":plain" << true;
}

void TestCli::colonPaths()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    QFETCH(QString, created);
    QFETCH(bool, plain);

    QTemporaryDir dir;
    const QString folder = dir.path() + '/';
    const QByteArray bytes = randomBytes(5000);
    QVERIFY(writeFile(folder + ":clip.mp4", bytes));
    const QByteArray line = passphrase.toUtf8() + "\n";
    // The setup uses full paths, so the colon is not at the front; the run under test then uses
    // the bare names from inside the folder.
    QCOMPARE(runTool({"encrypt", folder + ":clip.mp4", "-o", folder + ":c.lockclip", "-q"}, line).code, 0);

    const Run run = runTool(arguments + QStringList{"-q"}, line, dir.path());
    QCOMPARE(run.code, 0);
    QCOMPARE(run.out, (printed.startsWith('/') ? dir.path() + printed : printed) + '\n');
    QStringList expected{":c.lockclip", ":clip.mp4", created};
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
    const QByteArray output = readFile(folder + created);
    // A decrypted output must equal the source; an encrypted one is recognised by its opening
    // marker.
    QVERIFY(plain ? output == bytes : output.startsWith("VCRYPT01"));
}

void TestCli::printedPathsAreEscaped()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/new\nline\x1b[31m";
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(writeFile(folder + "/clip.mp4", randomBytes(100)));
    const Run run = runTool({"encrypt", folder + "/clip.mp4"}, passphrase.toUtf8() + "\n");
    QCOMPARE(run.code, 0);
    // One line for scripts, and nothing the terminal would act on.
    QCOMPARE(run.out.count('\n'), 1);
    QVERIFY(!run.out.contains(QChar(0x1b)));
    // The line break and the escape each become U+FFFD, and the harmless "[31m" stays.
    QCOMPARE(run.out, dir.path() + "/new\uFFFDline\uFFFD[31m/clip.mp4.lockclip\n");
    // Only the printed text is altered: the file itself is created under the folder's real name.
    QVERIFY(QFileInfo::exists(folder + "/clip.mp4.lockclip"));
}

void TestCli::interruptWhileWaitingForPassphrase_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("Ctrl-C") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestCli::interruptWhileWaitingForPassphrase()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("clip.mp4"), randomBytes(100)));
    const QString fifo = dir.filePath("pass.fifo");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcess process;
    process.start(QStringLiteral(CINEVAULT_CRYPT), {"encrypt", dir.filePath("clip.mp4"), "--passphrase-file", fifo});
    QVERIFY(process.waitForStarted());
    // Waiting once the tool holds the FIFO, which no one will ever write.
    const QString descriptors = QStringLiteral("/proc/%1/fd").arg(process.processId());
    // A descriptor appears in /proc/<pid>/fd only once the open has returned, so this shows that
    // the tool has got as far as holding the FIFO. QDir::System is the filter that lists FIFOs,
    // and links to them. The link's target is compared as text with the full path.
    const auto holdsFifo = [&] {
        const QFileInfoList open = QDir(descriptors).entryInfoList(QDir::System | QDir::NoDotAndDotDot);
        return std::any_of(open.begin(), open.end(),
                           [&](const QFileInfo &fd) { return fd.symLinkTarget() == fifo; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(holdsFifo(), 30000);
    interruptAndExpectCancelled(process, signal);
    if (QTest::currentTestFailed())
        return;
    // No container was started before the passphrase arrived, or none was left behind.
    QCOMPARE(entries(dir.path()), QStringList({"clip.mp4", "pass.fifo"}));
}

// The guiless main uses QCoreApplication, so the tests need no display. The .moc include after it
// is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
