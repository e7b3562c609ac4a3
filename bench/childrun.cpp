/*
 * Forks a child that runs a job and sends its figures back as one raw record over a pipe. The
 * parent blocks in read until the record or end of file arrives, then reaps the child. If the
 * pipe, the fork or the report fails, the caller gets a default ChildRun, with ok false and
 * errorKey empty.
 */
#include "childrun.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The fixed-size record the child sends back through a pipe.
struct Report
{
    // Plain numbers and flags only, since raw bytes cross between processes; a QString would carry
    // a pointer into the child's heap.
    ChildFigures figures;
    char errorKey[32];
};

double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The field includes its colon: a VmRSS: line of 20480 kB gives 20480 / 1024 = 20 MiB.
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// "5" resets the high-water mark of the resident set to its current size.
bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1 && clearRefs.flush();
}

double cpuSeconds()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

[[noreturn]] void childMain(int out, const std::function<void()> &warmUp, const Job &job)
{
    warmUp();
    Report report = {};
    ChildFigures &figures = report.figures;
    figures.peakReset = resetPeak();
    figures.baselineMiB = statusMiB("VmRSS:");
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double cpuStart = cpuSeconds();
    const vcrypt::Result result = job([&](qint64 done, qint64 total) {
        const double at = std::chrono::duration<double>(Clock::now() - start).count();
        // Negative means not yet set, so only the first call with finished bytes is kept.
        if (figures.firstChunkAt < 0 && done > 0) {
            figures.firstChunkAt = at;
            figures.firstChunkDone = done;
        }
        if (done == total)
            figures.lastChunkAt = at;
    });
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    figures.cpuSeconds = cpuSeconds() - cpuStart;
    figures.peakMiB = statusMiB("VmHWM:");
    figures.ok = result.ok();
    // The record was zeroed, so a key cut at 31 characters still ends in a null.
    std::strncpy(report.errorKey, result.errorKey.toLatin1().constData(), sizeof report.errorKey - 1);
    const ssize_t written = write(out, &report, sizeof report);
    // _exit skips exit handlers and stdio buffers inherited from the parent, whose pending output
    // could otherwise appear twice.
    _exit(written == ssize_t(sizeof report) ? 0 : 1);
}

} // namespace

ChildRun runInChild(const std::function<void()> &warmUp, const Job &job)
{
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        childMain(fds[1], warmUp, job);
    }
    // While the parent held this write end open, read would never see end of file after a child
    // that died without reporting.
    close(fds[1]);
    Report report = {};
    const bool received = pid > 0 && read(fds[0], &report, sizeof report) == ssize_t(sizeof report);
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, nullptr, 0);
    if (!received)
        return run;
    static_cast<ChildFigures &>(run) = report.figures;
    run.errorKey = QString::fromLatin1(report.errorKey);
    return run;
}
