// The grid map: every entry but nine in exactly one row (167 in two), the slot
// bounds the refresh leaves, the two grid numberings and the popup's rules.
#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "model/ParSetRecord.h"
#include "parameters/dialog/GridMap.h"

using namespace corvane;
using namespace corvane::parameters;

TEST(GridMap, ShowsEveryEntryButTheNineHiddenOnesAndEntry167Twice) {
    std::map<int, int> shown;
    for (const ParameterGrid& g : parameterGrids())
        for (int e : g.entries) ++shown[e];
    const std::set<int> hidden = {68, 119, 120, 170, 173, 174, 187, 189, 192};
    for (int k = 0; k < model::kParameterCount; ++k) {
        const int expected = hidden.count(k) ? 0 : k == 167 ? 2 : 1;
        EXPECT_EQ(shown.count(k) ? shown[k] : 0, expected) << "entry " << k;
    }
    // Entry 167 is row 10 of the "Default COD" grid and row 9 of "Compounds".
    EXPECT_EQ(parameterGrid(kCODGridOrder).entries[9], 167);
    EXPECT_EQ(parameterGrid(kCompoundsGridOrder).entries[8], 167);
}

TEST(GridMap, SlotBoundsAndRowCounts) {
    const auto& b = standardGridBounds();
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 5);
    EXPECT_EQ(b[5], 54);  // StringGrid18: slots 42-54
    EXPECT_EQ(b[11], 112); // the base slot of the COD grid
    EXPECT_EQ(b[12], 126);
    EXPECT_EQ(b[32], 291);

    // Rows including the header row, by grid number.
    const std::map<int, int> rows = {{1, 6},   {2, 10},  {3, 11},  {4, 18},  {5, 17},  {6, 7},   {7, 19},
                                     {8, 4},   {9, 12},  {10, 5},  {11, 15}, {12, 4},  {13, 22}, {14, 22},
                                     {15, 7},  {16, 8},  {17, 15}, {18, 14}, {19, 18}, {20, 3},  {21, 8},
                                     {23, 3},  {24, 2},  {25, 16}, {26, 5},  {29, 6},  {30, 6},  {31, 6},
                                     {32, 8},  {33, 9},  {35, 10}, {36, 7},  {22, 8},  {27, 9},  {28, 2},
                                     {34, 5}};
    ASSERT_EQ(rows.size(), 36u);
    for (const auto& [n, r] : rows) EXPECT_EQ(gridShape(GridNumber{n}).rows, r) << "StringGrid" << n;
    EXPECT_EQ(gridShape(GridNumber{27}).columns, 4);
    EXPECT_EQ(gridShape(GridNumber{5}).columns, 7);
}

TEST(GridMap, TheTwoNumberingsAreDistinct) {
    // Grid 12 in grid order is StringGrid11; StringGrid12 is the 15th grid.
    EXPECT_EQ(gridNumberOf(GridOrder{12}), GridNumber{11});
    EXPECT_EQ(gridOrderOf(GridNumber{12}), GridOrder{15});
    EXPECT_EQ(gridNumberOf(GridOrder{5}), GridNumber{18});
    EXPECT_FALSE(gridOrderOf(kTracerGrid).has_value());
    for (int g = 1; g <= kParameterGridCount; ++g) EXPECT_EQ(gridOrderOf(gridNumberOf(GridOrder{g})), GridOrder{g});
    EXPECT_EQ(parameterTabs()[static_cast<std::size_t>(tabOfGrid(GridNumber{11}))].caption, "Default COD");
    EXPECT_EQ(parameterTabs()[static_cast<std::size_t>(tabOfGrid(kEfficiencyGrid))].caption, "Sulfide form. ww + gen.");
}

TEST(GridMap, PopupWritesOnlyIntoTheListedGrids) {
    std::set<int> written;
    for (int n = 0; n <= 40; ++n)
        if (const auto target = popupTarget(n)) {
            EXPECT_EQ(target->value, n);
            written.insert(n);
        }
    std::set<int> expected;
    for (int n = 1; n <= 33; ++n)
        if (n != 22 && n != 27 && n != 28) expected.insert(n);
    EXPECT_EQ(written, expected);

    // The constant tables run the tracer grid's handler; 35 and 36 have none.
    EXPECT_EQ(clickHandlerOf(GridNumber{27}), 22);
    EXPECT_EQ(clickHandlerOf(GridNumber{34}), 22);
    EXPECT_EQ(clickHandlerOf(GridNumber{33}), 33);
    EXPECT_FALSE(clickHandlerOf(GridNumber{35}).has_value());
    EXPECT_FALSE(clickHandlerOf(GridNumber{36}).has_value());
    EXPECT_TRUE(hasRightButtonMenu(GridNumber{34}));
    EXPECT_FALSE(hasRightButtonMenu(GridNumber{2}));
}

TEST(GridMap, PopupMarksCompareExactly) {
    const struct {
        const char* text;
        std::array<bool, 4> marks;
    } cases[] = {
        {"Fixed", {true, false, false, false}},   {"Normal", {false, true, false, false}},
        {"LogNormal", {false, false, true, false}}, {"Linear", {false, false, false, false}},
        {"normal", {false, false, false, false}}, {"Fixed ", {false, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(distributionMarks(c.text), c.marks) << c.text;
}
