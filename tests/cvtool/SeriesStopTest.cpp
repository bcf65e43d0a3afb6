// Interrupt and Abort of a series that runs in worker processes: the
// coordinator "cvtool stochastic --jobs 3" gets SIGUSR1 (Interrupt) or
// SIGUSR2 (Abort) while its workers run; it passes the request on, every
// worker ends, and the output file holds whole rows from run 1 without a
// gap, each equal to that run computed alone, as many as it says; no part
// or temporary file is left behind.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "model/RunRecords.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;

namespace {

using corvane::testing::crlfLines;

class SeriesStop : public ::testing::TestWithParam<int> {
protected:
    TempDir dir;
    std::string project;

    void SetUp() override {
        project = corvane::testing::convertFixtureProject(dir);
        auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
        par.Entries[static_cast<std::size_t>(model::parameterIndex("ModifyQ"))].Distribution = "Normal";
        base::writeSingleRecord(dir.file("p.par"), par);
        model::PlotPointsSto a{};
        a.PipeNumber = 2;
        a.Position = 10.0;
        for (std::size_t k : {2u, 20u}) a.Parameter[k] = true;
        base::writeRecordFile<model::PlotPointsSto>(dir.file("p_links.pls"), std::vector<model::PlotPointsSto>{a});
    }
};

TEST_P(SeriesStop, WorkersStopAndTheFileKeepsWholeRows) {
    const std::string out = dir.file("series.txt");
    std::vector<std::string> argv{CORVANE_CVTOOL, "stochastic", project, "--runs", "300000", "--seed", "7",
                                  "--jobs", "3", "--out", out};
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    // The coordinator's progress lines go to a file of the test (outside the
    // project's folder).
    const std::string progress = (std::filesystem::temp_directory_path() /
                                  ("corvane_series_stop_" + std::to_string(::getpid()) + "_" +
                                   std::to_string(GetParam()) + ".txt"))
                                     .string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(progress.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) ::dup2(fd, 2);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The request comes once the workers reported run 1 ("whole from the
    // first" above 0), so that at least that row is kept however fast the
    // machine is.
    const auto runOneWritten = [&] {
        std::ifstream in(progress);
        std::string line;
        while (std::getline(in, line))
            if (line.find("whole from the first: ") != std::string::npos &&
                line.substr(line.find("whole from the first: ") + 22) != "0")
                return true;
        return false;
    };
    const auto started = std::chrono::steady_clock::now();
    bool ready = false;
    while (!(ready = runOneWritten()) && std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, GetParam());
    int status = 0;
    const auto asked = std::chrono::steady_clock::now();
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(ready) << "the workers never started";
    // The workers stop within a run or so, not after their 100,000 runs.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(120));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1); // the series did not complete

    const auto lines = crlfLines(base::readWholeFile(out));
    ASSERT_GT(lines.size(), 3u) << "no run was written";
    ASSERT_LT(lines.size(), 3u + 300000u);
    std::vector<long long> runs;
    for (std::size_t i = 3; i < lines.size(); ++i) {
        const long long run = std::stoll(lines[i].substr(0, lines[i].find('\t')));
        EXPECT_EQ(run, static_cast<long long>(i - 2)) << "the rows run from 1 without a gap";
        runs.push_back(run);
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 4) << lines[i];
    }
    // The coordinator says how many whole runs the file keeps.
    const std::string said = base::readWholeFile(progress);
    std::filesystem::remove(progress);
    EXPECT_NE(said.find("The series was ended after " + std::to_string(runs.size()) + " of its 300000 runs. " + out +
                        " holds the whole runs 1 to " + std::to_string(runs.size()) + ", without gaps."),
              std::string::npos)
        << said;
    // Only the output remains beside the project's files.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".part"), std::string::npos) << name;
        EXPECT_EQ(name.find(".cvtmp"), std::string::npos) << name;
    }
    // The first and the last row kept equal those runs computed alone.
    for (long long run : {runs.front(), runs.back()}) {
        const auto r = runCvtool({"stochastic", project, "--runs", "300000", "--seed", "7", "--first",
                                  std::to_string(run), "--count", "1", "--out", dir.file("alone.txt")});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto alone = crlfLines(base::readWholeFile(dir.file("alone.txt")));
        ASSERT_EQ(alone.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(alone.begin(), alone.begin() + 3),
                  std::vector<std::string>(lines.begin(), lines.begin() + 3));
        const auto row = std::find_if(lines.begin() + 3, lines.end(), [&](const std::string& l) {
            return l.rfind(std::to_string(run) + "\t", 0) == 0;
        });
        ASSERT_NE(row, lines.end());
        EXPECT_EQ(*row, alone[3]);
    }
}

INSTANTIATE_TEST_SUITE_P(InterruptAndAbort, SeriesStop, ::testing::Values(SIGUSR1, SIGUSR2));

} // namespace
