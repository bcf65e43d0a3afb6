// The link fixtures read and checked as the network conversion does, and the
// cvtool command that prints them.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "base/Cp1252.h"
#include "project/PipeMaterials.h"
#include "support/RunCvtool.h"

using namespace corvane;
using namespace corvane::linktest;
using model::PipeLayout;
using model::ProjectSetupRecord;

namespace {

const std::string kLinkFixtures = std::string(CORVANE_FIXTURES) + "/links/";

// Reads a fixture link file with the factory parameter set and checks it.
void readAndCheck(const std::string& file, base::RecordingMessageSink& sink, CountingBeeper& beeper) {
    // The pipe table and setup record are globals shared by every read in the process, so they are
    // reset first; otherwise pipes from an earlier fixture would stay in the model.
    resetModel();
    // ReadLinkFile takes its path from the setup record rather than from an argument, so the name
    // must be set before the call.
    ProjectSetupRecord.NetworkFileName.assignUtf8(kLinkFixtures + file);
    project::ReadLinkFile(sink);
    // The network check runs only after a successful read. On a failed read the tests compare
    // nothing but the sink messages.
    if (!project::LinkFileFailed) project::CheckNetwork(beeper);
}

// The rows of the fixture as cells, units row skipped.
std::vector<Row> fixtureRows(const std::string& file) {
    // Each line is split on tabs into cells, and empty cells are kept, so a column index here
    // means the same column the reader saw.
    std::vector<Row> rows;
    std::istringstream in(base::readWholeFile(kLinkFixtures + file));
    std::string line;
    while (std::getline(in, line)) {
        // A trailing CR is stripped, so a fixture saved with Windows line endings splits the same
        // way and its last cell has no stray '\r'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Row cells;
        std::size_t start = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', start);
            // Two adjacent tabs give an empty cell, and a trailing tab gives an empty last cell.
            cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos) break;
            start = tab + 1;
        }
        rows.push_back(cells);
    }
    // Dropping the header and units rows makes rows[i] line up with PipeLayout[i].
    rows.erase(rows.begin(), rows.begin() + 2); // header and units row
    return rows;
}

// Decimal commas become points before parsing, so "0,3" gives 0.3. std::stod throws on an empty
// cell, so optional columns are checked for emptiness before this is called.
double num(const std::string& cell) {
    std::string s = cell;
    for (char& c : s)
        if (c == ',') c = '.';
    return std::stod(s);
}

// Wraps the shared helper, copying the tool's stdout into out and returning its exit code.
int runCvtool(const std::vector<std::string>& args, std::string& out) {
    const auto r = corvane::testing::runCvtool(args);
    out = r.out;
    return r.code;
}

} // namespace

TEST(LinkFixture, TheExampleNetworkReadsAndChecksCleanly) {
    base::RecordingMessageSink sink;
    CountingBeeper beeper;
    readAndCheck("links.txt", sink, beeper);
    ASSERT_FALSE(project::LinkFileFailed);
    EXPECT_TRUE(sinkTexts(sink).empty());
    EXPECT_EQ(beeper.count, 0);
    EXPECT_TRUE(problems().empty());
    // Two outlets: the treatment-plant inlet and the overflow outfall.
    EXPECT_EQ(infos(), (std::vector<std::string>{
                           "There are 2 end of pipes (outlets). The pipe P9 is a end of a separate system",
                           "There are 2 end of pipes (outlets). The pipe P10 is a end of a separate system"}));

    const std::vector<Row> rows = fixtureRows("links.txt");
    // Every fixture row becomes one pipe in file order, so the row count must match the pipe
    // count.
    ASSERT_EQ(ProjectSetupRecord.nPipes, rows.size());
    ASSERT_EQ(rows.size(), 10u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const auto& p = PipeLayout[i];
        SCOPED_TRACE(r[0]);
        EXPECT_EQ(p.PipeName.str(), r[0]);
        EXPECT_EQ(p.UpNodeName.str(), r[1]);
        EXPECT_EQ(p.DwNodeName.str(), r[2]);
        EXPECT_EQ(p.PipeMaterial.str(), r[4]);
        // Sizes in mm, the roughness in sand mm, the rest in m.
        if (!r[6].empty()) {
            // Column 6 is the diameter in mm, for example "300" gives 0.3 m. It is compared only
            // when given.
            EXPECT_NEAR(p.Di, num(r[6]) / 1000, 1e-12);
        }
        // A circular pipe with a diameter takes it as its width. Any other pipe, or one with an
        // empty diameter cell, takes column 7.
        EXPECT_NEAR(p.Width, r[6].empty() || r[5] != "Circular" ? num(r[7]) / 1000 : num(r[6]) / 1000, 1e-12);
        // A circular pipe's height is its diameter. Otherwise the height comes from column 8.
        EXPECT_NEAR(p.Height, r[5] == "Circular" ? num(r[6]) / 1000 : num(r[8]) / 1000, 1e-12);
        // The roughness is converted from mm to m, and the tolerance is tighter because these
        // values are tiny.
        EXPECT_NEAR(p.k_wet, num(r[9]) / 1000, 1e-15);
        EXPECT_NEAR(p.UpZ, num(r[12]), 1e-12);
        EXPECT_NEAR(p.DwZ, num(r[13]), 1e-12);
        // The given lengths agree with the coordinates, and the slope follows the levels.
        EXPECT_NEAR(p.Length, num(r[11]), 1e-12);
        // The length must equal the distance between the up (14,15) and down (16,17) coordinates,
        // for example from (0,0) to (30,40) gives 50.
        EXPECT_NEAR(p.Length, std::hypot(num(r[16]) - num(r[14]), num(r[17]) - num(r[15])), 1e-9);
        // The slope is the level drop over the length, for example levels 10 and 9.75 over 50 m
        // give 0.005.
        EXPECT_NEAR(p.Slope, (num(r[12]) - num(r[13])) / num(r[11]), 1e-12);
        // Column 10 holds the gradient in percent, so 0.5 means 0.005. The looser tolerance allows
        // for a rounded gradient in the file.
        EXPECT_NEAR(p.Slope, num(r[10]) / 100, 5e-6) << "the file's gradient agrees with its levels";
        // Every check code is zero except the end-pipe code on P9 and P10, which matches the two
        // outlet info lines.
        for (std::size_t k = 0; k < model::kCheckCodeCount; ++k)
            EXPECT_EQ(code(i, k), (k == project::kCodeEndPipe && (r[0] == "P9" || r[0] == "P10")) ? 1u : 0u);
        // A clean file must leave every modification flag unset, because nothing was repaired.
        EXPECT_FALSE(p.ModDi || p.ModWidth || p.ModHeight || p.ModSlope || p.ModShape || p.ModMaterial ||
                     p.ModRoughness || p.ModEqAlk || p.ModUpZ || p.ModDwZ || p.ModUpX || p.ModDwX);
    }

    // Kinds, shapes and the optional columns.
    const std::string kinds[] = {"G", "G", "G", "G", "G", "G", "C", "P", "G", "G"};
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(PipeLayout[i].PipeType.str(), kinds[i]) << i;
    // Pipe 6 is the "C" kind, and its long type text is kept as written.
    EXPECT_EQ(PipeLayout[6].PipeTypeLong.str(), "pump station");
    EXPECT_EQ(PipeLayout[6].PipeShape.str(), "rect");
    // The exact comparison works because 1.5 is exactly representable.
    EXPECT_EQ(PipeLayout[6].Chamber_y, 1.5);
    EXPECT_TRUE(PipeLayout[6].ChamberYLoaded);
    EXPECT_EQ(PipeLayout[9].PipeShape.str(), "Egg300");
    EXPECT_EQ(PipeLayout[0].PipeShape.str(), "circ");
    EXPECT_EQ(PipeLayout[3].DropConfigType, 2);
    EXPECT_TRUE(PipeLayout[3].DropConfigLoaded);
    // The node written N3 and n3 is one node: the pipes ending there are no outlets.
    EXPECT_FALSE(PipeLayout[1].IsEndPipe);
    EXPECT_FALSE(PipeLayout[2].IsEndPipe);
    // Concrete pipes are corrodible and get the default alkalinity.
    EXPECT_TRUE(PipeLayout[0].Corrodible);
    EXPECT_EQ(PipeLayout[0].EqAlk, 0.2);
    EXPECT_TRUE(PipeLayout[6].Corrodible);
    EXPECT_FALSE(PipeLayout[7].Corrodible);

    // Filling the default materials marks which entries the loaded network uses, so this must run
    // after the read.
    project::FillDefaultPipeMaterials();
    ASSERT_EQ(model::PipeMaterials.size(), 44u);
    EXPECT_EQ(model::PipeMaterials[43].ID.str(), "Clay Brick");
    for (const std::size_t used : {14u, 28u, 30u, 41u}) EXPECT_TRUE(model::PipeMaterials[used].MaterialInNet) << used;
    EXPECT_FALSE(model::PipeMaterials[29].MaterialInNet);
}

// Each case reads one broken fixture and compares the failure flag, the sink messages and, for
// reads that continue, the problem log and the surviving pipe names.
TEST(LinkFixture, BrokenFilesBringTheirMessages) {
    struct Case {
        const char* file;
        bool failed;
        std::vector<std::string> messages;
        std::vector<std::string> problemLines;
        std::vector<std::string> pipes;
    };
    // missing_width stops the read outright. no_units_row continues with defaults but drops the
    // two quoted rows, one with an empty downstream node and one with a length written with a
    // unit. repairs keeps all five pipes and logs each repair.
    const Case cases[] = {
        {"missing_width.txt", true,
         {"The column with the conduit width is missing or has the wrong heading. The heading MUST contain the phrase "
          "\"width\". Modify the file with the pipes (link file) and try again."},
         {}, {}},
        {"no_units_row.txt", false,
         {"The network file does not contain a units-row. Defaults are used instead."},
         {"The input file string \"U1\tN1\t\tConduit\tPVC\tCircular\t0.3\t0.3\t1.5\t0.005\t50\t10\t9.75\t0\t0\t50\t0\" "
          "contained invalid information and was removed from the dataset",
          "The input file string \"U3\tN2\tN3\tConduit\tPVC\tCircular\t0.3\t0.3\t1.5\t0.005\t50 m\t9.75\t9.5\t50\t0\t100\t0\" "
          "contained invalid information and was removed from the dataset"},
         {"U2", "U4"}},
        {"repairs.txt", false, {},
         {"The Length of R1 is missing. It is set to the geometric distance between the two nodes, namely 50.00 m.",
          "The pipetype of R2 is invalid. Pipetypes containing the strings force, pres, pump, pmp are force mains; "
          "grav, slui, weir, gate are gravity pipes;  spec are special structures. The pipetype was changed to gravity "
          "sewer.",
          "The width of R3 is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter.",
          "The height of R3 is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter.",
          "The roughness of R4 is missing. The rougness was set to its default value.",
          "The width of R5 is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter.",
          "The height of R5 is missing. The pipe is not circular and should hence have a width. Width and height are "
          "assumed equal to the diameter.",
          "There are issues with the same node having different coordinates. This causes severe errors in the "
          "simulations. The pipes are:",
          "R4 and R5 have different coordinates for the node N5 - the distance is 0.50 m"},
         {"R1", "R2", "R3", "R4", "R5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        base::RecordingMessageSink sink;
        CountingBeeper beeper;
        readAndCheck(c.file, sink, beeper);
        EXPECT_EQ(project::LinkFileFailed, c.failed);
        EXPECT_EQ(sinkTexts(sink), c.messages);
        // A failed read leaves no pipes, so there is nothing further to check.
        if (c.failed) continue;
        EXPECT_EQ(problems(), c.problemLines);
        ASSERT_EQ(ProjectSetupRecord.nPipes, c.pipes.size());
        for (std::size_t i = 0; i < c.pipes.size(); ++i) EXPECT_EQ(PipeLayout[i].PipeName.str(), c.pipes[i]);
    }
    // The repaired network: the missing levels of R4 and R5 came from each other
    // and the given gradient of R5 (0.5 %), the box took the neighbours' size.
    EXPECT_NEAR(PipeLayout[4].UpZ, 9.25, 1e-12);
    EXPECT_NEAR(PipeLayout[3].DwZ, 9.25, 1e-12);
    EXPECT_NEAR(PipeLayout[2].Width, 0.3, 1e-12);
    // A repaired value is marked by its modification flag.
    EXPECT_TRUE(PipeLayout[2].ModWidth);
    EXPECT_EQ(PipeLayout[1].PipeType.str(), "G");
    // The material of R5 was replaced by "UNKN", and the replacement is flagged.
    EXPECT_EQ(PipeLayout[4].PipeMaterial.str(), "UNKN");
    EXPECT_TRUE(PipeLayout[4].ModMaterial);
    // The missing length of R1 was filled with the node distance, 50 m, as its log line says.
    EXPECT_NEAR(PipeLayout[0].Length, 50.0, 1e-12);
}

TEST(LinkFixture, CvtoolPrintsThePipesAndTheMessages) {
    std::string out;
    // Exit code 0 means the read succeeded.
    ASSERT_EQ(runCvtool({"read-links", kLinkFixtures + "links.txt"}, out), 0);
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The expected lines are the header, the ten pipe rows, the problem-log count, the info-log
    // count and the two info lines.
    ASSERT_EQ(lines.size(), 1u + 10u + 1u + 1u + 2u);
    // rfind with position 0 only matches at the start, so comparing the result to 0 is a prefix
    // test.
    EXPECT_EQ(lines[0].rfind("PipeName\tUpNodeName\tDwNodeName\tPipeType", 0), 0u);
    EXPECT_EQ(lines[1].rfind("P1\tN1\tN2\tG\tcirc\t0.3\t", 0), 0u);
    EXPECT_EQ(lines[8].rfind("P8\tN8\tN9\tP\tcirc\t0.2\t", 0), 0u);
    EXPECT_EQ(lines[11], "# NetworkProblemLog\t0");
    EXPECT_EQ(lines[12], "# NetworkInfoLog\t2");
    // A failed read gives exit code 1.
    EXPECT_EQ(runCvtool({"read-links", kLinkFixtures + "missing_width.txt"}, out), 1);
    // A missing path argument gives exit code 2.
    EXPECT_EQ(runCvtool({"read-links"}, out), 2);
}
