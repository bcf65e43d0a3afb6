/*
 * Checks that the global model arrays the hydraulic passes index hold a row for every pipe and,
 * for the per-step arrays, at least nSteps + 1 columns. It throws std::length_error naming the
 * first array that falls short, so the loops afterwards can index without bounds checks.
 */
#include "engine/hydraulics/NetworkArrays.h"

#include <stdexcept>
#include <string>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

template <class A>
void requireRows(const A& array, const char* name, std::size_t rows, std::size_t columns) {
    // Columns are checked only when rows are required, so with zero pipes an empty array passes.
    if (array.size() < rows || (rows > 0 && array.columns() < columns))
        throw std::length_error(std::string("hydraulics: ") + name + " does not hold every pipe and time step");
}

} // namespace

std::size_t pipeCount() { return model::ProjectSetupRecord.nPipes; }
std::size_t stepCount() { return model::ProjectSetupRecord.nSteps; }

void requireNetworkArrays(bool withResults) {
    const std::size_t P = pipeCount();
    // The extra column holds the end entry of each outlet series at index nSteps.
    const std::size_t columns = stepCount() + 1;
    if (model::PipeLayout.size() < P) throw std::length_error("hydraulics: PipeLayout does not hold every pipe");
    if (withResults && model::PipeResults.size() < P)
        throw std::length_error("hydraulics: PipeResults does not hold every pipe");
    requireRows(model::WaterHydraulics, "WaterHydraulics", P, columns);
    requireRows(model::GasHydraulics, "GasHydraulics", P, columns);
    requireRows(model::PipeFlowPar, "PipeFlowPar", P, columns);
    requireRows(model::VarParCstart, "VarParCstart", P, columns);
    requireRows(model::VarParEnd, "VarParEnd", P, columns);
    requireRows(model::runInflow, "runInflow", P, columns);
}

} // namespace corvane::engine
