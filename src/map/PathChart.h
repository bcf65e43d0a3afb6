#pragma once
// The pipe chart along a flow path: the chosen variable through every path
// pipe in flow order (each pipe with its own cell length, the next pipe
// starting a millionth of a cell after the last point of the one before), the
// variable in the upstream node of every path pipe, and for the water depth
// the walls and sediment bed labelled with the path position of their pipe,
// with the water and air column of every path node. Also the node position
// marks. Reads the model arrays in place; changes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "map/MapState.h"
#include "map/PipeChart.h"

namespace corvane::map {

inline constexpr Rgb kNodeAirColour = rgb(0xBD, 0xB7, 0x6B);   // dark khaki: the air above the water
inline constexpr Rgb kNodeWaterColour = rgb(0x00, 0x00, 0xFF); // blue: the water column

// A vertical bar of a high-low series.
struct ChartBar {
    double x = 0;
    double high = 0;
    double low = 0;
    Rgb colour = 0;
    friend bool operator==(const ChartBar&, const ChartBar&) = default;
};
// A point with its text label (the path position of its pipe).
struct LabelledPoint {
    double x = 0;
    double y = 0;
    std::string label;
    friend bool operator==(const LabelledPoint&, const LabelledPoint&) = default;
};

struct PathChart {
    std::vector<ChartPoint> values;      // AllFlowQualitySeries
    std::vector<ChartPoint> nodeValues;  // NodeQualitySeries
    std::vector<ChartBar> nodeLevels;    // NodeLevelsSeries (water depth only)
    std::vector<ChartBar> nodeMarks;     // NodesPosSeries (with "Show nodes for profile")
    std::vector<LabelledPoint> bottom;   // PipeWallBottomSeries (water depth only)
    std::vector<ChartPoint> top;         // PipeWallTopSeries
    std::vector<LabelledPoint> bed;      // SedimentBedSeries
    bool walls = false;                  // the water depth: walls, bed and node columns drawn
    double yMin = 0, yMax = 0;           // the levels the walls span (walls only)
};

// The chart of `path` for `variable` at profile step `step`. `showNodes`:
// "Show nodes for profile" is ticked (node marks in `nodeColour`). A path
// pipe without cells (dx 0) adds no points and moves on by its length; its
// walls are drawn all the same.
PathChart flowPathChart(const std::vector<std::int32_t>& path, int variable, std::int32_t step, bool showNodes,
                        Rgb nodeColour);

// The title of the air displacement of a path: "From " + the first pipe's
// upstream node + " to " + the last pipe's downstream node.
std::string pathDisplacementTitle(const std::vector<std::int32_t>& path);

// The marks of node callouts and dosing points along a path (PipeProfileCalloutsSeries,
// every point at value 0): the station of a path pipe's upstream end is the
// sum of the lengths before it. An unlabelled point at 0, the node callouts
// of the path pipes' upstream nodes (when the project has them and
// `nodeCalloutsShown`), an unlabelled point at the path's length, the dosing
// points at those nodes labelled with their chemical (when there are any and
// `dosingShown`), and an unlabelled point at the length again; none at all
// when neither kind was looked for along a path.
struct CalloutMark {
    double x = 0;
    std::string label; // UTF-8; empty for the unlabelled points
    friend bool operator==(const CalloutMark&, const CalloutMark&) = default;
};
std::vector<CalloutMark> pathCalloutMarks(const std::vector<std::int32_t>& path, bool nodeCalloutsShown,
                                          bool dosingShown);

} // namespace corvane::map
