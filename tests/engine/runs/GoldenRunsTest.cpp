// The regression suite: small projects under tests/fixtures/runs/, each
// exercising one feature of the engine, run through cvtool and compared with
// the reviewed outputs frozen in their golden/ folders (see
// tests/fixtures/runs/README.md for the cases, the tolerances and how to
// regenerate the golden files).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PassWriteCheck.h"
#include "RunSupport.h"
#include "engine/hydraulics/Restrictions.h"
#include "engine/quality/StateFields.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "model/PipeRecords.h"

namespace {

using namespace corvane::testing;
namespace fs = std::filesystem;

// The dumps frozen for every case, and the tolerance each is compared with.
struct GoldenDump {
    const char* kind;
    double relative; // allowed |a - b| / max(|a|, |b|)
    double absolute; // and below this the values count as equal anyway
};

// The hydraulics are computed by closed forms and bounded iterations on the
// inputs alone: 1e-9. The process state is the end of long chains of sub-steps,
// pH searches and thresholds: 1e-6, with 1e-12 for values that are nearly 0.
constexpr GoldenDump kDumps[] = {
    {"water", 1e-9, 1e-12}, {"gas", 1e-9, 1e-12}, {"end", 1e-6, 1e-12}, {"plot", 1e-6, 1e-12}, {"nodes", 1e-6, 1e-12},
};

std::string runsFolder() { return fixturePath("runs"); }

std::vector<std::string> goldenCaseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(runsFolder()))
        if (entry.is_directory() && fs::exists(entry.path() / "case.txt")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool updating() {
    const char* v = std::getenv("CORVANE_UPDATE_GOLDENS");
    return v != nullptr && std::string(v) == "1";
}

// Builds the case's project as its case.txt says: one step per line,
// "network FILE", "flow FILE [variation]", "matter FILE", "dosing FILE",
// "restrictions FILE", "nodes FILE", "sediment FILE" (conversions of the
// case's files), "airflows FILE" (PIPE<TAB>STEP<TAB>Qg lines: air flows in
// m3/s loaded as the ventilation model's) and "parameters FILE" (KEY<TAB>VALUE
// lines set in the parameter file); "#" starts a comment.
//
// `edit`, when given, rewrites the text of every file converted by a step of
// kind `edit.first` before the conversion (the file is converted from a copy
// under the same name).
using FileEdit = std::pair<std::string, std::function<std::string(const std::string&)>>;

// Steps whose first word is in `leaveOut` are left out.
void buildGoldenCase(ProjectRun& p, const std::string& name, const std::map<std::string, std::string>& extra = {},
               const FileEdit& edit = {}, const std::vector<std::string>& leaveOut = {}) {
    const std::string folder = runsFolder() + "/" + name;
    TempDir edited;
    std::map<std::string, std::string> parameters;
    for (const std::string& line : splitLines(readText(folder + "/case.txt"))) {
        if (line.empty() || line[0] == '#') continue;
        const auto words = splitCells(line, ' ');
        if (std::find(leaveOut.begin(), leaveOut.end(), words[0]) != leaveOut.end()) continue;
        const std::string file = folder + "/" + words.at(1);
        if (words[0] == "airflows") {
            for (const std::string& row : splitLines(readText(file))) {
                if (row.empty() || row[0] == '#') continue;
                const auto cells = splitCells(row);
                p.loadAirFlow(cells.at(0), std::stoul(cells.at(1)), std::stod(cells.at(2)));
            }
        } else if (words[0] == "parameters") {
            for (const std::string& row : splitLines(readText(file))) {
                if (row.empty() || row[0] == '#') continue;
                const auto cells = splitCells(row);
                parameters[cells.at(0)] = cells.at(1);
            }
        } else if (edit.second && words[0] == edit.first) {
            const std::string copy = edited.file(words[1]);
            writeText(copy, edit.second(readText(file)));
            p.convert(words[0], copy, words.size() > 2 && words[2] == "variation");
        } else {
            p.convert(words[0], file, words.size() > 2 && words[2] == "variation");
        }
    }
    for (const auto& [key, value] : extra) parameters[key] = value;
    if (!parameters.empty()) p.setParameters(parameters);
}

bool parseGoldenNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool close(double a, double b, const GoldenDump& k) {
    if (a == b) return true;
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    const double d = std::fabs(a - b);
    return d <= k.absolute || d <= k.relative * std::max(std::fabs(a), std::fabs(b));
}

bool sameCell(const std::string& a, const std::string& b, const GoldenDump& k) {
    if (a == b) return true;
    const auto as = splitCells(a, ','), bs = splitCells(b, ',');
    if (as.size() != bs.size()) return false;
    for (std::size_t i = 0; i < as.size(); ++i) {
        double x = 0, y = 0;
        if (!parseGoldenNumber(as[i], x) || !parseGoldenNumber(bs[i], y) || !close(x, y, k)) return false;
    }
    return true;
}

// The differences of a dump from its golden file, at most `limit` of them.
std::vector<std::string> differences(const Table& golden, const Table& actual, const GoldenDump& k,
                                     std::size_t limit = 10) {
    std::vector<std::string> out;
    if (golden.header() != actual.header()) return {"the columns differ"};
    if (golden.size() != actual.size())
        return {"rows: " + std::to_string(actual.size()) + " instead of " + std::to_string(golden.size())};
    for (std::size_t r = 0; r < golden.size() && out.size() < limit; ++r)
        for (std::size_t c = 0; c < golden.header().size() && out.size() < limit; ++c)
            if (!sameCell(golden.row(r).at(c), actual.row(r).at(c), k))
                out.push_back(golden.header()[c] + " of " + golden.row(r).at(1) + " step " + golden.row(r).at(2) + ": " +
                              actual.row(r).at(c) + " instead of " + golden.row(r).at(c));
    return out;
}

std::string goldenFile(const std::string& name, const std::string& kind) {
    return runsFolder() + "/" + name + "/golden/" + kind + ".tsv";
}

std::vector<std::string> dumpKinds() {
    std::vector<std::string> kinds;
    for (const GoldenDump& k : kDumps) kinds.emplace_back(k.kind);
    return kinds;
}

class GoldenRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRuns, MatchTheReviewedOutputs) {
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    const ToolRun r = p.run(dumpKinds());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const GoldenDump& k : kDumps) {
        if (updating()) {
            fs::create_directories(fs::path(goldenFile(name, k.kind)).parent_path());
            writeText(goldenFile(name, k.kind), readText(p.dumpFile(k.kind)));
            continue;
        }
        ASSERT_TRUE(fs::exists(goldenFile(name, k.kind))) << goldenFile(name, k.kind);
        for (const std::string& d : differences(Table::read(goldenFile(name, k.kind)), p.dump(k.kind), k))
            ADD_FAILURE() << name << " " << k.kind << ": " << d;
    }
}

// Every dump of the project's last run, byte for byte, the results without
// the seconds each pipe took (they differ from run to run), and what the run
// printed (its phases and warnings, in their order).
std::map<std::string, std::string> runTexts(ProjectRun& p, const std::vector<std::string>& options) {
    const std::vector<std::string> kinds{"water", "gas", "start", "end", "plot", "nodes", "results", "profile", "means"};
    const ToolRun tool = p.run(kinds, options);
    EXPECT_EQ(tool.code, 0) << tool.err;
    std::map<std::string, std::string> out;
    for (const std::string& kind : kinds) out[kind] = readText(p.dumpFile(kind));
    Table results = p.dump("results");
    const std::size_t time = results.column("CalcTime");
    std::string kept;
    for (std::size_t r = 0; r < results.size(); ++r)
        for (std::size_t c = 0; c < results.row(r).size(); ++c)
            if (c != time) kept += results.row(r)[c] + (c + 1 < results.row(r).size() ? "\t" : "\n");
    out["results"] = kept;
    out["standard error"] = tool.err;
    return out;
}

// The process pass gives the same bytes on any number of threads: every dump
// of the run, the results without the time each pipe took.
TEST_P(GoldenRuns, GiveTheSameBytesOnEveryThreadCount) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    // The first run computes the hydraulics and writes the cache; the runs
    // compared all read it back (a fresh and a cached run differ in the
    // start dump's Qunrestricted of a restriction).
    ASSERT_EQ(p.run().code, 0);
    const auto serial = runTexts(p, {"--threads", "1"});
    // Ten times on 8 threads (no order of finishing may show), once on 3.
    for (int round = 0; round < 11; ++round) {
        const char* threads = round < 10 ? "8" : "3";
        const auto parallel = runTexts(p, {"--threads", threads});
        for (const auto& [kind, text] : serial)
            EXPECT_TRUE(parallel.at(kind) == text)
                << name << " " << kind << " with " << threads << " threads, round " << round;
    }
}

// The hydraulics computed afresh (the hydraulics, backwater and air flows of
// the run on its threads) give the same bytes on any number of threads too:
// every dump, the cache the run writes, and its warnings and phases in their
// order. The reference marches every backwater profile of the air flows
// again; the others replay the profiles the backwater pass kept.
TEST_P(GoldenRuns, ComputeTheHydraulicsToTheSameBytesOnEveryThreadCount) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    const fs::path water = fs::path(p.folder()) / "p_hydraulics.wHy";
    const fs::path gas = fs::path(p.folder()) / "p_hydraulics.gHy";
    const auto fresh = [&](const char* threads, const char* keep) {
        for (const auto& e : fs::directory_iterator(p.folder()))
            if (e.path().filename().string().starts_with("p_hydraulics.")) fs::remove(e.path());
        std::vector<std::string> options{"--threads", threads};
        if (keep != nullptr) options.insert(options.end(), {"--profile-keep", keep});
        auto texts = runTexts(p, options);
        EXPECT_TRUE(fs::exists(water) && fs::exists(gas)) << "the run computed the hydraulics and wrote the cache";
        texts["water cache"] = readText(water.string());
        texts["gas cache"] = readText(gas.string());
        return texts;
    };
    const auto serial = fresh("1", "0");
    for (const char* threads : {"1", "8", "3", "8"}) {
        const auto other = fresh(threads, nullptr);
        for (const auto& [kind, text] : serial)
            EXPECT_TRUE(other.at(kind) == text) << name << " " << kind << " with " << threads << " threads";
    }
}

// Nothing of a run reaches the next run of a series: with nothing drawn,
// the third run of a series leaves the bytes of a run in a fresh process.
TEST_P(GoldenRuns, ALaterRunOfASeriesEqualsARunOfItsOwn) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    ASSERT_EQ(p.run().code, 0); // the cache, which every run compared reads
    const auto alone = runTexts(p, {});
    const auto third = runTexts(p, {"--runs", "3"});
    // A series prints more than a single run: only its dumps are compared.
    for (const auto& [kind, text] : alone)
        if (kind != "standard error") {
            EXPECT_TRUE(third.at(kind) == text) << name << " " << kind;
        }
}

// What a pipe of the process pass writes of other pipes and nodes (its drop
// release, its inlet gas, its nodes) lies within the rows the pass on several
// threads saves for it and relates it to others by.
TEST_P(GoldenRuns, EveryPipeWritesOnlyTheRowsThePassSavesForIt) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    std::size_t checked = 0;
    const std::vector<std::string> strays = strayPassWrites(p.project(), checked);
    EXPECT_EQ(checked, corvane::model::orderedPipeCount) << name;
    EXPECT_TRUE(strays.empty()) << name << ": " << (strays.empty() ? std::string() : strays.front());
}

// ---- The last digit of the inputs --------------------------------------------

// A result that a rounding of the inputs moves is no result: a parameter file
// written to its text file and read back (which rounds some values in their
// last digit), or one input moved by one unit in its last place, may move no
// value of the compared dumps by more than kLastDigitRelative. Changes below
// kLastDigitFloor are excepted: they are the rounding of sums that come out
// near 0, far below anything a dump is read for (the smallest values the
// process state holds for real, partial pressures of ammonia and hydrogen
// sulfide, are some 1e-7 and above).
constexpr double kLastDigitRelative = 1e-6;
constexpr double kLastDigitFloor = 1e-12;

// The parameter entries moved one at a time, by their keys: what the ammonia,
// the pH and the gas transfer read (temperature, the transfer ratios, the
// temperature factor of the carbon dioxide and ammonia exchange, the source
// water's ammonia, the pH optimum of the speciation factors), and a handful of
// others: growth and hydrolysis, the wall uptake of hydrogen sulfide, the
// longest process step (the sub-step counts, and the reaches of a slow pipe
// that fill a flow-variation step) and the reach length (the reach count of a
// pipe whose length is a whole number of reaches).
constexpr const char* kMovedEntries[] = {"T",       "Rea_a", "Rea_b",          "alfaRO2", "defaultHnNH3tot", "pHoptimum",
                                         "myHO2",   "khf",   "nConcH2Suptake", "maxdt",   "defaultdx"};

// The acid-base constants moved one at a time: DissociationConsts[column][system].
struct MovedConstant {
    const char* what;
    std::size_t column;
    std::size_t system;
};
constexpr MovedConstant kMovedConstants[] = {{"the first constant of ammonium", 0, corvane::model::kAmmonia},
                                             {"the first constant of carbonic acid", 0, corvane::model::kCarbonicAcid}};

double oneUlpUp(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }
double oneUlpDown(double v) { return std::nextafter(v, -std::numeric_limits<double>::infinity()); }

// An input of the network text moved by one unit in its last place in every
// pipe: its column, how the value moves, and the fields of the converted
// network that must have moved with it.
struct MovedColumn {
    const char* what;
    const char* column;
    double (*move)(double);
    std::vector<const char*> fields;
};

// The pipe lengths one unit longer; every invert (both ends of every pipe)
// one unit up, and one unit down.
const MovedColumn kMovedColumns[] = {
    {"every pipe length one unit in the last place longer", "Length", oneUlpUp, {"Length"}},
    {"every invert one unit in the last place up", "invert", oneUlpUp, {"UpZ", "DwZ"}},
    {"every invert one unit in the last place down", "invert", oneUlpDown, {"UpZ", "DwZ"}},
};

// A network text file with the cells of every column headed `m.column`, or
// headed with a word ending in "_" and `m.column` (Us_invert, Ds_invert),
// moved, written with the 17 digits that give exactly the moved number.
std::string columnMoved(const std::string& text, const MovedColumn& m) {
    std::string out;
    std::vector<std::size_t> columns;
    bool header = true;
    const std::string suffix = std::string("_") + m.column;
    for (const std::string& line : splitLines(text)) {
        auto cells = splitCells(line);
        if (header) {
            for (std::size_t c = 0; c < cells.size(); ++c)
                if (cells[c] == m.column || (cells[c].size() > suffix.size() && cells[c].ends_with(suffix)))
                    columns.push_back(c);
            header = false;
        } else {
            for (const std::size_t c : columns) {
                double v = 0;
                if (c < cells.size() && parseGoldenNumber(cells[c], v) && std::isfinite(v)) {
                    char buffer[40];
                    std::snprintf(buffer, sizeof buffer, "%.17g", m.move(v));
                    cells[c] = buffer;
                }
            }
        }
        for (std::size_t c = 0; c < cells.size(); ++c) out += (c ? "\t" : "") + cells[c];
        out += "\r\n";
    }
    return out;
}

// A field of every pipe of a project's converted network, by pipe name.
std::map<std::string, double> pipeFields(const ProjectRun& p, const std::string& field) {
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    const Table net = Table::parse(runCvtool({"dump", "net", record.NetworkRecordFile.utf8()}).out);
    std::map<std::string, double> values;
    for (std::size_t r = 0; r < net.size(); ++r) values[net.text(r, "PipeName")] = net.number(r, field);
    return values;
}

// The compared dumps of one run, by kind.
std::map<std::string, Table> dumpsOf(ProjectRun& p) {
    const ToolRun r = p.run(dumpKinds());
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    std::map<std::string, Table> out;
    for (const GoldenDump& k : kDumps) out[k.kind] = p.dump(k.kind);
    return out;
}

// Adds a failure naming `change` for every value of `moved` that differs from
// `reference` by more than the last-digit tolerance (the first five of each dump).
void expectSameResults(const std::string& name, const std::string& change,
                       const std::map<std::string, Table>& reference, const std::map<std::string, Table>& moved) {
    for (const GoldenDump& k : kDumps) {
        const GoldenDump lastDigit{k.kind, kLastDigitRelative, kLastDigitFloor};
        for (const std::string& d : differences(reference.at(k.kind), moved.at(k.kind), lastDigit, 5))
            ADD_FAILURE() << name << " after " << change << ", " << k.kind << ": " << d;
    }
}

TEST_P(GoldenRuns, DoNotHangOnTheLastDigitOfTheirInputs) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::string name = GetParam();
    ProjectRun p;
    buildGoldenCase(p, name);
    const auto reference = dumpsOf(p);

    // Single parameters one unit in the last place up, each put back exactly
    // before the next.
    using corvane::model::ParSetRecordT;
    const auto moveAndRun = [&](const std::string& change, const std::function<double&(ParSetRecordT&)>& place) {
        double kept = 0;
        p.editParameterFile([&](ParSetRecordT& r) {
            kept = place(r);
            place(r) = oneUlpUp(kept);
        });
        expectSameResults(name, change, reference, dumpsOf(p));
        p.editParameterFile([&](ParSetRecordT& r) { place(r) = kept; });
    };
    for (const char* key : kMovedEntries) {
        const int index = corvane::model::parameterIndex(key);
        ASSERT_GE(index, 0) << key;
        moveAndRun(std::string(key) + " one unit in the last place up",
                   [index](ParSetRecordT& r) -> double& { return r.Entries[static_cast<std::size_t>(index)].Mean; });
    }
    for (const MovedConstant& c : kMovedConstants)
        moveAndRun(std::string(c.what) + " one unit in the last place up",
                   [c](ParSetRecordT& r) -> double& { return r.DissociationConsts[c.column][c.system]; });

    // The parameter file written to its text file and read back unchanged.
    const std::string ini = p.file("round-trip.txt");
    ASSERT_EQ(runCvtool({"params", "export", "--project", p.project(), ini}).code, 0);
    ASSERT_EQ(runCvtool({"params", "import", ini, "--project", p.project()}).code, 0);
    expectSameResults(name, "a parameter text round trip", reference, dumpsOf(p));

    // Every pipe length, and every invert, moved one unit in the last place
    // in the network text: every pipe of the case's network must carry the
    // moved value.
    std::string network;
    for (const std::string& line : splitLines(readText(runsFolder() + "/" + name + "/case.txt")))
        if (line.rfind("network ", 0) == 0) network = splitCells(line, ' ').at(1);
    ASSERT_FALSE(network.empty()) << name;
    for (const MovedColumn& m : kMovedColumns) {
        ProjectRun moved;
        buildGoldenCase(moved, name, {}, {"network", [&m](const std::string& text) { return columnMoved(text, m); }});
        std::size_t movedPipes = 0;
        for (const char* field : m.fields) {
            const auto before = pipeFields(p, field);
            const auto after = pipeFields(moved, field);
            for (const std::string& line : splitLines(readText(runsFolder() + "/" + name + "/" + network))) {
                const auto found = before.find(splitCells(line).at(0));
                if (found == before.end()) continue; // the header lines
                EXPECT_EQ(after.at(found->first), m.move(found->second)) << name << " " << field << " " << found->first;
                ++movedPipes;
            }
        }
        ASSERT_GT(movedPipes, 0u) << name;
        expectSameResults(name, m.what, reference, dumpsOf(moved));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRuns, ::testing::ValuesIn(goldenCaseNames()),
                         [](const auto& p) { return p.param; });

// The suite notices a change of the model: a rate constant changed by 1 %
// makes the process state differ from the golden files, while the hydraulics,
// which do not read it, stay within their tolerance. Each constant is one the
// case's results follow: the dosing case's short pipes owe their sulfide to
// the biofilm (kH2S); the growth of the sulfate reducers in the water
// (myH2Sw) moves them by less than 5e-7.
TEST(GoldenRunsSuite, FailsOnAChangedRateConstant) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    for (const auto& [name, key, value] :
         {std::tuple<const char*, const char*, const char*>{"flow_variation_24", "khf", "4.04"},
          {"dosing", "kH2S", "15.15"}}) {
        ProjectRun p;
        buildGoldenCase(p, name, {{key, value}});
        const ToolRun r = p.run(dumpKinds());
        ASSERT_EQ(r.code, 0) << r.err;
        for (const GoldenDump& k : kDumps) {
            const auto d = differences(Table::read(goldenFile(name, k.kind)), p.dump(k.kind), k);
            const bool hydraulics = std::string(k.kind) == "water" || std::string(k.kind) == "gas";
            if (hydraulics) {
                EXPECT_TRUE(d.empty()) << name << " " << k.kind << ": " << d.front();
            }
            if (std::string(k.kind) == "end") {
                EXPECT_FALSE(d.empty()) << name << " with " << key << " = " << value;
            }
        }
    }
}

// Every case has its golden files, and no golden file lacks its case.
TEST(GoldenRunsSuite, EveryCaseHasItsGoldenFiles) {
    ASSERT_GE(goldenCaseNames().size(), 12u);
    for (const std::string& name : goldenCaseNames())
        for (const GoldenDump& k : kDumps) EXPECT_TRUE(fs::exists(goldenFile(name, k.kind))) << name << " " << k.kind;
}

// ---- What the cases show beyond their golden files ---------------------------

// Water falling into a node releases gas: into the pipe below (drop) and
// into the water a wet well holds (wet_well, whose pipe below is a rising
// main). The end of the pipe above holds the stream after the fall, its last
// profile point the stream before it: the fall brings oxygen in and strips
// sulfide.
TEST(GoldenRunsSuite, AFallIntoAPipeOrIntoAWetWellAeratesTheFallingStream) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    for (const char* name : {"drop", "wet_well"}) {
        ProjectRun p;
        buildGoldenCase(p, name);
        const ToolRun r = p.run({"end", "profile"});
        ASSERT_EQ(r.code, 0) << r.err;
        const Table end = p.dump("end"), profile = p.dump("profile");
        const long pipe = end.indexOf("P1");
        // The last point the reach reached (the points after it are empty;
        // the water always carries sulfate).
        std::size_t last = 0;
        for (std::size_t row = 0; row < profile.size(); ++row)
            if (std::stol(profile.row(row)[0]) == pipe && profile.number(row, "SSO4") > 0) last = row;
        ASSERT_GT(last, 0u) << name;
        const double before = profile.number(last, "SO"), after = end.at(pipe, 0, "SO");
        EXPECT_GT(after - before, 1.0) << name << ": oxygen " << before << " before the fall, " << after << " after it";
        EXPECT_LT(end.at(pipe, 0, "SH2Sdisw"), profile.number(last, "SH2Sdisw")) << name << ": sulfide stripped";
    }
}

// A node file that changes nothing of the network (it names the outlet
// only, its water at the invert) leaves the run as it is without one: the
// drops, junction angles and dividers derived from the pipes survive the
// node conversion, and the project's own invariant check finds nothing stale.
// A network file written with the lists emptied (as the node conversion once
// left them) still loads and runs.
TEST(GoldenRunsSuite, ANodeFileThatChangesNothingLeavesTheRunAsWithoutIt) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const std::vector<std::string> compared{"water", "gas", "end", "plot"};
    for (const char* name : {"drop_node_file"}) {
        ProjectRun with, without;
        buildGoldenCase(with, name);
        buildGoldenCase(without, name, {}, {}, {"nodes"});
        const ToolRun check = runCvtool({"edit", with.project(), "--check"});
        EXPECT_EQ(check.code, 0) << check.err;
        EXPECT_EQ(check.err.find("invariant:"), std::string::npos) << check.err;
        ASSERT_EQ(with.run(compared).code, 0);
        ASSERT_EQ(without.run(compared).code, 0);
        for (const std::string& kind : compared)
            EXPECT_TRUE(readText(with.dumpFile(kind)) == readText(without.dumpFile(kind))) << name << " " << kind;

        // The lists emptied as an earlier node conversion wrote them.
        const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(with.project());
        const std::string net = record.NetworkRecordFile.utf8();
        auto pipes = corvane::base::readRecordFile<corvane::model::PipeLayoutType>(net);
        for (auto& pipe : pipes) {
            pipe.HasUpstrDrop.fill(-1);
            pipe.HasUpstreamAngel.fill(-1);
            pipe.DivPipes.fill(-1);
            pipe.AngelToUpstrPipe.fill(-1.0);
        }
        corvane::base::writeRecordFile(net, std::span<const corvane::model::PipeLayoutType>(pipes));
        const ToolRun earlier = with.run({"end"});
        EXPECT_EQ(earlier.code, 0) << earlier.err;
        EXPECT_EQ(with.dump("end").size(), without.dump("end").size());
    }
}

// The restriction of restriction_mode1 holds back water in steps 2 and 3:
// the pipe above it (P1) stores, over what it stores without the
// restriction, the volume held back in the step, within the iteration's
// tolerance of 30 seconds of unrestricted flow, and the run has no word to
// say about it.
TEST(GoldenRunsSuite, TheWaterARestrictionHoldsBackIsStoredAboveItInEveryStep) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    ProjectRun p;
    buildGoldenCase(p, "restriction_mode1");
    const ToolRun r = p.run({"water", "start"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("restriction"), std::string::npos) << r.err;
    const Table water = p.dump("water"), start = p.dump("start");
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    const long above = water.indexOf("P1"), restricted = water.indexOf("P2");
    std::vector<double> unrestricted, limit;
    for (long j = 0; j < static_cast<long>(record.nSteps); ++j) {
        unrestricted.push_back(start.at(restricted, j, "Qunrestricted"));
        limit.push_back(start.at(restricted, j, "Qrestriction"));
    }
    const auto schedule = corvane::engine::restrictionSchedule(unrestricted, limit, record.TimeStepSec);
    std::size_t holding = 0;
    for (long j = 0; j < static_cast<long>(record.nSteps); ++j) {
        const double target = schedule.excess[static_cast<std::size_t>(j)];
        if (!(target > 0)) continue;
        ++holding;
        const double held = water.at(above, j, "VolWater") - water.at(above, j, "VwaterUnrestricted");
        EXPECT_NEAR(held, target, 30 * unrestricted[static_cast<std::size_t>(j)]) << "step " << j;
    }
    EXPECT_EQ(holding, 2u) << "steps 2 and 3 hold water back";
}

// The water a restriction releases is added to the own inflow of the pipe
// below it, never put in its place: with 1 l/s of its own at N3, P3 carries
// exactly 1 l/s more in every step than without it, also in the step that
// receives the release (step 4, where P3 carries the release on top of what
// arrives from P2, which lies between P2's flows of steps 3 and 4), and P2 is
// not touched.
TEST(GoldenRunsSuite, ThePipeBelowARestrictionKeepsItsOwnInflowWhileItReceivesTheRelease) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    const auto ownInflowAtN3 = [](const std::string& text) {
        std::string out = text;
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        return out + "N3\t1\t1\t1\t1\t1\t1\t1\tResidential\r\n";
    };
    ProjectRun with, without;
    buildGoldenCase(with, "restriction_mode1", {}, {"flow", ownInflowAtN3});
    buildGoldenCase(without, "restriction_mode1");
    ASSERT_EQ(with.run({"water"}).code, 0);
    const ToolRun r = without.run({"water", "start"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table a = with.dump("water"), b = without.dump("water"), start = without.dump("start");
    const long below = b.indexOf("P3"), restricted = b.indexOf("P2");
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(without.project());
    std::vector<double> unrestricted, limit;
    for (long j = 0; j < static_cast<long>(record.nSteps); ++j) {
        unrestricted.push_back(start.at(restricted, j, "Qunrestricted"));
        limit.push_back(start.at(restricted, j, "Qrestriction"));
    }
    const auto schedule = corvane::engine::restrictionSchedule(unrestricted, limit, record.TimeStepSec);
    std::size_t released = 0;
    for (long j = 0; j < static_cast<long>(record.nSteps); ++j) {
        EXPECT_NEAR(a.at(below, j, "Qw"), b.at(below, j, "Qw") + 0.001, 1e-12) << "step " << j;
        EXPECT_EQ(a.at(restricted, j, "Qw"), b.at(restricted, j, "Qw")) << "step " << j;
        const double release = schedule.release[static_cast<std::size_t>(j)];
        if (!(release > 0) || j == 0) continue;
        ++released;
        const double arriving = b.at(below, j, "Qw") - release;
        const double p2now = b.at(restricted, j, "Qw"), p2before = b.at(restricted, j - 1, "Qw");
        EXPECT_GE(arriving, std::min(p2now, p2before) - 1e-12) << "step " << j;
        EXPECT_LE(arriving, std::max(p2now, p2before) + 1e-12) << "step " << j;
    }
    EXPECT_EQ(released, 1u) << "the release reaches P3 in step 4";
}

// Negative dose amounts are applied as given; where they leave the water at
// a pipe's end with a negative concentration or a pH outside 0 to 14, the
// run's warnings name the pipe and the quantity, once per pipe and
// quantity, and no other; in the same order on one thread and on eight.
// The dosing case with every amount negated, and with a base dose of -3000
// and of 3000 mol/m3.
TEST(GoldenRunsSuite, ANegativeConcentrationOrAPhOutsideTheScaleAtAPipesEndIsWarnedOf) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    struct Variant {
        const char* what;
        std::function<std::string(const std::vector<std::string>&)> amount; // of a row's cells
        std::vector<std::string> expected;                                  // among the warnings
    };
    const std::vector<Variant> variants{
        {"every amount negated", [](const auto& cells) { return "-" + cells[3]; },
         {"The concentration of SNO3 at the end of the pipe Dno3 in time step 1 is negative (-10).",
          "The concentration of SH2O2 at the end of the pipe Dh2o2 in time step 1 is negative (-30)."}},
        {"an acid base dose", [](const auto& cells) { return cells[0] == "Dbase" ? "-3000" : cells[3]; },
         {"The pH at the end of the pipe Dbase in time step 1 is -0.48, outside 0 to 14."}},
        {"a strong base dose", [](const auto& cells) { return cells[0] == "Dbase" ? "3000" : cells[3]; },
         {"The pH at the end of the pipe Dbase in time step 1 is 14.48, outside 0 to 14."}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.what);
        ProjectRun p;
        buildGoldenCase(p, "dosing", {}, {}, {"dosing"});
        TempDir source;
        std::string dosing;
        for (const std::string& line : splitLines(readText(runsFolder() + "/dosing/dosing.txt"))) {
            auto cells = splitCells(line);
            if (cells.size() == 4 && cells[0] != "Pipe") cells[3] = v.amount(cells);
            for (std::size_t c = 0; c < cells.size(); ++c) dosing += (c ? "\t" : "") + cells[c];
            dosing += "\n";
        }
        writeText(source.file("dosing.txt"), dosing);
        p.convert("dosing", source.file("dosing.txt"));
        ASSERT_EQ(p.run().code, 0); // the cache both runs below read
        const ToolRun serial = p.run({"end"}, {"--threads", "1"});
        ASSERT_EQ(serial.code, 0) << serial.err;
        std::vector<std::string> warnings;
        for (const std::string& line : splitLines(serial.err))
            if (line.rfind("warning: ", 0) == 0) warnings.push_back(line.substr(9));
        for (const std::string& line : v.expected) EXPECT_TRUE(contains(warnings, line)) << line << "\n" << serial.err;
        // Exactly the pipes and quantities that end outside are named.
        const Table end = p.dump("end");
        std::size_t outside = 0;
        const auto warned = [&](const std::string& start) {
            return std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) { return w.rfind(start, 0) == 0; });
        };
        for (std::size_t row = 0; row < end.size(); ++row) {
            if (end.row(row)[2] != "0") continue;
            const std::string where = " at the end of the pipe " + end.row(row)[1] + " in time step 1";
            for (std::size_t c = 0; c < corvane::engine::fields::kWaterComponentCount + 4; ++c) {
                const std::string quantity = corvane::engine::fields::kMixedComponents[c].name;
                const bool negative = end.number(row, quantity) < 0;
                EXPECT_EQ(warned("The concentration of " + quantity + where + " is negative"), negative)
                    << quantity << " of " << end.row(row)[1] << ": " << end.number(row, quantity);
                outside += negative;
            }
            const double pH = end.number(row, "pH");
            EXPECT_EQ(warned("The pH" + where), pH < 0 || pH > 14) << end.row(row)[1] << ": pH " << pH;
            outside += pH < 0 || pH > 14;
        }
        EXPECT_EQ(warnings.size(), outside) << serial.err;
        const ToolRun parallel = p.run({}, {"--threads", "8"});
        ASSERT_EQ(parallel.code, 0);
        EXPECT_EQ(parallel.err, serial.err);
    }
}

} // namespace
