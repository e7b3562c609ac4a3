// Throughput and memory of the container code against the limits of this
// machine, measured in one run on a generated file:
//   cinevault-bench [SIZE_MIB]   (default 512)
#include "childrun.h"
#include "encrypteddevice.h"
#include "primitives.h"
#include "vcrypt.h"
#include "verify.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr qint64 MiB = 1048576;
constexpr qint64 devicePiece = 64 * 1024;
constexpr qint64 smallFileMiB = 16;
constexpr int randomReads = 64;
constexpr int deviceRounds = 5;
// The machine is shared: every figure is the best of a few runs, but for
// the device's sequential reads, which are medians of rounds alternating
// with their limit.
constexpr int runs = 3;
constexpr double jobTarget = 0.8;
constexpr double deviceTarget = 0.85;
const vcrypt::Passphrase passphrase(QStringLiteral("bench passphrase"));

// Wall time, or the processor time of the calling thread. Work that only
// computes and copies in memory (the cipher, reads from the page cache, the
// device) is timed by the latter, so that the ratios between such figures
// hold when other programs take turns on the processors.
class Stopwatch
{
public:
    enum Clock { Wall, ThreadCpu };
    explicit Stopwatch(Clock clock = Wall)
        : clock(clock == Wall ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID)
        , start(now())
    {
    }
    double seconds() const { return now() - start; }

private:
    double now() const
    {
        timespec time = {};
        clock_gettime(clock, &time);
        return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
    }

    clockid_t clock;
    double start;
};

double megabytesPerSecond(qint64 bytes, double seconds)
{
    return double(bytes) / 1e6 / seconds;
}

template<typename Measure>
double bestOf(Measure measure)
{
    double best = 0;
    for (int run = 0; run < runs; ++run)
        best = std::max(best, measure());
    return best;
}

// The rate of two stages done one after the other on the same bytes.
double serial(double first, double second)
{
    return 1.0 / (1.0 / first + 1.0 / second);
}

bool generate(const QString &path, qint64 sizeMiB)
{
    QByteArray piece(MiB, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(piece.data()), int(piece.size())) != 1)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 i = 0; i < sizeMiB; ++i) {
        std::memcpy(piece.data(), &i, sizeof i); // no two pieces alike
        if (file.write(piece) != piece.size())
            return false;
    }
    return true;
}

// A: one AES-256-GCM sealing per 1 MiB buffer, with 40 bytes of additional
// data, through the operation the container seals its chunks with.
double measureCipher(qint64 bytes)
{
    const vcrypt::Key key;
    const QByteArray iv(vcrypt::nonceSize, '\0');
    const QByteArray aad(40, '\0');
    const QByteArray input(MiB, '\x5a');
    QByteArray output;
    QByteArray tag;
    const auto seal = [&] { vcrypt::crypt(true, key, iv, aad, input, output, tag); };
    seal();
    const Stopwatch watch(Stopwatch::ThreadCpu);
    for (qint64 done = 0; done < bytes; done += MiB)
        seal();
    return megabytesPerSecond(bytes, watch.seconds());
}

// R: a file read with QFile in 1 MiB pieces.
double measureRead(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QByteArray piece(MiB, Qt::Uninitialized);
    const Stopwatch watch(Stopwatch::ThreadCpu);
    qint64 total = 0;
    for (qint64 got; (got = file.read(piece.data(), MiB)) > 0;)
        total += got;
    return megabytesPerSecond(total, watch.seconds());
}

// D: the durable write. 1 MiB pieces from memory into a new file, then
// fdatasync: what a job must at least spend to leave its output on the disk.
double measureDurableWrite(const QString &target, qint64 bytes)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 0;
    QByteArray piece(MiB, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(piece.data()), int(piece.size())) != 1)
        return 0;
    const Stopwatch watch;
    for (qint64 done = 0; done < bytes; done += MiB) {
        if (out.write(piece) != piece.size())
            return 0;
    }
    if (fdatasync(out.handle()) != 0)
        return 0;
    out.close();
    const double seconds = watch.seconds();
    QFile::remove(target);
    return megabytesPerSecond(bytes, seconds);
}

// Seconds of the key derivation, the container's own (true) or OpenSSL's
// PBKDF2 on the same input, which shows what its low-level path still gains.
double measureDerivation(bool own)
{
    const QByteArray salt(vcrypt::saltSize, '\0');
    const QByteArray utf8 = passphrase.text().toUtf8();
    vcrypt::Key key;
    double best = 1e9;
    for (int run = 0; run < runs; ++run) {
        const Stopwatch watch;
        if (own)
            vcrypt::derive(passphrase, salt, key);
        else
            PKCS5_PBKDF2_HMAC(utf8.constData(), int(utf8.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                              int(salt.size()), int(vcrypt::iterationCount), EVP_sha256(), vcrypt::keySize, key.bytes);
        best = std::min(best, watch.seconds());
    }
    return best;
}

struct DeviceFigures
{
    double unlockSeconds = 0;
    double sequential = 0;       // MB/s, 64 KiB reads
    double sequentialWhole = 0;  // MB/s, reads of one whole chunk
    double sequentialRatio = 0;  // to 1/(1/A + 1/R) measured beside it
    double wholeRatio = 0;
    double missMilliseconds = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reads the whole device from the start in pieces of the given size.
double readThrough(EncryptedDevice &device, QByteArray &piece)
{
    device.seek(0);
    const Stopwatch watch(Stopwatch::ThreadCpu);
    qint64 total = 0;
    for (qint64 got; (got = device.read(piece.data(), piece.size())) > 0;)
        total += got;
    return megabytesPerSecond(total, watch.seconds());
}

DeviceFigures measureDevice(const QString &container, qint64 bytes)
{
    DeviceFigures figures;
    EncryptedDevice device;
    const Stopwatch unlockWatch;
    if (!device.unlock(container, passphrase).ok())
        return figures;
    figures.unlockSeconds = unlockWatch.seconds();

    // The limit is measured again right before each pass, so that a pass
    // and its limit see the machine in the same state; the medians of the
    // alternating rounds are kept.
    QByteArray smallPiece(devicePiece, Qt::Uninitialized);
    QByteArray wholePiece(MiB, Qt::Uninitialized);
    std::vector<double> sequential, whole, sequentialRatios, wholeRatios;
    for (int round = 0; round < deviceRounds; ++round) {
        const double limit = serial(measureCipher(bytes), measureRead(container));
        sequential.push_back(readThrough(device, smallPiece));
        whole.push_back(readThrough(device, wholePiece));
        sequentialRatios.push_back(sequential.back() / limit);
        wholeRatios.push_back(whole.back() / limit);
    }
    figures.sequential = median(sequential);
    figures.sequentialWhole = median(whole);
    figures.sequentialRatio = median(sequentialRatios);
    figures.wholeRatio = median(wholeRatios);

    // Each read lands inside one chunk that is not among the four cached.
    const quint64 chunks = quint64(device.size() / MiB);
    QRandomGenerator random(1);
    QList<quint64> recent;
    double seconds = 0;
    for (int done = 0; done < randomReads;) {
        const quint64 index = random.bounded(chunks);
        if (recent.contains(index))
            continue;
        recent.prepend(index);
        recent.resize(std::min<qsizetype>(recent.size(), 4));
        const qint64 offset = qint64(index) * MiB + qint64(random.bounded(quint64(MiB - devicePiece)));
        const Stopwatch watch(Stopwatch::ThreadCpu);
        if (!device.seek(offset) || device.read(smallPiece.data(), devicePiece) != devicePiece)
            return figures;
        seconds += watch.seconds();
        ++done;
    }
    figures.missMilliseconds = seconds * 1000.0 / randomReads;
    return figures;
}

struct JobFigures
{
    double rate = 0;         // MB/s without the key derivation, best run
    double wholeSeconds = 0; // the whole call of that run
    double fastestSeconds = 0; // the fastest whole call, key derivation included
    double cpuSeconds = 0;   // its user + system time
    double commitSeconds = 0; // from the last chunk to the end: the save file's commit
    double loopRate = 0;     // MB/s of its chunk loop alone
    double extraMiB = 0;     // highest peak above the job's start over all runs
    bool peakReset = true;
    QString errorKey;
};

// Encrypts and decrypts a two-chunk file, so that a child has touched the
// code and heap of both jobs before its peak memory is reset.
std::function<void()> warmUpIn(const QTemporaryDir &dir)
{
    return [&dir] {
        const QString plain = dir.filePath(QStringLiteral("warm.bin"));
        const QString sealed = dir.filePath(QStringLiteral("warm.lockclip"));
        const QString opened = dir.filePath(QStringLiteral("warm.out"));
        vcrypt::encryptFile(plain, sealed, passphrase, {}, nullptr);
        vcrypt::decryptFile(sealed, opened, passphrase, {}, nullptr);
        QFile::remove(sealed);
        QFile::remove(opened);
    };
}

// Runs a container job in a child process a few times. Its rate counts from
// the end of the first chunk, which leaves the key derivation out.
JobFigures measureJob(const QTemporaryDir &dir, qint64 bytes, const std::function<void()> &prepare,
                      const Job &job)
{
    JobFigures figures;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const ChildRun child = runInChild(warmUpIn(dir), job);
        if (!child.ok) {
            figures.errorKey = child.errorKey.isEmpty() ? QStringLiteral("no report from the child") : child.errorKey;
            return figures;
        }
        const double rate = megabytesPerSecond(bytes - child.firstChunkDone, child.seconds - child.firstChunkAt);
        if (run == 0 || child.seconds < figures.fastestSeconds)
            figures.fastestSeconds = child.seconds;
        if (rate > figures.rate) {
            figures.rate = rate;
            figures.wholeSeconds = child.seconds;
            figures.cpuSeconds = child.cpuSeconds;
            figures.commitSeconds = child.seconds - child.lastChunkAt;
            figures.loopRate =
                megabytesPerSecond(bytes - child.firstChunkDone, child.lastChunkAt - child.firstChunkAt);
        }
        figures.extraMiB = std::max(figures.extraMiB, child.peakMiB - child.baselineMiB);
        figures.peakReset = figures.peakReset && child.peakReset;
    }
    return figures;
}

JobFigures measureEncryption(const QTemporaryDir &dir, const QString &source, const QString &container,
                             qint64 bytes)
{
    return measureJob(
        dir, bytes, [&] { QFile::remove(container); },
        [&](const vcrypt::Progress &progress) {
            return vcrypt::encryptFile(source, container, passphrase, progress, nullptr);
        });
}

JobFigures measureDecryption(const QTemporaryDir &dir, const QString &container, const QString &target,
                             qint64 bytes)
{
    const JobFigures figures = measureJob(
        dir, bytes, [&] { QFile::remove(target); },
        [&](const vcrypt::Progress &progress) {
            return vcrypt::decryptFile(container, target, passphrase, progress, nullptr);
        });
    QFile::remove(target);
    return figures;
}

// The check of every chunk, as the player's Verify and the tool's verify run it.
JobFigures measureVerification(const QTemporaryDir &dir, const QString &container, qint64 bytes)
{
    return measureJob(
        dir, bytes, [] {},
        [&](const vcrypt::Progress &progress) {
            vcrypt::VerifyReport report;
            return vcrypt::verifyFile(container, passphrase, progress, nullptr,
                                      [](quint64, const vcrypt::Result &) {}, report);
        });
}

QString jobLine(const JobFigures &figures)
{
    return QStringLiteral("%1 MB/s   (whole call %2 s, CPU %3 s; commit %4 s; chunk loop alone %5 MB/s)")
        .arg(figures.rate, 8, 'f', 1)
        .arg(figures.wholeSeconds, 0, 'f', 2)
        .arg(figures.cpuSeconds, 0, 'f', 2)
        .arg(figures.commitSeconds, 0, 'f', 2)
        .arg(figures.loopRate, 0, 'f', 1);
}

void line(const char *label, const QString &value)
{
    std::printf("  %-58s %s\n", label, qPrintable(value));
}

void ratio(const char *label, double value, bool met, const QString &target)
{
    std::printf("  %-58s %6.2f  (%s)  %s\n", label, value, qPrintable(target), met ? "met" : "MISSED");
}

void jobRatio(const char *label, double jobSeconds, double limitSeconds)
{
    const double value = limitSeconds / jobSeconds;
    std::printf("  %-58s %6.2f s %6.2f s %6.2f  (at least %.2f)  %s\n", label, jobSeconds, limitSeconds, value,
                jobTarget, value >= jobTarget ? "met" : "MISSED");
}

QString rate(double megabytesPerSecond)
{
    return QStringLiteral("%1 MB/s").arg(megabytesPerSecond, 8, 'f', 1);
}

bool failed(const JobFigures &figures, const char *what)
{
    if (figures.errorKey.isEmpty())
        return false;
    std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(figures.errorKey));
    return true;
}

QString mib(double value)
{
    return QStringLiteral("%1 MiB").arg(value, 8, 'f', 2);
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 sizeMiB = argc > 1 ? QByteArray(argv[1]).toLongLong() : 512;
    if (argc > 2 || sizeMiB < 2 * smallFileMiB) {
        std::fprintf(stderr, "usage: cinevault-bench [SIZE_MIB]   (at least %lld, default 512)\n",
                     static_cast<long long>(2 * smallFileMiB));
        return 2;
    }
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    if (!dir.isValid() || !generate(source, sizeMiB) || !generate(small, smallFileMiB)
        || !generate(dir.filePath(QStringLiteral("warm.bin")), 2)) {
        std::fprintf(stderr, "cannot generate the test files in %s\n", qPrintable(QDir::tempPath()));
        return 1;
    }
    const qint64 bytes = sizeMiB * MiB;
    std::printf("Cinevault benchmark: %lld MiB file in %s (MB = 10^6 bytes, best of %d runs, device sequential\n"
                "reads median of %d rounds; A, R and EncryptedDevice in processor time of the thread, the rest in\n"
                "wall time)\n\n",
                static_cast<long long>(sizeMiB), qPrintable(dir.path()), runs, deviceRounds);

    const double cipher = bestOf([&] { return measureCipher(bytes); });
    const double durable =
        bestOf([&] { return measureDurableWrite(dir.filePath(QStringLiteral("durable.bin")), bytes); });
    const double derivation = measureDerivation(true);
    const double openSslDerivation = measureDerivation(false);

    const QString container = dir.filePath(QStringLiteral("source.bin.lockclip"));
    const JobFigures encryption = measureEncryption(dir, source, container, bytes);
    const JobFigures smallEncryption = measureEncryption(
        dir, small, dir.filePath(QStringLiteral("small.bin.lockclip")), smallFileMiB * MiB);
    const JobFigures decryption =
        measureDecryption(dir, container, dir.filePath(QStringLiteral("decrypted.bin")), bytes);
    const JobFigures verification = measureVerification(dir, container, bytes);
    if (failed(encryption, "encryptFile") || failed(smallEncryption, "encryptFile (small file)")
        || failed(decryption, "decryptFile") || failed(verification, "verifyFile"))
        return 1;
    // The device reads the container, so its limit reads that same file.
    const double read = bestOf([&] { return measureRead(container); });
    const DeviceFigures device = measureDevice(container, bytes);
    if (device.sequential <= 0 || device.missMilliseconds <= 0) {
        std::fprintf(stderr, "EncryptedDevice failed to read the container\n");
        return 1;
    }

    std::printf("Limits\n");
    line("A  AES-256-GCM in memory, 1 MiB buffers, one core", rate(cipher));
    line("R  QFile read of the container, 1 MiB pieces", rate(read));
    line("D  durable write: 1 MiB pieces to a new file, then fdatasync", rate(durable));
    line("K  key derivation, PBKDF2-HMAC-SHA-256 600000 iterations", QStringLiteral("%1 s").arg(derivation, 8, 'f', 3));
    line("K2 the same through OpenSSL's PKCS5_PBKDF2_HMAC", QStringLiteral("%1 s").arg(openSslDerivation, 8, 'f', 3));

    std::printf("\nContainer (key derivation excluded)\n");
    line("encryptFile", jobLine(encryption));
    line("decryptFile", jobLine(decryption));
    line("verifyFile", jobLine(verification));
    line("EncryptedDevice, sequential 64 KiB reads",
         rate(device.sequential) + QStringLiteral("   (unlock %1 s)").arg(device.unlockSeconds, 0, 'f', 2));
    line("EncryptedDevice, sequential reads of whole chunks", rate(device.sequentialWhole));
    const double chunkAtLimits = 1000.0 * (double(MiB) / 1e6) * (1.0 / cipher + 1.0 / read);
    line("EncryptedDevice, random 64 KiB read missing the cache",
         QStringLiteral("%1 ms   (one chunk at A and R: %2 ms)")
             .arg(device.missMilliseconds, 8, 'f', 2)
             .arg(chunkAtLimits, 0, 'f', 2));

    std::printf("\nPeak resident memory of a job above its start, after a warm-up (chunk = 1 MiB)%s\n",
                encryption.peakReset ? "" : " - the peak could not be reset, figures include the fork");
    line(qPrintable(QStringLiteral("encryptFile, %1 MiB").arg(sizeMiB)), mib(encryption.extraMiB));
    line(qPrintable(QStringLiteral("encryptFile, %1 MiB").arg(smallFileMiB)), mib(smallEncryption.extraMiB));
    line(qPrintable(QStringLiteral("decryptFile, %1 MiB").arg(sizeMiB)), mib(decryption.extraMiB));

    // A durable job cannot beat its key derivation followed by the slower of
    // its cipher and its durable write, even with the two fully overlapped.
    const double megabytes = double(bytes) / 1e6;
    const double jobLimitSeconds = derivation + megabytes / std::min(cipher, durable);
    std::printf("\nWhole jobs, key derivation included, against K + the slower of A and D\n");
    std::printf("  %-58s %8s %8s %6s\n", "", "job", "limit", "ratio");
    jobRatio("encryptFile", encryption.fastestSeconds, jobLimitSeconds);
    jobRatio("decryptFile", decryption.fastestSeconds, jobLimitSeconds);

    const double deviceLimit = serial(cipher, read);
    const QString atLeast = QStringLiteral("at least %1").arg(deviceTarget, 0, 'f', 2);
    std::printf("\nTargets (ratios within this run)\n");
    ratio("verifyFile / (1/(1/A + 1/R))", verification.rate / deviceLimit,
          verification.rate >= deviceTarget * deviceLimit, atLeast);
    ratio("EncryptedDevice sequential 64 KiB / (1/(1/A + 1/R))", device.sequentialRatio,
          device.sequentialRatio >= deviceTarget, atLeast);
    ratio("EncryptedDevice sequential whole chunks / (1/(1/A + 1/R))", device.wholeRatio,
          device.wholeRatio >= deviceTarget, atLeast);
    const double sizeDifference = encryption.extraMiB - smallEncryption.extraMiB;
    ratio("encryptFile memory, large minus small file, MiB", sizeDifference, std::abs(sizeDifference) <= 2.0,
          QStringLiteral("within +-2 MiB"));
    ratio("encryptFile memory above its start, MiB", encryption.extraMiB, encryption.extraMiB <= 1.0 + 4.0,
          QStringLiteral("at most 1 chunk + 4 MiB"));
    return 0;
}
