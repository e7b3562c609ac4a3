#pragma once

#include <optional>

// Keeps our own sound with a picture whose clock runs a little off the rate
// asked (some backends run a few percent slow at another speed): from how
// far the sound was ahead (positive) or behind at each regular look, in
// time heard, the factor to speed its tempo by until the next look. Too far
// off to catch up unheard, it gives none: the sound should start anew.
class DriftFollower
{
public:
    explicit DriftFollower(double lookSeconds) : lookSeconds(lookSeconds) {}

    std::optional<double> factorFor(double driftMs);

private:
    const double lookSeconds;
    // The drift summed over time (ms times s): what steady pace the picture keeps.
    double summedDrift = 0;
};
