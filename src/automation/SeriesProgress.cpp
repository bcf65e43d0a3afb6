/*
 * Builds the three label texts of the stochastic run window from the elapsed time and the run
 * counts; the idle and end texts are fixed strings.
 */
#include "automation/SeriesProgress.h"

#include <cmath>

#include "base/Numbers.h"

namespace corvane::automation {

namespace {

std::string wholeSeconds(double seconds) {
    const double r = base::roundHalfEven(seconds);
    // A non-finite value, such as an estimate from an infinite elapsed time, shows as 0 seconds.
    return std::isfinite(r) ? base::formatFixed(r, 0, '.') : std::string("0");
}

} // namespace

SeriesProgressTexts seriesProgressTexts(double elapsedSeconds, std::uint32_t runNumber, std::int32_t runCount) {
    SeriesProgressTexts t;
    t.elapsed = "Elapsed time:     " + wholeSeconds(elapsedSeconds) + " seconds";
    if (runNumber > 0 && runCount > 0 && static_cast<std::int64_t>(runNumber) < runCount) {
        // The average time per run times the runs still to come: 30 s after run 3 of 10 gives 30 /
        // 3 * 7 = 70 seconds.
        const double remaining =
            elapsedSeconds / static_cast<double>(runNumber) * static_cast<double>(runCount - static_cast<std::int64_t>(runNumber));
        t.remaining = "Remaining time: " + wholeSeconds(remaining) + " seconds";
    }
    t.performed = "Performed runs: " + std::to_string(runNumber);
    return t;
}

SeriesProgressTexts idleProgressTexts() {
    return {"Elapsed time:     0 seconds", remainingAtEndText(), "Performed runs: 0"};
}

std::string remainingAtEndText() { return "Remaining time: 0 seconds"; }

} // namespace corvane::automation
