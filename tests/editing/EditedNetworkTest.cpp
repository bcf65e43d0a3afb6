// The re-derivation of an edited network, the check of derived data and of
// unique pipe names, and the name a reversed pipe takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "model/Globals.h"
#include "project/EditedNetwork.h"
#include "support/ChainNetwork.h"

namespace corvane::editing {
namespace {

using model::liveModel;

bool mentions(const std::vector<std::string>& problems, const std::string& text) {
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(text) != std::string::npos; });
}

// A chain N0 -> N1 -> N2 -> N3 with its last pipe P2 reversed (N3 -> N2):
// P1 and P2 both end at N2, so both are end pipes, neither has a pipe below
// or above it at N2, and P1 no longer passes its energy loss on.
TEST(EditedNetwork, AReversalIsReDerivedAsTheConversionWouldDeriveIt) {
    testing::buildChainNetwork(3, 2);
    auto& m = liveModel();
    ASSERT_TRUE(checkNetworkInvariants(m).empty());
    ASSERT_FALSE(SwapUpDwNodes(2)); // P2: N3 -> N2
    ASSERT_EQ(m.EditState, model::NetworkEditState::Values);

    // Counted as unedited, the stale lists are found.
    m.EditState = model::NetworkEditState::None;
    const auto stale = checkNetworkInvariants(m);
    EXPECT_TRUE(mentions(stale, "lists of upstream and downstream pipes")) << stale.size();
    EXPECT_TRUE(mentions(stale, "end-pipe marks"));
    m.EditState = model::NetworkEditState::Values;

    ASSERT_FALSE(project::rederiveEditedNetwork());
    const auto& p = m.PipeLayout;
    // P1 (N1 -> N2) and P2 (N3 -> N2) both end at N2: neither has a pipe below.
    EXPECT_EQ(p[1].DwStrPipeNo, 0);
    EXPECT_EQ(p[2].DwStrPipeNo, 0);
    EXPECT_EQ(p[2].UpStrPipeNo, 0);
    EXPECT_TRUE(p[1].IsEndPipe);
    EXPECT_TRUE(p[2].IsEndPipe);
    EXPECT_EQ(p[1].HasUpstreamAngel[0], 0);
    EXPECT_EQ(p[2].HasUpstreamAngel[0], -1);
    EXPECT_EQ(p[0].EnergyLossToPipe, 1);
    EXPECT_EQ(p[1].EnergyLossToPipe, -1);
    m.EditState = model::NetworkEditState::None;
    const auto problems = checkNetworkInvariants(m);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(EditedNetwork, AReDerivationRefusesAChangedStructure) {
    testing::buildChainNetwork(3, 2);
    ASSERT_TRUE(RemovePipeAt(1));
    const auto refusal = project::rederiveEditedNetwork();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, model::kStructureEditedMessage);
}

// Pipes "A_B" from A to B and "B_A" from B to C: the reversed A_B would be
// named "B_A" like the other; it is named as a join names its pipe.
TEST(EditedNetwork, AReversedPipeTakesANameNoOtherPipeHas) {
    testing::buildChainNetwork(2, 1);
    auto& m = liveModel();
    m.PipeLayout[0].PipeName.assign("N0_N1");
    m.PipeLayout[1].PipeName.assign("n1_n0");
    ASSERT_FALSE(SwapUpDwNodes(0));
    EXPECT_EQ(m.PipeLayout[0].PipeName.str(), "N1_N0(1)");
    EXPECT_TRUE(checkNetworkInvariants(m).empty());
}

TEST(EditedNetwork, TheCheckNamesTwoPipesOfOneName) {
    testing::buildChainNetwork(3, 1);
    auto& m = liveModel();
    m.PipeLayout[2].PipeName.assign("p0");
    const auto problems = checkNetworkInvariants(m);
    EXPECT_TRUE(mentions(problems, "Pipes 0 and 2 are both named")) << (problems.empty() ? "" : problems.front());
}

} // namespace
} // namespace corvane::editing
