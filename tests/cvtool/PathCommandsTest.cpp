// "path" and "upstream" through cvtool on the fixture network (a fork at N5
// towards P5 and P6, a pump station and rising main below P5).
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {


// The lines of `out` that start with `prefix` and a TAB, without it.
std::vector<std::string> linesOf(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        const std::string line = out.substr(start, end - start);
        // rfind at position 0 tests for a prefix only. With prefix "path", "path\tP1" yields "P1",
        // while "pathway\tX" and a line containing "path\t" later are skipped.
        if (line.rfind(prefix + "\t", 0) == 0) lines.push_back(line.substr(prefix.size() + 1));
        // A last line without '\n' ends at out.size(), so start passes the end and the loop stops.
        start = end + 1;
    }
    return lines;
}

class PathCommands : public ::testing::Test {
protected:
    // Each test gets a freshly converted fixture project in its own temporary folder, so runs
    // cannot see each other's files.
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir); }
    TempDir dir;
    std::string project;
};

TEST_F(PathCommands, ThePathFollowsTheFlowAndItsTitleSumsTheResidenceTimes) {
    // The first pipe is given as lower-case "p1" while the path lists "P1", so the command is
    // expected to accept the name in either case.
    const ToolRun r = runCvtool({"path", project, "p1", "P9"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(linesOf(r.out, "path"), (std::vector<std::string>{"P1", "P2", "P4", "P5", "P7", "P8", "P9"}));
    EXPECT_TRUE(linesOf(r.out, "fork").empty()); // only P5 reaches P9: no question
    const auto title = linesOf(r.out, "title");
    ASSERT_EQ(title.size(), 1u);

    // The hours are the residence times of step 0 of the path pipes.
    const std::string water = dir.file("water.tsv");
    const ToolRun dumped = runCvtool({"run", project, "--dump", "water", water});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    double seconds = 0;
    // Sums ResidenceTimeW at step 0 over every pipe except P3, P6 and P10, which are the three
    // pipes off the P1–P9 path. The sum is in seconds and is divided by 3600 below.
    for (const auto& row : corvane::testing::tsvRows(corvane::base::readWholeFile(water)))
        if (row.at("step") == "0" && row.at("name") != "P3" && row.at("name") != "P6" && row.at("name") != "P10")
            seconds += std::strtod(row.at("ResidenceTimeW").c_str(), nullptr);
    ASSERT_GT(seconds, 0);
    // The title names the end nodes N1 and N10, not the pipes. The hours are formatted with two
    // decimals and the current decimal separator.
    EXPECT_EQ(title[0], "Path from: N1 to N10 Total residence time: " +
                            corvane::base::formatFixed(seconds / 3600, 2, corvane::base::decimalSeparator()) + " hours");
}

TEST_F(PathCommands, AgainstTheFlowThereIsNoPath) {
    // The same two pipes in reverse order fail with exit 1 and print no path lines.
    const ToolRun r = runCvtool({"path", project, "P9", "P1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(linesOf(r.out, "path").empty());
    EXPECT_NE(r.err.find("message: No flow path exists between these two pipes"), std::string::npos) << r.err;
}

TEST_F(PathCommands, UpstreamListsThePipeAndEverythingAboveIt) {
    const ToolRun r = runCvtool({"upstream", project, "p4"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Parsing starts at the table header, skipping whatever the command prints before it.
    const auto rows = corvane::testing::tsvRows(r.out.substr(r.out.find("pipe\tname\n")));
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(row.at("name"));
    // P4 ends the list: the pipe itself is included, and nothing below it is.
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "P2", "P3", "P4"}));

    const ToolRun unknown = runCvtool({"upstream", project, "nosuch"});
    EXPECT_EQ(unknown.code, 1);
    EXPECT_NE(unknown.err.find("The pipe you choose is not in the network"), std::string::npos);
}

} // namespace
