#pragma once
// The pipe chart's computing side: the 59 chart variables (their captions,
// tab sheets and values along a pipe and in a node), the profile of one pipe,
// its walls and sediment bed, the left-axis rules and the chart title. All of
// it reads the model arrays in place and changes nothing; a result array that
// holds no entry for a pipe, node or step counts as zero.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/ParSetRecord.h"
#include "model/PipeRecords.h"
#include "model/RunRecords.h"

namespace corvane::map {

inline constexpr int kChartVariableCount = 59;

// The four tab sheets of the chart variables.
enum class GraphSheet { Physics, Quality, COD, Chemicals };

// The variable's caption (UTF-8), also the left-axis title.
std::string_view chartVariableCaption(int variable);
// The sheet the variable's button lies on.
GraphSheet chartVariableSheet(int variable);
// A sheet's variables in the order the redraw tests their buttons.
std::span<const int> sheetTestOrder(GraphSheet sheet);
// The variable the redraw takes: of the checked buttons of the active sheet,
// tested in its order, the last; when none of them is checked, `current`.
template <class Checked>
int chooseChartVariable(GraphSheet active, Checked checked, int current) {
    int chosen = current;
    for (const int n : sheetTestOrder(active))
        if (checked(n)) chosen = n;
    return chosen;
}

// ---- Display mode --------------------------------------------------------------------

// Profile mode: a steady project, or a flow variation whose profiles are shown
// at one step (DiurnalSimShow 1). Otherwise the chart shows series over time.
bool profileMode();
// The step whose profile GasWater holds: 0, or DiurnalSimShowTimeStep in a flow variation.
std::int32_t profileStep();

// What the data list says about the chart when it draws no profile of the
// pipe along its length, or draws the profile of another step than step 0
// (UTF-8); nothing for the profile of a steady run.
std::optional<std::string> chartNotice(std::size_t pipe);

// ---- Values ----------------------------------------------------------------------------

// The value of `variable` at profile point `point` (index j into GasWater[pipe])
// of pipe `pipe`, at the shown step `step`. `onPath` gives the flow-path
// variants (no lost iron in 43 and 46; no air pressure where there is no air).
double profileValue(int variable, std::size_t pipe, std::size_t point, std::int32_t step, bool onPath);
// Whether a path node has a value of the variable, and that value from the
// node's state (its first step).
bool hasNodeValue(int variable);
double nodeValue(int variable, const model::NodeVariedType& node);

// The depth of a profile point's mean depth: GasWater keeps dm as a level
// above datum (the mean depth plus the invert level at the point), at normal
// depth and in backwater segments alike. 0 when the point holds no mean
// depth (dm 0).
double meanDepthAt(std::size_t pipe, std::size_t point);

// ---- The profile of one pipe ---------------------------------------------------------

struct ChartPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};
// The pipe's cell length dx (PipeFlowPar [pipe][0]); 0 when there is none.
double pipeDx(std::size_t pipe);
// The points of the variable along the pipe, starting at x0: point k at
// x0 + k dx while k dx <= Length + dx / 10, its value from profile point k (1
// for every point of a chamber). None when dx is not above 0, and never past
// the profile points the run stored.
std::vector<ChartPoint> pipeProfile(std::size_t pipe, int variable, std::int32_t step, double x0, bool onPath);

// The walls of a single pipe for the water depth: invert and top lines from
// end to end, the sediment bed when the pipe has sediment, and the level range
// they and the pipe's own stored backwater profile span.
struct PipeWalls {
    std::vector<ChartPoint> bottom, top, bed;
    double yMin = 0;
    double yMax = 0;
};
PipeWalls singlePipeWalls(std::size_t pipe);

// ---- Axes and title ------------------------------------------------------------------

struct AxisScale {
    double minimum = 0;
    double maximum = 0;
    double increment = 0; // 0: the chart chooses
    friend bool operator==(const AxisScale&, const AxisScale&) = default;
};
// The left axis from the smallest and largest value drawn: decades above and
// below, pH 6 to 9, the air pressure to whole pascals, or the fixed scales of
// the settings.
AxisScale leftAxisScale(double dataMin, double dataMax, int variable, const model::ParSetRecordT& settings);
// The water-depth axis from the lowest and highest level of the walls.
AxisScale depthAxisScale(double yMin, double yMax);

// The chart title of the pipe (UTF-8): in a flow variation the pipe and the
// node of the chosen end, else the pipe and ", average flow".
std::string pipeChartTitle(std::size_t pipe, bool upstreamEnd);

} // namespace corvane::map
