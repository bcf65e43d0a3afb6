// The run's warnings: each line once, in the order first given, whoever wrote
// the earlier lines and however often the list was cleared.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/hydraulics/IterationBounds.h"
#include "model/Globals.h"

namespace corvane {
namespace {

class RunWarnings : public ::testing::Test {
protected:
    void SetUp() override { model::InitNetworkData(); }
    void TearDown() override { model::InitNetworkData(); }

    static std::vector<std::string> lines() {
        return {model::RunWarnings.begin(), model::RunWarnings.begin() + model::RunWarningsCount};
    }
};

TEST_F(RunWarnings, EachLineOnceInTheOrderFirstGiven) {
    // The passes of a run warn of the same pipe steps again and again.
    std::vector<std::string> expected;
    for (int pass = 0; pass < 3; ++pass)
        for (std::uint32_t step = 0; step < 400; ++step) {
            const std::string line = engine::iterationBoundWarning(step % 7, step, "normal depth", 1000);
            engine::addRunWarning(line);
            if (pass == 0) expected.push_back(line);
        }
    EXPECT_EQ(lines(), expected);
}

TEST_F(RunWarnings, LinesWrittenDirectlyAndClearedListsAreHeeded) {
    engine::addRunWarning("a");
    model::runWarnings().append("b"); // written past the de-duplication
    engine::addRunWarning("b");
    engine::addRunWarning("a");
    engine::addRunWarning("c");
    EXPECT_EQ(lines(), (std::vector<std::string>{"a", "b", "c"}));

    // A cleared list takes the same lines again.
    model::runWarnings().clear();
    engine::addRunWarning("c");
    engine::addRunWarning("a");
    engine::addRunWarning("c");
    EXPECT_EQ(lines(), (std::vector<std::string>{"c", "a"}));

    // So does a list emptied by loading a network.
    model::InitNetworkData();
    engine::addRunWarning("a");
    EXPECT_EQ(lines(), (std::vector<std::string>{"a"}));
}

} // namespace
} // namespace corvane
