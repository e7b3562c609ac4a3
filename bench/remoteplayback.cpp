// A container in the real player window, read from a local file or from a
// server: how long the first frame takes after the passphrase, how long a
// seek to a point not yet read takes to show its frame, and what steady
// playback costs. Not a test: it prints one figure line per run.
//
//   cinevault-remote-bench first|seek SOURCE PASSPHRASE_FILE
//   cinevault-remote-bench play SOURCE PASSPHRASE_FILE SECONDS
//
// first: milliseconds from the passphrase dialog's OK to the first frame; OK
// is pressed TYPING_MS (1500) after the dialog opened, as a person would.
// seek: milliseconds from a seek to 70 % of the medium to its frame.
// play: CPU in % of one core, resident memory at the start of the sampling
// and at its end in MiB, the most ever resident in MiB, and the stalls
// (position standing still for over 250 ms while playing).

#include "modalwatcher.h"
#include "playerwindow.h"
#include "videocanvas.h"
#include "windowaccess.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status, in MiB.
double statusMiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

// Waits, with the event loop running, until done() or the limit.
template <typename Done>
bool waitFor(Done done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QTest::qSleep(1);
    }
    return true;
}

int fail(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (args.size() < 4 || (mode != QLatin1String("first") && mode != QLatin1String("seek") && mode != QLatin1String("play")))
        return fail("usage: cinevault-remote-bench first|seek|play SOURCE PASSPHRASE_FILE [SECONDS]");
    QFile passphraseFile(args.at(3));
    if (!passphraseFile.open(QIODevice::ReadOnly))
        return fail("cannot read the passphrase file");
    const QString passphrase = QString::fromUtf8(passphraseFile.readAll()).trimmed();
    const int typingMs = qEnvironmentVariableIsSet("TYPING_MS") ? qEnvironmentVariableIntValue("TYPING_MS") : 1500;

    QTemporaryDir settingsDir;
    PlayerWindow window(settingsDir.filePath(QStringLiteral("settings.ini")));
    window.show();
    const PlayerWindowTestAccess parts(window);
    const auto frame = [&parts] { return parts.videoSurface()->currentFrame(); };

    QElapsedTimer clock;
    const ModalWatcher answer([&](QWidget *modal) {
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || dialog->objectName() != QLatin1String("passphraseDialog"))
            return false;
        dialog->findChild<QLineEdit *>(QStringLiteral("passphrase"))->setText(passphrase);
        // As long as a person takes to type it.
        QTimer::singleShot(typingMs, dialog, [dialog, &clock] {
            clock.start();
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        return true;
    });
    window.openFiles({args.at(2)}, false);
    if (!waitFor([&] { return frame().isValid() || window.playback()->hasError(); }) || window.playback()->hasError())
        return fail(qPrintable(QStringLiteral("no first frame: ") + window.playback()->errorKey()));
    if (mode == QLatin1String("first")) {
        std::printf("%lld\n", clock.elapsed());
        return 0;
    }

    if (mode == QLatin1String("seek")) {
        if (!waitFor([&] { return window.playback()->isSeekable() && window.playback()->duration() > 0; }))
            return fail("never seekable");
        QTest::qWait(1000);
        const qint64 targetMs = window.playback()->duration() * 7 / 10;
        clock.start();
        window.playback()->setPosition(targetMs);
        // A frame of the new place: its start within the frame before the target.
        if (!waitFor([&] { return frame().isValid() && frame().startTime() >= (targetMs - 100) * 1000; }))
            return fail("the seek showed no frame");
        std::printf("%lld\n", clock.elapsed());
        return 0;
    }

    const int seconds = args.value(4).toInt();
    if (seconds <= 0)
        return fail("play needs SECONDS");
    QTest::qWait(2000);
    const double rssStart = statusMiB("VmRSS");
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    int stalls = 0;
    qint64 lastPosition = window.playback()->position();
    QElapsedTimer standing;
    standing.start();
    bool counted = false;
    while (wall.elapsed() < seconds * 1000LL) {
        QTest::qWait(50);
        const qint64 position = window.playback()->position();
        if (position != lastPosition) {
            lastPosition = position;
            standing.restart();
            counted = false;
        } else if (!counted && standing.elapsed() > 250) {
            ++stalls;
            counted = true;
        }
        if (window.playback()->hasError())
            return fail("playback failed");
    }
    const double cpu = 100 * (cpuSeconds() - cpuStart) / (double(wall.elapsed()) / 1000);
    std::printf("%.1f %.0f %.0f %.0f %d\n", cpu, rssStart, statusMiB("VmRSS"), statusMiB("VmHWM"), stalls);
    return 0;
}
