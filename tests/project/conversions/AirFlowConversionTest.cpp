// The air-flow file: its unit words and the kind they give the flow cells, the
// 24-step fixture on the fixture network (flows and pressures per step, the
// slot after the last step, names in any letter case, cells with blanks and
// decimal commas, names the network lacks), the values a file does not give
// kept from "GasFlow.pix", step times that are no numbers or of another
// interval, and the files the conversion writes or leaves alone.
#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/MatterConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::PipeLoadedParType;
using model::ProjectSetupRecord;
using project::AirFlowKind;
using project::ConversionResult;

namespace {

// ---- Unit words -------------------------------------------------------------------

struct UnitCase {
    const char* cell;
    double factor;
    AirFlowKind kind;
};

class AirFlowUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(AirFlowUnits, WordFactorAndKind) {
    const UnitCase& c = GetParam();
    const project::AirFlowUnit* u = project::airFlowUnitOf(c.cell);
    if (c.kind == AirFlowKind::None) {
        EXPECT_EQ(u, nullptr);
        return;
    }
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->factor, c.factor);
    EXPECT_EQ(u->kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Words, AirFlowUnits,
    ::testing::Values(UnitCase{"m3/s", 1.0, AirFlowKind::Flow}, UnitCase{"M3 S-1", 1.0, AirFlowKind::Flow},
                      UnitCase{"m3/h", 1.0 / 3600.0, AirFlowKind::Flow},
                      UnitCase{"m3 d-1", 1.0 / 86400.0, AirFlowKind::Flow}, UnitCase{"LPS", 0.001, AirFlowKind::Flow},
                      UnitCase{"mgd", 0.043812636, AirFlowKind::Flow},
                      UnitCase{"cfm", 0.000471947443, AirFlowKind::Flow}, UnitCase{"M/S", 1.0, AirFlowKind::Velocity},
                      // The foot and the inch as the ventilation model's files have them, not 0.3048 and 0.0254.
                      UnitCase{"fps", 0.304799999536704, AirFlowKind::Velocity},
                      UnitCase{"ft s-1", 0.304799999536704, AirFlowKind::Velocity},
                      UnitCase{"ips", 0.025399999832360003, AirFlowKind::Velocity},
                      UnitCase{"in/s", 0.025399999832360003, AirFlowKind::Velocity},
                      // Whole-cell words only.
                      UnitCase{"m3/sec", 0, AirFlowKind::None}, UnitCase{"m3/s ", 0, AirFlowKind::None},
                      UnitCase{"", 0, AirFlowKind::None}));

// ---- The conversion ---------------------------------------------------------------------

class AirFlowConversion : public ConvertedNetwork {
protected:
    ConversionResult convertAirFlow(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertGasFlowFile(ui, false, ProjectSetupRecord.FlowVariation);
    }
    static const PipeLoadedParType& loaded(const std::string& pipeName, std::size_t step) {
        return model::PipeLoadedPar[pipe(pipeName)][step];
    }
    // A file without flow variation: its header, a units row (none when
    // empty) and the rows.
    std::string averageFile(const std::string& units, const std::vector<std::string>& rows) {
        std::vector<std::string> lines{"Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure"};
        if (!units.empty()) lines.push_back(units);
        lines.insert(lines.end(), rows.begin(), rows.end());
        return write("air.txt", lines);
    }
};

class AirFlowOnDiurnalFlow : public AirFlowConversion {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows.txt"), true), ConversionResult::Converted);
        ui.sink.clear();
    }
};

TEST_F(AirFlowOnDiurnalFlow, TheFixtureFile) {
    model::ParSetRecord.UnitsGasP = 7; // "Pa" in the units row leaves it alone
    const std::vector<std::string> infoBefore = buildertest::fileLines(dir.file("p_flows.pf1"));
    ASSERT_EQ(convertAirFlow(copyFixture("airflow/airflow24.txt", "air.txt")), ConversionResult::Converted);
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    const double patm = model::ParSetRecord.VentPatm;
    for (std::size_t s = 0; s < 24; ++s) {
        SCOPED_TRACE(s);
        const PipeLoadedParType& p1 = loaded("P1", s);
        EXPECT_DOUBLE_EQ(p1.BKQg, 0.01 * static_cast<double>(s + 1));
        EXPECT_TRUE(p1.BKQgLoaded);
        EXPECT_EQ(p1.BKVg, 0);
        EXPECT_FALSE(p1.BKVgLoaded);
        EXPECT_EQ(p1.BKpUp, 101325.0 + static_cast<double>(s));
        EXPECT_EQ(p1.BKpDw, 101320.0 + static_cast<double>(s));
        EXPECT_TRUE(p1.BKpUpLoaded && p1.BKpDwLoaded);
        // "p2" is P2; "0,02" reads as 0.02; its empty upstream cells keep what the records held.
        const PipeLoadedParType& p2 = loaded("P2", s);
        EXPECT_DOUBLE_EQ(p2.BKQg, 0.02);
        EXPECT_EQ(p2.BKpUp, patm);
        EXPECT_FALSE(p2.BKpUpLoaded);
        EXPECT_EQ(p2.BKpDw, 101300.0);
        // " 0.5 " reads as 0.5; "x" leaves the step as it was.
        const PipeLoadedParType& p8 = loaded("P8", s);
        EXPECT_EQ(p8.BKQg, s % 2 == 0 ? 0.5 : 0.0);
        EXPECT_EQ(static_cast<bool>(p8.BKQgLoaded), s % 2 == 0);
        EXPECT_FALSE(loaded("P3", s).BKQgLoaded);
    }
    // The slot after the last step takes the flow of step 23, not its flags.
    EXPECT_DOUBLE_EQ(loaded("P1", 24).BKQg, 0.24);
    EXPECT_FALSE(loaded("P1", 24).BKQgLoaded);
    EXPECT_EQ(loaded("P8", 24).BKQg, 0.0);

    const auto& par = model::ParSetRecord;
    EXPECT_EQ(par.UnitsAirFlow, 1.0);
    EXPECT_EQ(par.UnitSpareUnit.view(), "m3/s");
    EXPECT_EQ(par.UnitsGasP, 7.0);
    // The parameter file keeps the unit, as memory does.
    EXPECT_EQ(base::readWholeFile(dir.file("p.par")), buildertest::bytesOf(par));

    // The files: "GasFlow.pix" as memory holds it, the pipes, the project file
    // with stamp 0, and the information line after the earlier lines.
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.HydraulicsStamp, 0);
    EXPECT_EQ(r.AirFlowFileName.utf8(), dir.file("air.txt"));
    EXPECT_EQ(base::readWholeFile(dir.file("p_GasFlow.pix")),
              bytesOfAll(std::span<const PipeLoadedParType>(model::PipeLoadedPar.all())));
    EXPECT_EQ(base::fileSize(dir.file("p_GasFlow.pix")),
              static_cast<std::int64_t>(r.nPipes * 25 * sizeof(PipeLoadedParType)));
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));
    std::vector<std::string> expected = infoBefore;
    expected.push_back(project::airFlowPipeNotInNetworkLine("P99", 3));
    EXPECT_EQ(buildertest::fileLines(dir.file("p_flows.pf1")), expected);
    EXPECT_EQ(ui.colours[project::BuilderButton::InfoLogFlow], project::FontColour::Blue);
    EXPECT_EQ(ui.colours[project::BuilderButton::ProblemLogFlow], project::FontColour::Red); // the flow's problems
    EXPECT_EQ(ui.colours[project::BuilderButton::ConvertGasFlow], project::FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
}

TEST_F(AirFlowOnDiurnalFlow, StepTimes) {
    const std::string good = base::readWholeFile(copyFixture("airflow/airflow24.txt", "air.txt"));
    // Steps of 2 h: said once, the file is read all the same.
    std::string twoHours = good;
    for (int s = 23; s >= 1; --s) {
        const std::string from = "\t" + std::to_string(s) + "\tUpstr";
        twoHours.replace(twoHours.find(from), from.size(), "\t" + std::to_string(2 * s) + "\tUpstr");
    }
    base::writeFileAtomic(dir.file("two.txt"), twoHours);
    ASSERT_EQ(convertAirFlow(dir.file("two.txt")), ConversionResult::Converted);
    EXPECT_EQ(messages(),
              std::vector<std::string>{std::string(project::kUnequalAirFlowIntervalsMessage) + "1.00 hour"});
    EXPECT_TRUE(loaded("P1", 23).BKQgLoaded);

    // A step time that is no number, or a header without the step groups: refused, nothing changes.
    std::string word = good;
    word.replace(word.find("\t17\tUpstr"), 9, "\tx17\tUpstr");
    for (const std::string& broken : {word, std::string("Asset ID\tAir flow\tUp\tDw\r\nP1\t1\t2\t3\r\n")}) {
        base::writeFileAtomic(dir.file("broken.txt"), broken);
        const auto files = buildertest::folderBytes(dir.path());
        const std::string record = buildertest::bytesOf(ProjectSetupRecord);
        const std::string par = buildertest::bytesOf(model::ParSetRecord);
        const std::string air = bytesOfAll(std::span<const PipeLoadedParType>(model::PipeLoadedPar.all()));
        ui.sink.clear();
        EXPECT_EQ(convertAirFlow(dir.file("broken.txt")), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kAirFlowStepTimeMessage)});
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        EXPECT_EQ(buildertest::bytesOf(model::ParSetRecord), par);
        EXPECT_EQ(bytesOfAll(std::span<const PipeLoadedParType>(model::PipeLoadedPar.all())), air);
    }
}

class AirFlowOnAverageFlow : public AirFlowConversion {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/average.txt", "flows.txt"), false), ConversionResult::Converted);
        ui.sink.clear();
        ui.fileRequests.clear();
    }
};

TEST_F(AirFlowOnAverageFlow, TheUnitsRowDecidesWhatTheFlowCellsHold) {
    const struct {
        const char* units; // empty: no units row
        double bkQg, bkVg;
        bool qgLoaded, vgLoaded;
        double unitsAirFlow;
    } cases[] = {
        {"Units:\tm3/s\tPa\tPa", 10, 0, true, false, 1},
        {"units\tl/s\tPa\tPa", 0.01, 0, true, false, 0.001},
        {"UNITS\tM/S\tPa\tPa", 0, 10, false, true, 1},
        {"Units\tfps\tpsi\tpsi", 0, 10 * 0.304799999536704, false, true, 0.304799999536704},
        // A word that is no unit: the flow cells store neither, the factor is 0.
        {"Units\tm3/sec\tPa\tPa", 0, 0, false, false, 0},
        // No units row: neither either; the factor stays as the row before left it.
        {"", 0, 0, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        ASSERT_EQ(convertAirFlow(averageFile(c.units, {"P1\t10\t100\t2,5e2"})), ConversionResult::Converted);
        const PipeLoadedParType& p1 = loaded("P1", 0);
        EXPECT_DOUBLE_EQ(p1.BKQg, c.bkQg);
        EXPECT_DOUBLE_EQ(p1.BKVg, c.bkVg);
        EXPECT_EQ(static_cast<bool>(p1.BKQgLoaded), c.qgLoaded);
        EXPECT_EQ(static_cast<bool>(p1.BKVgLoaded), c.vgLoaded);
        EXPECT_EQ(model::ParSetRecord.UnitsAirFlow, c.unitsAirFlow);
        // Pressures are stored as read, whatever the row names.
        EXPECT_EQ(p1.BKpUp, 100);
        EXPECT_EQ(p1.BKpDw, 250);
        // Without flow variation the slot after the one step repeats it.
        EXPECT_EQ(loaded("P1", 1).BKVg, p1.BKVg);
    }
    // Only "pa" as written sets the pressure factor.
    model::ParSetRecord.UnitsGasP = 3;
    ASSERT_EQ(convertAirFlow(averageFile("Units\tm3/s\tPA\tPa", {"P1\t1\t2\t3"})), ConversionResult::Converted);
    EXPECT_EQ(model::ParSetRecord.UnitsGasP, 3);
    ASSERT_EQ(convertAirFlow(averageFile("Units\tm3/s\tpa\tpa", {"P1\t1\t2\t3"})), ConversionResult::Converted);
    EXPECT_EQ(model::ParSetRecord.UnitsGasP, 1);
    EXPECT_TRUE(messages().empty());
}

TEST_F(AirFlowOnAverageFlow, WhatAFileDoesNotGiveKeepsTheValuesOfGasFlowPix) {
    ASSERT_EQ(convertAirFlow(averageFile("Units\tm3/s\tPa\tPa", {"P1\t1\t2\t3", "P2\t4\t5\t6"})),
              ConversionResult::Converted);
    // Whatever memory holds, the conversion starts from the project's file.
    model::ResetPipeLoadedPar();
    ASSERT_EQ(convertAirFlow(averageFile("Units\tm3/s\tPa\tPa", {"P1\t\t20\t", "P3\t7\t8\t9"})),
              ConversionResult::Converted);
    EXPECT_EQ(loaded("P1", 0).BKQg, 1);
    EXPECT_EQ(loaded("P1", 0).BKpUp, 20);
    EXPECT_EQ(loaded("P1", 0).BKpDw, 3);
    EXPECT_TRUE(loaded("P1", 0).BKpDwLoaded);
    EXPECT_EQ(loaded("P2", 0).BKQg, 4); // not in this file
    EXPECT_EQ(loaded("P3", 0).BKpDw, 9);
    // Names the network lacks, each with its line among the pipe lines.
    ASSERT_EQ(convertAirFlow(averageFile("", {"P1\t1\t2\t3", "Q1\t1\t1\t1", "", "Q2\t1\t1\t1"})),
              ConversionResult::Converted);
    const auto log = buildertest::fileLines(dir.file("p_flows.pf1"));
    EXPECT_TRUE(holds(log, project::airFlowPipeNotInNetworkLine("Q1", 2)));
    EXPECT_TRUE(holds(log, project::airFlowPipeNotInNetworkLine("Q2", 4)));
}

TEST_F(AirFlowOnAverageFlow, TheDialogTheBoxAndTheReload) {
    const std::string file = averageFile("Units\tm3/s\tPa\tPa", {"P1\t1\t2\t3"});
    ASSERT_EQ(convertAirFlow(file), ConversionResult::Converted);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Gas flow data (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].title, "Convert a gas flow file of text format to Corvane format (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].folder, dir.path());
    EXPECT_EQ(project::ConvertGasFlowFile(ui, true, false), ConversionResult::Converted);
    EXPECT_EQ(ui.fileRequests.size(), 1u);

    // "Run flow variations" ticked without a new flow: the warning; Abort stops.
    ui.sink.script(base::kMbAbort);
    EXPECT_EQ(project::ConvertGasFlowFile(ui, true, true), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowVariationNotReloadedMessage)});
    EXPECT_EQ(ui.flowVariation, std::optional<bool>(false));
}

TEST_F(AirFlowOnAverageFlow, ADamagedGasFlowPixStopsTheConversion) {
    base::writeFileAtomic(dir.file("p_GasFlow.pix"), "not a record file");
    const std::string file = averageFile("Units\tm3/s\tPa\tPa", {"P1\t1\t2\t3"});
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    EXPECT_EQ(convertAirFlow(file), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("p_GasFlow.pix"), std::string::npos) << messages()[0];
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_FALSE(ui.busy);
}

TEST_F(AirFlowConversion, NeedsAConvertedFlow) {
    ui.fileAnswers.push_back(dir.file("air.txt"));
    EXPECT_EQ(project::ConvertGasFlowFile(ui, false, false), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowBeforeAirFlowMessage)});
    EXPECT_TRUE(ui.fileRequests.empty());
}

} // namespace
