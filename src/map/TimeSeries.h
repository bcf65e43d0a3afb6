#pragma once
// The pipe chart over time (a flow-variation project): the chosen variable at
// one end of the selected pipe for every shown step, the water depth's walls
// and axis over time, and the air displacement of a pipe or summed over a
// flow path. Reads the model arrays in place; changes nothing. A result array
// that holds no entry for a pipe, node or step counts as zero.
#include <cstdint>
#include <vector>

#include "map/PipeChart.h"

namespace corvane::map {

// The points (hours, value) of `variable` at the inlet (`upstream`) or the
// outlet of `pipe`, for the steps IniHours to nSteps - 1; none when IniHours
// is not below the step count. Variables without a series give zeros.
std::vector<ChartPoint> timeSeries(std::size_t pipe, int variable, bool upstream);

// The full area of a pipe's section (the flow through a restriction over it
// gives the inlet velocity); 0 when the section has none.
double fullArea(std::size_t pipe);

// The water depth over time: horizontal walls at the invert and the top of
// the chosen end from the first to the last shown step, and the axis around them.
struct DepthOverTime {
    std::vector<ChartPoint> bottom, top;
    AxisScale scale;
};
DepthOverTime depthOverTime(std::size_t pipe, bool upstream);

// The air displacement (m3/s) of one pipe at its mean step times, and summed
// over the pipes of a path on the common grid of the step length.
std::vector<ChartPoint> airDisplacement(std::size_t pipe);
std::vector<ChartPoint> pathAirDisplacement(const std::vector<std::int32_t>& path);

} // namespace corvane::map
