// "autocal --jobs 3" against "--jobs 1" on the fixture project: the trials a
// bracket step leaves to run are made in worker processes, and every file
// the calibration writes (target file, ".par", project file, hydraulics
// cache, flow-variation output) and its printed runs must be those of the
// serial search, byte for byte. The cases cover an optimum inside the first
// bracket (the rules narrow, two trials at a time, the cache present from
// the start) and one the bracket moves towards (one trial at a time, the
// cache written by the first run), steady and with flow variation.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/RunRecords.h"
#include "support/FixtureProject.h"
#include "support/FolderFiles.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::filesIn;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

struct WorkerCase {
    const char* name;
    const char* flowFile;
    bool variation;
    // The target: the value simulated at the starting value (the optimum
    // lies inside the first bracket), or this fixed value.
    bool targetAtStart;
    double target;
    int maxRuns;
    // The trials the workers make: all but the first of each bracket step
    // (three at the start, two after a narrowing, one after a move).
    int workerTrials;
};

std::ostream& operator<<(std::ostream& os, const WorkerCase& c) { return os << c.name; }

// The offset of the first byte in which two texts differ (the shorter
// one's size when one begins the other).
std::size_t firstDifference(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

int countLinesStarting(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(start, 0) == 0) ++n;
    return n;
}

// The fixture network converted with the case's flows, kH2S 10 and every
// parameter fixed, output points for a flow-variation case, and the targets.
class AutoCalProject : public ::testing::Test {
protected:
    void build(const WorkerCase& c) {
        ASSERT_EQ(corvane::testing::convertFixtureProject(dir, std::string("flow/") + c.flowFile, c.variation),
                  project());
        // Fixed parameters, kH2S 10.
        auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
        for (auto& e : par.Entries) e.Distribution = "Fixed";
        par.Entries[43].Mean = 10;
        base::writeSingleRecord(dir.file("p.par"), par);
        if (c.variation) {
            // Two output points with every quantity: each try adds a line.
            std::vector<model::PlotPointsFvar> points(2);
            points[0].PipeNumber = 0;
            points[1].PipeNumber = 1;
            points[1].WhereAreWe = 1;
            for (auto& p : points)
                for (auto& q : p.Parameter) q = true;
            base::writeRecordFile<model::PlotPointsFvar>(dir.file("p_links.plv"), points);
        }
        double target = c.target;
        if (c.targetAtStart) {
            writeTargets(0.1);
            const ToolRun once = runCvtool({"autocal", project(), "--once"});
            ASSERT_EQ(once.code, 0) << once.err;
            target = base::readRecordFile<model::CalTarget>(dir.file("p_AutoCalibration.aca"))[0].cActual[1];
            ASSERT_GT(target, 0);
        }
        writeTargets(target);
    }

    std::string project() const { return dir.file("p.cvp"); }

    // The dissolved sulfide `target` at the outlet of P1, weighted 1, and
    // the two targets of P2 and of a pipe the network lacks left out.
    void writeTargets(double target) {
        std::vector<model::CalTarget> targets(23);
        targets[0].TargetInclude = true;
        targets[0].TargetName = "P1";
        targets[0].TargetPweight = 1;
        targets[0].cTarget[1] = target;
        targets[1].TargetInclude = true;
        targets[1].TargetName = "P2";
        targets[1].TargetPweight = 0.5;
        targets[1].UpDwEndOfPipe = true;
        targets[1].cTarget[1] = target / 2;
        targets[2].TargetInclude = true;
        targets[2].TargetName = "X1";
        for (auto& t : targets) {
            t.WhatToCal = 0;
            t.WhatToTarget = 1;
            t.FittingMethod = 0;
            t.CalExponent = 2;
        }
        base::writeRecordFile<model::CalTarget>(dir.file("p_AutoCalibration.aca"), targets);
    }

    // The files' times, which the project file records (the age of the
    // converted flow file).
    std::map<std::string, std::filesystem::file_time_type> times() const {
        std::map<std::string, std::filesystem::file_time_type> t;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            t[e.path().filename().string()] = e.last_write_time();
        return t;
    }

    // Puts the folder back to `files` with their times exactly.
    void restore(const std::map<std::string, std::string>& files,
                 const std::map<std::string, std::filesystem::file_time_type>& fileTimes) {
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
        for (const auto& [name, text] : files) {
            base::writeFileAtomic(dir.file(name), text);
            std::filesystem::last_write_time(dir.file(name), fileTimes.at(name));
        }
    }

    TempDir dir;
};

class AutoCalWorkers : public AutoCalProject, public ::testing::WithParamInterface<WorkerCase> {
protected:
    void SetUp() override { build(GetParam()); }
};

TEST_P(AutoCalWorkers, GiveTheFilesAndRunsOfTheSerialSearch) {
    const WorkerCase& c = GetParam();
    const auto before = filesIn(dir.path());
    const auto beforeTimes = times();
    const std::string limit = std::to_string(c.maxRuns);

    const ToolRun serial = runCvtool({"autocal", project(), "--max-runs", limit, "--jobs", "1"});
    ASSERT_EQ(serial.code, 0) << serial.err;
    auto serialFiles = filesIn(dir.path());
    EXPECT_EQ(countLinesStarting(serial.out, "Iteration runs: "), c.maxRuns) << serial.out;
    if (c.variation) {
        ASSERT_EQ(serialFiles.count("FlowVariationOutput.txt"), 1u);
        // The header and one line per try.
        EXPECT_EQ(countLinesStarting(serialFiles.at("FlowVariationOutput.txt"), "") , c.maxRuns + 1);
    }
    // Inside the first bracket the rules only narrow it around 10 (two
    // trials a step); otherwise the bracket moves below 8.
    EXPECT_EQ(serial.out.find("\tkH2S 6\n") == std::string::npos, c.targetAtStart) << serial.out;
    EXPECT_NE(serial.out.find("\npoints\t"), std::string::npos) << serial.out;

    restore(before, beforeTimes);
    const ToolRun parallel = runCvtool({"autocal", project(), "--max-runs", limit, "--jobs", "3"});
    ASSERT_EQ(parallel.code, 0) << parallel.err;
    EXPECT_EQ(parallel.out, serial.out);
    EXPECT_NE(parallel.err.find("Trials made by workers: " + std::to_string(c.workerTrials) + "\n"),
              std::string::npos)
        << parallel.err;
    auto parallelFiles = filesIn(dir.path());
    // A run that computes the hydraulics rewrites the converted flow file and
    // stores its age, the clock time of that run, as the file's age and the
    // cache's stamp in the project file: those 16 bytes differ between any
    // two calibrations; in each they must be one valid stamp.
    for (auto* files : {&serialFiles, &parallelFiles}) {
        std::string& cvp = (*files)["p.cvp"];
        ASSERT_GE(cvp.size(), 11088u);
        EXPECT_EQ(cvp.substr(11072, 8), cvp.substr(11080, 8));
        cvp.replace(11072, 16, 16, '\0');
    }
    for (const auto& [name, text] : serialFiles) {
        const auto found = parallelFiles.find(name);
        ASSERT_NE(found, parallelFiles.end()) << name << " missing after --jobs 3";
        EXPECT_TRUE(found->second == text) << name << " differs after --jobs 3 from byte "
                                           << firstDifference(found->second, text);
    }
    for (const auto& [name, text] : parallelFiles)
        EXPECT_EQ(serialFiles.count(name), 1u) << name << " written by --jobs 3 alone";
}

INSTANTIATE_TEST_SUITE_P(
    Searches, AutoCalWorkers,
    ::testing::Values(
        // 8 10 12 | 9 11 | 9.5 10.5 | 9.75 10.25
        WorkerCase{"OptimumInsideTheFirstBracket", "average.txt", false, true, 0, 9, 5},
        // 8 10 12 | 6 (a move) | 7 9 (a narrowing) | 6 (a move)
        WorkerCase{"BracketMovesDown", "average.txt", false, false, 0.15, 7, 3},
        // 8 10 12 | 9 11 | 9.5 10.5
        WorkerCase{"FlowVariationInsideTheFirstBracket", "diurnal24.txt", true, true, 0, 7, 4}),
    [](const ::testing::TestParamInfo<WorkerCase>& p) { return std::string(p.param.name); });

// Interrupt (SIGUSR1) and Abort (SIGUSR2) of "autocal --jobs 3" while it
// runs: it passes the request on to its workers and stops within a run or
// so, with every try it counts in its output and the flow-variation file,
// the value it keeps in ".par", and no result file left behind.
class AutoCalStop : public AutoCalProject, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        build(WorkerCase{"stop", "diurnal24.txt", true, true, 0, 0, 0});
    }
};

TEST_P(AutoCalStop, EndsTheCalibrationWithTheTriesItCounted) {
    const std::string temp = dir.file("tmp");
    std::filesystem::create_directory(temp);
    const std::string out = dir.file("out.txt");
    std::vector<std::string> argv{CORVANE_CVTOOL, "autocal", project(), "--max-runs", "100000", "--jobs", "3"};
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The result files go to the test's own folder.
        ::setenv("TMPDIR", temp.c_str(), 1);
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(null, 2);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // After four tries, in the next bracket step, the request comes.
    const auto started = std::chrono::steady_clock::now();
    const auto fourTries = [&] {
        return countLinesStarting(base::fileExists(out) ? base::readWholeFile(out) : std::string(),
                                  "Iteration runs: ") >= 4;
    };
    bool ready = false;
    while (!(ready = fourTries()) && std::chrono::steady_clock::now() - started < std::chrono::minutes(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(pid, GetParam());
    const auto asked = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(ready) << "four tries never came";
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(120));
    ASSERT_TRUE(WIFEXITED(status));

    // Interrupt lets the try under way finish: the calibration stops. Abort
    // cuts the try short: it stops as well when the request lands in the
    // calculation, and ends as aborted (exit code 1) when it lands while the
    // try is being prepared. Where it lands is the machine's timing.
    const std::string printed = base::readWholeFile(out);
    const bool stopped = printed.find("outcome\tstopped\n") != std::string::npos;
    const bool aborted = printed.find("outcome\taborted\n") != std::string::npos;
    EXPECT_TRUE(GetParam() == SIGUSR1 ? stopped : stopped || aborted) << printed;
    EXPECT_EQ(WEXITSTATUS(status), aborted ? 1 : 0);
    const int tries = countLinesStarting(printed, "Iteration runs: ");
    EXPECT_GE(tries, 4);
    EXPECT_LT(tries, 1000);
    EXPECT_NE(printed.find("Iteration runs: " + std::to_string(tries) + "\t"), std::string::npos) << printed;
    // The header and a line per try counted.
    EXPECT_EQ(countLinesStarting(base::readWholeFile(dir.file("FlowVariationOutput.txt")), ""), tries + 1);
    // The value kept is the one the parameter file holds.
    const double kept = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par")).Entries[43].Mean;
    const std::string keyText = "\nparameter\tkH2S\t";
    const std::size_t at = printed.find(keyText);
    ASSERT_NE(at, std::string::npos) << printed;
    EXPECT_EQ(std::stod(printed.substr(at + keyText.size())), kept) << printed;
    EXPECT_TRUE(std::filesystem::is_empty(temp)) << "a result folder was left behind";
}

INSTANTIATE_TEST_SUITE_P(InterruptAndAbort, AutoCalStop, ::testing::Values(SIGUSR1, SIGUSR2));

} // namespace
