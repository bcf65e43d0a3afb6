// The upstream marking and the flow-path search, checked against a literal
// walk (restarting from the start pipe at every dead end, as described for
// the searches) on random acyclic networks with dividers and closed branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "editing/UpstreamAndPath.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace corvane::editing {
namespace {

// One marked pipe as the display received it; with defaulted equality, whole arrow lists can be
// compared in order.
struct Arrow {
    std::int32_t pipe;
    map::Rgb colour;
    friend bool operator==(const Arrow&, const Arrow&) = default;
};

// Records each call instead of drawing. Because clearMarkedPipes empties arrows, an arrow placed
// beforehand shows whether a search cleared the display.
struct RecordingDisplay : SearchDisplay {
    std::vector<Arrow> arrows;
    std::vector<std::string> titles;
    bool multiple = false;
    void clearMarkedPipes() override { arrows.clear(); }
    void addMarkedPipe(std::int32_t pipe, map::Rgb colour) override { arrows.push_back({pipe, colour}); }
    bool markMultiple() const override { return multiple; }
    void setChartTitles(const std::string& title) override { titles.push_back(title); }
};

// Answers every fork from a seeded generator (the same lists get the same
// answers in the same order) and records what it was offered.
struct ScriptedChooser : ForkChooser {
    // Two choosers with the same seed give the same answers only while they are asked the same
    // questions in the same order. When cancelling is allowed, a call that does not cancel draws
    // twice from the generator.
    explicit ScriptedChooser(unsigned seed, bool cancels) : rng(seed), mayCancel(cancels) {}
    std::mt19937 rng;
    bool mayCancel;
    // Every list offered, in order, so the compared searches must offer the same forks with the
    // same candidates.
    std::vector<std::vector<std::int32_t>> offered;
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>& listed) override {
        offered.push_back(listed);
        if (mayCancel && rng() % 8 == 0) return std::nullopt;
        // In literalFindPath the chooser is only asked with two or more listed pipes, so the index
        // is always valid.
        return rng() % listed.size();
    }
};

// Node numbers of a pipe's ends, its share (written to FlowQdivider) and its divider flag; a share
// of 0 keeps the literal searches from ever stepping onto that pipe.
struct PipeDef {
    std::int32_t up, dw;
    double share;
    bool divider;
};

// Rebuilds the live model from scratch for one step. Pipes are named "Pipe<p>" and nodes "n<k>",
// which the titles and the marking tests rely on.
void setNetwork(const std::vector<PipeDef>& pipes, std::size_t nodes) {
    model::liveModel() = model::ModelData{};
    model::ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(pipes.size());
    model::ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodes);
    model::ProjectSetupRecord.nSteps = 1;
    model::PipeLayout.assign(pipes.size(), model::PipeLayoutType{});
    model::PipeResults.assign(pipes.size(), model::PipeResultsType{});
    model::WaterHydraulics.assign(pipes.size(), 2);
    for (std::size_t p = 0; p < pipes.size(); ++p) {
        auto& l = model::PipeLayout[p];
        l.PipeName.assign("Pipe" + std::to_string(p));
        l.UpNodeIDno = pipes[p].up;
        l.DwNodeIDno = pipes[p].dw;
        l.UpNodeName.assign("n" + std::to_string(pipes[p].up));
        l.DwNodeName.assign("n" + std::to_string(pipes[p].dw));
        l.FlowQdivider = pipes[p].share;
        l.IsDivider = pipes[p].divider;
    }
}

// A random acyclic network: every pipe runs from a lower to a higher node
// number; about one share in seven is 0; dividers where several pipes leave a
// node, with a few flags flipped.
std::vector<PipeDef> randomAcyclic(std::mt19937& rng, std::size_t nodes, std::size_t pipes) {
    std::vector<PipeDef> out;
    std::vector<int> leaving(nodes, 0);
    for (std::size_t k = 0; k < pipes; ++k) {
        const auto up = static_cast<std::int32_t>(rng() % (nodes - 1));
        // up lies in 0..nodes-2 and dw in up+1..nodes-1; for example, nodes=5 and up=3 give
        // rng()%1, so dw=4. Every pipe climbs in node number, so no cycle can form.
        const auto dw = static_cast<std::int32_t>(up + 1 + static_cast<std::int32_t>(rng() % (nodes - 1 - static_cast<std::size_t>(up))));
        out.push_back({up, dw, rng() % 7 == 0 ? 0.0 : 0.5, false});
        ++leaving[static_cast<std::size_t>(up)];
    }
    // A pipe is a divider when its up node has more than one leaving pipe, flipped about one time
    // in ten. This gives forks without dividers and single pipes that carry the flag.
    for (auto& p : out) p.divider = (leaving[static_cast<std::size_t>(p.up)] > 1) != (rng() % 10 == 0);
    return out;
}

// ---- The literal searches --------------------------------------------------------------

bool downstreamOf(std::size_t a, std::size_t b) { return model::PipeLayout[a].DwNodeIDno == model::PipeLayout[b].UpNodeIDno; }
// CalcDone doubles as the exclusion mark set while backing out of dead ends.
bool excludedL(std::size_t p) { return model::PipeResults[p].CalcDone; }
std::size_t pipes() { return model::PipeLayout.size(); }

// Walks from start by always taking the lowest-numbered pipe that leaves the walk's end, is not
// excluded and has a positive share. At a dead end it pops pipes off the walk and marks each as
// excluded in CalcDone, stopping once it has popped a divider, then restarts from start.
// Exclusions carry over between restarts and stay in CalcDone after it returns. Each restart
// excludes at least one pipe, so the restart cap only guards against a loop that never ends.
bool literalReaches(std::int32_t start) {
    for (int restart = 0; restart < 100000; ++restart) {
        std::vector<std::int32_t> walk{start};
        for (;;) {
            if (walk.back() == map::FlowPathToPipe) return true;
            std::int32_t next = -1;
            for (std::size_t q = 0; q < pipes() && next < 0; ++q)
                if (downstreamOf(static_cast<std::size_t>(walk.back()), q) && !excludedL(q) &&
                    model::PipeLayout[q].FlowQdivider > 0)
                    next = static_cast<std::int32_t>(q);
            if (next >= 0) {
                walk.push_back(next);
                continue;
            }
            // A dead end at start itself: nothing was pushed, so there is nothing to pop.
            if (walk.size() == 1) return false;
            bool divider = false;
            while (!divider) {
                // Start is never popped, so backing out all the way means no path.
                if (walk.size() == 1) return false;
                const auto removed = static_cast<std::size_t>(walk.back());
                walk.pop_back();
                model::PipeResults[removed].CalcDone = true;
                divider = model::PipeLayout[removed].IsDivider;
            }
            break;
        }
    }
    ADD_FAILURE() << "literal walk without end";
    return false;
}

// The path search spelled out. Each step collects the unexcluded, positively shared pipes that
// leave the path's end. A single candidate is taken untested. With two or more, only those for
// which literalReaches succeeds are kept: the chooser is asked when at least two remain, a lone
// one is taken, and none means a dead end. Dead ends back out as in literalReaches, and backing
// out to the start reports kNoFlowPathMessage.
void literalFindPath(SearchDisplay& display, ForkChooser& chooser, base::MessageSink& sink) {
    map::FlowPathShown = false;
    FlowPathCancelled = false;
    display.clearMarkedPipes();
    // Clears exclusions left over from earlier searches, so the literal run and the run being
    // compared with it start alike.
    for (auto& r : model::PipeResults) r.CalcDone = false;
    auto& path = map::FlowPath;
    for (int restart = 0; restart < 100000; ++restart) {
        path.assign(1, map::FlowPathFromPipe);
        bool again = false;
        while (!again) {
            std::vector<std::int32_t> cands;
            for (std::size_t q = 0; q < pipes(); ++q)
                if (downstreamOf(static_cast<std::size_t>(path.back()), q) && !excludedL(q) &&
                    model::PipeLayout[q].FlowQdivider > 0)
                    cands.push_back(static_cast<std::int32_t>(q));
            std::int32_t next = -1;
            if (cands.size() == 1) next = cands[0];
            if (cands.size() >= 2) {
                std::vector<std::int32_t> listed;
                for (auto c : cands)
                    if (literalReaches(c)) listed.push_back(c);
                if (listed.size() >= 2) {
                    const auto chosen = chooser.chooseBranch(listed);
                    // On a cancel the path is left as built so far, the display is cleared and
                    // FlowPathCancelled is set.
                    if (!chosen) {
                        display.clearMarkedPipes();
                        FlowPathCancelled = true;
                        return;
                    }
                    next = listed[*chosen];
                } else if (listed.size() == 1) {
                    next = listed[0];
                }
            }
            if (next >= 0) {
                path.push_back(next);
                // Stops on the target even if more pipes leave it; otherwise it extends from the
                // new end.
                if (next != map::FlowPathToPipe) continue;
                display.clearMarkedPipes();
                for (auto p : path) display.addMarkedPipe(p, map::MarkPipesColour);
                map::FlowPathShown = true;
                display.setChartTitles(flowPathTitle(path, '.'));
                return;
            }
            bool divider = false;
            while (!divider) {
                if (path.size() == 1) {
                    sink.inform(kNoFlowPathMessage);
                    return;
                }
                const auto removed = static_cast<std::size_t>(path.back());
                path.pop_back();
                model::PipeResults[removed].CalcDone = true;
                divider = model::PipeLayout[removed].IsDivider;
            }
            // Ends this pass; the outer loop restarts with the path cut back to FlowPathFromPipe.
            again = true;
        }
    }
    ADD_FAILURE() << "literal search without end";
}

std::vector<bool> calcDone() {
    std::vector<bool> out;
    for (const auto& r : model::PipeResults) out.push_back(r.CalcDone);
    return out;
}

// Everything a search leaves observable; defaulted equality makes the fast and literal searches
// agree field by field, including messages, titles and arrows in order.
struct SearchOutcome {
    std::vector<std::int32_t> path;
    bool shown = false, cancelled = false;
    std::vector<bool> excluded;
    std::vector<std::vector<std::int32_t>> forks;
    std::vector<std::string> messages, titles;
    std::vector<Arrow> arrows;
    friend bool operator==(const SearchOutcome&, const SearchOutcome&) = default;
};

// Gives each search a fresh display, chooser and sink. The arrow drawn beforehand survives only if
// the search never clears the display.
template <class Search>
SearchOutcome runSearch(Search search, unsigned seed, bool mayCancel) {
    RecordingDisplay display;
    display.arrows.push_back({-7, 0}); // something drawn before: the search empties it
    ScriptedChooser chooser(seed, mayCancel);
    base::RecordingMessageSink sink;
    // Keeps a path from an earlier trial out of this outcome.
    map::FlowPath.clear();
    search(display, chooser, sink);
    SearchOutcome o{map::FlowPath, map::FlowPathShown, FlowPathCancelled, calcDone(), chooser.offered, {}, display.titles,
                    display.arrows};
    for (const auto& e : sink.entries()) o.messages.push_back(e.text);
    return o;
}

class Searches : public ::testing::Test {
protected:
    // Resets shared pick, map and search state, and sets the separator to '.' so titles format
    // with a point.
    void SetUp() override {
        map::resetPickState();
        map::resetMapState();
        resetSearchState();
        base::setDecimalSeparator('.');
    }
    void TearDown() override {
        model::liveModel() = model::ModelData{};
        map::resetPickState();
    }
};

TEST_F(Searches, FlowPathEqualsTheLiteralWalkOnRandomAcyclicNetworks) {
    std::mt19937 rng(20261212);
    int found = 0, noPath = 0, forks = 0, cancelled = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        // Between 4 and 15 nodes, and from nodes to 3*nodes-1 pipes.
        const std::size_t nodes = 4 + rng() % 12;
        setNetwork(randomAcyclic(rng, nodes, nodes + rng() % (2 * nodes)), nodes);
        map::FlowPathFromPipe = static_cast<std::int32_t>(rng() % pipes());
        map::FlowPathToPipe = static_cast<std::int32_t>(rng() % pipes());
        // A search from a pipe to itself is not compared.
        if (map::FlowPathFromPipe == map::FlowPathToPipe) continue;
        const unsigned seed = static_cast<unsigned>(rng());
        // Every third trial lets the chooser cancel.
        const bool mayCancel = trial % 3 == 0;
        const SearchOutcome literal = runSearch(literalFindPath, seed, mayCancel);
        const SearchOutcome fast = runSearch(FindPathWayAll, seed, mayCancel);
        // Stops at the first mismatch and names the trial.
        ASSERT_EQ(fast, literal) << "trial " << trial;
        found += literal.shown;
        noPath += !literal.messages.empty();
        forks += !literal.forks.empty();
        cancelled += literal.cancelled;
    }
    // The random networks cover every outcome.
    EXPECT_GT(found, 200);
    EXPECT_GT(noPath, 200);
    EXPECT_GT(forks, 50);
    EXPECT_GT(cancelled, 0);
}

TEST_F(Searches, ReachabilityEqualsTheLiteralWalkWithItsExclusions) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t nodes = 4 + rng() % 10;
        setNetwork(randomAcyclic(rng, nodes, nodes + rng() % (2 * nodes)), nodes);
        map::FlowPathToPipe = static_cast<std::int32_t>(rng() % pipes());
        const auto start = static_cast<std::int32_t>(rng() % pipes());
        // Some pipes excluded beforehand stay excluded.
        std::vector<bool> before(pipes());
        // Start itself is never excluded beforehand.
        for (std::size_t p = 0; p < pipes(); ++p) before[p] = rng() % 6 == 0 && static_cast<std::int32_t>(p) != start;
        for (std::size_t p = 0; p < pipes(); ++p) model::PipeResults[p].CalcDone = before[p];
        const bool literal = literalReaches(start);
        const auto literalExcluded = calcDone();
        // Restores the same prior exclusions before the fast call, so both begin alike.
        for (std::size_t p = 0; p < pipes(); ++p) model::PipeResults[p].CalcDone = before[p];
        EXPECT_EQ(FlowPathReaches(start), literal) << "trial " << trial;
        // The exclusions left behind must match too, not just the answer.
        EXPECT_EQ(calcDone(), literalExcluded) << "trial " << trial;
    }
}

// The upstream closure by repeated sweeps over all pipes.
std::vector<bool> literalUpstream(std::size_t found) {
    std::vector<bool> set(pipes(), false);
    set[found] = true;
    for (bool grew = true; grew;) {
        grew = false;
        for (std::size_t a = 0; a < pipes(); ++a)
            for (std::size_t b = 0; b < pipes(); ++b)
                if (set[b] && !set[a] && downstreamOf(a, b)) set[a] = grew = true;
    }
    return set;
}

TEST_F(Searches, MarkingEqualsTheUpstreamClosureAndAsksForItsCount) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 200; ++trial) {
        const std::size_t nodes = 3 + rng() % 12;
        // Every pipe of either direction: circular connections end the growth too.
        auto defs = randomAcyclic(rng, nodes, nodes + rng() % (2 * nodes));
        // Reversing the first pipe in odd trials can create a cycle.
        if (trial % 2) std::swap(defs.front().up, defs.front().dw);
        setNetwork(defs, nodes);
        const std::size_t pick = rng() % pipes();
        const auto expected = literalUpstream(pick);
        const auto n = std::count(expected.begin(), expected.end(), true);
        RecordingDisplay display;
        display.arrows.push_back({-1, 0});
        base::RecordingMessageSink sink;
        // Every third trial answers Cancel. Marking still happens, since CalcDone is checked
        // either way.
        sink.script(trial % 3 ? base::kMbOk : base::kMbCancel);
        // The name in another case than stored.
        const bool proceed = MarkUpstreamPipes("pIPE" + std::to_string(pick), display, sink);
        EXPECT_EQ(proceed, trial % 3 != 0);
        EXPECT_EQ(calcDone(), expected);
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text, "A total of " + std::to_string(n) + " pipes were identified - Press OK to proceed.");
        EXPECT_EQ(sink.entries()[0].buttons, unsigned(base::kMbOk | base::kMbCancel));
        std::vector<Arrow> arrows;
        for (std::size_t p = 0; p < pipes(); ++p)
            if (expected[p]) arrows.push_back({static_cast<std::int32_t>(p), map::rgb(255, 0, 0)});
        // The arrow drawn beforehand is gone when not marking multiple, and the new arrows are red
        // in pipe index order.
        EXPECT_EQ(display.arrows, arrows);
    }
}

TEST_F(Searches, MarkingMultipleKeepsEarlierArrowsAndAnUnknownNameChangesNothingDrawn) {
    // Nothing ends at n0 or n3, so pipe 0 and pipe 2 are each their own whole upstream set.
    setNetwork({{0, 1, 1, false}, {1, 2, 1, false}, {3, 2, 1, false}}, 4);
    RecordingDisplay display;
    display.multiple = true;
    base::RecordingMessageSink sink;
    ConfirmMarking = false;
    ASSERT_TRUE(MarkUpstreamPipes("Pipe0", display, sink));
    ASSERT_TRUE(MarkUpstreamPipes("Pipe2", display, sink));
    EXPECT_EQ(display.arrows.size(), 2u);
    // Arrows accumulate, but CalcDone holds only the last marking.
    EXPECT_EQ(calcDone(), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(sink.entries().empty());

    EXPECT_FALSE(MarkUpstreamPipes("nosuch", display, sink));
    EXPECT_EQ(display.arrows.size(), 2u);
    // An unknown name clears the flags and leaves the drawing alone.
    EXPECT_EQ(calcDone(), (std::vector<bool>{false, false, false}));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kPipeNotInNetworkMessage);
}

TEST_F(Searches, OnATreeTheOutletsUpstreamSetsPartitionThePipes) {
    // A random forest: every node but the outlets drains by one pipe into a node of lower number.
    std::mt19937 rng(3);
    // Every node from 4 up drains into a lower node, so following pipes downstream always ends at
    // one of nodes 0..3. Each tree pipe therefore lies upstream of exactly one outlet.
    const std::size_t nodes = 300, outlets = 4;
    std::vector<PipeDef> defs;
    std::vector<std::int32_t> outletPipes;
    for (std::size_t n = outlets; n < nodes; ++n) {
        const auto dw = static_cast<std::int32_t>(rng() % n);
        defs.push_back({static_cast<std::int32_t>(n), dw, 1, false});
    }
    // The outlet pipes leave nodes 0..outlets-1 to nodes of their own.
    for (std::size_t k = 0; k < outlets; ++k) {
        outletPipes.push_back(static_cast<std::int32_t>(defs.size()));
        defs.push_back({static_cast<std::int32_t>(k), static_cast<std::int32_t>(nodes + k), 1, false});
    }
    setNetwork(defs, nodes + outlets);
    ConfirmMarking = false;
    std::vector<int> times(pipes(), 0);
    for (const auto o : outletPipes) {
        RecordingDisplay display;
        base::RecordingMessageSink sink;
        ASSERT_TRUE(MarkUpstreamPipes("Pipe" + std::to_string(o), display, sink));
        for (std::size_t p = 0; p < pipes(); ++p) times[p] += model::PipeResults[p].CalcDone;
    }
    // Each pipe is marked by exactly one of the four outlet markings.
    EXPECT_EQ(std::count(times.begin(), times.end(), 1), static_cast<long>(pipes()));
}

TEST_F(Searches, ADownstreamCycleIsADeadEnd) {
    // 0 -> node 1; pipes 1 and 2 circle between nodes 1 and 2; pipe 3 (the target) elsewhere.
    setNetwork({{0, 1, 1, false}, {1, 2, 1, false}, {2, 1, 1, false}, {5, 6, 1, false}}, 7);
    map::FlowPathFromPipe = 0;
    map::FlowPathToPipe = 3;
    // Pipe 0 leads into the loop of pipes 1 and 2, which never reaches pipe 3.
    const SearchOutcome o = runSearch(FindPathWayAll, 1, false);
    EXPECT_FALSE(o.shown);
    EXPECT_EQ(o.messages, std::vector<std::string>{kNoFlowPathMessage});
    EXPECT_FALSE(FlowPathReaches(0));

    // A fork into the cycle and into the target: the cycle is given up, the target found.
    setNetwork({{0, 1, 1, true}, {1, 2, 1, false}, {2, 1, 1, true}, {1, 3, 1, true}}, 4);
    map::FlowPathToPipe = 3;
    const SearchOutcome found = runSearch(FindPathWayAll, 1, false);
    EXPECT_TRUE(found.shown);
    EXPECT_EQ(found.path, (std::vector<std::int32_t>{0, 3}));
}

TEST_F(Searches, TheTitleSumsTheResidenceTimesOfStepZero) {
    setNetwork({{0, 1, 1, false}, {1, 2, 1, false}, {2, 3, 1, false}}, 4);
    model::WaterHydraulics[0][0].ResidenceTimeW = 1800;
    model::WaterHydraulics[1][0].ResidenceTimeW = 2700;
    model::WaterHydraulics[2][0].ResidenceTimeW = 9;
    model::WaterHydraulics[1][1].ResidenceTimeW = 1e6; // another step: not counted
    base::setDecimalSeparator(',');
    map::FlowPathFromPipe = 0;
    map::FlowPathToPipe = 2;
    RecordingDisplay display;
    ScriptedChooser chooser(1, false);
    base::RecordingMessageSink sink;
    FindPathWayAll(display, chooser, sink);
    base::setDecimalSeparator('.');
    ASSERT_TRUE(map::FlowPathShown);
    // Pipes 0..2 sum to 1800+2700+9 = 4509 s, or about 1.2525 h, shown as "1,25" with two
    // decimals. The title runs from the first pipe's up node to the last pipe's down node.
    EXPECT_EQ(display.titles, std::vector<std::string>{"Path from: n0 to n3 Total residence time: 1,25 hours"});
    EXPECT_EQ(display.arrows.size(), 3u);

    // Before any run the hours are zero, with two decimals.
    for (auto row : model::WaterHydraulics)
        for (auto& w : row) w.ResidenceTimeW = 0;
    // A one-pipe path titles from its own up node n0 to its down node n1.
    EXPECT_EQ(flowPathTitle({0}, '.'), "Path from: n0 to n1 Total residence time: 0.00 hours");
}

TEST_F(Searches, TheForkPreviewDrawsThePathTheCandidateInMagentaAndTheTarget) {
    setNetwork({{0, 1, 1, false}, {1, 2, 1, true}, {1, 3, 1, true}, {2, 4, 1, false}}, 5);
    map::FlowPath = {0};
    map::FlowPathToPipe = 3;
    RecordingDisplay display;
    display.arrows.push_back({9, 0});
    drawForkPreview(display, 2);
    const map::Rgb red = map::rgb(255, 0, 0);
    // The earlier arrow {9} is cleared first. Then come the path in red, candidate 2 in magenta
    // and target 3 in red.
    EXPECT_EQ(display.arrows, (std::vector<Arrow>{{0, red}, {2, map::rgb(255, 0, 255)}, {3, red}}));
}

} // namespace
} // namespace corvane::editing
