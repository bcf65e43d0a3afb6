/*
 * Tests WriteResultsTable against a model filled by hand through RunResultsModel. Each test calls
 * makeRun to size the arrays and record a completed run, then sets a few values and output flags.
 * write() then produces out.prn in a temporary directory and reads it back through crlfLines,
 * which also checks the CR LF line ends. The expected lines show the table's layout: a title line,
 * a second line with Average and step hours, one row per pipe, then a blank line and a node part
 * of the same shape. Further tests cover refusals that must leave an existing file untouched.
 */
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "reports/OutputSelection.h"
#include "reports/ResultsTable.h"
#include "ReportsTestSupport.h"
#include "support/TempDir.h"

namespace {

using namespace corvane;
using reports::OutputFlags;

// The lines of a file written with CR LF line ends; fails on a bare LF.
std::vector<std::string> crlfLines(const std::string& path) {
    // A file that is empty yields no lines.
    const std::string text = base::readWholeFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        // Text after the last CR LF fails the test and is dropped.
        EXPECT_NE(end, std::string::npos) << "the last line has no CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        EXPECT_EQ(lines.back().find('\n'), std::string::npos) << "a bare LF inside a line";
        start = end + 2;
    }
    return lines;
}

class ResultsTable : public corvane::testing::RunResultsModel {
protected:
    // Rewrites the same file on each call, so a test can change flags or values and write again.
    std::vector<std::string> write() {
        reports::WriteResultsTable(m_dir.file("out.prn"));
        return crlfLines(m_dir.file("out.prn"));
    }
    corvane::testing::TempDir m_dir;
};

TEST_F(ResultsTable, PipePartOfThreeSteps) {
    makeRun(1, 0, 3);
    const double flows[] = {0.010, 0.020, 0.030};
    for (int j = 0; j < 3; ++j) model::WaterHydraulics[0][static_cast<std::size_t>(j)].Qw = flows[j];
    OutputFlags[5] = true;
    // With flows of 0.010 to 0.030 scaled by 1000, the mean is (10+20+30)/3 = 20.00; the step
    // titles 0.00 to 2.00 come from makeRun's t0 of 0 h and dt of 1 h.
    EXPECT_EQ(write(), (std::vector<std::string>{"Asset ID\tFlow in the pipe [L/s]\t\t\t", "\tAverage\t0.00\t1.00\t2.00",
                                                 "P1\t20.00\t10.00\t20.00\t30.00"}));
    // Semicolons and the locale's decimal comma.
    OutputFlags[0] = false;
    // Only the number format changes here; TearDown resets it to a point.
    base::setDecimalSeparator(',');
    EXPECT_EQ(write().at(2), "P1;20,00;10,00;20,00;30,00");
}

TEST_F(ResultsTable, NodePartOfOneStep) {
    makeRun(1, 2, 1);
    auto& pipe = model::PipeLayout[0];
    pipe.UpNodeName.assign("N1");
    pipe.DwNodeName.assign("N2");
    model::NodeFixed[0].X = 100;
    model::NodeFixed[0].Y = 200;
    model::NodeFixed[0].Zinv = 5;
    model::NodeFixed[0].DoneIt = true;
    model::NodeVaried[0][0].QgIntake = -0.001;
    model::NodeVaried[0][0].pH2Sg = 100e-6;
    OutputFlags[4] = OutputFlags[18] = true;
    // The intake of -0.001 is written as a loss of 1.000 (sign flipped, times 1000); the flux
    // 12.2469 comes from the gas-law factor of the next test with T 20.
    EXPECT_EQ(write(), (std::vector<std::string>{
                           "Asset ID", "P1", "",
                           "Node\tX\tY\tZ\tGas loss to urban atmosphere at node (loss is positive value; intake is "
                           "negative)[L/s]\tH2S gas flux to urban atmosphere from node [gS/d]",
                           "\t\t\t\tAverage\tAverage", "N1\t100.00\t200.00\t5.00\t1.000\t12.2469"}));
    // No node quantity chosen: the file ends with the last pipe row.
    OutputFlags[4] = OutputFlags[18] = false;
    // With no quantity columns, there is no second title line and nothing after the pipe rows.
    EXPECT_EQ(write(), (std::vector<std::string>{"Asset ID", "P1"}));
}

TEST_F(ResultsTable, FluxAveragesCountEveryStepWhenAnyStepLosesGas) {
    makeRun(1, 2, 3);
    model::NodeFixed[0].DoneIt = model::NodeFixed[1].DoneIt = true;
    const double intake[] = {0.001, -0.001, -0.002};
    for (std::size_t j = 0; j < 3; ++j) {
        model::NodeVaried[0][j].QgIntake = intake[j];
        model::NodeVaried[0][j].pH2Sg = 100e-6;
        model::NodeVaried[1][j].QgIntake = 0.001; // never loses gas
        model::NodeVaried[1][j].pH2Sg = 100e-6;
    }
    OutputFlags[18] = true;
    const auto lines = write();
    // Title, Average, P1, blank, node title, node Average, N1 and N2.
    ASSERT_EQ(lines.size(), 8u);
    // 1 g S/d per 0.001 m3/s of air at 100 ppm and 20 degC, from the gas law.
    const double perLitre = 0.001 * 100e-6 * 34.08 * 86400 / (293 * 8.20576e-5);
    // Step 0 takes gas in, so its flux counts as 0 but still divides the sum: (0 + 1 + 2) ×
    // perLitre / 3 gives exactly perLitre.
    const double mean = (0 + perLitre + 2 * perLitre) / 3;
    EXPECT_EQ(lines[6], "N1\t0.00\t0.00\t0.00\t" + base::formatF(mean, 10, 4, '.') + "\t0.0000\t" +
                            base::formatF(perLitre, 10, 4, '.') + "\t" + base::formatF(2 * perLitre, 10, 4, '.'));
    // A node that never loses gas writes a bare 0 as its mean but 0.0000 in each step cell.
    EXPECT_EQ(lines[7], "N2\t0.00\t0.00\t0.00\t0\t0.0000\t0.0000\t0.0000");
}

TEST_F(ResultsTable, EnteringGasAndSulfideWeighByTheFlowsMagnitudes) {
    makeRun(2, 1, 1);
    model::NodeFixed[0].DoneIt = true;
    auto& node = model::NodeVaried[0][0];
    // Only pipes 0 and 1 are listed as entering; makeRun filled the rest of each list with -1.
    node.QgToNodePipes[0] = 0;
    node.QgToNodePipes[1] = 1;
    node.QwToNodePipes[0] = 0;
    node.QwToNodePipes[1] = 1;
    // Pipe 0 starts at the node and runs backwards: it enters with a negative flow.
    model::GasHydraulics[0][0].Qg = -0.002;
    model::GasHydraulics[1][0].Qg = 0.001;
    model::WaterHydraulics[0][0].Qw = -0.002;
    model::WaterHydraulics[1][0].Qw = 0.001;
    model::VarParEnd[0][0].pH2Sg = 100e-6;
    model::VarParEnd[1][0].pH2Sg = 400e-6;
    model::VarParEnd[0][0].SH2Sdisw = 1;
    model::VarParEnd[1][0].SH2Sdisw = 4;
    OutputFlags[3] = OutputFlags[65] = true;
    // Weighted by flow magnitude: (100×0.002 + 400×0.001)/0.003 = 200 ppm and (1×0.002 +
    // 4×0.001)/0.003 = 2.000, so pipe 0's negative flow counts with weight 0.002.
    EXPECT_EQ(write().back(), "N1\t0.00\t0.00\t0.00\t200.000\t2.000");
    // No entering flow at all: 0, not a flux.
    model::GasHydraulics[0][0].Qg = model::GasHydraulics[1][0].Qg = 0;
    model::WaterHydraulics[0][0].Qw = model::WaterHydraulics[1][0].Qw = 0;
    EXPECT_EQ(write().back(), "N1\t0.00\t0.00\t0.00\t0.000\t0.000");
}

TEST_F(ResultsTable, ZValueByItsRules) {
    makeRun(1, 0, 1);
    model::T = 15;
    const struct {
        const char* type;
        double slope, qw, br;
        const char* text;
    } cases[] = {
        {"G", 0.005, 0.02, 0.3, "270"},    {"P", 0.005, 0.02, 0, "10000000"}, {"G", 0.005, 0.02, 0, "0"},
        {"P", 0, 0.02, 0.3, "500000"},     {"G", -0.01, 0.02, 0.3, "1000000"}, {"G", 0.005, 0, 0.3, "0"},
        {"P", 0.005, -0.01, 0.3, "10000000"},
    };
    // Inputs shared by all cases; each case varies only pipe type, slope, flow and Br.
    auto& c = model::VarParCstart[0][0];
    c.SF = 50;
    c.SA = 20;
    c.XSf = 30;
    c.XSm = 40;
    c.XSs = 100;
    model::WaterHydraulics[0][0].PeriW = 0.4;
    OutputFlags[12] = true;
    for (const auto& k : cases) {
        model::PipeLayout[0].PipeType.assign(k.type);
        model::PipeLayout[0].Slope = k.slope;
        model::WaterHydraulics[0][0].Qw = k.qw;
        model::WaterHydraulics[0][0].Br = k.br;
        // Each case prints a whole number; zValue must stay finite even with zero slope, flow or
        // Br.
        EXPECT_EQ(write().at(1), std::string("P1\t") + k.text) << k.type << " " << k.slope << " " << k.qw << " " << k.br;
        EXPECT_FALSE(std::isnan(reports::zValue(0, 0)));
    }
    model::PipeLayout[0].PipeType.assign("G");
    model::PipeLayout[0].Slope = 0.005;
    model::WaterHydraulics[0][0].Qw = 0.02;
    model::WaterHydraulics[0][0].Br = 0.3;
    // The unrounded value behind the first case's 270.
    EXPECT_NEAR(reports::zValue(0, 0), 270.14, 0.005);
}

TEST_F(ResultsTable, LocationCapacityCorrosionSulfideAndTemperatureColumns) {
    makeRun(1, 0, 2);
    for (std::size_t j = 0; j < 2; ++j) {
        model::VarParCstartPlot[0][j].SH2Sdisw = 1;
        model::VarParEnd[0][j].SH2Sdisw = 2.0 + static_cast<double>(j);
        model::VarParEnd[0][j].XFeS = 0.5;
        model::StepCorrosionMax[0][j] = 3;
    }
    model::ParSetRecord.Entries[71].Mean = 12.5;
    for (const int k : {1, 6, 23, 49, 13}) OutputFlags[static_cast<std::size_t>(k)] = true;
    // Qfull of 0 is written as a fraction of 0.0000, and a non-corrodible pipe reports 0 corrosion
    // although StepCorrosionMax is 3.
    model::PipeLayout[0].Qfull = 0;
    model::PipeLayout[0].Corrodible = false;
    auto lines = write();
    EXPECT_EQ(lines[0].rfind("Asset ID\tFraction of flow capacity in use (Qw/Qfull) [-]\t\t\tDissolved", 0), 0u);
    EXPECT_NE(lines[0].find("Dissolved sulfide in the wastewater at upstream node [mg-S/L]"), std::string::npos);
    // Upstream, both sulfide groups read VarParCstartPlot's 1.00; temperature is parameter entry
    // 71's mean, 12.5.
    EXPECT_EQ(lines[2], "P1\t0.0000\t0\t0\t1.00\t1.00\t1.00\t1.00\t1.00\t1.00\t12.5\t12.5\t12.5\t0.000000\t0.000000\t"
                        "0.000000");
    reports::OutputAtDownstream = true;
    model::PipeLayout[0].Corrodible = true;
    lines = write();
    EXPECT_NE(lines[0].find("Total sulfide in the wastewater at downstream node [mg-S/L]"), std::string::npos);
    // Downstream reads VarParEnd: dissolved 2 and 3 (mean 2.50); total adds XFeS 0.5 (2.50, 3.50,
    // mean 3.00); corrosion is now 3.
    EXPECT_EQ(lines[2], "P1\t0.0000\t0\t0\t2.50\t2.00\t3.00\t3.00\t2.50\t3.50\t12.5\t12.5\t12.5\t3.000000\t3.000000\t"
                        "3.000000");
}

TEST_F(ResultsTable, WithoutResultsOfTheLoadedProjectNothingIsWritten) {
    makeRun(1, 0, 1);
    base::writeFileAtomic(m_dir.file("out.prn"), "old");
    // Naming another project file makes the recorded results not belong to the loaded project.
    model::CurrentProjectRecord.ProjectFile.assign("/projects/other.cvp");
    EXPECT_THROW(reports::WriteResultsTable(m_dir.file("out.prn")), reports::NoResultsError);
    EXPECT_THROW(reports::WriteResultsTable(m_dir.file("new.prn")), reports::NoResultsError);
    EXPECT_EQ(base::readWholeFile(m_dir.file("out.prn")), "old");
    EXPECT_FALSE(base::fileExists(m_dir.file("new.prn")));
}

TEST_F(ResultsTable, AFailedWriteKeepsTheOldFile) {
    makeRun(1, 0, 1);
    base::writeFileAtomic(m_dir.file("out.prn"), "old");
    // A read-only file makes the write fail; the error must name the file, and the old contents
    // must survive.
    ASSERT_EQ(::chmod(m_dir.file("out.prn").c_str(), 0444), 0);
    try {
        reports::WriteResultsTable(m_dir.file("out.prn"));
        FAIL() << "a write-protected file was replaced";
    } catch (const base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("out.prn"), std::string::npos);
    }
    EXPECT_EQ(base::readWholeFile(m_dir.file("out.prn")), "old");
}

TEST_F(ResultsTable, MarkedNodesGetOneRowAndANodeMadeAfterTheRunNone) {
    makeRun(3, 3, 1);
    const char* ends[][2] = {{"n1", "N2"}, {"N2", "N3"}, {"N3", "nowhere"}};
    for (std::size_t i = 0; i < 3; ++i) {
        model::PipeLayout[i].UpNodeName.assign(ends[i][0]);
        model::PipeLayout[i].DwNodeName.assign(ends[i][1]);
    }
    // Unchosen pipes lose CalcDone, so P3 gets no row.
    reports::markChosenPipes({true, true, false});
    EXPECT_FALSE(model::PipeResults[2].CalcDone);
    // A node created on the map after the run, marked by hand.
    model::ProjectSetupRecord.nNodes += 1;
    model::NodeFixed.push_back(model::NodeFixedType{});
    model::NodeFixed.back().Name.assign("N4");
    model::NodeFixed.back().DoneIt = true;
    OutputFlags[4] = true;
    const auto lines = write();
    // Title, P1, P2, blank, two node title lines and rows for N1 (matched from n1), N2 and N3
    // only; N4, though marked, gets none.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "P1");
    EXPECT_EQ(lines[2], "P2");
    for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(lines[6 + k].substr(0, 3), "N" + std::to_string(k + 1) + "\t");
}

} // namespace
