// An edited network runs as its export would: random sequences of the edits
// of "cvtool edit" on the regression projects, then "save" (as "Save
// modifications before run") and a run, against the export of the same
// edited network converted into a new project and run. The saved network
// must be the converted one (pipes, ends, inverts, drops, angles, dividers,
// neighbour lists, calculation order) and the runs must agree within the
// goldens' tolerances. An edit the saved network cannot take (a changed
// structure) must be refused by the save, leaving the project's files as
// they were.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunSupport.h"
#include "support/ParallelSweep.h"

namespace {

using namespace corvane::testing;
namespace fs = std::filesystem;

std::string caseFolder(const std::string& name) { return fixturePath("runs") + "/" + name; }

struct CaseStep {
    std::string kind, file;
    bool variation = false;
};

std::vector<CaseStep> caseSteps(const std::string& name) {
    std::vector<CaseStep> steps;
    for (const std::string& line : splitLines(readText(caseFolder(name) + "/case.txt"))) {
        if (line.empty() || line[0] == '#') continue;
        const auto words = splitCells(line, ' ');
        steps.push_back({words.at(0), caseFolder(name) + "/" + words.at(1), words.size() > 2 && words[2] == "variation"});
    }
    return steps;
}

// Builds the case; the network, flow, restriction and dosing files are taken
// from `exported` when given (the files an export writes), the others from
// the case.
void buildCase(ProjectRun& p, const std::string& name, const std::string& exported = {}) {
    std::map<std::string, std::string> parameters;
    const std::map<std::string, std::string> exportedFile{
        {"network", "network.txt"}, {"flow", "flow.txt"}, {"restrictions", "restrictions.txt"}, {"dosing", "dosing.txt"}};
    for (const CaseStep& s : caseSteps(name)) {
        if (s.kind == "airflows") {
            for (const std::string& row : splitLines(readText(s.file))) {
                if (row.empty() || row[0] == '#') continue;
                const auto cells = splitCells(row);
                p.loadAirFlow(cells.at(0), std::stoul(cells.at(1)), std::stod(cells.at(2)));
            }
        } else if (s.kind == "parameters") {
            for (const std::string& row : splitLines(readText(s.file))) {
                if (row.empty() || row[0] == '#') continue;
                const auto cells = splitCells(row);
                parameters[cells.at(0)] = cells.at(1);
            }
        } else {
            std::string file = s.file;
            if (!exported.empty() && exportedFile.contains(s.kind)) file = exported + "/" + exportedFile.at(s.kind);
            p.convert(s.kind, file, s.variation);
        }
    }
    if (!parameters.empty()) p.setParameters(parameters);
}

// The files of a folder, byte for byte, to put a project back as it was.
std::map<std::string, std::string> folderFiles(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file()) files[e.path().filename().string()] = readText(e.path().string());
    return files;
}

void restoreFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && !files.contains(e.path().filename().string())) fs::remove(e.path());
    for (const auto& [name, text] : files) writeText(folder + "/" + name, text);
}

// The one file of the folder with the extension.
std::string fileWithExtension(const std::string& folder, const std::string& extension) {
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == extension) return e.path().string();
    return folder + "/none" + extension;
}

bool parseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// Cells equal as text, or as numbers (lists of numbers separated by ",")
// within the relative or absolute tolerance.
bool sameCell(const std::string& a, const std::string& b, double relative, double absolute) {
    if (a == b) return true;
    const auto as = splitCells(a, ','), bs = splitCells(b, ',');
    if (as.size() != bs.size()) return false;
    for (std::size_t i = 0; i < as.size(); ++i) {
        double x = 0, y = 0;
        if (!parseNumber(as[i], x) || !parseNumber(bs[i], y)) return false;
        const double d = std::fabs(x - y);
        if (!(d <= absolute || d <= relative * std::max(std::fabs(x), std::fabs(y)))) return false;
    }
    return true;
}

// The differences of two dumps in the given columns (all when empty).
std::vector<std::string> differences(const Table& a, const Table& b, const std::vector<std::string>& columns,
                                     double relative, double absolute) {
    std::vector<std::string> out;
    if (a.header() != b.header()) return {"the columns differ"};
    if (a.size() != b.size()) return {"rows: " + std::to_string(b.size()) + " instead of " + std::to_string(a.size())};
    for (std::size_t c = 0; c < a.header().size(); ++c) {
        if (!columns.empty() && std::find(columns.begin(), columns.end(), a.header()[c]) == columns.end()) continue;
        for (std::size_t r = 0; r < a.size() && out.size() < 10; ++r)
            if (!sameCell(a.row(r).at(c), b.row(r).at(c), relative, absolute))
                out.push_back(a.header()[c] + " of row " + std::to_string(r) + ": " + a.row(r).at(c) +
                              " converted, " + b.row(r).at(c) + " saved");
    }
    return out;
}

// What the conversion derives from the pipes, and the pipe values the edits
// change: these must be the same in the saved and in the converted network.
const std::vector<std::string> kNetworkColumns{
    "PipeName",      "UpNodeName",       "DwNodeName",      "UpNodeIDno",       "DwNodeIDno",   "UpX",
    "UpY",           "UpZ",              "DwX",             "DwY",              "DwZ",          "IsEndPipe",
    "IsDivider",     "CountFlowDividing", "DivPipes",       "UpStrPipes",       "DwStrPipes",   "UpStrPipeNo",
    "DwStrPipeNo",   "HDownDrop",        "HUpStep",         "HDownDropToPipe",  "HasUpstrDrop", "HasUpstreamAngel",
    "AngelToUpstrPipe", "EnergyLossToPipe", "FMdischarge",  "Qfull", "Slope"};

struct DumpKind {
    const char* kind;
    double relative, absolute;
};
constexpr DumpKind kRunDumps[] = {
    {"water", 1e-9, 1e-12}, {"gas", 1e-9, 1e-12}, {"end", 1e-6, 1e-12}, {"plot", 1e-6, 1e-12}, {"nodes", 1e-6, 1e-12},
};

// One random edit among the operations of "cvtool edit", given the network
// as dumped; `structural` tells whether the save must refuse it.
std::string randomEdit(std::mt19937& rng, const Table& net, bool& structural) {
    const std::size_t pipe = std::uniform_int_distribution<std::size_t>(0, net.size() - 1)(rng);
    const auto cell = [&](const char* column) { return net.row(pipe).at(net.column(column)); };
    const auto number = [&](const char* column) { return std::stod(cell(column)); };
    const auto text = [](double v) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", v);
        return std::string(buffer);
    };
    const std::string name = cell("PipeName");
    std::uniform_real_distribution<double> shift(-1.5, 1.5);
    structural = false;
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
    case 1: return "reverse " + name;
    case 2:
    case 3: return "edit-pipe " + name + " upz=" + text(number("UpZ") + shift(rng)) + " dwz=" + text(number("DwZ") + shift(rng));
    case 4: return "edit-pipe " + name + " dwz=" + text(number("DwZ") - 1.2);
    case 5: return "edit-pipe " + name + " width=" + text(number("Width") * 1.5) + " height=" + text(number("Height") * 1.5);
    case 6:
    case 7: {
        const bool up = rng() % 2 == 0;
        return "move-node " + cell(up ? "UpNodeName" : "DwNodeName") + " " +
               text(number(up ? "UpX" : "DwX") + 10 * shift(rng)) + " " + text(number(up ? "UpY" : "DwY") + 10 * shift(rng));
    }
    case 8: return "size-force-mains 1";
    default:
        structural = true;
        return rng() % 2 ? "delete " + name : "create-node Extra" + std::to_string(rng() % 1000) + " 5 5";
    }
}

class EditedRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(EditedRuns, SaveAndRunEqualsExportConvertAndRun) {
    const std::string name = GetParam();
    // The sequences run side by side, each thread on a copy of the case of
    // its own (built as the first is built).
    std::vector<std::unique_ptr<ProjectRun>> bases(sweepThreads());
    std::vector<std::map<std::string, std::string>> pristine(bases.size());
    onThreads(static_cast<unsigned>(bases.size()), [&](unsigned t) {
        bases[t] = std::make_unique<ProjectRun>();
        buildCase(*bases[t], name);
        pristine[t] = folderFiles(bases[t]->folder());
    });
    ASSERT_FALSE(failedSoFar());
    const ToolRun dumped = runCvtool({"dump", "net", fileWithExtension(bases[0]->folder(), ".net")});
    ASSERT_EQ(dumped.code, 0) << dumped.err;
    const Table original = Table::parse(dumped.out);
    ASSERT_GT(original.size(), 0u);

    // The edits of every sequence, drawn first, one sequence after another.
    std::mt19937 rng(static_cast<std::uint32_t>(std::hash<std::string>{}(name)));
    constexpr int kSequences = 30; // per case; every third also run
    struct Sequence {
        std::vector<std::string> ops;
        bool anyStructural = false;
        std::string text;
    };
    std::vector<Sequence> sequences(kSequences);
    for (Sequence& q : sequences)
        for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
            bool structural = false;
            q.ops.push_back(randomEdit(rng, original, structural));
            q.anyStructural = q.anyStructural || structural;
            q.text += " [" + q.ops.back() + "]";
        }

    std::atomic<int> saved{0}, refused{0};
    sweepItems(static_cast<unsigned>(bases.size()), kSequences, [&](unsigned t, int sequence) {
        ProjectRun& base = *bases[t];
        const Sequence& q = sequences[static_cast<std::size_t>(sequence)];
        const std::string& ops = q.text;
        restoreFolder(base.folder(), pristine[t]);
        const std::string exported = base.file("export" + std::to_string(sequence));
        fs::create_directories(exported);
        std::vector<std::string> args{"edit", base.project()};
        for (const std::string& op : q.ops) args.insert(args.end(), {"--op", op});
        args.insert(args.end(), {"--op", "export " + exported, "--op", "save"});
        const std::map<std::string, std::string> before = folderFiles(base.folder());
        const ToolRun edit = runCvtool(args);
        if (edit.code != 0) {
            // An edit refused (a reversal of a zero-length pipe, ...) or the
            // save refused: the project's files stay as they were.
            if (q.anyStructural && edit.err.find("Export the modified network") != std::string::npos) ++refused;
            EXPECT_TRUE(q.anyStructural || edit.err.find("edit: ") != std::string::npos) << ops << "\n" << edit.err;
            auto after = folderFiles(base.folder());
            after.erase("export" + std::to_string(sequence));
            EXPECT_TRUE(after == before || edit.err.find("saved") == std::string::npos) << ops;
            return;
        }
        ASSERT_FALSE(q.anyStructural) << "a structural edit was saved:" << ops;
        ++saved;

        ProjectRun converted;
        buildCase(converted, name, exported);
        const Table savedNet = Table::parse(runCvtool({"dump", "net", fileWithExtension(base.folder(), ".net")}).out);
        const Table convertedNet = Table::parse(runCvtool({"dump", "net", fileWithExtension(converted.folder(), ".net")}).out);
        for (const std::string& d : differences(convertedNet, savedNet, kNetworkColumns, 1e-6, 1e-6))
            ADD_FAILURE() << name << ops << ": network " << d;
        const ToolRun savedOrder = runCvtool({"dump", "ord", fileWithExtension(base.folder(), ".ord")});
        const ToolRun convertedOrder = runCvtool({"dump", "ord", fileWithExtension(converted.folder(), ".ord")});
        EXPECT_EQ(savedOrder.out, convertedOrder.out) << name << ops << ": calculation order";

        if (sequence % 3 != 0) return;
        std::vector<std::string> kinds;
        for (const DumpKind& k : kRunDumps) kinds.emplace_back(k.kind);
        const ToolRun a = base.run(kinds);
        const ToolRun b = converted.run(kinds);
        ASSERT_EQ(a.code, 0) << ops << a.err;
        ASSERT_EQ(b.code, 0) << ops << b.err;
        for (const DumpKind& k : kRunDumps)
            for (const std::string& d : differences(converted.dump(k.kind), base.dump(k.kind), {}, k.relative, k.absolute))
                ADD_FAILURE() << name << ops << ": " << k.kind << " " << d;
    });
    EXPECT_GT(saved, 0) << "no sequence of " << name << " was saved";
    RecordProperty("saved", saved.load());
    RecordProperty("refused", refused.load());
}

// The drop case with P2's inverts raised to 12 / 11.6: P1 no longer drops
// into P2. Saved and run, the outlet of P1 is the one converted from a link
// file with those inverts (oxygen 0.78 g/m3, sulfide 2.59, P2's sulfide 2.11),
// not the one of the 1 m drop the conversion found (3.80, 2.40, 1.72).
TEST(EditedNetwork, ADropRemovedByAnEditOfTheInvertsIsGoneFromTheSavedRun) {
    ProjectRun edited;
    buildCase(edited, "drop");
    const ToolRun edit = runCvtool({"edit", edited.project(), "--op", "edit-pipe P2 upz=12 dwz=11.6", "--op", "save"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    ASSERT_EQ(edited.run({"end"}).code, 0);
    const Table e = edited.dump("end");

    ProjectRun converted;
    const std::string links = readText(caseFolder("drop") + "/links.txt");
    const std::size_t at = links.find("11.00\t10.60");
    ASSERT_NE(at, std::string::npos);
    const std::string raised = links.substr(0, at) + "12.00\t11.60" + links.substr(at + 11);
    converted.convert("network", edited.writeIn("raised.txt", raised));
    converted.convert("flow", caseFolder("drop") + "/flow.txt");
    converted.convert("matter", caseFolder("drop") + "/matter.txt");
    ASSERT_EQ(converted.run({"end"}).code, 0);
    const Table c = converted.dump("end");

    EXPECT_NEAR(e.at(0, 0, "SO"), 0.78, 0.005);
    EXPECT_NEAR(e.at(0, 0, "SH2Sdisw"), 2.59, 0.005);
    EXPECT_NEAR(e.at(1, 0, "SH2Sdisw"), 2.11, 0.005);
    for (const char* column : {"SO", "SH2Sdisw", "SH2Sw"})
        for (long pipe : {0L, 1L})
            EXPECT_NEAR(e.at(pipe, 0, column), c.at(pipe, 0, column), 1e-6 * std::fabs(c.at(pipe, 0, column)) + 1e-12)
                << column << " of pipe " << pipe;
}

// The pipeview network with S1 reversed: N4's water divides between S1 and
// P3 (0.01 m3/s each, as the converted reversal gives), not 0 and 0.02 by
// the lists of the conversion, and no share warning.
TEST(EditedNetwork, AReversedPipeRunsInItsNewDirection) {
    ProjectRun p;
    p.convert("network", fixturePath("pipeview/links.txt"));
    p.convert("flow", fixturePath("pipeview/flow.txt"));
    p.convert("matter", fixturePath("pipeview/matter.txt"));
    const ToolRun edit = runCvtool({"edit", p.project(), "--op", "reverse S1", "--op", "save", "--check"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    const ToolRun run = p.run({"end"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("add up"), std::string::npos) << run.err;
    const Table end = p.dump("end");
    EXPECT_NEAR(end.at(end.indexOf("S1"), 0, "Qw"), 0.01, 1e-9);
    EXPECT_NEAR(end.at(end.indexOf("P3"), 0, "Qw"), 0.01, 1e-9);
}

// A structural edit cannot be saved: the save says so and what to do, and
// leaves the project's files as they were.
TEST(EditedNetwork, AStructuralEditIsNotSaved) {
    ProjectRun p;
    buildCase(p, "drop");
    const auto before = folderFiles(p.folder());
    const ToolRun edit = runCvtool({"edit", p.project(), "--op", "delete P2", "--op", "save"});
    EXPECT_NE(edit.code, 0);
    EXPECT_NE(edit.err.find("Export the modified network and build a project from it"), std::string::npos) << edit.err;
    EXPECT_TRUE(folderFiles(p.folder()) == before);
}

// The export into the project's own folder, where its flow file "flow.txt"
// lies: the export refuses, naming the file, and the project's inputs stay
// as they were (a "Reload all data files" reads the user's flow, not the
// export). Into another folder with an older export, No is the answer
// without a word from the user: nothing is replaced and the messages say
// which files were not written.
TEST(EditedNetwork, AnExportNeverReplacesTheProjectsInputFiles) {
    ProjectRun p;
    buildCase(p, "drop");
    const auto before = folderFiles(p.folder());
    const ToolRun own = runCvtool({"edit", p.project(), "--op", "reverse P2", "--op", "export " + p.folder()});
    EXPECT_NE(own.code, 0);
    EXPECT_NE(own.err.find("is one of the project's own files and is not overwritten"), std::string::npos) << own.err;
    EXPECT_TRUE(folderFiles(p.folder()) == before);

    const std::string other = p.file("out");
    fs::create_directories(other);
    writeText(other + "/flow.txt", "an older export");
    const ToolRun again = runCvtool({"edit", p.project(), "--op", "export " + other});
    EXPECT_EQ(readText(other + "/flow.txt"), "an older export");
    EXPECT_NE(again.err.find("flow.txt\" was not written"), std::string::npos) << again.err;
    EXPECT_TRUE(fs::exists(other + "/network.txt"));
}

// Deleting S1 of pipeview leaves N6, where 2 L/s enter, touched by no pipe:
// the export writes its line and says that this inflow is lost, naming the
// node and its flow.
TEST(EditedNetwork, TheExportNamesInflowsNoPipeTouchesAnyMore) {
    ProjectRun p;
    p.convert("network", fixturePath("pipeview/links.txt"));
    p.convert("flow", fixturePath("pipeview/flow.txt"));
    const std::string out = p.file("out");
    fs::create_directories(out);
    const ToolRun edit = runCvtool({"edit", p.project(), "--op", "delete S1", "--op", "export " + out});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_NE(edit.err.find("no pipe of the network touches any more"), std::string::npos) << edit.err;
    EXPECT_NE(edit.err.find("N6: 2 L/s"), std::string::npos) << edit.err;
    EXPECT_EQ(edit.err.find("N1: "), std::string::npos) << edit.err;

    fs::create_directories(p.file("again"));
    const ToolRun untouched = runCvtool({"edit", p.project(), "--op", "export " + p.file("again")});
    ASSERT_EQ(untouched.code, 0) << untouched.err;
    EXPECT_EQ(untouched.err.find("touches any more"), std::string::npos) << untouched.err;
}

// ---- Values typed into the editing tools ------------------------------------------------

// The edit fixture: twelve separate systems of two pipes (Uk from Ak to Bk,
// Dk from Bk to Ck), one for each typed value or two; "sediment.txt" lays
// beds in D8, U9 and D9.
std::string editFixture(const std::string& name) { return fixturePath("edits/" + name); }

void buildEditFixture(ProjectRun& p) {
    p.convert("network", editFixture("links.txt"));
    p.convert("flow", editFixture("flow.txt"));
    p.convert("matter", editFixture("matter.txt"));
}

// The pipe values the typed cells set, besides what the conversion derives.
const std::vector<std::string> kTypedColumns{"Width",  "Height",       "Di",           "k_wet",      "Length",
                                             "Slope",  "PipeShape",    "PipeMaterial", "Corrodible", "EqAlk",
                                             "UpZ",    "DwZ",          "Qfull",        "Vwfull",     "PipeType",
                                             "SedimentDepth"};

bool anyNotANumber(const Table& t) {
    for (std::size_t r = 0; r < t.size(); ++r)
        for (const std::string& cell : t.row(r))
            if (cell.find("nan") != std::string::npos || cell.find("inf") != std::string::npos) return true;
    return false;
}

struct TypedValue {
    const char* op;          // the operation of "cvtool edit"
    const char* problem;     // a problem line it prints; "" for none
    const char* warning = ""; // the start of a warning of the runs, saved and converted; "" for none
};

// A value typed into "Edit a pipe" follows the rules that the link reader
// and the network check apply to it in the pipe's export (a roughness of 0
// ended the run at the pipe; a width of -0.3 lost the pipe's water; 0 gave a
// depth of 10^6 m), and a value not typed is never refused (an invert of
// 20,000 m refused every edit of its pipe). The network edited, saved and run
// gives what its export, converted into a new project (with the same
// sediment file) and run, gives: the same pipes, the same dumps, and no value
// that is not a number. A size edit of a pipe with a bed runs with the
// sediment section of the new size (the 300 mm one ran six times the area of
// a 105 mm pipe), or with no bed where the bed leaves less than 5 % free; a
// slope of 1e308 m/m, INF in %, no longer loses the pipe in the export; a
// width above 100 m and a length below 1 mm are taken as the link reader
// takes them; a force main or a chamber keeps no gravity capacity.
TEST(TypedValues, AnEditedNetworkSavedAndRunGivesWhatItsExportConvertedGives) {
    const TypedValue kTyped[] = {
        {"edit-pipe D1 k=0",
         "problem: The roughness of D1 is 0.000000. It must be larger than zero. The rougness was set to its default "
         "value."},
        {"edit-pipe U1 k=-0.001", "problem: The roughness of U1 is -0.001000. It must be larger than zero."},
        {"edit-pipe D2 width=-0.3",
         "problem: The width of D2 is missing. The pipe is not circular and should hence have a width."},
        {"edit-pipe D3 width=0 height=0", "problem: The height of D3 is missing."},
        {"edit-pipe D4 shape=circular", ""},
        {"edit-pipe U5 length=0",
         "problem: The Length of U5 is missing. It is set to the geometric distance between the two nodes, namely "
         "80.00 m."},
        {"edit-pipe D6 material=PVC", ""},
        // A pipe 1 mm or 1e-300 m wide passes no more than its default
        // maximum inflow, the flow at 10 m/s through its section (7.85e-6 and
        // 0 m3/s): the runs say how much of its 5 L/s is cut off.
        {"edit-pipe D5 width=0.001", "",
         "The inflow of the pipe D5 was cut to its default maximum inflow of 7.85398E-6 m3/s (its section at the "
         "maximum water velocity of gravity sewers, 10 m/s) in 1 time step, by up to 0.00499215 m3/s"},
        {"edit-pipe U6 width=1e-300", "",
         "The inflow of the pipe U6 was cut to its default maximum inflow of 0 m3/s (its section at the maximum water "
         "velocity of gravity sewers, 10 m/s) in 1 time step, by up to 0.005 m3/s"},
        {"edit-pipe D8 width=0.105",
         "problem: The sediment depth of the pipe D8 is 0.1 m, which leaves less than 5 % of its section of 0.105 m "
         "free. The depth is set to zero."},
        {"edit-pipe D9 width=0.45", ""},
        {"edit-pipe U9 shape=rect", ""},
        {"edit-pipe U10 slope=1e308", ""},
        {"edit-pipe D10 type=P", ""},
        {"edit-pipe U11 type=C", ""},
        {"edit-pipe D11 width=150", ""},
        {"edit-pipe U12 length=0.0005", ""},
        // A pipe of 1 cm: the march of its backwater profile reaches its bound
        // in the hydraulics stage, and the run that reads the cache says so
        // in the same place.
        {"edit-pipe D7 width=0.01", "",
         "The backwater march of the pipe D7 in time step 1 reached its limit of 100000 iterations; the last value is "
         "used."},
    };
    ProjectRun edited;
    buildEditFixture(edited);
    edited.convert("sediment", editFixture("sediment.txt"));
    const std::string exported = edited.file("export");
    fs::create_directories(exported);
    std::vector<std::string> args{"edit", edited.project()};
    for (const TypedValue& t : kTyped) args.insert(args.end(), {"--op", t.op});
    args.insert(args.end(), {"--op", "export " + exported, "--op", "save"});
    const ToolRun edit = runCvtool(args);
    ASSERT_EQ(edit.code, 0) << edit.err;
    for (const TypedValue& t : kTyped)
        if (*t.problem) {
            EXPECT_NE(edit.err.find(t.problem), std::string::npos) << t.op << "\n" << edit.err;
        }

    ProjectRun converted;
    converted.convert("network", exported + "/network.txt");
    converted.convert("flow", editFixture("flow.txt"));
    converted.convert("matter", editFixture("matter.txt"));
    converted.convert("sediment", editFixture("sediment.txt"));
    const Table savedNet = Table::parse(runCvtool({"dump", "net", fileWithExtension(edited.folder(), ".net")}).out);
    const Table convertedNet =
        Table::parse(runCvtool({"dump", "net", fileWithExtension(converted.folder(), ".net")}).out);
    std::vector<std::string> columns = kNetworkColumns;
    columns.insert(columns.end(), kTypedColumns.begin(), kTypedColumns.end());
    for (const std::string& d : differences(convertedNet, savedNet, columns, 1e-9, 1e-12)) ADD_FAILURE() << "network " << d;
    // What the typed values became: the check's values, not the typed ones.
    const auto value = [&](const char* pipe, const char* column) {
        for (std::size_t r = 0; r < savedNet.size(); ++r)
            if (savedNet.text(r, "PipeName") == pipe) return savedNet.number(r, column);
        ADD_FAILURE() << "no pipe " << pipe;
        return 0.0;
    };
    EXPECT_DOUBLE_EQ(value("D1", "k_wet"), 0.0014); // the factory's default roughness
    EXPECT_DOUBLE_EQ(value("U1", "k_wet"), 0.0014);
    EXPECT_DOUBLE_EQ(value("D2", "Width"), 0.4);
    EXPECT_DOUBLE_EQ(value("D3", "Width"), 0.6);  // from U3 at B3
    EXPECT_DOUBLE_EQ(value("D3", "Height"), 0.4);
    EXPECT_DOUBLE_EQ(value("D4", "Height"), 0.6); // a circle as high as it is wide
    EXPECT_DOUBLE_EQ(value("U5", "Length"), 80);
    EXPECT_DOUBLE_EQ(value("D8", "SedimentDepth"), 0);
    EXPECT_DOUBLE_EQ(value("D9", "SedimentDepth"), 0.1);
    EXPECT_DOUBLE_EQ(value("D10", "Qfull"), 0);
    EXPECT_DOUBLE_EQ(value("U11", "Vwfull"), 0);
    EXPECT_DOUBLE_EQ(value("D11", "Width"), 150);
    EXPECT_DOUBLE_EQ(value("U12", "Length"), 0.0005);

    std::vector<std::string> kinds;
    for (const DumpKind& k : kRunDumps) kinds.emplace_back(k.kind);
    const ToolRun a = edited.run(kinds);
    const ToolRun b = converted.run(kinds);
    ASSERT_EQ(a.code, 0) << a.err;
    ASSERT_EQ(b.code, 0) << b.err;
    for (const DumpKind& k : kRunDumps) {
        EXPECT_FALSE(anyNotANumber(edited.dump(k.kind))) << k.kind;
        for (const std::string& d : differences(converted.dump(k.kind), edited.dump(k.kind), {}, k.relative, k.absolute))
            ADD_FAILURE() << k.kind << " " << d;
    }
    // The warnings of water cut off and of bounds reached, the same whether
    // the run computes its hydraulics or, the second time, reads them from
    // the cache: the same lines in the same order.
    const ToolRun cached = edited.run();
    ASSERT_EQ(cached.code, 0) << cached.err;
    EXPECT_EQ(cached.err.find("phase: Calculating backwater"), std::string::npos) << "the cache was not read";
    for (const TypedValue& t : kTyped) {
        if (!*t.warning) continue;
        for (const auto& [run, which] : {std::pair{&a, "saved"}, {&b, "converted"}, {&cached, "saved, cached"}})
            EXPECT_NE(run->err.find(std::string("warning: ") + t.warning), std::string::npos)
                << t.op << " (" << which << ")\n" << run->err;
    }
    const auto warnings = [](const ToolRun& r) {
        std::vector<std::string> lines;
        for (const std::string& line : splitLines(r.err))
            if (line.starts_with("warning: ")) lines.push_back(line);
        return lines;
    };
    EXPECT_FALSE(warnings(a).empty());
    EXPECT_EQ(warnings(cached), warnings(a));
}

// A new pipe between two nodes takes its typed values as the conversion of
// its export makes them: converted and exported again, the network file is
// the one exported (a width of -0.3 m went out as -300 mm and came back as
// 300). Its untouched inverts of 20,000 m are no reason to refuse it.
TEST(TypedValues, ANewPipeComesOutOfTheConversionOfItsExportAsItWentIn) {
    ProjectRun edited;
    buildEditFixture(edited);
    const std::string first = edited.file("first"), second = edited.file("second");
    fs::create_directories(first);
    fs::create_directories(second);
    const ToolRun edit = runCvtool({"edit", edited.project(), "--op", "connect A1 B2 width=-0.3", "--op",
                                    "connect A3 B4 k=0", "--op", "connect C5 A7 length=-2", "--op",
                                    "connect A7 B6 material=PVC", "--op", "export " + first});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_NE(edit.err.find("problem: The roughness of A3_B4 is 0.000000."), std::string::npos) << edit.err;
    EXPECT_NE(edit.err.find("problem: The Length of C5_A7 is missing."), std::string::npos) << edit.err;

    ProjectRun converted;
    converted.convert("network", first + "/network.txt");
    converted.convert("flow", editFixture("flow.txt"));
    const ToolRun again = runCvtool({"edit", converted.project(), "--op", "export " + second});
    ASSERT_EQ(again.code, 0) << again.err;
    const std::vector<std::string> a = splitLines(readText(first + "/network.txt"));
    const std::vector<std::string> b = splitLines(readText(second + "/network.txt"));
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    const std::vector<std::string> header = splitCells(a[0]);
    const auto lower = [](std::string s) {
        for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return s;
    };
    for (std::size_t k = 0; k < a.size(); ++k) {
        const auto x = splitCells(a[k]), y = splitCells(b[k]);
        ASSERT_EQ(x.size(), y.size()) << a[k];
        for (std::size_t c = 0; c < x.size(); ++c) {
            // The gradient is the conversion's to derive from the inverts and
            // the length (the window writes it with 6 decimals); the reader
            // keeps the link type lower-cased.
            if (k > 1 && c < header.size() && header[c] == "Gradient") continue;
            EXPECT_TRUE(sameCell(lower(x[c]), lower(y[c]), 1e-12, 1e-12))
                << "line " << k + 1 << ", cell " << c + 1 << ": " << x[c] << " exported, " << y[c]
                << " after the conversion";
        }
    }
}

// A typed value that the network conversion would refuse, or that the
// project holds no section for, is refused naming the pipe, the text and
// what is allowed; the project's files stay as they were.
TEST(TypedValues, ARefusedValueLeavesTheProjectAsItWas) {
    const TypedValue kRefused[] = {
        {"edit-pipe D1 shape=Hexagon",
         "edit: Pipe \"D1\": the shape \"Hexagon\" is no cross-section of the project, whose gravity pipes may be "
         "\"circ\", \"rect\" and \"trapez\"; nothing is changed"},
        {"edit-pipe U1 upz=20000", "is not a valid value for the upstream invert"},
        {"edit-pipe D4 shape=trapez width=0.1", "the bottom width of a trapezoidal link"},
        {"connect A1 C2 shape=Hexagon", "is no cross-section of the project"},
    };
    ProjectRun p;
    buildEditFixture(p);
    const auto before = folderFiles(p.folder());
    for (const TypedValue& t : kRefused) {
        const ToolRun edit = runCvtool({"edit", p.project(), "--op", t.op, "--op", "save"});
        EXPECT_NE(edit.code, 0) << t.op;
        EXPECT_NE(edit.err.find(t.problem), std::string::npos) << t.op << "\n" << edit.err;
        EXPECT_TRUE(folderFiles(p.folder()) == before) << t.op;
    }
}

// The cases without a node file: the node conversion's goose-neck step
// leaves the drop, angle and divider lists of every pipe empty until the next
// network conversion, so a project with a node file runs without them while
// its saved edited network carries them.
std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fixturePath("runs"))) {
        if (!entry.is_directory() || !fs::exists(entry.path() / "case.txt")) continue;
        const std::string name = entry.path().filename().string();
        bool nodeFile = false;
        for (const CaseStep& s : caseSteps(name)) nodeFile = nodeFile || s.kind == "nodes";
        if (!nodeFile) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditedRuns, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

} // namespace
