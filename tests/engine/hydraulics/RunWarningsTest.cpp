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

// What a recording keeps, replayed onto another list (a run that starts with
// other lines, or none), enters what the recorded calls entered there: a line
// entered once is not repeated, one appended is; lines entered through a
// buffer are kept as the buffer enters them; nothing after the recording ends.
TEST_F(RunWarnings, ARecordingReplayedEntersTheLinesAsTheyWereEntered) {
    const auto record = [](engine::RunWarningBuffer& kept) {
        const engine::RunWarningRecording recording(kept);
        engine::addRunWarning("a");
        engine::appendRunWarning("b");
        engine::addRunWarning("a");
        engine::appendRunWarning("b");
        engine::addRunWarning("c");
        engine::RunWarningBuffer pipe;
        {
            const engine::RunWarningRedirect redirect(pipe);
            engine::addRunWarning("d");
            engine::addRunWarning("a");
        }
        pipe.replay();
    };
    const struct {
        const char* name;
        std::vector<std::string> before; // the list when the calls are made
        std::vector<std::string> after;  // the list after them
    } cases[] = {
        {"an empty list", {}, {"a", "b", "b", "c", "d"}},
        {"a list with a line entered once", {"c"}, {"c", "a", "b", "b", "d"}},
        {"a list with an appended line", {"b"}, {"b", "a", "b", "b", "c", "d"}},
    };
    for (const auto& recorded : cases) {
        model::runWarnings().clear();
        for (const std::string& line : recorded.before) model::runWarnings().append(line);
        engine::RunWarningBuffer kept;
        record(kept);
        EXPECT_EQ(lines(), recorded.after) << recorded.name;
        engine::addRunWarning("after the recording");
        for (const auto& replayed : cases) {
            SCOPED_TRACE(std::string("recorded on ") + recorded.name + ", replayed on " + replayed.name);
            model::runWarnings().clear();
            for (const std::string& line : replayed.before) model::runWarnings().append(line);
            engine::RunWarningBuffer copy = kept;
            copy.replay();
            EXPECT_EQ(lines(), replayed.after);
        }
    }
}

} // namespace
} // namespace corvane
