// The upstream tools' writers: the extraction partitions the project's input
// lines by pipe name and marks, the modified flow file scales exactly the
// marked nodes and keeps its step times, the modified matter file keeps its
// values, and the files are written only where the user may write them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "editing/Extraction.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParameterTable.h"
#include "project/ProjectFiles.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

namespace corvane::editing {
namespace {

// One pipe of a test model: its name, the name of the node it leaves, whether it is marked, and
// the number of the node it leaves, which stays 0 unless a case needs the number.
struct Pipe {
    const char* name;
    const char* up;
    bool marked;
    std::int32_t upId = 0;
};

// Builds a model with one layout entry and one results entry per pipe, in list order, so a pipe's
// index is its place in the list; the mark is stored as the results' CalcDone flag.
std::unique_ptr<model::ModelData> modelOf(const std::vector<Pipe>& pipes) {
    auto m = std::make_unique<model::ModelData>();
    for (const Pipe& p : pipes) {
        model::PipeLayoutType layout{};
        layout.PipeName.assign(p.name);
        layout.UpNodeName.assign(p.up);
        layout.UpNodeIDno = p.upId;
        m->PipeLayout.push_back(layout);
        model::PipeResultsType results{};
        results.CalcDone = p.marked;
        m->PipeResults.push_back(results);
    }
    return m;
}

// Ends every line, the last one included, with CR LF, the line ending the expected texts are
// written with.
std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// Asks for all kExtractFileCount texts and passes the model's whole pipe count.
ExtractionTexts extractAll(const model::ModelData& m, const ExtractionInput& in) {
    std::array<bool, kExtractFileCount> wanted{};
    wanted.fill(true);
    return ExtractThem(m, static_cast<std::uint32_t>(m.PipeLayout.size()), in, wanted);
}

// Lines out of pipe order, a lower-case units row, a line of no pipe, a node
// left by a marked and an unmarked pipe, two marked pipes from one node.
TEST(Extraction, LinesFollowTheirPipesByName) {
    // P1 and P2 are marked and leave N1, P3 is unmarked and leaves N2, and P4 is unmarked and
    // leaves n1, which differs from N1 only in case.
    const auto m = modelOf({{"P1", "N1", true}, {"P2", "N1", true}, {"P3", "N2", false}, {"P4", "n1", false}});
    ExtractionInput in;
    in.network = {"Asset ID\tUs_node_id\tDs_node_id", "units:\t\t", "P3\tN2\tN9", "PX\tN7\tN8",
                  "P2\tN1\tN3",                       "",          "p1\tN1\tN2", "P4\tn1\tN4"};
    in.flow = {"Node\tAverage", "units\tm3/s", "N2\t2", "N1\t1", "NX\t5", "n1\t1.5"};
    in.restriction = std::vector<std::string>{"Asset_id\tOperation", "P4\tdivider", "P1\tmode1", "Q9\tweir"};
    const auto r = extractAll(*m, in);
    ASSERT_FALSE(r.refusal) << *r.refusal;
    // The upstream file takes the marked pipes' lines in pipe order, not file order, and the line
    // written "p1" is matched to P1 despite its case. PX, which names no pipe, and the empty line
    // appear in neither network file.
    EXPECT_EQ(*r.texts[kUpNetwork], crlf({in.network[0], in.network[1], "p1\tN1\tN2", "P2\tN1\tN3"}));
    EXPECT_EQ(*r.texts[kOutNetwork], crlf({in.network[0], in.network[1], "P3\tN2\tN9", "P4\tn1\tN4"}));
    // N1's lines (both cases of its key) once in each flow file; NX in neither.
    EXPECT_EQ(*r.texts[kUpFlow], crlf({"Node\tAverage", "units\tm3/s", "N1\t1", "n1\t1.5"}));
    // The outside flow file keeps the lines in file order: N2, then N1 and n1. NX, which no pipe
    // leaves, is dropped.
    EXPECT_EQ(*r.texts[kOutFlow], crlf({"Node\tAverage", "units\tm3/s", "N2\t2", "N1\t1", "n1\t1.5"}));
    // P1 is marked, so its line goes upstream; P4 is unmarked, so it goes outside; Q9 names no
    // pipe and is dropped.
    EXPECT_EQ(*r.texts[kUpRestriction], crlf({"Asset_id\tOperation", "P1\tmode1"}));
    EXPECT_EQ(*r.texts[kOutRestriction], crlf({"Asset_id\tOperation", "P4\tdivider"}));
    EXPECT_FALSE(r.texts[kUpMatter]) << "no matter file, no matter texts";
}

// Every named data line lands in exactly one network file, whatever the marks.
TEST(Extraction, NetworkLinesArePartitioned) {
    std::vector<Pipe> pipes;
    std::vector<std::string> names;
    ExtractionInput in;
    in.network = {"Asset ID\tUs_node_id\tDs_node_id", "Units:\t\t"};
    in.flow = {"Node\tAverage"};
    for (int i = 0; i < 200; ++i) names.push_back("P" + std::to_string(i));
    for (int i = 0; i < 200; ++i) in.network.push_back(names[(i * 37) % 200] + "\tN" + std::to_string(i) + "\tX");
    // 7919 leaves 2 when divided by 3, so (i * 7919) % 3 is 0 exactly when i is a multiple of 3:
    // P0, P3, P6 and so on are marked.
    for (int i = 0; i < 200; ++i) pipes.push_back({names[i].c_str(), "N", (i * 7919) % 3 == 0});
    const auto m = modelOf(pipes);
    const auto r = extractAll(*m, in);
    ASSERT_FALSE(r.refusal);
    std::map<std::string, int> seen;
    // Counts each value of the "Asset ID" column over both network files.
    for (std::size_t f : {kUpNetwork, kOutNetwork})
        for (const auto& line : testing::tsvRows(*r.texts[f])) ++seen[line.at("Asset ID")];
    EXPECT_EQ(seen["Units:"], 2) << "the units row is a header row of both files";
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[names[i]], 1) << names[i];
    // P0 is marked (i = 0), so its line must be in the upstream file.
    EXPECT_NE(r.texts[kUpNetwork]->find("P0\t"), std::string::npos);
}

TEST(Extraction, PipesWithoutALineAreNamedAndNothingIsWritten) {
    // Only P1 has a line in the network file, so P2 and P3 have none.
    const auto m = modelOf({{"P1", "N1", true}, {"P2", "N2", false}, {"P3", "N3", false}});
    ExtractionInput in;
    in.networkFile = "/x/links.txt";
    in.network = {"Asset ID\tUs_node_id\tDs_node_id", "Units:", "P1\tN1\tN2"};
    in.flow = {"Node\tAverage"};
    const auto r = extractAll(*m, in);
    ASSERT_TRUE(r.refusal);
    // The refusal names the file by its last path part, in quotes, and lists the pipes that have
    // no line, comma-separated and in pipe order.
    EXPECT_NE(r.refusal->find("\"links.txt\""), std::string::npos) << *r.refusal;
    EXPECT_NE(r.refusal->find("P2, P3"), std::string::npos) << *r.refusal;
    // Once the extraction is refused, no text at all is produced.
    for (const auto& t : r.texts) EXPECT_FALSE(t);
}

// The reader names a shared name "(1)", "(2)" in file order; its
// Windows-1252 bytes are written as UTF-8.
TEST(Extraction, RenamedDuplicatesAndCodePage) {
    // The marked pipe is Q(1), so the first "Q" line goes upstream, and the second, named Q(2),
    // goes outside with its unmarked pipe.
    const auto m = modelOf({{"Q(2)", "N\xe9", false}, {"Q(1)", "N1", true}});
    ExtractionInput in;
    in.network = {"Asset ID\tUs_node_id\tDs_node_id", "Units:", "Q\tN1\tfirst", "Q\tN\xe9\tsecond"};
    in.flow = {"Node\tAverage", "N\xe9\t1"};
    const auto r = extractAll(*m, in);
    ASSERT_FALSE(r.refusal);
    EXPECT_NE(r.texts[kUpNetwork]->find("first"), std::string::npos);
    EXPECT_NE(r.texts[kOutNetwork]->find("second"), std::string::npos);
    EXPECT_NE(r.texts[kOutNetwork]->find("N\xc3\xa9\tsecond"), std::string::npos) << "UTF-8";
    EXPECT_NE(r.texts[kOutFlow]->find("N\xc3\xa9\t1"), std::string::npos);
}

// Where the given decimals would keep fewer than four significant digits, the expected text holds
// six: 0.04 at 2 decimals gives 0.0400000 and 7.25 at 2 gives 7.25000. With four or more, as in
// 12.500 or -0.002500, the given decimals stand, and zero stays 0.000.
TEST(Extraction, ValuesKeepFourSignificantDigits) {
    const struct {
        double v;
        int decimals;
        const char* text;
    } cases[] = {{1.5e-4, 3, "0.000150000"}, {0.5, 0, "0.500000"},  {0.04, 2, "0.0400000"}, {1500, 0, "1500"},
                 {12.5, 3, "12.500"},        {0, 3, "0.000"},       {-2.5e-3, 6, "-0.002500"},
                 {209500, 0, "209500"},      {7.25, 2, "7.25000"} /* 3 digits at 2 decimals */};
    for (const auto& c : cases) {
        std::string out;
        appendKeptValue(out, c.v, c.decimals, '.');
        EXPECT_EQ(out, c.text) << c.v << " at " << c.decimals;
    }
    std::string comma;
    // The separator argument takes the place of the decimal point.
    appendKeptValue(comma, 0.5, 0, ',');
    EXPECT_EQ(comma, "0,500000");
}

// ---- The flow file ------------------------------------------------------------------

struct FlowCase {
    // Owns the model, the setup record and the parameter set that an export reads; source() builds
    // the ExportSource from the three with '.' as the decimal separator.
    std::unique_ptr<model::ModelData> m;
    std::unique_ptr<model::ProjectSetupRecordT> record = std::make_unique<model::ProjectSetupRecordT>();
    std::unique_ptr<model::ParSetRecordT> par = std::make_unique<model::ParSetRecordT>();
    ExportSource source() const { return {*m, *record, *par, '.'}; }
};

// Nodes N0 (left by marked P0 and unmarked P1), N1 (left by unmarked P2 first,
// then marked P3), N2 without inflow; P4 starts at an unknown node.
FlowCase flowCase(std::uint32_t steps, double stepHours) {
    FlowCase c;
    // P5 leaves node number 77, which no node has, so the flow export cannot place it.
    c.m = modelOf({{"P0", "N0", true, 0},
                   {"P1", "N0", false, 0},
                   {"P2", "N1", false, 1},
                   {"P3", "N1", true, 1},
                   {"P4", "N2", true, 2},
                   {"P5", "NZ", true, 77}});
    for (std::uint32_t n = 0; n < 3; ++n) {
        model::NodeFixedType node{};
        node.ID = n;
        node.Name.assign("N" + std::to_string(n));
        // QwAv is 0.001 for N0 and 0.002 for N1; N2 has none.
        node.QwAv = n == 2 ? 0 : 0.001 * (n + 1);
        c.m->NodeFixed.push_back(node);
    }
    c.m->NodeVaried.assign(3, steps);
    for (std::size_t n = 0; n < 2; ++n)
        for (std::size_t j = 0; j < steps; ++j) c.m->NodeVaried[n][j].QwIntake = 0.001 * static_cast<double>((n + 1) * (j + 1));
    c.record->nPipes = 6;
    c.record->nNodes = 3;
    c.record->nSteps = steps;
    c.record->TimeStepHours = stepHours;
    // A flow unit of 0.001 writes the m3/s values as L/s, so 0.001 becomes 1.
    c.par->UnitsFlow = 0.001;
    return c;
}

// With factor 2, N0, whose lowest pipe P0 is marked, is doubled: a mean of 1 L/s becomes 2 and
// steps 1, 2, 3 become 2, 4, 6. N1's lowest pipe P2 is unmarked, so its own 2, 2, 4, 6 L/s are
// written unscaled, and N2, with no inflow, gets no row. The step headers count the hours in
// 0.5-hour steps.
TEST(ModifiedFlow, ScalesTheNodesOfMarkedLowestPipesInTheFileUnit) {
    const FlowCase c = flowCase(3, 0.5);
    std::vector<std::string> skipped;
    const std::string text = modifiedFlowText(c.source(), 2.0, &skipped);
    EXPECT_EQ(text, "Node Identifier\tMean flow\t0\t0.5\t1\r\n"
                    "Units:\tL/s\tL/s\tL/s\tL/s\r\n"
                    "N0\t2.000000000\t2.000000000\t4.000000000\t6.000000000\r\n"
                    "N1\t2.000000000\t2.000000000\t4.000000000\t6.000000000\r\n");
    // P5 alone is reported, because its node number matches no node.
    EXPECT_EQ(skipped, std::vector<std::string>{"P5"});
    EXPECT_NE(skippedPipesMessage(skipped).find("P5"), std::string::npos);
}

TEST(ModifiedFlow, WholeHoursAndOneStep) {
    const FlowCase hourly = flowCase(2, 1.0);
    // Whole-hour steps are headed 0 and 1 with no decimals.
    EXPECT_EQ(modifiedFlowText(hourly.source(), 1.0).substr(0, 34), "Node Identifier\tMean flow\t0\t1\r\nUni");
    const FlowCase steady = flowCase(1, 1.0);
    // With one step there are no step columns. Factor 0 makes N0's mean 0, while N1, which is not
    // scaled, keeps its 2 L/s.
    EXPECT_EQ(modifiedFlowText(steady.source(), 0.0), "Node Identifier\tMean flow\r\nUnits:\tL/s\r\n"
                                                      "N0\t0.000000000\r\nN1\t2.000000000\r\n");
}

// ---- The matter file ------------------------------------------------------------------

TEST(ModifiedMatter, LoadedLinesThenTickedDefaultsForMarkedNodes) {
    // The expected output keeps the loaded lines of both nodes. The ticked defaults COD and pH2Sg
    // are added only for N0, whose lowest pipe P0 is marked, and not for N1, whose lowest pipe P2
    // is not. SF is written at 3 decimals and phosphate, by the significant-digit rule, as
    // 0.000150000.
    FlowCase c = flowCase(1, 1.0);
    c.m->VarParCstart.assign(6, 2);
    c.m->PipeVar.assign(6, model::PipeVarType{});
    // P0 (marked, N0): SF loaded; P2 (unmarked, N1 first): phosphate loaded.
    c.m->PipeVar[0].SFLoaded = true;
    c.m->PipeVar[0].SF_Av = 40;
    c.m->VarParCstart[0][0].SF = 40;
    c.m->PipeVar[2].HnPO4totLoaded = true;
    c.m->PipeVar[2].HnPO4tot_Av = 1.5e-4;
    c.m->VarParCstart[2][0].HnPO4tot = 1.5e-4;
    std::array<bool, kQualityRows> ticks{};
    std::array<double, kQualityRows> values{};
    ticks[0] = true, values[0] = 300;   // COD beside the loaded SF
    ticks[18] = true, values[18] = 0.5; // H2S gas
    const std::string text = ModifyMatter(c.source(), ticks, values);
    EXPECT_EQ(text, "Node Identifier\tCompound\tUnits\tMean matter\r\n"
                    "N0\tSF\tmg/L\t40.000\r\n"
                    "N0\tCOD\tmg/L\t300.000\r\n"
                    "N0\tpH2Sg\tppm\t0.500000\r\n"
                    "N1\tHnPO4tot\tmol/L\t0.000150000\r\n");
}

TEST(ModifiedMatter, StepsAndSuppressedRows) {
    // P0 loads the COD total from its parts. The mean is 10 + 2.5 = 12.50, the steps are 10 + 0 =
    // 10.000 and 0 + 5 = 5.000, and the loaded total takes the place of the ticked COD value, so
    // there is only one COD row.
    FlowCase c = flowCase(2, 1.0);
    c.m->VarParCstart.assign(6, 3);
    c.m->PipeVar.assign(6, model::PipeVarType{});
    c.m->PipeVar[0].CODtotLoaded = true;
    c.m->PipeVar[0].SF_Av = 10;
    c.m->PipeVar[0].XSs_Av = 2.5;
    c.m->VarParCstart[0][0].SF = 10;
    c.m->VarParCstart[0][1].XSs = 5;
    std::array<bool, kQualityRows> ticks{};
    std::array<double, kQualityRows> values{};
    ticks[0] = true, values[0] = 300;  // suppressed by the loaded total
    ticks[16] = true, values[16] = 0.5; // O2 gas, 0 decimals per step
    EXPECT_EQ(ModifyMatter(c.source(), ticks, values),
              "Node Identifier\tCompound\tUnits\tMean matter\t0\t1\r\n"
              "N0\tCOD\tmg/L\t12.50\t10.000\t5.000\r\n"
              "N0\tpO2g\tppm\t0.500000\t0.500000\t0.500000\r\n");
    // The message gives index 17 as row 1 of the gas components.
    EXPECT_EQ(invalidQualityValueMessage(17),
              "The value in row 1 of the gas components is not a valid numerical value. The processes is halted.");
}

TEST(ModifiedMatter, FirstValuesFromTheParameterSet) {
    auto par = std::make_unique<model::ParSetRecordT>();
    par->Entries[static_cast<std::size_t>(model::parameterIndex("defaultSF"))].Mean = 100;
    par->Entries[static_cast<std::size_t>(model::parameterIndex("defaultXSi"))].Mean = 20;
    par->Entries[static_cast<std::size_t>(model::parameterIndex("defaultpH"))].Mean = 7.4;
    // Row 0 sums two parameter means, 100 + 20 = 120; row 1 takes the pH mean as it is.
    EXPECT_DOUBLE_EQ(qualityFirstValue(*par, 0), 120);
    EXPECT_DOUBLE_EQ(qualityFirstValue(*par, 1), 7.4);
    // Each row with a non-empty parameter name must name a parameter the table knows.
    for (const QualityRow& row : kQualityRowTable) {
        if (*row.entry) {
            EXPECT_GE(model::parameterIndex(row.entry), 0) << row.entry;
        }
    }
}

// ---- Writing -------------------------------------------------------------------------------

TEST(ExtractionFiles, InputFilesAreRefusedAndNoKeepsAFile) {
    testing::TempDir dir;
    const std::string input = dir.file("flows.txt");
    const std::string other = dir.file("new.txt");
    base::writeFileAtomic(input, "original");
    base::writeFileAtomic(other, "old");
    auto& record = model::ProjectSetupRecord;
    const auto saved = record.FlowFileName;
    record.FlowFileName.assign(input);
    base::RecordingMessageSink sink;
    // The "/./" spelling still names the project's flow file, so the write is refused without a
    // question, and the input file keeps its text.
    EXPECT_FALSE(writeChosenFiles({{dir.path() + "/./flows.txt", "new"}}, sink));
    EXPECT_EQ(base::readWholeFile(input), "original");
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("project's own files"), std::string::npos);

    // The scripted answer is given to the next question the sink asks: here No to overwriting,
    // which keeps the old text and reports what was not written.
    sink.script(base::kMbNo);
    EXPECT_FALSE(writeChosenFiles({{other, "new"}}, sink));
    EXPECT_EQ(base::readWholeFile(other), "old");
    ASSERT_GE(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[sink.entries().size() - 2].text, kFileExistsQuestion);
    EXPECT_EQ(sink.entries().back().text, notWrittenMessage(other)) << "No says what was not written";
    sink.script(base::kMbYes);
    EXPECT_TRUE(writeChosenFiles({{other, "new"}}, sink));
    EXPECT_EQ(base::readWholeFile(other), "new");
    // The global record is put back so that later tests see it unchanged.
    record.FlowFileName = saved;
}

// An export never writes over a file of the project: not over its converted
// files, logs, output points, caches and calibration files either, by the
// names its record holds (an export named "p_links.net" would leave a project
// that no longer loads). Each is refused, and stays as it was.
TEST(ExtractionFiles, EveryFileOfTheProjectIsRefusedAsAnExportsName) {
    testing::TempDir dir;
    const std::string project = testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    // The project is run first, so its run outputs exist on disk along with the converted files.
    const testing::ToolRun ran = testing::runCvtool({"run", project});
    ASSERT_EQ(ran.code, 0) << ran.err;
    // These globals are replaced below and restored at the end of the test.
    const auto savedRecord = model::ProjectSetupRecord;
    const auto savedCurrent = model::CurrentProjectRecord;
    model::ProjectSetupRecord = project::readProjectFile(project);
    model::CurrentProjectRecord.ProjectFile.assignUtf8(project);
    const auto& r = model::ProjectSetupRecord;
    std::vector<std::string> named = project::convertedFileNames(r);
    // The parameter, auto-calibration and dose-calibration files are added to the converted file
    // names.
    for (const auto* f : {&r.ParFileName, &r.AutoCalFile, &r.DoseCalFile}) named.push_back(f->utf8());
    ASSERT_GE(named.size(), 20u);
    for (const std::string& path : named) {
        SCOPED_TRACE(path);
        const bool existed = base::fileExists(path);
        const std::string before = existed ? base::readWholeFile(path) : std::string();
        base::RecordingMessageSink sink;
        // Yes is scripted, so any refusal comes from the project-file check and not from a No to
        // overwriting.
        sink.script(base::kMbYes);
        EXPECT_FALSE(writeChosenFiles({{path, "Name\texported network\r\n"}}, sink));
        ASSERT_FALSE(sink.entries().empty());
        EXPECT_EQ(sink.entries().back().text, project::ownProjectFileMessage(path));
        // A project file name that did not exist must not be created by the refused write.
        EXPECT_EQ(base::fileExists(path), existed);
        if (existed) {
            EXPECT_EQ(base::readWholeFile(path), before);
        }
    }
    model::ProjectSetupRecord = savedRecord;
    model::CurrentProjectRecord = savedCurrent;
}

// ---- Whole projects through cvtool -----------------------------------------------------

void run(const std::vector<std::string>& args) {
    // Fails the test unless cvtool exits with 0, reporting the command, its first argument and the
    // error output.
    const testing::ToolRun r = testing::runCvtool(args);
    ASSERT_EQ(r.code, 0) << args[0] << " " << (args.size() > 1 ? args[1] : "") << ": " << r.err;
}

// Dumps the project's node file as tab-separated rows and maps each node's Name to the given
// column, parsed as a number.
std::map<std::string, double> nodeFlows(const std::string& folder, const std::string& column) {
    const testing::ToolRun r = testing::runCvtool({"dump", "nof", folder + "/p_links.nof"});
    EXPECT_EQ(r.code, 0) << r.err;
    std::map<std::string, double> flows;
    for (const auto& row : testing::tsvRows(r.out)) flows[row.at("Name")] = std::stod(row.at(column));
    return flows;
}

TEST(ExtractionProject, BothPartsRebuildAndTogetherAreTheNetwork) {
    testing::TempDir dir;
    const std::string project = testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    std::filesystem::create_directory(dir.file("out"));
    run({"edit", project, "--op", "extract P5 " + dir.file("out")});
    std::size_t pipes = 0;
    for (const char* part : {"UpStreamPartOfNetwork.txt", "OutSidePartOfNetwork.txt"}) {
        const std::string folder = dir.file(std::string("rebuilt_") + part);
        std::filesystem::create_directory(folder);
        // Each part becomes the links file of a new project and is converted on its own.
        std::filesystem::copy_file(dir.file("out/") + part, folder + "/links.txt");
        run({"new", folder + "/p.cvp"});
        run({"convert", "network", folder + "/p.cvp", folder + "/links.txt"});
        const testing::ToolRun net = testing::runCvtool({"dump", "net", folder + "/p_links.net"});
        pipes += testing::tsvRows(net.out).size();
    }
    // The test expects the two rebuilt parts to hold 10 pipe rows between them.
    EXPECT_EQ(pipes, 10u);
    const std::string up = base::readWholeFile(dir.file("out/UpStreamPartOfNetwork.txt"));
    // The upstream part must hold P1 to P5, P5 included.
    for (const char* p : {"P1\t", "P2\t", "P3\t", "P4\t", "P5\t"}) EXPECT_NE(up.find(p), std::string::npos) << p;
}

TEST(ExtractionProject, FactorOneReproducesTheInflowsAndTwoDoublesTheMarked) {
    testing::TempDir dir;
    const std::string project = testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    run({"edit", project, "--op", "modify-flow P5 1 " + dir.file("f1.txt"), "--op",
         "modify-flow P5 2 " + dir.file("f2.txt")});
    const auto original = nodeFlows(dir.path(), "QwAv");
    for (const char* name : {"f1.txt", "f2.txt"}) {
        const std::string folder = dir.file(std::string("rebuilt_") + name);
        std::filesystem::create_directory(folder);
        // Each rebuilt project takes the original network and only the modified flow file.
        std::filesystem::copy_file(dir.file("links.txt"), folder + "/links.txt");
        run({"new", folder + "/p.cvp"});
        run({"convert", "network", folder + "/p.cvp", folder + "/links.txt"});
        run({"convert", "flow", folder + "/p.cvp", dir.file(name), "--variation"});
        const auto rebuilt = nodeFlows(folder, "QwAv");
        const double factor = std::string(name) == "f1.txt" ? 1.0 : 2.0;
        for (const auto& [node, q] : original) {
            // N1, N2, N4 and N5 are the nodes the test treats as upstream of P5; only their flows
            // are expected to carry the factor.
            const bool upstream = node == "N1" || node == "N2" || node == "N4" || node == "N5";
            // The tolerance grows with the flow, as 1e-9 * (1 + |q|).
            EXPECT_NEAR(rebuilt.at(node), upstream ? q * factor : q, 1e-9 * (1 + std::fabs(q))) << name << " " << node;
        }
    }
}

TEST(ExtractionProject, ModifiedMatterReconverts) {
    testing::TempDir dir;
    const std::string project = testing::convertFixtureProject(dir, "flow/diurnal24.txt", true);
    // Each "row=value" pair ticks a quality row: 11 gives phosphate and 18 gives H2S gas, as the
    // expected lines below show.
    run({"edit", project, "--op", "modify-quality P5 " + dir.file("m.txt") + " 11=0.00015 18=0.5"});
    const std::string text = base::readWholeFile(dir.file("m.txt"));
    EXPECT_NE(text.find("N1\tHnPO4tot\tmol/L\t0.000150000\t0.000150000"), std::string::npos);
    EXPECT_NE(text.find("N1\tpH2Sg\tppm\t0.500000\t0.500000"), std::string::npos);
    // N8 is not upstream of P5, so it gets no ticked row.
    EXPECT_EQ(text.find("N8\tpH2Sg"), std::string::npos) << "not upstream of P5";
    // The written matter file must convert again without error.
    run({"convert", "matter", project, dir.file("m.txt")});
}

} // namespace
} // namespace corvane::editing
