// cvtool's dumps of the model's record files: what they print, and how they
// refuse a file that does not fit its record.
#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "model/RecordFields.h"
#include "support/TempDir.h"
#include "support/RunCvtool.h"

using namespace corvane;
using corvane::testing::TempDir;

namespace {


// Runs cvtool with `args`, capturing stdout and stderr.
using corvane::testing::ToolRun;
// Ignores the TempDir and forwards the arguments, so every call in this file passes the directory
// uniformly.
ToolRun runCvtool(const std::vector<std::string>& args, const TempDir&) { return corvane::testing::runCvtool(args); }

// Always returns at least one part: "" gives {""}, and "a\t" gives {"a", ""}. Adjacent separators
// give empty parts, so an empty cell keeps its column.
std::vector<std::string> splitOn(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (const char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Drops only the single empty part left after a final '\n'. "a\nb\n" gives {"a", "b"}, and ""
// gives no lines.
std::vector<std::string> lines(const std::string& s) {
    auto l = splitOn(s, '\n');
    if (!l.empty() && l.back().empty()) l.pop_back();
    return l;
}

// "field<TAB>value" lines as a map.
std::map<std::string, std::string> fieldLines(const std::string& out) {
    // A line that does not have exactly two cells fails the expectation and is left out of the
    // map. A repeated field name keeps its last value.
    std::map<std::string, std::string> m;
    for (const auto& line : lines(out)) {
        const auto cells = splitOn(line, '\t');
        EXPECT_EQ(cells.size(), 2u) << line;
        if (cells.size() == 2) m[cells[0]] = cells[1];
    }
    return m;
}

// A header row and data rows as one map per row.
std::vector<std::map<std::string, std::string>> tableRows(const std::string& out) {
    // The first line is the header, and each later cell is keyed by its header position. A short
    // row leaves columns absent, so .at throws on them; extra cells are dropped.
    const auto l = lines(out);
    std::vector<std::map<std::string, std::string>> rows;
    if (l.empty()) return rows;
    const auto header = splitOn(l[0], '\t');
    for (std::size_t i = 1; i < l.size(); ++i) {
        const auto cells = splitOn(l[i], '\t');
        EXPECT_EQ(cells.size(), header.size()) << l[i];
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < header.size() && k < cells.size(); ++k) row[header[k]] = cells[k];
        rows.push_back(row);
    }
    return rows;
}

// NetworkFileName and nPipes are set before the full reset and show as "" and 0 afterwards.
// BKRootDir, set on CurrentProjectRecord, appears in the setup dump with its backslash doubled and
// its tab written as \t.
TEST(CvtoolDumpModel, ProjectFileAfterAFullResetShowsTheResetValues) {
    TempDir dir;
    model::CurrentProjectRecord = model::CurrentProjectRecordT{};
    model::CurrentProjectRecord.BKRootDir = "C:\\Brisko\tRoot";
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::ProjectSetupRecord.NetworkFileName = "/data/net.txt";
    model::ProjectSetupRecord.nPipes = 12;
    model::ResetProjectRecord(true);
    const std::string path = dir.file("reset.cvp");
    base::writeSingleRecord(path, model::ProjectSetupRecord);

    const ToolRun r = runCvtool({"dump", "cvp", path}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto f = fieldLines(r.out);
    const std::map<std::string, std::string> expected = {
        {"ParFileName", ""},        {"NetworkFileName", ""},   {"nPipes", "0"},           {"nNodes", "0"},
        {"nSteps", "1"},            {"FlowVariation", "false"}, {"CurrentTime", "0"},      {"TimeStepSec", "3600"},
        {"FirstTimeHours", "0"},    {"TimeStepHours", "1"},    {"FlowFileAge", "0"},      {"HydraulicsStamp", "0"},
        {"LastFlowFactor", "0"},    {"BKTimePeriod", "65"},    {"BKPatmGround", "101325"}, {"BKPatmLastVent", "101325"},
        {"BKTatm", "25"},           {"BKRHatm", "45"},         {"BKTsewer", "25"},        {"BKRHsewer", "100"},
        {"ConvertedPipeCount", "0"}, {"PipeAgeGiven", "false"}, {"nShapes", "0"},
        {"BKRootDir", "C:\\\\Brisko\\tRoot"}, // escaped so that the cell stays one cell
    };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(f.count(name)) << name << " missing";
        EXPECT_EQ(f.at(name), value) << name;
    }
    // Output has exactly one line per field of the record, 73 in all.
    EXPECT_EQ(lines(r.out).size(), model::fieldsOf<model::ProjectSetupRecordT>().size()); // one line per field
    EXPECT_EQ(lines(r.out).size(), 73u); // 45 names, 28 numbers and flags
    // Restores both globals so that later tests in this process start from defaults.
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::CurrentProjectRecord = model::CurrentProjectRecordT{};
}

TEST(CvtoolDumpModel, NetworkFileOneRowPerPipe) {
    TempDir dir;
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::ProjectSetupRecord.nPipes = 2;
    // InitNetworkData sizes PipeLayout from nPipes, which is 2 here. Pipe 0 keeps its initial
    // values: type G, sigmaConc 2400000, Age 1 and 21 entries of -1. Pipe 1 gets pipe 0 as its
    // only upstream pipe.
    model::InitNetworkData();
    // The single byte 0xE6 must come out as the two UTF-8 bytes C3 A6.
    model::PipeLayout[0].PipeName = "P\xE6rle"; // Windows-1252 "æ"
    model::PipeLayout[1].PipeName = "P2";
    model::PipeLayout[1].UpStrPipes.fill(-1);
    model::PipeLayout[1].UpStrPipes[0] = 0;
    model::PipeLayout[1].UpStrPipeNo = 1;
    model::PipeLayout[1].Slope = 0.1;
    const std::string path = dir.file("p.net");
    base::writeRecordFile<model::PipeLayoutType>(path, model::PipeLayout);
    // Releases the arrays and resets the setup so that only the written file carries the network.
    model::releaseModelArrays();
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};

    const ToolRun r = runCvtool({"dump", "net", path}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at("index"), "0");
    EXPECT_EQ(rows[0].at("PipeName"), "P\xC3\xA6rle"); // as UTF-8
    EXPECT_EQ(rows[0].at("PipeType"), "G");
    EXPECT_EQ(rows[0].at("sigmaConc"), "2400000");
    EXPECT_EQ(rows[0].at("Age"), "1");
    EXPECT_EQ(rows[0].at("HasUpstrDrop"), "-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    EXPECT_EQ(rows[1].at("Slope"), "0.1");
    EXPECT_EQ(rows[1].at("UpStrPipeNo"), "1");
    EXPECT_EQ(rows[1].at("UpStrPipes"), "0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1");
    EXPECT_EQ(rows[1].at("IsEndPipe"), "false");
}

TEST(CvtoolDumpModel, NodeStatesAreNumberedByNodeAndStep) {
    TempDir dir;
    // Six records dumped with 3 steps form 2 nodes × 3 steps. ID k/3 marks records 0–2 as node 0
    // and 3–5 as node 1. Row 4 is node 1, step 1, with QwIntake 0.5 × 4 = 2.
    std::vector<model::NodeVariedType> recs(6);
    for (std::size_t k = 0; k < recs.size(); ++k) {
        recs[k].ID = static_cast<std::uint32_t>(k / 3);
        recs[k].QwIntake = 0.5 * static_cast<double>(k);
    }
    const std::string path = dir.file("n.nov");
    base::writeRecordFile<model::NodeVariedType>(path, recs);

    const ToolRun r = runCvtool({"dump", "nov", path, "--steps", "3"}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = tableRows(r.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[4].at("node"), "1");
    EXPECT_EQ(rows[4].at("step"), "1");
    EXPECT_EQ(rows[4].at("ID"), "1");
    EXPECT_EQ(rows[4].at("QwIntake"), "2");

    // The file is 6 × 784 = 4704 bytes. With 4 steps a node block is 4 × 784 = 3136 bytes, and
    // 4704 is no multiple of it, so the error names both sizes and nothing is printed.
    const ToolRun bad = runCvtool({"dump", "nov", path, "--steps", "4"}, dir);
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find(path), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("4704"), std::string::npos) << bad.err; // the file's size
    EXPECT_NE(bad.err.find("784"), std::string::npos) << bad.err;
    EXPECT_TRUE(bad.out.empty());

    // Without --steps the command exits 2.
    EXPECT_EQ(runCvtool({"dump", "nov", path}, dir).code, 2); // --steps is required
}

TEST(CvtoolDumpModel, CalculationOrderAndGeneralRecord) {
    TempDir dir;
    const std::vector<std::uint32_t> order = {2, 0, 1};
    const std::string ord = dir.file("p.ord");
    base::writeRecordFile<std::uint32_t>(ord, order);
    // The order file is dumped as index and value, one row per uint32.
    const ToolRun r = runCvtool({"dump", "ord", ord}, dir);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "index\tCalcOrder\n0\t2\n1\t0\n2\t1\n");

    model::CurrentProjectRecordT gen{};
    gen.ProjectFile = "/projects/a.cvp";
    const std::string genPath = dir.file("General.dat");
    base::writeSingleRecord(genPath, gen);
    const ToolRun g = runCvtool({"dump", "gen", genPath}, dir);
    ASSERT_EQ(g.code, 0) << g.err;
    // The general record prints ProjectFile, Spare and BKRootDir in that order, with empty strings
    // as empty cells.
    EXPECT_EQ(g.out, "ProjectFile\t/projects/a.cvp\nSpare\t\nBKRootDir\t\n");
}

TEST(CvtoolDumpModel, FilesThatDoNotFitTheirRecordAreRefused) {
    TempDir dir;
    const std::string net = dir.file("short.net");
    // A 1207-byte file, one byte short of 1208, is refused with its path and both sizes in the
    // error.
    base::writeFileAtomic(net, std::string(1207, '\0'));
    const ToolRun r = runCvtool({"dump", "net", net}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(net), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1207"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1208"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());

    const std::string cvp = dir.file("long.cvp");
    // Two whole records' worth of bytes is refused too, since the project file holds exactly one
    // record.
    base::writeFileAtomic(cvp, std::string(2 * 11680, '\0'));
    const ToolRun c = runCvtool({"dump", "cvp", cvp}, dir);
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.err.find("11680"), std::string::npos) << c.err;

    const std::string nof = dir.file("bad.nof");
    // Byte 105 of an otherwise zero 336-byte file falls in the ZinvLoaded flag. The value 2 is
    // rejected by name.
    std::string bytes(336, '\0');
    bytes[105] = 2; // ZinvLoaded neither 0 nor 1
    base::writeFileAtomic(nof, bytes);
    const ToolRun b = runCvtool({"dump", "nof", nof}, dir);
    EXPECT_EQ(b.code, 1);
    EXPECT_NE(b.err.find("ZinvLoaded"), std::string::npos) << b.err;

    // A missing file exits 1.
    EXPECT_EQ(runCvtool({"dump", "ord", dir.file("missing.ord")}, dir).code, 1);
}

} // namespace
