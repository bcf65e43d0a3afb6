// Every cvtool command that loads a project first finishes or undoes a commit
// of it that was cut short, says so on standard error, and refuses a project
// whose journal is damaged without changing it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "project/CommitJournal.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

class RecoveryCommands : public ::testing::Test {
protected:
    void SetUp() override {
        base::writeFileAtomic(dir.file("links.txt"),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
        const ToolRun created = corvane::testing::runCvtool({"new", project});
        ASSERT_EQ(created.code, 0) << created.err;
        record = base::readWholeFile(project);
    }

    // A commit cut short after it kept the project file and before it put the
    // new one in place: the project file is missing.
    void cutShort() {
        project::CommitPlan plan;
        plan.renames = {{dir.file(".cvtmp-1-0"), project, dir.file(".cvold-1-0-p.cvp")}};
        base::writeFileAtomic(plan.renames[0].temporary, "new bytes");
        std::filesystem::rename(project, plan.renames[0].backup);
        base::writeFileAtomic(project::journalPathFor(project), project::journalText({plan, false, {}}));
    }

    // The commands that load the project, each to run on it.
    std::vector<std::vector<std::string>> commands() const {
        return {{"convert", "network", project, dir.file("links.txt")},
                {"params", "export", "--project", project, dir.file("out.ini")}};
    }

    TempDir dir;
    const std::string project = dir.file("p.cvp");
    std::string record;
};

TEST_F(RecoveryCommands, ACommitCutShortIsUndoneBeforeTheCommandRuns) {
    for (const auto& args : commands()) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        base::writeFileAtomic(project, record);
        cutShort();
        const ToolRun run = corvane::testing::runCvtool(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.err.find("restored as it was before that change"), std::string::npos) << run.err;
        EXPECT_FALSE(base::fileExists(project::journalPathFor(project)));
        EXPECT_FALSE(base::fileExists(dir.file(".cvold-1-0-p.cvp")));
        EXPECT_TRUE(base::fileExists(project));
    }
}

TEST_F(RecoveryCommands, ADamagedJournalStopsTheCommandAndChangesNothing) {
    const std::string journal = project::journalPathFor(project);
    base::writeFileAtomic(journal, "Corvane commit journal 1\n");
    for (const auto& args : commands()) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const ToolRun run = corvane::testing::runCvtool(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(journal), std::string::npos) << run.err;
        EXPECT_EQ(base::readWholeFile(project), record);
        EXPECT_TRUE(base::fileExists(journal));
        EXPECT_FALSE(base::fileExists(dir.file("out.ini")));
    }
}

} // namespace
