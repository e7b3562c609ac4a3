// Load time of a two-hour film's subtitle file (1500 cues of SubRip, in
// UTF-8 and in Windows-1252), and the cost of finding the cue shown at a
// position; the target is under 100 ms for the load. Not a test.
//
//   cinevault-subtitle-bench [RUNS]

#include "subtitlefile.h"

#include <QByteArray>
#include <QCoreApplication>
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
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    bool withinTarget = true;
    for (const bool latin1 : {false, true}) {
        const QByteArray file = twoHourFile(latin1);
        std::vector<double> loads;
        std::optional<SubtitleCues> cues;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            cues = subtitlefile::read(file);
            loads.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (!cues || cues->size() != cueCount) {
            std::fprintf(stderr, "the file was not read whole\n");
            return 1;
        }
        // One lookup per position report at 30 a second over the film.
        QElapsedTimer timer;
        timer.start();
        qsizetype shown = 0;
        for (qint64 at = 0; at < filmMs; at += 33)
            shown += cues->textAt(at).size();
        const double lookupUs = timer.nsecsElapsed() / 1e3 / double(filmMs / 33);
        const double load = median(loads);
        withinTarget = withinTarget && load < 100.0;
        std::printf("%-13s %7d bytes  load median %7.2f ms (target < 100)  lookup %.3f us (%lld chars shown)\n",
                    latin1 ? "Windows-1252" : "UTF-8", int(file.size()), load, lookupUs, (long long)shown);
    }
    return withinTarget ? 0 : 1;
}
