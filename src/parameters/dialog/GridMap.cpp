/*
 * Maps the parameter dialog's tabs and the standard grids, each with its grid number, owning tab
 * and parameter entries in row order. Four special grids (tracer, dissociation, solubility,
 * efficiency) are not in the table and are handled by explicit cases in the queries. A GridOrder
 * is the 1-based position in kGrids, while a GridNumber is the grid's own number and does not
 * follow that order. standardGridBounds turns the row counts into consecutive slot ranges, and
 * static_asserts check that those slots fit the work area. Unknown numbers or orders throw
 * std::out_of_range.
 */
#include "parameters/dialog/GridMap.h"

#include <stdexcept>

#include "model/ParameterDraws.h"

namespace corvane::parameters {

namespace {

// Each tab pairs a control name with its caption. The position of each tab matches the Tab
// enumerator of the same name below, so the two lists must be reordered together.
constexpr std::array<ParameterTab, kTabCount> kTabs{{
    {"wwCODcompDefault", "Default COD"},
    {"wwCompDefault", "Compounds"},
    {"pHBufferTabSheet", "pH, buffers"},
    {"GlobalSheet", "General"},
    {"TabSheet1", "Bulk ww aerobic"},
    {"TabSheet2", "Biofilm aerobic"},
    {"SulfideFormBiofilmTabSheet", "Sulfide form biofilm"},
    {"SulfideFormBulkWaterTabSheet", "Sulfide form. ww + gen."},
    {"TabSheetSulfideOxO2", "Sulfide ox. aerobic"},
    {"TabSheetSulfideOxNO", "Sulfide ox. anoxic"},
    {"SulfideOxidationTabSheet", "Sulfide ox. gas"},
    {"TabSheetAnaerFerment", "Fermentation"},
    {"TabSheetBulkWaterAnoxicFilm", "Bulk ww anoxic"},
    {"TabSheetBiofilmAnoxic", "Biofilm anoxic"},
    {"DosingH2O2", "H2O2 Dosing"},
    {"DosingOCl", "HOCl- Dosing"},
    {"DosingIron", "Iron dosing"},
    {"FeSoxidationTabSheet", "FeS ox."},
    {"DropStructureTabSheet", "Drops"},
    {"Turbulences", "Turbulences"},
    {"StructuresTabSheet", "Structures"},
    {"TracerTabSheet", "Tracers"},
    {"CH4fTabSheet", "CH4 biofilm"},
    {"CH4wTabSheet", "CH4 bulk water"},
}};

// The enumerators are positions in kTabs and are the values tabOfGrid returns.
enum Tab : int {
    kDefaultCODTab,
    kCompoundsTab,
    kPHTab,
    kGeneralTab,
    kBulkAerobicTab,
    kBiofilmAerobicTab,
    kSulfideFormBiofilmTab,
    kSulfideFormBulkTab,
    kSulfideOxAerobicTab,
    kSulfideOxAnoxicTab,
    kSulfideOxGasTab,
    kFermentationTab,
    kBulkAnoxicTab,
    kBiofilmAnoxicTab,
    kH2O2Tab,
    kOClTab,
    kIronTab,
    kFeSTab,
    kDropsTab,
    kTurbulencesTab,
    kStructuresTab,
    kTracersTab,
    kCH4BiofilmTab,
    kCH4BulkTab,
};

// The entries of each grid, in row order.
constexpr int kGrid1[] = {71, 139, 140, 161, 162};
constexpr int kGrid2[] = {43, 72, 74, 115, 123, 125, 66, 103, 105};
constexpr int kGrid3[] = {56, 57, 58, 59, 60, 61, 62, 63, 64, 65};
constexpr int kGrid4[] = {130, 131, 132, 136, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 137, 128, 129};
constexpr int kGrid18[] = {133, 134, 135, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160};
constexpr int kGrid5[] = {0, 5, 7, 8, 11, 15, 16, 17, 18, 19, 20, 21, 22, 23, 121, 138};
constexpr int kGrid6[] = {27, 31, 33, 25, 26, 124};
constexpr int kGrid7[] = {24, 34, 37, 35, 36, 38, 67, 118, 39, 40, 80, 81, 82, 83, 107, 108, 109, 110};
constexpr int kGrid8[] = {69, 70, 122};
constexpr int kGrid9[] = {1, 2, 3, 6, 9, 10, 12, 13, 14, 41, 42};
constexpr int kGrid10[] = {28, 29, 30, 32};
constexpr int kGrid11[] = {177, 178, 179, 180, 181, 163, 164, 166, 165, 167, 182, 183, 184, 185};
// Entry 167 is also in kGrid11, so an entry may appear in two grids and take a slot in each.
constexpr int kGrid17[] = {172, 188, 190, 186, 191, 168, 169, 171, 167, 193, 195, 194, 196, 175};
constexpr int kGrid32[] = {204, 197, 198, 200, 201, 202, 203};
constexpr int kGrid12[] = {205, 206, 207};
constexpr int kGrid13[] = {208, 209, 210, 211, 212, 218, 219, 220, 221, 222, 223,
                           224, 225, 226, 227, 84,  85,  76,  77,  99,  100};
constexpr int kGrid14[] = {228, 229, 230, 231, 232, 238, 239, 240, 241, 242, 243,
                           244, 245, 246, 247, 86,  87,  78,  79,  101, 102};
constexpr int kGrid15[] = {44, 45, 46, 47, 48, 49};
constexpr int kGrid16[] = {4, 73, 75, 116, 117, 104, 106};
constexpr int kGrid19[] = {253, 283, 287, 291, 295, 284, 288, 292, 296, 285, 289, 293, 297, 286, 290, 294, 298};
constexpr int kGrid20[] = {254, 255};
constexpr int kGrid21[] = {256, 257, 258, 259, 261, 262, 260};
constexpr int kGrid23[] = {176, 199};
constexpr int kGrid24[] = {263};
constexpr int kGrid25[] = {268, 269, 273, 274, 275, 276, 270, 271, 272, 277, 278, 279, 280, 281, 282};
constexpr int kGrid26[] = {264, 265, 266, 267};
constexpr int kGrid29[] = {248, 249, 250, 251, 252};
constexpr int kGrid30[] = {213, 214, 215, 216, 217};
constexpr int kGrid31[] = {233, 234, 235, 236, 237};
constexpr int kGrid33[] = {88, 89, 94, 95, 97, 126, 111, 113};
constexpr int kGrid35[] = {90, 91, 92, 93, 96, 98, 127, 112, 114};
constexpr int kGrid36[] = {50, 51, 52, 53, 54, 55};

// The position here is the GridOrder and decides slot order; it differs from the number, so grid
// 18 sits at order 5. Several grids share a tab, and the numbers 22, 27, 28 and 34 have no row
// here.
const std::array<ParameterGrid, kParameterGridCount> kGrids{{
    {GridNumber{1}, kGeneralTab, kGrid1},
    {GridNumber{2}, kSulfideFormBiofilmTab, kGrid2},
    {GridNumber{3}, kSulfideOxGasTab, kGrid3},
    {GridNumber{4}, kSulfideOxAerobicTab, kGrid4},
    {GridNumber{18}, kSulfideOxAnoxicTab, kGrid18},
    {GridNumber{5}, kBulkAerobicTab, kGrid5},
    {GridNumber{6}, kBiofilmAerobicTab, kGrid6},
    {GridNumber{7}, kFermentationTab, kGrid7},
    {GridNumber{8}, kGeneralTab, kGrid8},
    {GridNumber{9}, kBulkAnoxicTab, kGrid9},
    {GridNumber{10}, kBiofilmAnoxicTab, kGrid10},
    {GridNumber{11}, kDefaultCODTab, kGrid11},
    {GridNumber{17}, kCompoundsTab, kGrid17},
    {GridNumber{32}, kPHTab, kGrid32},
    {GridNumber{12}, kGeneralTab, kGrid12},
    {GridNumber{13}, kH2O2Tab, kGrid13},
    {GridNumber{14}, kOClTab, kGrid14},
    {GridNumber{15}, kSulfideFormBiofilmTab, kGrid15},
    {GridNumber{16}, kSulfideFormBulkTab, kGrid16},
    {GridNumber{19}, kDropsTab, kGrid19},
    {GridNumber{20}, kTurbulencesTab, kGrid20},
    {GridNumber{21}, kStructuresTab, kGrid21},
    {GridNumber{23}, kTracersTab, kGrid23},
    {GridNumber{24}, kStructuresTab, kGrid24},
    {GridNumber{25}, kIronTab, kGrid25},
    {GridNumber{26}, kTurbulencesTab, kGrid26},
    {GridNumber{29}, kFeSTab, kGrid29},
    {GridNumber{30}, kFeSTab, kGrid30},
    {GridNumber{31}, kFeSTab, kGrid31},
    {GridNumber{33}, kCH4BiofilmTab, kGrid33},
    {GridNumber{35}, kCH4BulkTab, kGrid35},
    {GridNumber{36}, kCH4BiofilmTab, kGrid36},
}};

// Sums the row counts of every grid array; an array left out of this list would escape the slot
// checks below.
constexpr std::size_t totalSlots() {
    std::size_t n = 0;
    for (std::size_t k : {std::size(kGrid1),  std::size(kGrid2),  std::size(kGrid3),  std::size(kGrid4),
                  std::size(kGrid18), std::size(kGrid5),  std::size(kGrid6),  std::size(kGrid7),
                  std::size(kGrid8),  std::size(kGrid9),  std::size(kGrid10), std::size(kGrid11),
                  std::size(kGrid17), std::size(kGrid32), std::size(kGrid12), std::size(kGrid13),
                  std::size(kGrid14), std::size(kGrid15), std::size(kGrid16), std::size(kGrid19),
                  std::size(kGrid20), std::size(kGrid21), std::size(kGrid23), std::size(kGrid24),
                  std::size(kGrid25), std::size(kGrid26), std::size(kGrid29), std::size(kGrid30),
                  std::size(kGrid31), std::size(kGrid33), std::size(kGrid35), std::size(kGrid36)})
        n += k;
    return n;
}
// The work slots must hold every row of the map.
static_assert(totalSlots() == 291);
// Every row must get a slot in the work area.
static_assert(totalSlots() <= static_cast<std::size_t>(kSlotCapacity));
// The default COD grid must have exactly kCODRows rows.
static_assert(std::size(kGrid11) == kCODRows);

// b[0] is 0 and b[g] is the total row count of the first g grids in order, so the grid at order g
// owns slots b[g-1] to b[g]-1. With 5 rows in kGrid1 and 9 in kGrid2, b[1] is 5 and b[2] is 14.
std::array<int, kParameterGridCount + 1> makeBounds() {
    std::array<int, kParameterGridCount + 1> b{};
    for (int g = 1; g <= kParameterGridCount; ++g)
        b[static_cast<std::size_t>(g)] =
            b[static_cast<std::size_t>(g - 1)] + static_cast<int>(kGrids[static_cast<std::size_t>(g - 1)].entries.size());
    return b;
}

// Accepts every number from 1 to kGridNumberCount, including numbers that have no grid.
bool validNumber(GridNumber n) { return n.value >= 1 && n.value <= kGridNumberCount; }

} // namespace

const std::array<ParameterTab, kTabCount>& parameterTabs() { return kTabs; }

const std::array<ParameterGrid, kParameterGridCount>& parameterGrids() { return kGrids; }

// `order` is 1-based; order 1 is kGrids[0].
const ParameterGrid& parameterGrid(GridOrder order) {
    if (order.value < 1 || order.value > kParameterGridCount) throw std::out_of_range("grid order");
    return kGrids[static_cast<std::size_t>(order.value - 1)];
}

GridNumber gridNumberOf(GridOrder order) { return parameterGrid(order).number; }

// Linear search; a special or unused number gives no order.
std::optional<GridOrder> gridOrderOf(GridNumber number) {
    for (int g = 1; g <= kParameterGridCount; ++g)
        if (kGrids[static_cast<std::size_t>(g - 1)].number == number) return GridOrder{g};
    return std::nullopt;
}

// Table grids answer first; special grids have fixed tabs, and anything else throws.
int tabOfGrid(GridNumber number) {
    if (const auto order = gridOrderOf(number)) return parameterGrid(*order).tab;
    if (number == kTracerGrid) return kTracersTab;
    if (number == kDissociationGrid || number == kSolubilityGrid) return kPHTab;
    if (number == kEfficiencyGrid) return kSulfideFormBulkTab;
    throw std::out_of_range("grid number");
}

// A table grid has one row more than it has entries, so grid 1 with 5 entries is 6 rows by
// kParameterColumns. Special grids have fixed sizes.
GridShape gridShape(GridNumber number) {
    if (const auto order = gridOrderOf(number))
        return {1 + static_cast<int>(parameterGrid(*order).entries.size()), kParameterColumns};
    if (number == kTracerGrid) return {8, 3};
    if (number == kDissociationGrid) return {9, 4};
    if (number == kSolubilityGrid) return {2, 2};
    if (number == kEfficiencyGrid) return {5, 2};
    throw std::out_of_range("grid number");
}

// Built once, on the first call, and shared by every later caller.
const std::array<int, kParameterGridCount + 1>& standardGridBounds() {
    static const std::array<int, kParameterGridCount + 1> bounds = makeBounds();
    return bounds;
}

// Dissociation, solubility and efficiency share the tracer grid's handler. That test runs before
// the cut at 35, so those grids keep the handler whatever their numbers are. Other numbers from 35
// up, grids 35 and 36 included, get none; every remaining valid number is its own handler.
std::optional<int> clickHandlerOf(GridNumber number) {
    if (!validNumber(number)) return std::nullopt;
    if (number == kDissociationGrid || number == kSolubilityGrid || number == kEfficiencyGrid) return kTracerGrid.value;
    if (number.value >= 35) return std::nullopt;
    return number.value;
}

// A fixed set of grid numbers, independent of kGrids, so a number added to the table gets no menu
// unless it is listed here.
bool hasRightButtonMenu(GridNumber number) {
    switch (number.value) {
    case 1: case 8: case 12: case 16: case 17: case 19: case 20: case 21: case 22:
    case 24: case 26: case 27: case 28: case 32: case 34:
        return true;
    default:
        return false;
    }
}

// Takes the raw active grid number: 1 to 21, 23 to 26 and 29 to 33 are returned as themselves, so
// 23 gives grid 23. The gaps (0, 22, 27, 28) and 34 and above give no target.
std::optional<GridNumber> popupTarget(int activeGridNo) {
    const bool writes = (activeGridNo >= 1 && activeGridNo <= 21) || (activeGridNo >= 23 && activeGridNo <= 26) ||
                        (activeGridNo >= 29 && activeGridNo <= 33);
    if (!writes) return std::nullopt;
    return GridNumber{activeGridNo};
}

// Sets one flag for each name in model::DistributionNames, true only where the cell text equals
// that name exactly. Text matching no name leaves every flag false.
std::array<bool, 4> distributionMarks(std::string_view cellText) {
    std::array<bool, 4> marks{};
    for (std::size_t i = 0; i < model::DistributionNames.size(); ++i) marks[i] = cellText == model::DistributionNames[i];
    return marks;
}

} // namespace corvane::parameters
