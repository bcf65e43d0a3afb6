/*
 * Tests for the routines that compute junction angles, drops and steps between joined pipes, and
 * the routines that turn pipes sharing an upstream node into flow dividers or overflows. Most
 * tests build a small pipe vector in a Net, which keeps the routines' messages in lines and count.
 * The drop tests call link, which builds the node table, before drops; the divider tests call
 * dividers without linking. The random divider test checks the indexed search against
 * naiveDividers, which builds the sorted texts directly. The last test drives the global entry
 * points, which take their heights from ParSetRecord.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/FixedLists.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "model/SortedNameList.h"
#include "project/DropsAndDividers.h"
#include "project/NodeTable.h"

namespace {

using namespace corvane::project;
using corvane::model::MessageList;
using corvane::model::NodeFixedType;
using corvane::model::PipeLayoutType;
using corvane::model::SortedNameList;

// The minimum drop height for most tests. A drop of exactly 0.025 is not recorded, so a drop must
// be strictly larger than this value.
constexpr double kMinDrop = 0.025;

// A pipe as the link reader leaves it: the defaults of a new record with its
// lists reset.
PipeLayoutType freshPipe(const std::string& name, const char* type, const std::string& up, const std::string& dw) {
    // Value-initialised, so the end coordinates stay zero until placed sets them. The -1 values
    // mark "no pipe" and the unused slots of each list.
    PipeLayoutType p{};
    p.PipeName = name;
    p.PipeType = std::string_view(type);
    p.UpNodeName = up;
    p.DwNodeName = dw;
    p.HDownDropToPipe = -1;
    p.EnergyLossToPipe = -1;
    // A pipe that does not divide takes all of its flow. The overflow test expects an overflow
    // pipe to keep these values.
    p.FlowQdivider = 1.0;
    p.CountFlowDividing = 1;
    // Filling the lists with -1 lets endMarked stop at the first unused slot.
    p.HasUpstrDrop.fill(-1);
    p.HasUpstreamAngel.fill(-1);
    p.DivPipes.fill(-1);
    p.AngelToUpstrPipe.fill(-1.0);
    return p;
}

// Takes the pipe by value and returns it with both ends set, so it can wrap freshPipe directly.
PipeLayoutType placed(PipeLayoutType p, double ux, double uy, double uz, double dx, double dy, double dz) {
    p.UpX = ux;
    p.UpY = uy;
    p.UpZ = uz;
    p.DwX = dx;
    p.DwY = dy;
    p.DwZ = dz;
    return p;
}

struct Net {
    std::vector<PipeLayoutType> pipes;
    std::vector<std::string> lines;
    std::uint32_t count = 0;

    MessageList log() { return MessageList{lines, count}; }
    // If count is not zero, ASSERT_EQ leaves only this helper and the test goes on. The tests read
    // lines and count after each routine to see what it reported.
    void link() {
        std::vector<NodeFixedType> nodes;
        SortedNameList names;
        buildNodeTable(pipes, nodes, names, log());
        ASSERT_EQ(count, 0u);
    }
    void drops(double minimumDrop = kMinDrop) { calcDropsAndAngles(pipes, minimumDrop, log()); }
    void dividers(double overflowHeight) {
        // PipeID is set to each pipe's index, so the IDs in DivPipes index pipes directly, as
        // naiveDividers expects.
        for (std::size_t i = 0; i < pipes.size(); ++i) pipes[i].PipeID = static_cast<std::int32_t>(i);
        findFlowDividers(pipes, overflowHeight, log());
    }
};

// Copies the entries up to the first negative. A list whose 21 slots are all used has no -1 and is
// copied whole.
std::vector<std::int32_t> endMarked(const std::array<std::int32_t, 21>& list) {
    std::vector<std::int32_t> out;
    for (const std::int32_t v : list) {
        if (v < 0) break;
        out.push_back(v);
    }
    return out;
}

// ---- Junction angles -----------------------------------------------------------------------

TEST(JunctionAngle, ChangeOfDirectionFromTheEndCoordinates) {
    // All points lie at z = 0. A pipe of zero length gives an angle of 0, not a turn.
    const struct {
        const char* name;
        double ux, uy, jx, jy, dx, dy; // upstream start, junction, downstream end
        double angle;
    } cases[] = {
        {"straight", 0, 0, 1, 0, 2, 0, 0.0},
        {"right angle", 0, 0, 1, 0, 1, 1, kPi / 2},
        {"reversal", 0, 0, 1, 0, 0, 0, kPi},
        {"left 45", 0, 0, 2, 0, 3, 1, kPi / 4},
        {"right 135", 0, 0, 2, 0, 1, -1, 3 * kPi / 4},
        {"zero-length upstream", 1, 0, 1, 0, 2, 0, 0.0},
        {"zero-length downstream", 0, 0, 1, 0, 1, 0, 0.0},
    };
    for (const auto& c : cases) {
        const PipeLayoutType up = placed(freshPipe("U", "G", "a", "b"), c.ux, c.uy, 0, c.jx, c.jy, 0);
        const PipeLayoutType down = placed(freshPipe("D", "G", "b", "c"), c.jx, c.jy, 0, c.dx, c.dy, 0);
        EXPECT_NEAR(junctionAngle(up, down), c.angle, 1e-12) << c.name;
    }
    // A NaN coordinate gives 0.0 rather than NaN.
    const PipeLayoutType nan = placed(freshPipe("U", "G", "a", "b"), std::nan(""), 0, 0, 1, 0, 0);
    EXPECT_EQ(junctionAngle(nan, placed(freshPipe("D", "G", "b", "c"), 1, 0, 0, 2, 0, 0)), 0.0);
}

// Against the difference of the two pipes' bearings for random joined pipes.
TEST(JunctionAngle, EqualsTheTurnOfTheBearings) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-50, 50);
    for (int k = 0; k < 2000; ++k) {
        const double ax = u(rng), ay = u(rng), jx = u(rng), jy = u(rng), bx = u(rng), by = u(rng);
        const PipeLayoutType up = placed(freshPipe("U", "G", "a", "b"), ax, ay, 0, jx, jy, 0);
        const PipeLayoutType down = placed(freshPipe("D", "G", "b", "c"), jx, jy, 0, bx, by, 0);
        // The difference of bearings can lie anywhere in (-2π, 2π). remainder brings it into [-π,
        // π] and abs gives the turn in [0, π]. For example, bearings of 170° and -170° differ by
        // -340°, which reduces to 20°.
        double turn = std::atan2(by - jy, bx - jx) - std::atan2(jy - ay, jx - ax);
        turn = std::abs(std::remainder(turn, 2 * kPi));
        EXPECT_NEAR(junctionAngle(up, down), turn, 1e-6);
    }
}

// ---- Drops and steps ------------------------------------------------------------------------

TEST(Drops, DropsStepsAndTheirListsFollowTheMinimumDropHeight) {
    // Pipe A ends at outlet and pipe B starts at inlet, at node n2. Example: 10.3 - 10.0 = 0.3 >
    // 0.025 is recorded as a drop. An inlet above the outlet is recorded as a negative step even
    // below the minimum, as in -0.01.
    const struct {
        const char* name;
        double outlet, inlet;          // DwZ of the upstream pipe, UpZ of the downstream pipe
        double drop, step;             // expected HDownDrop, HUpStep
        bool listed;                   // the upstream pipe is in HasUpstrDrop of the downstream pipe
    } cases[] = {
        {"0.02 above: neither", 10.02, 10.0, 0.0, 0.0, false},
        {"level", 10.0, 10.0, 0.0, 0.0, false},
        {"exactly the minimum", 0.025, 0.0, 0.0, 0.0, false},
        {"0.3 drop", 10.3, 10.0, 0.3, 0.0, true},
        {"0.10 up", 10.0, 10.1, 0.0, -0.1, false},
        {"0.01 up", 10.0, 10.01, 0.0, -0.01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Net net;
        net.pipes = {placed(freshPipe("A", "G", "n1", "n2"), 0, 0, 11, 10, 0, c.outlet),
                     placed(freshPipe("B", "G", "n2", "n3"), 10, 0, c.inlet, 20, 0, 9)};
        net.link();
        net.drops();
        EXPECT_NEAR(net.pipes[0].HDownDrop, c.drop, 1e-12);
        EXPECT_NEAR(net.pipes[0].HUpStep, c.step, 1e-12);
        // The drop target is B's index, 1, only when a drop is recorded.
        EXPECT_EQ(net.pipes[0].HDownDropToPipe, c.drop > 0 ? 1 : -1);
        EXPECT_EQ(endMarked(net.pipes[1].HasUpstrDrop), c.listed ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
        // Every junction gets its angle, drop or not.
        EXPECT_EQ(net.pipes[1].HasUpstreamAngel[0], 0);
        EXPECT_NEAR(net.pipes[1].AngelToUpstrPipe[0], 0.0, 1e-12);
        // The energy loss goes to B even on a straight junction.
        EXPECT_EQ(net.pipes[0].EnergyLossToPipe, 1);
        EXPECT_EQ(net.count, 0u);
    }
}

// A ends at J at 11.0. B, C and D start there at 10.7, 10.5 and 10.5. C and D tie for the largest
// drop of 0.5, and the earlier pipe, C, takes it. Every downstream pipe at J lists A, including B
// with its smaller drop of 0.3.
TEST(Drops, TheLargestDropWinsAndBothDownstreamPipesListIt) {
    Net net;
    net.pipes = {placed(freshPipe("A", "G", "n1", "J"), 0, 0, 12, 10, 0, 11.0),
                 placed(freshPipe("B", "G", "J", "n3"), 10, 0, 10.7, 20, 0, 10),  // 0.3 down
                 placed(freshPipe("C", "G", "J", "n4"), 10, 0, 10.5, 10, 10, 10), // 0.5 down, right angle
                 placed(freshPipe("D", "G", "J", "n5"), 10, 0, 10.5, 10, -10, 10)}; // 0.5 again, right angle
    net.link();
    net.drops();
    EXPECT_DOUBLE_EQ(net.pipes[0].HDownDrop, 11.0 - 10.5);
    EXPECT_EQ(net.pipes[0].HDownDropToPipe, 2); // D drops as far but comes later
    for (int b = 1; b <= 3; ++b) EXPECT_EQ(endMarked(net.pipes[static_cast<std::size_t>(b)].HasUpstrDrop), std::vector<std::int32_t>{0});
    // The energy loss goes to the first pipe with the largest turn.
    EXPECT_EQ(net.pipes[0].EnergyLossToPipe, 2);
    EXPECT_NEAR(net.pipes[2].AngelToUpstrPipe[0], kPi / 2, 1e-12);
    // No pipe here has type P, so FMdischarge stays false.
    EXPECT_FALSE(net.pipes[0].FMdischarge);
}

// FM has type P and ends at 12 at J, and G1 starts there at 11, so a drop of 1.0 is recorded. G0
// has type G and ends at 13 at K, where FM2 of type P starts at 2.
TEST(Drops, ForceMainsDischargeButAreNotDroppedInto) {
    Net net;
    net.pipes = {placed(freshPipe("FM", "P", "p1", "J"), 0, 0, 5, 10, 0, 12),
                 placed(freshPipe("G1", "G", "J", "g2"), 10, 0, 11, 20, 0, 10),
                 placed(freshPipe("G0", "G", "g0", "K"), 0, 10, 14, 10, 10, 13),
                 placed(freshPipe("FM2", "P", "K", "k2"), 10, 10, 2, 20, 10, 3)};
    net.link();
    net.drops();
    EXPECT_TRUE(net.pipes[0].FMdischarge);
    EXPECT_DOUBLE_EQ(net.pipes[0].HDownDrop, 1.0);
    // Nothing is recorded for the gravity pipe that runs into a force main.
    EXPECT_DOUBLE_EQ(net.pipes[2].HDownDrop, 0.0);
    EXPECT_EQ(net.pipes[2].HDownDropToPipe, -1);
    EXPECT_EQ(net.pipes[2].EnergyLossToPipe, -1);
    EXPECT_EQ(net.pipes[3].HasUpstreamAngel[0], -1);
    EXPECT_EQ(net.pipes[3].HasUpstrDrop[0], -1);
    EXPECT_FALSE(net.pipes[3].FMdischarge); // it has no downstream pipe
}

// Only 21 upstream slots exist. The drop list keeps the first 21 pipes, while the angle list
// overwrites its last slot, so pipe 22 ends up there.
TEST(Drops, FullJunctionListsKeepTheirEntriesAndReport) {
    Net net;
    for (int k = 0; k < 23; ++k)
        net.pipes.push_back(placed(freshPipe("In" + std::to_string(k), "G", "S" + std::to_string(k), "X"), 10.0 * k, 50,
                                   12, 0, 0, 11));
    net.pipes.push_back(placed(freshPipe("Out", "G", "X", "Y"), 0, 0, 10, 0, -10, 9));
    // 23 pipes end at X, but a pipe lists at most 21 upstream pipes; each In
    // pipe still sees Out downstream, so 23 junctions and 23 drops reach Out.
    std::vector<NodeFixedType> nodes;
    SortedNameList names;
    buildNodeTable(net.pipes, nodes, names, net.log());
    // The log is cleared without checking buildNodeTable's messages, so only the drop routine's
    // messages are counted below.
    net.lines.clear();
    net.count = 0;
    net.drops();
    const PipeLayoutType& out = net.pipes[23];
    std::vector<std::int32_t> first21(21);
    for (int k = 0; k < 21; ++k) first21[static_cast<std::size_t>(k)] = k;
    EXPECT_EQ(endMarked(out.HasUpstrDrop), first21);
    // The angle list's last entry takes the newest junction.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(out.HasUpstreamAngel[static_cast<std::size_t>(k)], k);
    EXPECT_EQ(out.HasUpstreamAngel[20], 22);
    std::size_t dropLines = 0, angleLines = 0;
    for (const std::string& l : net.lines) {
        EXPECT_NE(l.find("Out"), std::string::npos) << l;
        dropLines += l.find("drop into") != std::string::npos;
        angleLines += l.find("join") != std::string::npos;
    }
    // Pipes 21 and 22 did not fit, so each gives one drop message and one junction message. Every
    // message names Out.
    EXPECT_EQ(dropLines, 2u);
    EXPECT_EQ(angleLines, 2u);
}

// ---- Flow dividers ---------------------------------------------------------------------------

TEST(Dividers, RaisedGravityPipeBecomesAnOverflowAndTheOthersDivide) {
    // Node names match regardless of letter case, so B at "n" joins A and C at "N". C starts 0.8
    // above the lowest start, 10.0, which is more than 0.5. C is renamed and leaves the run, so A
    // and B each take half the flow.
    Net net;
    net.pipes = {placed(freshPipe("A", "G", "N", "a"), 0, 0, 10.0, 1, 0, 9),
                 placed(freshPipe("B", "G", "n", "b"), 0, 0, 10.0, 1, 1, 9),
                 placed(freshPipe("C", "G", "N", "c"), 0, 0, 10.8, 1, 2, 9)};
    net.dividers(0.5);
    EXPECT_EQ(net.pipes[2].UpNodeName.str(), "N_Overflow");
    EXPECT_FALSE(net.pipes[2].IsDivider);
    EXPECT_EQ(net.pipes[2].CountFlowDividing, 1u);
    EXPECT_EQ(net.pipes[2].FlowQdivider, 1.0);
    for (int p = 0; p < 2; ++p) {
        EXPECT_TRUE(net.pipes[static_cast<std::size_t>(p)].IsDivider);
        EXPECT_EQ(net.pipes[static_cast<std::size_t>(p)].CountFlowDividing, 2u);
        EXPECT_DOUBLE_EQ(net.pipes[static_cast<std::size_t>(p)].FlowQdivider, 0.5);
        EXPECT_EQ(endMarked(net.pipes[static_cast<std::size_t>(p)].DivPipes), (std::vector<std::int32_t>{0, 1}));
    }
    EXPECT_EQ(net.count, 0u);
}

// Runs stand in the text order of the pipe indexes: 10, 11, 8, 9.
TEST(Dividers, SeveralOverflowsAreNumberedByTheirPlaceInTheRun) {
    // The first 8 pipes each start at their own node, so they never divide.
    Net net;
    for (int k = 0; k < 8; ++k)
        net.pipes.push_back(freshPipe("F" + std::to_string(k), "G", "Z" + std::to_string(k), "end"));
    const double up[] = {11.0, 10.0, 10.0, 12.0}; // pipes 8, 9, 10, 11
    for (int k = 0; k < 4; ++k) {
        PipeLayoutType p = freshPipe("M" + std::to_string(8 + k), "G", "M", "m" + std::to_string(k));
        p.UpZ = up[k];
        net.pipes.push_back(p);
    }
    net.pipes[10].PipeType = std::string_view("P"); // a force main is never an overflow
    net.pipes[10].UpZ = 20.0;
    net.dividers(0.5);
    // Pipes 8 to 11 start at M, and the lowest start among them is 10. The runs are ordered as
    // texts: 10, 11, 8, 9. Pipes 11 (12.0) and 8 (11.0) are more than 0.5 above that lowest start.
    // They take their 1-based places in the run, 2 and 3, as suffixes. Pipes 10 and 9 remain and
    // divide.
    EXPECT_EQ(net.pipes[8].UpNodeName.str(), "M_Overflow(3)");
    EXPECT_EQ(net.pipes[11].UpNodeName.str(), "M_Overflow(2)");
    EXPECT_EQ(net.pipes[9].UpNodeName.str(), "M");
    EXPECT_EQ(net.pipes[10].UpNodeName.str(), "M");
    EXPECT_EQ(endMarked(net.pipes[9].DivPipes), (std::vector<std::int32_t>{10, 9}));
    EXPECT_EQ(endMarked(net.pipes[10].DivPipes), (std::vector<std::int32_t>{10, 9}));
    EXPECT_FALSE(net.pipes[8].IsDivider);
    for (int k = 0; k < 8; ++k) EXPECT_FALSE(net.pipes[static_cast<std::size_t>(k)].IsDivider);
}

// overflowNodeName shortens the node name so that name plus suffix stays within 50 characters.
// With "_Overflow", which is 9 characters, 41 characters of the node remain. With "_Overflow(12)",
// which is 13 characters, 37 remain.
TEST(Dividers, OverflowNamesKeepTheirSuffixWithinFiftyCharacters) {
    const std::string fifty(50, 'q');
    const struct {
        std::string node;
        std::string suffix;
        std::string want;
    } cases[] = {
        {"N", "_Overflow", "N_Overflow"},
        {fifty, "_Overflow", std::string(41, 'q') + "_Overflow"},
        {std::string(45, 'q'), "_Overflow", std::string(41, 'q') + "_Overflow"},
        {std::string(41, 'q'), "_Overflow", std::string(41, 'q') + "_Overflow"},
        {fifty, "_Overflow(12)", std::string(37, 'q') + "_Overflow(12)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(overflowNodeName(c.node, c.suffix), c.want);
        EXPECT_LE(overflowNodeName(c.node, c.suffix).size(), 50u);
    }

    // A node named with all 50 characters: the overflow still leaves it.
    for (const int raised : {1, 2}) {
        SCOPED_TRACE(raised);
        Net net;
        for (int k = 0; k < 2 + raised; ++k) {
            PipeLayoutType p = freshPipe("P" + std::to_string(k), "G", fifty, "d" + std::to_string(k));
            p.UpZ = k < 2 ? 1.0 : 3.0;
            net.pipes.push_back(p);
        }
        // Pipes 0 and 1 start at 1.0 and the rest at 3.0, so every raised pipe is more than 0.1
        // above and leaves the node.
        net.dividers(0.1);
        for (int k = 2; k < 2 + raised; ++k) {
            const std::string name = net.pipes[static_cast<std::size_t>(k)].UpNodeName.str();
            EXPECT_FALSE(sameNodeName(name, fifty)) << name;
            EXPECT_FALSE(net.pipes[static_cast<std::size_t>(k)].IsDivider);
        }
        EXPECT_DOUBLE_EQ(net.pipes[0].FlowQdivider, 0.5);
        EXPECT_EQ(net.pipes[0].CountFlowDividing, 2u);
    }
}

// All 23 pipes start at H at the same height, so none overflows. Every pipe divides by 23.
// DivPipes holds the first 21 IDs in text order: 0, 1, 10 to 19, 2, 20, 21, 22 and 3 to 7. This
// leaves out 8 and 9, and the routine reports a single message.
TEST(Dividers, ARunOfMoreThanTwentyOnePipesDividesAmongAllAndListsTheFirst) {
    Net net;
    for (int k = 0; k < 23; ++k) net.pipes.push_back(freshPipe("P" + std::to_string(k), "G", "H", "d" + std::to_string(k)));
    net.dividers(0.5);
    std::vector<std::string> texts;
    for (int k = 0; k < 23; ++k) texts.push_back(std::to_string(k));
    std::sort(texts.begin(), texts.end());
    std::vector<std::int32_t> want;
    for (int k = 0; k < 21; ++k) want.push_back(std::stoi(texts[static_cast<std::size_t>(k)]));
    for (const PipeLayoutType& p : net.pipes) {
        EXPECT_TRUE(p.IsDivider);
        EXPECT_EQ(p.CountFlowDividing, 23u);
        EXPECT_DOUBLE_EQ(p.FlowQdivider, 1.0 / 23);
        EXPECT_EQ(std::vector<std::int32_t>(p.DivPipes.begin(), p.DivPipes.end()), want);
    }
    ASSERT_EQ(net.count, 1u);
    EXPECT_NE(net.lines[0].find("23 pipes"), std::string::npos);
}

// ---- Against the sorted list of texts ---------------------------------------------------------

// The search written out literally: the texts UpNodeName + "=" + PipeID sorted
// without regard to letter case, runs of equal node names, the overflow pass,
// the list built again, the divider pass.
void naiveDividers(std::vector<PipeLayoutType>& pipes, double overflowHeight) {
    // fold lowers ASCII letters only, so "X-Y" and "x_y" stay different names.
    const auto fold = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    // The runs are built again after the overflow pass because renamed pipes leave their run. The
    // "=" and the ID are part of the sort key, so within a run the IDs stand in text order, for
    // example 10 before 8.
    const auto runs = [&] {
        std::vector<std::string> list;
        for (const PipeLayoutType& p : pipes) list.push_back(p.UpNodeName.str() + "=" + std::to_string(p.PipeID));
        std::sort(list.begin(), list.end(), [&](const std::string& a, const std::string& b) { return fold(a) < fold(b); });
        std::vector<std::vector<std::int32_t>> out;
        std::string current;
        for (const std::string& t : list) {
            const std::size_t eq = t.rfind('=');
            const std::string node = fold(t.substr(0, eq));
            const std::int32_t id = std::stoi(t.substr(eq + 1));
            if (out.empty() || node != current) out.push_back({});
            current = node;
            out.back().push_back(id);
        }
        return out;
    };
    for (const auto& run : runs()) {
        // A lone pipe at its node neither overflows nor divides.
        if (run.size() < 2) continue;
        double zmin = pipes[static_cast<std::size_t>(run[0])].UpZ;
        for (const std::int32_t p : run) zmin = std::min(zmin, pipes[static_cast<std::size_t>(p)].UpZ);
        std::vector<std::size_t> raised;
        for (std::size_t k = 0; k < run.size(); ++k) {
            const PipeLayoutType& p = pipes[static_cast<std::size_t>(run[k])];
            // Only type G can overflow. It must start strictly above the run's lowest start plus
            // the height, and the lowest start is taken over every type.
            if (p.PipeType.str() == "G" && p.UpZ > zmin + overflowHeight) raised.push_back(k);
        }
        for (const std::size_t k : raised) {
            PipeLayoutType& p = pipes[static_cast<std::size_t>(run[k])];
            // A single raised pipe gets the plain suffix. Several raised pipes get their 1-based
            // place in the run.
            p.UpNodeName = p.UpNodeName.str() + (raised.size() == 1 ? std::string("_Overflow")
                                                                     : "_Overflow(" + std::to_string(k + 1) + ")");
        }
    }
    for (const auto& run : runs()) {
        if (run.size() < 2) continue;
        for (const std::int32_t id : run) {
            PipeLayoutType& p = pipes[static_cast<std::size_t>(id)];
            p.IsDivider = true;
            p.CountFlowDividing = static_cast<std::uint32_t>(run.size());
            p.FlowQdivider = 1.0 / static_cast<double>(run.size());
            // A run longer than 21 lists only its first 21 IDs, and the remaining slots keep -1.
            for (std::size_t k = 0; k < run.size() && k < 21; ++k) p.DivPipes[k] = run[k];
        }
    }
}

TEST(Dividers, IndexedSearchEqualsTheSortedTextsOnRandomNetworks) {
    std::mt19937 rng(99);
    // The pool mixes letter case, punctuation and a name already ending in _Overflow. Types P and
    // C never overflow.
    const char* pool[] = {"N", "n", "N1", "n10", "N9", "x_y", "X-Y", "mh", "MH_Overflow", "q"};
    const char* types[] = {"G", "G", "G", "P", "C"};
    for (int round = 0; round < 300; ++round) {
        Net net;
        const int nodes = 1 + static_cast<int>(rng() % 10);
        // Every fifth round allows up to 60 pipes, so runs can exceed the 21 list slots.
        const int pipes = 1 + static_cast<int>(rng() % (round % 5 == 0 ? 60 : 20));
        for (int k = 0; k < pipes; ++k) {
            PipeLayoutType p = freshPipe("P" + std::to_string(k), types[rng() % 5], pool[rng() % static_cast<unsigned>(nodes)], "d");
            // Heights and the overflow height are multiples of 0.25, which are exact in binary.
            // This makes ties at exactly the lowest start plus the height occur, and it tests the
            // strict comparison.
            p.UpZ = 10.0 + 0.25 * static_cast<double>(rng() % 6);
            p.PipeID = k;
            net.pipes.push_back(p);
        }
        std::vector<PipeLayoutType> want = net.pipes;
        const double height = 0.25 * static_cast<double>(rng() % 4);
        naiveDividers(want, height);
        net.dividers(height);
        for (std::size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE(std::to_string(round) + " pipe " + std::to_string(k));
            const PipeLayoutType& a = net.pipes[k];
            const PipeLayoutType& b = want[k];
            ASSERT_EQ(a.UpNodeName.str(), b.UpNodeName.str());
            EXPECT_EQ(bool(a.IsDivider), bool(b.IsDivider));
            EXPECT_EQ(a.CountFlowDividing, b.CountFlowDividing);
            EXPECT_EQ(a.FlowQdivider, b.FlowQdivider);
            EXPECT_EQ(a.DivPipes, b.DivPipes);
        }
    }
}

// ---- The routines on the global model ---------------------------------------------------------

TEST(DividerGlobals, TheRoutinesReadTheirHeightsFromTheParameterSet) {
    using namespace corvane::model;
    // The mean of the Drop_min parameter acts as the minimum drop. The whole ParSetRecord is saved
    // so the change can be undone at the end.
    const int dropEntry = parameterIndex("Drop_min");
    ASSERT_GE(dropEntry, 0);
    const ParSetRecordT saved = ParSetRecord;
    ParSetRecord.Entries[static_cast<std::size_t>(dropEntry)].Mean = 0.4;
    ParSetRecord.DefaultOvFlwElevation = 1.0;

    PipeLayout = {placed(freshPipe("A", "G", "N", "J"), 0, 0, 12.0, 10, 0, 11.5),
                  placed(freshPipe("B", "G", "J", "c"), 10, 0, 11.2, 20, 0, 11.0),
                  placed(freshPipe("C", "G", "J", "d"), 10, 0, 11.9, 20, 5, 11.0)};
    PipeResults.assign(3, PipeResultsType{});
    // Each CalcDone is set so the test can see FindFlowDividers clear it for every pipe.
    for (PipeResultsType& r : PipeResults) r.CalcDone = true;
    networkProblems().clear();

    FindFlowDividers(); // C is 0.7 above B: below the overflow height of 1.0
    for (const PipeResultsType& r : PipeResults) EXPECT_FALSE(r.CalcDone);
    EXPECT_TRUE(PipeLayout[1].IsDivider);
    // B and C share J, and the lowest start there is 11.2.
    EXPECT_TRUE(PipeLayout[2].IsDivider);

    std::vector<NodeFixedType> nodes;
    SortedNameList names;
    buildNodeTable(PipeLayout, nodes, names, networkProblems());
    CalcDropsAndAngles(); // 0.3 into B is below the minimum of 0.4
    EXPECT_DOUBLE_EQ(PipeLayout[0].HDownDrop, 0.0);
    EXPECT_EQ(PipeLayout[0].HDownDropToPipe, -1);
    // A ends at 11.5 and C starts at 11.9, giving a step of -0.4.
    EXPECT_DOUBLE_EQ(PipeLayout[0].HUpStep, 11.5 - 11.9);

    // The global model is restored and emptied so later tests start from a clean state.
    ParSetRecord = saved;
    PipeLayout.clear();
    PipeResults.clear();
    networkProblems().clear();
}

} // namespace
