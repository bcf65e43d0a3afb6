// cvtool's "autocal" and "autodose" on a converted project: the targets and
// rows come from the project's files, the results go to stdout (and the
// calibration's simulated values to the target file), a run limit bounds
// every search, and refusals exit with 1.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/RunRecords.h"
#include "project/DoseCalRows.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// True only when some whole line of the text equals `line` exactly, so a line with more text after
// the expected part does not match; getline drops the LF but keeps any CR.
bool holdsLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (l == line) return true;
    return false;
}

// Each test gets its own temporary folder holding a freshly converted project, so no test sees the
// files another one wrote.
class AutoCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"links/links.txt", "flow/average.txt"}) {
            // The copy keeps only the part after the first '/', so "links/links.txt" lands in the
            // folder as "links.txt".
            const std::string name = std::string(f).substr(std::string(f).find('/') + 1);
            base::writeFileAtomic(dir.file(name), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
        }
        // The project is created first, then the network and flow are converted into it. A failed
        // step's ASSERT ends SetUp with a fatal failure, and the test body is then not run.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", project()},
              std::vector<std::string>{"convert", "network", project(), dir.file("links.txt")},
              std::vector<std::string>{"convert", "flow", project(), dir.file("average.txt")}}) {
            const ToolRun r = runCvtool(args);
            ASSERT_EQ(r.code, 0) << r.err;
        }
        // Fixed parameters, kH2S 10.
        auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
        for (auto& e : par.Entries) e.Distribution = "Fixed";
        // Entry 43 is the one the tool reports as kH2S. With every distribution fixed, 10 is the
        // starting value that the tests expect to see printed and saved.
        par.Entries[43].Mean = 10;
        base::writeSingleRecord(dir.file("p.par"), par);
    }

    std::string project() const { return dir.file("p.cvp"); }
    // Rereads p.par from disk, so it shows what the tool kept rather than the value SetUp wrote.
    double savedKH2S() const { return base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par")).Entries[43].Mean; }

    // The target file: the dissolved sulfide `target` at the outlet of P1,
    // with the dialog's choices stored in every record.
    void writeTargets(double target, std::uint8_t parameter = 0) {
        // All 23 records carry the same dialog choices, but only record 0 is included. A
        // `parameter` of 17 is rejected by the tool, as the refusal test shows.
        std::vector<model::CalTarget> targets(23);
        targets[0].TargetInclude = true;
        targets[0].TargetName = "P1";
        targets[0].TargetPweight = 1;
        targets[0].cTarget[1] = target;
        for (auto& t : targets) {
            t.WhatToCal = parameter;
            t.WhatToTarget = 1;
            t.FittingMethod = 0;
            t.CalExponent = 2;
        }
        base::writeRecordFile<model::CalTarget>(dir.file("p_AutoCalibration.aca"), targets);
    }

    // The dose rows: nitrate into P1, judged at the outlet of P2.
    void writeRows(double dose) {
        std::array<project::DoseCalRow, project::kDoseCalRowCount> rows;
        // Every row starts from the defaults and only row 0 is included.
        rows.fill(project::defaultDoseCalRow());
        auto& row = rows[0];
        row.DoseInclude = true;
        row.InjectionPipeName = "P1";
        row.TargetPipeName = "P2";
        row.ChemicalNo = 2;
        row.AmountUnitNo = 1;
        row.InjectAmount = dose;
        row.MaxSulfideTarget = 0.1;
        row.MaxChemTarget = 5;
        project::writeDoseCalFile(dir.file("p_AutoDoseCal.adc"), rows);
    }

    TempDir dir;
};

TEST_F(AutoCommands, RunModelOnceStoresTheSimulatedValuesOfTheTargets) {
    writeTargets(0.1);
    const ToolRun r = runCvtool({"autocal", project(), "--once"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holdsLine(r.out, "Iteration runs: 1\tkH2S 10")) << r.out;
    EXPECT_TRUE(holdsLine(r.out, "outcome\tstopped")) << r.out;
    EXPECT_TRUE(holdsLine(r.out, "parameter\tkH2S\t10")) << r.out;
    const auto targets = base::readRecordFile<model::CalTarget>(dir.file("p_AutoCalibration.aca"));
    ASSERT_EQ(targets.size(), 23u);
    EXPECT_GT(targets[0].cActual[1], 0.05); // the dissolved sulfide shown, 3 decimals
    // The stored value has at most three decimals: 0.123 × 1000 = 123 lies within 1e-9 of a whole
    // number.
    EXPECT_NEAR(targets[0].cActual[1] * 1000, std::nearbyint(targets[0].cActual[1] * 1000), 1e-9);
    EXPECT_GE(targets[0].cActual[0], targets[0].cActual[1]);
    // Record 1 is not included, so no simulated value is written into it.
    EXPECT_EQ(targets[1].cActual[1], 0);
    EXPECT_EQ(savedKH2S(), 10);
}

TEST_F(AutoCommands, TheCalibrationStopsAtItsRunLimitKeepingTheBestValue) {
    writeTargets(0.15);
    const ToolRun r = runCvtool({"autocal", project(), "--max-runs", "4"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("made 4 runs, the largest number of runs allowed"), std::string::npos) << r.err;
    EXPECT_TRUE(holdsLine(r.out, "outcome\trun limit")) << r.out;
    // 8, 10, 12 with rising errors (the target lies below), then one spacing down.
    EXPECT_TRUE(holdsLine(r.out, "Iteration runs: 4\tkH2S 6")) << r.out;
    const double kept = savedKH2S();
    // After four runs, either 6 or 8 can have the lower error, so either may be kept.
    EXPECT_TRUE(kept == 6 || kept == 8) << kept;
    // Casting to int prints "8" instead of std::to_string's "8.000000".
    EXPECT_TRUE(holdsLine(r.out, "parameter\tkH2S\t" + std::to_string(static_cast<int>(kept)))) << r.out;
}

TEST_F(AutoCommands, ACalibrationOfNoParameterIsRefused) {
    writeTargets(0.1, 17);
    const ToolRun r = runCvtool({"autocal", project()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("is not one of the 17 parameters"), std::string::npos) << r.err;
    EXPECT_EQ(savedKH2S(), 10);
}

TEST_F(AutoCommands, DosingSettlesWithTheTargetWithinItsLimits) {
    writeRows(0.05);
    const ToolRun r = runCvtool({"autodose", project(), "--max-runs", "40"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(holdsLine(r.out, "outcome\tsettled")) << r.out;
    // Parsing starts just after the newline that precedes row 0's line. The fields read are index,
    // injection pipe, target pipe, dose, sulfide, chemical and direction.
    std::istringstream in(r.out.substr(r.out.find("\n0\tP1\tP2\t") + 1));
    std::string index, injection, target;
    // `direction` starts at 1, so a failed parse cannot pass the check that it equals 0.
    double dose = 0, sulfide = 0, chemical = 0, direction = 1;
    in >> index >> injection >> target >> dose >> sulfide >> chemical >> direction;
    EXPECT_GT(dose, 0.05);
    EXPECT_LE(sulfide, 0.1);
    EXPECT_GT(chemical, 0);
    EXPECT_EQ(direction, 0);
}

TEST_F(AutoCommands, DosingRefusesADoseOfZero) {
    writeRows(0);
    const ToolRun r = runCvtool({"autodose", project()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Nitrate (as N) at the injection pipe P1 is not above 0"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("There are no valid injection/target pipes combinations"), std::string::npos) << r.err;
    // The refusal comes before any calculation starts.
    EXPECT_EQ(r.err.find("phase: Calculating"), std::string::npos) << r.err;
}

TEST_F(AutoCommands, TheRunLimitMustBeAWholeNumberOfOneOrMore) {
    // A bad run limit exits with 2, unlike the refusals of the project's contents, which exit with
    // 1.
    for (const char* bad : {"0", "-3", "x"}) {
        const ToolRun r = runCvtool({"autodose", project(), "--max-runs", bad});
        EXPECT_EQ(r.code, 2) << bad;
    }
}

} // namespace
