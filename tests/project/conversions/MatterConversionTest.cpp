// The matter file and the matter conversion: each keyword class stored with
// its unit against worked numbers, the COD split, the pipes that leave a
// node, the steps without intake, the extra slot, the logs, the files
// written, and a failed conversion leaving the project as it was.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/MatterComponents.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::PipeVarType;
using model::ProjectSetupRecord;
using model::VarParCstartType;
using project::BuilderButton;
using project::ConversionResult;
using project::FontColour;

namespace {

constexpr const char* kHeader4 = "Node\tComponent\tUnit\tAverage";

// A project whose average flow gives N1 0.5, N2 0.002, N4 0.001, N5 0.01 and N8 0.003 m3/s.
class MatterOnAverageFlow : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        const std::string flows =
            write("flows.txt", {"Node\tQ", "Units\tm3/s", "N1\t0.5", "N2\t0.002", "N4\t0.001", "N5\t0.01", "N8\t0.003"});
        ASSERT_EQ(convertFlow(flows, false), ConversionResult::Converted);
        ui.sink.clear();
    }
    // Converts a matter file of the given data lines.
    ConversionResult matter(const std::vector<std::string>& lines, const std::string& name = "matter.txt") {
        std::vector<std::string> all{kHeader4};
        all.insert(all.end(), lines.begin(), lines.end());
        return convertMatter(write(name, all));
    }
    static const VarParCstartType& state(const std::string& pipeName, std::size_t step = 0) {
        return model::VarParCstart[pipe(pipeName)][step];
    }
    static const PipeVarType& given(const std::string& pipeName) { return model::PipeVar[pipe(pipeName)]; }
};

// ---- One line of each class, with its unit -----------------------------------------

struct ComponentCase {
    const char* name;
    const char* line;  // node, keyword, unit, average
    const char* pipe;  // a pipe leaving the node
    double VarParCstartType::*field;
    base::DelphiBool PipeVarType::*flag;
    double PipeVarType::*average;
    double expected;   // the state of step 0 and the average
};

class MatterComponent : public MatterOnAverageFlow, public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(MatterComponent, IsStoredInTheStateTheAverageAndTheFlag) {
    const ComponentCase& c = GetParam();
    ASSERT_EQ(matter({c.line}), ConversionResult::Converted) << ::testing::PrintToString(messages());
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    const double tolerance = std::fabs(c.expected) * 1e-12;
    EXPECT_NEAR(state(c.pipe).*(c.field), c.expected, tolerance);
    EXPECT_NEAR(given(c.pipe).*(c.average), c.expected, tolerance);
    EXPECT_TRUE(given(c.pipe).*(c.flag));
    EXPECT_TRUE(given(c.pipe).SomeMatterLoaded);
    // Without flow variation the one step is copied into the slot after it.
    EXPECT_EQ(state(c.pipe, 1).*(c.field), state(c.pipe).*(c.field));
}

using S = VarParCstartType;
using V = PipeVarType;
const ComponentCase kComponentCases[] = {
    {"standard", "N4\tsso4\tg/m3\t25", "P3", &S::SSO4, &V::SSO4Loaded, &V::SSO4_Av, 25},
    {"capitalKeywordAndUnit", "N4\tSO4\tMG/L\t25", "P3", &S::SSO4, &V::SSO4Loaded, &V::SSO4_Av, 25},
    {"decimalComma", "N4\tno3\tmg/l\t2,5", "P3", &S::SNO3, &V::SNO3Loaded, &V::SNO3_Av, 2.5},
    {"gramsPerLitre", "N4\tsf\tg/l\t0.5", "P3", &S::SF, &V::SFLoaded, &V::SF_Av, 500},
    {"unknownUnitCountsAsFactorOne", "N4\txhw\tbananas\t7", "P3", &S::XHw, &V::XHwLoaded, &V::XHw_Av, 7},
    {"loadDividedByTheIntake", "N2\tsf\tg/s\t1", "P2", &S::SF, &V::SFLoaded, &V::SF_Av, 500},
    {"kilogramsPerDay", "N4\tso4\tkg/d\t86.4", "P3", &S::SSO4, &V::SSO4Loaded, &V::SSO4_Av, 1000},
    {"methylMercaptanAsCod", "N4\tmethyl mercaptan\tg/m3\t1", "P3", &S::SMM, &V::SMMLoaded, &V::SMM_Av, 2.328},
    {"methylMercaptanSmmw", "N4\tsmmw\tg/m3\t1", "P3", &S::SMM, &V::SMMLoaded, &V::SMM_Av, 2.328},
    {"gasFraction", "N4\tpo2\tfraction\t0.2095", "P3", &S::pO2g, &V::pO2gLoaded, &V::pO2g_Av, 209500},
    {"gasLoadNotDivided", "N2\tpco2g\tg/s\t1000", "P2", &S::pCO2g, &V::pCO2gLoaded, &V::pCO2g_Av, 1000},
    {"pHAsWritten", "N4\tph\tfraction\t7.2", "P3", &S::pH, &V::pHLoaded, &V::pH_Av, 7.2},
    {"ammoniaGramsPerCubicMetre", "N4\tnh3\tg/m3\t14.0067", "P3", &S::HnNH3tot, &V::HnNH3totLoaded,
     &V::HnNH3tot_Av, 0.001},
    {"ammoniaMilligramsPerLitre", "N4\thnnh3tot\tmg/l\t14.0067", "P3", &S::HnNH3tot, &V::HnNH3totLoaded,
     &V::HnNH3tot_Av, 0.001},
    {"ammoniaGramsPerLitre", "N4\tnh3\tg/l\t14.0067", "P3", &S::HnNH3tot, &V::HnNH3totLoaded, &V::HnNH3tot_Av, 1},
    {"ammoniaMillimolesPerLitre", "N4\tnh3\tmmol/l\t1", "P3", &S::HnNH3tot, &V::HnNH3totLoaded, &V::HnNH3tot_Av,
     0.001},
    {"phosphateMolarLoad", "N1\tpo4\tmol/s\t1", "P1", &S::HnPO4tot, &V::HnPO4totLoaded, &V::HnPO4tot_Av, 2},
    {"phosphateGramsPerCubicMetre", "N4\tpo4\tg/m3\t30.973762", "P3", &S::HnPO4tot, &V::HnPO4totLoaded,
     &V::HnPO4tot_Av, 0.001},
    {"carbonateStandard", "N4\tcarbonate\tmmol/l\t3", "P3", &S::HnCO2tot, &V::HnCO2totLoaded, &V::HnCO2tot_Av, 0.003},
    {"tracer", "N4\tstracerw\tg/m3\t1", "P3", &S::STracer, &V::StracerLoaded, &V::STracer_Av, 1},
    {"elementalSulfur", "N4\txs0\tg/m3\t3", "P3", &S::XS0, &V::XS0Loaded, &V::Xs0_Av, 3},
};
INSTANTIATE_TEST_SUITE_P(Classes, MatterComponent, ::testing::ValuesIn(kComponentCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MatterTables, SixtyEightKeywordsOfFortyThreeComponents) {
    std::size_t keywords = 0;
    for (const project::MatterComponent& c : project::matterComponents()) {
        keywords += c.keywords.size();
        for (std::string_view k : c.keywords) EXPECT_EQ(project::matterComponentOf(k), &c) << k;
    }
    EXPECT_EQ(project::matterComponents().size(), 43u);
    EXPECT_EQ(keywords, 68u);
    EXPECT_EQ(project::matterUnits().size(), 17u);
    EXPECT_EQ(project::matterComponentOf(" sf"), nullptr);
    EXPECT_EQ(project::matterComponentOf("SF"), nullptr); // the reader lower-cases before it looks up
    EXPECT_EQ(project::codComponents().size(), 14u);
}

// ---- The COD split -----------------------------------------------------------------

class CodSplit : public MatterOnAverageFlow {
protected:
    void SetUp() override {
        MatterOnAverageFlow::SetUp();
        // Thirteen summed weights totalling 50, defaultSF 10, defaultSMMw 5.
        auto& e = model::ParSetRecord.Entries;
        for (int k : {163, 164, 165, 166, 167, 177, 178, 179, 180, 181, 182, 183, 184, 185}) e[k].Mean = 0;
        e[163].Mean = 10; // SF
        e[164].Mean = 10; // SA
        e[166].Mean = 5;  // SMM: not summed
        e[177].Mean = 5;  // XHw
        e[182].Mean = 5;  // XSf
        e[183].Mean = 5;  // XSm
        e[184].Mean = 15; // XSs
    }
    static double codSum(const VarParCstartType& s) {
        double sum = 0;
        for (const project::CodComponent& c : project::codComponents()) sum += s.*(c.state);
        return sum;
    }
};

TEST_F(CodSplit, SharesTheTotalByTheWeights) {
    ASSERT_DOUBLE_EQ(project::codWeightSum(model::ParSetRecord), 50);
    ASSERT_EQ(matter({"N4\tcod\tg/m3\t100"}), ConversionResult::Converted);
    const auto& s = state("P3");
    EXPECT_DOUBLE_EQ(s.SF, 20);
    EXPECT_DOUBLE_EQ(s.SA, 20);
    EXPECT_DOUBLE_EQ(s.SMM, 10);
    EXPECT_DOUBLE_EQ(s.XHw, 10);
    EXPECT_DOUBLE_EQ(s.XSs, 30);
    EXPECT_DOUBLE_EQ(codSum(s), 110);
    const auto& g = given("P3");
    EXPECT_DOUBLE_EQ(g.SF_Av, 20);
    EXPECT_DOUBLE_EQ(g.SMM_Av, 10);
    EXPECT_TRUE(g.CODtotLoaded);
    EXPECT_FALSE(g.SFLoaded);
    EXPECT_FALSE(g.SMMLoaded);
    // The slot after the step holds the split too, methyl mercaptan included.
    EXPECT_DOUBLE_EQ(state("P3", 1).SMM, 10);
    EXPECT_DOUBLE_EQ(state("P3", 1).SF, 20);
}

TEST_F(CodSplit, ALaterComponentLineOverwritesItsShare) {
    ASSERT_EQ(matter({"N4\tcod\tg/m3\t100", "N4\txsi\tg/m3\t7"}), ConversionResult::Converted);
    const auto& s = state("P3");
    EXPECT_DOUBLE_EQ(s.XSi, 7);
    EXPECT_DOUBLE_EQ(s.XSs, 30);
    EXPECT_TRUE(given("P3").CODtotLoaded);
    EXPECT_TRUE(given("P3").XSiLoaded);
}

TEST_F(CodSplit, ALoadIsDividedByTheIntake) {
    ASSERT_EQ(matter({"N2\tcod\tg/s\t1"}), ConversionResult::Converted);
    EXPECT_DOUBLE_EQ(state("P2").SF, 1.0 * 10 / (50 * 0.002));
}

TEST_F(CodSplit, WeightsSummingToZeroSkipTheSplitWithALine) {
    for (int k : {163, 164, 177, 182, 183, 184}) model::ParSetRecord.Entries[k].Mean = 0;
    ASSERT_EQ(matter({"N4\tcod\tg/m3\t100", "N4\tsf\tg/m3\t3"}), ConversionResult::Converted);
    const auto& s = state("P3");
    EXPECT_EQ(s.SF, 3);
    EXPECT_EQ(s.SMM, 0);
    EXPECT_FALSE(std::isnan(s.XSs));
    EXPECT_EQ(s.XSs, 0);
    EXPECT_FALSE(given("P3").CODtotLoaded);
    EXPECT_TRUE(given("P3").SomeMatterLoaded);
    EXPECT_EQ(model::FlowProblemLog.back(),
              "The COD of the node n4 at line 1 cannot be split into its components, because the default COD "
              "components of the parameter set sum to zero. Data is disregarded");
}

// ---- Lines, pipes and files ------------------------------------------------------

TEST_F(MatterOnAverageFlow, EveryPipeLeavingTheNodeTakesTheLine) {
    ASSERT_EQ(matter({"n5\tsf\tg/m3\t12", "N5\tph\t-\t7.1"}), ConversionResult::Converted);
    for (const char* p : {"P5", "P6"}) {
        EXPECT_EQ(state(p).SF, 12) << p;
        EXPECT_EQ(state(p).pH, 7.1) << p;
        EXPECT_TRUE(given(p).SFLoaded) << p;
    }
    // Pipes leaving other nodes are untouched.
    EXPECT_EQ(state("P7").SF, 0);
    EXPECT_FALSE(given("P7").SomeMatterLoaded);
}

TEST_F(MatterOnAverageFlow, LogsNamesNotInTheNetworkAndInvalidValues) {
    const std::vector<std::string> lines = {
        "N1\tsf\tg/m3\t1",   // line 1
        "",                  // line 2: empty, counted
        "NX1\tsf\tg/m3\t1",  // line 3
        "N4\tsa\tg/m3\tabc", // line 4: the step value is the average cell
        "N1,5\tsf\tg/m3\t1", // line 5: the comma became a point
        "N8\tsa\tg/m3\t4x",  // line 6
    };
    ASSERT_EQ(matter(lines), ConversionResult::Converted);
    EXPECT_TRUE(holds(model::FlowInfoLog,
                      "The node nx1 at line 3 is in the matter data file, but not in the network file. Data is "
                      "disregarded"));
    EXPECT_TRUE(holds(model::FlowInfoLog,
                      "The node n1.5 at line 5 is in the matter data file, but not in the network file. Data is "
                      "disregarded"));
    EXPECT_TRUE(holds(model::FlowProblemLog, "The matter data for the node n4 at line 4 is invalid. Data is disregarded"));
    EXPECT_TRUE(holds(model::FlowProblemLog, "The matter data for the node n8 at line 6 is invalid. Data is disregarded"));
    // An invalid step stores nothing; the pipe still counts as given matter.
    EXPECT_FALSE(given("P3").SALoaded);
    EXPECT_TRUE(given("P3").SomeMatterLoaded);
}

// A value beyond the range of a double is called out of range, not merely
// invalid: the problem log names the node, the line, the cell and the column.
TEST_F(MatterOnAverageFlow, ANumberBeyondTheRangeOfADoubleIsCalledOutOfRange) {
    ASSERT_EQ(matter({"N1\tsf\tg/m3\t1", "N4\tsa\tg/m3\t1e400", "N8\tsa\tg/m3\tabc"}), ConversionResult::Converted);
    const std::vector<std::string> problems(model::FlowProblemLog.begin(),
                                            model::FlowProblemLog.begin() + model::FlowProblemCount);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "The matter data for the node n4 at line 2 is invalid. Data is disregarded",
                            "The matter data for the node n4 at line 2: the number 1e400 in column 4 is out of range",
                            "The matter data for the node n8 at line 3 is invalid. Data is disregarded"}));
    // A later conversion drops them with the other lines of the matter conversion.
    ASSERT_EQ(matter({"N1\tsf\tg/m3\t1"}), ConversionResult::Converted);
    EXPECT_EQ(model::FlowProblemCount, 0u);
}

// The lines of the matter conversion reach the flow logs, once each, and the
// builder says how many there are.
TEST_F(MatterOnAverageFlow, ItsLogLinesReachTheFlowLogsAndTheBuilderCountsThem) {
    const std::string notInNetwork =
        "The node nx1 at line 2 is in the matter data file, but not in the network file. Data is disregarded";
    const std::string invalid = "The matter data for the node n4 at line 3 is invalid. Data is disregarded";
    const std::vector<std::string> infoBefore = buildertest::fileLines(dir.file("p_flows.pf1"));
    ASSERT_FALSE(infoBefore.empty()); // the flow conversion's summary
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ui.sink.clear();
        ui.colours.clear();
        ASSERT_EQ(matter({"N1\tsf\tg/m3\t1", "NX1\tsf\tg/m3\t1", "N4\tsa\tg/m3\tabc"}),
                  ConversionResult::Converted);
        // Converting the file again leaves one copy of each line.
        std::vector<std::string> info = infoBefore;
        info.push_back(notInNetwork);
        EXPECT_EQ(buildertest::fileLines(dir.file("p_flows.pf1")), info);
        EXPECT_EQ(buildertest::fileLines(dir.file("p_flows.pf2")), std::vector<std::string>{invalid});
        EXPECT_EQ(std::count(model::FlowInfoLog.begin(), model::FlowInfoLog.begin() + model::FlowInfoCount,
                             notInNetwork),
                  1);
        EXPECT_EQ(ui.colours[BuilderButton::ProblemLogFlow], FontColour::Red);
        EXPECT_EQ(ui.colours[BuilderButton::InfoLogFlow], FontColour::Blue);
        EXPECT_EQ(messages(), std::vector<std::string>{
                                  "Of the 3 rows of the matter file, 1 row names a node at which no pipe of the "
                                  "network starts (listed in the information log " +
                                  dir.file("p_flows.pf1") + ") and 1 row holds values that are no numbers (listed "
                                  "in the problem log " + dir.file("p_flows.pf2") + "). Their data are disregarded."});
        EXPECT_EQ(ui.sink.entries()[0].kind, base::MsgKind::Warning);
    }
    // A file without such rows takes the lines of the one before out of the logs.
    ui.sink.clear();
    ASSERT_EQ(matter({"N1\tsf\tg/m3\t1"}), ConversionResult::Converted);
    EXPECT_EQ(buildertest::fileLines(dir.file("p_flows.pf1")), infoBefore);
    EXPECT_EQ(buildertest::fileLines(dir.file("p_flows.pf2")), std::vector<std::string>{});
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    EXPECT_EQ(ui.colours[BuilderButton::ProblemLogFlow], FontColour::WindowText);
}

// ---- A file that gives no matter at a node of the network --------------------------

struct NoMatterCase {
    const char* name;
    std::vector<std::string> lines; // empty: the project's flow file
    const char* message;            // after "The matter file <path> "
};
class NoMatterFile : public MatterOnAverageFlow, public ::testing::WithParamInterface<NoMatterCase> {};

TEST_P(NoMatterFile, IsRefusedNamingWhyAndChangesNothing) {
    const NoMatterCase& c = GetParam();
    ASSERT_EQ(matter({"N1\tsf\tg/m3\t1"}, "good.txt"), ConversionResult::Converted);
    const std::string file = c.lines.empty() ? dir.file("flows.txt") : write(std::string(c.name) + ".txt", c.lines);
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string pipeVar = bytesOfAll(std::span<const PipeVarType>(model::PipeVar));
    ui.sink.clear();
    ASSERT_EQ(convertMatter(file), ConversionResult::Failed);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(messages().back(), "The matter file " + file + " " + c.message +
                                     " The matter file was not converted and the project is as it was.");
    EXPECT_EQ(ui.sink.entries().back().kind, base::MsgKind::Error);
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(bytesOfAll(std::span<const PipeVarType>(model::PipeVar)), pipeVar);
    EXPECT_FALSE(ui.busy);
}

const NoMatterCase kNoMatterCases[] = {
    // The flow file chosen in the matter dialog: its rows name nodes, but no component.
    {"flowFile", {}, "gives no matter at any node of the network: none of its 5 rows at nodes of the network names a "
                     "component in the second column (such as cod, so4 or ph)."},
    {"otherNetwork", {kHeader4, "X1\tsf\tg/m3\t1", "x2\tcod\tg/m3\t1"},
     "gives no matter at any node of the network: none of its 2 rows names a node of the network (the first names "
     "\"x1\"). Is it the matter file of this network?"},
    {"noComponent", {kHeader4, "N1\tcoal\tg/m3\t1", "N3\tCOD \tg/m3\t1", "X9\tcod\tg/m3\t1"},
     "gives no matter at any node of the network: none of its 2 rows at nodes of the network names a component in "
     "the second column (such as cod, so4 or ph)."},
};
INSTANTIATE_TEST_SUITE_P(Cases, NoMatterFile, ::testing::ValuesIn(kNoMatterCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A matter file with a heading alone (and the empty lines after it) is read:
// the composition of the matter file before is replaced by none given, so the
// runs take the parameter set's.
TEST_F(MatterOnAverageFlow, AFileWithAHeadingAloneIsRead) {
    ASSERT_EQ(matter({"N1\tsf\tg/m3\t1"}, "good.txt"), ConversionResult::Converted);
    ASSERT_TRUE(std::any_of(model::PipeVar.begin(), model::PipeVar.end(),
                            [](const PipeVarType& v) { return static_cast<bool>(v.SomeMatterLoaded); }));
    ui.sink.clear();
    ASSERT_EQ(matter({"", ""}, "heading.txt"), ConversionResult::Converted);
    EXPECT_TRUE(messages().empty()) << ::testing::PrintToString(messages());
    EXPECT_EQ(ProjectSetupRecord.MatterFileName.utf8(), dir.file("heading.txt"));
    for (const PipeVarType& v : model::PipeVar) EXPECT_FALSE(v.SomeMatterLoaded);
    EXPECT_EQ(base::readWholeFile(dir.file("p_flows.pvf")), bytesOfAll(std::span<const PipeVarType>(model::PipeVar)));
}

TEST_F(MatterOnAverageFlow, WritesTheFilesItNamesAndTheLoadersReadThemBack) {
    ASSERT_EQ(matter({"N5\tsf\tg/m3\t12", "N1\tcod\tg/m3\t400", "N8\tph\tpH\t6.9"}), ConversionResult::Converted);
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.MatterFileName.utf8(), dir.file("matter.txt"));
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));
    // Every slot of every pipe that received matter, each naming its pipe and step.
    const auto entries = base::readRecordFile<VarParCstartType>(dir.file("p_flows.flw"));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    for (const auto& e : entries) keys.emplace_back(e.i, e.j);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> expected;
    std::vector<std::uint32_t> pipes;
    for (const char* p : {"P1", "P5", "P6", "P8"}) pipes.push_back(static_cast<std::uint32_t>(pipe(p)));
    std::sort(pipes.begin(), pipes.end());
    for (std::uint32_t p : pipes)
        for (std::uint32_t j = 0; j < 2; ++j) expected.emplace_back(p, j);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(base::readWholeFile(dir.file("p_flows.pvf")),
              bytesOfAll(std::span<const PipeVarType>(model::PipeVar)));
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")),
              bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)));

    // The flow loader brings the same composition back.
    for (const auto& e : entries) EXPECT_EQ(buildertest::bytesOf(e), buildertest::bytesOf(model::VarParCstart[e.i][e.j]));
    const std::string pipeVar = bytesOfAll(std::span<const PipeVarType>(model::PipeVar));
    model::FlowLoaded = false;
    project::HeadlessLoaderUi quiet;
    ASSERT_TRUE(project::Loadconvertedflow(ui.sink, quiet));
    for (const auto& e : entries) EXPECT_EQ(buildertest::bytesOf(e), buildertest::bytesOf(model::VarParCstart[e.i][e.j]));
    EXPECT_EQ(bytesOfAll(std::span<const PipeVarType>(model::PipeVar)), pipeVar);

    // A second file replaces the composition of the first.
    ASSERT_EQ(matter({"N8\tsa\tg/m3\t1"}, "second.txt"), ConversionResult::Converted);
    EXPECT_FALSE(given("P5").SomeMatterLoaded);
    EXPECT_FALSE(given("P8").pHLoaded);
    EXPECT_EQ(state("P5").SF, 0);
    EXPECT_EQ(base::readRecordFile<VarParCstartType>(dir.file("p_flows.flw")).size(), 2u);
}

TEST_F(MatterOnAverageFlow, HeaderChecksWarnAndReadingGoesOn) {
    ASSERT_EQ(convertMatter(write("m.txt", {"Node\tComponent\tSort", "N4\tsf\tg/m3\t3"})), ConversionResult::Converted);
    EXPECT_EQ(messages(), (std::vector<std::string>{std::string(project::kMatterUnitsColumnMessage),
                                                    std::string(project::kMatterFourColumnsMessage)}));
    EXPECT_EQ(state("P3").SF, 3);
}

TEST_F(MatterOnAverageFlow, TheFlowVariationBoxMustMatchTheProject) {
    const std::string file = write("m.txt", {kHeader4, "N4\tsf\tg/m3\t3"});
    // Abort: nothing happens, and the box is set back.
    ui.sink.script(base::kMbAbort);
    ui.fileAnswers.push_back(file);
    EXPECT_EQ(project::ConvertMatterFile(ui, false, true), ConversionResult::NotStarted);
    EXPECT_EQ(ui.flowVariation, std::optional<bool>(false));
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowVariationNotReloadedMessage)});
    EXPECT_EQ(ui.sink.entries()[0].buttons, base::kMbAbort | base::kMbIgnore);
    EXPECT_FALSE(given("P3").SFLoaded);
    // Ignore: the conversion goes on.
    ui.sink.script(base::kMbIgnore);
    EXPECT_EQ(project::ConvertMatterFile(ui, false, true), ConversionResult::Converted);
    EXPECT_TRUE(given("P3").SFLoaded);
}

TEST_F(MatterOnAverageFlow, NodeRecordsOfAnotherProjectAreNeitherUsedNorWritten) {
    const std::string nodesOnDisk = base::readWholeFile(dir.file("p_links.nof"));
    // Node records left in memory from a project opened before, of the same count.
    for (auto& node : model::NodeFixed) node.Name.assign("Other" + std::string(node.Name.view()));
    for (auto& state : model::NodeVaried.all()) state.QwIntake = 0;
    ASSERT_EQ(matter({"N2\tsf\tg/s\t1"}), ConversionResult::Converted);
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.nof")), nodesOnDisk);
    EXPECT_EQ(model::NodeFixed[node("N2")].Name.view(), "N2");
    EXPECT_DOUBLE_EQ(state("P2").SF, 500); // the intake of the project's own node states
}

TEST_F(ConvertedNetwork, MatterWithoutAFlowIsRefused) {
    ASSERT_TRUE(model::ProjectSetupRecord.FlowRecordFile.empty());
    EXPECT_EQ(convertMatter(dir.file("unused.txt")), ConversionResult::NotStarted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kFlowBeforeMatterMessage)});
    EXPECT_TRUE(model::NetworkLoaded); // the network loader ran, and only it set the flag
    EXPECT_FALSE(model::FlowLoaded);
}

// ---- With flow variation ----------------------------------------------------------

class MatterOnDiurnalFlow : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/diurnal24.txt", "flows.txt"), true), ConversionResult::Converted);
        ui.sink.clear();
    }
    static const VarParCstartType& state(const std::string& pipeName, std::size_t step) {
        return model::VarParCstart[pipe(pipeName)][step];
    }
    static const PipeVarType& given(const std::string& pipeName) { return model::PipeVar[pipe(pipeName)]; }
};

TEST_F(MatterOnDiurnalFlow, TheFixtureOfEveryKeywordClass) {
    ASSERT_EQ(convertMatter(copyFixture("matter/matter24.txt", "matter.txt")), ConversionResult::Converted)
        << ::testing::PrintToString(messages());
    // The fixture's row of a node outside the network and its row of an
    // invalid value are counted, naming the logs that list them.
    EXPECT_EQ(messages(), std::vector<std::string>{
                              "Of the 18 rows of the matter file, 1 row names a node at which no pipe of the network "
                              "starts (listed in the information log " +
                              dir.file("p_flows.pf1") + ") and 1 row holds values that are no numbers (listed in the "
                              "problem log " + dir.file("p_flows.pf2") + "). Their data are disregarded."});
    const auto& e = model::ParSetRecord.Entries;
    const double w = project::codWeightSum(model::ParSetRecord);
    ASSERT_GT(w, 0);
    for (std::size_t j = 0; j <= 24; ++j) {
        SCOPED_TRACE(j);
        // N1: the COD split by the parameter set's weights.
        EXPECT_DOUBLE_EQ(state("P1", j).SF, 100 * e[163].Mean / w);
        EXPECT_DOUBLE_EQ(state("P1", j).XSf, 100 * e[182].Mean / w);
        EXPECT_DOUBLE_EQ(state("P1", j).XSi, 100 * e[185].Mean / w);
        // N4: the split, then an XSI line (in capitals) over its share.
        EXPECT_DOUBLE_EQ(state("P3", j).XSs, 100 * e[184].Mean / w);
        EXPECT_EQ(state("P3", j).XSi, 7);
        // N2: 86.4 kg/d (1 g/s) at 3 m3/h.
        EXPECT_NEAR(state("P2", j).SSO4, 1.0 / (3.0 / 3600.0), 1e-9);
        // N4: a decimal comma, a molar standard and a tracer.
        EXPECT_EQ(state("P3", j).SNO3, 2.5);
        EXPECT_EQ(state("P3", j).HnAmitot, 0.002);
        EXPECT_EQ(state("P3", j).STracer, 1);
        // N5 takes in water in odd steps only (and the slot after the last, copied from step 23).
        const bool intake = j % 2 == 1 || j == 24;
        for (const char* p : {"P5", "P6"}) {
            EXPECT_EQ(state(p, j).pO2g, intake ? 209500 : 0) << p;
            EXPECT_EQ(state(p, j).pCO2g, intake ? 1000 : 0) << p;
            EXPECT_EQ(state(p, j).pH, intake ? 7.2 : 0) << p;
            EXPECT_NEAR(state(p, j).SMM, intake ? 2.328 : 0, 1e-12) << p;
            EXPECT_NEAR(state(p, j).HnNH3tot, intake ? 0.001 : 0, 1e-15) << p;
            EXPECT_NEAR(state(p, j).HnPO4tot, intake ? 0.001 : 0, 1e-15) << p;
        }
        // N8 (written n8 in the flow file): 1 g/s over 1 m3/h, none in step 5 (a negative flow).
        EXPECT_NEAR(state("P8", j).SF, j == 5 ? 0 : 3600.0, 1e-9);
        EXPECT_EQ(state("P8", j).pTracerg, j == 5 ? 0 : 5);
        // N9: no intake in step 3, an invalid value in step 4.
        EXPECT_EQ(state("P9", j).XHw, j == 3 || j == 4 ? 0 : 25);
    }
    // Both pipes leaving N5 carry the same composition in every slot.
    for (std::size_t j = 0; j <= 24; ++j) {
        VarParCstartType a = state("P5", j);
        VarParCstartType b = state("P6", j);
        a.i = b.i = 0;
        a.FlowDivider = b.FlowDivider = 0;
        EXPECT_EQ(buildertest::bytesOf(a), buildertest::bytesOf(b)) << j;
    }
    // Averages are stored with step 0: N5 takes in nothing then.
    EXPECT_TRUE(given("P5").pO2gLoaded);
    EXPECT_EQ(given("P5").pO2g_Av, 0);
    EXPECT_DOUBLE_EQ(given("P1").SF_Av, 100 * e[163].Mean / w);
    EXPECT_TRUE(given("P3").CODtotLoaded);
    EXPECT_TRUE(given("P3").XSiLoaded);
    EXPECT_FALSE(given("P1").XSiLoaded);
    EXPECT_NEAR(given("P2").SSO4_Av, 1200, 1e-9);

    EXPECT_TRUE(holds(model::FlowInfoLog,
                      "The node n99 at line 16 is in the matter data file, but not in the network file. Data is "
                      "disregarded"));
    EXPECT_TRUE(holds(model::FlowProblemLog,
                      "The matter data for the node n9 at line 17 is invalid. Data is disregarded"));
    // Seven pipes received matter: each has all 25 slots in the file.
    EXPECT_EQ(base::fileSize(dir.file("p_flows.flw")), 7 * 25 * 456);
    EXPECT_EQ(ui.colours[BuilderButton::ConvertMatter], FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
}

TEST_F(MatterOnDiurnalFlow, MethylMercaptanOfTheSplitReachesTheLastSlot) {
    // The methyl mercaptan weight a tenth of the sum W of the others.
    model::ParSetRecord.Entries[166].Mean = project::codWeightSum(model::ParSetRecord) / 10;
    std::string values;
    for (int k = 0; k < 24; ++k) values += "\t" + std::to_string(100 + k);
    std::string times;
    for (int k = 0; k < 24; ++k) times += "\t" + std::to_string(k);
    ASSERT_EQ(convertMatter(write("m.txt", {std::string(kHeader4) + times, "N1\tcod\tg/m3\t100" + values})),
              ConversionResult::Converted);
    EXPECT_NEAR(state("P1", 23).SMM, 12.3, 1e-12);
    EXPECT_DOUBLE_EQ(state("P1", 24).SMM, state("P1", 23).SMM);
    EXPECT_DOUBLE_EQ(state("P1", 24).SF, state("P1", 23).SF);
}

TEST_F(MatterOnDiurnalFlow, StepTimesOtherThanTheFlowsAreReported) {
    std::string times;
    for (int k = 0; k < 24; ++k) times += "\t" + std::to_string(2 * k);
    std::string values;
    for (int k = 0; k < 24; ++k) values += "\t1";
    ASSERT_EQ(convertMatter(write("m.txt", {std::string(kHeader4) + times, "N4\tsf\tg/m3\t1" + values})),
              ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{"There must be the same interval between all time steps, and as "
                                                   "in the flow file. The time interval is set to: 1.00 hour"});
    EXPECT_EQ(ProjectSetupRecord.TimeStepHours, 1.0);
    EXPECT_EQ(state("P3", 10).SF, 1);
}

TEST_F(MatterOnDiurnalFlow, ABrokenHeaderAfterAGoodFileLeavesTheProjectAsItWas) {
    ASSERT_EQ(convertMatter(copyFixture("matter/matter24.txt", "matter.txt")), ConversionResult::Converted);
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string states = bytesOfAll(std::span<const VarParCstartType>(model::VarParCstart.all()));
    const std::string pipeVar = bytesOfAll(std::span<const PipeVarType>(model::PipeVar));
    const auto infoLog = model::FlowInfoLog;

    std::string times;
    for (int k = 0; k < 23; ++k) times += "\t" + std::to_string(k);
    const struct {
        const char* name;
        std::string header;
    } broken[] = {{"word.txt", std::string(kHeader4) + times + "\tlast"},
                  {"short.txt", std::string(kHeader4) + times},
                  {"empty.txt", std::string(kHeader4) + "\t\t" + times}};
    for (const auto& b : broken) write(b.name, {b.header, "N1\tsf\tg/m3\t1"});
    const auto expectedFiles = buildertest::folderBytes(dir.path());
    for (const auto& b : broken) {
        SCOPED_TRACE(b.name);
        ui.sink.clear();
        EXPECT_EQ(convertMatter(dir.file(b.name)), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kMatterStepTimeMessage)});
        expectSameFiles(expectedFiles, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
        EXPECT_EQ(bytesOfAll(std::span<const VarParCstartType>(model::VarParCstart.all())), states);
        EXPECT_EQ(bytesOfAll(std::span<const PipeVarType>(model::PipeVar)), pipeVar);
        EXPECT_EQ(model::FlowInfoLog, infoLog);
        EXPECT_FALSE(ui.busy);
    }
}

} // namespace
