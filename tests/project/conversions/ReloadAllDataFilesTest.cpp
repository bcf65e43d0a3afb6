// "Reload all data files" in the program: the conversions it reruns in their
// order, names restored from the record's copy, inputs whose files are gone
// passed over when nothing drops them and refused before anything changes when
// something would, a missing network file, and a conversion that fails
// half-way through, which puts the whole project back as it was before the reload.
// Also the snapshot that puts it back, on its own.
#include <algorithm>
#include <filesystem>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/ProjectSnapshot.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/ReloadAllDataFiles.h"
#include "project/conversions/SedimentConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::ProjectSetupRecord;
using project::ConversionResult;
using project::ReloadStep;

namespace {

// The network, a diurnal flow, matter, sediment and node callouts converted.
class Reload : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows.txt"), true), ConversionResult::Converted);
        ASSERT_EQ(convertMatter(copyFixture("matter/matter24.txt", "matter.txt")), ConversionResult::Converted);
        ui.fileAnswers.push_back(copyFixture("sediment/sediment.txt", "sediment.txt"));
        ASSERT_EQ(project::ConvertSedimentFile(ui, false), ConversionResult::Converted);
        ui.fileAnswers.push_back(copyFixture("callouts/nodes.txt", "labels.txt"));
        ASSERT_EQ(project::ConvertCalloutFile(ui, project::CalloutKind::Node, false), ConversionResult::Converted);
        ui.sink.clear();
        ui.fileRequests.clear();
    }
    project::ReloadOutcome reload() { return project::ReloadAllDataFiles(ui, ProjectSetupRecord.FlowVariation); }
    // The end of the flow conversion: the fixture's flow file names one node (5 m3/h) that is not in the network.
    std::string leftOutLine() const {
        return "1 line of the flow file names a node that is not in the network. Their mean flow of 1.39 L/s (of "
               "9.50 L/s in the file) is disregarded. The lines are listed in the information log " +
               dir.file("p_flows.pf1") + ".";
    }
    static std::vector<std::string> converted(const project::ReloadOutcome& o) {
        std::vector<std::string> names;
        for (const ReloadStep s : o.converted) names.emplace_back(project::reloadStepName(s));
        return names;
    }
};

TEST_F(Reload, RerunsEveryConversionWithoutADialog) {
    const auto before = buildertest::folderBytes(dir.path());
    const project::ReloadOutcome o = reload();
    EXPECT_EQ(o.result, ConversionResult::Converted);
    EXPECT_EQ(converted(o), (std::vector<std::string>{"network", "flow", "matter", "sediment", "node callout"}));
    EXPECT_TRUE(ui.fileRequests.empty());
    // The messages are the flow fixture's row of a node that is not in the
    // network, the count of the matter fixture's logged rows and the callout
    // fixture's bad colour; the names are all back.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{leftOutLine(),
                                        "Of the 18 rows of the matter file, 1 row names a node at which no pipe of the "
                                        "network starts (listed in the information log " +
                                            dir.file("p_flows.pf1") + ") and 1 row holds values that are no numbers "
                                            "(listed in the problem log " + dir.file("p_flows.pf2") +
                                            "). Their data are disregarded.",
                                        std::string(project::kCalloutColourMessage)}));
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.MatterFileName.utf8(), dir.file("matter.txt"));
    EXPECT_EQ(r.SedimentFileName.utf8(), dir.file("sediment.txt"));
    EXPECT_EQ(r.NodeCalloutFileName.utf8(), dir.file("labels.txt"));
    EXPECT_TRUE(r.FlowVariation);
    EXPECT_EQ(r.nSedShapes, 4u);
    EXPECT_EQ(r.nNodeCallouts, 4u);
    // The record files are those of the conversions one by one, and no kept copy is left behind.
    const auto after = buildertest::folderBytes(dir.path());
    for (const auto& [name, bytes] : before) {
        const std::string ext = std::filesystem::path(name).extension().string();
        if (ext == ".pn1" || ext == ".pn2" || ext == ".pf1" || ext == ".pf2") continue;
        ASSERT_TRUE(after.count(name)) << name;
        EXPECT_EQ(after.at(name), bytes) << name;
    }
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(Reload, AConversionThatFailsPutsTheWholeProjectBack) {
    // The matter file now has a step time that is no number: the network and
    // the flow are converted again before the matter conversion refuses it.
    write("matter.txt", {"Node\tComponent\tUnit\tAverage\t0\tx1", "N1\tcod\tg/m3\t1\t1\t1"});
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string par = buildertest::bytesOf(model::ParSetRecord);
    const std::string pipes = bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout));
    const std::string callouts = bytesOfAll(std::span<const model::NodeCalloutsType>(model::NodeCallouts));
    const bool networkLoaded = model::NetworkLoaded;
    const bool flowLoaded = model::FlowLoaded;

    const project::ReloadOutcome o = reload();
    EXPECT_EQ(o.result, ConversionResult::Failed);
    EXPECT_EQ(o.failed, std::optional<ReloadStep>(ReloadStep::Matter));
    EXPECT_EQ(converted(o), (std::vector<std::string>{"network", "flow"}));
    EXPECT_EQ(messages(), (std::vector<std::string>{leftOutLine(), std::string(project::kMatterStepTimeMessage),
                                                    project::reloadStoppedMessage(ReloadStep::Matter)}));
    // On disk and in memory, the project is as it was before the reload.
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(buildertest::bytesOf(model::ParSetRecord), par);
    EXPECT_EQ(bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)), pipes);
    EXPECT_EQ(bytesOfAll(std::span<const model::NodeCalloutsType>(model::NodeCallouts)), callouts);
    EXPECT_EQ(model::NetworkLoaded, networkLoaded);
    EXPECT_EQ(model::FlowLoaded, flowLoaded);
    EXPECT_EQ(ui.flowVariation, std::optional<bool>(true));
}

TEST_F(Reload, WithoutItsNetworkFileTheOthersRunOnTheConvertedNetwork) {
    const std::string net = base::readWholeFile(dir.file("p_links.net"));
    std::filesystem::remove(dir.file("links.txt"));
    const project::ReloadOutcome o = reload();
    EXPECT_EQ(o.result, ConversionResult::Converted);
    EXPECT_EQ(converted(o), (std::vector<std::string>{"flow", "matter", "sediment", "node callout"}));
    EXPECT_EQ(ProjectSetupRecord.NetworkFileName.utf8(), dir.file("links.txt"));
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), net);
}

TEST_F(Reload, AnInputWhoseFileIsGoneIsPassedOverWhenNoConversionDropsIt) {
    // Without the network file the network is not converted again, and the
    // flow conversion keeps the sediment beds and the callouts: their files
    // may be gone.
    const std::string net = base::readWholeFile(dir.file("p_links.net"));
    for (const char* gone : {"links.txt", "sediment.txt", "labels.txt"}) std::filesystem::remove(dir.file(gone));
    const project::ReloadOutcome o = reload();
    EXPECT_EQ(o.result, ConversionResult::Converted);
    EXPECT_EQ(converted(o), (std::vector<std::string>{"flow", "matter"}));
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), net);
    // The beds and the callouts stay, and so do the names, on disk too.
    EXPECT_EQ(ProjectSetupRecord.nSedShapes, 4u);
    EXPECT_EQ(ProjectSetupRecord.nNodeCallouts, 4u);
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(stored.SedimentFileName.utf8(), dir.file("sediment.txt"));
    EXPECT_EQ(stored.NodeCalloutFileName.utf8(), dir.file("labels.txt"));
    EXPECT_EQ(stored.nSedShapes, 4u);
}

// An input whose file is gone while a conversion before it would drop what
// was converted from it (the network conversion drops every input, the flow
// conversion those on the time axis): the reload does not start, names the
// missing files, and the project stays as it was, on disk and in memory.
struct MissingInput {
    const char* name;
    std::vector<const char*> gone;       // text files removed
    std::vector<const char*> named;      // the missing files the message names
    ReloadStep first;                    // the first of them
};

TEST_F(Reload, AMissingInputThatWouldBeDroppedStopsTheReloadBeforeItStarts) {
    const MissingInput cases[] = {
        {"the flow under a network converted again", {"flows.txt"}, {"flows.txt"}, ReloadStep::Flow},
        {"the sediment under a network converted again", {"sediment.txt"}, {"sediment.txt"}, ReloadStep::Sediment},
        {"the matter under a flow converted again", {"links.txt", "matter.txt"}, {"matter.txt"}, ReloadStep::Matter},
        {"flow and callouts under a network converted again",
         {"flows.txt", "labels.txt"},
         {"flows.txt", "labels.txt"},
         ReloadStep::Flow},
    };
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string pipes = bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout));
    for (const MissingInput& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* gone : c.gone) std::filesystem::remove(dir.file(gone));
        ui.sink.clear();
        const project::ReloadOutcome o = reload();
        EXPECT_EQ(o.result, ConversionResult::Failed);
        EXPECT_EQ(o.failed, std::optional<ReloadStep>(c.first));
        EXPECT_TRUE(o.converted.empty());
        ASSERT_EQ(messages().size(), 1u);
        for (const char* named : c.named)
            EXPECT_NE(messages()[0].find(dir.file(named)), std::string::npos) << messages()[0];
        EXPECT_NE(messages()[0].find("The project is as it was."), std::string::npos) << messages()[0];
        // Nothing changed: the files but the removed ones, the record and the network in memory.
        auto expected = files;
        for (const char* gone : c.gone) expected.erase(gone);
        expectSameFiles(expected, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::folderBytes(dir.path()).size(), expected.size());
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        EXPECT_EQ(bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)), pipes);
        for (const char* gone : c.gone) base::writeFileAtomic(dir.file(gone), files.at(gone));
    }
}

TEST_F(Reload, TheFlowConversionTakesTheBoxAndTheLaterOnesTheProject) {
    // "Run flow variations" unticked: the flow is converted as an average, and
    // the matter file of 24 steps is read against one step without a warning.
    const project::ReloadOutcome o = project::ReloadAllDataFiles(ui, false);
    EXPECT_EQ(o.result, ConversionResult::Converted);
    EXPECT_FALSE(ProjectSetupRecord.FlowVariation);
    EXPECT_EQ(ProjectSetupRecord.nSteps, 1u);
    for (const std::string& m : messages()) EXPECT_NE(m, std::string(project::kFlowVariationNotReloadedMessage));
}

TEST(ReloadCommand, NothingWithoutAProject) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    EXPECT_EQ(project::ReloadAllDataFiles(ui, false).result, ConversionResult::NotStarted);
    EXPECT_TRUE(ui.messageTexts().empty());
}

// ---- The snapshot -------------------------------------------------------------------

TEST(ProjectSnapshot, PutsBackWhatCommandsChangedAndDropsWhatTheyAdded) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
    auto& r = ProjectSetupRecord;
    project::storeName(r.NetworkFileName, dir.file("links.txt"));
    project::storeName(r.NetworkRecordFile, dir.file("p_links.net"));
    project::storeName(r.NodeFixedRecordFile, dir.file("p_links.nof"));
    base::writeFileAtomic(dir.file("p_links.net"), "pipes");
    base::writeFileAtomic(dir.file("p_links.nof"), "nodes");
    base::writeFileAtomic(dir.file("unrelated.txt"), "mine");
    project::writeProjectFile();
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(r);

    {
        project::ProjectSnapshot snapshot(dir.file("p.cvp"));
        // A file replaced, one deleted, one the naming rule gives created, the record changed.
        base::writeFileAtomic(dir.file("p_links.net"), "other pipes");
        std::filesystem::remove(dir.file("p_links.nof"));
        base::writeFileAtomic(dir.file("p_links.ord"), "order");
        r.nPipes = 99;
        project::writeProjectFile();
        model::PipeLayout.resize(3);
        EXPECT_TRUE(snapshot.restore().empty());
    }
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(r), record);
    EXPECT_TRUE(model::PipeLayout.empty());

    {
        project::ProjectSnapshot snapshot(dir.file("p.cvp"));
        base::writeFileAtomic(dir.file("p_links.net"), "kept pipes");
        snapshot.keep();
    }
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), "kept pipes");
    EXPECT_EQ(buildertest::folderBytes(dir.path()).size(), files.size()); // no kept copy left
}

TEST(ProjectSnapshot, WatchesTheFilesTheNamingRuleGives) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
    auto& r = ProjectSetupRecord;
    project::storeName(r.NetworkFileName, dir.file("links.txt"));
    project::storeName(r.FlowFileName, dir.file("flows.txt"));
    project::storeName(r.NodeCalloutFileName, dir.file("labels.txt"));
    project::storeName(r.DosingFileName, dir.file("dose.txt"));
    const project::ProjectSnapshot snapshot(dir.file("p.cvp"));
    const auto watched = snapshot.watchedFiles();
    const auto has = [&](const std::string& name) {
        return std::find(watched.begin(), watched.end(), dir.file(name)) != watched.end();
    };
    for (const char* name : {"p.cvp", "p.par", "p_links.net", "p_links.nov", "p_links.ssh", "p_links.pn1",
                             "p_flows.flw", "p_flows.pf2", "p_GasFlow.pix", "p_NodeCalloutslabels.cal",
                             "p_dose.dos", "p_DefaultDosing.dos", "p_AutoDoseCal.adc", "p_hydraulics.wHy"})
        EXPECT_TRUE(has(name)) << name;
    EXPECT_FALSE(has("p_xyCallouts.cal")); // no x,y callout file is named
}

} // namespace
