// A program that keeps a project in memory (the window) never writes its old
// state over a change another program made on disk since it read the
// project: taking the lock compares the project with what was read and is
// refused, nothing is written, and the project is read again. Its own writes
// are no change; a folder that is not watched (cvtool holds its project from
// reading to writing) is not compared.
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/conversions/FlowConversion.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::buildertest;
using project::CommandResult;

namespace {

class DiskWatch : public ::testing::Test {
public:
    void SetUp() override {
        startIn(dir.path());
        projectFile = corvane::testing::convertFixtureProject(dir);
        base::writeFileAtomic(dir.file("flows24.txt"), base::readWholeFile(fixture("flow/diurnal24.txt")));
        project::watchProjectsOnDisk(true);
        ASSERT_EQ(project::openProjectFile(projectFile, ui), CommandResult::Done);
        ui.sink.clear();
    }
    void TearDown() override {
        project::watchProjectsOnDisk(false);
        project::setProjectReloader(nullptr);
    }

    // Another program: cvtool, which must succeed.
    void tool(const std::vector<std::string>& args) {
        const corvane::testing::ToolRun r = corvane::testing::runCvtool(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }

    std::string cvp() const { return base::readWholeFile(projectFile); }
    std::string recordFile(base::ShortStr<255> model::ProjectSetupRecordT::*field) const {
        return (model::ProjectSetupRecord.*field).utf8();
    }

    bool warned(const std::string& what) const {
        for (const auto& e : ui.sink.entries())
            if (e.text.find(what) != std::string::npos) return true;
        return false;
    }

    corvane::testing::TempDir dir;
    std::string projectFile;
    RecordingBuilderUi ui;
};

// Each change another program can make; the project-file rewrite the window
// makes after it (closing the builder, the loaders) is refused, and the
// project read again is written as it is now.
struct Change {
    const char* name;
    void (*change)(DiskWatch&);
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangeOfAnotherProgram : public DiskWatch, public ::testing::WithParamInterface<Change> {};

const Change kChanges[] = {
    {"FlowConvertedAgain",
     [](DiskWatch& t) { t.tool({"convert", "flow", t.projectFile, t.dir.file("flows24.txt"), "--variation"}); }},
    {"NetworkEditSaved",
     [](DiskWatch& t) { t.tool({"edit", t.projectFile, "--op", "move-node N2 50 5", "--op", "save"}); }},
    {"ParametersImported",
     [](DiskWatch& t) {
         t.tool({"params", "export", "--project", t.projectFile, t.dir.file("p.ini")});
         t.tool({"params", "import", t.dir.file("p.ini"), "--project", t.projectFile});
     }},
    {"NetworkFileReplacedByItsOwnBytes",
     [](DiskWatch& t) {
         const std::string net = t.recordFile(&model::ProjectSetupRecordT::NetworkRecordFile);
         base::writeFileAtomic(net, base::readWholeFile(net));
     }},
    {"ParameterFileModifiedInPlace",
     [](DiskWatch& t) {
         const std::string par = t.recordFile(&model::ProjectSetupRecordT::ParFileName);
         struct stat st {};
         ASSERT_EQ(::stat(par.c_str(), &st), 0);
         timespec times[2] = {st.st_atim, st.st_mtim};
         times[1].tv_sec += 1;
         ASSERT_EQ(::utimensat(AT_FDCWD, par.c_str(), times, 0), 0);
     }},
    {"CalibrationTargetsMade",
     [](DiskWatch& t) { base::writeFileAtomic(t.dir.file("p_AutoCalibration.aca"), std::string(432, '\0')); }},
    {"CalculationOrderRemoved",
     [](DiskWatch& t) { std::filesystem::remove(t.recordFile(&model::ProjectSetupRecordT::CalcOrderFile)); }},
};

TEST_P(ChangeOfAnotherProgram, IsNeverWrittenOver) {
    GetParam().change(*this);
    ASSERT_FALSE(HasFailure());
    const std::string changed = cvp();
    EXPECT_THROW(project::writeProjectFile(), project::ProjectChangedOnDisk);
    EXPECT_EQ(cvp(), changed) << "the old record was written over the change";
    EXPECT_TRUE(project::reloadPending());
    // Read again, the project is written as it is now.
    ASSERT_EQ(project::reopenProject(ui.sink), CommandResult::Done);
    EXPECT_FALSE(project::reloadPending());
    EXPECT_EQ(base::recordBytes(std::span<const model::ProjectSetupRecordT>(&model::ProjectSetupRecord, 1)), changed);
    EXPECT_NO_THROW(project::writeProjectFile());
    EXPECT_EQ(cvp(), changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangeOfAnotherProgram, ::testing::ValuesIn(kChanges),
                         [](const auto& c) { return std::string(c.param.name); });

// What the program writes itself is no change: after its own writes (a
// conversion, the record, the parameters) the next write goes through.
TEST_F(DiskWatch, TheProgramsOwnWritesAreNoChange) {
    bool box = false;
    ui.fileAnswers.push_back(dir.file("flows24.txt"));
    ASSERT_EQ(project::ConvertFlowFile(ui, false, box), project::ConversionResult::Converted);
    EXPECT_NO_THROW(project::writeProjectFile());
    EXPECT_NO_THROW(project::writeParameterFile());
    ASSERT_TRUE(project::closeBuilder(false, ui));
    EXPECT_FALSE(warned("changed by another program"));
    EXPECT_FALSE(project::reloadPending());
    for (const auto& e : ui.sink.entries())
        EXPECT_NE(e.kind, base::MsgKind::Error) << e.text;
}

// The builder closed after another program converted a new flow file: the
// record that names the earlier flow files is not written back, and the
// project keeps running.
TEST_F(DiskWatch, ClosingTheBuilderKeepsTheConversionOfAnotherProgram) {
    tool({"convert", "flow", projectFile, dir.file("flows24.txt"), "--variation"});
    const std::string converted = cvp();
    const auto hydraulicsCaption = project::closeBuilder(false, ui);
    ASSERT_TRUE(hydraulicsCaption);
    EXPECT_TRUE(warned("was changed by another program after this window read it")) << ui.sink.entries().size();
    EXPECT_EQ(cvp(), converted);
    // Read again: the window holds the new flow.
    EXPECT_EQ(model::ProjectSetupRecord.nSteps, 24u);
    EXPECT_NE(recordFile(&model::ProjectSetupRecordT::FlowRecordFile).find("flows24"), std::string::npos);
    const corvane::testing::ToolRun ran = corvane::testing::runCvtool({"run", projectFile, "--seed", "1"});
    EXPECT_EQ(ran.code, 0) << ran.err;
}

// The loaders write the record they read with: over a changed project they
// read nothing.
TEST_F(DiskWatch, TheLoadersReadNothingOfAProjectChangedSinceItWasRead) {
    tool({"edit", projectFile, "--op", "move-node N2 50 5", "--op", "save"});
    const std::string saved = cvp();
    project::HeadlessLoaderUi loader;
    EXPECT_FALSE(project::Loadconvertednetwork(ui.sink, loader));
    EXPECT_TRUE(warned("was changed by another program"));
    EXPECT_FALSE(model::NetworkLoaded);
    EXPECT_TRUE(model::RunAborted);
    EXPECT_EQ(cvp(), saved);
    ASSERT_EQ(project::reopenProject(ui.sink), CommandResult::Done);
    model::RunAborted = false;
    EXPECT_TRUE(project::Loadconvertednetwork(ui.sink, loader));
    EXPECT_TRUE(model::NetworkLoaded);
}

// cvtool holds its project from its reading to its writing and watches nothing.
TEST_F(DiskWatch, AProgramThatDoesNotWatchIsNotCompared) {
    project::watchProjectsOnDisk(false);
    tool({"edit", projectFile, "--op", "move-node N2 50 5", "--op", "save"});
    EXPECT_NO_THROW(project::writeProjectFile());
}

} // namespace
