// "cvtool stochastic" and "cvtool merge" on the converted fixture project,
// whose factory parameter set draws kFric and ModifyQ: a series cut into
// parts and merged gives the bytes of the whole series, a run computed alone
// gives its row of the series, and "run --first" its model arrays.
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/RunRecords.h"
#include "support/DrawingFixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

class SeriesCommands : public ::testing::Test {
protected:
    TempDir dir;
    std::string project;

    void SetUp() override { project = corvane::testing::convertDrawingFixtureProject(dir); }

    // A position point in pipe 2 (sulfide, pH, total COD, flow) and the
    // upstream node of pipe 5 (H2S in the gas).
    void writePoints() {
        model::PlotPointsSto a{}, b{};
        a.PipeNumber = 2;
        a.Position = 10.0;
        for (std::size_t k : {2u, 17u, 19u, 20u}) a.Parameter[k] = true;
        b.PipeNumber = 5;
        b.UpNode = true;
        b.Parameter[1] = true;
        base::writeRecordFile<model::PlotPointsSto>(dir.file("p_links.pls"), std::vector<model::PlotPointsSto>{a, b});
    }
    ToolRun tool(std::vector<std::string> args) {
        ToolRun r = runCvtool(args);
        return r;
    }
    std::vector<std::string> lines(const std::string& file) {
        std::vector<std::string> out;
        const std::string text = base::readWholeFile(file);
        for (std::size_t s = 0; s < text.size();) {
            const std::size_t e = text.find("\r\n", s);
            out.push_back(text.substr(s, e - s));
            s = e + 2;
        }
        return out;
    }
};

TEST_F(SeriesCommands, NoTickedParameterRunsNothing) {
    const ToolRun r = tool({"stochastic", project, "--runs", "3", "--seed", "7"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("No parameters were chosen to plot. Please chose parameters and retry."), std::string::npos)
        << r.err;
    EXPECT_FALSE(base::fileExists(dir.file("IterationOutput.txt")));
}

TEST_F(SeriesCommands, PartsMergeToTheWholeSeriesAndARunAloneGivesItsRow) {
    writePoints();
    ToolRun r = tool({"stochastic", project, "--runs", "6", "--seed", "7"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string whole = base::readWholeFile(dir.file("IterationOutput.txt"));
    const auto rows = lines(dir.file("IterationOutput.txt"));
    ASSERT_EQ(rows.size(), 3u + 6u);
    EXPECT_EQ(rows[2], "\tDissolved sulfide in the water phase [gS/m3]\tpH of the wastewater [-]\tTotal COD "
                       "[gCOD/m3]\tFlow [m3/s]\t\tH2S in the sewer gas phase [ppm]\t\t");
    // The drawn ModifyQ changes the flow from run to run.
    EXPECT_NE(rows[3].substr(rows[3].find('\t')), rows[4].substr(rows[4].find('\t')));

    // Worker processes give the serial bytes and leave the project's files as
    // they were.
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        before[e.path().filename().string()] = base::readWholeFile(e.path().string());
    r = tool({"stochastic", project, "--runs", "6", "--seed", "7", "--jobs", "3", "--out", dir.file("jobs.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(dir.file("jobs.txt")), whole);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        if (name == "jobs.txt") continue;
        ASSERT_TRUE(before.count(name)) << name << " appeared";
        EXPECT_TRUE(base::readWholeFile(e.path().string()) == before[name]) << name << " changed";
    }


    for (const auto& [first, count, file] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"1", "2", "a.txt"}, {"3", "3", "b.txt"}, {"6", "1", "c.txt"}}) {
        r = tool({"stochastic", project, "--runs", "6", "--seed", "7", "--first", first, "--count", count, "--out",
                  dir.file(file)});
        ASSERT_EQ(r.code, 0) << r.err;
    }
    r = tool({"merge", dir.file("merged.txt"), dir.file("c.txt"), dir.file("a.txt"), dir.file("b.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(dir.file("merged.txt")), whole);

    // Run j alone in a fresh process gives row j of the serial series (and so
    // of the series in workers) byte for byte: nothing of run j - 1 reaches it.
    const auto jobRows = lines(dir.file("jobs.txt"));
    for (int j : {1, 2, 4, 6}) {
        const std::string out = dir.file("alone" + std::to_string(j) + ".txt");
        r = tool({"stochastic", project, "--runs", "6", "--seed", "7", "--first", std::to_string(j), "--count", "1",
                  "--out", out});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto alone = lines(out);
        ASSERT_EQ(alone.size(), 4u);
        EXPECT_EQ(alone[3], rows[static_cast<std::size_t>(2 + j)]) << "run " << j;
        EXPECT_EQ(alone[3], jobRows[static_cast<std::size_t>(2 + j)]) << "run " << j;
    }

    // Without a cache the workers could read, this process computes its run
    // first and writes the cache once; the bytes stay the serial series'.
    for (const char* f : {"p_hydraulics.wHy", "p_hydraulics.gHy", "p_hydraulics.wHy.fingerprint"})
        std::filesystem::remove(dir.file(f));
    r = tool({"stochastic", project, "--runs", "6", "--seed", "7", "--jobs", "3", "--out", dir.file("stale.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(dir.file("stale.txt")), whole);
    EXPECT_TRUE(base::fileExists(dir.file("p_hydraulics.wHy.fingerprint")));

    // Parts with a gap are refused.
    r = tool({"merge", dir.file("gap.txt"), dir.file("a.txt"), dir.file("c.txt")});
    EXPECT_NE(r.code, 0);
}

// A 24-step series in flow-variation mode: its lines carry no run number, so
// the parts must come back in run order, the coordinator's last run last,
// whether that run is computed after the workers or, with no cache the
// workers could read, before them.
TEST(FlowVariationSeriesCommands, WorkersGiveTheSerialLinesInRunOrder) {
    TempDir dir;
    const std::string project = corvane::testing::convertDrawingFixtureProject(dir, "flow/diurnal24.txt", true);
    model::PlotPointsFvar a{}, b{};
    a.PipeNumber = 2;
    a.Parameter[0] = a.Parameter[18] = true;
    b.PipeNumber = 4;
    b.WhereAreWe = 1;
    b.Parameter[3] = true;
    base::writeRecordFile<model::PlotPointsFvar>(dir.file("p_links.plv"), std::vector<model::PlotPointsFvar>{a, b});
    const auto series = [&](const std::string& out, std::vector<std::string> extra) {
        std::vector<std::string> args{"stochastic", project, "--runs", "5", "--seed", "7", "--out", dir.file(out)};
        args.insert(args.end(), extra.begin(), extra.end());
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return base::readWholeFile(dir.file(out));
    };
    const std::string serial = series("serial.txt", {});
    std::size_t lineCount = 0;
    for (char c : serial) lineCount += c == '\n' ? 1 : 0;
    ASSERT_EQ(lineCount, 1u + 5u);
    // The drawn flow makes every line its run's own.
    const std::size_t second = serial.find('\n') + 1, third = serial.find('\n', second) + 1;
    EXPECT_NE(serial.substr(second, third - second), serial.substr(third, serial.find('\n', third) + 1 - third));
    EXPECT_EQ(series("jobs.txt", {"--jobs", "2"}), serial);
    for (const char* f : {"p_hydraulics.wHy", "p_hydraulics.gHy", "p_hydraulics.wHy.fingerprint"})
        std::filesystem::remove(dir.file(f));
    EXPECT_EQ(series("stale.txt", {"--jobs", "2"}), serial);
}

TEST_F(SeriesCommands, RunFirstGivesTheArraysOfThatRunOfTheSeries) {
    ToolRun r = tool({"run", project, "--runs", "3", "--seed", "7", "--dump", "profile", dir.file("serial.tsv"),
                      "--dump", "water", dir.file("serialw.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    r = tool({"run", project, "--runs", "3", "--first", "3", "--seed", "7", "--dump", "profile", dir.file("alone.tsv"),
              "--dump", "water", dir.file("alonew.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(base::readWholeFile(dir.file("alone.tsv")), base::readWholeFile(dir.file("serial.tsv")));
    EXPECT_EQ(base::readWholeFile(dir.file("alonew.tsv")), base::readWholeFile(dir.file("serialw.tsv")));
    // Another run differs: the runs do draw.
    r = tool({"run", project, "--runs", "2", "--first", "2", "--seed", "7", "--dump", "water", dir.file("two.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(base::readWholeFile(dir.file("two.tsv")), base::readWholeFile(dir.file("serialw.tsv")));
}

} // namespace
