// cvtool edit: operations applied in memory through the editing functions,
// checked after each, with refusals ending the command and no project file
// touched.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// Resolves a path under the CORVANE_FIXTURES directory given at build time.
std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

// Every file in the directory is read before editing and compared byte-for-byte at the end.
// Neither the successful edit nor any refusal may change a file.
TEST(EditCommand, EditsStayInMemoryAndRefusalsStop) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"), corvane::base::readWholeFile(fixture("links/links.txt")));
    corvane::base::writeFileAtomic(dir.file("flows.txt"), corvane::base::readWholeFile(fixture("flow/diurnal24.txt")));
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "flow", project, dir.file("flows.txt"), "--variation"}).code, 0);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("")))
        before[e.path().filename().string()] = corvane::base::readWholeFile(e.path().string());

    // Operations apply in order, with a check after each. Deleting P1 and P3 leaves 8 pipes, and
    // the new node NewA gets ID 12.
    const ToolRun ok = runCvtool({"edit", project, "--op", "delete P1 P3", "--op", "create-node NewA 1 2", "--check"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "deleted 2 pipes, 8 remain\ncheck: ok\ncreated node NewA with ID 12\ncheck: ok\n");

    // Each case must exit 1 with its message in stderr. "X" then "x" shows that names clash
    // without regard to case. "1e999" overflows and is reported as not a number rather than not
    // finite.
    const struct {
        std::vector<std::string> ops;
        std::string message;
    } refused[] = {
        {{"frob"}, "unknown operation \"frob\""},
        {{"delete P99"}, "no pipe named \"P99\""},
        {{"create-node n1 0 0"}, "A node named \"n1\" already exists"},
        {{"delete-node N2"}, "is used by the pipe"},
        {{"create-node X 1 2", "create-node x 3 4"}, "A node named \"x\" already exists"},
        // Coordinates that are no finite number never reach the network.
        {{"create-node X nan 2"}, "\"nan\" is not a finite number"},
        {{"create-node X 1 -inf"}, "\"-inf\" is not a finite number"},
        {{"move-node N2 NaN 5"}, "\"NaN\" is not a finite number"},
        {{"split P2 80 infinity"}, "\"infinity\" is not a finite number"},
        {{"size-force-mains 1e999"}, "\"1e999\" is not a number"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"edit", project};
        // Each operation gets its own "--op" flag, in the order listed.
        for (const auto& op : c.ops) args.insert(args.end(), {"--op", op});
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(corvane::base::readWholeFile(dir.file(name)), bytes) << name;
}

// Only the network is converted here, with no flow.
TEST(EditCommand, LayoutWordsSplitMoveAndChangeNodes) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"), corvane::base::readWholeFile(fixture("links/links.txt")));
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);

    // Splitting P2 at two points adds nodes N2_1 and N2_2 and raises the count from 10 to 12
    // pipes. "delete P5 P5" removes P5 once, leaving 11.
    const ToolRun ok = runCvtool({"edit", project, "--op", "split P2 80 3 60 -2", "--op", "move-node N4 100 70", "--op",
                                  "change-node P10 N4 down keep-z", "--op", "delete P5 P5", "--op", "flow-loss",
                                  "--op", "size-force-mains 2", "--check"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("split pipe P2 at N2_1 N2_2, 12 pipes\ncheck: ok\n"), std::string::npos) << ok.out;
    EXPECT_NE(ok.out.find("moved node N4\ncheck: ok\npipe P10 now ends at node N4\ncheck: ok\n"), std::string::npos);
    EXPECT_NE(ok.out.find("deleted 1 pipes, 11 remain\n"), std::string::npos);
    EXPECT_NE(ok.out.find("flow-loss marks: 0\n"), std::string::npos);
    EXPECT_NE(ok.out.find("sized 0 force mains, "), std::string::npos);

    // Edits are never saved, so each refusal below runs against the freshly converted network.
    const struct {
        std::string op, message;
    } refused[] = {
        {"move-node N2 0 0", "would put both ends of pipe \"P1\" on one point"},
        {"change-node P10 N7 down", "on one point"},
        {"change-node P1 N3 up", "give no position to change a node of"},
        {"split P1 0 5", "would lie on an end of pipe \"P1\""},
        {"split P1 -50 0", "lies beyond the upstream end of pipe \"P1\""},
        {"split P1 1e308 1e308", "is not on pipe \"P1\""},
        {"size-force-mains 0", "The flow velocity must be greater than 0 m/s"},
        {"change-node P1 N3 sideways", "needs PIPE NODE up|down"},
    };
    // Each single refused operation must exit 1 with its message in stderr.
    for (const auto& c : refused) {
        const ToolRun r = runCvtool({"edit", project, "--op", c.op});
        EXPECT_EQ(r.code, 1) << c.op;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
