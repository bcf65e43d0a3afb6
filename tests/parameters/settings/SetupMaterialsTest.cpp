// The pipe materials of a converted network: which are shown corrodible, what
// OK does to the pipes and the converted network file, and the wall loss to
// failure by material and size, from a small link file with concrete and PVC
// pipes converted by the project builder.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SettingsTestSupport.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/SortedNameList.h"
#include "project/BuilderUi.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::settings;
using namespace corvane::settingstest;
using model::ParSetRecord;
using ::testing::ElementsAre;

namespace {

const std::string kTimes = "\xC3\x97"; // the multiplication sign in UTF-8

class SetupMaterials : public ::testing::Test {
protected:
    // The project "p" with the network of concrete_pvc.txt converted and loaded:
    // C1 Concrete and C2 concrete 600 mm, C3 Concrete 1000 x 1000 mm, V1 and V2
    // PVC 300 mm, V2 with an alkalinity of 0.5 in the file.
    void SetUp() override {
        base::RecordingMessageSink quiet;
        project::StartupRestore(dir.path(), quiet);
        loadFixtureNetwork(dir, ui);
        ASSERT_EQ(model::ProjectSetupRecord.nPipes, 5u);
    }

    const model::PipeLayoutType& pipe(const char* name) const {
        for (const auto& p : model::PipeLayout)
            if (p.PipeName.str() == name) return p;
        throw std::runtime_error(std::string("no pipe ") + name);
    }

    std::vector<model::PipeLayoutType> netFile() const {
        return base::readRecordFile<model::PipeLayoutType>(model::ProjectSetupRecord.NetworkRecordFile.utf8());
    }

    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
    MainWindowRecorder mainWindow;
    base::RecordingMessageSink sink;
};

TEST_F(SetupMaterials, ShowsOneRowPerMaterialAndTheWallLossesOfTheCorrodiblePipes) {
    ASSERT_TRUE(pipe("C1").Corrodible);
    ASSERT_FALSE(pipe("V1").Corrodible);
    // Concrete and concrete are one row, spelled as the first such pipe.
    EXPECT_THAT(showPipeMaterials(), ElementsAre(MaterialRow{"Concrete", true}, MaterialRow{"PVC", false}));
    // 0.075 x 1000 x 0.6 = 45 mm; 75 mm for the 1 m pipe is capped at 50 mm.
    EXPECT_THAT(wallLossRows(), ElementsAre(WallLossRow{"Concrete_0.600" + kTimes + "0.600 m", "45"},
                                            WallLossRow{"Concrete_1.000" + kTimes + "1.000 m", "50"}));
    // The readers find the loss of every corrodible pipe by its key.
    EXPECT_EQ(wallLossToFailureOf(pipe("C2")), 45.0);
    EXPECT_EQ(wallLossToFailureOf(pipe("C3")), 50.0);
    EXPECT_EQ(wallLossToFailureOf(pipe("V1")), std::nullopt);
    EXPECT_EQ(wallLossKey(pipe("C1")), "Concrete_0.600\xD7" "0.600 m");
}

TEST_F(SetupMaterials, CheckingPvcMakesItsPipesCorrodibleAndRewritesTheNetworkFile) {
    std::vector<MaterialRow> rows = showPipeMaterials();
    ASSERT_EQ(rows.size(), 2u);
    rows[1].checked = true; // PVC
    SetupFields f = setupFieldsOf(ParSetRecord);
    f.EqAlkDefaultEdit = "0.35";
    const SetupOkOutcome out = takeSetupFields(f, rows, mainWindow, sink);
    ASSERT_EQ(out.result, SetupOkResult::Applied) << ::testing::PrintToString(texts(sink));
    EXPECT_TRUE(out.pipeFileWritten);

    for (const char* name : {"C1", "C2", "C3", "V1", "V2"}) EXPECT_TRUE(pipe(name).Corrodible) << name;
    // Without an alkalinity from the file the default just taken; V2's own value stays.
    for (const char* name : {"C1", "C2", "C3", "V1"}) EXPECT_EQ(pipe(name).EqAlk, 0.35) << name;
    EXPECT_EQ(pipe("V2").EqAlk, 0.5);
    // The converted network file holds the pipes as they are in memory.
    const auto onDisk = netFile();
    ASSERT_EQ(onDisk.size(), 5u);
    for (std::size_t i = 0; i < onDisk.size(); ++i) EXPECT_EQ(bytesOf(onDisk[i]), bytesOf(model::PipeLayout[i])) << i;
    // OK leaves the wall-loss list alone; the next opening shows the new set.
    EXPECT_EQ(wallLossRows().size(), 2u);
    EXPECT_THAT(showPipeMaterials(), ElementsAre(MaterialRow{"Concrete", true}, MaterialRow{"PVC", true}));
    // 22.5 mm rounds to even.
    EXPECT_EQ(wallLossRows().back(), (WallLossRow{"PVC_0.300" + kTimes + "0.300 m", "22"}));
}

TEST_F(SetupMaterials, UncheckingConcreteMakesAllItsSpellingsInert) {
    std::vector<MaterialRow> rows = showPipeMaterials();
    rows[0].checked = false;
    ASSERT_EQ(takeSetupFields(setupFieldsOf(ParSetRecord), rows, mainWindow, sink).result, SetupOkResult::Applied);
    for (const char* name : {"C1", "C2", "C3", "V1", "V2"}) EXPECT_FALSE(pipe(name).Corrodible) << name;
    for (const auto& p : netFile()) EXPECT_FALSE(p.Corrodible) << p.PipeName.str();
}

TEST_F(SetupMaterials, AMaterialWithCorrodibleAndInertPipesReadsAsCorrodible) {
    // C3 made inert: "Concrete=Corrodible" and "Concrete=Inert" are two rows.
    model::PipeLayout[2].Corrodible = false;
    std::vector<MaterialRow> rows = showPipeMaterials();
    ASSERT_THAT(rows, ElementsAre(MaterialRow{"Concrete", true}, MaterialRow{"Concrete", true}, MaterialRow{"PVC", false}));
    // One of the two rows unchecked: still corrodible (the first entry in sorted order wins).
    rows[1].checked = false;
    auto pipes = pipesWithCorrodibility(rows);
    EXPECT_TRUE(pipes[2].Corrodible);
    rows[0].checked = false;
    pipes = pipesWithCorrodibility(rows);
    EXPECT_FALSE(pipes[2].Corrodible);
    EXPECT_FALSE(pipes[0].Corrodible);
    // A material that no row names makes its pipes inert.
    pipes = pipesWithCorrodibility({{"PVC", true}});
    EXPECT_FALSE(pipes[0].Corrodible);
    EXPECT_TRUE(pipes[3].Corrodible);
}

TEST_F(SetupMaterials, WithoutALoadedNetworkOkLeavesPipesAndFileAlone) {
    std::vector<MaterialRow> rows = showPipeMaterials();
    rows[1].checked = true;
    model::NetworkLoaded = false;
    const std::string before = base::readWholeFile(model::ProjectSetupRecord.NetworkRecordFile.utf8());
    const SetupOkOutcome out = takeSetupFields(setupFieldsOf(ParSetRecord), rows, mainWindow, sink);
    EXPECT_EQ(out.result, SetupOkResult::Applied);
    EXPECT_FALSE(out.pipeFileWritten);
    EXPECT_FALSE(pipe("V1").Corrodible);
    EXPECT_EQ(base::readWholeFile(model::ProjectSetupRecord.NetworkRecordFile.utf8()), before);
}

TEST_F(SetupMaterials, NetworkFileThatCannotBeWrittenLeavesThePipesAsTheyWere) {
    std::vector<MaterialRow> rows = showPipeMaterials();
    rows[1].checked = true;
    // A folder where the file should be: it cannot be replaced.
    const std::string blocked = dir.file("blocked.net");
    std::filesystem::create_directories(blocked + "/inside");
    model::ProjectSetupRecord.NetworkRecordFile.assignUtf8(blocked);
    const SetupOkOutcome out = takeSetupFields(setupFieldsOf(ParSetRecord), rows, mainWindow, sink);
    EXPECT_EQ(out.result, SetupOkResult::Failed);
    EXPECT_FALSE(pipe("V1").Corrodible);
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().kind, base::MsgKind::Error);
    EXPECT_NE(sink.entries().back().text.find(blocked), std::string::npos);
    // The dialog's later step did not run.
    EXPECT_THAT(mainWindow.calls, ElementsAre("FitUnits", "applyDisplaySettings"));
}

TEST_F(SetupMaterials, FindNewWallLossesTakesBothValuesAndRefillsTheList) {
    showPipeMaterials();
    ASSERT_TRUE(findNewWallLosses("0.05", "100", sink));
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(ParSetRecord.LossToFailRatio, 0.05);
    EXPECT_EQ(ParSetRecord.LossToFailMax, 100);
    EXPECT_THAT(wallLossRows(), ElementsAre(WallLossRow{"Concrete_0.600" + kTimes + "0.600 m", "30"},
                                            WallLossRow{"Concrete_1.000" + kTimes + "1.000 m", "50"}));

    // The pipes' current flags count; a bad ratio takes 0.075 with its message.
    model::PipeLayout[3].Corrodible = true; // V1
    ASSERT_TRUE(findNewWallLosses("x", "30", sink));
    EXPECT_THAT(texts(sink), ElementsAre("Factor to multiply the pipe width with to get the pipe wall thickness that "
                                         "indicates failure must be a real number. It is set to 0.075"));
    EXPECT_EQ(ParSetRecord.LossToFailRatio, 0.075);
    EXPECT_THAT(wallLossRows(), ElementsAre(WallLossRow{"Concrete_0.600" + kTimes + "0.600 m", "30"},
                                            WallLossRow{"Concrete_1.000" + kTimes + "1.000 m", "30"},
                                            WallLossRow{"PVC_0.300" + kTimes + "0.300 m", "22"}));

    // Without a network the values are taken and no pipe is touched.
    sink.clear();
    model::NetworkLoaded = false;
    const auto pipesBefore = model::PipeLayout;
    EXPECT_FALSE(findNewWallLosses("0.1", "x", sink));
    EXPECT_EQ(ParSetRecord.LossToFailRatio, 0.1);
    EXPECT_EQ(ParSetRecord.LossToFailMax, 50);
    EXPECT_EQ(wallLossRows().size(), 3u);
    for (std::size_t i = 0; i < pipesBefore.size(); ++i) EXPECT_EQ(bytesOf(model::PipeLayout[i]), bytesOf(pipesBefore[i]));
}

TEST_F(SetupMaterials, KeysFollowTheDecimalSeparator) {
    base::setDecimalSeparator(',');
    showPipeMaterials();
    EXPECT_EQ(wallLossRows().front().key, "Concrete_0,600" + kTimes + "0,600 m");
    EXPECT_EQ(wallLossToFailureOf(pipe("C1")), 45.0);
    base::setDecimalSeparator('.');
}

// ---- The name=value lists ----

TEST(SetupMaterialLists, ValueIsThatOfTheFirstEntryInSortedOrder) {
    model::SortedNameList list;
    EXPECT_TRUE(list.add("Pvc=Inert"));
    EXPECT_TRUE(list.add("concrete=Inert"));
    EXPECT_TRUE(list.add("Concrete=Corrodible"));
    EXPECT_FALSE(list.add("CONCRETE=CORRODIBLE")); // equal without regard to case
    EXPECT_EQ(valueOf(list, "CONCRETE"), "Corrodible");
    EXPECT_EQ(valueOf(list, "pvc"), "Inert");
    EXPECT_EQ(valueOf(list, "Clay"), std::nullopt);
    EXPECT_EQ(valueOf(list, "Concret"), std::nullopt);
}

TEST(SetupMaterialLists, WallLossIsCappedAndRoundedHalfToEven) {
    EXPECT_EQ(wallLossToFailure(0.6, 0.6, 0.075, 50), 45);
    EXPECT_EQ(wallLossToFailure(1.0, 1.0, 0.075, 50), 50);
    EXPECT_EQ(wallLossToFailure(0.3, 0.3, 0.075, 50), 22);  // 22.5
    EXPECT_EQ(wallLossToFailure(0.5, 0.4, 0.075, 50), 34);  // 33.75
    EXPECT_EQ(wallLossToFailure(2.0, 1.0, 0.075, 200), 112); // 112.5
}

TEST(SetupMaterialLists, ReadersShowTheDialogOnlyWhileTheListIsMissing) {
    model::WallLossToFailureList.reset();
    int shown = 0;
    bool flagDuringCall = false;
    setSetupDialogShower([&] {
        ++shown;
        flagDuringCall = model::OpenSetupOnMaterials;
        model::WallLossToFailureList.emplace();
    });
    EXPECT_TRUE(showSetupOnMaterials());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(flagDuringCall);
    EXPECT_FALSE(model::OpenSetupOnMaterials);
    EXPECT_TRUE(showSetupOnMaterials());
    EXPECT_EQ(shown, 1);

    // A dialog that does not build the list (no network loaded).
    model::WallLossToFailureList.reset();
    setSetupDialogShower([&] { ++shown; });
    EXPECT_FALSE(showSetupOnMaterials());
    EXPECT_FALSE(model::OpenSetupOnMaterials);
    setSetupDialogShower(nullptr);
}

} // namespace
