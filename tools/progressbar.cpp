/*
 * Redraws one terminal line by returning to its start with a carriage return. update can be called
 * as often as the work advances, since it skips redraws that would show little new, and finish
 * ends the line only if one was drawn.
 */
#include "progressbar.h"

#include <cstdio>

namespace {

constexpr int barWidth = 30;
constexpr qint64 redrawIntervalMs = 200;

} // namespace

ProgressBar::ProgressBar(const QString &label, bool enabled)
    : label(label), enabled(enabled)
{
    clock.start();
}

void ProgressBar::update(qint64 done, qint64 total)
{
    if (!enabled)
        return;
    const qint64 now = clock.elapsed();
    if (firstDone < 0 && done > 0) {
        firstDone = done;
        firstMs = now;
    }
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    // A new percent or the end is drawn at once; otherwise 200 ms must pass.
    if (percent == lastPercent && done < total && now - lastDrawMs < redrawIntervalMs)
        return;
    lastPercent = percent;
    lastDrawMs = now;

    // Rounds down: 45 percent gives 13 filled cells and 17 dots.
    const int filled = percent * barWidth / 100;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(barWidth - filled, QLatin1Char('.'));
    QString rate = QStringLiteral("    -- MB/s");
    if (firstDone >= 0 && now > firstMs)
        rate = QStringLiteral("%1 MB/s").arg(double(done - firstDone) * 1000.0 / 1e6 / double(now - firstMs), 7, 'f', 1);
    std::fprintf(stderr, "\r%s %3d%% [%s] %s", qPrintable(label), percent, qPrintable(bar), qPrintable(rate));
    std::fflush(stderr);
    drawn = true;
}

void ProgressBar::finish()
{
    if (drawn)
        std::fputs("\n", stderr);
    drawn = false;
}
