// A run followed, while the program stays open, by conversions that stage the
// converted flow file from memory: what they write must be what the flow file
// held, not the source water the run drew and scaled, and the next run must
// start from the same inlet water as the first.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QualityTestSupport.h"
#include "base/DateTime.h"
#include "base/RecordFile.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "model/ParameterTable.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

constexpr double kCODFactor = 1.5;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The fields of the start states that differ between two ".flw" files, named
// by cvtool's dump, for a readable failure.
std::string differingFields(const std::string& a, const std::string& b) {
    const auto lines = [](const std::string& text) {
        std::vector<std::vector<std::string>> rows;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> cells;
            std::istringstream cellsIn(line);
            for (std::string cell; std::getline(cellsIn, cell, '\t');) cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    };
    const auto x = lines(corvane::testing::runCvtool({"dump", "flw", a}).out);
    const auto y = lines(corvane::testing::runCvtool({"dump", "flw", b}).out);
    if (x.size() != y.size() || x.empty()) return "different record counts";
    std::string out;
    for (std::size_t r = 1; r < x.size(); ++r)
        for (std::size_t c = 0; c < x[r].size() && c < y[r].size() && c < x[0].size(); ++c)
            if (x[r][c] != y[r][c]) out += " row " + std::to_string(r) + " " + x[0][c] + ": " + x[r][c] + " -> " + y[r][c] + ";";
    return out;
}

// Three gravity pipes with a weir in P2 and a manhole at N2, converted by
// cvtool, with the run's COD factor set in the parameter file.
class RunThenConversions : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        m_project = dir.file("p.cvp");
        for (const char* name : {"links.txt", "flow.txt", "matter.txt", "restrictions.txt"})
            std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/runs/weir/" + name, dir.file(name));
        std::ofstream(dir.file("nodes.txt"), std::ios::binary)
            << "Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa\r\n"
               "Units\tm\tm\tm\tmm\tmm\t\t\t1/d\r\n"
               "N2\t10.30\t10.30\t12.5\t1200\t1200\tCircular\tCONC\t2\r\n";
        tool({"new", m_project});
        tool({"convert", "network", m_project, dir.file("links.txt")});
        tool({"convert", "flow", m_project, dir.file("flow.txt")});
        tool({"convert", "matter", m_project, dir.file("matter.txt")});
        tool({"convert", "restrictions", m_project, dir.file("restrictions.txt")});
        tool({"convert", "nodes", m_project, dir.file("nodes.txt")});
        const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(m_project);
        auto parSet = base::readSingleRecord<model::ParSetRecordT>(record.ParFileName.utf8());
        parSet.Entries[static_cast<std::size_t>(model::parameterIndex("ModifyCOD"))].Mean = kCODFactor;
        base::writeSingleRecord(record.ParFileName.utf8(), parSet);
    }

    static void tool(const std::vector<std::string>& args) {
        const auto r = corvane::testing::runCvtool(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }

    // One run in this process, as "Run once" in the open program.
    void runOnce() {
        model::RunCount = 1;
        host.RunStartTime = base::now();
        engine::RunCommandOptions options;
        options.seed = 1;
        ASSERT_TRUE(engine::RunIt(run, host, options));
        ASSERT_FALSE(model::RunAborted);
    }

    std::string flowFile() const { return model::ProjectSetupRecord.FlowRecordFile.utf8(); }

    corvane::testing::TempDir dir;
    std::string m_project;
    engine::RecordingEngineHost host;
};

TEST_F(RunThenConversions, LeaveTheFlowFileAndTheNextRunsInletAsTheyWere) {
    const auto converted = base::readRecordFile<model::VarParCstartType>(
        base::readSingleRecord<model::ProjectSetupRecordT>(m_project).FlowRecordFile.utf8());
    ASSERT_FALSE(converted.empty());
    const double convertedSF = converted[0].SF; // pipe P1, step 0
    ASSERT_GT(convertedSF, 0);

    corvane::testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(m_project, ui), project::CommandResult::Done);
    // A run, then the three conversions that stage ".flw" from memory. The
    // first round sets the run-time restriction fields that a run and the
    // restriction conversion each write; the second must change nothing.
    const auto round = [&](double& inletSF) {
        runOnce();
        inletSF = model::VarParCstartPlot[0][0].SF;
        // The run's water is the converted one times the factor; the
        // converted composition in memory stays as the file holds it.
        EXPECT_NEAR(engine::runSourceEntry(run.sourceWater, 0, 0).SF, convertedSF * kCODFactor, 1e-9 * convertedSF);
        EXPECT_EQ(model::VarParCstart[0][0].SF, convertedSF);
        const bool box = model::ProjectSetupRecord.FlowVariation;
        ui.fileAnswers.push_back(dir.file("restrictions.txt"));
        ASSERT_EQ(project::ConvertRestrictionFile(ui, false, box), project::ConversionResult::Converted);
        ASSERT_EQ(project::ClearDivisions(ui), project::ConversionResult::Converted);
        ui.fileAnswers.push_back(dir.file("nodes.txt"));
        ASSERT_EQ(project::ConvertNodeFile(ui, false), project::ConversionResult::Converted);
        EXPECT_EQ(model::VarParCstart[0][0].SF, convertedSF);
    };
    double firstInletSF = 0, secondInletSF = 0;
    round(firstInletSF);
    const std::string before = bytesOf(flowFile());
    const std::string beforeCopy = dir.file("before.flw");
    std::filesystem::copy_file(flowFile(), beforeCopy);
    EXPECT_EQ(base::readRecordFile<model::VarParCstartType>(flowFile())[0].SF, convertedSF);

    round(secondInletSF);
    EXPECT_TRUE(bytesOf(flowFile()) == before) << differingFields(beforeCopy, flowFile());
    EXPECT_EQ(secondInletSF, firstInletSF);
    EXPECT_NEAR(firstInletSF, convertedSF * kCODFactor, 1e-9 * convertedSF);
}

} // namespace

// The bytes of a run's results in this process.
template <typename T>
std::string bytesOfArray(const model::PipeStepArray<T>& a) {
    const auto all = a.all();
    return {reinterpret_cast<const char*>(all.data()), all.size() * sizeof(T)};
}

// "Run once" twice in the open program gives the same results: the second
// run starts as the first did, in a fresh process, though friction and flow
// are drawn (the run number the first run left decided whether the next
// series start drew the friction or took its mean).
TEST_F(RunThenConversions, ASecondRunInTheOpenProgramEqualsTheFirst) {
    const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(m_project);
    auto parSet = base::readSingleRecord<model::ParSetRecordT>(record.ParFileName.utf8());
    for (const char* key : {"kFric", "ModifyQ"})
        parSet.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Distribution = "Normal";
    base::writeSingleRecord(record.ParFileName.utf8(), parSet);
    corvane::testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(m_project, ui), project::CommandResult::Done);
    const auto results = [&] {
        runOnce();
        return std::vector<std::string>{bytesOfArray(model::WaterHydraulics), bytesOfArray(model::GasHydraulics),
                                        bytesOfArray(model::VarParEnd), bytesOfArray(model::VarParCstartPlot),
                                        bytesOfArray(model::NodeVaried)};
    };
    const auto first = results();
    const double friction = model::kFric;
    const auto second = results();
    EXPECT_EQ(model::kFric, friction);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t k = 0; k < first.size(); ++k) EXPECT_TRUE(first[k] == second[k]) << "array " << k;
}
