#pragma once
// The entry to a simulation: the run command (RunIt), which loads every input
// a run needs and executes one run or a series of runs of the driver, and
// InitialiseRun, which resets the stop flags, seeds the random generator and
// draws the run scalars.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// What a caller adds to a run command.
struct RunCommandOptions {
    // The seed of the random generator; none seeds it from the clock.
    std::optional<std::uint64_t> seed;
    // The first run of the series that is computed (runs before it are left
    // out); run j draws from its own stream, so run j alone equals run j of
    // the whole series.
    int firstRun = 1;
    // The runs computed are firstRun, firstRun + runStep, ... up to RunCount
    // (the others are left out, for other processes of a series to compute).
    int runStep = 1;
    // Called after every run that ended without RunAborted, with the run's
    // results in the model arrays (a run cut short gives no output).
    std::function<void(int run)> afterRun;
    // The stochastic output of every run goes to "IterationOutput.txt" in the
    // folder of the network text file (set by the stochastic-run window).
    bool writeIterationOutput = false;
    // The per-run output rows of the scenario windows: the flow-variation
    // output after each run of a flow-variation project (the run number, from
    // 1), and the stochastic row of a steady run into the open iteration file.
    std::function<void(int run)> writeFlowVariationOutput;
    std::function<void(int run, std::string& iterationText)> writeStochasticOutput;
};

// StopRun := false; the random generator seeded (from `seed`, or the clock);
// RunAborted := false; the stochastic output starts anew; DxDefault, kFric and
// CDrag drawn; the factors 2/3 and 1/3 set.
void InitialiseRun(RunContext& run, std::optional<std::uint64_t> seed = std::nullopt);

// The working state a run starts from: that of a fresh process (the
// threads of the process pass and the series' output flag kept, the factors
// of InitialiseRun set), so that nothing a run computed reaches the next run
// of a series and run j alone equals run j of the series.
void startFromFreshContext(RunContext& run);

// The run command: RunCount runs (set by the caller) of the driver on the
// loaded project. Returns false when a loader stopped it (RunAborted set, no
// run done) or when "IterationOutput.txt" could not be written.
bool RunIt(RunContext& run, EngineHost& host, const RunCommandOptions& options = {});

// The seed of run j's generator in a series seeded with `seed`: run 1 keeps
// the series' own stream, every later run a stream of its own.
std::uint64_t seriesRunSeed(std::uint64_t seed, int run);

// The name of the iteration-output file of the project.
std::string iterationOutputFileName();

} // namespace corvane::engine
