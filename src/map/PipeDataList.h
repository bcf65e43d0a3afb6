#pragma once
// The data list of the pipe view: the lines that describe the selected pipe
// (its data, the hydraulic means, the values of its end nodes and the dosed
// amounts) or, after a flow-path search, the summary of the path; each line
// with the unformatted value that "Copy value to clipboard" copies.
//
// A quantity whose divisor is zero or unknown (a zero height or diameter, a
// zero mean velocity, no days left for the dosed amounts, a backwater profile
// without segments) is shown as "-", and its value is "-".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::map {

struct DataLine {
    std::string text;  // the line as shown (UTF-8)
    std::string value; // the unformatted value (UTF-8)
    friend bool operator==(const DataLine&, const DataLine&) = default;
};

// The viewed pipe's mean water velocity V, mean water depth D (above the
// sediment) and mean air velocity G at step 0 of a steady project: the means
// the run stored for the pipe itself (over its backwater segments when it had
// backwater, else its normal-flow values), never a profile buffer another
// pipe's computation left behind. A pipe flowing full has the depth of its
// section. Nothing for a mean that does not exist (no run yet, a flow
// variation).
struct PipeMeans {
    std::optional<double> V, D, G;
};
PipeMeans pipeMeans(std::size_t pipe);

struct DataListOptions {
    bool upstreamNode = true; // the node rows show the upstream node (UpDwCheckBox)
    bool tracerChosen = false; // a tracer variable is chosen for the chart
    char sep = '.';            // the decimal separator
};
// The lines of the pipe, in order, each only when its condition holds.
std::vector<DataLine> pipeDataLines(std::size_t pipe, const PipeMeans& means, const DataListOptions& options);

// The six lines of a flow path's summary (travel times in hours, their values
// in seconds; volumes). Nothing for an empty path.
std::vector<DataLine> flowPathSummaryLines(const std::vector<std::int32_t>& path, char sep);

// A volume with 3 decimals, 2 above 100, 1 above 1000 and none above 10000.
std::string volumeText(double volume, char sep);

// The divisor that turns the summed dosed masses into daily amounts: 1 in a
// steady project; in a flow variation the days from step IniHours to the end
// of the series. Nothing when no such day is left.
std::optional<double> dosingDays();

} // namespace corvane::map
