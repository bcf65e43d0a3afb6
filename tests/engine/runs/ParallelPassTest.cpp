// The process pass on several threads gives the bytes of the pass on one:
// a generated sewer tree with pumping stations run again and again, a run
// that a failing pipe ends, and an Abort in the middle of a parallel pass,
// after which the next run is the same as an undisturbed one. The same for
// the backward gas pass, on the sewer with air drawn upstream in many pipes.
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GeneratedSewer.h"
#include "PassWriteCheck.h"
#include "RunSupport.h"
#include "base/DateTime.h"
#include "engine/hydraulics/KeptProfiles.h"
#include "engine/quality/BackwardGasPass.h"
#include "PassSnapshot.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "support/ArrayBytes.h"
#include "support/RecordingBuilderUi.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr int kSteps = 6;

// The node names of a link file (its second and third columns).
std::vector<std::string> nodeNames(const std::string& links) {
    std::set<std::string> seen;
    std::vector<std::string> names;
    const auto lines = splitLines(links);
    for (std::size_t k = 2; k < lines.size(); ++k) {
        const auto cells = splitCells(lines[k]);
        if (cells.size() < 3) continue;
        for (const std::string& n : {cells[1], cells[2]})
            if (seen.insert(n).second) names.push_back(n);
    }
    return names;
}

// A generated tree of `pipes` pipes with a diurnal flow and a septic
// wastewater at every node, converted into the project of `p`.
// The input text files of a project, written outside its folder (the
// conversions copy them in).
std::string inputFile(TempDir& inputs, const std::string& name, const std::string& text) {
    writeText(inputs.file(name), text);
    return inputs.file(name);
}

void buildSewer(ProjectRun& p, int pipes) {
    TempDir inputs;
    const std::string links = benchsupport::generatedSewerLinkFile(pipes);
    p.convert("network", inputFile(inputs, "links.txt", links));
    std::string flow = "Node\tAverage" + benchsupport::stepHeader(kSteps) + "\tKind\r\nUnits\tL/s\r\n";
    std::string matter = "Node\tComponent\tUnit\tAverage" + benchsupport::stepHeader(kSteps) + "\r\n";
    std::size_t n = 0;
    for (const std::string& name : nodeNames(links)) {
        const double base = 0.02 + static_cast<double>(n++ % 7) * 0.007;
        flow += name + "\t" + benchsupport::number(base);
        for (int k = 0; k < kSteps; ++k)
            flow += "\t" + benchsupport::number(base * (1.0 + 0.6 * std::sin((4.0 * k - 9) * 3.141592653589793 / 12)));
        flow += "\tResidential\r\n";
        for (const auto& [keyword, unit, value] : {std::tuple{"cod", "g/m3", "600"}, {"so4", "g/m3", "40"}, {"ph", "-", "7.4"}}) {
            matter += name + "\t" + keyword + "\t" + unit + "\t" + value;
            for (int k = 0; k < kSteps; ++k) matter += std::string("\t") + value;
            matter += "\r\n";
        }
    }
    p.convert("flow", inputFile(inputs, "flow.txt", flow), true);
    p.convert("matter", inputFile(inputs, "matter.txt", matter));
}

const std::vector<std::string> kKinds{"water", "gas", "start", "end", "plot", "nodes", "results"};

// The dumps of one "cvtool run" with `threads`, the results without the
// seconds each pipe took (a wall time), and what the run printed.
struct RunTexts {
    std::map<std::string, std::string> dumps;
    std::string err;
    int code = 0;
};

RunTexts runTexts(ProjectRun& p, const char* threads, const std::vector<std::string>& more = {}) {
    std::vector<std::string> options{"--threads", threads};
    options.insert(options.end(), more.begin(), more.end());
    const ToolRun tool = p.run(kKinds, options);
    RunTexts out{{}, tool.err, tool.code};
    for (const std::string& kind : kKinds) out.dumps[kind] = readText(p.dumpFile(kind));
    const Table results = p.dump("results");
    const std::size_t time = results.column("CalcTime");
    std::string kept;
    for (std::size_t r = 0; r < results.size(); ++r)
        for (std::size_t c = 0; c < results.row(r).size(); ++c)
            if (c != time) kept += results.row(r)[c] + (c + 1 < results.row(r).size() ? "\t" : "\n");
    out.dumps["results"] = kept;
    return out;
}

void expectSameDumps(const RunTexts& serial, const RunTexts& parallel, const std::string& what) {
    for (const std::string& kind : kKinds)
        EXPECT_TRUE(parallel.dumps.at(kind) == serial.dumps.at(kind)) << kind << " " << what;
}

TEST(ParallelPass, GivesTheSerialBytesOnAGeneratedSewerTenTimesInARow) {
    ProjectRun p;
    buildSewer(p, 800);
    // The first run computes the hydraulics and writes the cache, which the
    // runs compared read back.
    ASSERT_EQ(p.run().code, 0);
    const RunTexts serial = runTexts(p, "1");
    ASSERT_EQ(serial.code, 0) << serial.err;
    ASSERT_GT(serial.dumps.at("end").size(), 100000u);
    for (int round = 0; round < 10; ++round) {
        const RunTexts parallel = runTexts(p, "8");
        ASSERT_EQ(parallel.code, 0) << parallel.err;
        expectSameDumps(serial, parallel, "in round " + std::to_string(round));
        EXPECT_EQ(parallel.err, serial.err) << "the warnings and phases, in their order";
    }
}

// The hydraulics stage computed afresh on several threads (the backwater
// passes over the steps, the air flows over the pipes) gives the serial
// bytes too: every dump, the cache the run writes, and what the run printed.
// The reference marches every backwater profile of the air flows again; the
// other runs replay the profiles the backwater pass kept: all of them, or
// those a budget of about half their segments held (the rest marched).
TEST(ParallelPass, ComputesTheHydraulicsOfAGeneratedSewerToTheSerialBytes) {
    constexpr int kPipes = 800;
    ProjectRun p;
    buildSewer(p, kPipes);
    const auto fresh = [&](const char* threads, const std::vector<std::string>& more) {
        for (const auto& e : std::filesystem::directory_iterator(p.folder()))
            if (e.path().filename().string().starts_with("p_hydraulics.")) std::filesystem::remove(e.path());
        RunTexts texts = runTexts(p, threads, more);
        texts.dumps["water cache"] = readText(p.folder() + "/p_hydraulics.wHy");
        texts.dumps["gas cache"] = readText(p.folder() + "/p_hydraulics.gHy");
        return texts;
    };
    const RunTexts serial = fresh("1", {"--profile-keep", "0"});
    ASSERT_EQ(serial.code, 0) << serial.err;
    EXPECT_NE(serial.err.find("Calculating backwater"), std::string::npos) << "the hydraulics were computed";
    // The slots of every pipe step, and 8 bytes for 20 of the some 40 segments
    // of a pipe step.
    const std::string half = std::to_string(kPipes * kSteps * (sizeof(engine::KeptProfile) + 20 * sizeof(double)));
    const std::pair<const char*, std::vector<std::string>> runs[] = {
        {"1", {}}, {"8", {}}, {"3", {}}, {"8", {}}, {"1", {"--profile-keep", half}}, {"8", {"--profile-keep", half}}};
    for (const auto& [threads, more] : runs) {
        const RunTexts other = fresh(threads, more);
        ASSERT_EQ(other.code, 0) << other.err;
        const std::string what = std::string(threads) + " threads" + (more.empty() ? "" : ", a budget of " + half);
        for (const auto& [kind, text] : serial.dumps) EXPECT_TRUE(other.dumps.at(kind) == text) << kind << " with " << what;
        EXPECT_EQ(other.err, serial.err) << "the warnings and phases, in their order, with " << what;
    }
}

// The air flows replay the profiles the backwater pass kept instead of
// marching them again: on one thread and on several, each replay is one
// profile fewer marched, and a budget for part of them replays part.
TEST(ParallelPass, TheAirFlowsReplayTheProfilesTheBackwaterPassKept) {
    ProjectRun p;
    buildSewer(p, 200);
    struct Counts {
        std::uint64_t marched = 0, replayed = 0;
    };
    const auto fresh = [&](std::uint32_t threads, bool keep, std::uint64_t budget) {
        for (const auto& e : std::filesystem::directory_iterator(p.folder()))
            if (e.path().filename().string().starts_with("p_hydraulics.")) std::filesystem::remove(e.path());
        RecordingBuilderUi ui;
        EXPECT_EQ(project::openProjectFile(p.project(), ui), project::CommandResult::Done);
        model::RunCount = 1;
        engine::RecordingEngineHost host;
        host.RunStartTime = base::now();
        engine::RunContext context;
        context.parallel.threads = threads;
        context.parallel.keepProfiles = keep;
        context.parallel.keptProfilesBudget = budget;
        EXPECT_TRUE(engine::RunIt(context, host, engine::RunCommandOptions{}));
        return Counts{context.hydraulics.profilesComputed, context.hydraulics.profilesReplayed};
    };
    for (const std::uint32_t threads : {1u, 3u}) {
        const Counts none = fresh(threads, false, 0);
        EXPECT_EQ(none.replayed, 0u);
        const Counts all = fresh(threads, true, 0);
        // Nearly every pipe step of the sewer has backwater; the last pipe's
        // steps are marched (its profile stays in the run's work).
        EXPECT_GT(all.replayed, 200u * kSteps / 2) << threads << " threads";
        EXPECT_EQ(all.marched + all.replayed, none.marched) << threads << " threads";
        const Counts part = fresh(threads, true, 200u * kSteps * (sizeof(engine::KeptProfile) + 10 * sizeof(double)));
        EXPECT_GT(part.replayed, 0u) << threads << " threads";
        EXPECT_LT(part.replayed, all.replayed) << threads << " threads";
        EXPECT_EQ(part.marched + part.replayed, none.marched) << threads << " threads";
    }
}

// A pipe whose pH cannot be solved ends the pass; on several threads pipes
// after it in calculation order (on other branches) have run by then, and
// the run must still end as the serial one does: its message, the pipes
// before it computed, it and every later one as the pass found them.
TEST(ParallelPass, EndsAtAFailingPipeAsTheSerialPassDoes) {
    struct Case {
        const char* pipe;
        int pipes;
    };
    for (const Case& c : {Case{"P40", 1200}, Case{"P900", 1200}}) {
        SCOPED_TRACE(c.pipe);
        ProjectRun p;
        buildSewer(p, c.pipes);
        TempDir inputs;
        std::string dosing = "Pipe\tChemical\tUnit\tAverage" + benchsupport::stepHeader(kSteps) + "\r\n" + c.pipe +
                             "\tbase\tmol/s\t1e300";
        for (int k = 0; k < kSteps; ++k) dosing += "\t1e300";
        p.convert("dosing", inputFile(inputs, "dosing.txt", dosing + "\r\n"));
        ASSERT_EQ(p.run().code, 1);
        const RunTexts serial = runTexts(p, "1");
        ASSERT_NE(serial.err.find(std::string("message: The program terminated at pipe ") + c.pipe + "\n"),
                  std::string::npos)
            << serial.err;
        for (const char* threads : {"8", "3"}) {
            const RunTexts parallel = runTexts(p, threads);
            EXPECT_EQ(parallel.code, serial.code);
            EXPECT_EQ(parallel.err, serial.err);
            expectSameDumps(serial, parallel, std::string("with ") + threads + " threads");
        }
    }
}

// The generated sewer's pumping stations, force mains and junctions write
// of other pipes only within the rows the pass saves for each pipe.
TEST(ParallelPass, EveryPipeOfAGeneratedSewerWritesOnlyTheRowsThePassSavesForIt) {
    ProjectRun p;
    buildSewer(p, 400);
    std::size_t checked = 0;
    const std::vector<std::string> strays = strayPassWrites(p.project(), checked);
    EXPECT_EQ(checked, model::orderedPipeCount);
    EXPECT_GT(checked, 300u);
    EXPECT_TRUE(strays.empty()) << strays.size() << " rows, first: " << (strays.empty() ? "" : strays.front());
}

// ---- Abort in the middle of a parallel pass -----------------------------------------

// Sets Abort at the n-th pending-message point of the process pass.
class AbortingHost : public engine::RecordingEngineHost {
public:
    int abortAt = 0;
    int calls = 0;
    void setMainProgressText(const std::string& text) override {
        RecordingEngineHost::setMainProgressText(text);
        m_processing = text == "Calculating processes";
    }
    void processPendingEvents() override {
        RecordingEngineHost::processPendingEvents();
        if (m_processing && abortAt > 0 && ++calls == abortAt) model::RunAborted = true;
    }

private:
    bool m_processing = false;
};

struct ArrayBytes {
    std::vector<unsigned char> outlet, inlet, corrosion, nodes;
    bool operator==(const ArrayBytes&) const = default;
};

ArrayBytes runInProcess(const std::string& project, std::uint32_t threads, int abortAt, bool& aborted,
                        std::uint64_t availableMemory = 0, std::size_t* pipesTimed = nullptr,
                        std::uint64_t savedBudget = 0, std::uint64_t* savedPeak = nullptr) {
    RecordingBuilderUi ui;
    EXPECT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    model::RunCount = 1;
    AbortingHost host;
    host.abortAt = abortAt;
    host.RunStartTime = base::now();
    engine::RunContext context;
    context.parallel.threads = threads;
    context.parallel.availableMemory = availableMemory;
    context.parallel.savedBytesBudget = savedBudget;
    engine::RunCommandOptions options;
    options.seed = 5;
    engine::RunIt(context, host, options);
    aborted = model::RunAborted;
    model::RunAborted = false;
    if (pipesTimed != nullptr) *pipesTimed = context.parallel.pipeSeconds.size();
    if (savedPeak != nullptr) *savedPeak = context.parallel.savedBytesPeak;
    std::vector<unsigned char> nodes;
    for (const auto& row : model::NodeVaried)
        for (const model::NodeVariedType& v : row) {
            const auto* b = reinterpret_cast<const unsigned char*>(&v.pH);
            nodes.insert(nodes.end(), b, b + sizeof v.pH);
        }
    return {bytesOf(model::VarParEnd), bytesOf(model::VarParCstartPlot), bytesOf(model::StepCorrosionMax), nodes};
}

TEST(ParallelPass, AnAbortedPassLeavesTheNextRunAsAnUndisturbedOne) {
    ProjectRun p;
    buildSewer(p, 3000);
    bool aborted = false;
    runInProcess(p.project(), 1, 0, aborted); // writes the hydraulics cache
    const ArrayBytes reference = runInProcess(p.project(), 8, 0, aborted);
    EXPECT_FALSE(aborted);
    const ArrayBytes stopped = runInProcess(p.project(), 8, 2, aborted);
    EXPECT_TRUE(aborted) << "the pass ended before the host was asked twice";
    EXPECT_FALSE(stopped == reference) << "the aborted pass left pipes uncomputed";
    EXPECT_TRUE(runInProcess(p.project(), 8, 0, aborted) == reference);
    EXPECT_TRUE(runInProcess(p.project(), 1, 0, aborted) == reference);
}

// Without room for the pass's copy of the arrays the run keeps to one thread
// (no pipe timed on a worker) and still gives the bytes of every other run.
TEST(ParallelPass, WithoutMemoryForItsCopyThePassRunsOnOneThread) {
    ProjectRun p;
    buildSewer(p, 600);
    bool aborted = false;
    runInProcess(p.project(), 1, 0, aborted); // writes the hydraulics cache
    std::size_t timed = 0;
    const ArrayBytes parallel = runInProcess(p.project(), 8, 0, aborted, 0, &timed);
    EXPECT_GT(timed, 0u) << "the pass ran on its workers";
    const ArrayBytes tight = runInProcess(p.project(), 8, 0, aborted, 1024, &timed);
    EXPECT_EQ(timed, 0u) << "the pass kept to one thread";
    EXPECT_FALSE(aborted);
    EXPECT_TRUE(tight == parallel);
}

// The saves of the pipes not yet settled stay within their budget: pipes far
// ahead of the lowest one running wait, down to one pipe at a time, and the
// bytes stay those of every other run.
TEST(ParallelPass, KeepsItsSavesWithinTheirBudget) {
    ProjectRun p;
    buildSewer(p, 600);
    bool aborted = false;
    runInProcess(p.project(), 1, 0, aborted); // writes the hydraulics cache
    const ArrayBytes serial = runInProcess(p.project(), 1, 0, aborted);
    std::uint64_t free = 0;
    std::size_t timed = 0;
    EXPECT_TRUE(runInProcess(p.project(), 8, 0, aborted, 0, &timed, 0, &free) == serial);
    ASSERT_GT(free, 0u);
    for (const std::uint64_t budget : {free / 8, std::uint64_t{1}}) {
        SCOPED_TRACE(budget);
        std::uint64_t peak = 0;
        EXPECT_TRUE(runInProcess(p.project(), 8, 0, aborted, 0, &timed, budget, &peak) == serial);
        EXPECT_GT(timed, 0u) << "the pass ran on its workers";
        EXPECT_GT(peak, 0u);
        // The lowest unsettled pipe always runs, whatever it holds.
        EXPECT_LE(peak, std::max(budget, free / 8) + free / 8);
        EXPECT_LT(peak, free);
    }
}


// ---- The backward gas pass on several threads -----------------------------------

namespace backward {

// Air drawn upstream (loaded as the ventilation model's) in every fourth pipe
// of the generated sewer, in steps 0, 2 and 4: hundreds of pipes for the
// backward gas pass, on every branch and at every kind of pipe.
void drawAirUpstream(ProjectRun& p, int pipes) {
    std::vector<ProjectRun::AirFlow> flows;
    for (int i = 1; i < pipes; i += 4)
        for (const std::size_t step : {0u, 2u, 4u}) flows.push_back({"P" + std::to_string(i), step, -0.004});
    p.loadAirFlows(flows);
}

// The run's source water on several threads: a run whose composition takes
// no random numbers computes it pipe by pipe in the passes' workers, a series
// whose composition is drawn keeps the array drawn in order before the pass;
// both give the serial bytes, on 3 and 8 threads.
TEST(ParallelPass, GivesTheSerialBytesWithTheSourceWaterDrawnOrComputedPipeByPipe) {
    ProjectRun p;
    buildSewer(p, 400);
    // Pipes draw air upstream, so the backward gas pass reads the source air too.
    drawAirUpstream(p, 400);
    ASSERT_EQ(p.run().code, 0);
    struct Case {
        const char* what;
        bool drawn;
        std::vector<std::string> options;
    };
    const Case cases[] = {{"a single run", false, {}}, {"a drawn series of two runs", true, {"--runs", "2"}}};
    std::map<bool, RunTexts> serialOf;
    for (const Case& c : cases) {
        p.editParameterFile([&](model::ParSetRecordT& r) {
            // Sulfate (given), nitrate (not given) and the pH (given).
            for (const int k : {171, 169, 204}) {
                auto& e = r.Entries[static_cast<std::size_t>(k)];
                e.Distribution = c.drawn ? "Normal" : "Fixed";
                if (e.StDev <= 0) e.StDev = 0.1 * e.Mean + 0.01;
            }
        });
        const RunTexts serial = runTexts(p, "1", c.options);
        ASSERT_EQ(serial.code, 0) << c.what << ": " << serial.err;
        for (const char* threads : {"3", "8"}) {
            const RunTexts parallel = runTexts(p, threads, c.options);
            ASSERT_EQ(parallel.code, 0) << parallel.err;
            expectSameDumps(serial, parallel, std::string(c.what) + " with " + threads + " threads");
            EXPECT_EQ(parallel.err, serial.err) << c.what;
        }
        serialOf[c.drawn] = serial;
    }
    // The draws reached the water.
    EXPECT_TRUE(serialOf[true].dumps.at("end") != serialOf[false].dumps.at("end"));
}

TEST(ParallelBackwardPass, GivesTheSerialBytesOnASewerWithAirDrawnUpstreamTenTimesInARow) {
    ProjectRun p;
    buildSewer(p, 800);
    drawAirUpstream(p, 800);
    const ToolRun first = p.run();
    ASSERT_EQ(first.code, 0) << first.err;
    const RunTexts serial = runTexts(p, "1");
    ASSERT_EQ(serial.code, 0) << serial.err;
    {
        // The pass has work: the same sewer with its air all downstream has
        // other inlet air.
        ProjectRun plain;
        buildSewer(plain, 800);
        ASSERT_EQ(plain.run().code, 0);
        EXPECT_TRUE(runTexts(plain, "1").dumps.at("plot") != serial.dumps.at("plot"));
    }
    for (int round = 0; round < 11; ++round) {
        const char* threads = round < 10 ? "8" : "3";
        const RunTexts parallel = runTexts(p, threads);
        ASSERT_EQ(parallel.code, 0) << parallel.err;
        expectSameDumps(serial, parallel, std::string("with ") + threads + " threads, round " + std::to_string(round));
        EXPECT_EQ(parallel.err, serial.err);
    }
}

// A process pass that a failing pipe ends goes on with the backward gas pass
// over what it left; on several threads both give the serial bytes.
TEST(ParallelBackwardPass, FollowsAProcessPassEndedByAFailingPipeAsOnOneThread) {
    ProjectRun p;
    buildSewer(p, 1200);
    drawAirUpstream(p, 1200);
    TempDir inputs;
    std::string dosing = "Pipe\tChemical\tUnit\tAverage" + benchsupport::stepHeader(kSteps) + "\r\nP300\tbase\tmol/s\t1e300";
    for (int k = 0; k < kSteps; ++k) dosing += "\t1e300";
    p.convert("dosing", inputFile(inputs, "dosing.txt", dosing + "\r\n"));
    ASSERT_EQ(p.run().code, 1);
    const RunTexts serial = runTexts(p, "1");
    ASSERT_NE(serial.err.find("message: The program terminated at pipe P300\n"), std::string::npos) << serial.err;
    for (const char* threads : {"8", "3"}) {
        const RunTexts parallel = runTexts(p, threads);
        EXPECT_EQ(parallel.code, serial.code);
        EXPECT_EQ(parallel.err, serial.err);
        expectSameDumps(serial, parallel, std::string("with ") + threads + " threads");
    }
}

// The arrays the backward gas pass writes, and what it shows.
struct PassBytes {
    std::vector<unsigned char> outlet, inlet, air, nodes;
    std::vector<std::string> messages;
    double currentTime = 0;
    bool operator==(const PassBytes&) const = default;
};

PassBytes passBytes(const engine::RecordingEngineHost& host) {
    PassBytes b{bytesOf(model::VarParEnd), bytesOf(model::VarParCstartPlot), bytesOf(model::GasHydraulics),
                bytesOf(model::NodeVaried), {}, model::ProjectSetupRecord.CurrentTime};
    for (const auto& m : host.messages()) b.messages.push_back(m.text);
    return b;
}

// A pipe that fails in the backward gas pass (a corrodible wall without
// alkalinity: its corrosion rate has no value) ends the pass there; on 8
// threads, pipes after it on other branches have run by then, and the pass
// must still leave every array and the message as the pass on one thread.
TEST(ParallelBackwardPass, EndsAtAPipeFailingInThePassAsOnOneThread) {
    ProjectRun p;
    buildSewer(p, 800);
    drawAirUpstream(p, 800);
    RecordingBuilderUi ui;
    ASSERT_EQ(project::openProjectFile(p.project(), ui), project::CommandResult::Done);
    model::RunCount = 1;
    engine::RecordingEngineHost host;
    host.RunStartTime = base::now();
    engine::RunContext context;
    engine::RunCommandOptions options;
    options.seed = 5;
    engine::RunIt(context, host, options);
    ASSERT_TRUE(host.messages().empty());
    ASSERT_TRUE(context.flags.BackwardGasPass);

    std::vector<std::uint32_t> flagged;
    for (const std::uint32_t q : context.backwardGas.CalcOrderReversed)
        if (engine::backwardStepsOf(q) > 0 && model::PipeLayout[q].PipeType == "G") flagged.push_back(q);
    ASSERT_GT(flagged.size(), 100u);
    const std::uint32_t failing = flagged[flagged.size() / 3];
    model::PipeLayout[failing].Corrodible = true;
    model::PipeLayout[failing].EqAlk = 0;

    // The run has recomputed the air already, and recomputing it again gives
    // the same: a mark in the inlet air of every pipe step, which a
    // recomputation overwrites, shows which pipes the pass computed.
    for (auto& row : model::VarParCstartPlot.all()) row.pO2g = 0.01;
    const PassSnapshot start(context);
    const auto profile = model::BWsegments;
    const double clock = model::ProjectSetupRecord.CurrentTime;
    const auto pass = [&](std::uint32_t threads) {
        PassSnapshot(start).restore(context);
        model::BWsegments = profile;
        model::ProjectSetupRecord.CurrentTime = clock;
        engine::RunContext run = context;
        run.parallel.threads = threads;
        engine::RecordingEngineHost shown;
        engine::BackwardGasPass(run, shown);
        return passBytes(shown);
    };
    const PassBytes serial = pass(1);
    ASSERT_EQ(serial.messages,
              std::vector<std::string>{"The program terminated at pipe " + model::PipeLayout[failing].PipeName.utf8()});
    // The pipes after it are as the pass found them.
    const auto inletOf = [](std::uint32_t q) { return model::VarParCstartPlot[q][0].pO2g; };
    PassSnapshot(start).restore(context);
    const double laterBefore = inletOf(flagged.back());
    (void)pass(1);
    EXPECT_EQ(inletOf(flagged.back()), laterBefore);
    EXPECT_NE(inletOf(flagged.front()), laterBefore) << "the pipes before it are recomputed";
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(pass(8) == serial) << "round " << round;
        EXPECT_TRUE(pass(3) == serial) << "round " << round;
    }
}

// Abort set while the backward gas pass runs on its workers: the pass on one
// thread does not stop for it, the run records nothing, and the next run is
// the same as an undisturbed one.
TEST(ParallelBackwardPass, AnAbortedRunLeavesTheNextRunAsAnUndisturbedOne) {
    ProjectRun p;
    buildSewer(p, 3000);
    drawAirUpstream(p, 3000);
    bool aborted = false;
    runInProcess(p.project(), 1, 0, aborted); // writes the hydraulics cache
    const ArrayBytes reference = runInProcess(p.project(), 8, 0, aborted);
    EXPECT_FALSE(aborted);
    // Abort at the first chance: it stays set through the backward gas pass.
    const ArrayBytes stopped = runInProcess(p.project(), 8, 1, aborted);
    EXPECT_TRUE(aborted);
    EXPECT_FALSE(stopped == reference);
    EXPECT_TRUE(runInProcess(p.project(), 8, 0, aborted) == reference);
    EXPECT_TRUE(runInProcess(p.project(), 1, 0, aborted) == reference);
}

} // namespace backward

} // namespace
