/*
 * Tests a two-dimensional array kept as one contiguous row-major block, whose rows are views into
 * that block. Resizing keeps the overlapping region and zero-fills everything new. assign,
 * assignRows and clear replace the contents, and copies own separate blocks.
 */
#include "model/PipeStepArray.h"

#include <gtest/gtest.h>

using corvane::model::PipeStepArray;

namespace {

// Entry (r, c) holds 100 r + c + 1.
PipeStepArray<int> numbered(std::size_t rows, std::size_t columns) {
    // Values start at 1, so no filled entry is zero and zero-filled cells stand out. For example,
    // (2, 3) holds 204.
    PipeStepArray<int> a(rows, columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) a[r][c] = static_cast<int>(100 * r + c + 1);
    return a;
}

} // namespace

TEST(PipeStepArray, RowsAreViewsIntoOneBlock) {
    auto a = numbered(3, 4);
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a.columns(), 4u);
    // Row 1 starting exactly four elements after row 0 shows that rows sit back to back in one
    // block.
    EXPECT_EQ(a[1].data(), a[0].data() + 4);
    EXPECT_EQ(a.all().size(), 12u);
    int rows = 0;
    for (auto row : a) {
        EXPECT_EQ(row.size(), 4u);
        EXPECT_EQ(row[0], 100 * rows + 1);
        ++rows;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_THROW(a.at(3, 0), std::out_of_range);
    // at checks both bounds. Row 3 of a 3-row array and column 4 of a 4-column array are each one
    // past the end.
    EXPECT_THROW(a.at(0, 4), std::out_of_range);
}

TEST(PipeStepArray, ResizeKeepsWhatRemainsAndZeroFillsTheRest) {
    struct Case {
        std::size_t rows, columns;
    };
    // The cases cover more rows, fewer rows, wider rows, both smaller, a single column and no rows
    // at all.
    for (const Case c : {Case{5, 4}, Case{2, 4}, Case{3, 6}, Case{2, 2}, Case{4, 1}, Case{0, 4}}) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        auto a = numbered(3, 4);
        a.resize(c.rows, c.columns);
        ASSERT_EQ(a.size(), c.rows);
        ASSERT_EQ(a.columns(), c.columns);
        for (std::size_t r = 0; r < c.rows; ++r)
            for (std::size_t col = 0; col < c.columns; ++col)
                EXPECT_EQ(a[r][col], r < 3 && col < 4 ? static_cast<int>(100 * r + col + 1) : 0);
    }
}

TEST(PipeStepArray, AssignDiscardsAndTakesAFlatBlock) {
    auto a = numbered(2, 2);
    a.assign(2, 3);
    for (int v : a.all()) EXPECT_EQ(v, 0);
    a.assignRows({1, 2, 3, 4, 5, 6}, 3, 2);
    EXPECT_EQ(a[2][1], 6);
    // Three values cannot fill 2 rows of 2, so assignRows throws instead of padding.
    EXPECT_THROW(a.assignRows({1, 2, 3}, 2, 2), std::length_error);
    a.clear();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.columns(), 0u);
}

TEST(PipeStepArray, RowsAddedAgainAfterRemovingAreZero) {
    // The block keeps its capacity when rows are removed; rows added back
    // within it must not bring back the removed entries.
    auto a = numbered(4, 3);
    // Shrinking to one row and growing back inside the old capacity must zero rows 1 to 3, not
    // expose their earlier values.
    a.resize(1, 3);
    a.resize(4, 3);
    EXPECT_EQ(a[0][2], 3);
    for (std::size_t r = 1; r < 4; ++r)
        for (int v : a[r]) EXPECT_EQ(v, 0) << "row " << r;
    // Copies are separate blocks.
    auto b = a;
    b[0][0] = -1;
    EXPECT_EQ(a[0][0], 1);
    // A large new array is zero in every element.
    PipeStepArray<double> fresh(1000, 25);
    for (double v : fresh.all()) ASSERT_EQ(v, 0.0);
}
