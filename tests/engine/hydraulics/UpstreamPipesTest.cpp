// The pipes upstream of a pipe: every pipe from which water reaches it, once,
// ascending, stopping at pressure mains and never the pipe itself.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hydraulics/UpstreamPipes.h"
#include "model/Globals.h"

namespace corvane {
namespace {

struct Link {
    int up, dw;
    const char* kind;
};

struct UpstreamCase {
    std::string name;
    std::vector<Link> pipes;
    std::uint32_t pipe;
    std::vector<std::int32_t> expected;
};

std::ostream& operator<<(std::ostream& os, const UpstreamCase& c) { return os << c.name; }

class UpstreamPipesTest : public ::testing::TestWithParam<UpstreamCase> {
protected:
    void SetUp() override { model::liveModel() = model::ModelData{}; }
    void TearDown() override { model::liveModel() = model::ModelData{}; }

    static void load(const std::vector<Link>& links) {
        model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(links.size());
        model::PipeLayout.assign(links.size(), model::PipeLayoutType{});
        model::PipeResults.assign(links.size(), model::PipeResultsType{});
        for (std::size_t i = 0; i < links.size(); ++i) {
            model::PipeLayout[i].UpNodeIDno = links[i].up;
            model::PipeLayout[i].DwNodeIDno = links[i].dw;
            model::PipeLayout[i].PipeType = std::string_view(links[i].kind);
            model::PipeResults[i].CalcDone = true; // stale marks must go
        }
    }
};

TEST_P(UpstreamPipesTest, ListsEveryPipeFromWhichWaterReachesThePipe) {
    const UpstreamCase& c = GetParam();
    load(c.pipes);
    model::UpstreamPipeLists.assign(3, {});
    model::UpstreamPipeCounts.assign(3, 0);
    engine::BuildUpstreamPipeList(2, c.pipe);
    EXPECT_EQ(model::UpstreamPipeLists[2], c.expected);
    EXPECT_EQ(model::UpstreamPipeCounts[2], c.expected.size());
    for (std::size_t i = 0; i < c.pipes.size(); ++i) {
        const bool listed = std::find(c.expected.begin(), c.expected.end(), static_cast<std::int32_t>(i)) != c.expected.end();
        EXPECT_EQ(static_cast<bool>(model::PipeResults[i].CalcDone), listed || i == c.pipe) << "pipe " << i;
    }
    EXPECT_TRUE(model::UpstreamPipeLists[0].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Networks, UpstreamPipesTest,
    ::testing::Values(
        UpstreamCase{"NothingUpstream", {{0, 1, "G"}, {1, 2, "G"}}, 0, {}},
        UpstreamCase{"Chain", {{2, 3, "G"}, {0, 1, "G"}, {1, 2, "G"}, {3, 4, "G"}}, 3, {0, 1, 2}},
        // 0 → 1 divides into 2 and 3, which join again at node 4 above pipe 4.
        UpstreamCase{"DivisionJoiningAgain", {{0, 1, "G"}, {1, 4, "G"}, {1, 4, "G"}, {5, 0, "G"}, {4, 6, "G"}}, 4, {0, 1, 2, 3}},
        // A pressure main is neither listed nor passed: pipe 0 lies above it.
        UpstreamCase{"StopsAtPressureMains", {{0, 1, "G"}, {1, 2, "P"}, {2, 3, "G"}, {3, 4, "C"}}, 3, {2}},
        // ... unless another route reaches it.
        UpstreamCase{"AnotherRouteAroundAPressureMain",
                     {{0, 1, "G"}, {1, 2, "P"}, {2, 3, "G"}, {3, 4, "G"}, {1, 3, "G"}}, 3, {0, 2, 4}},
        // A circular connection back to the pipe does not list the pipe.
        UpstreamCase{"Loop", {{0, 1, "G"}, {1, 0, "G"}, {2, 0, "G"}}, 0, {1, 2}},
        // Pipe ends without a node connect nothing.
        UpstreamCase{"NoNodes", {{-1, -1, "G"}, {-1, 0, "G"}, {0, -1, "G"}}, 0, {}}),
    [](const ::testing::TestParamInfo<UpstreamCase>& param) { return param.param.name; });

TEST_F(UpstreamPipesTest, RowsGrowToTheRowAsked) {
    load({{0, 1, "G"}, {1, 2, "G"}});
    engine::buildUpstreamPipeRow(70000, 1);
    ASSERT_EQ(model::UpstreamPipeLists.size(), 70001u);
    ASSERT_EQ(model::UpstreamPipeCounts.size(), 70001u);
    EXPECT_EQ(model::UpstreamPipeLists[70000], (std::vector<std::int32_t>{0}));
    EXPECT_THROW(engine::BuildUpstreamPipeList(0, 2), std::out_of_range);
}

} // namespace
} // namespace corvane
