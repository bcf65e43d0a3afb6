/*
 * recordCompletedRun copies the loaded project file and its pipe, node and step counts into
 * LastRunResults, noting whether any step keeps profiles. resultsAvailable compares that record
 * with the loaded project and network, then checks that every result array still holds the
 * recorded rows and steps, so results read as available only after a completed run was recorded.
 */
#include "engine/quality/ResultsCheck.h"

#include "engine/quality/ProfileStorage.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

// An array of rows by steps that holds at least `rows` rows of `steps` entries.
template <class Array>
bool holds(const Array& a, std::size_t rows, std::size_t steps) {
    // With zero rows there is no row to have columns, so only the size counts: 0 rows of 24 steps
    // holds for an empty array.
    return a.size() >= rows && (rows == 0 || a.columns() >= steps);
}

} // namespace

void recordCompletedRun() {
    const auto& r = model::ProjectSetupRecord;
    model::RunResultsRecord rec;
    rec.valid = true;
    rec.projectFile = model::CurrentProjectRecord.ProjectFile.str();
    rec.pipes = r.nPipes;
    rec.nodes = r.nNodes;
    rec.steps = r.nSteps;
    bool profiles = false;
    // Stops at the first step whose profile output is on.
    for (std::uint32_t j = 0; j < r.nSteps && !profiles; ++j) profiles = profileOutputOn(j);
    rec.profilesStored = profiles;
    model::LastRunResults = rec;
}

bool resultsAvailable() {
    const model::RunResultsRecord& rec = model::LastRunResults;
    const auto& r = model::ProjectSetupRecord;
    if (!rec.valid || !model::NetworkLoaded) return false;
    if (rec.projectFile != model::CurrentProjectRecord.ProjectFile.str()) return false;
    // A record with zero steps never counts as results.
    if (rec.pipes != r.nPipes || rec.steps != r.nSteps || rec.nodes > r.nNodes || rec.steps == 0) return false;
    const std::size_t P = rec.pipes, N = rec.nodes, T = rec.steps;
    // GasWater is checked only when the run stored profiles.
    return model::PipeLayout.size() >= P && model::PipeResults.size() >= P && model::NodeFixed.size() >= N &&
           holds(model::WaterHydraulics, P, T) && holds(model::GasHydraulics, P, T) &&
           holds(model::VarParCstart, P, T) && holds(model::VarParCstartPlot, P, T) && holds(model::VarParEnd, P, T) &&
           holds(model::WallShear, P, T) && holds(model::StepCorrosionMax, P, T) &&
           holds(model::StepCorrosionMean, P, T) && holds(model::StepVwMean, P, T) &&
           holds(model::StepVgMean, P, T) && holds(model::StepDepthMean, P, T) && holds(model::NodeVaried, N, T) &&
           (!rec.profilesStored || model::GasWater.size() >= P);
}

} // namespace corvane::engine
