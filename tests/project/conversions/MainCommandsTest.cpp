// The main window's file commands on a converted project of 10 pipes and 24
// flow steps: "Save modifications before run" with edits and with a failure
// forced while the files are put in place, and saving and loading a hydraulic
// calculation with a failure forced between its copies.
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "../BuilderTestSupport.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "base/RecordingMessageSink.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "model/Globals.h"
#include "project/MainCommands.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/conversions/FlowConversion.h"
#include "support/TempDir.h"

namespace corvane::project {
namespace {

using buildertest::RecordingBuilderUi;

// The check is false when tail is longer than s; an empty tail matches every string.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Throws when a file whose name ends with `tail` is about to be put in place.
std::function<void(const std::string&)> failAt(const std::string& tail) {
    // The tail is captured by value, so the hook stays valid after the caller's string is gone.
    return [tail](const std::string& path) {
        // The tests expect the commands to report this hook's exception as base::FileError.
        if (endsWith(path, tail)) throw std::runtime_error("disk full (forced)");
    };
}

// Creates a project in a temporary folder and converts a 10-pipe link file and a 24-step diurnal
// flow file. It then sets both stamps to 7 and writes the project file, so each test can see
// whether a command cleared or kept them.
class MainFileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        buildertest::startIn(dir.path());
        ASSERT_EQ(createProjectFile(dir.file("p.cvp"), ui), CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("links/links.txt"), dir.file("links.txt"));
        buildertest::copyFile(buildertest::fixture("flow/diurnal24.txt"), dir.file("flows.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(ConvertLinkFile(ui, false), ConversionResult::Converted);
        ui.fileAnswers.push_back(dir.file("flows.txt"));
        ASSERT_EQ(ConvertFlowFile(ui, false, true), ConversionResult::Converted);
        // Later tests index PipeLayout[3] and VarParCstart[9][5], which needs these sizes.
        ASSERT_EQ(model::ProjectSetupRecord.nPipes, 10u);
        ASSERT_EQ(model::ProjectSetupRecord.nSteps, 24u);
        // The nonzero value 7 lets tests tell a cleared stamp (0) from one left untouched.
        model::ProjectSetupRecord.HydraulicsStamp = model::ProjectSetupRecord.FlowFileAge = 7;
        // Persisting the record makes reload() read the stamps back as 7.
        writeProjectFile();
    }
    // The record is read from p.cvp first because the network and flow loaders run on it. The
    // network is loaded before the flow.
    void reload() {
        base::RecordingMessageSink sink;
        HeadlessLoaderUi loaderUi;
        model::ProjectSetupRecord = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
        ASSERT_TRUE(Loadconvertednetwork(sink, loaderUi));
        ASSERT_TRUE(Loadconvertedflow(sink, loaderUi));
    }
    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
};

TEST_F(MainFileCommands, EditedPipesAndStartStatesReloadAsEditedAndTheStampIsCleared) {
    reload();
    model::PipeLayout[3].Length += 12.5;
    model::PipeLayout[3].k_wet = 0.25;
    // Pipe 9 is the last of the 10 pipes; the edit is made in entry 5 of its row.
    model::VarParCstart[9][5].Qw = 0.125; // an inflow where there was none
    saveModificationsBeforeRun();
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0);
    // The edited length is kept to check it against what reload reads from the saved files.
    const double length = model::PipeLayout[3].Length;

    // Emptying the in-memory tables makes the checks below see only what reload rebuilt from disk.
    model::PipeLayout.clear();
    model::VarParCstart.assign(0, 0);
    reload();
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0);
    // The cleared stamp makes the cache check report StampInvalid.
    EXPECT_EQ(engine::checkHydraulicsCache(), engine::HydraulicsCacheState::StampInvalid);
    EXPECT_EQ(model::PipeLayout[3].Length, length);
    EXPECT_EQ(model::PipeLayout[3].k_wet, 0.25);
    EXPECT_EQ(model::VarParCstart[9][5].Qw, 0.125);
    // The reloaded entry keeps its own indices matching its position in the table.
    EXPECT_EQ(model::VarParCstart[9][5].i, 9u);
    EXPECT_EQ(model::VarParCstart[9][5].j, 5u);
}

TEST_F(MainFileCommands, AFailureWhileSavingModificationsChangesNoFile) {
    reload();
    // A failure is forced first when the flow file is put in place and then when the project file
    // is.
    for (const char* at : {".flw", ".cvp"}) {
        const auto before = buildertest::folderBytes(dir.path());
        // Each pass makes a fresh edit so the save has something to write.
        model::PipeLayout[0].Length += 1;
        EXPECT_THROW(saveModificationsBeforeRun(failAt(at)), base::FileError) << at;
        // A byte-identical folder shows that no file was replaced, including any placed before the
        // failure point.
        EXPECT_EQ(buildertest::folderBytes(dir.path()), before) << at;
        // The stamp stays at 7 because a failed save must not clear it.
        EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 7) << at;
    }
}

// "Save modifications before run" writes only the project's own converted
// files, and only over a converted flow file that is there: a record naming
// another project's network file, or a flow file gone since it was loaded,
// is refused naming the file, and no file changes. A flow file that holds no
// record is a flow file all the same.
TEST_F(MainFileCommands, ARecordNamingAnotherProjectsFileOrAMissingFlowFileIsRefused) {
    // A second folder holds the foreign network file, and its bytes are checked as unchanged too.
    corvane::testing::TempDir other;
    struct Case {
        const char* name;
        // The arrange step returns the path the refusal must name; an empty path marks a case that
        // must save.
        std::function<std::string()> arrange; // the file the refusal names; empty: saved
        const char* reason;
    };
    const Case cases[] = {
        {"another project's network",
         [&] {
             const std::string net = other.file("q_links.net");
             buildertest::copyFile(dir.file("p_links.net"), net);
             storeName(model::ProjectSetupRecord.NetworkRecordFile, net);
             return net;
         },
         "names this file as its NetworkRecordFile, but it is not one of the project's own files"},
        {"a flow file of no record",
         [&] {
             // The flow file is emptied, so it holds no record but still exists.
             base::writeFileAtomic(dir.file("p_flows.flw"), "");
             return std::string();
         },
         nullptr},
        {"a flow file gone",
         [&] {
             std::filesystem::remove(dir.file("p_flows.flw"));
             return dir.file("p_flows.flw");
         },
         "the project's converted flow file (FlowRecordFile) is missing; nothing was written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the record and tables saved on disk.
        reload();
        const std::string refused = c.arrange();
        model::PipeLayout[0].Length += 1;
        // The snapshots are taken after arrange, so only the save attempt itself is checked for
        // changes.
        const auto before = buildertest::folderBytes(dir.path());
        const auto otherBefore = buildertest::folderBytes(other.path());
        const double stamp = model::ProjectSetupRecord.HydraulicsStamp;
        if (!c.reason) {
            EXPECT_NO_THROW(saveModificationsBeforeRun());
            // The network file's bytes changed, which shows the pipe edit was written.
            EXPECT_NE(buildertest::folderBytes(dir.path()).at("p_links.net"), before.at("p_links.net"));
            EXPECT_TRUE(base::fileExists(dir.file("p_flows.flw")));
            continue;
        }
        try {
            saveModificationsBeforeRun();
            ADD_FAILURE() << "saved";
        } catch (const base::FileError& e) {
            // The error names the offending file: the foreign network copy or the missing flow
            // file.
            EXPECT_EQ(e.path(), refused);
            EXPECT_NE(e.reason().find(c.reason), std::string::npos) << e.reason();
        }
        EXPECT_EQ(buildertest::folderBytes(dir.path()), before);
        EXPECT_EQ(buildertest::folderBytes(other.path()), otherBefore);
        EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, stamp);
        // The record is reloaded from p.cvp, undoing the arrange step's change to
        // NetworkRecordFile before the next case.
        model::ProjectSetupRecord = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    }
}

// Names the project's water and gas hydraulics files in the record and writes them, with a water
// fingerprint beside them, as small known byte strings. Their bytes can then be compared after
// copies.
class HydraulicCalculation : public MainFileCommands {
protected:
    void SetUp() override {
        MainFileCommands::SetUp();
        auto& r = model::ProjectSetupRecord;
        storeName(r.WaterHydFile, dir.file("p_hydraulics.wHy"));
        storeName(r.GasHydFile, dir.file("p_hydraulics.gHy"));
        base::writeFileAtomic(dir.file("p_hydraulics.wHy"), "water bytes");
        base::writeFileAtomic(dir.file("p_hydraulics.gHy"), "gas bytes");
        base::writeFileAtomic(dir.file("p_hydraulics.wHy.fingerprint"), "fingerprint");
    }
};

TEST_F(HydraulicCalculation, AFailureBetweenTheCopiesLeavesNoNewFileAndTheOldOnesInPlace) {
    // A failure is forced at the gas copy and then at the fingerprint copy; neither may leave any
    // run2 file behind.
    for (const char* at : {".gHy", ".fingerprint"}) {
        EXPECT_THROW(saveHydraulicCalculation(dir.file("run2"), failAt(at)), base::FileError);
        EXPECT_FALSE(base::fileExists(dir.file("run2.wHy"))) << at;
        EXPECT_FALSE(base::fileExists(dir.file("run2.gHy"))) << at;
        EXPECT_FALSE(base::fileExists(dir.file("run2.wHy.fingerprint"))) << at;
    }
    // Over an earlier save, a failure puts the earlier files back.
    ASSERT_EQ(saveHydraulicCalculation(dir.file("run2")), CacheSaveResult::Saved);
    // The source changes, so a completed save would overwrite run2.wHy with new bytes.
    base::writeFileAtomic(dir.file("p_hydraulics.wHy"), "new water bytes");
    EXPECT_THROW(saveHydraulicCalculation(dir.file("run2"), failAt(".fingerprint")), base::FileError);
    // The earlier copy's bytes are back after the failed save.
    EXPECT_EQ(base::readWholeFile(dir.file("run2.wHy")), "water bytes");
    // A missing source stops before anything is written.
    std::filesystem::remove(dir.file("p_hydraulics.gHy"));
    // The gas source is missing, and the save is expected to fail with no run3 file written.
    EXPECT_THROW(saveHydraulicCalculation(dir.file("run3")), base::FileError);
    EXPECT_FALSE(base::fileExists(dir.file("run3.wHy")));
}

TEST_F(HydraulicCalculation, WithoutAFingerprintAnEarlierOneIsNotLeftBesideTheCopies) {
    ASSERT_EQ(saveHydraulicCalculation(dir.file("run2")), CacheSaveResult::Saved);
    std::filesystem::remove(dir.file("p_hydraulics.wHy.fingerprint"));
    // With no fingerprint at the source, the second save must also remove the one the first save
    // put beside run2.
    ASSERT_EQ(saveHydraulicCalculation(dir.file("run2")), CacheSaveResult::Saved);
    EXPECT_TRUE(base::fileExists(dir.file("run2.gHy")));
    EXPECT_FALSE(base::fileExists(dir.file("run2.wHy.fingerprint")));
}

TEST_F(HydraulicCalculation, AProjectNeverRunIsRefusedNamingTheProjectAndWritesNothing) {
    // The water name is emptied on one pass and the gas name on the other; either alone makes the
    // project count as never run.
    for (const bool water : {true, false}) {
        auto& r = model::ProjectSetupRecord;
        storeName(r.WaterHydFile, water ? std::string() : dir.file("p_hydraulics.wHy"));
        storeName(r.GasHydFile, water ? dir.file("p_hydraulics.gHy") : std::string());
        try {
            saveHydraulicCalculation(dir.file("run2"));
            ADD_FAILURE() << "saved without a cache";
        } catch (const base::FileError& e) {
            // The refusal names the open project file, which must not be empty.
            EXPECT_EQ(e.path(), currentProjectFile());
            EXPECT_FALSE(e.path().empty());
            EXPECT_EQ(e.reason(), kNoHydraulicsToSaveReason);
        }
        EXPECT_FALSE(base::fileExists(dir.file("run2.wHy")));
        EXPECT_FALSE(base::fileExists(dir.file("run2.gHy")));
    }
}

TEST_F(HydraulicCalculation, APairTheProjectCannotUseIsNotLoaded) {
    base::RecordingMessageSink sink;
    // Only old.wHy exists, of one byte: refused, the project file as it was.
    base::writeFileAtomic(dir.file("old.wHy"), "x");
    const auto folder = buildertest::folderBytes(dir.path());
    // Given old.txt, the command looks for the old.wHy and old.gHy pair. An empty return means
    // nothing was loaded.
    EXPECT_EQ(loadHydraulicCalculation(dir.file("old.txt"), sink), "");
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text.rfind(std::string(kHydraulicsNotLoadedMessage) + " " + dir.file("old.wHy") + ": ", 0),
              0u)
        << sink.entries()[0].text;
    // The project's own pair has no usable cache either (its files are not one).
    EXPECT_NE(sink.entries()[0].text.find("The next run computes the hydraulics afresh."), std::string::npos);
    // Refusal leaves every file and the record's water file name as they were.
    EXPECT_EQ(buildertest::folderBytes(dir.path()), folder);
    EXPECT_EQ(model::ProjectSetupRecord.WaterHydFile.utf8(), dir.file("p_hydraulics.wHy"));
    sink.clear();

    // With no project open: a message and nothing changed.
    model::CurrentProjectRecord.ProjectFile.assign("");
    // The folder and record are snapshotted with the project file name cleared, so the check
    // covers only the load attempt.
    const auto before = buildertest::folderBytes(dir.path());
    const auto record = model::ProjectSetupRecord;
    EXPECT_EQ(loadHydraulicCalculation(dir.file("new.wHy"), sink), "");
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kNoProjectForHydraulicsMessage);
    EXPECT_EQ(buildertest::folderBytes(dir.path()), before);
    EXPECT_EQ(model::ProjectSetupRecord.WaterHydFile.utf8(), record.WaterHydFile.utf8());
}

TEST(WithExtension, ReplacesTheFileNamesExtensionOnly) {
    using base::withExtension;
    // A name with no extension gets one appended. Otherwise only the final extension of the file
    // name is replaced, and a dot in a folder name is left alone.
    EXPECT_EQ(withExtension("/a/run2", ".wHy"), "/a/run2.wHy");
    EXPECT_EQ(withExtension("/a/run2.txt", ".wHy"), "/a/run2.wHy");
    EXPECT_EQ(withExtension("/a.b/run2", ".gHy"), "/a.b/run2.gHy");
    EXPECT_EQ(withExtension("/a/run.2.wHy", ".gHy"), "/a/run.2.gHy");
}

} // namespace
} // namespace corvane::project
