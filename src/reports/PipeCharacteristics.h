#pragma once
// The computing side of the characteristics window: the pipe search by
// criteria, its pressure colours, the material display, the node and point
// highlights, the saved pipe table and the network checks. Each returns the
// marks to draw (pipe arrows or node points) and the texts to show; the window
// only puts them on the map's series and labels.
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "map/MapState.h"

namespace corvane::reports {

using map::Rgb;

// One mark on the map: an arrow from (x0, y0) to (x1, y1), or a point at
// (x0, y0) when `point` is set.
struct Mark {
    bool point = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label; // UTF-8
    Rgb colour = 0;
    bool operator==(const Mark&) const = default;
};

// ---- Criteria ------------------------------------------------------------------

// Criteria rows 1..13 (row 0 is the heading).
inline constexpr std::size_t kCriteriaRows = 14;
inline constexpr std::size_t kAgeRow = 11, kLostConcreteRow = 12, kRemainingLifeRow = 13;
// The caption of each criteria row (UTF-8); row 0 empty.
extern const std::array<const char*, kCriteriaRows> kCriteriaCaptions;

// The "from" and "to" cells of every criteria row as typed (UTF-8).
using CriteriaCells = std::array<std::array<std::string, 2>, kCriteriaRows>;

struct Range {
    double from = 0;
    double to = 0;
    bool filled = false; // both cells were typed
    bool holds(double v) const { return from <= v && v <= to; }
};
// rows[r] for r in 1..13; row 11 holds dates (1 January of the years).
struct Criteria {
    std::array<Range, kCriteriaRows> rows{};
};

// A criterion cell that cannot be read; names the row and the cell.
class CriteriaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Who reads the criteria: the search takes the default year for an age cell
// that is empty or no whole number; the saved table stops on a year that is
// no whole number, and with the pipe-age flag set its empty age cells mean
// 1900 and 2100 (without the flag the row is hidden and the search's
// defaults apply).
enum class CriteriaUse { Search, SavedTable };

// Reads every criterion with the empty-cell defaults; numbers with `sep` as
// the decimal separator. Throws CriteriaError.
Criteria readCriteria(const CriteriaCells& cells, CriteriaUse use, bool pipeAgeFlag, char sep);

// ---- The search ------------------------------------------------------------------

// The pipe kinds 'G', 'P', 'C', 'T' in the order of the kind list.
inline constexpr std::array<char, 4> kPipeKinds = {'G', 'P', 'C', 'T'};
// The place of a pipe's kind in kPipeKinds; -1 when PipeType is none of them.
int pipeKindIndex(std::size_t pipe);

struct SearchOptions {
    Criteria criteria;
    std::array<bool, 4> kinds{true, true, true, true};
    bool bothMode = false; // both ends must meet the air pressure; velocity Vw in place of VwMean
    bool pipeAgeFlag = false;
    base::DateTime now = 0; // the clock of the age and remaining life
};

// Lost concrete (mm) and remaining life (y) of a pipe: 0 and 999999 unless
// the pipe-age flag is set and the row's two cells are filled.
struct CorrosionState {
    double lostConcrete = 0;
    double remainingLife = 999999;
};
CorrosionState corrosionState(std::size_t pipe, const SearchOptions& options);

// Whether pipe `pipe` meets every criterion (its kind included), results at
// the first time step. The caller checks engine::resultsAvailable().
bool pipeMeetsCriteria(std::size_t pipe, const SearchOptions& options);

// Thrown by the readers of results when the model holds none of the loaded
// project.
class NoRunResultsError : public std::runtime_error {
public:
    NoRunResultsError();
};

struct PipeSelection {
    std::vector<std::size_t> pipes; // index order
    double length = 0;              // m
};

// The search: the pipes meeting the criteria; sets CalcDone of PipeResults
// true exactly for them. Throws NoRunResultsError before touching anything.
PipeSelection findPipes(const SearchOptions& options);

// The arrows of the found pipes: one in `colour` each, or, in either-mode with
// `pressureColours`, the pressure pieces.
std::vector<Mark> selectionMarks(const PipeSelection& found, const SearchOptions& options, bool pressureColours,
                                 Rgb colour);

// "Number of selected pipes: N" and "Length of selected pipes: L".
std::string selectedCountText(std::size_t count);
std::string selectedLengthText(double length);

// ---- Pressure colours ---------------------------------------------------------------

inline constexpr std::size_t kPaletteSize = 921;
const std::array<Rgb, kPaletteSize>& pressurePalette();
Rgb pressureColour(double p);
// The arrows of one pipe in pressure colours: neighbouring pieces of one
// colour joined, so at most kPaletteSize arrows; one arrow when the two
// pressures are equal to a tenth of a pascal or their difference is not finite.
std::vector<Mark> pressurePieces(double x0, double y0, double x1, double y1, double pu, double pd,
                                 const std::string& label);

// ---- Materials and highlights -----------------------------------------------------------

// The pipe materials of the network (Windows-1252 bytes), sorted and without
// duplicates, both without regard to case.
std::vector<std::string> networkMaterials();
// The pipes whose material is one of `materials` (without regard to case)
// and whose kind is ticked; nothing when `materials` is empty.
PipeSelection materialPipes(const std::vector<std::string>& materials, const std::array<bool, 4>& kinds);
std::vector<Mark> pipeArrows(const std::vector<std::size_t>& pipes, Rgb colour, bool indexLabels);

// A point on every node whose name equals `name` without regard to case.
std::vector<Mark> nodeHighlight(const std::string& name);
// The point "[x,y]"; nothing when a cell is no number.
bool pointHighlight(const std::string& xCell, const std::string& yCell, char sep, Mark& out);

// ---- The saved pipe table ---------------------------------------------------------------

// Writes the table of the pipes meeting `cells` (either-end air pressure,
// VwMean, kinds as ticked) to `path`. The criteria are read and the results
// checked before the file is touched (CriteriaError, NoRunResultsError); the
// file is written whole to a temporary file and renamed.
std::size_t savePipeTable(const std::string& path, const CriteriaCells& cells, const std::array<bool, 4>& kinds,
                          bool pipeAgeFlag, base::DateTime now, char sep);

// ---- Network checks ---------------------------------------------------------------------

inline constexpr Rgb kLowInvertColour = map::rgb(255, 60, 30);
inline constexpr Rgb kHighInvertColour = map::rgb(160, 10, 65);
inline constexpr Rgb kNodePointColour = map::rgb(255, 20, 147);

// Water lost at nodes; needs results.
std::vector<Mark> flowLossMarks(char sep);

// The decimals of the slow-pipe times for a limit of `seconds`.
int slowPipeDecimals(double seconds);
struct SlowPipes {
    std::vector<Mark> marks;
    std::vector<std::string> lines; // sorted without regard to case
};
SlowPipes slowPipes(double seconds, bool includeForceMains, Rgb colour, char sep);

struct CheckMarks {
    std::vector<Mark> marks;
    std::size_t count = 0;
};
// Steps in the inverts between a pipe and each pipe starting where it ends.
CheckMarks invertSteps(bool stepUp, double height);
// Pipes lower than a pipe ending where they start.
CheckMarks heightDecreases();

struct BadPipeLimits {
    double slope = 0, velocity = 0.025, corrosion = 0, sulfide = 0.5, gasPpm = 0;
};
CheckMarks badPipes(const BadPipeLimits& limits, Rgb colour);

struct CircularFlow {
    std::vector<Mark> marks;
    std::vector<std::string> messages; // those this call added
};
// Rebuilds the calculation order with its circular-flow arrows collected.
CircularFlow circularFlowCheck();

} // namespace corvane::reports
