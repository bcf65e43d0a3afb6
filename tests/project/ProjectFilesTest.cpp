// The names of a project's record files, their deletion, and the loaders:
// what they read, and how a missing, short or damaged file is refused without
// a half-read model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <filesystem>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetRecord.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::buildertest;
using model::ProjectSetupRecord;

namespace {

// ---- Names ------------------------------------------------------------------------

TEST(RecordFileNames, FollowTheNamingRule) {
    struct Case {
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        // The project City.cvp with the network text file links.txt in /in.
        {project::recordFileName("/in/links.txt", "/projects/City.cvp", ".nof"), "/in/City_links.nof"},
        {project::recordFileName("/in/links.txt", "/projects/City.cvp", ".net"), "/in/City_links.net"},
        // Only the last extension is replaced; a dot in a folder name is no extension.
        {project::recordFileName("/in/net.v2/links.2024.txt", "City.cvp", ".ord"), "/in/net.v2/City_links.2024.ord"},
        {project::recordFileName("/in.d/links", "/p/City.cvp", ".prb"), "/in.d/City_links.prb"},
        // A text file named without a folder gives a name without one.
        {project::recordFileName("links.txt", "/p/City.cvp", ".pma"), "City_links.pma"},
        // The flow logs rebuilt by the flow loader equal those of the flow conversion.
        {project::flowLogFileName(project::recordFileName("/in/flows.txt", "/p/City.cvp", ".flw"), ".pf1"),
         "/in/City_flows.pf1"},
        {project::flowLogFileName("/in/City_flows.flw", ".pf2"), "/in/City_flows.pf2"},
        {project::networkFolderFileName("/in/links.txt", "/p/City.cvp", project::kAutoDoseCalSuffix),
         "/in/City_AutoDoseCal.adc"},
        {project::networkFolderFileName("/in/links.txt", "/p/City.cvp", project::kAutoCalibrationSuffix),
         "/in/City_AutoCalibration.aca"},
        {project::gasFlowFileName("/p/City.cvp"), "/p/City_GasFlow.pix"},
        {project::hydraulicsCacheFileName("/p/City.cvp", project::kWaterHydraulicsSuffix), "/p/City_hydraulics.wHy"},
        {project::hydraulicsCacheFileName("/p/City.cvp", project::kGasHydraulicsSuffix), "/p/City_hydraulics.gHy"},
        {project::calloutRecordFileName("/c/labels.txt", "/in/links.txt", "/p/City.cvp", "_xyCallouts"),
         "/in/City_xyCalloutslabels.cal"},
        {project::calloutRecordFileName("/c/gas.txt", "/in/links.txt", "/p/City.cvp", "_GasEqCallouts"),
         "/in/City_GasEqCalloutsgas.cal"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(RecordFileNames, TwoProjectsOnTheSameTextFilesGetDifferentFiles) {
    for (const char* ext : {".net", ".nof", ".ord", ".prb", ".pn1"})
        EXPECT_NE(project::recordFileName("/in/links.txt", "/p/A.cvp", ext),
                  project::recordFileName("/in/links.txt", "/p/B.cvp", ext));
}

// ---- Deleting the converted files ----------------------------------------------------

TEST(ConvertedFiles, OnlyTheNamesOfTheNamingRuleAreDeleted) {
    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
    model::ProjectSetupRecordT r{};
    r.NetworkFileName.assign(dir.file("links.txt"));
    r.FlowFileName.assign(dir.file("flows.txt"));
    r.DosingFileName.assign(dir.file("dose.txt"));
    r.XYCalloutFileName.assign(dir.file("xy.txt"));
    const auto own = [&](base::ShortStr<255>& field, const std::string& path) {
        field.assign(path);
        base::writeFileAtomic(path, "x");
    };
    const std::string net = dir.file("links.txt"), flow = dir.file("flows.txt");
    own(r.NetworkRecordFile, project::recordFileName(net, project, ".net"));
    own(r.NodeVariedRecordFile, project::recordFileName(net, project, ".nov"));
    own(r.FlowRecordFile, project::recordFileName(flow, project, ".flw"));
    own(r.FlowInfoLogFile, project::flowLogFileName(r.FlowRecordFile.utf8(), ".pf1"));
    own(r.GasFlowRecordFile, project::gasFlowFileName(project));
    own(r.DosingPlanFile, dir.file("p_DefaultDosing.dos"));
    own(r.XYCalloutRecordFile, project::calloutRecordFileName(dir.file("xy.txt"), net, project, "_xyCallouts"));
    own(r.WaterHydFile, project::hydraulicsCacheFileName(project, project::kWaterHydraulicsSuffix));
    const std::vector<std::string> deletable = project::convertedFileNames(r);
    // Names that point elsewhere: another project's file, a user's document,
    // a record file of the right kind in a folder the project does not use.
    own(r.NodeFixedRecordFile, dir.file("q_links.nof"));
    own(r.NetworkInfoLogFile, dir.file("thesis.docx"));
    std::filesystem::create_directory(dir.file("other"));
    own(r.CalcOrderFile, dir.file("other/p_links.ord"));
    own(r.ParFileName, dir.file("p.par"));

    EXPECT_EQ(project::ownConvertedFileNames(r, project), deletable);
    EXPECT_TRUE(project::deleteConvertedFiles(r, project).empty());
    for (const std::string& f : deletable) EXPECT_FALSE(base::fileExists(f)) << f;
    for (const char* kept : {"q_links.nof", "thesis.docx", "other/p_links.ord", "p.par"})
        EXPECT_TRUE(base::fileExists(dir.file(kept))) << kept;
}

// ---- Loaders ---------------------------------------------------------------------------

const std::string kLinks =
    "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
    "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
    "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n"
    "A\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t10.00\t9.75\t0\t0\t50\t0\r\n"
    "B\tN2\tN3\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t9.75\t9.50\t50\t0\t100\t0\r\n"
    "C\tN3\tN4\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t9.50\t9.25\t100\t0\t150\t0\r\n";

class Loaders : public ::testing::Test {
protected:
    void SetUp() override {
        startIn(dir.path());
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        base::writeFileAtomic(dir.file("links.txt"), kLinks);
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ASSERT_EQ(ProjectSetupRecord.nPipes, 3u);
        ASSERT_EQ(ProjectSetupRecord.nNodes, 4u);
        model::RunAborted = false;
    }

    // Cuts a file by `bytes` at its end.
    static void shorten(const std::string& path, std::size_t bytes) {
        std::string data = base::readWholeFile(path);
        data.resize(data.size() - bytes);
        base::writeFileAtomic(path, data);
    }

    // A converted flow: the start states given and nPipes inflow records.
    void writeFlow(const std::vector<model::VarParCstartType>& states) {
        project::storeName(ProjectSetupRecord.FlowRecordFile, dir.file("p_flows.flw"));
        project::storeName(ProjectSetupRecord.PipeVarRecordFile, dir.file("p_flows.pvf"));
        base::writeRecordFile<model::VarParCstartType>(dir.file("p_flows.flw"), states);
        std::vector<model::PipeVarType> pipeVar(ProjectSetupRecord.nPipes);
        pipeVar[1].SFLoaded = true;
        base::writeRecordFile<model::PipeVarType>(dir.file("p_flows.pvf"), pipeVar);
    }

    static model::VarParCstartType state(std::uint32_t i, std::uint32_t j, double qw) {
        model::VarParCstartType s{};
        s.i = i;
        s.j = j;
        s.Qw = qw;
        s.time = 3600.0 * j;
        return s;
    }

    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
};

TEST_F(Loaders, ABrokenNetworkFileLeavesTheNetworkAndStopsTheRun) {
    ASSERT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    const auto pipes = model::PipeLayout;
    const auto& r = ProjectSetupRecord;
    struct Case {
        const char* name;
        std::string path;
        std::size_t cut;
    };
    const Case cases[] = {
        {".net one byte short", r.NetworkRecordFile.utf8(), 1},
        {".ord one entry short", r.CalcOrderFile.utf8(), 4},
        {".prb one row short", r.CheckCodeFile.utf8(), 60},
    };
    for (const bool loadedBefore : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (loadedBefore ? ", loaded before" : ", not loaded before"));
            const std::string intact = base::readWholeFile(c.path);
            shorten(c.path, c.cut);
            model::NetworkLoaded = loadedBefore;
            model::RunAborted = false;
            sink.clear();
            EXPECT_FALSE(project::Loadconvertednetwork(sink, loaderUi));
            ASSERT_EQ(sink.entries().size(), 1u);
            EXPECT_EQ(sink.entries()[0].text.rfind(project::kNetworkReadMessage, 0), 0u);
            EXPECT_TRUE(project::InputReadFailed);
            EXPECT_TRUE(model::RunAborted);
            EXPECT_EQ(model::NetworkLoaded, loadedBefore);
            ASSERT_EQ(model::PipeLayout.size(), pipes.size());
            for (std::size_t i = 0; i < pipes.size(); ++i) EXPECT_EQ(bytesOf(model::PipeLayout[i]), bytesOf(pipes[i]));

            // The flow loader does not go on with a network that did not load.
            if (!loadedBefore) {
                writeFlow({state(0, 0, 0.01)});
                sink.clear();
                EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
                EXPECT_FALSE(model::FlowLoaded);
                ASSERT_EQ(sink.entries().size(), 1u); // the network's message only
                EXPECT_EQ(sink.entries()[0].text.rfind(project::kNetworkReadMessage, 0), 0u);
            }
            base::writeFileAtomic(c.path, intact);
        }
    }
    // A missing file is refused the same way instead of ending the caller.
    std::filesystem::remove(r.NetworkRecordFile.utf8());
    sink.clear();
    EXPECT_FALSE(project::Loadconvertednetwork(sink, loaderUi));
    EXPECT_EQ(sink.entries().size(), 1u);
}

// A project record whose counts size arrays beyond any memory (a damaged
// file with nSteps = 0xFFFFFFFF ended the loaders with a bare
// "std::bad_alloc") is refused by both loaders before anything is sized,
// naming the counts and the project file; the network in memory stays.
TEST_F(Loaders, CountsBeyondThisComputersMemoryAreRefusedNamingThem) {
    ASSERT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    const auto pipes = model::PipeLayout;
    const std::string projectFile = model::CurrentProjectRecord.ProjectFile.utf8();
    const auto& r = ProjectSetupRecord;
    const std::uint32_t steps = r.nSteps;
    for (const std::uint32_t absurd : {0xFFFFFFFFu, 0x7FFFFFFFu}) {
        SCOPED_TRACE(absurd);
        ProjectSetupRecord.nSteps = absurd;
        sink.clear();
        model::RunAborted = false;
        EXPECT_FALSE(project::Loadconvertednetwork(sink, loaderUi));
        ASSERT_EQ(sink.entries().size(), 1u);
        const std::string& text = sink.entries()[0].text;
        EXPECT_EQ(text.rfind(project::kNetworkReadMessage, 0), 0u) << text;
        EXPECT_NE(text.find("The project file " + projectFile + " gives nSteps = " + std::to_string(absurd) +
                            " time steps for nPipes = 3 pipes and nNodes = 4 nodes: their arrays would need "),
                  std::string::npos)
            << text;
        EXPECT_EQ(text.find("bad_alloc"), std::string::npos);
        EXPECT_TRUE(model::RunAborted);
        ASSERT_EQ(model::PipeLayout.size(), pipes.size());
        // The flow loader refuses it too, with the network loaded.
        writeFlow({state(0, 0, 0.01)});
        sink.clear();
        EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_NE(sink.entries()[0].text.find("gives nSteps = " + std::to_string(absurd)), std::string::npos);
    }
    ProjectSetupRecord.nSteps = steps;
    sink.clear();
    EXPECT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    EXPECT_TRUE(sink.entries().empty());
}

TEST(ProjectSize, TheArraysOfTheCountsMustFitTheMemory) {
    model::ProjectSetupRecordT r{};
    r.nPipes = 1000;
    r.nNodes = 1000;
    r.nSteps = 96;
    // 1000 pipes x 97 columns x 1688 bytes + 1000 nodes x 96 steps x 784 bytes = 239 MB.
    EXPECT_EQ(project::projectSizeRefusal(r, "a.cvp", 1'000'000'000), "");
    EXPECT_EQ(project::projectSizeRefusal(r, "a.cvp", 239'000'000), "");
    EXPECT_EQ(project::projectSizeRefusal(r, "a.cvp", 100'000'000),
              "The project file a.cvp gives nSteps = 96 time steps for nPipes = 1000 pipes and nNodes = 1000 nodes: "
              "their arrays would need 0.2 GB, more than the 0.1 GB of memory of this computer. The project file is "
              "damaged or was not written by this program; convert the network and the flow file again.");
    r.nSteps = 0xFFFFFFFFu;
    EXPECT_NE(project::projectSizeRefusal(r, "a.cvp", 64ull << 30).find("would need 10617159.2 GB"), std::string::npos);
    r.nPipes = 0xFFFFFFFFu;
    r.nNodes = 0xFFFFFFFFu;
    EXPECT_NE(project::projectSizeRefusal(r, "a.cvp"), ""); // no computer holds these
}

TEST_F(Loaders, ANetworkFileNamingNodesOutsideTheProjectIsRefused) {
    auto pipes = base::readRecordFile<model::PipeLayoutType>(ProjectSetupRecord.NetworkRecordFile.utf8());
    pipes[2].DwNodeIDno = static_cast<std::int32_t>(ProjectSetupRecord.nNodes); // one past the last node
    base::writeRecordFile<model::PipeLayoutType>(ProjectSetupRecord.NetworkRecordFile.utf8(), pipes);
    EXPECT_FALSE(project::Loadconvertednetwork(sink, loaderUi));
    EXPECT_TRUE(model::RunAborted);
}

TEST_F(Loaders, TheNetworkLoaderSetsTheOrderedPartOfTheOrder) {
    // An order whose last slot is not taken, as a circular flow leaves it.
    std::vector<std::uint32_t> order = {0, 1, 0xFFFFFFFFu};
    base::writeRecordFile<std::uint32_t>(ProjectSetupRecord.CalcOrderFile.utf8(), order);
    ASSERT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    EXPECT_EQ(model::CalcOrder, order);
    EXPECT_EQ(model::orderedPipeCount, 2u);
    EXPECT_TRUE(model::NetworkLoaded);
    EXPECT_FALSE(project::InputReadFailed);
    // The project file holds the record again.
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), bytesOf(ProjectSetupRecord));
}

TEST_F(Loaders, TheFlowLoaderPutsEachStateInItsSlot) {
    struct Case {
        const char* name;
        std::vector<model::VarParCstartType> states;
        std::uint32_t steps;     // nSteps afterwards
        std::size_t rows;        // rows of the state arrays
        std::size_t columns;     // entries per row
        bool flowVariation;
    };
    const Case cases[] = {
        {"empty", {}, 1, 3, 2, false},
        {"within the axis", {state(0, 0, 0.01), state(2, 1, 0.02)}, 1, 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSetupRecord.nSteps = 1;
        ProjectSetupRecord.FlowVariation = false;
        model::FlowLoaded = false;
        writeFlow(c.states);
        ui.flowVariation.reset();
        sink.clear();
        ASSERT_TRUE(project::Loadconvertedflow(sink, ui));
        EXPECT_TRUE(sink.entries().empty());
        EXPECT_TRUE(model::FlowLoaded);
        EXPECT_EQ(ProjectSetupRecord.nSteps, c.steps);
        EXPECT_EQ(static_cast<bool>(ProjectSetupRecord.FlowVariation), c.flowVariation);
        EXPECT_EQ(ui.flowVariation, std::optional<bool>(c.flowVariation));
        ASSERT_EQ(model::VarParCstart.size(), c.rows);
        for (const auto* a : {&model::VarParCstart}) ASSERT_EQ((*a)[0].size(), c.columns);
        EXPECT_EQ(model::VarParEnd.size(), c.rows);
        EXPECT_EQ(model::VarParCstartPlot.columns(), c.columns);
        // Every slot holds its state or is all zero.
        for (std::size_t i = 0; i < c.rows; ++i)
            for (std::size_t j = 0; j < c.columns; ++j) {
                model::VarParCstartType expected{};
                for (const auto& s : c.states)
                    if (s.i == i && s.j == j) expected = s;
                EXPECT_EQ(bytesOf(model::VarParCstart[i][j]), bytesOf(expected)) << i << "," << j;
            }
        EXPECT_TRUE(model::PipeVar[1].SFLoaded);
        EXPECT_EQ(ProjectSetupRecord.FlowInfoLogFile.utf8(), dir.file("p_flows.pf1"));
        EXPECT_EQ(ProjectSetupRecord.FlowProblemLogFile.utf8(), dir.file("p_flows.pf2"));
    }
}

// A project whose flow was never converted names no flow files: the loader
// says so, instead of a changed format of a file without a name.
TEST_F(Loaders, AProjectWithoutConvertedFlowIsToldSo) {
    ProjectSetupRecord.FlowRecordFile.assignUtf8("");
    ProjectSetupRecord.PipeVarRecordFile.assignUtf8("");
    model::FlowLoaded = true;
    model::RunAborted = false;
    sink.clear();
    EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, project::kNoConvertedFlowMessage);
    EXPECT_FALSE(model::FlowLoaded);
    EXPECT_TRUE(model::RunAborted);
}

TEST_F(Loaders, AFlowFileOfAnotherFormatIsRefused) {
    struct Case {
        const char* name;
        std::vector<model::VarParCstartType> states;
        bool shortPvf;
    };
    const Case cases[] = {
        {"pipe index at the pipe count", {state(0, 0, 0.01), state(3, 0, 0.02)}, false},
        {"pipe index far out", {state(1000000, 1, 0.02)}, false},
        // A step beyond the project's time axis would size the arrays from
        // the file; the largest index a record can hold would exhaust memory.
        {"step index beyond the axis", {state(1, 0, 0.03), state(2, 5, 0.04)}, false},
        {"step index far out", {state(1, 4000000000u, 0.04)}, false},
        {"short .pvf", {state(0, 0, 0.01)}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSetupRecord.nSteps = 1;
        writeFlow(c.states);
        if (c.shortPvf) shorten(dir.file("p_flows.pvf"), 1);
        const std::string recordBefore = bytesOf(ProjectSetupRecord);
        model::FlowLoaded = true;
        model::RunAborted = false;
        sink.clear();
        EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text.rfind(project::kFlowReadMessage, 0), 0u);
        EXPECT_FALSE(model::FlowLoaded);
        EXPECT_TRUE(model::RunAborted);
        EXPECT_EQ(bytesOf(ProjectSetupRecord), recordBefore);
    }
}

// A start-state file is checked by what it holds: every slot of the 3 pipes
// and 2 slots written (as the writers write a flow with matter), with its
// second half zeroed or an entry doubled, is refused with the file's name and
// the damage; the file as written, a sparse file and a file of fewer whole
// entries load. Whatever the gap bytes of the project record hold (a count
// an earlier build kept there), they decide nothing.
TEST_F(Loaders, AStartStateFileHoldingASlotTwiceIsRefused) {
    std::vector<model::VarParCstartType> whole;
    for (std::uint32_t i = 0; i < 3; ++i)
        for (std::uint32_t j = 0; j < 2; ++j) whole.push_back(state(i, j, 0.01 * (i + 1) + 0.001 * j));
    std::vector<model::VarParCstartType> zeroedHalf = whole;
    for (std::size_t k = whole.size() / 2; k < whole.size(); ++k) zeroedHalf[k] = model::VarParCstartType{};
    std::vector<model::VarParCstartType> doubled = whole;
    doubled[4] = whole[1];
    struct Case {
        const char* name;
        std::vector<model::VarParCstartType> states;
        const char* damage; // in the message; nullptr: the file loads
    };
    const Case cases[] = {
        {"as written", whole, nullptr},
        {"fewer whole entries", {whole.begin(), whole.begin() + 4}, nullptr},
        {"no entries", {}, nullptr},
        {"sparse", {state(0, 0, 0.01), state(2, 1, 0.02)}, nullptr},
        {"second half zeroed", zeroedHalf, "record 3: pipe index 0, step index 0 is held a second time (first in record 0)"},
        {"an entry doubled", doubled, "record 4: pipe index 0, step index 1 is held a second time (first in record 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSetupRecord.nSteps = 1;
        // The gap after PipeAgeGiven as a build that kept a count there left it.
        ProjectSetupRecord.m_gap11673 = {1, 2, 3, 48, 0, 0, 0};
        writeFlow(c.states);
        model::FlowLoaded = false;
        model::RunAborted = false;
        sink.clear();
        if (c.damage == nullptr) {
            EXPECT_TRUE(project::Loadconvertedflow(sink, loaderUi));
            EXPECT_TRUE(sink.entries().empty());
            for (const auto& s : c.states) EXPECT_EQ(bytesOf(model::VarParCstart[s.i][s.j]), bytesOf(s));
            continue;
        }
        const std::string recordBefore = bytesOf(ProjectSetupRecord);
        EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
        ASSERT_EQ(sink.entries().size(), 1u);
        const std::string& text = sink.entries()[0].text;
        EXPECT_EQ(text.rfind(project::kFlowReadMessage, 0), 0u) << text;
        EXPECT_NE(text.find(dir.file("p_flows.flw")), std::string::npos) << text;
        EXPECT_NE(text.find(c.damage), std::string::npos) << text;
        EXPECT_FALSE(model::FlowLoaded);
        EXPECT_TRUE(model::RunAborted);
        EXPECT_EQ(bytesOf(ProjectSetupRecord), recordBefore);
    }
    ProjectSetupRecord.m_gap11673 = {};
}

// The gaps of the project record's layout carry no value: a project file
// whose gap bytes are not 0 is read as one whose gaps are, and written back
// with zeros there.
TEST(ProjectRecordFile, GapBytesAreReadAsNothing) {
    corvane::testing::TempDir dir;
    model::ProjectSetupRecordT written{};
    written.nPipes = 7;
    written.nSteps = 24;
    written.m_gap10510 = {0xAA, 0xBB};
    written.m_gap10527 = {0xCC};
    written.m_gap11673 = {1, 2, 3, 48, 0, 0, 0};
    base::writeSingleRecord(dir.file("p.cvp"), written);
    const model::ProjectSetupRecordT read = project::readProjectFile(dir.file("p.cvp"));
    model::ProjectSetupRecordT expected = written;
    expected.m_gap10510 = {};
    expected.m_gap10527 = {};
    expected.m_gap11673 = {};
    EXPECT_EQ(bytesOf(read), bytesOf(expected));
}

TEST_F(Loaders, WithoutANetworkNamedNoFlowIsLoaded) {
    ProjectSetupRecord.NetworkRecordFile.assign("");
    model::NetworkLoaded = false;
    EXPECT_FALSE(project::Loadconvertedflow(sink, loaderUi));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, project::kNoNetworkForFlowMessage);
    EXPECT_FALSE(model::FlowLoaded);
}

TEST_F(Loaders, NodeFilesOfAnotherSizeAreRefusedWithTheirOwnMessage) {
    project::storeName(ProjectSetupRecord.NodeVariedRecordFile, dir.file("p_links.nov"));
    ProjectSetupRecord.nSteps = 2;
    std::vector<model::NodeVariedType> states(ProjectSetupRecord.nNodes * 2);
    for (std::size_t k = 0; k < states.size(); ++k) states[k].SF = static_cast<double>(k);
    base::writeRecordFile<model::NodeVariedType>(dir.file("p_links.nov"), states);

    struct Case {
        const char* name;
        bool (*load)(base::MessageSink&, project::LoaderUi&);
        std::string path;
        std::string_view message;
    };
    const Case cases[] = {
        {"nodes", project::LoadNodeFixedFile, ProjectSetupRecord.NodeFixedRecordFile.utf8(),
         project::kNodeFixedReadMessage},
        {"node states", project::LoadNodeVariedFile, dir.file("p_links.nov"), project::kNodeVariedReadMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::RunAborted = false;
        sink.clear();
        ASSERT_TRUE(c.load(sink, loaderUi));
        EXPECT_TRUE(sink.entries().empty());
        const std::string intact = base::readWholeFile(c.path);
        for (const std::string& damaged : {intact.substr(0, intact.size() - 1), intact + intact.substr(0, 336 * 4)}) {
            base::writeFileAtomic(c.path, damaged);
            sink.clear();
            ui.busy = true;
            EXPECT_FALSE(c.load(sink, ui));
            ASSERT_EQ(sink.entries().size(), 1u);
            EXPECT_EQ(sink.entries()[0].text.rfind(c.message, 0), 0u);
            EXPECT_TRUE(model::RunAborted);
            EXPECT_FALSE(ui.busy); // the normal cursor is back
        }
        base::writeFileAtomic(c.path, intact);
    }
    // The node states stand node by node, each node's steps in order.
    ASSERT_TRUE(project::LoadNodeVariedFile(sink, loaderUi));
    ASSERT_EQ(model::NodeVaried.size(), ProjectSetupRecord.nNodes);
    for (std::size_t n = 0; n < model::NodeVaried.size(); ++n)
        for (std::size_t s = 0; s < 2; ++s) EXPECT_EQ(model::NodeVaried[n][s].SF, static_cast<double>(n * 2 + s));
}

TEST_F(Loaders, OptionalFilesAreSkippedWhenMissingAndReadWhole) {
    auto& r = ProjectSetupRecord;
    // Missing: the tables stay as they are.
    model::XYcallouts.assign(2, model::XYcalloutsType{});
    model::GasEqCallouts.assign(5, model::GasEqCalloutsType{});
    model::PipeLoadedPar.assign(1, {});
    project::storeName(r.XYCalloutRecordFile, dir.file("none_xy.cal"));
    project::storeName(r.GasEqCalloutRecordFile, dir.file("none_gas.cal"));
    project::storeName(r.GasFlowRecordFile, project::gasFlowFileName(dir.file("p.cvp")));
    EXPECT_TRUE(project::LoadConvertedXYcallouts(sink));
    EXPECT_TRUE(project::LoadConvertedSpecialNodes(sink));
    EXPECT_TRUE(project::LoadGasFlowFile(sink));
    EXPECT_EQ(model::XYcallouts.size(), 2u);
    EXPECT_EQ(model::GasEqCallouts.size(), 5u);
    EXPECT_EQ(model::PipeLoadedPar.size(), 1u);

    // Present: three gas-equilibrium callouts load, whatever count the record holds.
    std::vector<model::GasEqCalloutsType> gas(3);
    for (std::size_t k = 0; k < gas.size(); ++k) gas[k].PositionInNodeFile = static_cast<std::uint32_t>(k + 7);
    base::writeRecordFile<model::GasEqCalloutsType>(dir.file("none_gas.cal"), gas);
    r.nGasEqCallouts = 1;
    EXPECT_TRUE(project::LoadConvertedSpecialNodes(sink));
    ASSERT_EQ(model::GasEqCallouts.size(), 3u);
    EXPECT_EQ(model::GasEqCallouts[2].PositionInNodeFile, 9u);

    // x,y callouts: nXYCallouts + 1 records.
    r.nXYCallouts = 2;
    std::vector<model::XYcalloutsType> xy(3);
    xy[2].x = 12.5;
    base::writeRecordFile<model::XYcalloutsType>(dir.file("none_xy.cal"), xy);
    EXPECT_TRUE(project::LoadConvertedXYcallouts(sink));
    ASSERT_EQ(model::XYcallouts.size(), 3u);
    EXPECT_EQ(model::XYcallouts[2].x, 12.5);
    r.nXYCallouts = 3; // the file holds one record too few
    model::RunAborted = false;
    EXPECT_FALSE(project::LoadConvertedXYcallouts(sink));
    EXPECT_TRUE(model::RunAborted);

    // The Brisko read-back: nPipes rows of nSteps + 1 entries, pipe by pipe.
    r.nSteps = 2;
    std::vector<model::PipeLoadedParType> loaded(r.nPipes * 3);
    for (std::size_t k = 0; k < loaded.size(); ++k) loaded[k].BKQg = static_cast<double>(k);
    base::writeRecordFile<model::PipeLoadedParType>(r.GasFlowRecordFile.utf8(), loaded);
    EXPECT_TRUE(project::LoadGasFlowFile(sink));
    ASSERT_EQ(model::PipeLoadedPar.size(), r.nPipes);
    EXPECT_EQ(model::PipeLoadedPar[2][1].BKQg, 7.0);

    // Materials: as many as the file holds; a size that is no multiple of 120 is refused.
    const std::string pma = r.MaterialRecordFile.utf8();
    const auto materials = base::readRecordFile<model::PipeMaterialTypes>(pma);
    model::PipeMaterials.clear();
    EXPECT_TRUE(project::LoadPipeMaterialFile(sink));
    EXPECT_EQ(model::PipeMaterials.size(), materials.size());
    shorten(pma, 1);
    model::RunAborted = false;
    EXPECT_FALSE(project::LoadPipeMaterialFile(sink));
    EXPECT_TRUE(model::RunAborted);
    EXPECT_EQ(model::PipeMaterials.size(), materials.size());
}

// ---- The dosing plan ---------------------------------------------------------------------

model::DosingType dosingPoint(std::uint32_t pipe, bool flowProp, std::size_t steps, double base) {
    model::DosingType p;
    p.n = pipe;
    p.FlowProp = flowProp;
    int k = 0;
    for (auto* series : {&p.Fe2, &p.Fe3, &p.NO3, &p.O2, &p.H2O2, &p.OCl, &p.MgOH2, &p.dBase, &p.TracerW, &p.TracerG}) {
        series->resize(steps);
        for (std::size_t s = 0; s < steps; ++s) (*series)[s] = base * (k + 1) + 0.001 * static_cast<double>(s) - 1.5;
        ++k;
    }
    p.Fe2Mean = base;
    p.TracerGMean = -base / 3;
    return p;
}

// The plan keeps 15 significant digits of every number.
void expectSameSeries(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t s = 0; s < a.size(); ++s) EXPECT_NEAR(a[s], b[s], 1e-14 * std::fabs(a[s])) << s;
}

void expectSamePoints(const std::vector<model::DosingType>& a, const std::vector<model::DosingType>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].n, b[i].n);
        EXPECT_EQ(static_cast<bool>(a[i].FlowProp), static_cast<bool>(b[i].FlowProp));
        expectSameSeries(a[i].Fe2, b[i].Fe2);
        expectSameSeries(a[i].dBase, b[i].dBase);
        expectSameSeries(a[i].TracerG, b[i].TracerG);
        expectSameSeries({a[i].Fe2Mean, a[i].TracerGMean}, {b[i].Fe2Mean, b[i].TracerGMean});
    }
}

TEST_F(Loaders, TheDosingPlanReadsBackItsPoints) {
    auto& r = ProjectSetupRecord;
    r.nSteps = 24;
    project::storeName(r.DosingPlanFile, dir.file("p_dosing.dos"));
    struct Case {
        const char* name;
        std::vector<model::DosingType> points;
        std::size_t lines;
    };
    const Case cases[] = {
        {"two points", {dosingPoint(0, true, 24, 2.5), dosingPoint(2, false, 24, 1e-7)}, 2 * (12 + 240)},
        {"none", {}, 0},
    };
    base::setDecimalSeparator(','); // the plan always uses "."
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = project::dosingPlanText(c.points, 24);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<std::ptrdiff_t>(c.lines));
        EXPECT_EQ(text.find(','), std::string::npos);
        base::writeFileAtomic(dir.file("p_dosing.dos"), text);
        model::DosingPoints.assign(4, model::DosingType{});
        ASSERT_TRUE(project::LoadConvertedDosing(sink));
        expectSamePoints(c.points, model::DosingPoints);
        // The same plan with LF or with CR alone as line ends reads the same points.
        for (const char* end : {"\n", "\r"}) {
            std::string other;
            for (const char ch : text)
                if (ch == '\n') other += end;
                else if (ch != '\r') other += ch;
            base::writeFileAtomic(dir.file("p_dosing.dos"), other);
            model::DosingPoints.assign(4, model::DosingType{});
            ASSERT_TRUE(project::LoadConvertedDosing(sink)) << ::testing::PrintToString(std::string(end));
            expectSamePoints(c.points, model::DosingPoints);
        }
    }
    base::setDecimalSeparator('.');
    EXPECT_EQ(project::dosingPlanNumber(1.5), " 1.50000000000000E+0000");
    // The layout line by line: pipe, flow flag, each series' steps, then the means.
    const std::string one = project::dosingPlanText({dosingPoint(7, true, 1, 1.5)}, 1);
    const std::string expected = "7\r\n1\r\n"
                                 " 0.00000000000000E+0000\r\n 1.50000000000000E+0000\r\n 3.00000000000000E+0000\r\n"
                                 " 4.50000000000000E+0000\r\n 6.00000000000000E+0000\r\n 7.50000000000000E+0000\r\n"
                                 " 9.00000000000000E+0000\r\n 1.05000000000000E+0001\r\n 1.20000000000000E+0001\r\n"
                                 " 1.35000000000000E+0001\r\n"
                                 " 1.50000000000000E+0000\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n"
                                 " 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n"
                                 " 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n"
                                 "-5.00000000000000E-0001\r\n";
    EXPECT_EQ(one, expected);
}

TEST_F(Loaders, WithoutADosingPlanNoPipeIsDosed) {
    model::PipeResults.assign(ProjectSetupRecord.nPipes, model::PipeResultsType{});
    for (auto& p : model::PipeResults) p.DosingUpstream = true;
    model::DosingPoints.assign(2, model::DosingType{});
    project::storeName(ProjectSetupRecord.DosingPlanFile, dir.file("missing.dos"));
    ASSERT_TRUE(project::LoadConvertedDosing(sink));
    EXPECT_TRUE(model::DosingPoints.empty());
    for (const auto& p : model::PipeResults) EXPECT_FALSE(p.DosingUpstream);
}

TEST_F(Loaders, ADamagedDosingPlanIsRefusedAndKeepsThePoints) {
    auto& r = ProjectSetupRecord;
    r.nSteps = 2;
    project::storeName(r.DosingPlanFile, dir.file("p_dosing.dos"));
    const std::string good = project::dosingPlanText({dosingPoint(1, false, 2, 3.0)}, 2);
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"cut inside a block", good.substr(0, good.size() / 2)},
        {"a word for a number", "1\r\n0\r\nabc\r\n" + good.substr(good.find("\r\n", 6) + 2)},
        {"a pipe outside the network", project::dosingPlanText({dosingPoint(3, false, 2, 3.0)}, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base::writeFileAtomic(dir.file("p_dosing.dos"), c.text);
        model::DosingPoints = {dosingPoint(0, true, 2, 9.0)};
        model::RunAborted = false;
        sink.clear();
        EXPECT_FALSE(project::LoadConvertedDosing(sink));
        EXPECT_EQ(sink.entries().size(), 1u);
        EXPECT_TRUE(model::RunAborted);
        expectSamePoints({dosingPoint(0, true, 2, 9.0)}, model::DosingPoints);
    }
}

} // namespace

namespace {

// ---- Rewriting the pipe file and the parameter file ----------------------------------

TEST(ProjectFileWrites, PipeFileHoldsTheProjectsPipesOrIsLeftAlone) {
    corvane::testing::TempDir dir;
    // No project open (an earlier test may have left one): the file is written as the record names it.
    const base::ShortStr<255> openBefore = model::CurrentProjectRecord.ProjectFile;
    model::CurrentProjectRecord.ProjectFile = base::ShortStr<255>{};
    ProjectSetupRecord = model::ProjectSetupRecordT{};
    ProjectSetupRecord.nPipes = 2;
    std::vector<model::PipeLayoutType> pipes(3);
    for (std::size_t i = 0; i < pipes.size(); ++i) pipes[i].PipeName.assign("P" + std::to_string(i));

    // No file named: refused, nothing written.
    EXPECT_THROW(project::writePipeFile(pipes), base::FileError);

    ProjectSetupRecord.NetworkRecordFile.assignUtf8(dir.file("p_links.net"));
    project::writePipeFile(pipes);
    const auto onDisk = base::readRecordFile<model::PipeLayoutType>(dir.file("p_links.net"));
    ASSERT_EQ(onDisk.size(), 2u); // the project's count, not the array's
    EXPECT_EQ(onDisk[1].PipeName.str(), "P1");

    // Fewer pipes in memory than the project counts: the old file stays.
    pipes.resize(1);
    EXPECT_THROW(project::writePipeFile(pipes), base::FileError);
    EXPECT_EQ(base::readRecordFile<model::PipeLayoutType>(dir.file("p_links.net")).size(), 2u);
    model::CurrentProjectRecord.ProjectFile = openBefore;
}

TEST(ProjectFileWrites, ParameterFileIsTheRecordInMemory) {
    corvane::testing::TempDir dir;
    // The open project, whose parameter file lies beside it.
    const base::ShortStr<255> openBefore = model::CurrentProjectRecord.ProjectFile;
    model::CurrentProjectRecord.ProjectFile.assignUtf8(dir.file("p.cvp"));
    ProjectSetupRecord = model::ProjectSetupRecordT{};
    EXPECT_THROW(project::writeParameterFile(), base::FileError);
    ProjectSetupRecord.ParFileName.assignUtf8(dir.file("p.par"));
    model::ParSetRecord.EqAlk = 0.42;
    project::writeParameterFile();
    EXPECT_EQ(base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par")).EqAlk, 0.42);

    // A file the record names outside the project's folder is written only
    // when it is a parameter file already: neither created nor overwritten.
    corvane::testing::TempDir outside;
    const std::string elsewhere = outside.file("shared.par");
    ProjectSetupRecord.ParFileName.assignUtf8(elsewhere);
    EXPECT_THROW(project::writeParameterFile(), base::FileError);
    EXPECT_FALSE(base::fileExists(elsewhere));
    base::writeFileAtomic(elsewhere, "the user's text");
    EXPECT_THROW(project::writeParameterFile(), base::FileError);
    EXPECT_EQ(base::readWholeFile(elsewhere), "the user's text");
    model::ParSetRecord.EqAlk = 0.1;
    base::writeSingleRecord(elsewhere, model::ParSetRecord);
    model::ParSetRecord.EqAlk = 0.42;
    project::writeParameterFile();
    EXPECT_EQ(base::readSingleRecord<model::ParSetRecordT>(elsewhere).EqAlk, 0.42);
    model::CurrentProjectRecord.ProjectFile = openBefore;
}

} // namespace
