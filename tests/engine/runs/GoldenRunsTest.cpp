// The regression suite: small projects under tests/fixtures/runs/, each
// exercising one feature of the engine, run through cvtool and compared with
// the reviewed outputs frozen in their golden/ folders (see
// tests/fixtures/runs/README.md for the cases, the tolerances and how to
// regenerate the golden files).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PassWriteCheck.h"
#include "RunSupport.h"

namespace {

using namespace corvane::testing;
namespace fs = std::filesystem;

// The dumps frozen for every case, and the tolerance each is compared with.
struct DumpKind {
    const char* kind;
    double relative; // allowed |a - b| / max(|a|, |b|)
    double absolute; // and below this the values count as equal anyway
};

// The hydraulics are computed by closed forms and bounded iterations on the
// inputs alone: 1e-9. The process state is the end of long chains of sub-steps,
// pH searches and thresholds: 1e-6, with 1e-12 for values that are nearly 0.
constexpr DumpKind kDumps[] = {
    {"water", 1e-9, 1e-12}, {"gas", 1e-9, 1e-12}, {"end", 1e-6, 1e-12}, {"plot", 1e-6, 1e-12}, {"nodes", 1e-6, 1e-12},
};

std::string runsFolder() { return fixturePath("runs"); }

std::vector<std::string> caseNames() {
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
void buildCase(ProjectRun& p, const std::string& name, const std::map<std::string, std::string>& extra = {}) {
    const std::string folder = runsFolder() + "/" + name;
    std::map<std::string, std::string> parameters;
    for (const std::string& line : splitLines(readText(folder + "/case.txt"))) {
        if (line.empty() || line[0] == '#') continue;
        const auto words = splitCells(line, ' ');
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
        } else {
            p.convert(words[0], file, words.size() > 2 && words[2] == "variation");
        }
    }
    for (const auto& [key, value] : extra) parameters[key] = value;
    if (!parameters.empty()) p.setParameters(parameters);
}

bool parseNumber(const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

bool close(double a, double b, const DumpKind& k) {
    if (a == b) return true;
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    const double d = std::fabs(a - b);
    return d <= k.absolute || d <= k.relative * std::max(std::fabs(a), std::fabs(b));
}

bool sameCell(const std::string& a, const std::string& b, const DumpKind& k) {
    if (a == b) return true;
    const auto as = splitCells(a, ','), bs = splitCells(b, ',');
    if (as.size() != bs.size()) return false;
    for (std::size_t i = 0; i < as.size(); ++i) {
        double x = 0, y = 0;
        if (!parseNumber(as[i], x) || !parseNumber(bs[i], y) || !close(x, y, k)) return false;
    }
    return true;
}

// The differences of a dump from its golden file, at most `limit` of them.
std::vector<std::string> differences(const Table& golden, const Table& actual, const DumpKind& k,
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
    for (const DumpKind& k : kDumps) kinds.emplace_back(k.kind);
    return kinds;
}

class GoldenRuns : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenRuns, MatchTheReviewedOutputs) {
    const std::string name = GetParam();
    ProjectRun p;
    buildCase(p, name);
    const ToolRun r = p.run(dumpKinds());
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    for (const DumpKind& k : kDumps) {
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
    buildCase(p, name);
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
    buildCase(p, name);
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
    buildCase(p, name);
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
    buildCase(p, name);
    std::size_t checked = 0;
    const std::vector<std::string> strays = strayPassWrites(p.project(), checked);
    EXPECT_EQ(checked, corvane::model::orderedPipeCount) << name;
    EXPECT_TRUE(strays.empty()) << name << ": " << (strays.empty() ? std::string() : strays.front());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenRuns, ::testing::ValuesIn(caseNames()),
                         [](const auto& p) { return p.param; });

// The suite notices a change of the model: a rate constant changed by 1 %
// makes the process state differ from the golden files, while the hydraulics,
// which do not read it, stay within their tolerance.
TEST(GoldenRunsSuite, FailsOnAChangedRateConstant) {
    if (updating()) GTEST_SKIP() << "the golden files are being written";
    for (const auto& [name, key, value] :
         {std::tuple<const char*, const char*, const char*>{"flow_variation_24", "khf", "4.04"},
          {"dosing", "myH2Sw", "0.505"}}) {
        ProjectRun p;
        buildCase(p, name, {{key, value}});
        const ToolRun r = p.run(dumpKinds());
        ASSERT_EQ(r.code, 0) << r.err;
        for (const DumpKind& k : kDumps) {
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
    ASSERT_GE(caseNames().size(), 12u);
    for (const std::string& name : caseNames())
        for (const DumpKind& k : kDumps) EXPECT_TRUE(fs::exists(goldenFile(name, k.kind))) << name << " " << k.kind;
}

} // namespace
