// Load time of a two-hour film's subtitle file (1500 cues of SubRip, in
// UTF-8 and in Windows-1252), the cost of finding the cue shown at a
// position, and of drawing it over 1080p frames at 30 a second; the
// targets are under 100 ms for the load and 2 % of a core for the rest.
// Not a test.
//
//   QT_QPA_PLATFORM=offscreen cinevault-subtitle-bench [RUNS]

#include "subtitlefile.h"
#include "subtitlepainter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int cueCount = 1500;
constexpr qint64 filmMs = 2 * 60 * 60 * 1000;

QByteArray timestamp(qint64 ms)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return QByteArray(text);
}

// A film's worth of two-line cues spread over two hours; latin1 puts an
// accented word in each, as a legacy file would.
QByteArray twoHourFile(bool latin1)
{
    QByteArray file;
    const qint64 step = filmMs / cueCount;
    for (int i = 0; i < cueCount; ++i) {
        const qint64 start = i * step;
        file += QByteArray::number(i + 1) + "\r\n" + timestamp(start) + " --> " + timestamp(start + step * 2 / 3)
            + "\r\nThis is line number " + QByteArray::number(i + 1) + " of the film, spoken\r\nby someone in the "
            + (latin1 ? "caf\xe9" : "cafe") + " at the corner.\r\n\r\n";
    }
    return file;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    bool withinTarget = true;
    for (const bool latin1 : {false, true}) {
        const QByteArray file = twoHourFile(latin1);
        std::vector<double> loads;
        std::optional<subtitlefile::Contents> read;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            read = subtitlefile::read(file);
            loads.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (!read || read->cues.size() != cueCount) {
            std::fprintf(stderr, "the file was not read whole\n");
            return 1;
        }
        // One lookup per position report at 30 a second over the film.
        QElapsedTimer timer;
        timer.start();
        qsizetype shown = 0;
        for (qint64 at = 0; at < filmMs; at += 33)
            shown += read->cues.textAt(at).size();
        const double lookupUs = timer.nsecsElapsed() / 1e3 / double(filmMs / 33);
        const double load = median(loads);
        withinTarget = withinTarget && load < 100.0;
        std::printf("%-13s %7d bytes  load median %7.2f ms (target < 100)  lookup %.3f us (%lld chars shown)\n",
                    latin1 ? "Windows-1252" : "UTF-8", int(file.size()), load, lookupUs, (long long)shown);
    }

    // A second of film at 1080p30 with a two-line cue: a new cue every 150
    // frames (1500 over two hours) is drawn once, then copied per frame.
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(Qt::black);
    SubtitlePainter subtitles;
    const QRect picture = frame.rect();
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int f = 0; f < 150; ++f) {
            QPainter painter(&frame);
            subtitles.paint(painter, picture, picture, 0,
                            QStringLiteral("This is line number %1 of the film, spoken\nby someone in the café at the "
                                           "corner.").arg(run * 150 + f / 150));
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9 / 5.0);
    }
    const double share = median(seconds) * 100.0;
    withinTarget = withinTarget && share < 2.0;
    std::printf("drawing at 1080p30: %.3f %% of a core (target < 2)\n", share);
    return withinTarget ? 0 : 1;
}
