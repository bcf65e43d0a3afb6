// The pipe-building tools: the join's kind, name, corrodibility and refusals,
// the reversal, the edit-a-pipe save and its flags, the pipe between two
// nodes and the smoothing of a flow-path stretch.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Numbers.h"
#include "editing/JoinAndConnect.h"
#include "editing/LayoutEdits.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "support/ChainNetwork.h"

namespace corvane::editing {
namespace {

using model::liveModel;
using model::PipeLayoutType;

// A chain of `pipes` pipes along x (node i at x = 10 i), inverts falling
// 0.1 m per pipe from 20 m, circular concrete pipes of 0.4 m; the settings
// the network check uses as the factory sets them.
void buildPlacedChain(std::size_t pipes) {
    testing::buildChainNetwork(pipes, 3);
    auto& m = liveModel();
    m.ParSetRecord.DefaultRoughness = 0.0015;
    m.ParSetRecord.MaxRoughness = 0.01;
    m.ParSetRecord.DefaultPipeShape = "circ";
    m.ParSetRecord.DefaultPipeMaterial = "Plastic";
    for (std::size_t i = 0; i < m.NodeFixed.size(); ++i) {
        m.NodeFixed[i].X = 10.0 * static_cast<double>(i);
        m.NodeFixed[i].Zinv = 20.0 - 0.1 * static_cast<double>(i);
    }
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& p = m.PipeLayout[i];
        const auto& u = m.NodeFixed[i];
        const auto& d = m.NodeFixed[i + 1];
        p.UpX = u.X, p.UpY = u.Y, p.UpZ = u.Zinv;
        p.DwX = d.X, p.DwY = d.Y, p.DwZ = d.Zinv;
        p.Length = 10.0;
        p.Slope = 0.01;
        p.PipeShape = "CIRC";
        p.Width = p.Height = p.Di = 0.4;
        p.PipeMaterial = "RCP";
        p.k_wet = 0.001;
        p.PipeType = "G";
        p.PipeTypeLong = "Gravity";
    }
}

PipeLayoutType& pipe(std::size_t i) { return liveModel().PipeLayout[i]; }

TEST(JoinPipes, KindOfEveryPairFollowsTheTable) {
    const std::vector<std::string> kinds = {"G", "P", "C", "T"};
    for (const auto& up : kinds)
        for (const auto& dw : kinds) {
            const bool forceMain = (up == "P" && (dw == "P" || dw == "C")) || (up == "C" && dw == "P");
            const std::string expected = forceMain ? "P" : (up == "C" && dw == "C") ? "C" : "G";
            buildPlacedChain(4);
            pipe(0).PipeType = up;
            pipe(3).PipeType = dw;
            ASSERT_FALSE(JoinPipes(0, 3, 0)) << up << dw;
            const auto& joined = liveModel().PipeLayout.back();
            EXPECT_EQ(joined.PipeType.str(), expected) << up << dw;
            EXPECT_EQ(joined.PipeTypeLong.str(), kindOfItem(itemOfKind(expected)).longName) << up << dw;
        }
}

TEST(JoinPipes, BuildsTheConnectingPipeBetweenTheChosenNodes) {
    buildPlacedChain(4);
    ASSERT_FALSE(JoinPipes(0, 3, 0)); // N1 to N3
    const auto& j = liveModel().PipeLayout.back();
    EXPECT_EQ(liveModel().PipeLayout.size(), 5u);
    EXPECT_EQ(j.PipeID, 4);
    EXPECT_EQ(j.PipeName.str(), "N1_N3");
    EXPECT_EQ(j.UpNodeIDno, 1);
    EXPECT_EQ(j.DwNodeIDno, 3);
    EXPECT_DOUBLE_EQ(j.Length, 20.0);
    EXPECT_NEAR(j.Slope, (19.9 - 19.7) / 20.0, 1e-12);
    EXPECT_TRUE(j.ModWidth && j.ModEdited && j.ModDwY);
    ASSERT_FALSE(JoinPipes(0, 3, 1)); // N1 to N4
    EXPECT_EQ(liveModel().PipeLayout.back().PipeName.str(), "N1_N4");
    EXPECT_TRUE(checkNetworkInvariants(liveModel()).empty());
}

TEST(JoinPipes, NamesTakenGetANumberedSuffix) {
    buildPlacedChain(4);
    pipe(1).PipeName = "n1_n3"; // case ignored
    ASSERT_FALSE(JoinPipes(0, 3, 0));
    EXPECT_EQ(liveModel().PipeLayout.back().PipeName.str(), "N1_N3(1)");
    ASSERT_FALSE(JoinPipes(0, 3, 0));
    EXPECT_EQ(liveModel().PipeLayout.back().PipeName.str(), "N1_N3(2)");
}

TEST(JoinPipes, CorrodibilityAndDiameterFollowTheUpstreamPipe) {
    struct Case {
        const char* material;
        const char* shape;
        bool corrodible;
        double di;
    };
    for (const Case& c : {Case{"rCp", "circ", true, 0.4}, Case{"PVC", "CIRC", false, 0.4}, Case{"RCP", "EGG", true, 0}}) {
        buildPlacedChain(4);
        pipe(0).PipeMaterial = c.material;
        pipe(0).PipeShape = c.shape;
        ASSERT_FALSE(JoinPipes(0, 3, 0));
        EXPECT_EQ(static_cast<bool>(liveModel().PipeLayout.back().Corrodible), c.corrodible) << c.material;
        EXPECT_DOUBLE_EQ(liveModel().PipeLayout.back().Di, c.di) << c.shape;
    }
}

TEST(JoinPipes, StartsFromAClearedRecordAndTheChoiceSetsBothKindCodes) {
    buildPlacedChain(4);
    pipe(0).PipeType = pipe(3).PipeType = "P";
    EditBuffer = pipe(2);
    EditBuffer.FlowDividerLoaded = true;
    EditBuffer.FlowQdivider = 0.3;
    EditBuffer.CountFlowDividing = 3;
    EditBuffer.Age = 40;
    EditBuffer.ModDi = true;
    ASSERT_FALSE(JoinPipes(0, 3, 0, 0)); // "Gravity pipe" chosen between two force mains
    const auto& j = liveModel().PipeLayout.back();
    EXPECT_EQ(j.PipeType.str(), "G");
    EXPECT_EQ(j.PipeTypeLong.str(), "Gravity");
    EXPECT_FALSE(j.FlowDividerLoaded);
    EXPECT_EQ(j.FlowQdivider, 1.0);
    EXPECT_EQ(j.CountFlowDividing, 1u);
    EXPECT_EQ(j.Age, 1.0);
    EXPECT_FALSE(j.ModDi);
    EXPECT_EQ(EditBuffer.PipeName.str(), j.PipeName.str()); // the buffer keeps the built pipe
}

TEST(JoinPipes, RefusesCoincidingNodesAndCellsThatAreNoNumbers) {
    buildPlacedChain(4);
    PipeLayoutType built;
    EXPECT_TRUE(buildJoinPipe(0, 1, 0, built)); // N1 to N1
    pipe(3).UpX = pipe(0).DwX; // a different node on the same point
    EXPECT_TRUE(JoinPipes(0, 3, 0));
    buildPlacedChain(4);
    ASSERT_FALSE(buildJoinPipe(0, 3, 0, built));
    auto cells = joinCellsOf(built);
    cells.width = "abc";
    const auto refusal = connectJoinedPipe(built, cells, 0);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("'abc'"), std::string::npos);
    cells = joinCellsOf(built);
    cells.length = "1e12"; // more profile cells than a run may give a pipe
    EXPECT_TRUE(connectJoinedPipe(built, cells, 0));
    EXPECT_EQ(liveModel().PipeLayout.size(), 4u);
}

TEST(ReversePipe, TwiceRestoresEndsAndSlopeAndRenamesPipesNamedAfterTheirNodes) {
    buildPlacedChain(3);
    pipe(0).PipeName = "N0_N1";
    pipe(1).PipeName = "P17";
    const PipeLayoutType before = pipe(0);
    ASSERT_FALSE(SwapUpDwNodes(0));
    EXPECT_EQ(pipe(0).PipeName.str(), "N1_N0");
    EXPECT_EQ(pipe(0).UpNodeIDno, 1);
    EXPECT_NEAR(pipe(0).Slope, -0.01, 1e-12);
    ASSERT_FALSE(SwapUpDwNodes(0));
    EXPECT_EQ(pipe(0).PipeName.str(), "N0_N1");
    EXPECT_EQ(pipe(0).UpNodeIDno, before.UpNodeIDno);
    EXPECT_EQ(pipe(0).DwNodeName.str(), before.DwNodeName.str());
    EXPECT_EQ(pipe(0).UpZ, before.UpZ);
    EXPECT_NEAR(pipe(0).Slope, 0.01, 1e-12);
    EXPECT_TRUE(pipe(0).ModUpZ && pipe(0).ModDwX && pipe(0).ModSlope && pipe(0).ModEdited);
    ASSERT_FALSE(SwapUpDwNodes(1));
    EXPECT_EQ(pipe(1).PipeName.str(), "P17");
}

// The save: each field changed alone sets its flag and ModEdited.
TEST(SavePipeEdit, EachChangedFieldSetsItsFlag) {
    struct Case {
        const char* field;
        const char* value;
        base::DelphiBool PipeLayoutType::*flag;
        base::DelphiBool PipeLayoutType::*alsoFlag;
    };
    const Case cases[] = {
        {"upz", "19.5", &PipeLayoutType::ModUpZ, nullptr},
        {"dwz", "19.5", &PipeLayoutType::ModDwZ, nullptr},
        {"length", "12", &PipeLayoutType::ModLength, nullptr},
        {"slope", "0.02", &PipeLayoutType::ModSlope, nullptr},
        {"shape", "circ", &PipeLayoutType::ModShape, nullptr},
        {"width", "0.5", &PipeLayoutType::ModWidth, &PipeLayoutType::ModDi},
        {"height", "0.5", &PipeLayoutType::ModHeight, nullptr},
        {"material", "PVC", &PipeLayoutType::ModMaterial, nullptr},
        {"k", "0.002", &PipeLayoutType::ModRoughness, nullptr},
    };
    for (const Case& c : cases) {
        buildPlacedChain(2);
        // Rectangular: a circular pipe is as high as its diameter, whatever height is typed.
        pipe(0).PipeShape = "rect";
        auto cells = editCellsOf(pipe(0));
        ASSERT_TRUE(setCell(cells, c.field, c.value));
        ASSERT_FALSE(SavePipeEdit(0, cells, -1));
        const auto& p = pipe(0);
        EXPECT_TRUE(p.*c.flag) << c.field;
        EXPECT_TRUE(p.ModEdited) << c.field;
        int set = 0;
        for (auto f : {&PipeLayoutType::ModUpZ, &PipeLayoutType::ModDwZ, &PipeLayoutType::ModLength,
                       &PipeLayoutType::ModSlope, &PipeLayoutType::ModShape, &PipeLayoutType::ModDi,
                       &PipeLayoutType::ModWidth, &PipeLayoutType::ModHeight, &PipeLayoutType::ModMaterial,
                       &PipeLayoutType::ModRoughness})
            set += (p.*f) ? 1 : 0;
        EXPECT_EQ(set, c.alsoFlag ? 2 : 1) << c.field;
    }
    buildPlacedChain(2);
    auto cells = editCellsOf(pipe(0));
    cells.width = "0.5";
    ASSERT_FALSE(SavePipeEdit(0, cells, -1));
    EXPECT_EQ(pipe(0).Di, 0.5);
}

TEST(SavePipeEdit, ValuesEqualAfterRoundingSetNoFlag) {
    buildPlacedChain(2);
    pipe(0).Length = 10.125; // shown 10.12 (ties to even), compared at 2 decimals: 10.12 both
    pipe(0).k_wet = 0.00100004;
    auto cells = editCellsOf(pipe(0));
    EXPECT_EQ(cells.length, base::formatF(10.12, 12, 2, base::decimalSeparator()));
    ASSERT_FALSE(SavePipeEdit(0, cells, -1));
    EXPECT_FALSE(pipe(0).ModEdited);
    EXPECT_FALSE(pipe(0).ModLength);
    EXPECT_FALSE(pipe(0).ModRoughness);
    // An elevation with a non-zero fourth decimal is shown with 3 and compared at 4.
    pipe(1).UpZ = 19.9004;
    ASSERT_FALSE(SavePipeEdit(1, editCellsOf(pipe(1)), -1));
    EXPECT_TRUE(pipe(1).ModUpZ);
    EXPECT_TRUE(pipe(1).ModEdited);
}

TEST(SavePipeEdit, KeepsTheKindUnlessChosenAndRefusesBadCells) {
    buildPlacedChain(2);
    pipe(0).PipeType = "T";
    pipe(0).PipeTypeLong = "Treatment";
    ASSERT_FALSE(SavePipeEdit(0, editCellsOf(pipe(0)), itemOfKind("T")));
    EXPECT_EQ(pipe(0).PipeType.str(), "T");
    ASSERT_FALSE(SavePipeEdit(0, editCellsOf(pipe(0)), 1));
    EXPECT_EQ(pipe(0).PipeTypeLong.str(), "Force main");
    const PipeLayoutType before = pipe(1);
    auto cells = editCellsOf(pipe(1));
    cells.width = "0.9";
    cells.height = "abc";
    const auto refusal = SavePipeEdit(1, cells, 2);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "'abc' is not a valid floating point value");
    EXPECT_EQ(pipe(1).Width, before.Width);
    EXPECT_EQ(pipe(1).PipeType.str(), "G");
    cells = editCellsOf(pipe(1));
    cells.length = "1e12";
    EXPECT_TRUE(SavePipeEdit(1, cells, -1));
    EXPECT_FALSE(pipe(1).ModEdited);
    EXPECT_TRUE(SavePipeEdit(7, cells, -1)); // a pipe that is gone
}

// What the three tools that store a typed pipe (the edit-a-pipe save, the
// join and the new pipe between two nodes) did with one typed cell: the
// refusal or nothing, the problem lines, and the pipe stored.
struct TypedOutcome {
    std::optional<std::string> refusal;
    std::vector<std::string> notes;
    std::size_t pipe = 0; // the pipe edited or appended
};
using TypedTool = std::function<TypedOutcome(const char* field, const std::string& value)>;

// The tools on the placed chain: pipe 1 (N1 at x 10 to N2 at x 20) edited,
// the join of pipes 0 and 2 (N1 to N2) and the pipe from N0 to N3 (x 0 to 30).
const std::vector<std::pair<const char*, TypedTool>>& typedTools() {
    static const std::vector<std::pair<const char*, TypedTool>> tools = {
        {"edit", [](const char* field, const std::string& value) {
             auto cells = editCellsOf(pipe(1));
             setCell(cells, field, value);
             TypedOutcome o;
             o.refusal = SavePipeEdit(1, cells, -1, &o.notes);
             o.pipe = 1;
             return o;
         }},
        {"join", [](const char* field, const std::string& value) {
             TypedOutcome o;
             PipeLayoutType built;
             o.refusal = buildJoinPipe(0, 2, 0, built);
             if (o.refusal) return o;
             auto cells = joinCellsOf(built);
             setCell(cells, field, value);
             o.refusal = connectJoinedPipe(built, cells, 0, &o.notes);
             o.pipe = liveModel().PipeLayout.size() - 1;
             return o;
         }},
        {"connect", [](const char* field, const std::string& value) {
             TypedOutcome o;
             const std::int32_t a = findNode("N0"), b = findNode("N3");
             PipeLayoutType built;
             o.refusal = PopulateNewPipe(a, b, connectSectionSource(a, b), built);
             if (o.refusal) return o;
             auto cells = editCellsOf(built);
             setCell(cells, field, value);
             o.refusal = CreateNewPipe(a, b, cells, 0, &o.notes);
             o.pipe = liveModel().PipeLayout.size() - 1;
             return o;
         }},
    };
    return tools;
}

bool holdsText(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

// A typed length not above 0 is what the network check makes of it in the
// pipe's export: the distance of the pipe's ends, with the check's line. A
// length beyond what a run can divide into profile cells is refused by every
// tool, and the network stays as it was (a pipe of 1e12 m would have sized
// its profile row to 2e13 cells). Any shorter positive length is taken as the
// link reader takes it, without a line (below 1 mm was refused, which the
// reader never did).
TEST(TypedLengths, NotAbove0TheDistanceOfTheEndsBeyondARunRefused) {
    struct Case {
        const char* length;
        const char* said; // part of the refusal; "" when the length is taken
        double taken;     // the length stored; 0: the distance of the ends
    };
    const Case cases[] = {{"0", "", 0},
                          {"-5", "", 0},
                          {"1e12", "profile cells", 0},
                          {"1e308", "profile cells", 0},
                          {"1e-300", "", 1e-300},
                          {"0.0005", "", 0.0005}};
    const double distance[] = {10, 10, 30}; // of the ends of the edited, joined and new pipe
    for (std::size_t t = 0; t < typedTools().size(); ++t)
        for (const Case& c : cases) {
            const auto& [tool, apply] = typedTools()[t];
            SCOPED_TRACE(std::string(tool) + " " + c.length);
            buildPlacedChain(3);
            const model::ModelData before = liveModel();
            const TypedOutcome o = apply("length", c.length);
            if (std::string(c.said).empty() && c.taken > 0) {
                ASSERT_FALSE(o.refusal) << *o.refusal;
                EXPECT_EQ(pipe(o.pipe).Length, c.taken);
                EXPECT_TRUE(o.notes.empty()) << ::testing::PrintToString(o.notes);
                continue;
            }
            if (std::string(c.said).empty()) {
                ASSERT_FALSE(o.refusal) << *o.refusal;
                EXPECT_DOUBLE_EQ(pipe(o.pipe).Length, distance[t]);
                EXPECT_TRUE(holdsText(o.notes, "The Length of " + pipe(o.pipe).PipeName.str() +
                                                   " is missing. It is set to the geometric distance between the two "
                                                   "nodes, namely " +
                                                   base::formatF(distance[t], 6, 2, base::decimalSeparator()) + " m."))
                    << ::testing::PrintToString(o.notes);
                continue;
            }
            ASSERT_TRUE(o.refusal);
            EXPECT_NE(o.refusal->find(c.said), std::string::npos) << *o.refusal;
            ASSERT_EQ(liveModel().PipeLayout.size(), before.PipeLayout.size());
            for (std::size_t i = 0; i < before.PipeLayout.size(); ++i) {
                EXPECT_EQ(liveModel().PipeLayout[i].Length, before.PipeLayout[i].Length) << i;
                EXPECT_EQ(liveModel().GasWater[i].size(), before.GasWater[i].size()) << i;
            }
        }
}

// An invert typed beyond the band of plausible levels (1e300 showed a slope
// of "1E000298" and stopped the run at the pipe) is refused by every tool
// that stores a typed pipe, naming the pipe, the text and the range; the
// network stays as it was. The bounds themselves are taken. A typed roughness
// is what the link reader and the network check make of it: one not above 0
// gives the check's line and the default roughness, one below 0.1 mm the
// default, one above the maximum the maximum.
TEST(TypedValues, InvertsBeyondThePlausibleLevelsAreRefusedRoughnessesRepaired) {
    struct Case {
        const char* field;
        const char* value;
        const char* said;   // part of the refusal; "" when the value is taken
        double roughness;   // the roughness stored, when taken
        const char* note;   // part of a problem line; "" for none
    };
    const Case cases[] = {
        {"upz", "1e300", "'1e300' is not a valid value for the upstream invert: it must be from -10000 m through 10000 m",
         0, ""},
        {"upz", "-10000.5", "'-10000.5' is not a valid value for the upstream invert", 0, ""},
        {"dwz", "20000", "'20000' is not a valid value for the downstream invert: it must be from -10000 m through 10000 m",
         0, ""},
        {"dwz", "-1e300", "'-1e300' is not a valid value for the downstream invert", 0, ""},
        {"upz", "1e999", "'1e999' is not a valid floating point value", 0, ""},
        {"upz", "10000", "", 0, ""},
        {"dwz", "-10000", "", 0, ""},
        {"k", "0", "", 0.0015, " is 0.000000. It must be larger than zero. The rougness was set to its default value."},
        {"k", "-0.001", "", 0.0015, " is -0.001000. It must be larger than zero."},
        {"k", "0.00005", "", 0.0015, ""},
        {"k", "0.5", "", 0.01, ""},
        {"k", "0.002", "", 0.002, ""},
    };
    for (const auto& [tool, apply] : typedTools())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool) + " " + c.field + " " + c.value);
            buildPlacedChain(3);
            const model::ModelData before = liveModel();
            const TypedOutcome o = apply(c.field, c.value);
            if (std::string(c.said).empty()) {
                ASSERT_FALSE(o.refusal) << *o.refusal;
                if (std::string(c.field) == "k") {
                    EXPECT_DOUBLE_EQ(pipe(o.pipe).k_wet, c.roughness);
                }
                if (std::string(c.note).empty())
                    EXPECT_TRUE(o.notes.empty()) << ::testing::PrintToString(o.notes);
                else
                    EXPECT_TRUE(holdsText(o.notes, "The roughness of " + pipe(o.pipe).PipeName.str() + c.note))
                        << ::testing::PrintToString(o.notes);
                continue;
            }
            ASSERT_TRUE(o.refusal);
            EXPECT_NE(o.refusal->find(c.said), std::string::npos) << *o.refusal;
            ASSERT_EQ(liveModel().PipeLayout.size(), before.PipeLayout.size());
            for (std::size_t i = 0; i < before.PipeLayout.size(); ++i) {
                EXPECT_EQ(liveModel().PipeLayout[i].UpZ, before.PipeLayout[i].UpZ) << i;
                EXPECT_EQ(liveModel().PipeLayout[i].DwZ, before.PipeLayout[i].DwZ) << i;
                EXPECT_EQ(liveModel().PipeLayout[i].k_wet, before.PipeLayout[i].k_wet) << i;
            }
        }
}

// Typed sizes are what the network check makes of them: a width or height
// not above 0 of a rectangular pipe takes the other one, with the check's
// line; both not above 0 take the mean of the pipes at the pipe's nodes when
// 0 (the check fills only zero sizes), else 1 m; a circular pipe is as wide
// and high as its diameter. A trapezoid whose bottom width would be negative
// is refused, as the conversion refuses it; a size above 100 m is taken, as
// the link reader takes it.
TEST(TypedValues, SizesFollowTheNetworkCheck) {
    struct Case {
        const char* shape;
        const char* width;
        const char* height;
        double w, h, di;  // stored
        const char* note; // part of a problem line; "" for none
        const char* said; // part of the refusal; "" when taken
    };
    const Case cases[] = {
        {"rect", "-0.3", "0.5", 0.5, 0.5, 0.5, "The width of ", ""},
        {"rect", "0.6", "0", 0.6, 0.6, 0.6, "The height of ", ""},
        {"rect", "0", "0", 0.4, 0.4, 0.4, "The width of ", ""}, // the neighbours' 0.4 m
        {"rect", "-1", "-1", 1, 1, 0.4, "The width of ", ""},   // only a zero size takes the neighbours'
        {"circ", "-0.3", "-0.3", 0.4, 0.4, 0.4, "The diameter, width and height of ", ""},
        {"circ", "0.5", "0.8", 0.5, 0.5, 0.5, "", ""},
        {"circular", "0.5", "0.5", 0.5, 0.5, 0.5, "", ""},
        {"trapez", "1", "1.5", 1, 1.5, 1, "", ""},
        {"trapez", "1", "2.5", 0, 0, 0, "", "must not be negative"},
        {"rect", "1e308", "0.4", 1e308, 0.4, 1e308, "", ""},
        {"circ", "0.4", "101", 0.4, 0.4, 0.4, "", ""},
        {"rect", "100", "0.4", 100, 0.4, 100, "", ""},
        {"rect", "150", "0.4", 150, 0.4, 150, "", ""},
    };
    for (const auto& [tool, apply] : typedTools())
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(tool) + " " + c.shape + " " + c.width + " x " + c.height);
            buildPlacedChain(3);
            // Typed in one go: the tools take the cells of one save.
            TypedOutcome o;
            if (std::string(tool) == "edit") {
                auto cells = editCellsOf(pipe(1));
                setCell(cells, "shape", c.shape);
                setCell(cells, "width", c.width);
                setCell(cells, "height", c.height);
                o.refusal = SavePipeEdit(1, cells, -1, &o.notes);
                o.pipe = 1;
            } else {
                const std::int32_t a = findNode("N0"), b = findNode("N3");
                PipeLayoutType built;
                ASSERT_FALSE(PopulateNewPipe(a, b, connectSectionSource(a, b), built));
                auto cells = editCellsOf(built);
                setCell(cells, "shape", c.shape);
                setCell(cells, "width", c.width);
                setCell(cells, "height", c.height);
                o.refusal = CreateNewPipe(a, b, cells, 0, &o.notes);
                o.pipe = liveModel().PipeLayout.size() - 1;
            }
            if (!std::string(c.said).empty()) {
                ASSERT_TRUE(o.refusal);
                EXPECT_NE(o.refusal->find(c.said), std::string::npos) << *o.refusal;
                continue;
            }
            ASSERT_FALSE(o.refusal) << *o.refusal;
            const PipeLayoutType& q = pipe(o.pipe);
            EXPECT_DOUBLE_EQ(q.Width, c.w);
            EXPECT_DOUBLE_EQ(q.Height, c.h);
            EXPECT_DOUBLE_EQ(q.Di, c.di);
            if (std::string(c.shape) == "circular") {
                EXPECT_EQ(q.PipeShape.str(), "circ");
            }
            if (std::string(c.note).empty())
                EXPECT_TRUE(o.notes.empty()) << ::testing::PrintToString(o.notes);
            else
                EXPECT_TRUE(holdsText(o.notes, c.note + q.PipeName.str())) << ::testing::PrintToString(o.notes);
        }
}

// A value the user did not type is never refused: a pipe whose stored invert
// lies outside the band of plausible levels (a link file may give one) can
// still be edited, joined and used for a new pipe's section.
TEST(TypedValues, AValueNotTypedIsNeverRefused) {
    for (const auto& [tool, apply] : typedTools()) {
        SCOPED_TRACE(tool);
        buildPlacedChain(3);
        for (std::size_t i = 0; i < 3; ++i) {
            pipe(i).UpZ = 20000;
            pipe(i).DwZ = 19999;
        }
        for (auto& n : liveModel().NodeFixed) n.Zinv = 20000;
        const TypedOutcome o = apply("material", "PVC");
        ASSERT_FALSE(o.refusal) << *o.refusal;
        EXPECT_EQ(pipe(o.pipe).PipeMaterial.str(), "PVC");
        EXPECT_FALSE(pipe(o.pipe).Corrodible);
    }
}

// A shape typed for a pipe of the table, which is saved and run as it is,
// must name a section the project holds: an unknown word is refused, naming
// the shapes the project holds, and the pipe stays as it was; "circular" is
// shortened to "circ" as the link reader shortens it; a custom section is
// taken at a size the project holds a table for, and refused at another.
TEST(TypedValues, AShapeTypedMustNameASectionOfTheProject) {
    buildPlacedChain(3);
    model::PipeShapeType egg{};
    egg.ShapeName = "Egg300";
    egg.Height = 0.45;
    egg.Width = 0.3;
    egg.nCuts = 3;
    egg.Hw[1] = 0.2, egg.Hw[2] = 0.45;
    egg.Bw[1] = 0.3, egg.Bw[2] = 0.1;
    liveModel().PipeShapes = {egg};
    pipe(1).ShapeNo = 5; // no table: the pipe is circular
    const PipeLayoutType before = pipe(1);

    auto cells = editCellsOf(pipe(1));
    cells.shape = "Hexagon";
    auto refusal = SavePipeEdit(1, cells, -1);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(*refusal, "Pipe \"P1\": the shape \"Hexagon\" is no cross-section of the project, whose gravity pipes may "
                        "be \"circ\", \"rect\", \"trapez\" and \"Egg300\"; nothing is changed");
    EXPECT_EQ(std::memcmp(&pipe(1), &before, sizeof before), 0);

    // A force main of any shape name is its circle: taken.
    ASSERT_FALSE(SavePipeEdit(1, cells, 1));
    EXPECT_EQ(pipe(1).PipeShape.str(), "Hexagon");
    // Made a gravity pipe again, it would need the section.
    cells = editCellsOf(pipe(1));
    refusal = SavePipeEdit(1, cells, 0);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("is no cross-section of the project"), std::string::npos) << *refusal;

    cells.shape = "egg300";
    cells.width = "0.4";
    cells.height = "0.45";
    refusal = SavePipeEdit(1, cells, 0);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("holds the custom section \"egg300\" only at other sizes"), std::string::npos) << *refusal;
    cells.width = "0.3";
    ASSERT_FALSE(SavePipeEdit(1, cells, 0));
    EXPECT_EQ(pipe(1).ShapeNo, 0u);
    EXPECT_EQ(pipe(1).PipeType.str(), "G");

    cells = editCellsOf(pipe(1));
    cells.shape = "Circular";
    ASSERT_FALSE(SavePipeEdit(1, cells, 0));
    EXPECT_EQ(pipe(1).PipeShape.str(), "circ");
}

TEST(SavePipeEdit, RecalculationsAndTheirZeroLength) {
    PipeCells c{"10", "9", "50", "0", "", "", "", "", "", ""};
    ASSERT_FALSE(recalcSlope(c));
    EXPECT_EQ(c.slope, base::formatF(0.02, 12, 6, base::decimalSeparator()));
    c.upZ = "x";
    EXPECT_TRUE(recalcDwZ(c));
    c.upZ = "10";
    c.slope = base::formatF(0.01, 12, 6, base::decimalSeparator());
    ASSERT_FALSE(recalcDwZ(c));
    EXPECT_EQ(c.dwZ, base::formatF(9.5, 12, 3, base::decimalSeparator()));
    ASSERT_FALSE(recalcUpZ(c));
    EXPECT_EQ(c.upZ, base::formatF(10.0, 12, 3, base::decimalSeparator()));
    c.length = "0";
    EXPECT_TRUE(recalcSlope(c));
}

// The recalculation buttons refuse an invert they read or would write outside
// the band of plausible levels (an invert of 1e300 gave the slope "1E000298")
// and leave every cell as it was.
TEST(SavePipeEdit, RecalculationsRefuseInvertsOutsideThePlausibleLevels) {
    using Recalc = std::optional<std::string> (*)(PipeCells&);
    struct Case {
        Recalc recalc;
        const char *upZ, *dwZ, *slope; // the length is 50 m
        const char* said;
    };
    const Case cases[] = {
        {recalcSlope, "1e300", "9", "0", "'1e300' is not a valid value for the upstream invert"},
        {recalcSlope, "10", "-20000", "0", "'-20000' is not a valid value for the downstream invert"},
        {recalcDwZ, "1e300", "9", "0.01", "'1e300' is not a valid value for the upstream invert"},
        {recalcUpZ, "10", "1e300", "0.01", "'1e300' is not a valid value for the downstream invert"},
        {recalcUpZ, "10", "9", "1e300",
         "is not a valid value for the computed upstream invert: it must be from -10000 m through 10000 m"},
        {recalcDwZ, "10", "9", "1e300", "is not a valid value for the computed downstream invert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upZ) + " " + c.dwZ + " " + c.slope);
        PipeCells cells{c.upZ, c.dwZ, "50", c.slope, "", "", "", "", "", ""};
        const auto refusal = c.recalc(cells);
        ASSERT_TRUE(refusal);
        EXPECT_NE(refusal->find(c.said), std::string::npos) << *refusal;
        EXPECT_EQ(cells.upZ, c.upZ);
        EXPECT_EQ(cells.dwZ, c.dwZ);
        EXPECT_EQ(cells.slope, c.slope);
    }
}

TEST(EditNeighbours, TheWidestUpstreamPipeIsPreselectedTheFirstAmongEquals) {
    buildPlacedChain(3);
    // Two more pipes ending at N1 (pipe 1's upstream node).
    for (double width : {0.5, 0.8}) {
        EditBuffer = pipe(0);
        EditBuffer.Width = width;
        ASSERT_TRUE(AppendPipes(1));
    }
    pipe(0).Width = 0.3;
    auto lists = MakeListOfPipes(1);
    ASSERT_EQ(lists.up, (std::vector<std::int32_t>{0, 3, 4}));
    EXPECT_EQ(lists.up[static_cast<std::size_t>(lists.upRow)], 4);
    EXPECT_EQ(lists.dw, (std::vector<std::int32_t>{2}));
    EXPECT_EQ(upListRowText(3, 1), "P0 1");
    pipe(4).Width = 0.5;
    EXPECT_EQ(MakeListOfPipes(1).upRow, 1);
    for (auto i : {0, 3, 4}) pipe(static_cast<std::size_t>(i)).Width = 0;
    EXPECT_EQ(MakeListOfPipes(1).upRow, 0);
}

TEST(ConnectNodes, TwoNodesWithoutPipesGetTheDefaults) {
    buildPlacedChain(1);
    model::ParSetRecord.DefaultRoughness = 0.0015;
    ASSERT_FALSE(AppendNode("A", 0, 50));
    ASSERT_FALSE(AppendNode("B", 30, 90));
    const std::int32_t a = findNode("A"), b = findNode("B");
    liveModel().NodeFixed[static_cast<std::size_t>(a)].Zinv = 12;
    PipeLayoutType built;
    ASSERT_FALSE(PopulateNewPipe(a, b, connectSectionSource(a, b), built));
    auto cells = editCellsOf(built);
    cells.dwZ = "11.5";
    ASSERT_FALSE(recalcSlope(cells));
    ASSERT_FALSE(CreateNewPipe(a, b, cells, itemOfKind(built.PipeType.view())));
    const auto& p = liveModel().PipeLayout.back();
    EXPECT_EQ(p.PipeID, 1);
    EXPECT_EQ(p.PipeName.str(), "A_B");
    EXPECT_EQ(p.PipeShape.str(), "CIRC");
    EXPECT_EQ(p.Width, 1.0);
    EXPECT_EQ(p.Di, 1.0);
    EXPECT_EQ(p.PipeMaterial.str(), "Plastic");
    EXPECT_EQ(p.k_wet, 0.0015);
    EXPECT_EQ(p.PipeType.str(), "G");
    EXPECT_EQ(p.PipeTypeLong.str(), "Gravity");
    EXPECT_DOUBLE_EQ(p.Length, 50.0);
    EXPECT_NEAR(p.Slope, 0.01, 1e-12);
    EXPECT_FALSE(p.Corrodible);
    for (auto f : {&PipeLayoutType::ModDi, &PipeLayoutType::ModWidth, &PipeLayoutType::ModHeight,
                   &PipeLayoutType::ModLength, &PipeLayoutType::ModSlope, &PipeLayoutType::ModShape,
                   &PipeLayoutType::ModMaterial, &PipeLayoutType::ModRoughness, &PipeLayoutType::ModEqAlk,
                   &PipeLayoutType::ModUpZ, &PipeLayoutType::ModUpX, &PipeLayoutType::ModUpY,
                   &PipeLayoutType::ModDwZ, &PipeLayoutType::ModDwX, &PipeLayoutType::ModDwY,
                   &PipeLayoutType::ModEdited})
        EXPECT_TRUE(p.*f);
    // The downstream node had no pipes and invert 0: it takes the grid's value.
    EXPECT_EQ(liveModel().NodeFixed[static_cast<std::size_t>(b)].Zinv, 11.5);
    // The same pipe again is refused; the same name with other ends is made unique.
    EXPECT_TRUE(CreateNewPipe(a, b, cells, 0));
    EXPECT_EQ(liveModel().PipeLayout.size(), 2u);
    liveModel().PipeLayout[0].PipeName = "c_b";
    ASSERT_FALSE(AppendNode("C", 60, 90));
    const std::int32_t c = findNode("C");
    ASSERT_FALSE(PopulateNewPipe(c, b, connectSectionSource(c, b), built));
    ASSERT_FALSE(CreateNewPipe(c, b, editCellsOf(built), 0));
    EXPECT_EQ(liveModel().PipeLayout.back().PipeName.str(), "C_B(1)");
    EXPECT_EQ(liveModel().PipeLayout.back().PipeMaterial.str(), "Plastic"); // from A_B, row 0 at B
    EXPECT_TRUE(CreateNewPipe(c, b, editCellsOf(built), 0)); // C_B(1) joins them already
    EXPECT_TRUE(checkNetworkInvariants(liveModel()).empty());
}

TEST(ConnectNodes, GeometryComesFromRowZeroOfTheUpstreamListEndingPipesFirst) {
    buildPlacedChain(4);
    pipe(0).PipeMaterial = "Ending"; // ends at N1
    pipe(1).PipeMaterial = "Starting"; // starts at N1
    pipe(0).DwNodeName = "n1";       // names match without regard to case
    liveModel().NodeFixed[3].Y = 5;  // N1 to N3 not on one point with the chain
    EXPECT_EQ(MakeUpListOfPipes(1), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(MakeDwListOfPipes(3), (std::vector<std::int32_t>{3, 2}));
    PipeLayoutType built;
    ASSERT_FALSE(PopulateNewPipe(1, 3, connectSectionSource(1, 3), built));
    EXPECT_EQ(built.PipeMaterial.str(), "Ending");
    ASSERT_FALSE(AppendNode("Lone", 0, 99));
    const std::int32_t lone = findNode("Lone");
    EXPECT_EQ(connectSectionSource(lone, 3), 3); // only the downstream node has pipes: its starting pipe
    EXPECT_TRUE(PopulateNewPipe(1, 1, -1, built));
    liveModel().NodeFixed[3].X = liveModel().NodeFixed[1].X;
    liveModel().NodeFixed[3].Y = liveModel().NodeFixed[1].Y;
    EXPECT_TRUE(PopulateNewPipe(1, 3, -1, built));
}

TEST(SmoothPipes, PutsTheStretchOnOneLine) {
    buildPlacedChain(8);
    pipe(2).DwZ = 10.0;
    pipe(6).UpZ = 8.0;
    pipe(3).Length = 50, pipe(4).Length = 30, pipe(5).Length = 20;
    const std::vector<std::int32_t> path = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_FALSE(SmoothPipes(path, 2, 6));
    const double expected[3][2] = {{10.0, 9.0}, {9.0, 8.4}, {8.4, 8.0}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(pipe(3 + k).UpZ, expected[k][0], 1e-12);
        EXPECT_NEAR(pipe(3 + k).DwZ, expected[k][1], 1e-12);
        EXPECT_NEAR(pipe(3 + k).Slope, 0.02, 1e-12);
        EXPECT_TRUE(pipe(3 + k).ModSlope && pipe(3 + k).ModUpZ && pipe(3 + k).ModDwZ && pipe(3 + k).ModEdited);
    }
    EXPECT_FALSE(pipe(2).ModEdited);
    EXPECT_FALSE(pipe(6).ModEdited);
    const auto before = liveModel().PipeLayout;
    EXPECT_EQ(SmoothPipes(path, 3, 4), std::string(kNoSmoothLengthMessage));
    EXPECT_EQ(SmoothPipes(path, 6, 2), std::string(kNoSmoothLengthMessage));
    EXPECT_EQ(SmoothPipes(path, -1, 4), std::string(kMissingSmoothPickMessage));
    pipe(1).Length = 0;
    EXPECT_EQ(SmoothPipes(path, 0, 2), std::string(kNoSmoothLengthMessage));
    for (std::size_t i = 2; i < before.size(); ++i) EXPECT_EQ(pipe(i).UpZ, before[i].UpZ);
}

// Edits that would close a loop in the flow direction on the chain
// N0 -> N1 -> N2 -> N3 -> N4 (pipes P0..P3): each refused, nothing added or
// turned, and the network still orders every pipe.
struct LoopEdit {
    const char* what;
    std::function<std::optional<std::string>()> edit;
    std::string message;
};
class LoopClosingEdit : public ::testing::TestWithParam<LoopEdit> {};

TEST_P(LoopClosingEdit, IsRefused) {
    buildPlacedChain(4);
    // A bypass from N0 to N2 closes no loop.
    ASSERT_FALSE(CreateNewPipe(0, 2, editCellsOf(pipe(0)), 0));
    const auto before = std::vector<PipeLayoutType>(liveModel().PipeLayout.begin(), liveModel().PipeLayout.begin() + 5);
    const auto refusal = GetParam().edit();
    ASSERT_TRUE(refusal) << GetParam().what;
    EXPECT_NE(refusal->find(GetParam().message), std::string::npos) << *refusal;
    ASSERT_EQ(liveModel().ProjectSetupRecord.nPipes, 5u);
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&before[i], &pipe(i), sizeof(PipeLayoutType)), 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopClosingEdit,
    ::testing::Values(
        LoopEdit{"join a pipe to itself", [] { return JoinPipes(2, 2, 0); }, "a pipe cannot be joined to itself"},
        LoopEdit{"join the outfall's pipe to the top pipe", [] { return JoinPipes(3, 0, 0); },
                 "A pipe from node \"N4\" to node \"N0\" would close a loop"},
        LoopEdit{"join downstream end to downstream end", [] { return JoinPipes(3, 1, 1); },
                 "A pipe from node \"N4\" to node \"N2\" would close a loop"},
        LoopEdit{"connect the outfall to the top node",
                 [] { return CreateNewPipe(4, 0, editCellsOf(pipe(0)), 0); }, "would close a loop"},
        LoopEdit{"connect back up the chain",
                 [] {
                     PipeLayoutType built;
                     return PopulateNewPipe(3, 1, -1, built);
                 },
                 "water from \"N1\" already flows to \"N3\""},
        LoopEdit{"reverse the bypass", [] { return SwapUpDwNodes(4); },
                 "A pipe from node \"N2\" to node \"N0\" would close a loop"}));

TEST(LoopCheck, ShortcutsAndReversalsWithoutALoopAreMade) {
    buildPlacedChain(4);
    EXPECT_FALSE(CreateNewPipe(0, 4, editCellsOf(pipe(0)), 0)); // a shortcut downstream
    EXPECT_FALSE(SwapUpDwNodes(3));                              // the outfall pipe turned: two outfalls
    EXPECT_FALSE(JoinPipes(0, 2, 0));                            // N1 to N2 beside P1
}

} // namespace
} // namespace corvane::editing
