// Whole-file encryption, decryption and verification: sizes, names,
// refusals, cancellation and damage, always checking that nothing but a
// complete output appears, durably and readable by the right users only.

#include "containerfixtures.h"
#include "diskpath.h"
#include "outputfile.h"
#include "seams.h"
#include "vcrypt.h"
#include "verify.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace fixtures;

namespace {

using Calls = QList<QPair<qint64, qint64>>;

// The calls a job of this size must make: (0, total), then one per chunk.
Calls expectedCalls(qint64 total)
{
    Calls calls{{0, total}};
    for (qint64 done = 0; done < total;) {
        done = qMin(total, done + MiB);
        calls.append({done, total});
    }
    return calls;
}

// Resource names longer than any Linux file name can be (see tests/CMakeLists.txt).
const QString name512 = QString(256, QChar(0xE9));
const QString name513 = name512 + QLatin1Char('x');

enum class Job { Encrypt, Decrypt };

// How the output gets its name: as here, from an unnamed file; or as on a
// file system without unnamed files, a named temporary one renamed without
// replacing; or, where such a rename is missing too, linked and unlinked.
enum class Publishing { Unnamed, Renamed, Linked };

void publishAs(Publishing way)
{
    vcrypt::seams().noUnnamedFiles = way != Publishing::Unnamed;
    vcrypt::seams().noRenameWithoutReplacing = way == Publishing::Linked;
}

const char *nameOf(Publishing way)
{
    return way == Publishing::Unnamed ? "unnamed" : way == Publishing::Renamed ? "renamed" : "linked";
}

vcrypt::Result run(Job job, const QString &source, const QString &target, const QString &password,
                   Calls *calls = nullptr, const std::function<void(qint64)> &hook = {},
                   const std::atomic<bool> *cancel = nullptr, QString *writtenPath = nullptr)
{
    const vcrypt::Progress progress = [&](qint64 done, qint64 total) {
        if (calls)
            calls->append({done, total});
        if (hook)
            hook(done);
    };
    const vcrypt::Passphrase passphrase(password);
    return job == Job::Encrypt ? vcrypt::encryptFile(source, target, passphrase, progress, cancel, writtenPath)
                               : vcrypt::decryptFile(source, target, passphrase, progress, cancel, writtenPath);
}

// Runs with the current folder set to folder, as a relative path would be meant.
template<typename Body>
auto runIn(const QString &folder, Body body)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    const auto result = body();
    QDir::setCurrent(previous);
    return result;
}

// Runs with files limited to limit bytes, so that writes fail as on a full disk.
template<typename Body>
auto runWithFileSizeLimit(rlim_t limit, Body body)
{
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    const auto result = body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Job)
Q_DECLARE_METATYPE(Publishing)
Q_DECLARE_METATYPE(vcrypt::DurableStep)

class TestFileJobs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void roundTrip_data();
    void roundTrip();
    void nameTooLong();
    void sourceSizeLimit_data();
    void sourceSizeLimit();
    void refusals_data();
    void refusals();
    void cancellation_data();
    void cancellation();
    void sourceGrows();
    void targetAppearsDuringJob_data();
    void targetAppearsDuringJob();
    void publishNeverReplaces_data();
    void publishNeverReplaces();
    void colonTargetsStayOnDisk_data();
    void colonTargetsStayOnDisk();
    void failureKeepsItsCause_data();
    void failureKeepsItsCause();
    void damagedContainer_data();
    void damagedContainer();
    void outputModes_data();
    void outputModes();
    void durableSteps_data();
    void durableSteps();
    void verifyFindsEveryDamagedChunk_data();
    void verifyFindsEveryDamagedChunk();

private:
    QString source(const QString &name) const { return sources.filePath(name); }
    // What a job of the kind reads: the three-chunk file, or its container.
    QString inputOf(Job job) const { return job == Job::Encrypt ? source(QStringLiteral("three.bin")) : container; }

    QTemporaryDir sources;
    std::unique_ptr<QTemporaryDir> work;
    QString container; // three chunks of "three.bin"
};

void TestFileJobs::initTestCase()
{
    QVERIFY(sources.isValid());
    QVERIFY(writeFile(source(QStringLiteral("empty.bin")), {}));
    QVERIFY(writeFile(source(QStringLiteral("one.bin")), pattern(MiB, 1)));
    QVERIFY(writeFile(source(QStringLiteral("onePlus.bin")), pattern(MiB + 1, 2)));
    QVERIFY(writeFile(source(QStringLiteral("three.bin")), pattern(2 * MiB + 4321, 3)));
    // Long enough for the output to be written back in several windows while it grows.
    QVERIFY(writeFile(source(QStringLiteral("long.bin")), pattern(27 * MiB + 12345, 4)));
    container = sealInto(source(QStringLiteral("three.bin")), sources.path(), QStringLiteral("three.lockclip"));
    QVERIFY(!container.isEmpty());
}

void TestFileJobs::init()
{
    work = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid());
}

void TestFileJobs::cleanup()
{
    vcrypt::seams() = {};
}

void TestFileJobs::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << source(QStringLiteral("empty.bin"));
    QTest::newRow("1 MiB") << source(QStringLiteral("one.bin"));
    QTest::newRow("1 MiB + 1") << source(QStringLiteral("onePlus.bin"));
    QTest::newRow("three chunks") << source(QStringLiteral("three.bin"));
    QTest::newRow("28 chunks") << source(QStringLiteral("long.bin"));
    QTest::newRow("512-byte name") << QStringLiteral(":/names/") + name512;
}

void TestFileJobs::roundTrip()
{
    QFETCH(QString, path);
    const QByteArray plaintext = readFile(path);
    const qint64 chunks = (plaintext.size() + MiB - 1) / MiB;
    const QString encrypted = work->filePath(QStringLiteral("out.lockclip"));
    const QString decrypted = work->filePath(QStringLiteral("out.plain"));

    Calls calls;
    const vcrypt::Result sealed = run(Job::Encrypt, path, encrypted, passphrase, &calls);
    QCOMPARE(sealed.errorKey, QString());
    QCOMPARE(calls, expectedCalls(plaintext.size()));
    QCOMPARE(QFileInfo(encrypted).size(), 4096 + plaintext.size() + 16 * chunks);
    QCOMPARE(entries(work->path()), QStringList{QStringLiteral("out.lockclip")});

    const QByteArray header = readFile(encrypted).left(4096);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    QCOMPARE(qFromLittleEndian<quint64>(header.constData() + 24), quint64(plaintext.size()));
    QCOMPARE(qFromLittleEndian<quint64>(header.constData() + 32), quint64(chunks));
    QCOMPARE(qFromLittleEndian<quint32>(header.constData() + 60), quint32(name.size()));
    QCOMPARE(header.mid(64, name.size()), name);

    calls.clear();
    const vcrypt::Result opened = run(Job::Decrypt, encrypted, decrypted, passphrase, &calls);
    QCOMPARE(opened.errorKey, QString());
    QCOMPARE(calls, expectedCalls(plaintext.size()));
    QVERIFY(readFile(decrypted) == plaintext);
    QCOMPARE(entries(work->path()), (QStringList{QStringLiteral("out.lockclip"), QStringLiteral("out.plain")}));
}

void TestFileJobs::nameTooLong()
{
    // 257 characters: within the limit if characters were counted instead of bytes.
    const QString target = work->filePath(QStringLiteral("out.lockclip"));
    Calls calls;
    QCOMPARE(run(Job::Encrypt, QStringLiteral(":/names/") + name513, target, passphrase, &calls).errorKey,
             QStringLiteral("error.name"));
    QVERIFY(calls.isEmpty());
    QVERIFY(entries(work->path()).isEmpty());
}

void TestFileJobs::sourceSizeLimit_data()
{
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("errorKey");

    // The largest source that fits gets past the size check to the first
    // progress call, where the test cancels it; one byte more is refused
    // before any work.
    QTest::newRow("largest that fits") << largestPlaintext << "error.cancelled";
    QTest::newRow("one byte more") << largestPlaintext + 1 << "error.format";
}

void TestFileJobs::sourceSizeLimit()
{
    QFETCH(quint64, size);
    QFETCH(QString, errorKey);

    const QTemporaryDir sparse(sparseFolderTemplate);
    QVERIFY(sparse.isValid());
    const QString huge = sparse.filePath(QStringLiteral("huge.bin"));
    QVERIFY(writeSparse(huge, {}, qint64(size)));
    std::atomic<bool> cancel{false};
    Calls calls;
    const auto stop = [&cancel](qint64) { cancel = true; };
    const QString target = work->filePath(QStringLiteral("out.lockclip"));
    QCOMPARE(run(Job::Encrypt, huge, target, passphrase, &calls, stop, &cancel).errorKey, errorKey);
    QCOMPARE(calls, (errorKey == QLatin1String("error.cancelled") ? Calls{{0, qint64(size)}} : Calls{}));
    QVERIFY(entries(work->path()).isEmpty());
}

void TestFileJobs::refusals_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("sourceName"); // in the sources folder
    QTest::addColumn<QString>("target");     // in the work folder; see refusals()
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<bool>("hasDetail");

    const QString plain = QStringLiteral("three.bin");
    const QString sealed = QStringLiteral("three.lockclip");
    const QString bad = QStringLiteral("abc");
    for (const Job job : {Job::Encrypt, Job::Decrypt}) {
        const QString src = job == Job::Encrypt ? plain : sealed;
        const char *j = job == Job::Encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s: existing file", j) << job << src << "existing" << passphrase << "error.exists" << false;
        QTest::addRow("%s: dangling link", j) << job << src << "dangling" << passphrase << "error.exists" << false;
        QTest::addRow("%s: onto itself", j) << job << src << "source" << passphrase << "error.samePath" << false;
        QTest::addRow("%s: onto itself, other spelling", j)
            << job << src << "source/." << passphrase << "error.samePath" << false;
        QTest::addRow("%s: link to the source", j) << job << src << "link" << passphrase << "error.samePath" << false;
        QTest::addRow("%s: missing source", j) << job << "missing" << "out" << passphrase << "error.read" << true;
        QTest::addRow("%s: missing folder", j) << job << src << "missing/out" << passphrase << "error.write" << true;
        QTest::addRow("%s: bad passphrase", j) << job << src << "out" << bad << "error.password" << false;
    }
    QTest::newRow("encrypt checks the passphrase before the target")
        << Job::Encrypt << plain << "existing" << bad << "error.password" << false;
    QTest::newRow("decrypt checks the target before the passphrase")
        << Job::Decrypt << sealed << "existing" << bad << "error.exists" << false;
    QTest::newRow("decrypt: not a container") << Job::Decrypt << plain << "out" << passphrase << "error.format" << false;
    QTest::newRow("decrypt: wrong passphrase")
        << Job::Decrypt << sealed << "out" << QStringLiteral("not the passphrase") << "error.auth" << false;
}

void TestFileJobs::refusals()
{
    QFETCH(Job, job);
    QFETCH(QString, sourceName);
    QFETCH(QString, target);
    QFETCH(QString, password);
    QFETCH(QString, errorKey);
    QFETCH(bool, hasDetail);

    // Targets are set up in the work folder; "source" stands for the source itself,
    // "link" for a symbolic link to it.
    const QString sourcePath = source(sourceName);
    const QString existing = work->filePath(QStringLiteral("existing"));
    QVERIFY(writeFile(existing, "keep me"));
    QVERIFY(QFile::link(work->filePath(QStringLiteral("nowhere")), work->filePath(QStringLiteral("dangling"))));
    QVERIFY(QFile::link(sourcePath, work->filePath(QStringLiteral("link"))));
    QString targetPath = work->filePath(target);
    if (target.startsWith(QLatin1String("source")))
        targetPath = QFileInfo(sourcePath).absolutePath() + QStringLiteral("/./") + sourceName;
    if (target == QLatin1String("source"))
        targetPath = sourcePath;
    const QStringList before = entries(work->path());
    const QByteArray sourceBytes = readFile(sourcePath);

    Calls calls;
    const vcrypt::Result result = run(job, sourcePath, targetPath, password, &calls);
    QCOMPARE(result.errorKey, errorKey);
    QCOMPARE(!result.detail.isEmpty(), hasDetail);
    QCOMPARE(entries(work->path()), before);
    QCOMPARE(readFile(existing), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(work->filePath(QStringLiteral("nowhere"))));
    QVERIFY(readFile(sourcePath) == sourceBytes);
    // Refusals come before any progress, except encryption's output failure,
    // which follows the key derivation.
    if (errorKey != QLatin1String("error.write") || job == Job::Decrypt)
        QVERIFY(calls.isEmpty());
}

void TestFileJobs::cancellation_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<int>("cancelAt"); // progress call that sets the flag; -1: set from the start
    QTest::addColumn<int>("calls");     // progress calls seen in all

    for (const Job job : {Job::Encrypt, Job::Decrypt}) {
        const char *j = job == Job::Encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s: before the start", j) << job << -1 << 0;
        QTest::addRow("%s: after the first chunk", j) << job << 1 << 2;
        QTest::addRow("%s: after the last chunk", j) << job << 3 << 4;
    }
}

void TestFileJobs::cancellation()
{
    QFETCH(Job, job);
    QFETCH(int, cancelAt);
    QFETCH(int, calls);

    std::atomic<bool> cancel{cancelAt < 0};
    Calls seen;
    const QString from = inputOf(job);
    const auto hook = [&](qint64) {
        if (seen.size() - 1 == cancelAt)
            cancel = true;
    };
    const vcrypt::Result result = run(job, from, work->filePath(QStringLiteral("out")), passphrase, &seen, hook, &cancel);
    QCOMPARE(result.errorKey, QStringLiteral("error.cancelled"));
    QCOMPARE(seen.size(), calls);
    QVERIFY(entries(work->path()).isEmpty());
}

void TestFileJobs::sourceGrows()
{
    const QString grower = work->filePath(QStringLiteral("growing.bin"));
    QVERIFY(writeFile(grower, pattern(MiB + 10, 5)));
    const QString target = work->filePath(QStringLiteral("out.lockclip"));
    const auto append = [&](qint64 done) {
        if (done == MiB) {
            QFile file(grower);
            QVERIFY(file.open(QIODevice::Append));
            file.write("more");
        }
    };
    QCOMPARE(run(Job::Encrypt, grower, target, passphrase, nullptr, append).errorKey, QStringLiteral("error.changed"));
    QCOMPARE(entries(work->path()), QStringList{QStringLiteral("growing.bin")});
}

void TestFileJobs::targetAppearsDuringJob_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<bool>("ourName"); // a default name, numbered when taken
    QTest::addColumn<Publishing>("publishing");
    QTest::newRow("encrypt") << Job::Encrypt << false << Publishing::Unnamed;
    QTest::newRow("decrypt") << Job::Decrypt << false << Publishing::Unnamed;
    QTest::newRow("encrypt, default name") << Job::Encrypt << true << Publishing::Unnamed;
    QTest::newRow("decrypt, default name") << Job::Decrypt << true << Publishing::Unnamed;
    for (const Publishing way : {Publishing::Renamed, Publishing::Linked}) {
        QTest::addRow("encrypt, %s temporary", nameOf(way)) << Job::Encrypt << false << way;
        QTest::addRow("decrypt, %s temporary", nameOf(way)) << Job::Decrypt << false << way;
        QTest::addRow("decrypt, default name, %s temporary", nameOf(way)) << Job::Decrypt << true << way;
    }
}

void TestFileJobs::targetAppearsDuringJob()
{
    QFETCH(Job, job);
    QFETCH(bool, ourName);
    QFETCH(Publishing, publishing);
    publishAs(publishing);
    const QString from = inputOf(job);
    const QString target = work->filePath(QStringLiteral("out"));
    const auto intrude = [&](qint64 done) {
        if (done > 0 && !QFileInfo::exists(target))
            QVERIFY(writeFile(target, "someone else's"));
    };
    QString written;
    const vcrypt::Result result = run(job, from, target, passphrase, nullptr, intrude, nullptr, ourName ? &written : nullptr);
    QCOMPARE(readFile(target), QByteArray("someone else's"));
    if (!ourName) {
        QCOMPARE(result.errorKey, QStringLiteral("error.exists"));
        QCOMPARE(entries(work->path()), QStringList{QStringLiteral("out")});
        return;
    }
    QCOMPARE(result.errorKey, QString());
    QCOMPARE(written, work->filePath(QStringLiteral("out-1")));
    QCOMPARE(entries(work->path()), (QStringList{QStringLiteral("out"), QStringLiteral("out-1")}));
    if (job == Job::Decrypt)
        QVERIFY(readFile(written) == readFile(source(QStringLiteral("three.bin"))));
}

void TestFileJobs::publishNeverReplaces_data()
{
    QTest::addColumn<bool>("renumber");
    QTest::addColumn<QStringList>("files");    // appear while the output is written
    QTest::addColumn<QStringList>("dangling"); // dangling links that appear meanwhile
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<QString>("written");

    QTest::newRow("free") << false << QStringList() << QStringList() << "" << "out.bin";
    QTest::newRow("file appeared") << false << QStringList{"out.bin"} << QStringList() << "error.exists" << "";
    QTest::newRow("dangling link appeared") << false << QStringList() << QStringList{"out.bin"} << "error.exists"
                                            << "";
    QTest::newRow("default name, file appeared") << true << QStringList{"out.bin"} << QStringList() << ""
                                                 << "out-1.bin";
    QTest::newRow("default name, numbered ones taken too")
        << true << QStringList{"out.bin"} << QStringList{"out-1.bin"} << "" << "out-2.bin";
}

void TestFileJobs::publishNeverReplaces()
{
    QFETCH(bool, renumber);
    QFETCH(QStringList, files);
    QFETCH(QStringList, dangling);
    QFETCH(QString, errorKey);
    QFETCH(QString, written);

    vcrypt::OutputFile output(work->filePath(QStringLiteral("out.bin")));
    QVERIFY2(output.open(), qPrintable(output.errorString()));
    QVERIFY(output.handle() >= 0);
    QCOMPARE(output.write(QByteArray("finished output")), qint64(15));
    // Nothing shows under any name until the output is published.
    QVERIFY(entries(work->path()).isEmpty());
    for (const QString &name : files)
        QVERIFY(writeFile(work->filePath(name), "someone else's"));
    for (const QString &name : dangling)
        QVERIFY(QFile::link(work->filePath(QStringLiteral("nowhere")), work->filePath(name)));

    const vcrypt::Result result =
        output.publish(renumber ? vcrypt::OutputFile::WhenTaken::Renumber : vcrypt::OutputFile::WhenTaken::Refuse);
    QCOMPARE(result.errorKey, errorKey);
    for (const QString &name : files)
        QCOMPARE(readFile(work->filePath(name)), QByteArray("someone else's"));
    QVERIFY(!QFileInfo::exists(work->filePath(QStringLiteral("nowhere"))));
    QStringList expected = files + dangling;
    if (!written.isEmpty()) {
        QCOMPARE(output.path(), work->filePath(written));
        QCOMPARE(readFile(output.path()), QByteArray("finished output"));
        expected << written;
    }
    expected.sort();
    QCOMPARE(entries(work->path()), expected);
}

void TestFileJobs::colonTargetsStayOnDisk_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<QString>("target"); // relative to the work folder
    QTest::addColumn<QString>("errorKey");

    for (const Job job : {Job::Encrypt, Job::Decrypt}) {
        const char *j = job == Job::Encrypt ? "encrypt" : "decrypt";
        QTest::addRow("%s: new", j) << job << ":new" << "";
        QTest::addRow("%s: existing", j) << job << ":existing" << "error.exists";
        QTest::addRow("%s: in a folder", j) << job << ":sub/:new" << "";
    }
}

void TestFileJobs::colonTargetsStayOnDisk()
{
    QFETCH(Job, job);
    QFETCH(QString, target);
    QFETCH(QString, errorKey);

    // Built by hand: QDir would read these names as resource paths.
    const QString folder = work->path() + QLatin1Char('/');
    QVERIFY(writeFile(folder + QStringLiteral(":existing"), "keep me"));
    QVERIFY(QDir().mkdir(folder + QStringLiteral(":sub")));
    const QString from = inputOf(job);
    const vcrypt::Result result = runIn(work->path(), [&] { return run(job, from, target, passphrase); });
    QCOMPARE(result.errorKey, errorKey);
    QCOMPARE(readFile(folder + QStringLiteral(":existing")), QByteArray("keep me"));
    if (!errorKey.isEmpty())
        return;
    const QByteArray output = readFile(folder + target);
    if (job == Job::Decrypt)
        QVERIFY(output == readFile(source(QStringLiteral("three.bin"))));
    else
        QVERIFY(output.startsWith("VCRYPT01"));
}

void TestFileJobs::failureKeepsItsCause_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<bool>("fullDisk"); // else the input shrinks after the first chunk
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<QString>("detail");

    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    QTest::newRow("encrypt: source shrinks") << Job::Encrypt << false << "error.read" << "Unexpected end of file";
    QTest::newRow("decrypt: container shrinks") << Job::Decrypt << false << "error.read" << "Unexpected end of file";
    QTest::newRow("encrypt: no room") << Job::Encrypt << true << "error.write" << tooLarge;
    QTest::newRow("decrypt: no room") << Job::Decrypt << true << "error.write" << tooLarge;
}

void TestFileJobs::failureKeepsItsCause()
{
    QFETCH(Job, job);
    QFETCH(bool, fullDisk);
    QFETCH(QString, errorKey);
    QFETCH(QString, detail);

    const QString input = copyInto(inputOf(job), work->path());
    const auto shrink = [&](qint64 done) {
        if (!fullDisk && done == MiB)
            QVERIFY(QFile::resize(input, recordOffset(1) + 100));
    };
    const QString target = work->filePath(QStringLiteral("out"));
    const vcrypt::Result result = runWithFileSizeLimit(fullDisk ? 2 * MiB : RLIM_INFINITY, [&] {
        return run(job, input, target, passphrase, nullptr, shrink);
    });
    QCOMPARE(result.errorKey, errorKey);
    QCOMPARE(result.detail, detail);
    QCOMPARE(entries(work->path()), QStringList{QFileInfo(input).fileName()});
}

void TestFileJobs::damagedContainer_data()
{
    QTest::addColumn<qint64>("flipAt");   // byte of the container to alter
    QTest::addColumn<QString>("errorKey");
    QTest::addColumn<int>("calls");       // progress calls before the failure

    QTest::newRow("last chunk's tag") << qint64(recordOffset(2) + 4321 + 15) << "error.auth" << 3;
    QTest::newRow("first chunk") << qint64(recordOffset(0) + 7) << "error.auth" << 1;
}

void TestFileJobs::damagedContainer()
{
    QFETCH(qint64, flipAt);
    QFETCH(QString, errorKey);
    QFETCH(int, calls);

    const QString damaged = copyInto(container, work->path());
    QVERIFY(flipByte(damaged, flipAt));
    Calls seen;
    QCOMPARE(run(Job::Decrypt, damaged, work->filePath(QStringLiteral("out")), passphrase, &seen).errorKey, errorKey);
    QCOMPARE(seen.size(), calls);
    QCOMPARE(entries(work->path()), QStringList{QStringLiteral("three.lockclip")});
}

void TestFileJobs::outputModes_data()
{
    QTest::addColumn<Job>("job");
    QTest::addColumn<Publishing>("publishing");
    QTest::addColumn<bool>("ourName");
    QTest::addColumn<int>("mode"); // under umask 022

    // Plaintext is for its owner alone; a container, made to be passed on,
    // gets what the umask leaves, as any new file does.
    for (const Publishing way : {Publishing::Unnamed, Publishing::Renamed, Publishing::Linked}) {
        QTest::addRow("decrypt, %s", nameOf(way)) << Job::Decrypt << way << false << 0600;
        QTest::addRow("encrypt, %s", nameOf(way)) << Job::Encrypt << way << false << 0644;
    }
    QTest::newRow("decrypt, default name") << Job::Decrypt << Publishing::Unnamed << true << 0600;
}

void TestFileJobs::outputModes()
{
    QFETCH(Job, job);
    QFETCH(Publishing, publishing);
    QFETCH(bool, ourName);
    QFETCH(int, mode);

    publishAs(publishing);
    const QString target = work->filePath(QStringLiteral("out"));
    QString written;
    const mode_t previous = ::umask(022);
    const vcrypt::Result result =
        run(job, inputOf(job), target, passphrase, nullptr, {}, nullptr, ourName ? &written : nullptr);
    ::umask(previous);
    QCOMPARE(result.errorKey, QString());
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), mode);
}

void TestFileJobs::durableSteps_data()
{
    QTest::addColumn<Publishing>("publishing");
    QTest::addColumn<bool>("taken"); // the name is taken, so a default name moves on to out-1

    for (const Publishing way : {Publishing::Unnamed, Publishing::Renamed, Publishing::Linked}) {
        QTest::addRow("%s", nameOf(way)) << way << false;
        QTest::addRow("%s, numbered default name", nameOf(way)) << way << true;
    }
}

void TestFileJobs::durableSteps()
{
    QFETCH(Publishing, publishing);
    QFETCH(bool, taken);

    publishAs(publishing);
    const QString target = work->filePath(QStringLiteral("out"));
    if (taken)
        QVERIFY(writeFile(target, "someone else's"));
    const QString output = work->filePath(QLatin1String(taken ? "out-1" : "out"));
    // Each step, and whether the output's name was there when it was taken.
    using Steps = QList<QPair<vcrypt::DurableStep, bool>>;
    Steps steps;
    vcrypt::seams().durableStep = [&](vcrypt::DurableStep step) { steps.append({step, vcrypt::pathTaken(output)}); };
    QString written;
    QCOMPARE(run(Job::Decrypt, container, target, passphrase, nullptr, {}, nullptr, taken ? &written : nullptr).errorKey,
             QString());
    // The data is on the disk before the name appears, and the folder
    // holding the name before the job reports success.
    const Steps expected{{vcrypt::DurableStep::DataSynced, false},
                         {vcrypt::DurableStep::Named, true},
                         {vcrypt::DurableStep::FolderSynced, true}};
    QCOMPARE(steps, expected);
    QVERIFY(readFile(output) == readFile(source(QStringLiteral("three.bin"))));
}

void TestFileJobs::verifyFindsEveryDamagedChunk_data()
{
    QTest::addColumn<QList<int>>("damaged");
    QTest::newRow("intact") << QList<int>{};
    QTest::newRow("middle chunk") << QList<int>{1};
    QTest::newRow("first and last chunks") << QList<int>{0, 2};
}

void TestFileJobs::verifyFindsEveryDamagedChunk()
{
    QFETCH(QList<int>, damaged);

    const QString checked = copyInto(container, work->path());
    QList<quint64> expected;
    for (const int chunk : damaged) {
        QVERIFY(flipByte(checked, recordOffset(chunk) + 77));
        expected.append(quint64(chunk));
    }
    Calls calls;
    QList<quint64> failed;
    vcrypt::VerifyReport report;
    const vcrypt::Result result = vcrypt::verifyFile(
        checked, vcrypt::Passphrase(passphrase), [&](qint64 done, qint64 total) { calls.append({done, total}); },
        nullptr,
        [&](quint64 index, const vcrypt::Result &failure) {
            QCOMPARE(failure.errorKey, QStringLiteral("error.auth"));
            failed.append(index);
        },
        report);
    QCOMPARE(result.errorKey, damaged.isEmpty() ? QString() : QStringLiteral("error.auth"));
    QCOMPARE(failed, expected);
    QCOMPARE(report.damaged, quint64(damaged.size()));
    QCOMPARE(report.chunkCount, quint64(3));
    const qint64 size = readFile(source(QStringLiteral("three.bin"))).size();
    QCOMPARE(report.size, quint64(size));
    // Every chunk is checked, after a damaged one too, and nothing is written.
    QCOMPARE(calls, expectedCalls(size));
    QCOMPARE(entries(work->path()), QStringList{QStringLiteral("three.lockclip")});
}

QTEST_GUILESS_MAIN(TestFileJobs)
#include "tst_filejobs.moc"
