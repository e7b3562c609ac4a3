#pragma once

#include <QElapsedTimer>
#include <QString>

// A one-line progress bar with percent and throughput on standard error,
// redrawn in place. Disabled, it prints nothing.
class ProgressBar
{
public:
    ProgressBar(const QString &label, bool enabled);

    void update(qint64 done, qint64 total);
    // Ends the bar's line, so that messages start on a fresh one.
    void finish();

private:
    QString label;
    bool enabled;
    bool drawn = false;
    int lastPercent = -1;
    qint64 lastDrawMs = 0;
    QElapsedTimer clock;
    // Throughput counts from the first finished piece, so a key derivation
    // before it does not drag the figure down.
    qint64 firstDone = -1;
    qint64 firstMs = 0;
};
