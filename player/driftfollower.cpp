#include "driftfollower.h"

#include "tempoaudio.h"

#include <algorithm>
#include <cmath>

namespace {

// Beyond this the sound starts anew rather than hurry or drag audibly.
constexpr double restartDriftMs = 300;
// How hard a drift bends the tempo: 100 ms off bends it by 100 / 2000 = 5 %.
constexpr double catchUpMs = 2000;
// How long a steady drift takes to be learnt as the picture's pace.
constexpr double settleSeconds = 4;

} // namespace

std::optional<double> DriftFollower::factorFor(double driftMs)
{
    if (std::abs(driftMs) > restartDriftMs)
        return std::nullopt;
    // Held to what can still move the tempo, so that it does not keep on
    // pulling long after the drift turned.
    const double limit = TempoAudio::maxBend * catchUpMs * settleSeconds;
    summedDrift = std::clamp(summedDrift + driftMs * lookSeconds, -limit, limit);
    const double bend = (driftMs + summedDrift / settleSeconds) / catchUpMs;
    return 1.0 - std::clamp(bend, -TempoAudio::maxBend, TempoAudio::maxBend);
}
