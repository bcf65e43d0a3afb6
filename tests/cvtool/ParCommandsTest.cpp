/*
 * Drives cvtool's "new-par" and "dump par" commands end to end and reads the tool's stdout as
 * tab-separated text. The first test creates a parameter file and checks its byte size. It then
 * walks the dump in order: a header line, 299 entry rows whose first cell is the row index, then
 * the remaining lines as field<TAB>value settings. The second test checks exit codes: 2 when an
 * argument is missing, and 1 for a too-short file, a missing file or a target folder that does not
 * exist.
 */
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/TempDir.h"
#include "support/RunCvtool.h"

using corvane::testing::TempDir;

namespace {

// Runs cvtool with `args`; returns its exit code and fills `out` with stdout.
int runCvtool(const std::vector<std::string>& args, std::string& out) {
    const auto r = corvane::testing::runCvtool(args);
    out = r.out;
    return r.code;
}

// Keeps empty cells, so "a\t\tb" gives "a", "", "b", and a line without a TAB gives one cell. When
// find returns npos, substr's count of npos - start runs to the end of the line, so that pass
// takes the last cell and the loop returns.
std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

} // namespace

TEST(CvtoolPar, NewParWritesOneRecordAndDumpShowsEveryEntry) {
    TempDir dir;
    const std::string par = dir.file("new.par");
    std::string out;
    ASSERT_EQ(runCvtool({"new-par", par}, out), 0);
    EXPECT_EQ(corvane::base::fileSize(par), 118704);

    ASSERT_EQ(runCvtool({"dump", "par", par}, out), 0);
    std::istringstream in(out);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "index\tkey\tvalue\tsd\tmin\tmax\tdistribution\tdecimals\tunit\tdescription");

    std::vector<std::vector<std::string>> rows;
    // Reads at most 299 lines so that the loop stops where the settings begin. The ASSERT below
    // catches a dump with fewer entry rows.
    for (int k = 0; k < 299 && std::getline(in, line); ++k) rows.push_back(splitTabs(line));
    ASSERT_EQ(rows.size(), 299u);
    for (int k = 0; k < 299; ++k) {
        const auto& r = rows[static_cast<std::size_t>(k)];
        ASSERT_EQ(r.size(), 10u) << k;
        EXPECT_EQ(r[0], std::to_string(k));
        EXPECT_FALSE(r[1].empty()) << k;
        // Factory distributions: "Fixed", except the two entries that keep their text.
        EXPECT_EQ(r[6], k == 119 || k == 120 ? "" : "Fixed") << k;
        EXPECT_FALSE(r[9].empty()) << k;
    }
    EXPECT_EQ(rows[0][1], "myHO2");
    EXPECT_EQ(rows[71][1], "T");
    EXPECT_EQ(rows[71][2], "22"); // the "Medium" preset's temperature
    EXPECT_EQ(rows[71][3], "2");
    EXPECT_EQ(rows[7][8], "gCOD/m³"); // Windows-1252 in the file, UTF-8 in the dump
    EXPECT_EQ(rows[291][1], "aFlow[0]");
    EXPECT_EQ(rows[291][4], "-0.02");
    EXPECT_EQ(rows[291][5], "-2");
    EXPECT_EQ(rows[298][1], "aTail[3]");

    // Then the settings, one field<TAB>value per line.
    std::vector<std::string> settings;
    // Every line after the 299 entries counts as a setting and must split into exactly two cells.
    while (std::getline(in, line)) {
        EXPECT_EQ(splitTabs(line).size(), 2u) << line;
        settings.push_back(line);
    }
    // Each expected pair may stand anywhere among the settings, so their order is not checked.
    for (const char* expected : {"IniHours\t12", "UnitFlowUnit\tm³/s", "UnitsPipedim\t1", "TracerName\tEthanol",
                                 "NorthSouth\tN", "DoCH4\t0", "UseBash\t1", "DefaultPipeShape\tCIRC",
                                 "BreakOutAfterResTime\t604800", "DissociationConsts[1][2]\t1e-14"})
        EXPECT_NE(std::find(settings.begin(), settings.end(), expected), settings.end()) << expected;
}

TEST(CvtoolPar, WrongCallsAndWrongFilesFail) {
    TempDir dir;
    const std::string shortFile = dir.file("short.par");
    corvane::base::writeFileAtomic(shortFile, std::string(1000, '\0'));
    std::string out;
    // Exit code 2 marks a call with missing arguments, and 1 marks a file that cannot be read or
    // written.
    EXPECT_EQ(runCvtool({"new-par"}, out), 2);
    EXPECT_EQ(runCvtool({"dump", "par"}, out), 2);
    EXPECT_EQ(runCvtool({"dump", "par", shortFile}, out), 1);
    EXPECT_EQ(runCvtool({"dump", "par", dir.file("missing.par")}, out), 1);
    EXPECT_EQ(runCvtool({"new-par", dir.file("no/such/folder/x.par")}, out), 1);
}
