#pragma once
// The length statistics of the last run: for four quantities (dissolved
// sulfide, H2S in the gas, the concrete corrosion rate and that rate as a
// share of the wall) the pipe length whose profile values lie in each of ten
// value intervals, the gravity and force-main totals, and the gases the
// network gives off and takes in at its nodes. Also the texts of the
// statistics file ("Length_data.txt") and of the batch file's header and
// lines ("Batch_Simulations.txt").
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MessageSink.h"

namespace corvane::automation {

// One interval table: [0] the lower bounds, [1] the upper bounds, [2] the
// summed pipe length (m) of intervals 1 to 10 (elements 0 to 9).
using IntervalTable = std::array<std::array<double, 10>, 3>;

inline constexpr int kIntervalTableCount = 4;
inline constexpr int kIntervalCount = 10;

// The gases given off (and air taken in) at the nodes in step 0 of the last
// run: the gases in g/d, the air in m3/d.
struct GasReleases {
    double H2SRelease = 0;
    double MMRelease = 0;
    double CO2Release = 0;
    double NH3Release = 0;
    double TracerRelease = 0;
    double GasGivenOff = 0;
    double GasTakenIn = 0;
};

// The statistics' working state (the window and the batch each hold one).
struct LengthStatistics {
    IntervalTable SulfideIntervals{};
    IntervalTable H2SIntervals{};
    IntervalTable CorrosionIntervals{};
    IntervalTable WallLossIntervals{};
    GasReleases releases;
    double gravityLength = 0;   // G: points of gravity pipes × dx
    double forceMainLength = 0; // P: points of force mains × dx

    // The tables in grid order: sulfide, H2S, corrosion rate, share of wall.
    IntervalTable& table(int i);
    const IntervalTable& table(int i) const;
};

// Every value of the four tables 0 (as the window does when it is shown).
void clearIntervals(LengthStatistics& stats);
// The two presets, by the unit choice of pipe dimensions (0 m, 1 mm, 2 in,
// 3 ft): the corrosion-rate bounds are held in that unit per year. Rows the
// preset does not set keep what they hold.
void setAccumulativeIntervals(LengthStatistics& stats, std::uint8_t unitNoPipedim);
void setIncrementalIntervals(LengthStatistics& stats, std::uint8_t unitNoPipedim);

// The unit row text of the corrosion-rate grid ("[mm/year]", "[in/year]",
// "[ft/year]") and the factor that turns one of its bounds into mm/year.
std::string corrosionBoundUnit(std::uint8_t unitNoPipedim);
double corrosionBoundToMm(std::uint8_t unitNoPipedim);

// The ratio of wall thickness to pipe diameter from its edit text: read with
// the locale's separator, else with "."; 0.17 when it is no number.
inline constexpr double kDefaultWallRatio = 0.17;
double wallRatioFromText(const std::string& text, char localeSeparator);

struct LengthOptions {
    bool includeForceMains = false; // "Include forcemains"
    double wallRatio = kDefaultWallRatio;
    std::uint8_t unitNoPipedim = 1;
};

// The lengths and the gas releases from the model arrays as the last run left
// them, with the bounds the tables hold. A pipe whose dx is not above 0 is
// skipped, the points stop at the end of the pipe's profile row, and a pipe
// with neither Di nor Width above 0 stays out of the wall table.
void findPipeLengths(LengthStatistics& stats, const LengthOptions& options);
// The same after the check that the arrays hold the results of a run of the
// loaded project; without them a message goes to `sink` and nothing changes.
bool findPipeLengthsChecked(LengthStatistics& stats, const LengthOptions& options, base::MessageSink& sink);
inline constexpr const char* kNoResultsMessage =
    "There are no results of a run of the loaded project. Run the model first.";

// The gas sums of NodeVaried step 0 at the working temperature `T` (°C),
// the tracer with its molar weight (g/mol).
GasReleases sumGasReleases(double T, double tracerMolarWeight);

// The window's texts, with the decimal separator `sep`.
struct LengthLabels {
    std::string total, gravity, forceMain; // Label2, Label5, Label6
    std::array<std::string, 7> gases;      // Label11, 12, 13, 17, 14, 15, 16
};
LengthLabels lengthLabels(const LengthStatistics& stats, char sep);

// The cells of grid rows 2 to 11 (intervals 1 to 10) of one table: the bounds
// in general form (12 significant digits), the length fixed without decimals,
// or empty when `lengthsShown` is false (after a preset).
using IntervalCells = std::array<std::array<std::string, 3>, 10>;
IntervalCells intervalCells(const IntervalTable& table, bool lengthsShown, char sep);

// The grid cells back into the bounds of a table. A cell that is not a
// number gives its text in `badCell` and returns false, the bounds read so
// far kept.
bool readIntervalBounds(IntervalTable& table, const IntervalCells& cells, char sep, std::string& badCell);

// "Length_data.txt": the four grids as shown, the ratio's edit text and the
// gas releases; CR LF line ends.
std::string lengthDataText(const std::array<IntervalCells, 4>& cells, const std::string& ratioText,
                           const GasReleases& releases, char sep);

// Reads the bounds of the four tables from the bytes of a "Length_data.txt"
// file (as lengthDataText writes it; UTF-8 with or without a byte-order
// mark, or Windows-1252). Returns an empty text on success, else the reason
// naming the line (a bound beyond the range of a double "is out of range").
std::string boundsFromLengthData(const std::string& text, const std::string& fileName, LengthStatistics& stats,
                                 char sep);

// "Batch_Simulations.txt": the header line (CR LF included) for the batch
// pipe names, and the line of one run.
std::string batchHeaderLine(const std::vector<std::string>& batchPipeNames);

// The input cell pair of a batch line: BatchVariable 0 to 4 and its value.
struct BatchInputCell {
    std::uint8_t BatchVariable = 0;
    double value = 0;
};
// The line of the run just made: the input's title and value, the four
// tables, the gas releases and the profile point 0 of every batch pipe.
std::string batchLine(const LengthStatistics& stats, const BatchInputCell& input, const std::vector<int>& BatchPipes,
                      char sep);

} // namespace corvane::automation
