#pragma once
// The profile data file of the pipe chart ("Plot the graph profile to a
// file"): the chart title, the left-axis title, then one line per point of the
// drawn curve, "x<TAB>value" (2 and 6 decimals), and, while the pipe walls are
// drawn, "<TAB>x<TAB>invert<TAB>x<TAB>top" with the invert and top levels of
// the wall pair that holds x, on the straight line between its two points.
// Made from what the chart shows, not from the model arrays.
#include <cstdint>
#include <string>
#include <vector>

#include "map/PipeChart.h"

namespace corvane::map {

inline constexpr const char* kProfileFileFilter = "Save the data of the plot to a text file (*.txt)|*.TXT";
inline constexpr const char* kProfileFileTitle = "Save the data of the plot to a text file";

struct ProfileChart {
    std::string title;     // Chart1's title (UTF-8)
    std::string axisTitle; // its left-axis title (UTF-8)
    std::vector<ChartPoint> values; // AllFlowQualitySeries
    std::vector<ChartPoint> bottom; // PipeWallBottomSeries: a pair of points per pipe
    std::vector<ChartPoint> top;    // PipeWallTopSeries
};

// The file's text: Windows-1252, CR LF line ends, numbers with `sep`.
// `defaultDx` (the parameter defaultdx) sets the tolerance by which a point
// just past the end of a wall pair still takes that pair (the small shift at
// the start of each path pipe): defaultDx x 10^-6 x the wall points / 2. Every
// point is written. A pair is passed while it ends before x - tolerance, as
// many pairs as that takes; a pair of equal x gives its first point's level.
std::string profileFileText(const ProfileChart& chart, double defaultDx, char sep);

inline constexpr const char* kPathNamesFileFilter = "Save the flow path pipenames to a text file (*.txt)|*.TXT";
inline constexpr const char* kPathNamesFileTitle = "Save the flow path pipenames to a text file";

// The flow path's pipe-name file: each path pipe's name as stored
// (Windows-1252), one a line, CR LF.
std::string pathNamesFileText(const std::vector<std::int32_t>& path);

// The file name of a chosen name: ".txt" appended when it has no extension.
std::string textFileName(const std::string& chosen);

} // namespace corvane::map
