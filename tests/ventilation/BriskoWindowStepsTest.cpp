// The window's close and folder steps on the model in memory.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ventilation/BriskoWindowSteps.h"

using namespace corvane;
using namespace corvane::ventilation;

namespace {

struct ModelGuard {
    ~ModelGuard() {
        model::NodeFixed.clear();
        model::EditState = model::NetworkEditState::None;
        map::resetPickState();
    }
};

TEST(BriskoWindowSteps, CloseKeepsVentDataInMemoryWhileTheStructureIsEdited) {
    ModelGuard guard;
    model::NodeFixed.assign(3, {});
    model::NodeFixed[1].VentType = 10;
    model::NodeFixed[1].VentTypeOld = 2;
    model::EditState = model::NetworkEditState::Structure;
    map::BriskoNetsShown = map::BriskoNodeLayerLive = true;
    // No project files are named or written: a write would throw.
    const BriskoCloseOutcome out = briskoFormClose(bool(model::ParSetRecord.UseBash));
    EXPECT_FALSE(out.filesWritten);
    EXPECT_EQ(out.memoLine, kVentDataInMemoryMessage);
    EXPECT_EQ(model::NodeFixed[1].VentTypeOld, 10);
    EXPECT_FALSE(map::BriskoNetsShown);
    EXPECT_FALSE(map::BriskoNodeLayerLive);
}

// The switch to run Brisko through bash, kept on close, is written to the
// parameter file; a write that fails leaves it in memory as it was.
TEST(BriskoWindowSteps, CloseWhoseParameterFileCannotBeWrittenKeepsTheSwitchAsItWas) {
    ModelGuard guard;
    const std::string unwritable = "/proc/version";
    if (!base::fileExists(unwritable)) GTEST_SKIP() << "no " << unwritable;
    const auto project = model::ProjectSetupRecord;
    model::ProjectSetupRecord.ParFileName.assignUtf8(unwritable);
    const bool before = model::ParSetRecord.UseBash;
    EXPECT_THROW(briskoFormClose(!before), base::FileError);
    EXPECT_EQ(bool(model::ParSetRecord.UseBash), before);
    model::ProjectSetupRecord = project;
}

TEST(BriskoWindowSteps, ChosenFoldersWithBlanksOrTooLongAreRefused) {
    EXPECT_EQ(chosenFolderProblem(BriskoFolder::Output, "/my brisko"),
              "No spaces are allowed in the name of the file path of the output directory. Please rename the root "
              "directory and try again.");
    EXPECT_NE(chosenFolderProblem(BriskoFolder::Root, "/" + std::string(300, 'a')), "");
    EXPECT_EQ(chosenFolderProblem(BriskoFolder::Root, "/" + std::string(254, 'a')), "");
    // Refused without touching the field.
    const auto before = model::ProjectSetupRecord.BKRootDir;
    base::RecordingMessageSink sink;
    EXPECT_FALSE(chooseBriskoFolder(BriskoFolder::Root, "/" + std::string(300, 'a'), sink));
    EXPECT_EQ(model::ProjectSetupRecord.BKRootDir, before);
    ASSERT_EQ(sink.entries().size(), 1u);
}

} // namespace
