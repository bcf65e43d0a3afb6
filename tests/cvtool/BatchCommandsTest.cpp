// "cvtool lengths", "cvtool batch" and "cvtool corrosion" on the converted
// fixture project whose parameter set draws kFric and ModifyQ: the batch in
// worker processes, and its parts merged, give the bytes of the serial
// batch; a scenario saved and combined alone gives its rates back.
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/DrawingFixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// Each test gets a fresh temporary directory, and SetUp converts the drawing fixture project into
// it and keeps the project path for the commands below.
class BatchCommands : public ::testing::Test {
protected:
    TempDir dir;
    std::string project;

    void SetUp() override { project = corvane::testing::convertDrawingFixtureProject(dir); }
    // Every batch run in a test shares seed 11, three sweeps (T 10 to 20 by 5, COD 600 to 400 by
    // 100, pH 6.5 to 7.5 by 0.5, three values each) and pipes P1 and P3. Only the options passed
    // in `more`, appended last, differ between runs.
    std::vector<std::string> batchArgs(std::vector<std::string> more) {
        std::vector<std::string> a = {"batch",   project, "--seed", "11",   "--sweep", "T",     "10",   "20",
                                      "5",       "--sweep", "COD",  "600",  "400",     "100",   "--sweep", "pH",
                                      "6.5",     "7.5",   "0.5",    "--pipes", "P1,P3"};
        a.insert(a.end(), more.begin(), more.end());
        return a;
    }
};

TEST_F(BatchCommands, LengthsWriteTheStatisticsFile) {
    const ToolRun r = runCvtool({"lengths", project, dir.file("Length_data.txt"), "--seed", "3"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string text = base::readWholeFile(dir.file("Length_data.txt"));
    // rfind with position 0 matches only at the start, so the file must begin with the sulfide
    // heading and the start of its first row.
    EXPECT_EQ(text.rfind("Sulfide in the water phase [mg-S/L]\r\n0.1\t1000\t", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(r.out.find("The total length of pipe: "), std::string::npos);
    // The bounds of that file read back: the same statistics.
    const ToolRun again = runCvtool({"lengths", project, dir.file("again.txt"), "--seed", "3", "--intervals",
                                     dir.file("Length_data.txt")});
    ASSERT_EQ(again.code, 0) << again.err;
    // Seed 3 with the intervals read from the first output must give a byte-identical file.
    EXPECT_EQ(base::readWholeFile(dir.file("again.txt")), text);
}

TEST_F(BatchCommands, WorkersAndMergedPartsGiveTheSerialBatch) {
    const ToolRun serial = runCvtool(batchArgs({"--jobs", "1"}));
    ASSERT_EQ(serial.code, 0) << serial.err;
    const std::string whole = base::readWholeFile(dir.file("Batch_Simulations.txt"));
    // Header, 3 temperatures, 3 COD values, 3 pH values.
    std::size_t lines = 0;
    // Each match skips the two bytes of CRLF. Ten line ends are one header plus 3+3+3 rows, so the
    // sweeps run one parameter at a time rather than as a 27-row grid.
    for (std::size_t at = whole.find("\r\n"); at != std::string::npos; at = whole.find("\r\n", at + 2)) ++lines;
    EXPECT_EQ(lines, 10u);
    // COD values are written with one decimal and pH values with two.
    EXPECT_NE(whole.find("\r\nCOD [mg/L]\t400.0\t"), std::string::npos);
    EXPECT_NE(whole.find("\r\npH [-]\t7.50\t"), std::string::npos);

    const ToolRun parallel = runCvtool(batchArgs({"--jobs", "8", "--out", dir.file("parallel.txt")}));
    ASSERT_EQ(parallel.code, 0) << parallel.err;
    // Eight workers on nine scenarios must give the serial bytes, so the row order cannot depend
    // on which worker finishes first.
    EXPECT_EQ(base::readWholeFile(dir.file("parallel.txt")), whole);

    // The parts split the nine scenarios without overlap: --first 1 --count 4 covers 1 to 4, and
    // --first 5 --count 5 covers 5 to 9.
    ASSERT_EQ(runCvtool(batchArgs({"--first", "1", "--count", "4", "--out", dir.file("a.part")})).code, 0);
    ASSERT_EQ(runCvtool(batchArgs({"--first", "5", "--count", "5", "--out", dir.file("b.part")})).code, 0);
    const std::string merged = dir.file("m/Batch_Simulations.txt");
    // The subdirectory keeps the merged Batch_Simulations.txt apart from the serial file of the
    // same name in dir.
    std::filesystem::create_directory(dir.file("m"));
    const ToolRun merge = runCvtool({"merge", merged, dir.file("a.part"), dir.file("b.part")});
    ASSERT_EQ(merge.code, 0) << merge.err;
    EXPECT_EQ(base::readWholeFile(merged), whole);
}

TEST_F(BatchCommands, ABadSweepRunsNothing) {
    // An increment of 0 cannot advance from 10 to 20. The tool refuses it with a nonzero exit and
    // writes no batch file.
    const ToolRun r = runCvtool({"batch", project, "--seed", "1", "--sweep", "T", "10", "20", "0"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("The increment 0 of \"Wastewater temperature\" must be above 0"), std::string::npos) << r.err;
    EXPECT_FALSE(base::fileExists(dir.file("Batch_Simulations.txt")));
}

TEST_F(BatchCommands, AScenarioCombinedAloneGivesItsRates) {
    ASSERT_EQ(runCvtool({"corrosion", project, "save", dir.file("summer.cos"), "--seed", "5"}).code, 0);
    // A one-line grid file for combine to read.
    base::writeFileAtomic(dir.file("g.grd"), "2000 2010 12\r\n");
    const ToolRun r = runCvtool({"corrosion", project, "combine", dir.file("g.grd"), "--seed", "5", "--out",
                                 dir.file("combined.tsv")});
    ASSERT_EQ(r.code, 0) << r.err;
    // One scenario alone: every profile point holds the rate it was saved with.
    const std::string cos = base::readWholeFile(dir.file("summer.cos"));
    std::vector<std::vector<float>> saved;
    // The .cos file is read as records, each an int32 count n followed by n floats copied in
    // native byte order. The loop stops once fewer than 4 bytes remain.
    for (std::size_t pos = 0; pos + 4 <= cos.size();) {
        std::int32_t n = 0;
        std::memcpy(&n, cos.data() + pos, 4);
        pos += 4;
        saved.emplace_back(static_cast<std::size_t>(n));
        std::memcpy(saved.back().data(), cos.data() + pos, 4 * static_cast<std::size_t>(n));
        pos += 4 * static_cast<std::size_t>(n);
    }
    // There are ten profiles, indexed below by the pipe column of the combined file.
    ASSERT_EQ(saved.size(), 10u);
    std::istringstream rows(base::readWholeFile(dir.file("combined.tsv")));
    std::string line;
    // Discards the header row.
    std::getline(rows, line);
    int compared = 0;
    while (std::getline(rows, line)) {
        std::istringstream cells(line);
        std::string pipe, name, point, value;
        std::getline(cells, pipe, '\t');
        std::getline(cells, name, '\t');
        std::getline(cells, point, '\t');
        std::getline(cells, value, '\t');
        const auto& profile = saved[std::stoul(pipe)];
        const std::size_t k = std::stoul(point);
        // Points beyond the saved profile are skipped. compared counts only the matched points,
        // and more than 10 of them are required.
        if (k < profile.size()) {
            EXPECT_FLOAT_EQ(static_cast<float>(std::stod(value)), profile[k]) << line;
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
    EXPECT_EQ(runCvtool({"corrosion", project, "save", dir.file("again.cos"), "--seed", "5"}).code, 0);
    // A second save with the same seed must be byte-identical, so the saved rates are
    // deterministic.
    EXPECT_EQ(base::readWholeFile(dir.file("again.cos")), base::readWholeFile(dir.file("summer.cos")));
}

} // namespace
