#include "engine/quality/RunCommands.h"

#include <algorithm>
#include <chrono>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "engine/hydraulics/Restrictions.h"
#include "engine/quality/RunDriver.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"
#include "project/EditedNetwork.h"
#include "project/ProjectFiles.h"

namespace corvane::engine {

namespace {


double drawEntry(std::string_view key) {
    return model::DrawParameterValue(model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex(key))]);
}

// The node and node-state files read again between the runs of a series.
void reloadNodeFiles(EngineHost& host) {
    model::AllocateNodeVaried();
    if (!project::LoadNodeFixedFile(host, host)) return;
    project::LoadNodeVariedFile(host, host);
}

// The factors of the water balances, set with the run's start.
void setRunFactors(RunContext& run) {
    run.scalars.FactorTwoThirds = 2.0 / 3.0;
    run.scalars.FactorOneThird = 1.0 / 3.0;
}

} // namespace

void startFromFreshContext(RunContext& run) {
    const RunParallelism parallel = run.parallel;
    const bool firstCall = run.flags.StochasticOutputFirstCall;
    run = RunContext{};
    run.parallel = parallel;
    run.flags.StochasticOutputFirstCall = firstCall;
    setRunFactors(run);
}

void InitialiseRun(RunContext& run, std::optional<std::uint64_t> seed) {
    model::StopRun = false;
    if (seed)
        model::seedRandom(*seed);
    else
        model::seedRandomFromClock();
    model::RunAborted = false;
    run.flags.StochasticOutputFirstCall = true;
    model::DxDefault = drawEntry("defaultdx");
    model::kFric = drawEntry("kFric");
    model::CDrag = drawEntry("CDrag");
    setRunFactors(run);
}

std::uint64_t seriesRunSeed(std::uint64_t seed, int run) {
    if (run <= 1) return seed;
    // splitmix64 of the series seed and the run number: streams that neither
    // overlap in practice nor depend on the runs before.
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(run);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::string iterationOutputFileName() {
    return base::joinPath(base::folderOfPath(model::ProjectSetupRecord.NetworkFileName.utf8()), "IterationOutput.txt");
}

bool RunIt(RunContext& run, EngineHost& host, const RunCommandOptions& options) {
    // The inputs of the runs are read and checked on the run's threads.
    struct FileThreads {
        EngineHost& host;
        std::uint32_t before;
        ~FileThreads() { host.fileThreads = before; }
    } fileThreads{host, host.fileThreads};
    host.fileThreads = std::max<std::uint32_t>(1, run.parallel.threads);
    // The rows of a stochastic series are collected and written whole when the
    // series ends, however it ends.
    std::string iterationText;
    const bool iterationOutput = options.writeIterationOutput;
    // An edited structure has no calculation order and no converted inputs
    // that match it: every run refuses, changing nothing.
    if (model::structureEdited()) {
        host.error(model::kStructureEditedMessage);
        model::RunAborted = true; // a series stops with it
        return false;
    }
    // Edited pipe values run as the export of the network would convert:
    // what the conversion derives from the pipes is derived afresh.
    if (model::NetworkLoaded && model::EditState == model::NetworkEditState::Values) {
        if (auto refusal = project::rederiveEditedNetwork()) {
            host.error(*refusal);
            model::RunAborted = true;
            return false;
        }
    }

    // A series drawn from the clock still gets one series seed, so that every
    // run's stream follows from it as in a seeded series.
    const std::uint64_t seriesSeed =
        options.seed ? *options.seed
                     : static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // The series' draws start as in a fresh process: no run number left by
    // an earlier command decides whether InitialiseRun draws or takes means.
    model::RunNumber = 0;
    InitialiseRun(run, seriesSeed);
    // The loaders below replace inputs the last results were computed from.
    model::clearLastRunResults();

    if (!model::NetworkLoaded && !project::Loadconvertednetwork(host, host)) return false;
    // A loop is told before the inputs of a run that cannot be made are loaded.
    if (const std::string refusal = circularFlowRefusal(); !refusal.empty()) {
        host.error(refusal);
        model::RunAborted = true; // a series stops with it
        return false;
    }
    project::Loadconvertedflow(host, host);
    if (model::RunAborted) return false;
    project::LoadConvertedDosing(host);
    SetDefaultRestrictions();
    project::LoadNodeFixedFile(host, host);
    if (model::RunAborted) return false;
    project::LoadNodeVariedFile(host, host);
    if (model::RunAborted) return false;
    project::LoadGasFlowFile(host);
    project::LoadPipeMaterialFile(host);
    project::LoadConvertedSpecialNodes(host);

    model::rebuildNodeNameList();
    if (model::RunCount == 1) host.setPhaseText("Calculating pipes");
    host.processPendingEvents();
    if (model::FlowLoaded) model::ResetCstartFlags();

    const int first = std::max(1, options.firstRun);
    const int step = std::max(1, options.runStep);
    for (int j = first; j <= model::RunCount; j = j > model::RunCount - step ? model::RunCount + 1 : j + step) {
        host.clearResultLayers();
        if (j > first) {
            // Every run starts from the converted inputs, not from what the
            // run before it left, with the start flags cleared after the
            // reload as for the first run (the stored start states hold the
            // flags of the run that wrote them).
            project::Loadconvertedflow(host, host);
            if (model::FlowLoaded) model::ResetCstartFlags();
            project::LoadConvertedDosing(host);
            SetDefaultRestrictions();
            reloadNodeFiles(host);
            if (model::RunAborted) break;
        }
        model::RunNumber = static_cast<std::uint32_t>(j);
        if (j > 1) model::seedRandom(seriesRunSeed(seriesSeed, j));
        startFromFreshContext(run);
        PrepareRun(host);
        if (model::ProjectSetupRecord.nPipes == 0 || model::RunAborted) break;
        CalculateNetwork(run, host);
        if (options.afterRun && !model::RunAborted) options.afterRun(j);
        if (model::ProjectSetupRecord.FlowVariation) {
            if (options.writeFlowVariationOutput) options.writeFlowVariationOutput(j);
        } else if (iterationOutput && options.writeStochasticOutput) {
            options.writeStochasticOutput(j, iterationText);
        }
        host.processPendingEvents();
        if (model::StopRun) break;
    }

    if (iterationOutput) {
        try {
            base::writeFileAtomic(iterationOutputFileName(), iterationText);
        } catch (const base::FileError& e) {
            host.error(e.what());
            return false;
        }
    }
    host.setPhaseText("");
    host.enableResultCommands();
    return true;
}

} // namespace corvane::engine
