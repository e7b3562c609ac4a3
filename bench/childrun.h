#pragma once

#include "vcrypt.h"

#include <functional>

// One container job run in a forked child, so that its peak resident memory
// can be read on its own (VmHWM, reset just before the job). A warm-up job
// runs first in the same child, so that code and heap touched on first use
// are not counted as the job's memory.
struct ChildFigures
{
    bool ok = false;
    double seconds = 0;            // the whole call
    double cpuSeconds = 0;         // user + system time of the whole call
    // The first progress call after a finished chunk: the key derivation
    // lies before it in both jobs.
    double firstChunkAt = -1;      // seconds into the call
    qint64 firstChunkDone = 0;     // plaintext bytes done by then
    double lastChunkAt = -1;       // the last chunk done; commit follows
    double baselineMiB = 0;        // resident set just before the job
    double peakMiB = 0;            // highest resident set during the job
    bool peakReset = false;        // false: the peak may include the time since fork
};

struct ChildRun : ChildFigures
{
    QString errorKey;
};

using Job = std::function<vcrypt::Result(const vcrypt::Progress &)>;

ChildRun runInChild(const std::function<void()> &warmUp, const Job &job);
