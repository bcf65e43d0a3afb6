// "cvtool report results" on the 24-step run fixture, against the run's own
// dumps: the cells are the dumped values formatted, every mean agrees with its
// row's steps, and every row has as many cells as its titles.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "engine/runs/RunSupport.h"

namespace {

using namespace corvane;
using namespace corvane::testing;

// Steps in the fixture run; each time-varying column group holds one mean cell followed by this
// many step cells.
constexpr std::size_t kSteps = 24;

class ReportCommand : public ::testing::Test {
protected:
    // Runs once before the first test: converts the network, flow and matter fixture files into
    // the one project that every test's report calls point at.
    static void SetUpTestSuite() {
        s_project = new ProjectRun;
        s_project->convert("network", fixturePath("runs/flow_variation_24/links.txt"));
        s_project->convert("flow", fixturePath("runs/flow_variation_24/flow.txt"), true);
        s_project->convert("matter", fixturePath("runs/flow_variation_24/matter.txt"));
    }
    static void TearDownTestSuite() {
        delete s_project;
        s_project = nullptr;
    }
    // The fixed positional arguments and seed come first, then the caller's options; out.prn is
    // rewritten by each call unless another name is given.
    static ToolRun report(std::vector<std::string> options, const std::string& out = "out.prn") {
        std::vector<std::string> args{"report", "results", s_project->project(), s_project->file(out), "--seed", "1"};
        args.insert(args.end(), options.begin(), options.end());
        return runCvtool(args);
    }
    // The separator must match the report's own: tab unless --semicolon was passed.
    static std::vector<std::vector<std::string>> rows(const std::string& name, char sep = '\t') {
        std::vector<std::vector<std::string>> out;
        for (const std::string& line : splitLines(readText(s_project->file(name)))) out.push_back(splitCells(line, sep));
        return out;
    }
    static ProjectRun* s_project;
};
ProjectRun* ReportCommand::s_project = nullptr;

// The place value of a cell's last digit ("12.50" 0.01, "1.5E-5" 1e-6, "270" 1).
double lastDigitUnit(const std::string& cell) {
    // Without an E, find gives npos, substr keeps the whole cell as the mantissa and the exponent
    // stays 0; stoi reads the sign of E-5.
    const std::size_t e = cell.find('E');
    const std::string mantissa = cell.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(cell.substr(e + 1));
    return std::pow(10.0, exponent - decimals);
}

TEST_F(ReportCommand, CellsAreTheRunsValuesAndMeansAgreeWithTheirRows) {
    // The series are dumped by the same report call, so the expected values come from the very run
    // that produced the cells.
    const ToolRun r = report({"--flags", "all", "--dump", "water", s_project->dumpFile("water"), "--dump", "gas",
                              s_project->dumpFile("gas"), "--dump", "means", s_project->dumpFile("means")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto table = rows("out.prn");
    const Table water = s_project->dump("water"), gas = s_project->dump("gas"), means = s_project->dump("means");
    const Table pipes = Table::parse(runCvtool({"dump", "net", s_project->file("p_links.net")}).out);
    // Linear search by exact name; an unknown name throws, failing the test instead of comparing
    // against some other row.
    const auto pipeRow = [&](const std::string& name) {
        for (std::size_t k = 0; k < pipes.size(); ++k)
            if (pipes.text(k, "PipeName") == name) return k;
        throw std::out_of_range("no pipe " + name);
    };

    // The first cell of each column group in row 1, by its title.
    std::map<std::string, std::size_t> at;
    // Empty title cells continue the group to their left, so only non-empty ones start an entry; a
    // repeated title keeps its last column.
    for (std::size_t c = 0; c < table[0].size(); ++c)
        if (!table[0][c].empty()) at[table[0][c]] = c;
    // Step j sits one cell after the group's first cell, which holds the mean; at() throws on an
    // unknown title or a short row.
    const auto step = [&](const std::vector<std::string>& row, const char* title, std::size_t j) {
        return row.at(at.at(title) + 1 + j);
    };

    std::size_t checkedRows = 0;
    // Rows 0 and 1 are titles; the pipe part ends at an empty row or an empty first cell, where
    // the node part begins.
    for (std::size_t k = 2; k < table.size() && !table[k].empty() && !table[k][0].empty(); ++k) {
        const auto& row = table[k];
        const long pipe = water.indexOf(row[0]);
        for (std::size_t j = 0; j < kSteps; ++j) {
            const auto jl = static_cast<long>(j);
            // Each cell must be exactly the formatted dump value, all at width 10 with a point:
            // flows times 1000 with 2 and 5 decimals, velocity with 4, depth with 3.
            EXPECT_EQ(step(row, "Flow in the pipe [L/s]", j), base::formatF(1000 * water.at(pipe, jl, "Qw"), 10, 2, '.'));
            EXPECT_EQ(step(row, "Gas flow in the pipe [L/s]", j),
                      base::formatF(1000 * gas.at(pipe, jl, "Qg"), 10, 5, '.'));
            EXPECT_EQ(step(row, "Water velocity in the pipe [m/s]", j),
                      base::formatF(means.at(pipe, jl, "StepVwMean"), 10, 4, '.'));
            EXPECT_EQ(step(row, "Water depth [m]", j), base::formatF(means.at(pipe, jl, "StepDepthMean"), 10, 3, '.'));
        }
        const std::size_t p = pipeRow(row[0]);
        EXPECT_EQ(row.at(at.at("Upstream node ID")), pipes.text(p, "UpNodeName"));
        EXPECT_EQ(row.at(at.at("Downstream node X")), base::formatF(pipes.number(p, "DwX"), 12, 1, '.'));

        // Every time-varying group: the mean of its step cells, within the rounding of the cells.
        std::size_t groups = 0;
        for (const auto& [title, c] : at) {
            // A group needs kSteps cells after its first one and an empty title beside it;
            // anything else is a single static column.
            if (c + kSteps >= row.size() || table[0].at(c + 1) != "") continue; // a static column
            if (table[1].at(c) != "Average") continue;
            const std::string& meanCell = row.at(c);
            // Each cell was rounded on its own, so the tolerance is the coarsest last-digit place
            // among the mean and its steps (0.01 for two decimals), plus 1e-6 relative for large
            // values.
            double sum = 0, unit = lastDigitUnit(meanCell);
            for (std::size_t j = 0; j < kSteps; ++j) {
                sum += std::stod(row.at(c + 1 + j));
                unit = std::max(unit, lastDigitUnit(row.at(c + 1 + j)));
            }
            const double mean = sum / kSteps;
            EXPECT_NEAR(std::stod(meanCell), mean, unit + 1e-6 * std::fabs(mean)) << row[0] << ": " << title;
            ++groups;
        }
        // With --flags all, a change in the set of averaged pipe columns shows up as a different
        // count here.
        EXPECT_EQ(groups, 46u) << "every time-varying column of the pipe part";
        ++checkedRows;
    }
    // The water dump is expected to hold kSteps + 1 entries per pipe, so this quotient is the pipe
    // count and every pipe must have had a row.
    EXPECT_EQ(checkedRows, static_cast<std::size_t>(water.size() / (kSteps + 1)));
}

TEST_F(ReportCommand, EveryRowHasTheCellsOfItsTitlesForAnyChoice) {
    std::mt19937 rng(11);
    for (int trial = 0; trial < 6; ++trial) {
        std::string flags;
        // Each flag from 1 to 65 except 14 is picked with chance about one in three under the
        // fixed seed; flag 5 is used when none was picked.
        for (int k = 1; k <= 65; ++k)
            if (k != 14 && rng() % 3 == 0) flags += (flags.empty() ? "" : ",") + std::to_string(k);
        if (flags.empty()) flags = "5";
        // Odd trials use semicolons and trials 0 and 3 ask for downstream values, so the six
        // trials mix both options.
        const bool semicolon = trial % 2 == 1;
        std::vector<std::string> options{"--flags", flags};
        if (semicolon) options.push_back("--semicolon");
        if (trial % 3 == 0) options.push_back("--downstream");
        const ToolRun r = report(options);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto table = rows("out.prn", semicolon ? ';' : '\t');
        std::size_t titleCells = table.at(0).size(), k = 0;
        // A blank line splits into a single empty cell and ends the pipe part; every line before
        // it must match the title line's cell count.
        for (; k < table.size() && !(table[k].size() == 1 && table[k][0].empty()); ++k)
            EXPECT_EQ(table[k].size(), titleCells) << flags << " pipe line " << k;
        if (k == table.size()) continue; // no node part
        // The node part has its own title line right after the blank one, and its own cell count.
        titleCells = table.at(k + 1).size();
        for (std::size_t n = k + 1; n < table.size(); ++n)
            EXPECT_EQ(table[n].size(), titleCells) << flags << " node line " << n;
    }
}

TEST_F(ReportCommand, LoadPipesWritesTheNamedPipesAndTheirEndNodesOnce) {
    // Lower-case p1 and CR LF line ends check that names match without case and line ends are
    // stripped; the output keeps the model's spelling P1.
    const std::string names = s_project->writeIn("names.txt", "p1\r\nP3\r\n");
    const ToolRun r = report({"--flags", "5,4", "--load-pipes", names});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto table = rows("out.prn");
    std::vector<std::string> pipeNames, nodeNames;
    std::size_t k = 2;
    for (; k < table.size() && !table[k][0].empty(); ++k) pipeNames.push_back(table[k][0]);
    // Skips the blank line and the node part's two title lines to reach the node rows.
    for (k += 3; k < table.size(); ++k) nodeNames.push_back(table[k][0]);
    EXPECT_EQ(pipeNames, (std::vector<std::string>{"P1", "P3"}));
    // Sorting puts equal names side by side, so adjacent_find finds any node written twice.
    std::sort(nodeNames.begin(), nodeNames.end());
    EXPECT_TRUE(std::adjacent_find(nodeNames.begin(), nodeNames.end()) == nodeNames.end()) << "a node twice";
    EXPECT_FALSE(nodeNames.empty());
}

// "report pipes": the saved table holds the pipes the search prints, and a
// typo in the criteria leaves the file alone; "report checks" prints marks.
TEST_F(ReportCommand, SavedTableHoldsTheSearchsPipes) {
    const std::string out = s_project->file("pipes.txt");
    const ToolRun r = runCvtool({"report", "pipes", s_project->project(), out, "--seed", "1", "--now", "2020-01-01"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> found;
    // Each printed line names a found pipe in its second cell; the file must list the same pipes
    // in the same order after its two header lines.
    for (const std::string& line : splitLines(r.out)) found.push_back(splitCells(line).at(1));
    ASSERT_FALSE(found.empty());
    const std::vector<std::string> lines = splitLines(readText(out));
    ASSERT_EQ(lines.size(), found.size() + 2);
    // A flow variation: the flow and the shear are those of its first hour.
    EXPECT_EQ(lines[1], "Units:\t\t\t\t\tm\tm\tm/m\tm3/s at hour 0.00\tPa at hour 0.00");
    for (std::size_t k = 0; k < found.size(); ++k) EXPECT_EQ(splitCells(lines[k + 2]).at(0), found[k]);

    // A typo: an error naming the cell, the file as it was.
    const std::string before = readText(out);
    // The command must fail with code 1, quote the bad cell and leave the earlier file exactly as
    // it was.
    const ToolRun typo = runCvtool({"report", "pipes", s_project->project(), out, "--seed", "1", "--row", "5=1O:"});
    EXPECT_EQ(typo.code, 1);
    EXPECT_NE(typo.err.find("'1O'"), std::string::npos);
    EXPECT_EQ(readText(out), before);
}

TEST_F(ReportCommand, ChecksPrintTheirMarks) {
    // A limit of -1000 m lets every connected pair through, and the closing count line reports how
    // many.
    const ToolRun steps = runCvtool({"report", "checks", s_project->project(), "step-up", "--seed", "1",
                                     "--limits", "-1000"});
    ASSERT_EQ(steps.code, 0) << steps.err;
    const std::vector<std::string> lines = splitLines(steps.out);
    ASSERT_FALSE(lines.empty());
    const std::vector<std::string> count = splitCells(lines.back());
    ASSERT_EQ(count.at(0), "count");
    // Every pair of connected pipes steps up by more than -1000 m: two arrows each.
    EXPECT_EQ(lines.size(), 2 * std::stoul(count.at(1)) + 1);
    EXPECT_GT(std::stoul(count.at(1)), 0u);
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::vector<std::string> cells = splitCells(lines[k]);
        ASSERT_EQ(cells.size(), 7u);
        EXPECT_EQ(cells[0], "arrow");
        EXPECT_EQ(cells[6], k % 2 == 0 ? "#FF3C1E" : "#A00A41");
    }
    // For this fixture the circular check exits 0 and prints nothing.
    const ToolRun circular = runCvtool({"report", "checks", s_project->project(), "circular", "--seed", "1"});
    EXPECT_EQ(circular.code, 0);
    EXPECT_TRUE(circular.out.empty());
}

} // namespace
