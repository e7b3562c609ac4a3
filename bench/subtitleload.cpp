// Load time of a two-hour film's subtitle file (1500 cues of SubRip, in
// UTF-8 and in Windows-1252), the cost of finding the cue shown at a
// position, and of drawing it over 1080p frames at 30 a second, as plain
// text and as a styled ASS script through libass; the targets are under
// 100 ms for the load and 2 % of a core for the rest. Not a test.
//
//   QT_QPA_PLATFORM=offscreen cinevault-subtitle-bench [RUNS]

#include "asssubtitlepainter.h"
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

QByteArray assTimestamp(qint64 ms)
{
    char text[16];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000 / 10);
    return QByteArray(text);
}

// The same film as an ASS script: an outlined, shadowed style, every
// tenth cue at the top in italics, every cue fading in and out.
QByteArray twoHourScript()
{
    QByteArray script("[Script Info]\nScriptType: v4.00+\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
                      "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BackColour, Bold, "
                      "BorderStyle, Outline, Shadow, Alignment, MarginV\n"
                      "Style: Default,DejaVu Sans,64,&H00FFFFFF,&H00000000,&H80000000,-1,1,3,2,2,60\n\n[Events]\n"
                      "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n");
    const qint64 step = filmMs / cueCount;
    for (int i = 0; i < cueCount; ++i) {
        const qint64 start = i * step;
        script += "Dialogue: 0," + assTimestamp(start) + "," + assTimestamp(start + step * 2 / 3) + ",Default,,0,0,0,,"
            + (i % 10 == 0 ? "{\\an8\\i1}" : "") + "{\\fad(200,200)}This is line number " + QByteArray::number(i + 1)
            + " of the film, spoken\\Nby someone in the caf\xc3\xa9 at the corner.\n";
    }
    return script;
}

// The share of a core that painting a second of 1080p30 film with paint
// takes, the median of runs; paint(painter, frame number) draws one frame.
template<typename Paint>
double shareOfCore(int runs, Paint paint)
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    frame.fill(Qt::black);
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int f = 0; f < 150; ++f) {
            QPainter painter(&frame);
            paint(painter, run * 150 + f);
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9 / 5.0);
    }
    return median(seconds) * 100.0;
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

    // Five seconds of film at 1080p30 with a two-line cue: a new cue every
    // 150 frames (1500 over two hours) is drawn once, then copied per frame.
    const QRect picture(0, 0, 1920, 1080);
    SubtitlePainter subtitles;
    const double share = shareOfCore(runs, [&](QPainter &painter, int frame) {
        subtitles.paint(painter, picture, picture, 0,
                        QStringLiteral("This is line number %1 of the film, spoken\nby someone in the café at the "
                                       "corner.").arg(frame / 150));
    });
    withinTarget = withinTarget && share < 2.0;
    std::printf("drawing at 1080p30: %.3f %% of a core (target < 2)\n", share);

    // The styled script over the same frames from its first cue on: libass
    // renders each frame's time, and the lines are blended again only while
    // they fade.
    AssSubtitlePainter styled;
    if (!styled.load(twoHourScript())) {
        std::fprintf(stderr, "libass read no script\n");
        return 1;
    }
    const double styledShare = shareOfCore(runs, [&](QPainter &painter, int frame) {
        styled.seek(qint64(frame) * 1000 / 30);
        styled.paint(painter, picture, 1.0, 0);
    });
    // The first cue at its full strength: lines were drawn, not just timed.
    QImage check(1920, 1080, QImage::Format_RGB32);
    check.fill(Qt::black);
    QPainter checkPainter(&check);
    styled.seek(1000);
    styled.paint(checkPainter, picture, 1.0, 0);
    checkPainter.end();
    qsizetype lit = 0;
    for (int y = 0; y < check.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(check.constScanLine(y));
        lit += std::count_if(row, row + check.width(), [](QRgb pixel) { return qGray(pixel) > 200; });
    }
    if (lit == 0) {
        std::fprintf(stderr, "libass drew nothing\n");
        return 1;
    }
    withinTarget = withinTarget && styledShare < 2.0;
    std::printf("drawing ASS at 1080p30: %.3f %% of a core (target < 2; %lld bright pixels in its first line)\n",
                styledShare, (long long)lit);
    return withinTarget ? 0 : 1;
}
