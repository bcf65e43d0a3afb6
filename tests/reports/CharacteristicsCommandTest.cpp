// "cvtool report pipes" and "report checks" on the 24-step run fixture: the
// saved table holds the pipes the search prints, a typo in the criteria
// leaves the file alone, and the checks print their marks.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/runs/RunSupport.h"

namespace {

using namespace corvane;
using namespace corvane::testing;

class CharacteristicsCommand : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_project = new ProjectRun;
        s_project->convert("network", fixturePath("runs/flow_variation_24/links.txt"));
        s_project->convert("flow", fixturePath("runs/flow_variation_24/flow.txt"), true);
        s_project->convert("matter", fixturePath("runs/flow_variation_24/matter.txt"));
    }
    static void TearDownTestSuite() {
        delete s_project;
        s_project = nullptr;
    }
    static ProjectRun* s_project;
};
ProjectRun* CharacteristicsCommand::s_project = nullptr;

TEST_F(CharacteristicsCommand, SavedTableHoldsTheSearchsPipes) {
    const std::string out = s_project->file("pipes.txt");
    const ToolRun r = runCvtool({"report", "pipes", s_project->project(), out, "--seed", "1", "--now", "2020-01-01"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> found;
    for (const std::string& line : splitLines(r.out)) found.push_back(splitCells(line).at(1));
    ASSERT_FALSE(found.empty());
    const std::vector<std::string> lines = splitLines(readText(out));
    ASSERT_EQ(lines.size(), found.size() + 2);
    EXPECT_EQ(lines[1], "Units:\t\t\t\t\tm\tm\tm/m\tm3/s\tPa");
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_EQ(splitCells(lines[k + 2]).at(0), found[k]);

    // A typo: an error naming the cell, the file as it was.
    const std::string before = readText(out);
    const ToolRun typo = runCvtool({"report", "pipes", s_project->project(), out, "--seed", "1", "--row", "5=1O:"});
    EXPECT_EQ(typo.code, 1);
    EXPECT_NE(typo.err.find("'1O'"), std::string::npos);
    EXPECT_EQ(readText(out), before);
}

TEST_F(CharacteristicsCommand, ChecksPrintTheirMarks) {
    const ToolRun steps = runCvtool({"report", "checks", s_project->project(), "step-up", "--seed", "1",
                                     "--limits", "-1000"});
    ASSERT_EQ(steps.code, 0) << steps.err;
    const std::vector<std::string> lines = splitLines(steps.out);
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> count = splitCells(lines.back());
    ASSERT_EQ(count.at(0), "count");
    // Every pair of connected pipes steps up by more than -1000 m: two arrows each.
    EXPECT_EQ(lines.size(), 2 * std::stoul(count.at(1)) + 1);
    EXPECT_GT(std::stoul(count.at(1)), 0u);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::vector<std::string> cells = splitCells(lines[k]);
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0], "arrow");
        EXPECT_EQ(cells[6], k % 2 == 0 ? "#FF3C1E" : "#A00A41");
    }
    const ToolRun circular = runCvtool({"report", "checks", s_project->project(), "circular", "--seed", "1"});
    EXPECT_EQ(circular.code, 0);
    EXPECT_TRUE(circular.out.empty());
}

} // namespace
