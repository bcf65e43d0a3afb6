// The network check and repair: completion of coordinates, lengths, levels and
// sizes, the check codes with their lines, and the defaults.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "project/PipeMaterials.h"

using namespace corvane;
using namespace corvane::linktest;
using namespace corvane::project;
using model::ParSetRecord;
using model::PipeLayout;

namespace {

// Every test starts from resetModel() because the pipes, logs and parameter set are globals. Later
// cases inside one test must call it again themselves.
class NetworkCheck : public ::testing::Test {
protected:
    void SetUp() override { resetModel(); }
    // Some cases switch messages to a decimal comma. Restoring '.' here keeps that from reaching
    // tests outside this fixture that never call resetModel().
    void TearDown() override { base::setDecimalSeparator('.'); }
    // Counts the beeps CheckNetwork emits. It lives as long as one test, so looping tests zero it
    // per case.
    CountingBeeper beeper;
    void check() { CheckNetwork(beeper); }
};

} // namespace

// ---- Lengths -------------------------------------------------------------------------

TEST_F(NetworkCheck, AMissingOrNonPositiveLengthBecomesTheDistanceOfTheEnds) {
    // code9 is the value expected at the kCodeLength entry of the pipe's check codes.
    struct Case {
        const char* name;
        double length;
        bool lengthLoaded;
        char separator;
        std::uint32_t code9;
        std::string line;
    };
    // Ends (0,0) and (30,40) give hypot 50. The code depends on the loaded flag, not on the value:
    // -5 with LengthLoaded false still counts as missing (code 1). Only a loaded value of zero or
    // less gives code 2 and the "given as zero or negative" line. The separator only changes how
    // 50.00 is printed.
    const Case cases[] = {
        {"missing", 0, false, '.', 1,
         "The Length of A is missing. It is set to the geometric distance between the two nodes, namely 50.00 m."},
        {"-5 in the file (not loaded)", -5, false, '.', 1,
         "The Length of A is missing. It is set to the geometric distance between the two nodes, namely 50.00 m."},
        {"given as -5", -5, true, '.', 2,
         "The Length of A is given as zero or negative. It is set to the geometric distance between the two nodes, "
         "namely 50.00 m."},
        {"decimal comma", 0, false, ',', 1,
         "The Length of A is missing. It is set to the geometric distance between the two nodes, namely 50,00 m."},
    };
    // SetUp runs once per TEST_F, so each case resets the model before building its pipe.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // Set after resetModel(), which would otherwise put '.' back.
        base::setDecimalSeparator(c.separator);
        makeNetwork(1);
        setPipe(0, "A", "N1", "N2", 0, 0, 10, 30, 40, 9.5);
        // setPipe computed Length from the ends, so the case's length and flag are written over
        // it.
        pipeAt(0).Length = c.length;
        pipeAt(0).LengthLoaded = c.lengthLoaded;
        check();
        EXPECT_DOUBLE_EQ(pipeAt(0).Length, 50.0); // the 3-4-5 triangle
        EXPECT_TRUE(pipeAt(0).LengthLoaded);
        EXPECT_EQ(code(0, kCodeLength), c.code9);
        // Exactly one problem line: the repair reports nothing else for this pipe.
        EXPECT_EQ(problems(), std::vector<std::string>{c.line});
    }
}

// ---- Slopes and levels -----------------------------------------------------------------

TEST_F(NetworkCheck, TheFinalSlopeFollowsTheLevelsAndRoundingNoiseIsCleared) {
    struct Case {
        double upZ, dwZ, givenSlope;
        double slope, upZAfter, dwZAfter;
    };
    // The ends are 100 m apart. Row 1 ignores the given 0.02: (10-9.5)/100 = 0.005. Row 2 has
    // 0.00001/100 = 1e-7, so both levels are rounded and the slope becomes 0. Row 3 has 0.002/100
    // = 2e-5 and stays. Row 4 is a rising pipe whose negative slope stays. Row 5 differs by 3e-7
    // and rounds to 10.0 at both ends.
    const Case cases[] = {
        {10.0, 9.5, 0.02, 0.005, 10.0, 9.5},         // whatever slope the file gave
        {10.00001, 10.0, 0.0, 0.0, 10.0, 10.0},      // 1e-7: both levels rounded to 4 decimals
        {10.002, 10.0, 0.0, 2e-5, 10.002, 10.0},     // above 1e-5: kept
        {9.5, 10.0, 0.0, -0.005, 9.5, 10.0},         // rising: kept
        {10.00004, 10.00001, 0.0, 0.0, 10.0, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.upZ);
        resetModel();
        makeNetwork(1);
        // UpZ and DwZ come from the case; x runs 0 to 100, so the length is 100.
        setPipe(0, "A", "N1", "N2", 0, 0, c.upZ, 100, 0, c.dwZ);
        pipeAt(0).Slope = c.givenSlope;
        check();
        // The tight tolerance makes a cleared slope come out as practically zero, not merely
        // small.
        EXPECT_NEAR(pipeAt(0).Slope, c.slope, 1e-15);
        EXPECT_DOUBLE_EQ(pipeAt(0).UpZ, c.upZAfter);
        EXPECT_DOUBLE_EQ(pipeAt(0).DwZ, c.dwZAfter);
        // Recomputing the slope and rounding the levels add no problem lines.
        EXPECT_TRUE(problems().empty());
    }
}

TEST_F(NetworkCheck, OneSidedLevelsUseTheGivenOrTheDefaultSlope) {
    struct Case {
        const char* name;
        bool upGiven;
        double level;
        bool slopeGiven;
        double upZ, dwZ, slope;
        bool modUpZ, modDwZ, modSlope;
        std::uint32_t code4;
    };
    // The length is 50. Without a slope, DefaultSlope 0.003 gives 0.15 m of fall, so 12 becomes
    // 11.85 at the other end. This sets ModSlope, sets the Mod flag of the filled level, and gives
    // code 5 with one line. A given 0.01 gives 0.5 m (12 to 11.5) with no Mod flags and code 0.
    const Case cases[] = {
        {"only UpZ, no slope", true, 12.0, false, 12.0, 11.85, 0.003, false, true, true, 5},
        {"only DwZ, no slope", false, 11.85, false, 12.0, 11.85, 0.003, true, false, true, 5},
        {"only UpZ, slope 0.01", true, 12.0, true, 12.0, 11.5, 0.01, false, false, false, 0},
        {"only DwZ, slope 0.01", false, 11.5, true, 12.0, 11.5, 0.01, false, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // Set after resetModel(), which reinstates the factory parameter set.
        ParSetRecord.DefaultSlope = 0.003;
        makeNetwork(1);
        setPipe(0, "A", "N1", "N2", 0, 0, 0, 50, 0, 0);
        auto& p = pipeAt(0);
        // Exactly one of the two levels counts as loaded; the other is filled from the slope.
        p.UpZLoaded = c.upGiven;
        p.DwZLoaded = !c.upGiven;
        (c.upGiven ? p.UpZ : p.DwZ) = c.level;
        p.SlopeLoaded = c.slopeGiven;
        // An unloaded slope is held at 0, so only the default can explain the 0.003 result.
        p.Slope = c.slopeGiven ? 0.01 : 0.0;
        check();
        EXPECT_NEAR(p.UpZ, c.upZ, 1e-12);
        EXPECT_NEAR(p.DwZ, c.dwZ, 1e-12);
        EXPECT_NEAR(p.Slope, c.slope, 1e-12);
        EXPECT_EQ(bool(p.ModUpZ), c.modUpZ);
        EXPECT_EQ(bool(p.ModDwZ), c.modDwZ);
        EXPECT_EQ(bool(p.ModSlope), c.modSlope);
        // Both levels count as loaded afterwards. kCodeLevel stays 0 because the missing level
        // could be derived.
        EXPECT_TRUE(p.UpZLoaded && p.DwZLoaded);
        EXPECT_EQ(code(0, kCodeSlope), c.code4);
        EXPECT_EQ(code(0, kCodeLevel), 0u);
        // A problem line appears only when the default slope was used (code 5).
        EXPECT_EQ(problems().size(), c.code4 == 5 ? 1u : 0u);
    }
}

TEST_F(NetworkCheck, MissingLevelsComeFromThePipesAtTheSameNode) {
    // Pipe 1 (N1 -> N2) lacks its upstream level; the other pipes at N1 are
    // listed in index order with the level each one offers.
    struct Neighbour {
        const char* up;
        const char* dw;
        double upZ, dwZ;
    };
    struct Case {
        const char* name;
        std::vector<Neighbour> others; // pipes 0, 2, 3 ...
        double upZ;
    };
    // The rows trace the rule the expected levels show. Row 1: incoming pipes end at N1 with 9.5
    // and at "n1" with 9.4, so the lowest, 9.4, wins; this lookup matches "n1" to N1. Row 2: the
    // unrelated N5->N6 pipe is ignored, and the pipe leaving N1 gives its UpZ 9.7. Row 3 in index
    // order: 9.5 incoming, then 9.7 leaving replaces it, then 9.6 incoming lowers it to 9.6.
    const Case cases[] = {
        {"the lowest incoming level", {{"N0", "N1", 10, 9.5}, {"N4", "n1", 10, 9.4}}, 9.4},
        {"a pipe leaving the same node sets its level", {{"N5", "N6", 5, 4}, {"N1", "N3", 9.7, 9.0}}, 9.7},
        {"a later leaving pipe overrides, a later incoming one lowers",
         {{"N0", "N1", 10, 9.5}, {"N1", "N3", 9.7, 9.0}, {"N4", "N1", 10, 9.6}},
         9.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // One more pipe than neighbours, because B takes index 1.
        makeNetwork(c.others.size() + 1);
        setPipe(1, "B", "N1", "N2", 0, 0, 0, 50, 0, 8.0);
        // With the slope also unloaded, B's upstream level cannot be computed from DwZ 8.0 and a
        // slope. It must come from the pipes at N1.
        pipeAt(1).UpZLoaded = false;
        pipeAt(1).SlopeLoaded = false;
        std::size_t k = 0;
        for (const Neighbour& nb : c.others) {
            // Maps neighbour k to indices 0, 2, 3 …, skipping B at index 1 so the index order in
            // the rows holds.
            const std::size_t i = k == 0 ? 0 : k + 1;
            setPipe(i, "X" + std::to_string(i), nb.up, nb.dw, 0, 0, nb.upZ, 0, 0, nb.dwZ);
            // Both ends of a neighbour sit at (0,0), so setPipe left it with zero length. 50 is
            // written directly instead.
            pipeAt(i).Length = 50;
            ++k;
        }
        check();
        EXPECT_DOUBLE_EQ(pipeAt(1).UpZ, c.upZ);
        // For example (9.4 - 8.0) / 50 = 0.028.
        EXPECT_NEAR(pipeAt(1).Slope, (c.upZ - 8.0) / 50, 1e-12);
        // A level taken from neighbouring pipes is not flagged as modified, unlike one derived
        // from the default slope.
        EXPECT_FALSE(pipeAt(1).ModUpZ);
    }
}

TEST_F(NetworkCheck, LevelsPropagateOverSeveralPasses) {
    makeNetwork(3);
    setPipe(0, "A", "N1", "N2", 0, 0, 0, 50, 0, 0);
    setPipe(1, "B", "N2", "N3", 50, 0, 0, 100, 0, 0);
    setPipe(2, "C", "N3", "N4", 100, 0, 5.0, 150, 0, 4.5);
    // A and B lose both levels but keep a loaded slope of 0.01. Only C at N3–N4 has real levels.
    for (std::size_t i : {0u, 1u}) {
        pipeAt(i).UpZLoaded = false;
        pipeAt(i).DwZLoaded = false;
        pipeAt(i).Slope = 0.01;
    }
    check();
    // B's downstream level from C, B's upstream level from its slope, then A's
    // downstream level from B in the next pass and A's upstream level from its slope.
    EXPECT_DOUBLE_EQ(pipeAt(1).DwZ, 5.0);
    // 5.0 + 0.01 × 50 m.
    EXPECT_DOUBLE_EQ(pipeAt(1).UpZ, 5.5);
    EXPECT_DOUBLE_EQ(pipeAt(0).DwZ, 5.5);
    EXPECT_DOUBLE_EQ(pipeAt(0).UpZ, 6.0);
    // Every level could be derived, so nothing is reported.
    EXPECT_TRUE(problems().empty());
}

// ---- Coordinates ---------------------------------------------------------------------

TEST_F(NetworkCheck, MissingCoordinatesAreCopiedOrPlacedAlongThePipe) {
    struct Case {
        const char* name;
        bool upX, upY, dwX, dwY; // given
        double length;           // 0: not given
        double coords[4];        // UpX, UpY, DwX, DwY as held before the check
        double expected[4];
        bool mod[4];
        int beeps;
        bool atLength; // the placed end lies at the pipe's length from the other end
    };
    // Row 1: DwX/DwY at (50,7) and length 20 place the upstream end 20 m back along x, at (30,7).
    // Without a length it lands at (40,7). In "only UpX" rows, dy = 3 with length 5 gives dx = 4,
    // so UpX = 10 - 4 = 6; the others work the same way. With UpY 8 the offset exceeds 5, so UpX
    // takes DwX 10. With all four missing, it beeps and changes nothing. With both x missing,
    // nothing is touched.
    const Case cases[] = {
        {"upstream end missing", false, false, true, true, 20, {0, 0, 50, 7}, {30, 7, 50, 7}, {true, true, false, false}, 0, true},
        {"upstream end missing, no length", false, false, true, true, 0, {0, 0, 50, 7}, {40, 7, 50, 7}, {true, true, false, false}, 0, false},
        {"only UpX: 3-4-5", false, true, true, true, 5, {0, 3, 10, 0}, {6, 3, 10, 0}, {true, false, false, false}, 0, true},
        {"only UpY: 3-4-5", true, false, true, true, 5, {6, 0, 10, 3}, {6, 0, 10, 3}, {false, true, false, false}, 0, true},
        {"only UpX, offset longer than the pipe", false, true, true, true, 5, {0, 8, 10, 0}, {10, 8, 10, 0}, {true, false, false, false}, 0, false},
        {"downstream end missing", true, true, false, false, 20, {5, 5, 0, 0}, {5, 5, 25, 5}, {false, false, true, true}, 0, true},
        {"only DwX: 3-4-5", true, true, false, true, 5, {0, 0, 0, 3}, {0, 0, 4, 3}, {false, false, true, false}, 0, true},
        {"only DwY: 3-4-5", true, true, true, false, 5, {0, 0, 4, 0}, {0, 0, 4, 3}, {false, false, false, true}, 0, true},
        {"all missing: beep", false, false, false, false, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {false, false, false, false}, 1, false},
        {"both x missing: left alone", false, true, false, true, 20, {0, 1, 0, 2}, {0, 1, 0, 2}, {false, false, false, false}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // The beeper is a fixture member, so it keeps counting across cases unless zeroed.
        beeper.count = 0;
        makeNetwork(1);
        setPipe(0, "A", "N1", "N2", c.coords[0], c.coords[1], 10, c.coords[2], c.coords[3], 9);
        auto& p = pipeAt(0);
        p.UpXLoaded = c.upX;
        p.UpYLoaded = c.upY;
        p.DwXLoaded = c.dwX;
        p.DwYLoaded = c.dwY;
        // Replaces setPipe's computed length; 0 also clears LengthLoaded and means "not given".
        p.Length = c.length;
        p.LengthLoaded = c.length > 0;
        check();
        EXPECT_NEAR(p.UpX, c.expected[0], 1e-12);
        EXPECT_NEAR(p.UpY, c.expected[1], 1e-12);
        EXPECT_NEAR(p.DwX, c.expected[2], 1e-12);
        EXPECT_NEAR(p.DwY, c.expected[3], 1e-12);
        EXPECT_EQ(bool(p.ModUpX), c.mod[0]);
        EXPECT_EQ(bool(p.ModUpY), c.mod[1]);
        EXPECT_EQ(bool(p.ModDwX), c.mod[2]);
        EXPECT_EQ(bool(p.ModDwY), c.mod[3]);
        EXPECT_EQ(beeper.count, c.beeps);
        // Checked only where the placed end keeps the pipe's length; copied or fallback placements
        // do not.
        if (c.atLength) {
            EXPECT_NEAR(std::hypot(p.DwX - p.UpX, p.DwY - p.UpY), c.length, 1e-12);
        }
    }
}

TEST_F(NetworkCheck, CoordinatesAreCopiedFromTheFirstPipeThatHasThem) {
    makeNetwork(4);
    // A is the first pipe, by index, that ends at N1, so B's missing upstream end copies A's
    // (40,3).
    setPipe(0, "A", "N0", "N1", 0, 0, 10, 40, 3, 9.6);   // ends at N1 at (40, 3)
    setPipe(1, "B", "n1", "N2", 0, 0, 9.6, 90, 3, 9.1);  // its upstream end at N1 is missing
    // C also starts at N1 but at (41,4). B must not take these values, because the first match
    // wins.
    setPipe(2, "C", "N1", "N5", 41, 4, 9.6, 41, 50, 9);  // a later pipe at N1 with other values
    setPipe(3, "D", "N2", "N3", 0, 0, 9.1, 140, 3, 8.6); // its upstream end copies B's downstream end
    pipeAt(1).UpXLoaded = pipeAt(1).UpYLoaded = false;
    // D starts at N2, where B ends at x 90, so D's UpX becomes 90.
    pipeAt(3).UpXLoaded = false;
    check();
    EXPECT_EQ(pipeAt(1).UpX, 40.0);
    EXPECT_EQ(pipeAt(1).UpY, 3.0);
    // Copied coordinates count as loaded, and the Mod flags stay clear.
    EXPECT_TRUE(pipeAt(1).UpXLoaded && pipeAt(1).UpYLoaded);
    EXPECT_FALSE(pipeAt(1).ModUpX || pipeAt(1).ModUpY);
    EXPECT_EQ(pipeAt(3).UpX, 90.0);
    EXPECT_EQ(beeper.count, 0);
}

// ---- Check codes and their lines -----------------------------------------------------

TEST_F(NetworkCheck, ReversePairsAreFoundAsNodePairs) {
    struct Pipe {
        const char* up;
        const char* dw;
    };
    struct Case {
        const char* name;
        std::vector<Pipe> pipes;
        std::vector<std::uint32_t> codes;
        std::vector<std::string> lines;
    };
    // Row 1: P1 N1->N2 and P2 N2->n1 pair, matching case-insensitively. Each code holds the
    // partner's index (P1: 2, P2: 1), with one line from each side. Row 2: P0's code is 1, but
    // P1's partner is index 0, the same as no partner, so only one line appears. Row 3: joining
    // with '_' would make A|B_C equal A_B|C; the zero codes show the node pairs are kept apart.
    const Case cases[] = {
        {"a pair after another pipe", {{"N8", "N9"}, {"N1", "N2"}, {"N2", "n1"}}, {0, 2, 1},
         {"The pipe P1 and P2 have each others Upstream Nodes as Downstream Nodes.",
          "The pipe P2 and P1 have each others Upstream Nodes as Downstream Nodes."}},
        {"a partner with index 0 is not reported", {{"N1", "N2"}, {"N2", "N1"}}, {1, 0},
         {"The pipe P0 and P1 have each others Upstream Nodes as Downstream Nodes."}},
        {"names with underscores do not collide", {{"A", "B_C"}, {"B", "C_A"}, {"A_B", "C"}, {"B", "A_C"}},
         {0, 0, 0, 0}, {}},
        {"parallel pipes are no pair", {{"N1", "N2"}, {"N1", "N2"}}, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        makeNetwork(c.pipes.size());
        for (std::size_t i = 0; i < c.pipes.size(); ++i)
            setPipe(i, "P" + std::to_string(i), c.pipes[i].up, c.pipes[i].dw, 0, 0, 10, 0, 0, 10);
        check();
        for (std::size_t i = 0; i < c.pipes.size(); ++i) EXPECT_EQ(code(i, kCodeReversePair), c.codes[i]) << i;
        std::vector<std::string> pairLines;
        // The zero-length pipes also produce length lines, so the pair lines are picked out by
        // their text.
        for (const std::string& l : problems())
            if (l.find("each others") != std::string::npos) pairLines.push_back(l);
        EXPECT_EQ(pairLines, c.lines);
    }
}

TEST_F(NetworkCheck, EndPipesAreReportedOnlyWhenThereAreSeveral) {
    // One outlet.
    makeNetwork(3);
    setPipe(0, "A", "N1", "N3", 0, 0, 10, 50, 0, 9.5);
    setPipe(1, "B", "N2", "N3", 50, 50, 10, 50, 0, 9.5);
    setPipe(2, "C", "N3", "N4", 50, 0, 9.5, 100, 0, 9);
    check();
    EXPECT_TRUE(infos().empty());
    EXPECT_TRUE(pipeAt(2).IsEndPipe);
    EXPECT_FALSE(pipeAt(0).IsEndPipe);
    // A single end pipe is marked but gets neither a code nor an info line.
    EXPECT_EQ(code(2, kCodeEndPipe), 0u);

    // Three outlets.
    resetModel();
    makeNetwork(4);
    setPipe(0, "A", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
    setPipe(1, "B", "N2", "N3", 50, 0, 9.5, 100, 0, 9);
    setPipe(2, "C", "N2", "N4", 50, 0, 9.5, 50, 50, 9);
    setPipe(3, "D", "N2", "N5", 50, 0, 9.5, 50, -50, 9);
    check();
    // B, C and D all leave N2 for nodes that start no pipe. Each gets a line carrying the count 3,
    // and code 1.
    EXPECT_EQ(infos(), (std::vector<std::string>{
                           "There are 3 end of pipes (outlets). The pipe B is a end of a separate system",
                           "There are 3 end of pipes (outlets). The pipe C is a end of a separate system",
                           "There are 3 end of pipes (outlets). The pipe D is a end of a separate system"}));
    EXPECT_EQ(code(0, kCodeEndPipe), 0u);
    EXPECT_EQ(code(1, kCodeEndPipe), 1u);
}

TEST_F(NetworkCheck, EachCodeWithItsLineAndRepair) {
    using CaseSetup = void (*)(model::PipeLayoutType&);
    struct Case {
        const char* name;
        CaseSetup setup;
        std::vector<std::pair<std::size_t, std::uint32_t>> codes;
        std::vector<std::string> lines;
    };
    // The setups are captureless lambdas, so they convert to CaseSetup. "n1" vs "N1" counts as
    // identical nodes; it sets IdenticalNodes and SameNodes but no reverse pair with itself.
    // Missing values take code 2 and non-positive ones code 1 (diameter, roughness). The diameter
    // prints with three decimals and the roughness with six. Two unloaded levels plus an unloaded
    // slope give kCodeLevel 2 and kCodeSlope 5. A non-circular shape without width or height gets
    // code 2 for each.
    const Case cases[] = {
        {"identical nodes", [](model::PipeLayoutType& p) { p.DwNodeName.assign("n1"); },
         {{kCodeIdenticalNodes, 1}, {kCodeSameNodes, 1}, {kCodeReversePair, 0}},
         {"The upstream node and downstream node of A are identical"}},
        {"treatment element", [](model::PipeLayoutType& p) { p.PipeType.assign("T"); },
         {{kCodePipeType, 1}},
         {"The pipetype of A is invalid. Pipetypes containing the strings force, pres, pump, pmp are force mains; "
          "grav, slui, weir, gate are gravity pipes;  spec are special structures. The pipetype was changed to "
          "gravity sewer."}},
        {"no size", [](model::PipeLayoutType& p) { p.Di = p.Width = p.Height = 0; p.DiLoaded = false; },
         {{kCodeDiameter, 2}}, {"The diameter, width and height of A is missing."}},
        {"diameter not positive", [](model::PipeLayoutType& p) { p.Di = -0.1; p.Width = p.Height = 0; },
         {{kCodeDiameter, 1}}, {"The diameter of A is -0.100 m. It must be larger than zero."}},
        {"roughness missing", [](model::PipeLayoutType& p) { p.k_wet = 0; p.kLoaded = false; },
         {{kCodeRoughness, 2}}, {"The roughness of A is missing. The rougness was set to its default value."}},
        {"roughness 0", [](model::PipeLayoutType& p) { p.k_wet = 0; },
         {{kCodeRoughness, 1}},
         {"The roughness of A is 0.000000. It must be larger than zero. The rougness was set to its default value."}},
        {"no levels", [](model::PipeLayoutType& p) { p.UpZLoaded = p.DwZLoaded = p.SlopeLoaded = false; },
         {{kCodeLevel, 2}, {kCodeSlope, 5}},
         {"The slope and pipe length of A is missing. The slope was calculated from upstream and downstream "
          "elevantation and position",
          "The downstream node level of pipe A is missing."}},
        {"not circular, no width or height",
         [](model::PipeLayoutType& p) { p.PipeShape.assign("Egg300"); p.Width = p.Height = 0; },
         {{kCodeWidth, 2}, {kCodeHeight, 2}},
         {"The width of A is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter.",
          "The height of A is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        makeNetwork(1);
        setPipe(0, "A", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
        // Breaks the valid 50 m pipe in exactly one way per case.
        c.setup(pipeAt(0));
        check();
        for (const auto& [entry, value] : c.codes) EXPECT_EQ(code(0, entry), value) << "entry " << entry;
        EXPECT_EQ(problems(), c.lines);
        // After the check the pipe is usable whatever it lacked.
        const auto& p = pipeAt(0);
        EXPECT_EQ(p.PipeType.str(), "G");
        EXPECT_GT(p.Di, 0);
        EXPECT_GT(p.Width, 0);
        EXPECT_GT(p.Height, 0);
        EXPECT_GE(p.k_wet, 1e-4);
        EXPECT_GT(p.Length, 0);
        EXPECT_DOUBLE_EQ(p.Slope, (p.UpZ - p.DwZ) / p.Length);
    }
}

TEST_F(NetworkCheck, CodesOfAGoodPipeStayZeroAndTheCodeFileHoldsThemAll) {
    makeNetwork(2);
    setPipe(0, "A", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
    // Both ends at N2 with equal coordinates, so only the node codes should fire.
    setPipe(1, "B", "N2", "N2", 50, 0, 9.5, 50, 0, 9.5); // identical nodes
    check();
    // Pipe A is valid, so every one of its entries stays 0.
    for (std::size_t k = 0; k < model::kCheckCodeCount; ++k) EXPECT_EQ(code(0, k), 0u) << k;
    const std::string bytes = checkCodeFileBytes();
    // Two pipes of 15 entries, 4 bytes each (120 bytes), stored pipe by pipe.
    ASSERT_EQ(bytes.size(), 2u * 15u * 4u);
    std::uint32_t v = 0;
    // Pipe 1's entry k starts at byte (15 + k) × 4 and is read as a native uint32.
    std::memcpy(&v, bytes.data() + (15 + kCodeIdenticalNodes) * 4, 4);
    EXPECT_EQ(v, 1u);
    std::memcpy(&v, bytes.data() + (15 + kCodeSameNodes) * 4, 4);
    EXPECT_EQ(v, 1u);
}

// ---- One node, different coordinates -------------------------------------------------

TEST_F(NetworkCheck, InconsistentCoordinatesOfOneNode) {
    const std::string header =
        "There are issues with the same node having different coordinates. This causes severe errors in the "
        "simulations. The pipes are:";
    struct Pipe {
        const char* name;
        const char* up;
        const char* dw;
        double upX, upY, dwX, dwY;
    };
    struct Case {
        const char* name;
        std::vector<Pipe> pipes;
        std::vector<std::string> lines;
    };
    // Row 1: B's N1 is 0.5 m from A's and gives one line; C, though farther off, adds none. A
    // downstream end meeting an upstream end uses the "for the node" wording, and two upstream
    // ends use "for the same node:". (10.05, 0.05) is about 0.07 m away, below 0.1 m, so it is not
    // reported. Here "n1" and N1 are different nodes, unlike in the reverse-pair check. S's line
    // for identical nodes comes before the header. The lines sort by first name regardless of
    // case: alpha before zeta.
    const Case cases[] = {
        {"same upstream node, a third pipe adds nothing",
         {{"A", "N1", "N2", 0, 0, 10, 0}, {"B", "N1", "N3", 0, 0.5, 0, 10}, {"C", "N1", "N4", 5, 5, 5, 15}},
         {header, "A and B have different coordinates for the same node: N1 - the distance is 0.50 m"}},
        {"downstream node of one is the upstream node of the other",
         {{"A", "N1", "N2", 0, 0, 10, 0}, {"B", "N2", "N3", 10, 3, 20, 3}},
         {header, "A and B have different coordinates for the node N2 - the distance is 3.00 m"}},
        {"within 0.1 m", {{"A", "N1", "N2", 0, 0, 10, 0}, {"B", "N2", "N3", 10.05, 0.05, 20, 3}}, {}},
        {"names compared with their case", {{"A", "N1", "N2", 0, 0, 10, 0}, {"B", "n1", "N3", 0, 7, 20, 3}}, {}},
        {"many pipes at one point of a node and one elsewhere",
         {{"A", "N1", "N2", 0, 0, 10, 0}, {"B", "N1", "N3", 0, 0, 0, 10}, {"C", "N1", "N4", 0, 0, 5, 15},
          {"D", "N1", "N5", 3, 0, 10, 10}, {"E", "N1", "N6", 0, 0, -5, 0}},
         {header, "A and D have different coordinates for the same node: N1 - the distance is 3.00 m"}},
        {"a pipe with both ends at one node",
         {{"S", "N1", "N1", 0, 0, 5, 0}, {"T", "N1", "N2", 0, 0, 0, 10}},
         {"The upstream node and downstream node of S are identical", header,
          "S and T have different coordinates for the node N1 - the distance is 5.00 m"}},
        {"lines sorted without regard to case",
         {{"zeta", "N1", "N2", 0, 0, 10, 0}, {"Zulu", "N1", "N3", 0, 1, 0, 10},
          {"alpha", "M1", "M2", 100, 0, 110, 0}, {"Beta", "M1", "M3", 100, 2, 100, 10}},
         {header, "alpha and Beta have different coordinates for the same node: M1 - the distance is 2.00 m",
          "zeta and Zulu have different coordinates for the same node: N1 - the distance is 1.00 m"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        makeNetwork(c.pipes.size());
        for (std::size_t i = 0; i < c.pipes.size(); ++i) {
            const Pipe& p = c.pipes[i];
            // Levels 10 and 9 keep the slope valid, so only coordinate lines and the
            // identical-node line appear.
            setPipe(i, p.name, p.up, p.dw, p.upX, p.upY, 10, p.dwX, p.dwY, 9);
        }
        check();
        EXPECT_EQ(problems(), c.lines);
    }
}

// ---- Sizes, defaults ---------------------------------------------------------------------

TEST_F(NetworkCheck, SizesComeFromTheNeighboursMeanOrOneMetre) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, double>> neighbours; // "up>dw", Di of the pipes besides B (N1 -> N2)
        double di;
    };
    // Row 1: (0.3 + 0.5) / 2 = 0.4. Row 2: the N1>N2 pipe touches both of B's nodes, so (0.6 + 0.6
    // + 0.3) / 3 = 0.5. Row 3: no sized neighbour gives 1.0.
    const Case cases[] = {
        {"mean of the pipes at both nodes", {{"N0>N1", 0.3}, {"N2>N3", 0.5}}, 0.4},
        {"a pipe at both nodes counts twice", {{"N1>N2", 0.6}, {"N2>N3", 0.3}}, 0.5},
        {"no sized neighbour", {}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        makeNetwork(c.neighbours.size() + 1);
        setPipe(0, "B", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
        auto& b = pipeAt(0);
        // B loses every size, so the check must fill diameter, width and height.
        b.Di = b.Width = b.Height = 0;
        b.DiLoaded = false;
        for (std::size_t k = 0; k < c.neighbours.size(); ++k) {
            const std::string& nodes = c.neighbours[k].first;
            // The split at '>' assumes two-character node names, as every row uses.
            setPipe(k + 1, "X" + std::to_string(k), nodes.substr(0, 2), nodes.substr(3), 0, 0, 10, 50, 0, 9.5);
            pipeAt(k + 1).Di = pipeAt(k + 1).Width = pipeAt(k + 1).Height = c.neighbours[k].second;
        }
        check();
        const auto& p = pipeAt(0);
        EXPECT_NEAR(p.Di, c.di, 1e-12);
        EXPECT_NEAR(p.Width, c.di, 1e-12);
        EXPECT_NEAR(p.Height, c.di, 1e-12);
        EXPECT_TRUE(p.ModDi && p.ModWidth && p.ModHeight);
        // Code 2: the sizes were missing, not non-positive.
        EXPECT_EQ(code(0, kCodeDiameter), 2u);
    }
}

TEST_F(NetworkCheck, DefaultsForShapeMaterialRoughnessAndAlkalinity) {
    struct Case {
        const char* name;
        const char* shape;
        const char* material;
        const char* defaultMaterial;
        double k;
        bool corrodible;
        bool eqAlkLoaded;
        double eqAlk;
        // expected
        const char* shapeAfter;
        const char* materialAfter;
        double kAfter;
        bool corrodibleAfter;
        double eqAlkAfter;
        bool modShape, modMaterial, modRoughness, modEqAlk;
    };
    // An empty shape becomes "CIRC", while a given "circ" keeps its case. An empty material takes
    // DefaultPipeMaterial; CONC then makes the pipe corrodible with EqAlk 0.2. Roughness 0.00005
    // is raised to 0.0014 and 0.05 is capped at 0.01. Both set ModRoughness. A corrodible pipe
    // with a loaded EqAlk of 0.01 gets 0.2 and ModEqAlk. A loaded 0.3 stays. An unloaded one gets
    // 0.2 without ModEqAlk.
    const Case cases[] = {
        {"nothing to do", "circ", "PVC", "UNKN", 0.005, false, false, 0, "circ", "PVC", 0.005, false, 0, false, false, false, false},
        {"empty shape", "", "PVC", "UNKN", 0.005, false, false, 0, "CIRC", "PVC", 0.005, false, 0, true, false, false, false},
        {"empty material", "circ", "", "UNKN", 0.005, false, false, 0, "circ", "UNKN", 0.005, false, 0, false, true, false, false},
        {"empty material, concrete default", "circ", "", "CONC", 0.005, false, false, 0, "circ", "CONC", 0.005, true, 0.2, false, true, false, false},
        {"smooth", "circ", "PVC", "UNKN", 0.00005, false, false, 0, "circ", "PVC", 0.0014, false, 0, false, false, true, false},
        {"too rough", "circ", "PVC", "UNKN", 0.05, false, false, 0, "circ", "PVC", 0.01, false, 0, false, false, true, false},
        {"corrodible, low alkalinity", "circ", "RC", "UNKN", 0.005, true, true, 0.01, "circ", "RC", 0.005, true, 0.2, false, false, false, true},
        {"corrodible, alkalinity kept", "circ", "RC", "UNKN", 0.005, true, true, 0.3, "circ", "RC", 0.005, true, 0.3, false, false, false, false},
        {"corrodible, no alkalinity", "circ", "RC", "UNKN", 0.005, true, false, 0, "circ", "RC", 0.005, true, 0.2, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // Set after resetModel(), which restores the factory default material.
        ParSetRecord.DefaultPipeMaterial.assign(c.defaultMaterial);
        makeNetwork(1);
        setPipe(0, "A", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
        auto& p = pipeAt(0);
        p.PipeShape.assign(c.shape);
        p.PipeMaterial.assign(c.material);
        p.k_wet = c.k;
        p.Corrodible = c.corrodible;
        p.EqAlkLoaded = c.eqAlkLoaded;
        p.EqAlk = c.eqAlk;
        check();
        EXPECT_EQ(p.PipeShape.str(), c.shapeAfter);
        EXPECT_EQ(p.PipeMaterial.str(), c.materialAfter);
        EXPECT_DOUBLE_EQ(p.k_wet, c.kAfter);
        EXPECT_EQ(bool(p.Corrodible), c.corrodibleAfter);
        EXPECT_DOUBLE_EQ(p.EqAlk, c.eqAlkAfter);
        EXPECT_EQ(bool(p.ModShape), c.modShape);
        EXPECT_EQ(bool(p.ModMaterial), c.modMaterial);
        EXPECT_EQ(bool(p.ModRoughness), c.modRoughness);
        EXPECT_EQ(bool(p.ModEqAlk), c.modEqAlk);
    }
}

TEST_F(NetworkCheck, SulfideOxidationFactorAndScratchMarks) {
    makeNetwork(2);
    setPipe(0, "A", "N1", "N2", 0, 0, 10, 50, 0, 9.5);
    // B's upstream end at N1 is 1 m from A's, giving the header and one pair line.
    setPipe(1, "B", "N1", "N3", 0, 1, 10, 0, 50, 9.5); // different coordinates at N1: marks both pipes
    pipeAt(1).SOSfactor = 2.5;
    pipeAt(1).SOSfactorLoaded = true;
    check();
    // Only the pipe without a loaded factor gets 1.0.
    EXPECT_EQ(pipeAt(0).SOSfactor, 1.0);
    EXPECT_EQ(pipeAt(1).SOSfactor, 2.5);
    // PipeResults holds one entry per pipe after the check, and none counts as calculated.
    ASSERT_EQ(model::PipeResults.size(), 2u);
    EXPECT_FALSE(model::PipeResults[0].CalcDone || model::PipeResults[1].CalcDone);
    EXPECT_EQ(problems().size(), 2u);
}

TEST_F(NetworkCheck, AnEmptyNetworkIsNotChanged) {
    // Zero pipes: unlike the all-coordinates-missing pipe, nothing beeps and no line is logged.
    makeNetwork(0);
    check();
    EXPECT_TRUE(PipeLayout.empty());
    EXPECT_TRUE(problems().empty());
    EXPECT_TRUE(infos().empty());
    EXPECT_EQ(beeper.count, 0);
}
