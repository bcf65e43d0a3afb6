#pragma once
// The progress texts of the stochastic run window, refreshed once a second
// while a series runs and once when it ends.
#include <cstdint>
#include <optional>
#include <string>

namespace corvane::automation {

struct SeriesProgressTexts {
    std::string elapsed;                  // "Elapsed time:     12 seconds"
    std::optional<std::string> remaining; // none: the label keeps its text
    std::string performed;                // "Performed runs: 3"
};

// `elapsedSeconds` since the series started, `runNumber` the run under way
// (counted as performed), `runCount` the runs of the series. The remaining
// time is estimated only while 0 < runNumber < runCount; whole seconds are
// rounded halves to even.
SeriesProgressTexts seriesProgressTexts(double elapsedSeconds, std::uint32_t runNumber, std::int32_t runCount);

// The texts of a window shown for a new series, and of one whose series ended.
SeriesProgressTexts idleProgressTexts();
std::string remainingAtEndText();

} // namespace corvane::automation
