// The flow file and the flow conversion: the time axis of the header, the
// nodes' inflows against the file's values, the logs, the files written, the
// reset of the inputs that depend on the time axis, and a failed conversion
// leaving the project as it was.
#include <cmath>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ConversionHooks.h"
#include "project/ProjectFiles.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::ProjectSetupRecord;
using project::BuilderButton;
using project::ConversionResult;
using project::FontColour;

namespace {

// ---- The header ------------------------------------------------------------------

struct HeaderCase {
    const char* name;
    const char* header;
    bool variation;
    char sep;
    std::uint32_t steps;
    double first;
    double step;
    bool unequal;
    const char* error; // the start of the message of a refused header, or nullptr
};

class FlowHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FlowHeader, GivesTheTimeAxisOrTheMessage) {
    const HeaderCase& c = GetParam();
    const project::FlowTimeAxis axis = project::flowTimeAxis(c.header, c.variation, c.sep);
    if (c.error) {
        // rfind with position 0 returns 0 only when the message begins with the expected text, so
        // a refused header is checked by the start of its message alone, and its step fields are
        // not checked.
        EXPECT_EQ(axis.error.rfind(c.error, 0), 0u) << axis.error;
        return;
    }
    // For an accepted header, the message must be empty and all four fields of the time axis must
    // match the case.
    EXPECT_EQ(axis.error, "");
    EXPECT_EQ(axis.nSteps, c.steps);
    EXPECT_DOUBLE_EQ(axis.FirstTimeHours, c.first);
    EXPECT_DOUBLE_EQ(axis.TimeStepHours, c.step);
    EXPECT_EQ(axis.unequalIntervals, c.unequal);
}

// Worked cases: "firstTime" with times 6.5, 7 and 7.5 gives 3 steps from 6.5 h, 0.5 h apart.
// "unequal" with times 0, 1 and 3 keeps the first interval of 1 h and sets the flag. "kindColumn"
// does not count the trailing non-numeric cell as a step. "average" without variation gives 1 step
// from 0 h, 1 h apart, although its header holds three times. A single time gives 1 step with a 1
// h step.
const HeaderCase kHeaderCases[] = {
    {"average", "Node\tAverage\t0\t1\t2", false, '.', 1, 0, 1, false, nullptr},
    {"kindColumn", "node\taverage\t0\t1\t2\tKind", true, '.', 3, 0, 1, false, nullptr},
    {"unequal", "node\taverage\t0\t1\t3", true, '.', 3, 0, 1, true, nullptr},
    {"firstTime", "node\taverage\t6.5\t7\t7.5", true, '.', 3, 6.5, 0.5, false, nullptr},
    {"singleStep", "node\taverage\t6", true, '.', 1, 6, 1, false, nullptr},
    {"commaSeparator", "node\taverage\t0,5\t1,5", true, ',', 2, 0.5, 1, false, nullptr},
    {"commaNotTheSeparator", "node\taverage\t0,5\t1,5", true, '.', 0, 0, 0, false,
     "The temporal steps given in the flow variation file must be integer values."},
    {"trailingTab", "node\taverage\t0\t1\t", true, '.', 0, 0, 0, false,
     "The temporal steps given in the flow variation file must be integer values."},
    {"noSteps", "node\taverage", true, '.', 0, 0, 0, false, "There are no temporal steps in the flow file."},
    {"onlyKind", "node\taverage\tkind of area", true, '.', 0, 0, 0, false,
     "There are no temporal steps in the flow file."},
    {"equalTimes", "node\taverage\t0\t0\t0", true, '.', 0, 0, 0, false,
     "The time steps in the heading of the flow file must increase, but the first step is 0 and the second 0"},
    {"decreasing", "node\taverage\t2\t1", true, '.', 0, 0, 0, false,
     "The time steps in the heading of the flow file must increase, but the first step is 2 and the second 1"},
};
// The test name is the case's name field, so each name in the table must be unique and made only
// of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, FlowHeader, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Each factor turns the unit into m3/s: m3/h is 1/3600 and L/s is 0.001. The label is the unit's
// fixed spelling, so "lps" and "l s-1" both give "L/s". Matching ignores case, so "M3 S-1" and
// "L/S" are found.
TEST(FlowUnits, MatchTheWholeLowerCasedCell) {
    const struct {
        const char* cell;
        double factor;
        const char* label;
    } known[] = {{"m3/s", 1, "m3/s"},          {"M3 S-1", 1, "m3/s"},          {"m3/h", 1 / 3600.0, "m3/h"},
                 {"m3 h-1", 1 / 3600.0, "m3/h"}, {"m3/d", 1 / 86400.0, "m3/d"}, {"m3 d-1", 1 / 86400.0, "m3/d"},
                 {"L/S", 0.001, "L/s"},         {"lps", 0.001, "L/s"},          {"l s-1", 0.001, "L/s"},
                 {"MGD", 0.043812636, "MGD"},   {"cfm", 0.000471947443, "CFM"}};
    for (const auto& k : known) {
        const project::FlowUnit* u = project::flowUnitOf(k.cell);
        ASSERT_NE(u, nullptr) << k.cell;
        EXPECT_DOUBLE_EQ(u->factor, k.factor) << k.cell;
        EXPECT_EQ(u->label, k.label) << k.cell;
    }
    // A cell only matches whole, with no trimming and no prefix match. A blank before or after, a
    // longer spelling such as "m3/sec", an empty cell or an unknown unit all give nullptr, not a
    // default unit.
    for (const char* cell : {"m3/sec", "l/s ", " l/s", "", "gpm"}) EXPECT_EQ(project::flowUnitOf(cell), nullptr) << cell;
}

// ---- The conversion ------------------------------------------------------------

class FlowConversion : public ConvertedNetwork {
protected:
    // Returns the intake of one node at one time step, as the conversion left it in the per-node,
    // per-step array.
    double intake(const std::string& nodeName, std::size_t step) {
        return model::NodeVaried[node(nodeName)][step].QwIntake;
    }
};

TEST_F(FlowConversion, AnAverageFileGivesEachNodeItsFlowTimesTheUnitFactor) {
    const std::string flows = copyFixture("flow/average.txt", "average.txt");
    // On failure, the conversion's messages are printed beside the result, so the reason for a
    // refusal shows.
    ASSERT_EQ(convertFlow(flows, false), ConversionResult::Converted) << ::testing::PrintToString(messages());
    // N99 is not in the network: its 4 L/s are left out, and the end says so.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "1 line of the flow file names a node that is not in the network. Their mean flow of "
                              "4.00 L/s (of 12.25 L/s in the file) is disregarded. The lines are listed in the "
                              "information log " + dir.file("p_average.pf1") + "."});

    // Without flow variation the time axis is one step at hour 0, 1 h long, so TimeStepSec is 1 h
    // × 3600 = 3600 s.
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.nSteps, 1u);
    EXPECT_EQ(r.FirstTimeHours, 0.0);
    EXPECT_EQ(r.TimeStepHours, 1.0);
    EXPECT_EQ(r.TimeStepSec, 3600.0);
    EXPECT_FALSE(r.FlowVariation);
    // The values are in L/s, scaled by 0.001 to m3/s, and the unit's label is kept with the
    // parameter set.
    EXPECT_DOUBLE_EQ(model::ParSetRecord.UnitsFlow, 0.001);
    EXPECT_EQ(model::ParSetRecord.UnitFlowUnit.view(), "L/s");

    // The file's flows in L/s; N2 is named twice (once as n2, once with a decimal comma).
    const std::map<std::string, double> expected = {{"N1", 2.5}, {"N2", 2.0}, {"N4", 3.0}, {"N9", 0.75}};
    // Worked total: 2.5 + 2.0 + 3.0 + 0.75 = 8.25 L/s reaches the network. With N99's 4 L/s this
    // makes the 12.25 L/s "in the file". N5's negative value and N6's invalid value count in
    // neither sum.
    double total = 0;
    for (const auto& node : model::NodeFixed) {
        const std::string name(node.Name.view());
        const auto it = expected.find(name);
        // Nodes absent from the table must get 0. A listed node gets its L/s value × 0.001, so
        // N1's 2.5 L/s is 0.0025 m3/s.
        const double q = it == expected.end() ? 0.0 : it->second * 0.001;
        EXPECT_DOUBLE_EQ(intake(name, 0), q) << name;
        // With a single step, the node's average equals its only step's intake.
        EXPECT_DOUBLE_EQ(node.QwAv, q) << name;
        total += q;
    }
    // There is one entry per time step, and each is the sum of all node intakes at that step.
    ASSERT_EQ(model::FlowEnteringNetwork.size(), 1u);
    EXPECT_DOUBLE_EQ(model::FlowEnteringNetwork[0], total);

    const auto info = buildertest::fileLines(dir.file("p_average.pf1"));
    EXPECT_TRUE(holds(info, "The node \tN99\twith\t4\tL/s is in the flow file, but not in the network file. Data is "
                            "disregarded"));
    EXPECT_TRUE(holds(info, "The node \tN5\twith\t-1\tL/s recieves negative flow. Data is disregarded"));
    // The information log prints each time with two decimals and gives the flow entering the
    // network in L/s, here 8.25, not in m3/s.
    EXPECT_TRUE(holds(info, "Time step:\t0.00\t"));
    EXPECT_TRUE(holds(info, "Flow entering network [L/s]:\t8.25\t"));
    // Only the invalid value goes to the problem log (.pf2). The node outside the network and the
    // negative flow go to the information log (.pf1).
    EXPECT_EQ(buildertest::fileLines(dir.file("p_average.pf2")),
              std::vector<std::string>{"The flow data for the node \tN6\twith\tabc\tL/s is invalid. Data is disregarded"});
    // With a line in the problem log, the problem log button is shown in red.
    EXPECT_EQ(ui.colours[BuilderButton::ProblemLogFlow], FontColour::Red);
}

// A flow beyond the range of a double is called out of range, naming the
// file, the line and the column, beside the line of the invalid data.
TEST_F(FlowConversion, ANumberBeyondTheRangeOfADoubleIsCalledOutOfRange) {
    const std::string flows = write("big.txt", {"Node\tQ", "Units:\tL/s", "N1\t2", "N2\t1e400", "N4\t-1E999"});
    ASSERT_EQ(convertFlow(flows, false), ConversionResult::Converted) << ::testing::PrintToString(messages());
    EXPECT_EQ(buildertest::fileLines(dir.file("p_big.pf2")),
              (std::vector<std::string>{"The flow data for the node \tN2\twith\t1e400\tL/s is invalid. Data is disregarded",
                                        "The number 1e400 in line 4, column 2 of the file \"big.txt\" is out of range.",
                                        "The flow data for the node \tN4\twith\t-1E999\tL/s is invalid. Data is disregarded",
                                        "The number -1E999 in line 5, column 2 of the file \"big.txt\" is out of range."}));
    EXPECT_DOUBLE_EQ(intake("N1", 0), 0.002);
}

TEST_F(FlowConversion, ADiurnalFileGivesEveryStepOfEveryNode) {
    const std::string flows = copyFixture("flow/diurnal24.txt", "diurnal.txt");
    // With variation, the header's 24 times become 24 steps, 1 h apart, so TimeStepSec is 3600.
    ASSERT_EQ(convertFlow(flows, true), ConversionResult::Converted) << ::testing::PrintToString(messages());
    const auto& r = ProjectSetupRecord;
    ASSERT_EQ(r.nSteps, 24u);
    EXPECT_TRUE(r.FlowVariation);
    EXPECT_EQ(r.TimeStepSec, 3600.0);

    // The fixture's rows in m3/h; a negative or invalid step adds nothing.
    const double n1[] = {6, 6, 6, 6, 6, 6, 12, 18, 24, 18, 12, 12, 12, 12, 12, 12, 18, 24, 18, 12, 12, 6, 6, 6};
    std::map<std::string, std::vector<double>> rows;
    for (std::size_t k = 0; k < 24; ++k) {
        rows["N1"].push_back(n1[k]);
        rows["N2"].push_back(3);
        rows["N4"].push_back(7.2);
        rows["N5"].push_back(k % 2 == 0 ? 0 : 8);
        rows["N8"].push_back(k == 5 ? 0 : 1);
        rows["N7"].push_back(1);
        rows["N9"].push_back(k == 3 ? 0 : 2);
    }
    for (std::size_t k = 0; k < 24; ++k) {
        double total = 0;
        for (const auto& node : model::NodeFixed) {
            const std::string name(node.Name.view());
            // count guards the lookup so that nodes outside the table expect 0. A value in m3/h
            // becomes m3/s by /3600, so N1's 24 m3/h at step 8 is 24/3600 m3/s.
            const double q = rows.count(name) ? rows[name][k] / 3600.0 : 0.0;
            EXPECT_DOUBLE_EQ(intake(name, k), q) << name << " step " << k;
            total += q;
        }
        // A tolerance of 1e-15 allows for rounding when summing the small m3/s values of all
        // nodes.
        EXPECT_NEAR(model::FlowEnteringNetwork[k], total, 1e-15) << k;
    }
    // The averages: a negative one is not added.
    EXPECT_DOUBLE_EQ(model::NodeFixed[node("N4")].QwAv, 7.2 / 3600.0);
    EXPECT_EQ(model::NodeFixed[node("N7")].QwAv, 0.0);

    const auto info = buildertest::fileLines(dir.file("p_diurnal.pf1"));
    std::string times = "Time step:\t";
    // formatFixed(k, 2, '.') gives "0.00" up to "23.00", so this row of the log lists all 24 times
    // with tabs between them.
    for (int k = 0; k < 24; ++k) times += base::formatFixed(k, 2, '.') + "\t";
    EXPECT_TRUE(holds(info, times));
    EXPECT_TRUE(holds(info, "The node \tN7\twith\t-1\tm3/h recieves negative flow. Data is disregarded"));
    // The negative step of n8 is passed over without a line; N9's invalid step is a problem.
    for (const std::string& l : info) EXPECT_EQ(l.find("n8"), std::string::npos) << l;
    EXPECT_EQ(buildertest::fileLines(dir.file("p_diurnal.pf2")),
              std::vector<std::string>{"The flow data for the node \tN9\twith\t2\tm3/h is invalid. Data is disregarded"});
}

// Inputs stored against an earlier time axis must lose their names after a new flow conversion,
// and the dosing plan file must be deleted. The sediment file name is kept.
TEST_F(FlowConversion, WritesItsFilesAndResetsWhatDependsOnTheTimeAxis) {
    auto& r = ProjectSetupRecord;
    // Inputs of an earlier time axis: their names and a dosing plan file.
    const std::string plan = dir.file("p_dosing.dos");
    // The plan file must exist beforehand, so that its absence afterwards shows the conversion
    // deleted it.
    base::writeFileAtomic(plan, "0\r\n");
    project::storeName(r.DosingFileName, dir.file("dosing.txt"));
    project::storeName(r.DosingPlanFile, plan);
    // The node, restriction, matter and air flow names are all given the same file, earlier.txt.
    for (base::ShortStr<255>* f : {&r.AirFlowFileName, &r.MatterFileName, &r.NodeFileName, &r.RestrictionFileName})
        project::storeName(*f, dir.file("earlier.txt"));
    project::storeName(r.SedimentFileName, dir.file("sediment.txt"));
    r.HydraulicsStamp = 123;
    // The record is saved with these names before converting. The .cvp comparison below then shows
    // what the conversion itself wrote.
    project::writeProjectFile();
    // Two dosing points, which the conversion must clear.
    model::DosingPoints.resize(2);

    const std::string flows = copyFixture("flow/diurnal24.txt", "flows.txt");
    ASSERT_EQ(convertFlow(flows, true), ConversionResult::Converted);

    EXPECT_EQ(r.FlowFileName.utf8(), flows);
    for (const base::ShortStr<255>* f : {&r.AirFlowFileName, &r.MatterFileName, &r.NodeFileName,
                                         &r.RestrictionFileName, &r.DosingFileName, &r.DosingPlanFile})
        EXPECT_TRUE(f->empty());
    EXPECT_EQ(r.SedimentFileName.utf8(), dir.file("sediment.txt"));
    EXPECT_FALSE(base::fileExists(plan));
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_EQ(r.HydraulicsStamp, 0.0);
    EXPECT_FALSE(model::FlowLoaded);
    EXPECT_TRUE(model::NetworkLoaded);

    // Expected sizes are record size × count. NodeVaried takes 784 bytes per node per step for 24
    // steps, and NodeFixed takes 336 per node. PipeVar takes 384 per pipe and the network 1208 per
    // pipe. GasFlow takes 48 bytes per pipe for each of 25 columns (24 steps + 1). The parameter
    // file is a fixed 118704 bytes, and the .flw file is empty because no pipe has a given
    // division. A change to any record layout changes these numbers.
    const std::size_t pipes = r.nPipes;
    const std::size_t nodes = r.nNodes;
    const struct {
        const base::ShortStr<255>* field;
        const char* name;
        std::int64_t size;
    } files[] = {
        {&r.NodeVariedRecordFile, "p_links.nov", static_cast<std::int64_t>(nodes * 24 * 784)},
        {&r.NodeFixedRecordFile, "p_links.nof", static_cast<std::int64_t>(nodes * 336)},
        {&r.FlowRecordFile, "p_flows.flw", 0},
        {&r.PipeVarRecordFile, "p_flows.pvf", static_cast<std::int64_t>(pipes * 384)},
        {&r.NetworkRecordFile, "p_links.net", static_cast<std::int64_t>(pipes * 1208)},
        {&r.GasFlowRecordFile, "p_GasFlow.pix", static_cast<std::int64_t>(pipes * 25 * 48)},
        {&r.ParFileName, "p.par", 118704},
    };
    for (const auto& f : files) {
        EXPECT_EQ(f.field->utf8(), dir.file(f.name));
        EXPECT_EQ(base::fileSize(dir.file(f.name)), f.size) << f.name;
    }
    EXPECT_EQ(r.FlowInfoLogFile.utf8(), dir.file("p_flows.pf1"));
    EXPECT_EQ(r.FlowProblemLogFile.utf8(), dir.file("p_flows.pf2"));
    // The project file (.cvp) holds exactly the bytes of the setup record in memory.
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));

    // The files hold the arrays in memory.
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.nov")),
              bytesOfAll(std::span<const model::NodeVariedType>(model::NodeVaried.all())));
    for (const model::NodeVariedType& state : model::NodeVaried.all()) {
        // Each node state starts at the ground's atmospheric pressure with no vent gas flow.
        EXPECT_EQ(state.BK_p, r.BKPatmGround);
        EXPECT_EQ(state.BK_QgVent, 0.0);
    }
    // Each GasFlow record starts at the parameter set's vent atmospheric pressure and is not
    // marked as loaded.
    const auto air = base::readRecordFile<model::PipeLoadedParType>(dir.file("p_GasFlow.pix"));
    for (const auto& a : air) {
        EXPECT_EQ(a.BKpUp, model::ParSetRecord.VentPatm);
        EXPECT_FALSE(a.BKQgLoaded);
    }
    // The per-step arrays are sized to the new time axis.
    EXPECT_EQ(model::VarParCstart.columns(), 25u);
    EXPECT_EQ(model::WaterHydraulics.columns(), 25u);
    EXPECT_EQ(model::PipeFlowPar.size(), pipes);

    // The progress display.
    const std::vector<std::string> steps = {"Processing: Loading nodes data", "Processing: Reading flowdata",
                                            "Processing: Write data to file", "Processing: Finished loading flowdata"};
    // The progress display shows exactly these four texts, in this order.
    EXPECT_EQ(ui.processTexts, steps);
    // After success the convert button returns to the window text colour, the busy state ends and
    // the timer is stopped.
    EXPECT_EQ(ui.colours[BuilderButton::ConvertFlow], FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ui.timerRunning);
}

TEST_F(FlowConversion, GivenDivisionsHoldInEveryStepOfTheStartStateFile) {
    // A division given for P5 (as the restriction conversion or a division edit leaves it).
    const std::string flows = copyFixture("flow/diurnal24.txt", "flows.txt");
    // A first conversion loads the network, so that P5 can be found and its division set in
    // PipeLayout before the second conversion reads it.
    ASSERT_EQ(convertFlow(flows, true), ConversionResult::Converted);
    ASSERT_TRUE(model::NetworkLoaded);
    const std::size_t p5 = pipe("P5");
    model::PipeLayout[p5].FlowDividerLoaded = true;
    model::PipeLayout[p5].FlowQdivider = 0.25;
    model::PipeLayout[p5].FlowRestrictionMode = 2;
    ASSERT_EQ(convertFlow(flows, true), ConversionResult::Converted);

    // The .flw file holds one record per column (24 steps + 1) for the one pipe that has a given
    // division. Each record carries the pipe index, the column index, the division 0.25 and a
    // water flow of 0.
    const auto entries = base::readRecordFile<model::VarParCstartType>(dir.file("p_flows.flw"));
    ASSERT_EQ(entries.size(), 25u);
    for (std::uint32_t j = 0; j < entries.size(); ++j) {
        EXPECT_EQ(entries[j].i, p5);
        EXPECT_EQ(entries[j].j, j);
        EXPECT_TRUE(entries[j].FlowDividerLoaded);
        EXPECT_EQ(entries[j].FlowDivider, 0.25);
        EXPECT_EQ(entries[j].Qw, 0.0);
    }
    // After writing the given division, the conversion resets the pipe's restriction mode from 2
    // to 0.
    EXPECT_EQ(model::PipeLayout[p5].FlowRestrictionMode, 0);
    // Every other pipe's start states take the pipe's share without a given division.
    const std::size_t p1 = pipe("P1");
    // A pipe with no given division gets the pipe's own FlowQdivider in its start state, and the
    // state is not flagged as loaded.
    EXPECT_EQ(model::VarParCstart[p1][3].FlowDivider, model::PipeLayout[p1].FlowQdivider);
    EXPECT_FALSE(model::VarParCstart[p1][3].FlowDividerLoaded);
}

TEST_F(FlowConversion, UnitsRowsAndFactorsNeverSet) {
    // A unit that is not recognised keeps the parameter set's unit.
    model::ParSetRecord.UnitsFlow = 0.001;
    model::ParSetRecord.UnitFlowUnit.assign("L/s");
    // The label cell here is "Units" without a colon; other tests use "Units:" and "units:". All
    // three are read as the units row.
    ASSERT_EQ(convertFlow(write("sec.txt", {"Node\tQ", "Units\tm3/sec", "N1\t2"}), false), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowUnitNotRecognizedMessage)});
    EXPECT_DOUBLE_EQ(model::NodeVaried[node("N1")][0].QwIntake, 0.002);

    // A parameter file that never saw a flow unit: the values are taken as m3/s, with a line saying so.
    ui.sink.clear();
    // A factor of 0 means no unit was ever set. The values are then used unscaled, so 2 stays 2.0
    // m3/s, no message box appears, and the information log says so.
    model::ParSetRecord.UnitsFlow = 0;
    ASSERT_EQ(convertFlow(write("none.txt", {"Node\tQ", "N1\t2"}), false), ConversionResult::Converted);
    EXPECT_TRUE(messages().empty());
    EXPECT_DOUBLE_EQ(model::NodeVaried[node("N1")][0].QwIntake, 2.0);
    EXPECT_TRUE(holds(buildertest::fileLines(dir.file("p_none.pf1")),
                      "No unit is set for the flow of the flow file; its values are scaled by 1 instead."));

    // The marker -1 is no factor either; a units row sets one.
    model::ParSetRecord.UnitsFlow = -1;
    ASSERT_EQ(convertFlow(write("cfm.txt", {"Node\tQ", "units:\tCFM", "N1\t2"}), false), ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(model::NodeVaried[node("N1")][0].QwIntake, 2 * 0.000471947443);
    EXPECT_EQ(base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par")).UnitFlowUnit.view(), "CFM");
}

TEST_F(FlowConversion, EdgesOfTheDataRows) {
    const std::vector<std::string> lines = {
        "Node\tAverage",
        "",             // an empty line is skipped
        " N1\t1",       // a blank before the name: not in the network
        "N1\t 2 ",      // a value cell is trimmed
        "N1\t",         // an empty value is invalid
        "N2\t1\textra", // cells beyond the columns are ignored
    };
    // A factor of 1 makes each intake equal its file value, so 2.0 and 1.0 are read directly.
    model::ParSetRecord.UnitsFlow = 1;
    model::ParSetRecord.UnitFlowUnit.assign("m3/s");
    ASSERT_EQ(convertFlow(write("edges.txt", lines), false), ConversionResult::Converted);
    // N1 appears three times. Only the trimmed " 2 " reaches it: the name with a leading blank
    // matches no node, and the empty value is rejected.
    EXPECT_EQ(model::NodeVaried[node("N1")][0].QwIntake, 2.0);
    EXPECT_EQ(model::NodeVaried[node("N2")][0].QwIntake, 1.0);
    const auto info = buildertest::fileLines(dir.file("p_edges.pf1"));
    // The untrimmed name " N1" is logged as written, with its blank.
    EXPECT_TRUE(holds(info, "The node \t N1\twith\t1\tm3/s is in the flow file, but not in the network file. Data is "
                            "disregarded"));
    const auto problems = buildertest::fileLines(dir.file("p_edges.pf2"));
    EXPECT_TRUE(holds(problems, "The flow data for the node \tN1\twith\t\tm3/s is invalid. Data is disregarded"));
}

// ---- A file whose rows name no node of the network -----------------------------

struct NoNodeCase {
    const char* name;
    std::vector<std::string> lines; // empty: the network's own link file
    const char* message;            // after "The flow file <path> "
};

// The flow conversion fixture, run once for each case in kNoNodeCases.
class FileOfNoNodeOfTheNetwork : public FlowConversion, public ::testing::WithParamInterface<NoNodeCase> {};

// A good flow is converted first. Then the folder, the setup record and the entering flows are
// saved, and the refused conversion must return Failed and leave all three byte for byte the same.
TEST_P(FileOfNoNodeOfTheNetwork, IsRefusedNamingWhyAndChangesNothing) {
    const NoNodeCase& c = GetParam();
    // A converted flow first: the refused file must not replace it.
    ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "good.txt"), true), ConversionResult::Converted);
    // An empty line list stands for the network's own link file, links.txt.
    const std::string file = c.lines.empty() ? dir.file("links.txt") : write(std::string(c.name) + ".txt", c.lines);
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const auto entering = model::FlowEnteringNetwork;
    // Messages and progress texts are cleared so that only the refused run is checked.
    ui.sink.clear();
    ui.processTexts.clear();
    ASSERT_EQ(convertFlow(file, false), ConversionResult::Failed);
    ASSERT_FALSE(messages().empty());
    // The message is built as "The flow file ", the path, a space, the case's reason, and a fixed
    // closing sentence. It is the last entry shown, and its kind is Error.
    EXPECT_EQ(messages().back(), "The flow file " + file + " " + c.message +
                                     " The flow file was not converted and the project is as it was.");
    EXPECT_EQ(ui.sink.entries().back().kind, base::MsgKind::Error);
    // Never "Finished", and the project as it was.
    EXPECT_FALSE(holds(ui.processTexts, "Processing: Finished loading flowdata"));
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(model::FlowEnteringNetwork, entering);
}

// The link file has 10 rows, and its first row names pipe P1. The other file's 2 rows name X1 and
// X2. Neither names a node of the network.
const NoNodeCase kNoNodeCases[] = {
    // The link file chosen in the flow dialog: its rows name pipes.
    {"linkFile", {},
     "gives no flow at any node of the network: none of its 10 rows names a node of the network (the first names "
     "\"P1\"). Is it the flow file of this network?"},
    {"otherNetwork", {"Node\tAverage", "X1\t1", "X2\t2"},
     "gives no flow at any node of the network: none of its 2 rows names a node of the network (the first names "
     "\"X1\"). Is it the flow file of this network?"},
};
INSTANTIATE_TEST_SUITE_P(Cases, FileOfNoNodeOfTheNetwork, ::testing::ValuesIn(kNoNodeCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- A file that brings no water ----------------------------------------------------

struct ZeroFlowCase {
    const char* name;
    std::vector<std::string> lines;
    bool variation;
    std::uint32_t steps;
};

// The flow conversion fixture, run once for each case in kZeroFlowCases.
class ZeroFlowFile : public FlowConversion, public ::testing::WithParamInterface<ZeroFlowCase> {};

// A file with a heading and no data rows, or whose rows at nodes of the
// network hold no value above 0, converts to all-zero flows with a summary of
// zeros; the run then says that no pipe carries water.
TEST_P(ZeroFlowFile, ConvertsToZeroFlowsWithASummaryOfZeros) {
    const ZeroFlowCase& c = GetParam();
    // A good flow is converted first, so that the zero-flow file must overwrite real intakes with
    // zeros.
    ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "good.txt"), true), ConversionResult::Converted);
    const std::string file = write(std::string(c.name) + ".txt", c.lines);
    ui.processTexts.clear();
    ASSERT_EQ(convertFlow(file, c.variation), ConversionResult::Converted);
    EXPECT_TRUE(holds(ui.processTexts, "Processing: Finished loading flowdata"));
    EXPECT_EQ(ProjectSetupRecord.nSteps, c.steps);
    EXPECT_EQ(ProjectSetupRecord.FlowFileName.utf8(), file);
    // There is one zero per step: 2 for a header with times 0 and 1, and 1 without variation.
    EXPECT_EQ(model::FlowEnteringNetwork, std::vector<double>(c.steps, 0.0));
    for (const auto& node : model::NodeVaried.all()) EXPECT_EQ(node.QwIntake, 0.0);
    std::string zeros = "Flow entering network [L/s]:\t";
    // The information log's flow row holds one "0.00" per step.
    for (std::uint32_t k = 0; k < c.steps; ++k) zeros += "0.00\t";
    EXPECT_TRUE(holds(buildertest::fileLines(dir.file(std::string("p_") + c.name + ".pf1")), zeros));
    // The record files are named after the flow file: for headerOnly.txt this gives
    // p_headerOnly.flw.
    EXPECT_TRUE(base::fileExists(dir.file(std::string("p_") + c.name + ".flw")));
}

// unitsOnly has only empty lines after its units row. zeroAndNegative's only positive value is at
// X1, which is not in the network. averageWithoutSteps has averages of 5, but its step cells are 0
// or empty.
const ZeroFlowCase kZeroFlowCases[] = {
    {"headerOnly", {"Node\tAverage\t0\t1"}, true, 2},
    {"unitsOnly", {"Node\tAverage", "Units\tL/s", "", ""}, false, 1},
    {"zeroAndNegative", {"Node\tAverage", "N1\t0", "N2\t-3", "N4\tabc", "X1\t5"}, false, 1},
    // With flow variation the steps decide: an average alone brings no water.
    {"averageWithoutSteps", {"Node\tAverage\t0\t1", "N1\t5\t0\t0", "N2\t5\t\t0"}, true, 2},
};
INSTANTIATE_TEST_SUITE_P(Cases, ZeroFlowFile, ::testing::ValuesIn(kZeroFlowCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The header 0, 1, 3 gives the warning, and the first interval of 1 h is used. The logged times
// are therefore 0, 1 and 2, built from the first time plus equal steps, not the file's 3.
TEST_F(FlowConversion, UnequalIntervalsAreReportedAndTheFirstIsUsed) {
    model::ParSetRecord.UnitsFlow = 1;
    ASSERT_EQ(convertFlow(write("uneq.txt", {"Node\tAverage\t0\t1\t3", "N1\t1\t1\t1\t1"}), true),
              ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{"There must be the same interval between all time steps. The "
                                                   "first time interval is chosen, namely: 1.00 hour"});
    EXPECT_TRUE(holds(buildertest::fileLines(dir.file("p_uneq.pf1")), "Time step:\t0.00\t1.00\t2.00\t"));
}

TEST_F(FlowConversion, ABrokenFileAfterAGoodOneLeavesTheProjectAsItWas) {
    const std::string good = copyFixture("flow/diurnal24.txt", "good.txt");
    ASSERT_EQ(convertFlow(good, true), ConversionResult::Converted);
    // A matter file too, so that every kind of array is filled.
    ASSERT_EQ(convertMatter(copyFixture("matter/matter24.txt", "matter.txt")), ConversionResult::Converted);

    const struct {
        const char* name;
        std::vector<std::string> lines;
        const char* message;
    } broken[] = {
        {"nosteps.txt", {"Node\tAverage", "N1\t1"}, "There are no temporal steps in the flow file."},
        {"notanumber.txt", {"Node\tAverage\t0\tone\t2", "N1\t1\t1\t1\t1"},
         "The temporal steps given in the flow variation file must be integer values."},
        {"equal.txt", {"Node\tAverage\t0\t0", "N1\t1\t1\t1"}, "The time steps in the heading of the flow file"},
    };
    // The broken files are written before the snapshot, so the folder comparison below includes
    // them on both sides.
    for (const auto& b : broken) write(b.name, b.lines);
    const auto expectedFiles = buildertest::folderBytes(dir.path());
    // The snapshots cover the setup record, the parameter set, the start states, the node states,
    // the pipe and node arrays, the entering flows and the loaded flag. Each failed run must
    // restore every one of them.
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string par = buildertest::bytesOf(model::ParSetRecord);
    const std::string states = bytesOfAll(std::span<const model::VarParCstartType>(model::VarParCstart.all()));
    const std::string nodeStates = bytesOfAll(std::span<const model::NodeVariedType>(model::NodeVaried.all()));
    const std::string pipeVar = bytesOfAll(std::span<const model::PipeVarType>(model::PipeVar));
    const std::string nodes = bytesOfAll(std::span<const model::NodeFixedType>(model::NodeFixed));
    const auto entering = model::FlowEnteringNetwork;
    const bool flowLoaded = model::FlowLoaded;
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        ui.sink.clear();
        // The flag is reset before each file, so each run must untick "Run flow variations" again
        // on its own.
        ui.flowVariation.reset();
        ASSERT_EQ(convertFlow(dir.file(b.name), true), ConversionResult::Failed);
        // First the question about the matter the conversion would clear, answered Yes.
        ASSERT_EQ(messages().size(), 2u);
        EXPECT_EQ(messages()[0].rfind("A new flow file sets a new time axis", 0), 0u) << messages()[0];
        EXPECT_EQ(messages()[1].rfind(b.message, 0), 0u) << messages()[1];
        // "Run flow variations" is unticked; nothing else changed.
        EXPECT_EQ(ui.flowVariation, std::optional<bool>(false));
        expectSameFiles(expectedFiles, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        EXPECT_EQ(buildertest::bytesOf(model::ParSetRecord), par);
        EXPECT_EQ(bytesOfAll(std::span<const model::VarParCstartType>(model::VarParCstart.all())), states);
        EXPECT_EQ(bytesOfAll(std::span<const model::NodeVariedType>(model::NodeVaried.all())), nodeStates);
        EXPECT_EQ(bytesOfAll(std::span<const model::PipeVarType>(model::PipeVar)), pipeVar);
        EXPECT_EQ(bytesOfAll(std::span<const model::NodeFixedType>(model::NodeFixed)), nodes);
        EXPECT_EQ(model::FlowEnteringNetwork, entering);
        EXPECT_EQ(model::FlowLoaded, flowLoaded);
        // A failed read raises InputReadFailed, while the busy state and the button colour return
        // to normal.
        EXPECT_TRUE(project::InputReadFailed);
        EXPECT_FALSE(ui.busy);
        EXPECT_EQ(ui.colours[BuilderButton::ConvertFlow], FontColour::WindowText);
    }
}

// ---- Rows of nodes that are not in the network ----------------------------------

struct LeftOutCase {
    const char* name;
    std::vector<std::string> lines;
    bool variation;
    const char* message; // nullptr: the conversion says nothing
};

// The flow conversion fixture, run once for each case in kLeftOutCases.
class FlowRowsLeftOut : public FlowConversion, public ::testing::WithParamInterface<LeftOutCase> {};

TEST_P(FlowRowsLeftOut, TheEndSaysHowManyAndHowMuchFlow) {
    const LeftOutCase& c = GetParam();
    const std::string file = write(std::string(c.name) + ".txt", c.lines);
    ASSERT_EQ(convertFlow(file, c.variation), ConversionResult::Converted);
    if (!c.message) {
        EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
        return;
    }
    ASSERT_EQ(messages().size(), 1u);
    // The message ends with the path of p_<name>.pf1 and a period. It is shown as a Warning, and
    // the run still finishes.
    EXPECT_EQ(messages()[0], std::string(c.message) + dir.file("p_" + std::string(c.name) + ".pf1") + ".");
    EXPECT_EQ(ui.sink.entries()[0].kind, base::MsgKind::Warning);
    // The status still ends as before.
    EXPECT_EQ(ui.processTexts.back(), "Processing: Finished loading flowdata");
}

// In threeRows, X1, x2, X3 and X4 are all outside the network, so 4 lines are counted, but only
// the valid positive values add flow: 4 + 3 = 7 L/s of 10 + 4 + 10 + 3 = 27 L/s. In diurnal, the
// average column is in m3/h: N1's 36 m3/h is 10 L/s and Y's 3.6 m3/h is 1 L/s, for 11 L/s in the
// file.
const LeftOutCase kLeftOutCases[] = {
    {"allKnown", {"Node\tQ", "Units\tL/s", "N1\t2", "N2\t3"}, false, nullptr},
    // 7 of 27 L/s on three rows; a row with an invalid or negative value counts, its flow does not.
    {"threeRows",
     {"Node\tQ", "Units\tL/s", "N1\t10", "X1\t4", "N2\t10", "x2\t3", "X3\tabc", "X4\t-2"},
     false,
     "4 lines of the flow file name nodes that are not in the network. Their mean flow of 7.00 L/s (of 27.00 L/s "
     "in the file) is disregarded. The lines are listed in the information log "},
    // With flow variation the mean flow is the average column, in m3/h here.
    {"diurnal",
     {"Node\tQ\t0\t1", "Units\tm3/h", "N1\t36\t30\t42", "Y\t3.6\t3.6\t3.6"},
     true,
     "1 line of the flow file names a node that is not in the network. Their mean flow of 1.00 L/s (of 11.00 L/s "
     "in the file) is disregarded. The lines are listed in the information log "},
};
INSTANTIATE_TEST_SUITE_P(Cases, FlowRowsLeftOut, ::testing::ValuesIn(kLeftOutCases),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- What the conversion clears is asked about first ------------------------------

class FlowClearsInputs : public FlowConversion {
protected:
    // A converted flow with matter, dosing and air flows on its time axis.
    void SetUp() override {
        // The base SetUp comes first, so the network exists before the flow conversion.
        FlowConversion::SetUp();
        ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows.txt"), true), ConversionResult::Converted);
        auto& r = ProjectSetupRecord;
        plan = dir.file("p_dosing.dos");
        // The plan file is created so that the tests can check whether it gets deleted.
        base::writeFileAtomic(plan, "0\r\n");
        project::storeName(r.MatterFileName, dir.file("matter.txt"));
        project::storeName(r.DosingFileName, dir.file("dosing.txt"));
        project::storeName(r.DosingPlanFile, plan);
        project::storeName(r.AirFlowFileName, dir.file("air.txt"));
        project::writeProjectFile();
        model::DosingPoints.resize(2);
        // Clearing the sink and the progress texts leaves each test only its own output.
        ui.sink.clear();
        ui.processTexts.clear();
    }
    // The questions asked (the fixture's flow file also has a row the end reports).
    int questions() const {
        // A question is counted by its Yes and No buttons, so the left-out-rows warning of the
        // fixture's flow file is not counted.
        return static_cast<int>(std::count_if(ui.sink.entries().begin(), ui.sink.entries().end(), [](const auto& e) {
            return e.buttons == (base::kMbYes | base::kMbNo);
        }));
    }
    std::string plan;
};

TEST_F(FlowClearsInputs, NoConvertsNothingAndLosesNothing) {
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    // The scripted answer No makes the conversion return NotStarted after the single question.
    ui.sink.script(base::kMbNo);
    EXPECT_EQ(convertFlow(copyFixture("flow/average.txt", "average.txt"), false), ConversionResult::NotStarted);
    ASSERT_EQ(ui.sink.entries().size(), 1u);
    EXPECT_EQ(ui.sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
    // The question names the matter, dosing and air flow files by file name alone, without a
    // folder.
    EXPECT_EQ(messages()[0],
              "A new flow file sets a new time axis, so converting it clears what was converted on the old one: the "
              "matter file matter.txt, the dosing file dosing.txt and the air flow file air.txt. These have to be "
              "converted again afterwards. Convert the flow file?");
    // average.txt was copied in; nothing else changed.
    auto expected = files;
    // The only change to the folder is the copy of average.txt, made before the question was
    // asked.
    expected["average.txt"] = base::readWholeFile(dir.file("average.txt"));
    expectSameFiles(expected, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(model::DosingPoints.size(), 2u);
    EXPECT_TRUE(ui.processTexts.empty());
}

TEST_F(FlowClearsInputs, YesClearsWhatItNamed) {
    // Answering Yes converts the file and clears everything the question named.
    ui.sink.script(base::kMbYes);
    ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows2.txt"), true), ConversionResult::Converted);
    EXPECT_EQ(questions(), 1);
    const auto& r = ProjectSetupRecord;
    for (const base::ShortStr<255>* f : {&r.MatterFileName, &r.DosingFileName, &r.DosingPlanFile, &r.AirFlowFileName})
        EXPECT_TRUE(f->empty());
    EXPECT_FALSE(base::fileExists(plan));
    EXPECT_TRUE(model::DosingPoints.empty());
    // Nothing left to clear: the next conversion asks nothing.
    ui.sink.clear();
    // Converting again finds nothing left to clear, so no question is asked.
    ASSERT_EQ(convertFlow(dir.file("flows2.txt"), true), ConversionResult::Converted);
    EXPECT_EQ(questions(), 0) << ::testing::PrintToString(messages());
}

TEST_F(FlowClearsInputs, DosesWithoutADosingFileAreNamedAndReloadAsksNothing) {
    auto& r = ProjectSetupRecord;
    // With these names emptied, the question can name only the two dosing points and the node data
    // file.
    r.DosingFileName.assign("");
    r.MatterFileName.assign("");
    r.AirFlowFileName.assign("");
    project::storeName(r.NodeFileName, dir.file("nodes.txt"));
    // clearedByFlowQuestion builds the text from inputsClearedByFlow's list. The two dosing points
    // without a dosing file are named as "the doses at 2 pipes".
    EXPECT_EQ(project::clearedByFlowQuestion(project::inputsClearedByFlow()),
              "A new flow file sets a new time axis, so converting it clears what was converted on the old one: the "
              "doses at 2 pipes and the node data file nodes.txt. These have to be converted again afterwards. "
              "Convert the flow file?");
    // Air flows read back from Brisko lie in "GasFlow.pix" without an air flow file.
    r.NodeFileName.assign("");
    model::DosingPoints.clear();
    r.DosingPlanFile.assign("");
    // With no dosing points, no plan and no node file, nothing remains to be cleared.
    EXPECT_TRUE(project::inputsClearedByFlow().empty());
    auto air = base::readRecordFile<model::PipeLoadedParType>(r.GasFlowRecordFile.utf8());
    ASSERT_FALSE(air.empty());
    // Marking a single GasFlow record as loaded is enough for the air flows to be listed.
    air[3].BKQgLoaded = true;
    base::writeRecordFile(r.GasFlowRecordFile.utf8(), std::span<const model::PipeLoadedParType>(air));
    EXPECT_EQ(project::inputsClearedByFlow(),
              std::vector<std::string>{"the air flows read back from Brisko in p_GasFlow.pix"});
    // Reloading converts them again after the flow: no question.
    ASSERT_EQ(project::ConvertFlowFile(ui, true, true), ConversionResult::Converted);
    EXPECT_EQ(questions(), 0) << ::testing::PrintToString(messages());
}

TEST_F(FlowConversion, AFileThatCannotBeReadIsReportedAndChangesNothing) {
    const auto before = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    // A missing file returns Failed with one message that contains its name. The folder and the
    // setup record stay unchanged.
    EXPECT_EQ(convertFlow(dir.file("missing.txt"), false), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("missing.txt"), std::string::npos) << messages()[0];
    expectSameFiles(before, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
}

TEST_F(FlowConversion, WithoutANetworkNothingIsConverted) {
    ProjectSetupRecord.NetworkRecordFile.assign("");
    model::NetworkLoaded = false;
    // Without a network the conversion returns NotStarted with the network-first message, before
    // any file dialog is requested.
    EXPECT_EQ(convertFlow(dir.file("unused.txt"), false), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNetworkBeforeFlowMessage)});
    EXPECT_TRUE(ui.fileRequests.empty());
}

TEST_F(FlowConversion, TheDialogIsPresetAndReloadSkipsIt) {
    const std::string flows = copyFixture("flow/average.txt", "average.txt");
    ASSERT_EQ(convertFlow(flows, false), ConversionResult::Converted);
    ui.fileRequests.clear();
    // Cancelled: nothing happens.
    EXPECT_EQ(project::ConvertFlowFile(ui, false, false), ConversionResult::NotStarted);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Convert flow textfile (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].title, "Convert a flow file of text format to Corvane format");
    EXPECT_EQ(ui.fileRequests[0].fileName, flows);
    // The reload converts the stored file without a dialog.
    EXPECT_EQ(project::ConvertFlowFile(ui, true, false), ConversionResult::Converted);
    EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST_F(FlowConversion, CallsTheVentilationAndRunStartHooksInOrder) {
    std::vector<std::string> calls;
    project::conversionHooks().closeVentilationWindow = [&] { calls.push_back("ventilation"); };
    // The hook records whether NodeFixed is still empty when the run start is called.
    project::conversionHooks().InitialiseRun = [&] {
        calls.push_back(std::string("run start, nodes ") + (model::NodeFixed.empty() ? "empty" : "loaded"));
    };
    // Emptying the nodes beforehand shows whether the run start hook comes before the nodes are
    // loaded again.
    model::NodeFixed.clear();
    const auto result = convertFlow(copyFixture("flow/average.txt", "average.txt"), false);
    // The hooks capture the local calls by reference, so they are reset before the ASSERT, which
    // could return early and leave them installed for later tests.
    project::conversionHooks() = {};
    ASSERT_EQ(result, ConversionResult::Converted);
    // The ventilation window is closed first, and the run start then sees no nodes.
    EXPECT_EQ(calls, (std::vector<std::string>{"ventilation", "run start, nodes empty"}));
}

} // namespace
