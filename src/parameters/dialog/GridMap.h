#pragma once
// The grid map of the parameter dialog: which parameter entry stands in which
// row of which grid, on which tab, and the shapes of all 36 grids.
//
// The grids are counted in two ways, and the two are never mixed up:
// - GridNumber is the n of the control StringGridn (1..36). The click
//   handlers, ActiveGridNo and the distribution popup use it.
// - GridOrder is the place of a parameter grid in the walk that the refresh
//   and the read-back make (1..32). The work slots FF and their bounds
//   GridStartSlots follow it.
// Grid 12 in grid order is StringGrid11 ("Default COD"); StringGrid12 is grid
// 15 in grid order.
#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace corvane::parameters {

struct GridNumber {
    int value = 0;
    friend constexpr bool operator==(GridNumber, GridNumber) = default;
};

struct GridOrder {
    int value = 0;
    friend constexpr bool operator==(GridOrder, GridOrder) = default;
};

inline constexpr int kParameterGridCount = 32; // grids that show parameter entries
inline constexpr int kGridNumberCount = 36;    // StringGrid1 .. StringGrid36
inline constexpr int kTabCount = 24;
inline constexpr int kSlotCapacity = 300;      // FF holds slots 0..300; slot 0 is never used
inline constexpr int kParameterColumns = 7;

// Columns of a parameter grid.
inline constexpr int kDescriptionColumn = 0;
inline constexpr int kUnitColumn = 1;
inline constexpr int kMeanColumn = 2;
inline constexpr int kStDevColumn = 3;
inline constexpr int kMinColumn = 4;
inline constexpr int kMaxColumn = 5;
inline constexpr int kDistributionColumn = 6;
inline constexpr std::array<std::string_view, kParameterColumns> kParameterColumnHeaders{
    "Parameter", "Unit", "Mean", "StDev", "Min", "Max", "Destribution"};

// The four grids that show settings of the record's tail instead of entries.
inline constexpr GridNumber kTracerGrid{22};
inline constexpr GridNumber kDissociationGrid{27};
inline constexpr GridNumber kSolubilityGrid{28};
inline constexpr GridNumber kEfficiencyGrid{34};

// The "Default COD" grid (StringGrid11) and the "Compounds" grid (StringGrid17).
inline constexpr GridOrder kCODGridOrder{12};
inline constexpr GridOrder kCompoundsGridOrder{13};
inline constexpr int kCODRows = 14;

// One tab of the page control, in page order.
struct ParameterTab {
    std::string_view controlName;
    std::string_view caption;
};
const std::array<ParameterTab, kTabCount>& parameterTabs();

// One parameter grid of the map.
struct ParameterGrid {
    GridNumber number;
    int tab;                      // index into parameterTabs()
    std::span<const int> entries; // entry indexes in row order (row 1 first)
};

// The 32 parameter grids in grid order: element i is GridOrder{i + 1}.
const std::array<ParameterGrid, kParameterGridCount>& parameterGrids();
const ParameterGrid& parameterGrid(GridOrder order);
GridNumber gridNumberOf(GridOrder order);
// The grid order of a parameter grid; nothing for the four settings grids.
std::optional<GridOrder> gridOrderOf(GridNumber number);

// The tab a grid stands on (index into parameterTabs()).
int tabOfGrid(GridNumber number);

// Rows (header row included) and columns of a grid.
struct GridShape {
    int rows = 0;
    int columns = 0;
};
GridShape gridShape(GridNumber number);

// The slot bounds the standard map gives: element g is the slot of grid g's
// last row (g in grid order), element 0 is 0.
const std::array<int, kParameterGridCount + 1>& standardGridBounds();

// ---- The distribution popup ----------------------------------------------------

// The click handler a click on grid n runs, as the number that handler puts
// into ActiveGridNo: its own number for the parameter grids 1..33 and the
// tracer grid; 22 for the three constant tables 27, 28 and 34; nothing for 35
// and 36.
std::optional<int> clickHandlerOf(GridNumber number);

// Whether the popup also opens as the grid's right-button menu.
bool hasRightButtonMenu(GridNumber number);

// The grid the popup's items write into for ActiveGridNo, or nothing (0, the
// settings grids, and the numbers without a handler).
std::optional<GridNumber> popupTarget(int activeGridNo);

// The popup's items, in menu order, and their check marks for a cell text:
// the first three are marked when the text equals DistributionNames at their
// index (exactly); "Linear" is never marked.
inline constexpr std::array<std::string_view, 4> kPopupItems{"Fixed", "Normal", "LogNormal", "Linear"};
std::array<bool, 4> distributionMarks(std::string_view cellText);

} // namespace corvane::parameters
