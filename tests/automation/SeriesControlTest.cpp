// What the series' windows and coordinator rely on: points built from a
// window's controls, a stopped series' rows merged with runs missing, worker
// processes that stop on request, the worker count bounded by cores and
// memory, and a series refused while the network's structure is edited.
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "automation/PointEdits.h"
#include "automation/SeriesStop.h"
#include "automation/SeriesWorker.h"
#include "automation/SeriesWorkers.h"
#include "automation/StochasticSeries.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "base/Numbers.h"
#include "base/ThreadBudget.h"
#include "engine/quality/RecordingEngineHost.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "support/DrawingFixtureProject.h"
#include "support/RecordingBuilderUi.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::automation;
using corvane::testing::TempDir;

namespace {

class PointEdits : public ::testing::Test {
protected:
    void SetUp() override {
        base::setDecimalSeparator('.');
        model::PipeLayout.assign(2, {});
        model::PipeLayout[0].Length = 37.5;
        model::PipeLayout[1].Length = 1234.5678901234;
    }
    void TearDown() override {
        base::setDecimalSeparator('.');
        model::PipeLayout.clear();
    }
};

TEST_F(PointEdits, StochasticPointsFollowTheTrackBarAndTheirTicks) {
    StoTicks ticks{};
    ticks[1] = ticks[17] = true;
    const auto end = makeStoPoint(0, 100, 100, false, ticks);
    EXPECT_EQ(end.Position, 37.5); // the right end lies at the pipe's length
    EXPECT_EQ(end.PipeNumber, 0u);
    EXPECT_FALSE(end.UpNode);
    for (std::size_t k = 0; k < kStoParameterCount; ++k) EXPECT_EQ(static_cast<bool>(end.Parameter[k]), ticks[k]) << k;
    EXPECT_DOUBLE_EQ(makeStoPoint(0, 37, 100, false, ticks).Position, 0.37 * 37.5);
    EXPECT_TRUE(makeStoPoint(1, 0, 100, true, ticks).UpNode);
    // Without a tick the upstream-node choice is not taken.
    EXPECT_FALSE(makeStoPoint(1, 0, 100, true, StoTicks{}).UpNode);
    EXPECT_EQ(makeStoPoint(0, 5, 0, false, ticks).Position, 0.0); // no range: the upstream end

    // A change takes pipe, position and ticks and keeps UpNode.
    auto p = makeStoPoint(1, 0, 100, true, ticks);
    StoTicks other{};
    other[27] = true;
    changeStoPoint(p, 0, 50, 100, other);
    EXPECT_TRUE(p.UpNode);
    EXPECT_EQ(p.PipeNumber, 0u);
    EXPECT_EQ(p.Position, 18.75);
    EXPECT_FALSE(p.Parameter[1]);
    EXPECT_TRUE(p.Parameter[27]);
    // The record's padding stays zero, as the files expect.
    for (auto b : p.m_gap42) EXPECT_EQ(b, 0);
    EXPECT_EQ(p.WhereAreWe, 0);
}

TEST_F(PointEdits, FlowVariationPointsAndLengthText) {
    FvarTicks ticks{};
    ticks[22] = true;
    const auto p = makeFvarPoint(1, 1, ticks);
    EXPECT_EQ(p.PipeNumber, 1u);
    EXPECT_EQ(p.WhereAreWe, 1);
    EXPECT_TRUE(p.Parameter[22]);
    EXPECT_EQ(p.m_gap23[0], 0);
    EXPECT_EQ(makeFvarPoint(0, 7, ticks).WhereAreWe, 0);
    EXPECT_EQ(pipeLengthText(1), "1234.5678901234 m");
    base::setDecimalSeparator(',');
    EXPECT_EQ(pipeLengthText(0), "37,5 m");
    EXPECT_EQ(pipeLengthText(2), "");
    EXPECT_EQ(pipeLengthText(-1), "");
}

// A stopped series keeps its whole runs from its first up to the first run
// missing: a row after a gap is left out, so the file never has holes.
TEST(SeriesMerge, AStoppedSeriesKeepsItsRunsFromTheFirstWithoutAGap) {
    TempDir dir;
    const std::string header = "No\tA\t\t\r\nPosition in pipe\t1.0\t\t\r\n\tFlow [m3/s]\t\t\r\n";
    base::writeFileAtomic(dir.file("a"), header + "1\t0.1\t\t\r\n3\t0.3\t\t\r\n");
    base::writeFileAtomic(dir.file("b"), header + "2\t0.2\t\t\r\n7\t0.7\t\t\r\n");
    base::writeFileAtomic(dir.file("c"), header);
    EXPECT_NE(mergeIterationParts(dir.file("out"), {dir.file("b"), dir.file("a")}), "");
    const struct {
        long long from;
        std::string rows;
    } cases[] = {{1, "1\t0.1\t\t\r\n2\t0.2\t\t\r\n3\t0.3\t\t\r\n"}, {2, "2\t0.2\t\t\r\n3\t0.3\t\t\r\n"}, {4, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(mergeIterationParts(dir.file("out"), {dir.file("b"), dir.file("c"), dir.file("a")}, c.from), "");
        EXPECT_EQ(base::readWholeFile(dir.file("out")), header + c.rows) << "from " << c.from;
    }
    // A run twice is refused all the same.
    EXPECT_NE(mergeIterationParts(dir.file("out2"), {dir.file("a"), dir.file("a")}, 1), "");
}

// Flow-variation parts of interleaved blocks: line k of a part is run first +
// k * step; merged in run order, a stopped series up to the first gap.
TEST(SeriesMerge, InterleavedFlowVariationPartsMergeInRunOrder) {
    TempDir dir;
    const std::string header = "A\tN\t0.1\t\t\r\n";
    const auto line = [](int run) { return "Flow\t\t" + std::to_string(run) + "\t\t\r\n"; };
    // Runs 1..7 in three workers (1, 4, 7 / 2, 5 / 3, 6) and run 8 apart.
    const std::vector<RunBlock> blocks = {{1, 3, 3}, {2, 2, 3}, {3, 2, 3}, {8, 1, 1}};
    base::writeFileAtomic(dir.file("w1"), header + line(1) + line(4) + line(7));
    base::writeFileAtomic(dir.file("w2"), header + line(2) + line(5));
    base::writeFileAtomic(dir.file("w3"), header + line(3) + line(6));
    base::writeFileAtomic(dir.file("last"), header + line(8));
    const std::vector<std::string> parts = {dir.file("w1"), dir.file("w2"), dir.file("w3"), dir.file("last")};
    std::string all = header;
    for (int run = 1; run <= 8; ++run) all += line(run);
    EXPECT_EQ(mergeFlowVarRuns(dir.file("out"), parts, blocks), "");
    EXPECT_EQ(base::readWholeFile(dir.file("out")), all);
    // Worker 2 stopped after run 2: runs 1 to 4 are whole, 6, 7 and 8 are left out.
    base::writeFileAtomic(dir.file("w2"), header + line(2));
    EXPECT_NE(mergeFlowVarRuns(dir.file("out2"), parts, blocks), "") << "a complete series may miss no run";
    EXPECT_EQ(mergeFlowVarRuns(dir.file("out"), parts, blocks, 1), "");
    EXPECT_EQ(base::readWholeFile(dir.file("out")), header + line(1) + line(2) + line(3) + line(4));
    // A part with more lines than its runs, or a header of other cells, is refused.
    base::writeFileAtomic(dir.file("w3"), header + line(3) + line(6) + line(9));
    EXPECT_NE(mergeFlowVarRuns(dir.file("out3"), parts, blocks, 1), "");
    base::writeFileAtomic(dir.file("w3"), "A\tN\t0.1\t0.2\t\t\r\n" + line(3));
    EXPECT_NE(mergeFlowVarRuns(dir.file("out3"), parts, blocks, 1), "");
    EXPECT_FALSE(base::fileExists(dir.file("out2")));
    EXPECT_FALSE(base::fileExists(dir.file("out3")));
}

TEST(SeriesEnd, TheMessageSaysHowManyWholeRunsTheFileKeeps) {
    SeriesResult r;
    r.started = true;
    r.performed = 743;
    r.file = "/p/IterationOutput.txt";
    EXPECT_EQ(seriesEndedEarlyMessage(r, 1, 1677),
              "The series was ended after 743 of its 1677 runs. /p/IterationOutput.txt holds the whole runs 1 to 743, "
              "without gaps.");
    EXPECT_EQ(seriesEndedEarlyMessage(r, 11, 1000),
              "The series was ended after 743 of its 990 runs. /p/IterationOutput.txt holds the whole runs 11 to 753, "
              "without gaps.");
    r.performed = 0;
    EXPECT_EQ(seriesEndedEarlyMessage(r, 1, 10),
              "The series was ended before its first run was finished. /p/IterationOutput.txt holds no run.");
    r.performed = 4;
    r.file.clear();
    EXPECT_EQ(seriesEndedEarlyMessage(r, 1, 10), "The series was ended after 4 of its 10 runs.");
}

// Polls the group until its workers have ended; false when they have not
// within a bound no healthy machine comes near.
bool endsWithin(WorkerGroup& group, std::chrono::seconds bound) {
    const auto start = std::chrono::steady_clock::now();
    while (group.poll()) {
        if (std::chrono::steady_clock::now() - start > bound) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(SeriesWorkerGroup, StartsAtMostTheLimitAndStopsOnRequest) {
    // Three sleepers, two at a time; a stop ends the running ones by the
    // signal given and the waiting one never starts.
    WorkerGroup group("/bin/sleep", {{"30"}, {"30"}, {"30"}}, 2);
    EXPECT_TRUE(group.poll());
    group.stop(SIGTERM);
    // Ended by the signal (-1), not by their own end after 30 s (0).
    ASSERT_TRUE(endsWithin(group, std::chrono::minutes(2)));
    EXPECT_EQ(group.codes(), (std::vector<int>{-1, -1, -2}));

    WorkerGroup done("/bin/sh", {{"-c", "exit 0"}, {"-c", "exit 3"}}, 8);
    ASSERT_TRUE(endsWithin(done, std::chrono::minutes(2)));
    EXPECT_EQ(done.codes(), (std::vector<int>{0, 3}));
}

TEST(SeriesWorkerGroup, CountsTheLinesItsWorkersReport) {
    // Lines written before, across and after the worker's end all count; an
    // unfinished last line does not; a group without reports leaves the
    // workers' output alone.
    WorkerGroup group("/bin/sh",
                      {{"-c", "echo 1; sleep 0.2; echo 2"}, {"-c", "printf '3\\n4\\n5\\n6'"}, {"-c", "exit 0"}}, 2);
    group.collectReports();
    ASSERT_TRUE(endsWithin(group, std::chrono::minutes(2)));
    EXPECT_EQ(group.reports(), 5u);
    EXPECT_EQ(group.codes(), (std::vector<int>{0, 0, 0}));
    WorkerGroup quiet("/bin/sh", {{"-c", "true"}}, 1);
    ASSERT_TRUE(endsWithin(quiet, std::chrono::minutes(2)));
    EXPECT_EQ(quiet.reports(), 0u);
}

TEST(SeriesWorkerArguments, RoundTripAndRefusals) {
    SeriesWorkerRequest request;
    request.projectFile = "/tmp/a b/p.cvp";
    request.runCount = 40;
    request.seed = 18446744073709551615ULL; // the seeds use all 64 bits
    request.block = {14, 9, 3};
    request.threads = 3;
    request.partFile = "/tmp/a b/out.part2";
    const std::vector<std::string> args = seriesWorkerArguments(request);
    ASSERT_EQ(args.front(), kSeriesWorkerWord);
    std::string error;
    const auto back = parseSeriesWorkerArguments({args.begin() + 1, args.end()}, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->projectFile, request.projectFile);
    EXPECT_EQ(back->runCount, 40);
    EXPECT_EQ(back->seed, request.seed);
    EXPECT_EQ(back->block.first, 14);
    EXPECT_EQ(back->block.count, 9);
    EXPECT_EQ(back->block.step, 3);
    EXPECT_EQ(back->threads, 3u);
    EXPECT_EQ(back->partFile, request.partFile);

    const std::vector<std::string> base{"p.cvp", "--runs", "10", "--seed", "7", "--first", "3", "--count", "2", "--out", "o"};
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const auto with = [&](std::size_t at, const std::string& value) {
        auto a = base;
        a[at] = value;
        return a;
    };
    const Case cases[] = {
        {{base.begin() + 1, base.end()}, "the project file is missing"},
        {{base.begin(), base.end() - 2}, "option --out is missing"},
        {{base.begin(), base.end() - 1}, "option --out needs a value"},
        {with(2, "ten"), "--runs takes a whole number of 1 or more, not ten"},
        {with(6, "0"), "--first takes a whole number of 1 or more, not 0"},
        {with(4, "-1"), "--seed takes a whole number, not -1"},
        {with(8, "9"), "runs 3 to 11 lie beyond the 10 runs of the series"},
        {[&] {
             auto a = with(8, "3");
             a.insert(a.end(), {"--step", "4"});
             return a;
         }(),
         "runs 3 to 11 lie beyond the 10 runs of the series"},
        {with(7, "--jobs"), "unknown option --jobs"},
        {with(5, "--runs"), "option --first is missing"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(parseSeriesWorkerArguments(c.args, why));
        EXPECT_EQ(why, c.reason);
    }
    // A worker refuses them before it does anything.
    EXPECT_EQ(runSeriesWorker(cases[0].args), 2);
}

TEST(SeriesWorkerGroup, WorkersShareCoresAndMemory) {
    const int cores = static_cast<int>(base::machineCores());
    EXPECT_EQ(workerCount(1000, 0), workerCount(1000));
    EXPECT_LE(workerCount(1000, 0), cores);
    EXPECT_EQ(workerCount(0, 0), 1);
    // A run that needs more than all the memory there is still gets one worker.
    EXPECT_EQ(workerCount(8, ~0ULL / 2), 1);
    EXPECT_GT(peakResidentBytes(), 0u);
    // Processes x threads stay within the cores.
    for (std::uint32_t w : {1u, 2u, 3u, 8u, 64u})
        EXPECT_LE(w * base::threadsPerProcess(0, w, 8), std::max(8u, w)) << w;
}

TEST(SeriesStop, RequestsBecomeTheStopFlags) {
    // Before any signal this process has asked nothing.
    EXPECT_EQ(workerStopRequested(), WorkerStop::None);
    model::StopRun = false;
    applyWorkerStop();
    EXPECT_FALSE(model::StopRun);
    EXPECT_EQ(workerStopSignal(WorkerStop::Interrupt), SIGUSR1);
    EXPECT_EQ(workerStopSignal(WorkerStop::Abort), SIGUSR2);
}

// A part file left by an earlier series that crashed before its merge holds
// that series' rows under this series' part names. Workers that fail here
// (the program started is one that exits at once) write no part: the merge
// must not take the stale rows for theirs.
TEST(SeriesParts, AStalePartOfAnEarlierSeriesIsNeverMerged) {
    TempDir dir;
    const std::string project = corvane::testing::convertDrawingFixtureProject(dir);
    model::PlotPointsSto point{};
    point.PipeNumber = 2;
    point.Position = 10.0;
    point.Parameter[2] = true;
    base::writeRecordFile<model::PlotPointsSto>(dir.file("p_links.pls"), std::vector<model::PlotPointsSto>{point});
    corvane::testing::RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    engine::RunContext run;
    engine::RecordingEngineHost host;
    SeriesOptions options;
    options.runCount = 3;
    options.seed = 7;
    // The header lines of this series, from a serial one.
    options.outFile = dir.file("serial.txt");
    ASSERT_TRUE(runStochasticSeries(run, host, options).complete);
    const std::string serial = base::readWholeFile(options.outFile);
    std::size_t headerEnd = 0;
    for (int line = 0; line < 3; ++line) headerEnd = serial.find("\r\n", headerEnd) + 2;
    const std::string out = dir.file("series.txt");
    base::writeFileAtomic(out + ".part1", serial.substr(0, headerEnd) + "1\tstale row of an earlier series\r\n" +
                                              "2\tstale row of an earlier series\r\n");
    options.outFile = out;
    const SeriesResult result = runStochasticSeriesInWorkers(run, host, options, 2, seriesWorkerArgs(project, 3, 1),
                                                             "/bin/false");
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(base::readWholeFile(out).find("stale row"), std::string::npos);
    EXPECT_FALSE(base::fileExists(out + ".part1"));
    model::liveModel() = model::ModelData{};
}

TEST(SeriesGuard, AStructurallyEditedNetworkRefusesTheSeries) {
    TempDir dir;
    model::PlotPointsSto point{};
    point.Parameter[0] = true;
    model::ProjectSetupRecord.StoPlotPointFile.assignUtf8(dir.file("p.pls"));
    model::ProjectSetupRecord.FvarPlotPointFile.assignUtf8(dir.file("p.plv"));
    writeStoPoints(dir.file("p.pls"), {point});
    writeFvarPoints(dir.file("p.plv"), {});
    model::EditState = model::NetworkEditState::Structure;
    engine::RunContext run;
    engine::RecordingEngineHost host;
    SeriesOptions options;
    options.runCount = 3;
    bool started = false;
    options.onStart = [&] { started = true; };
    for (int workers : {1, 3}) {
        const SeriesResult result = runStochasticSeriesInWorkers(run, host, options, workers, {});
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(started);
        ASSERT_FALSE(host.messages().empty());
        EXPECT_EQ(host.messages().back().text, model::kStructureEditedMessage);
    }
    model::EditState = model::NetworkEditState::None;
    model::ProjectSetupRecord = {};
}

} // namespace
