#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hydraulics/OrderPipes.h"
#include "model/Globals.h"

using namespace corvane;
using engine::CircularFlowArrow;
using engine::kNotOrdered;

namespace {

struct OrderedPipeDef {
    std::string name; // Windows-1252, as stored in the record
    std::int32_t up, dw;
};

const std::string kLeftOutTail =
    " could not be calculated due to a fatal error in the network. There is probably a circular flow pattern in "
    "the network.";

// Puts the pipes into the model, with end coordinates derived from the index
// so that arrows can be traced back to their pipe.
void loadNetwork(const std::vector<OrderedPipeDef>& pipes) {
    model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(pipes.size());
    model::PipeLayout.assign(pipes.size(), model::PipeLayoutType{});
    model::PipeResults.assign(pipes.size(), model::PipeResultsType{});
    for (std::size_t p = 0; p < pipes.size(); ++p) {
        model::PipeLayoutType& rec = model::PipeLayout[p];
        rec.PipeName.assign(pipes[p].name);
        rec.UpNodeIDno = pipes[p].up;
        rec.DwNodeIDno = pipes[p].dw;
        rec.UpX = 100.0 + static_cast<double>(p);
        rec.UpY = 200.0 + static_cast<double>(p);
        rec.DwX = 300.0 + static_cast<double>(p);
        rec.DwY = 400.0 + static_cast<double>(p);
    }
}

class OrderPipesModel : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        model::ProjectSetupRecord.nPipes = 0;
        model::PipeLayout.clear();
        model::PipeResults.clear();
        model::CalcOrder.clear();
        model::orderedPipeCount = 0;
        model::circularFlowMessages().clear();
        engine::circularFlowArrowSink = nullptr;
    }
    static std::vector<std::uint32_t> orderedPart() {
        return {model::CalcOrder.begin(), model::CalcOrder.begin() + model::orderedPipeCount};
    }
};

struct NetworkCase {
    const char* name;
    std::vector<OrderedPipeDef> pipes;
    std::vector<std::uint32_t> order; // the order the sweep rule gives, worked out by hand
    std::vector<std::string> leftOut; // UTF-8 names of the pipes left out, ascending index
};
void PrintTo(const NetworkCase& c, std::ostream* os) { *os << c.name; }

class OrderPipesNetworks : public OrderPipesModel, public ::testing::WithParamInterface<NetworkCase> {};

TEST_P(OrderPipesNetworks, OrdersMarksAndReports) {
    const NetworkCase& c = GetParam();
    loadNetwork(c.pipes);
    // Marks left by another tool must not survive.
    for (auto& r : model::PipeResults) r.CalcDone = true;

    engine::OrderPipes();

    ASSERT_EQ(model::CalcOrder.size(), c.pipes.size());
    EXPECT_EQ(model::orderedPipeCount, c.order.size());
    EXPECT_EQ(orderedPart(), c.order);
    for (std::size_t i = c.order.size(); i < model::CalcOrder.size(); ++i)
        EXPECT_EQ(model::CalcOrder[i], static_cast<std::uint32_t>(kNotOrdered)) << "slot " << i;
    for (std::size_t p = 0; p < c.pipes.size(); ++p) {
        const bool ordered = std::find(c.order.begin(), c.order.end(), p) != c.order.end();
        EXPECT_EQ(static_cast<bool>(model::PipeResults[p].CalcDone), ordered) << "pipe " << p;
    }
    ASSERT_EQ(model::CircularFlowCount, c.leftOut.size());
    ASSERT_EQ(model::CircularFlowMessages.size(), c.leftOut.size());
    for (std::size_t k = 0; k < c.leftOut.size(); ++k)
        EXPECT_EQ(model::CircularFlowMessages[k], "The pipe " + c.leftOut[k] + kLeftOutTail);
}

INSTANTIATE_TEST_SUITE_P(
    Model, OrderPipesNetworks,
    ::testing::Values(
        NetworkCase{"NumberedDownstream", {{"A", 0, 1}, {"B", 1, 2}, {"C", 2, 3}, {"D", 3, 4}}, {0, 1, 2, 3}, {}},
        // A -> B -> C stored as 0 = C, 1 = B, 2 = A.
        NetworkCase{"NumberedUpstream", {{"C", 2, 3}, {"B", 1, 2}, {"A", 0, 1}}, {2, 1, 0}, {}},
        // Pipes 1 and 2 join at node 3, pipe 0 leaves it.
        NetworkCase{"Junction", {{"Out", 3, 4}, {"In1", 1, 3}, {"In2", 2, 3}}, {1, 2, 0}, {}},
        // Pipes 1 and 3 form a loop, pipe 4 leaves it; 0 and 2 are a chain elsewhere.
        NetworkCase{"LoopWithPipeBelow",
                    {{"N1", 10, 11}, {"L1", 1, 2}, {"N2", 11, 12}, {"L2", 2, 1}, {"D", 2, 3}},
                    {0, 2},
                    {"L1", "L2", "D"}},
        // Pipe "S" runs from node 1 back to node 1; "B" below it waits for it.
        NetworkCase{"SelfLoop", {{"A", 0, 1}, {"S", 1, 1}, {"B", 1, 2}}, {0}, {"S", "B"}},
        // A name with a Windows-1252 letter is reported in UTF-8.
        NetworkCase{"NameInMessage", {{"R\xF8r 7", 5, 5}}, {}, {"R\xC3\xB8r 7"}},
        // A pipe fed from no node next to a pipe draining to no node.
        NetworkCase{"MissingNodes", {{"Out", 1, -1}, {"Feed", -1, 1}}, {1, 0}, {}}),
    [](const ::testing::TestParamInfo<NetworkCase>& paramInfo) { return std::string(paramInfo.param.name); });

TEST_F(OrderPipesModel, MessagesAccumulateOverCalls) {
    model::circularFlowMessages().append("an earlier line");
    loadNetwork({{"X", 0, 1}, {"L1", 1, 2}, {"L2", 2, 1}});
    engine::OrderPipes();
    engine::OrderPipes();
    const std::vector<std::string> expected{"an earlier line",          "The pipe L1" + kLeftOutTail,
                                            "The pipe L2" + kLeftOutTail, "The pipe L1" + kLeftOutTail,
                                            "The pipe L2" + kLeftOutTail};
    EXPECT_EQ(model::CircularFlowMessages, expected);
    EXPECT_EQ(model::CircularFlowCount, expected.size());
    // The order itself is rebuilt, not appended to.
    EXPECT_EQ(orderedPart(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(model::CalcOrder.size(), 3u);
}

TEST_F(OrderPipesModel, ArrowsOnlyForLeftOutPipesAndOnlyWhenAsked) {
    std::vector<CircularFlowArrow> arrows;
    loadNetwork({{"A", 0, 1}, {"L1", 1, 2}, {"B", 5, 6}, {"L2", 2, 1}, {"S", 7, 7}});

    engine::OrderPipes(); // no sink: nothing drawn, messages still written
    EXPECT_EQ(model::CircularFlowCount, 3u);

    engine::circularFlowArrowSink = [&arrows](const CircularFlowArrow& a) { arrows.push_back(a); };
    engine::OrderPipes();
    engine::circularFlowArrowSink = nullptr;

    const std::vector<std::size_t> leftOut{1, 3, 4};
    ASSERT_EQ(arrows.size(), leftOut.size());
    for (std::size_t k = 0; k < leftOut.size(); ++k) {
        const model::PipeLayoutType& pipe = model::PipeLayout[leftOut[k]];
        EXPECT_EQ(arrows[k].x0, pipe.UpX);
        EXPECT_EQ(arrows[k].y0, pipe.UpY);
        EXPECT_EQ(arrows[k].x1, pipe.DwX);
        EXPECT_EQ(arrows[k].y1, pipe.DwY);
        EXPECT_TRUE(arrows[k].label.empty());
        EXPECT_EQ(arrows[k].colour, 255);
    }
    EXPECT_EQ(model::CircularFlowCount, 6u);

    // A network without loops draws nothing even with the sink set.
    arrows.clear();
    loadNetwork({{"A", 0, 1}, {"B", 1, 2}});
    engine::circularFlowArrowSink = [&arrows](const CircularFlowArrow& a) { arrows.push_back(a); };
    engine::OrderPipes();
    EXPECT_TRUE(arrows.empty());
}

TEST_F(OrderPipesModel, SlotsAfterTheOrderNeverNamePipeZero) {
    // Stale content from a larger earlier order, all naming pipe 0.
    model::CalcOrder.assign(8, 0u);
    loadNetwork({{"L1", 1, 2}, {"A", 3, 4}, {"L2", 2, 1}, {"B", 4, 5}});
    engine::OrderPipes();

    ASSERT_EQ(model::CalcOrder.size(), 4u);
    EXPECT_EQ(orderedPart(), (std::vector<std::uint32_t>{1, 3}));
    for (std::size_t i = model::orderedPipeCount; i < model::CalcOrder.size(); ++i)
        EXPECT_EQ(model::CalcOrder[i], static_cast<std::uint32_t>(kNotOrdered));
    // The ordered part can be told from the stored slots alone.
    EXPECT_EQ(engine::orderedSlotCount(model::CalcOrder, 4), model::orderedPipeCount);
    // Pipe 0 is computed nowhere: it is neither ordered nor reachable through a slot.
    EXPECT_EQ(std::count(model::CalcOrder.begin(), model::CalcOrder.end(), 0u), 0);
}

TEST_F(OrderPipesModel, EmptyNetwork) {
    model::CalcOrder.assign(3, 2u);
    model::orderedPipeCount = 3;
    loadNetwork({});
    engine::OrderPipes();
    EXPECT_TRUE(model::CalcOrder.empty());
    EXPECT_EQ(model::orderedPipeCount, 0u);
    EXPECT_EQ(model::CircularFlowCount, 0u);
}

TEST_F(OrderPipesModel, FewerRecordsThanThePipeCountAreNotReadPastTheirEnd) {
    loadNetwork({{"A", 0, 1}, {"B", 1, 2}});
    model::ProjectSetupRecord.nPipes = 4;
    engine::OrderPipes();
    ASSERT_EQ(model::CalcOrder.size(), 4u);
    EXPECT_EQ(orderedPart(), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(model::CalcOrder[2], static_cast<std::uint32_t>(kNotOrdered));
    EXPECT_EQ(model::CalcOrder[3], static_cast<std::uint32_t>(kNotOrdered));
    EXPECT_EQ(model::CircularFlowCount, 0u);
}

} // namespace
