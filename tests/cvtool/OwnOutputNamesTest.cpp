// The commands that write a file under a name they are given, after a run of
// the fixture project: a name that is one of the project's own files (its
// converted flow, parameter file, project file, input texts, and its
// parameter file and hydraulics cache through a link to its folder) is refused with status 1 and the
// export's message, and the file keeps its bytes; another name is written.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "project/ProjectFiles.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::ToolRun;

namespace {

struct OutputCommand {
    const char* name;
    // The command line that writes `out` for `project`.
    std::vector<std::string> (*args)(const std::string& project, const std::string& out);
    // The file it writes for the name given (empty: it writes nothing and fails nothing).
    std::string (*written)(const std::string& out);
};

std::string asGiven(const std::string& out) { return out; }

class OwnOutputNames : public ::testing::TestWithParam<OutputCommand> {
protected:
    void SetUp() override {
        project = corvane::testing::convertFixtureProject(dir);
        const ToolRun r = runCvtool({"run", project});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    corvane::testing::TempDir dir;
    std::string project;
};

const OutputCommand kCommands[] = {
    {"ReportResults",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"report", "results", p, out}; },
     asGiven},
    {"ReportPipes",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"report", "pipes", p, out}; },
     asGiven},
    {"Lengths", [](const std::string& p, const std::string& out) { return std::vector<std::string>{"lengths", p, out}; },
     asGiven},
    {"CorrosionScenario",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"corrosion", p, "save", out}; },
     [](const std::string& out) { return std::filesystem::path(out).has_extension() ? out : out + ".cos"; }},
    {"CalibrationTargets",
     [](const std::string& p, const std::string& out) {
         return std::vector<std::string>{"caltargets", p, "export", out};
     },
     [](const std::string& out) { return out.find(".txt") == std::string::npos ? out + ".txt" : out; }},
    {"HydraulicCalculation",
     [](const std::string& p, const std::string& out) { return std::vector<std::string>{"hydraulics", "save", p, out}; },
     // The project's own pair by its own name is the project's: nothing is copied then.
     [](const std::string& out) {
         return std::filesystem::path(out).filename() == "p_hydraulics.wHy"
                    ? (out.find("/alias/") == std::string::npos ? std::string() : out)
                    : std::filesystem::path(out).replace_extension(".wHy").string();
     }},
};

TEST_P(OwnOutputNames, AProjectsOwnFileIsRefusedAndAnotherNameWritten) {
    const OutputCommand& c = GetParam();
    // The folder by another name too: a link to it.
    std::filesystem::create_directory_symlink(dir.path(), dir.file("alias"));
    std::vector<std::string> own = {dir.file("p.cvp"),       dir.file("p.par"),
                                    dir.file("links.txt"),   dir.file("flows.txt"),
                                    dir.file("alias/p.par"), dir.file("alias/p_hydraulics.wHy")};
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        if (e.path().extension() == ".flw") own.push_back(e.path().string());
    std::size_t refused = 0;
    for (const std::string& name : own) {
        if (c.written(name) != name) continue;
        SCOPED_TRACE(name);
        ASSERT_TRUE(base::fileExists(name));
        const std::string before = base::readWholeFile(name);
        const ToolRun r = runCvtool(c.args(project, name));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find(project::ownProjectFileMessage(name)), std::string::npos) << r.err;
        EXPECT_TRUE(base::readWholeFile(name) == before) << "its bytes were changed";
        ++refused;
    }
    EXPECT_GE(refused, 1u);

    const std::string mine = dir.file("mine.txt");
    const ToolRun r = runCvtool(c.args(project, mine));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(base::fileExists(c.written(mine)));
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, OwnOutputNames, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<OutputCommand>& p) { return std::string(p.param.name); });

} // namespace
