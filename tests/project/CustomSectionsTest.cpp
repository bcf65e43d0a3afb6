/*
 * Tests for reading custom pipe cross-sections: parsing leading numbers and tab-separated profile
 * rows, scaling a profile block to a pipe's height and width and integrating its area and wetted
 * perimeter, and reading shapes from a common shape file or from one file per shape. The Network
 * helper holds pipes, check codes, shape tables and a message log, and passes them to
 * readPipeShapes through a ShapeReadTarget. Each test then checks which table each pipe shares
 * (ShapeNo), and that a pipe with a missing or invalid shape falls back to circular with its check
 * code set and a log line. A seeded random test compares table sharing with a plain linear search,
 * and the last tests work on the global model and restore it afterwards.
 */
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "engine/hydraulics/Sections.h"
#include "model/FixedLists.h"
#include "model/Globals.h"
#include "project/CustomSections.h"
#include "support/TempDir.h"

namespace {

using namespace corvane::project;
using corvane::model::MessageList;
using corvane::model::PipeCheckCodesRow;
using corvane::model::PipeLayoutType;
using corvane::model::PipeShapeType;
using corvane::testing::TempDir;

// Fixture shape files are read from the shapes subfolder of the configured fixture root;
// copyFixture copies them from here into a temporary folder.
const std::string kFixtures = std::string(CORVANE_FIXTURES) + "/shapes/";

PipeLayoutType pipe(const char* name, const char* type, const char* shape, double height, double width) {
    // Value-initialised, so ShapeNo and every field not set below start at zero.
    PipeLayoutType p{};
    p.PipeName = std::string_view(name);
    p.PipeType = std::string_view(type);
    p.PipeShape = std::string_view(shape);
    p.Height = height;
    p.Width = width;
    return p;
}

// A network of pipes with its check codes, shapes and log, read from `folder`.
struct Network {
    std::vector<PipeLayoutType> pipes;
    std::vector<PipeCheckCodesRow> codes;
    std::vector<PipeShapeType> shapes;
    std::vector<std::string> lines;
    // Number of messages written to lines, kept by the MessageList built in read.
    std::uint32_t count = 0;

    void read(const std::string& folder) {
        // Sized to one zeroed row per pipe before each read, so any nonzero check code seen
        // afterwards was set by this read.
        codes.assign(pipes.size(), PipeCheckCodesRow{});
        // The MessageList refers to lines and count, so messages written during the read end up in
        // this struct.
        ShapeReadTarget target{pipes, codes, shapes, folder, MessageList{lines, count}};
        readPipeShapes(target);
    }
};

void copyFixture(const std::string& name, const TempDir& dir) {
    std::filesystem::copy_file(kFixtures + name, dir.file(name));
}

// ---- Numbers and rows ---------------------------------------------------------------

TEST(ShapeNumbers, ReadTheNumberTheTextBeginsWith) {
    // Only the leading number counts. For example, "  -1.5e2xyz" skips the spaces, reads -1.5e2 =
    // -150 and ignores the rest. "3e" drops the exponent that has no digits, and "1e999", which
    // overflows, reads as 0, as does hex "0x10".
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.5", 0.5},      {"  -1.5e2xyz", -150}, {"+.25", 0.25}, {"7.", 7},   {"1.2.3", 1.2},
        {"3e", 3},         {"2E-1 m", 0.2},       {"abc", 0},     {"", 0},     {"-", 0},
        {".", 0},          {"1e999", 0},          {"12 34", 12},  {"0x10", 0}, {"-0.0", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(leadingNumber(c.text), c.value) << c.text;
}

TEST(ShapeNumbers, RowsSplitAtTheFirstTabAndReadDecimalCommas) {
    // A decimal comma reads as a point, and text after a second tab is ignored. A missing width or
    // an unreadable height gives 0, so "x\ty" gives 0 and 0.
    const struct {
        const char* line;
        double height, width;
    } cases[] = {
        {"0,5\t1,2", 0.5, 1.2}, {"2\t0.75\textra", 2, 0.75}, {"1.5", 1.5, 0}, {"\t3", 0, 3}, {"x\ty", 0, 0},
    };
    for (const auto& c : cases) {
        const ProfileRow row = parseProfileRow(c.line);
        EXPECT_DOUBLE_EQ(row.height, c.height) << c.line;
        EXPECT_DOUBLE_EQ(row.width, c.width) << c.line;
    }
}

// ---- Scaling and integration ------------------------------------------------------------

TEST(ShapeTable, EggProfileIsScaledAndIntegrated) {
    ShapeBlock block;
    block.name = "egg";
    // The raw heights run 0 to 2 and the widest raw width is 1. For a pipe 1 high and 2 wide,
    // heights are therefore halved (Hw 0, 0.5, 1) and widths doubled (Bw 1, 2, 1).
    block.rows = {{0, 0.5}, {1, 1.0}, {2, 0.5}};
    block.rowCount = 3;
    PipeShapeType entry{};
    // The table takes its name from the pipe's shape ("Egg"), not from the block name.
    const double perimeter = BuildPipeShape(entry, block, pipe("P1", "G", "Egg", 1.0, 2.0));
    EXPECT_EQ(entry.ShapeName.str(), "Egg");
    EXPECT_EQ(entry.nCuts, 3);
    // Areas add up trapezoids: (1+2)/2·0.5 = 0.75, then another (2+1)/2·0.5 gives 1.5. The
    // perimeter starts at the bottom width 1. Each step adds two walls of sqrt(0.5²+0.5²) =
    // sqrt(0.5), and the top cut also adds its closing width 1.
    const double hw[] = {0, 0.5, 1.0}, bw[] = {1.0, 2.0, 1.0}, aw[] = {0, 0.75, 1.5};
    const double pw[] = {1.0, 1 + 2 * std::sqrt(0.5), 1 + 4 * std::sqrt(0.5) + 1};
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(entry.Hw[k], hw[k]) << k;
        EXPECT_DOUBLE_EQ(entry.Bw[k], bw[k]) << k;
        EXPECT_DOUBLE_EQ(entry.Aw[k], aw[k]) << k;
        EXPECT_DOUBLE_EQ(entry.Pw[k], pw[k]) << k;
    }
    // The value returned is the perimeter at the top cut.
    EXPECT_DOUBLE_EQ(perimeter, pw[2]);
}

// Profiles with straight walls are integrated exactly by trapezoids: a
// rectangle gives A = W h and P = W + 2h at every cut below the top, and the
// top closes the section (P = 2W + 2H); a V gives A = W h^2 / 2H and
// P = 2 h sqrt(W^2/4 + H^2) / H.
TEST(ShapeTable, StraightWalledProfilesGiveTheirClosedForms) {
    const struct {
        int rows;
        double rawHeight, rawWidth, height, width;
    } cases[] = {{2, 1, 1, 1.0, 1.0}, {11, 10, 3, 1.5, 0.8}, {100, 99, 2, 2.0, 3.0}, {37, 0.5, 40, 0.3, 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        ShapeBlock rect, vee;
        for (int k = 0; k < c.rows; ++k) {
            // Heights are spread evenly from 0 to rawHeight; the V's width grows linearly from 0
            // to rawWidth.
            const double h = c.rawHeight * k / (c.rows - 1);
            rect.rows.push_back({h, c.rawWidth});
            vee.rows.push_back({h, c.rawWidth * k / (c.rows - 1)});
        }
        rect.rowCount = vee.rowCount = static_cast<std::size_t>(c.rows);
        // An empty string from blockProblem means the block is valid.
        ASSERT_EQ(blockProblem(rect), "");
        ASSERT_EQ(blockProblem(vee), "");
        PipeShapeType r{}, v{};
        BuildPipeShape(r, rect, pipe("R", "G", "Box", c.height, c.width));
        BuildPipeShape(v, vee, pipe("V", "G", "Vee", c.height, c.width));
        // The slant length of one V wall per unit of height, using half the width over the full
        // height. For example, W = 0.8 and H = 1.5 give sqrt(0.16 + 2.25).
        const double side = std::sqrt(c.width * c.width / 4 + c.height * c.height);
        for (int k = 0; k < c.rows; ++k) {
            const double h = c.height * k / (c.rows - 1);
            EXPECT_NEAR(r.Hw[k], h, 1e-12);
            EXPECT_NEAR(r.Aw[k], c.width * h, 1e-12);
            // Only the top cut closes the section with the width across it.
            const double closing = k == c.rows - 1 ? c.width : 0.0;
            EXPECT_NEAR(r.Pw[k], c.width + 2 * h + closing, 1e-12);
            EXPECT_NEAR(v.Aw[k], c.width * h * h / (2 * c.height), 1e-12);
            EXPECT_NEAR(v.Pw[k], 2 * h * side / c.height + (k == c.rows - 1 ? c.width : 0.0), 1e-12);
        }
        // At the top the rectangle's perimeter is bottom plus two walls plus top: 2W + 2H.
        EXPECT_NEAR(r.Pw[c.rows - 1], 2 * c.width + 2 * c.height, 1e-12);
    }
}

// ---- The common shape file -------------------------------------------------------------

TEST(ShapeFile, PipesShareTablesByNameHeightAndWidth) {
    TempDir dir;
    copyFixture("PipeShapes.prn", dir);
    Network net;
    net.pipes = {pipe("P0", "G", "Egg", 1.0, 2.0),  pipe("P1", "G", "Egg", 1.0, 2.0), pipe("P2", "G", "Egg", 1.0, 3.0),
                 pipe("P3", "G", "EGG", 1.0, 2.0),  pipe("P4", "G", "Cone", 1.0, 1.0), pipe("P5", "P", "Egg", 1.0, 2.0),
                 pipe("P6", "G", "circ", 1.0, 1.0), pipe("P7", "G", "box", 2.0, 2.0)};
    // A force main keeps a ShapeNo set in advance, which shows its shape is never looked up.
    net.pipes[5].ShapeNo = 77;
    net.read(dir.path() + "/");

    // P0 and P1 share one table. EGG gets its own table because table names keep their letter
    // case. circ needs no table, Cone is missing, and P5 is a force main.
    ASSERT_EQ(net.shapes.size(), 4u); // Egg 1x2, Egg 1x3, EGG 1x2, box 2x2
    EXPECT_EQ(net.pipes[0].ShapeNo, 0u);
    EXPECT_EQ(net.pipes[1].ShapeNo, 0u);
    EXPECT_EQ(net.pipes[2].ShapeNo, 1u);
    EXPECT_EQ(net.pipes[3].ShapeNo, 2u);
    EXPECT_EQ(net.pipes[7].ShapeNo, 3u);
    EXPECT_EQ(net.shapes[3].ShapeName.str(), "box");
    EXPECT_EQ(net.shapes[0].nCuts, 3);
    // The first block named egg is used, whatever the letter case of the pipe.
    EXPECT_DOUBLE_EQ(net.shapes[0].Bw[1], 2.0);
    EXPECT_DOUBLE_EQ(net.shapes[1].Bw[1], 3.0);
    EXPECT_DOUBLE_EQ(net.shapes[1].Aw[2], 2.25);
    EXPECT_EQ(net.shapes[2].ShapeName.str(), "EGG");
    for (const PipeShapeType& s : net.shapes) {
        EXPECT_FALSE(s.SedimentShape);
        EXPECT_TRUE(s.ShapeFileName.empty());
    }
    // Cone is not in the file.
    EXPECT_EQ(net.pipes[4].PipeShape.str(), "circ");
    EXPECT_EQ(net.codes[4][kShapeCheckCode], 1u);
    ASSERT_EQ(net.count, 1u);
    EXPECT_EQ(net.lines[0], "The shape file PipeShapes.prndoes not contain the shape Cone. The pipe P4 is treated as circular.");
    // A force main is not looked at.
    EXPECT_EQ(net.pipes[5].PipeShape.str(), "Egg");
    EXPECT_EQ(net.pipes[5].ShapeNo, 77u);
    // Every pipe except P4 keeps check code 0.
    for (std::size_t p : {0u, 1u, 2u, 3u, 5u, 6u, 7u}) EXPECT_EQ(net.codes[p][kShapeCheckCode], 0u) << p;
}

std::string blockText(const std::string& name, const std::vector<std::string>& rows, bool closed = true) {
    // For example, blockText("A", {"0\t1"}) gives "shape=A\nh\tw\n0\t1\nendshape\n". With closed
    // false the endshape line is left out.
    std::string text = "shape=" + name + "\nh\tw\n";
    for (const std::string& r : rows) text += r + "\n";
    if (closed) text += "endshape\n";
    return text;
}

std::vector<std::string> straightRows(int n) {
    std::vector<std::string> rows;
    // Row k has height k and width 1, so n rows describe a rectangle. 101 rows are rejected below
    // and 100 are accepted.
    for (int k = 0; k < n; ++k) rows.push_back(std::to_string(k) + "\t1");
    return rows;
}

// Profiles that give no valid table are not used: the pipe becomes circular,
// code 14 is set, and the line names the shape and the file.
TEST(ShapeFile, ProfilesWithoutAValidTableAreRejected) {
    const struct {
        const char* shape;
        std::vector<std::string> rows;
        const char* reason;
    } cases[] = {
        {"Empty", {}, "no profile row"},
        {"Single", {"1\t1"}, "single profile row"},
        {"TooLong", straightRows(101), "101 profile rows"},
        {"FlatTop", {"0\t1", "1\t1", "0\t1"}, "top row"},
        {"NoWidth", {"0\t0", "1\t0", "2\t0"}, "widths"},
        {"NegativeWidth", {"0\t-1", "1\t-2"}, "widths"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        // Each case starts in a fresh folder, so no shape file carries over to the next case.
        TempDir dir;
        corvane::base::writeFileAtomic(dir.file("PipeShapes.prn"), blockText(c.shape, c.rows));
        Network net;
        net.pipes = {pipe("Q1", "G", c.shape, 1.0, 1.0)};
        net.read(dir.path() + "/");
        EXPECT_TRUE(net.shapes.empty());
        EXPECT_EQ(net.pipes[0].PipeShape.str(), "circ");
        EXPECT_EQ(net.codes[0][kShapeCheckCode], 1u);
        ASSERT_EQ(net.count, 1u);
        EXPECT_NE(net.lines[0].find(std::string("shape ") + c.shape), std::string::npos) << net.lines[0];
        EXPECT_NE(net.lines[0].find("PipeShapes.prn"), std::string::npos) << net.lines[0];
        EXPECT_NE(net.lines[0].find(c.reason), std::string::npos) << net.lines[0];
        EXPECT_NE(net.lines[0].find("Q1"), std::string::npos) << net.lines[0];
    }
}

TEST(ShapeFile, HundredRowsAndAnUnclosedLastBlockAreValid) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("PipeShapes.prn"),
                                   blockText("Long", straightRows(100)) + blockText("Open", {"0\t2", "4\t2"}, false));
    Network net;
    // The pipe shape "open" still finds the block "Open": lookup in the common file ignores letter
    // case.
    net.pipes = {pipe("L", "G", "Long", 1.0, 1.0), pipe("O", "G", "open", 1.0, 1.0)};
    net.read(dir.path() + "/");
    ASSERT_EQ(net.shapes.size(), 2u);
    EXPECT_EQ(net.shapes[0].nCuts, 100);
    // The 100 raw heights 0 to 99 are scaled to the pipe height, so the top cut Hw[99] is 1.0.
    EXPECT_DOUBLE_EQ(net.shapes[0].Hw[99], 1.0);
    EXPECT_EQ(net.shapes[1].nCuts, 2);
    // The rows 0/2 and 4/2 scaled to a 1 by 1 pipe make a unit square with area 1.
    EXPECT_DOUBLE_EQ(net.shapes[1].Aw[1], 1.0);
    EXPECT_EQ(net.count, 0u);
}

// ---- One file per shape -------------------------------------------------------------------

TEST(ShapeFilePerShape, ReadsShapeFilesWhenThereIsNoCommonFile) {
    TempDir dir;
    copyFixture("shape_egg.prn", dir);
    Network net;
    net.pipes = {pipe("E1", "G", "Egg", 1.0, 2.0), pipe("C1", "G", "Cone", 1.0, 1.0), pipe("E2", "G", "EGG", 1.0, 2.0),
                 pipe("E3", "G", "egg", 2.0, 2.0)};
    const std::string folder = dir.path() + "/";
    net.read(folder);

    ASSERT_EQ(net.shapes.size(), 2u);
    EXPECT_EQ(net.pipes[0].ShapeNo, 0u);
    // Here E2 shares E1's table despite the letter case, because the tables are matched by file,
    // height and width.
    EXPECT_EQ(net.pipes[2].ShapeNo, 0u); // the same file, height and width
    EXPECT_EQ(net.pipes[3].ShapeNo, 1u);
    EXPECT_EQ(net.shapes[0].ShapeFileName.str(), folder + "shape_egg.prn");
    // Per-shape tables record the full file path and leave the shape name empty.
    EXPECT_TRUE(net.shapes[0].ShapeName.empty());
    // Rows 0 to 2 are valid; the trailing 0/0 row and the missing lines are not.
    EXPECT_EQ(net.shapes[0].nCuts, 3);
    EXPECT_DOUBLE_EQ(net.shapes[0].Aw[2], 1.5);
    EXPECT_DOUBLE_EQ(net.shapes[1].Hw[1], 1.0);
    EXPECT_DOUBLE_EQ(net.shapes[1].Aw[2], 3.0);
    // Cone has no file.
    EXPECT_EQ(net.pipes[1].PipeShape.str(), "circ");
    EXPECT_EQ(net.codes[1][kShapeCheckCode], 1u);
    ASSERT_EQ(net.count, 1u);
    EXPECT_NE(net.lines[0].find(folder + "shape_cone.prn"), std::string::npos) << net.lines[0];
    EXPECT_NE(net.lines[0].find("C1"), std::string::npos);
    EXPECT_NE(net.lines[0].find("treated as circular"), std::string::npos);
}

TEST(ShapeFilePerShape, FilesWithoutAValidTableAreRejected) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"h\tw\n0\t1\n", "no row after the first"},
        {"h\tw\n5\t1\n0\t1\n0\t1\n", "no row after the first"},
        {"h\tw\n0\t0\n1\t0\n2\t0\n", "widths"},
        {"", "no row after the first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        corvane::base::writeFileAtomic(dir.file("shape_bad.prn"), c.text);
        Network net;
        net.pipes = {pipe("B1", "G", "Bad", 1.0, 1.0), pipe("B2", "G", "bad", 1.0, 1.0)};
        net.read(dir.path() + "/");
        EXPECT_TRUE(net.shapes.empty());
        // Both pipes use the same bad file, and each pipe gets its own log line.
        ASSERT_EQ(net.count, 2u); // one line per pipe
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(net.pipes[p].PipeShape.str(), "circ");
            EXPECT_EQ(net.codes[p][kShapeCheckCode], 1u);
            EXPECT_NE(net.lines[p].find("shape_bad.prn"), std::string::npos);
            EXPECT_NE(net.lines[p].find(c.reason), std::string::npos) << net.lines[p];
        }
    }
}

// A common file that holds none of the network's shapes turns every custom
// pipe circular, so the per-shape files are then not read.
TEST(ShapeFilePerShape, ACommonFileWithoutTheShapesHidesTheShapeFiles) {
    TempDir dir;
    copyFixture("shape_egg.prn", dir);
    // The common file holds only "Other", and shape_egg.prn is present but is not used.
    corvane::base::writeFileAtomic(dir.file("PipeShapes.prn"), blockText("Other", {"0\t1", "1\t1"}));
    Network net;
    net.pipes = {pipe("E1", "G", "Egg", 1.0, 2.0)};
    net.read(dir.path() + "/");
    EXPECT_TRUE(net.shapes.empty());
    EXPECT_EQ(net.pipes[0].PipeShape.str(), "circ");
    EXPECT_EQ(net.count, 1u);
}

// ---- Sharing, against the entry-by-entry search -----------------------------------------

TEST(ShapeFile, SharingMatchesTheLinearSearchOnRandomNetworks) {
    TempDir dir;
    std::string text;
    const char* names[] = {"Egg", "Box", "Arch"};
    for (const char* n : names) text += blockText(n, {"0\t1", "1\t2", "2\t1"});
    corvane::base::writeFileAtomic(dir.file("PipeShapes.prn"), text);

    // The fixed seed makes every run draw the same 40 networks.
    std::mt19937 rng(2024);
    // The mix covers case variants of known blocks, a missing shape (Cone), and names that need no
    // table (circ, rect, empty).
    const char* shapes[] = {"Egg", "egg", "Box", "ARCH", "Cone", "circ", "rect", ""};
    const double sizes[] = {0.5, 1.0, 1.5};
    // Gravity pipes are drawn three times in five; P and C pipes must keep their shapes untouched.
    const char* types[] = {"G", "G", "G", "P", "C"};
    for (int round = 0; round < 40; ++round) {
        Network net;
        const int n = 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i)
            net.pipes.push_back(pipe(("P" + std::to_string(i)).c_str(), types[rng() % 5], shapes[rng() % 8],
                                     sizes[rng() % 3], sizes[rng() % 3]));
        // Kept as a copy because the read rewrites shapes and ShapeNo in net.pipes.
        const std::vector<PipeLayoutType> before = net.pipes;
        net.read(dir.path() + "/");

        // The literal search: for each custom pipe whose shape is known, the last
        // entry with the same name (letter case counts) and size, else a new one.
        struct Entry {
            std::string name;
            double h, w;
        };
        std::vector<Entry> entries;
        for (int i = 0; i < n; ++i) {
            const PipeLayoutType& p = before[static_cast<std::size_t>(i)];
            SCOPED_TRACE(p.PipeShape.str());
            if (!corvane::engine::needsCustomSection(p)) {
                EXPECT_EQ(net.pipes[static_cast<std::size_t>(i)].PipeShape.str(), p.PipeShape.str());
                continue;
            }
            if (p.PipeShape.str() == "Cone") {
                EXPECT_EQ(net.pipes[static_cast<std::size_t>(i)].PipeShape.str(), "circ");
                continue;
            }
            int found = -1;
            // Entries are unique, so the last match is also the only one; a new entry gets the
            // next index.
            for (std::size_t e = 0; e < entries.size(); ++e)
                if (entries[e].name == p.PipeShape.str() && entries[e].h == p.Height && entries[e].w == p.Width)
                    found = static_cast<int>(e);
            if (found < 0) {
                found = static_cast<int>(entries.size());
                entries.push_back({p.PipeShape.str(), p.Height, p.Width});
            }
            EXPECT_EQ(net.pipes[static_cast<std::size_t>(i)].ShapeNo, static_cast<std::uint32_t>(found));
        }
        // Tables appear in the order in which their name and size are first met in the network.
        ASSERT_EQ(net.shapes.size(), entries.size());
        for (std::size_t e = 0; e < entries.size(); ++e) {
            EXPECT_EQ(net.shapes[e].ShapeName.str(), entries[e].name);
            EXPECT_EQ(net.shapes[e].Height, entries[e].h);
            EXPECT_EQ(net.shapes[e].Width, entries[e].w);
        }
    }
}

// ---- The routines on the global model -------------------------------------------------------

TEST(ShapeGlobals, ReadPipeShapesUsesTheLinkFileFolderAndSetsTheCount) {
    using namespace corvane::model;
    TempDir dir;
    copyFixture("PipeShapes.prn", dir);
    PipeLayout = {pipe("P0", "G", "Egg", 1.0, 2.0), pipe("P1", "G", "Cone", 1.0, 1.0)};
    PipeCheckCodes.assign(2, PipeCheckCodesRow{});
    ProjectSetupRecord.NetworkFileName.assignUtf8(dir.file("links.txt"));
    ProjectSetupRecord.nShapes = 9;
    networkProblems().clear();
    // Filled in advance to show that ReadPipeShapes empties the table list before reading.
    PipeShapes.assign(5, PipeShapeType{}); // emptied first

    // The shapes are looked up in the folder of the network file. nShapes becomes the number of
    // tables built, replacing the 9 set above.
    ReadPipeShapes();
    EXPECT_EQ(PipeShapes.size(), 1u);
    EXPECT_EQ(ProjectSetupRecord.nShapes, 1u);
    EXPECT_EQ(PipeCheckCodes[1][kShapeCheckCode], 1u);
    EXPECT_EQ(NetworkProblemCount, 1u);
    EXPECT_EQ(PipeLayout[1].PipeShape.str(), "circ");

    // Without any shape file in the folder the common-file pass leaves the count.
    TempDir empty;
    ProjectSetupRecord.NetworkFileName.assignUtf8(empty.file("links.txt"));
    ProjectSetupRecord.nShapes = 9;
    // With no shape file in the folder, the common-file pass changes nothing, so nShapes stays 9.
    ReadPipeShapesFile();
    EXPECT_EQ(ProjectSetupRecord.nShapes, 9u);

    // These globals are shared with other tests, so they are reset here.
    PipeLayout.clear();
    PipeCheckCodes.clear();
    PipeShapes.clear();
    networkProblems().clear();
    ProjectSetupRecord.NetworkFileName.assign("");
    ProjectSetupRecord.nShapes = 0;
}

} // namespace

namespace {

// Which links need a table, and which of them lack one.
TEST(ShapeRule, OnlyGravityPipesOfAnOtherShapeNeedATable) {
    struct Case {
        const char* type;
        const char* shape;
        std::uint32_t shapeNo;
        bool needs;
        bool lacks; // with one table in the project
    };
    // Only gravity pipes need a table, and only when their shape is not circ, empty, RECT or
    // Trapez. With one table in the project, ShapeNo 1 is out of range and so lacks a table, while
    // ShapeNo 0 does not.
    const Case cases[] = {
        {"G", "circ", 7, false, false},   {"G", "", 7, false, false},       {"G", "RECT", 7, false, false},
        {"G", "Trapez", 7, false, false}, {"G", "egg", 0, true, false},     {"G", "egg", 1, true, true},
        {"C", "Box", 0, false, false},    {"P", "Trapezoidal", 3, false, false}, {"C", "circ", 5, false, false},
    };
    for (const Case& c : cases) {
        PipeLayoutType p{};
        p.PipeType = std::string_view(c.type);
        p.PipeShape = std::string_view(c.shape);
        p.ShapeNo = c.shapeNo;
        EXPECT_EQ(corvane::engine::needsCustomSection(p), c.needs) << c.type << " " << c.shape;
        // The value-initialised first pipe needs no table, so the only pipe that can lack one is
        // at index 1.
        const std::vector<PipeLayoutType> pipes{PipeLayoutType{}, p};
        // The result is the index of the first pipe lacking a table, or the pipe count (2) when
        // none does.
        EXPECT_EQ(firstPipeWithoutSection(pipes, 1), c.lacks ? 1u : 2u) << c.type << " " << c.shape;
    }
}

} // namespace
