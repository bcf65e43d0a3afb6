#pragma once
// The flow-path data file: the state of the water and the air along the flow
// path, one line per computational cell of every path pipe, with a running
// station and the chosen quantities (TAB-separated, CR LF).
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::reports {

inline constexpr int kFlowPathBoxCount = 43;

// The column title of box 1..43 in the file, and the caption of its check box.
const char* flowPathBoxTitle(int box);
const char* flowPathBoxCaption(int box);

// Element k (1..43) ticks box k; element 0 is unused.
using FlowPathBoxes = std::array<bool, kFlowPathBoxCount + 1>;

// Thrown before any file is touched when the model cannot give the path's
// state: no results of the loaded project, a run that stored no profiles, or
// a path pipe the results do not hold.
class FlowPathRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws FlowPathRefused when the path cannot be written now.
void checkFlowPathResults(const std::vector<std::int32_t>& flowPath);

// Writes the file for `flowPath` (pipe indices in flow order) to `path`,
// streamed to a temporary file beside it and renamed over it at the end.
// Throws FlowPathRefused (nothing written) or base::FileError naming the file
// (the old file then stays as it was).
void writeFlowPathFile(const std::string& path, const std::vector<std::int32_t>& flowPath,
                       const FlowPathBoxes& boxes);

// The file name the writer uses for a chosen name: its extension replaced by
// ".prn", or ".prn" added when it has none.
std::string flowPathFileName(const std::string& chosen);

} // namespace corvane::reports
