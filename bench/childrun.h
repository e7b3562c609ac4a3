#pragma once

#include "vcrypt.h"

#include <functional>

// One container job run in a forked child, so that its peak resident memory
// can be read on its own (VmHWM, reset just before the job).
struct ChildRun
{
    bool ok = false;
    QString errorKey;
    double seconds = 0;            // the whole call
    double firstProgressAt = -1;   // seconds until the first progress call
    double baselineMiB = 0;        // resident set just before the job
    double peakMiB = 0;            // highest resident set during the job
    bool peakReset = false;        // false: the peak may include the time since fork
};

ChildRun runInChild(const std::function<vcrypt::Result(const vcrypt::Progress &)> &job);
