// The pipe list's name-and-index entries: their order, the row of a pipe and
// the pipe of a row, and the row the focus command selects.
#include "MapTestSupport.h"
#include "map/PipeNameIndex.h"

using namespace corvane;
using corvane::maptest::MapModel;

namespace {

class PipeNames : public MapModel {
protected:
    void SetUp() override {
        MapModel::SetUp();
        network({{"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0},
                 {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0},
                 {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}, {"G", "", 0, 0, 1, 0}},
                2);
        const char* names[] = {"b7", "A2", "a10", "B", "b 1", "c", "a2", "A10", "Zz", "z", "b7"};
        for (std::size_t p = 0; p < 11; ++p) model::PipeLayout[p].PipeName.assign(names[p]);
        map::PipeNameIndexList.rebuild();
    }
    void TearDown() override {
        map::PipeNameIndexList.clear();
        MapModel::TearDown();
    }
};

TEST_F(PipeNames, SortedByNameWithoutRegardToCaseThenByIndex) {
    const auto& list = map::PipeNameIndexList;
    ASSERT_EQ(list.size(), 11u);
    const std::vector<std::string> expected = {"a10\t2", "A10\t7", "A2\t1", "a2\t6", "B\t3", "b 1\t4",
                                               "b7\t0",  "b7\t10", "c\t5",  "z\t9",  "Zz\t8"};
    for (std::size_t row = 0; row < expected.size(); ++row) EXPECT_EQ(list[row], expected[row]) << row;
    EXPECT_EQ(list.name(2), "A2");
    // Each row names its own pipe, also for names equal but for their case.
    EXPECT_EQ(*list.pipeOfRow(0), 2u);
    EXPECT_EQ(*list.pipeOfRow(1), 7u);
    EXPECT_EQ(*list.rowOfPipe(6), 3u);
    EXPECT_EQ(*list.rowOfPipe(10), 7u);
    EXPECT_FALSE(list.pipeOfRow(11));
    EXPECT_FALSE(list.rowOfPipe(11));
    EXPECT_FALSE(list.rowOfPipe(-1));
}

TEST_F(PipeNames, TheFocusRowOfAPipe) {
    EXPECT_EQ(*map::focusRow(5), 8u);
    // A pipe that no row carries: the last row the walk examines.
    EXPECT_EQ(*map::focusRow(42), 10u);
    model::ProjectSetupRecord.nPipes = 4; // the walk stops at the pipe count's row
    map::PipeNameIndexList.rebuild();
    EXPECT_EQ(*map::focusRow(42), 3u);
    // Before the first run the list is empty: no row.
    map::PipeNameIndexList.clear();
    EXPECT_FALSE(map::focusRow(0));
}

TEST_F(PipeNames, EntriesAreReadWithinTheirFirst60Characters) {
    EXPECT_EQ(map::entryIndexText("P-17\t42"), "42");
    EXPECT_EQ(*map::entryPipeIndex("P-17\t42"), 42);
    EXPECT_EQ(map::entryIndexText("no tab"), "no tab");
    EXPECT_FALSE(map::entryPipeIndex("no tab"));
    const std::string longName(50, 'x');
    EXPECT_EQ(map::entryIndexText(longName + "\t123456789"), "123456789");
    EXPECT_EQ(map::entryIndexText(longName + "\t1234567890"), "123456789");
    // A list whose entries name no pipe of the network gives no pipe for the row.
    map::PipeNameIndexList.assign({"x\t99", "y\t1", "garbage"});
    EXPECT_FALSE(map::PipeNameIndexList.pipeOfRow(0));
    EXPECT_EQ(*map::PipeNameIndexList.pipeOfRow(1), 1u);
    EXPECT_FALSE(map::PipeNameIndexList.pipeOfRow(2));
}

} // namespace
