// cvtool's run helper keeps standard output for the tables: the phase labels,
// messages and warnings of "run" and "profile" go to standard error, so that
// a script reads the table from its first line.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

class RunCommand : public ::testing::Test {
protected:
    TempDir dir;
    std::string project;

    // The pipe-view fixture network (a backwater pipe and a force main) with its average flows.
    void SetUp() override {
        for (const char* f : {"links.txt", "flow.txt"})
            base::writeFileAtomic(dir.file(f), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/pipeview/" + f));
        project = dir.file("p.cvp");
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", project}, {"convert", "network", project, dir.file("links.txt")},
              {"convert", "flow", project, dir.file("flow.txt")}}) {
            const ToolRun r = runCvtool(args);
            ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
        }
    }
};

TEST_F(RunCommand, ProfilePrintsOnlyItsTableOnStandardOutput) {
    const ToolRun r = runCvtool({"profile", project, "2", "0"}); // P2, backwater from N4
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(firstLine(r.out).rfind("segment\tyd\ty\t", 0), 0u) << r.out.substr(0, 200);
    std::istringstream rows(r.out);
    std::size_t count = 0;
    for (std::string line; std::getline(rows, line); ++count)
        EXPECT_NE(line.rfind(count == 0 ? "segment" : std::to_string(count - 1) + "\t", 0), std::string::npos) << line;
    EXPECT_GT(count, 2u);
    EXPECT_NE(r.err.find("phase: Calculating processes"), std::string::npos) << r.err;
}

TEST_F(RunCommand, RunWritesNothingButTablesOnStandardOutput) {
    const ToolRun r = runCvtool({"run", project, "--dump", "means", dir.file("means.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("phase: Loading network data"), std::string::npos) << r.err;
    const std::string means = base::readWholeFile(dir.file("means.tsv"));
    EXPECT_EQ(firstLine(means), "pipe\tname\tstep\tWallShear\tStepCorrosionMax\tStepCorrosionMean\tStepVwMean\tStepVgMean\tStepDepthMean");
    EXPECT_NE(means.find("\n2\tP2\t0\t"), std::string::npos) << means;
}

// A dump that cannot be written whole fails the command and says why: a
// full device (/dev/full takes no byte) used to leave a cut-off table and
// exit 0, and an earlier dump of the same name stays as it was.
TEST_F(RunCommand, ADumpThatCannotBeWrittenFailsTheRun) {
    const std::string earlier = dir.file("water.tsv");
    base::writeFileAtomic(earlier, "an earlier table\n");
    const ToolRun r = runCvtool({"run", project, "--dump", "water", "/dev/full", "--dump", "water", earlier});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("/dev/full"), std::string::npos) << r.err;
    EXPECT_EQ(base::readWholeFile(earlier), "an earlier table\n");
}

} // namespace
