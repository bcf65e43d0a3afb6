// Inputs that were taken as success, through cvtool as a user drives it: a
// network row the conversion drops is told on stderr as the problem log holds
// it; a network with a loop converts with its problems told and does not run;
// the tools that need the project's flow say so when it has none.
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

std::string fixtureLinks() {
    return corvane::base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt");
}

// The fixture's heading and units lines with `rows` below them.
std::string linksWith(const std::string& rows) {
    const std::string links = fixtureLinks();
    const std::size_t units = links.find('\n', links.find('\n') + 1);
    return links.substr(0, units + 1) + rows;
}

TEST(DamagedInputCommands, ARowDroppedByTheNetworkConversionIsToldOnStderr) {
    TempDir dir;
    std::string links = fixtureLinks();
    const std::string row = "P5\tN5\tN6\tConduit\tCONC\tCircular\t400\t400\t400\t1,5\t0,333\t60\t";
    const std::size_t at = links.find(row);
    ASSERT_NE(at, std::string::npos);
    links.replace(at, row.size(), "P5\tN5\tN6\tConduit\tCONC\tCircular\t400\t400\t400\t1,5\t0,333\tabc\t");
    corvane::base::writeFileAtomic(dir.file("links.txt"), links);
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    const ToolRun r = runCvtool({"convert", "network", project, dir.file("links.txt")});
    EXPECT_EQ(r.code, 0) << r.err; // converted, with the row left out
    EXPECT_NE(r.err.find("problem: The input file string \"P5\tN5\tN6\t"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("abc"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("contained invalid information and was removed from the dataset"), std::string::npos)
        << r.err;
    // What stderr tells is what the problem log holds.
    const std::string log = corvane::base::readWholeFile(dir.file("p_links.pn2"));
    EXPECT_NE(log.find("contained invalid information and was removed from the dataset"), std::string::npos);
}

TEST(DamagedInputCommands, ANetworkWithALoopConvertsWithItsProblemsAndDoesNotRun) {
    TempDir dir;
    corvane::base::writeFileAtomic(
        dir.file("loop.txt"),
        linksWith("P1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.4\t50\t10.00\t9.80\t0\t0\t50\t0\t\t\n"
                  "P2\tN2\tN3\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.4\t50\t9.80\t9.60\t50\t0\t100\t0\t\t\n"
                  "P3\tN3\tN1\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.4\t100\t9.60\t9.20\t100\t0\t0\t0\t\t\n"
                  "P4\tN3\tN4\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.4\t50\t9.60\t9.40\t100\t0\t150\t0\t\t\n"));
    const std::string project = dir.file("l.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    const ToolRun converted = runCvtool({"convert", "network", project, dir.file("loop.txt")});
    ASSERT_EQ(converted.code, 0) << converted.err;
    EXPECT_NE(converted.err.find("problem: The pipe P3 could not be calculated due to a fatal error in the network. "
                                 "There is probably a circular flow pattern in the network."),
              std::string::npos)
        << converted.err;
    // Before: the run went on with every flow 0 and exit 0.
    const ToolRun run = runCvtool({"run", project});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("The network has a circular flow pattern: 4 of 4 pipes lie in a loop or below one and "
                           "cannot be calculated (P1, P2, P3, P4)"),
              std::string::npos)
        << run.err;
}

TEST(DamagedInputCommands, EditsThatWouldCloseALoopAreRefused) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"), fixtureLinks());
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
    const struct {
        const char* op;
        const char* message;
    } cases[] = {
        {"connect N10 N1", "A pipe from node \"N10\" to node \"N1\" would close a loop"},
        {"join P1 P1", "a pipe cannot be joined to itself"},
        {"join P2 P1", "A pipe from node \"N3\" to node \"N1\" would close a loop"},
    };
    for (const auto& c : cases) {
        const ToolRun r = runCvtool({"edit", project, "--op", c.op, "--check"});
        EXPECT_EQ(r.code, 1) << c.op;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The tools that copy or need the flow, on a project that has only its network.
TEST(DamagedInputCommands, ToolsNeedingTheFlowSayThatTheProjectHasNone) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"), fixtureLinks());
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
    const struct {
        std::string op, message;
    } cases[] = {
        {"export " + dir.file("out"), "The project has no converted flow: convert a flow file into it first"},
        {"truncate N2 N5 " + dir.file("out"), "The project has no converted flow: convert a flow file into it first"},
        {"extract P4 " + dir.file("out"),
         "The flow text file: the project names none; convert one into the project first"},
    };
    for (const auto& c : cases) {
        const ToolRun r = runCvtool({"edit", project, "--op", c.op});
        EXPECT_EQ(r.code, 1) << c.op;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(": cannot open the file"), std::string::npos) << r.err;
    }
}

} // namespace
