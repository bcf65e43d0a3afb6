/*
 * Finds the nodes whose leaving pipes' flow shares do not add up to 1, and turns each into a run
 * warning. unbalancedDivisions groups the pipes by upstream node, sums their FlowDivider step by
 * step and records the first step outside the tolerance. unbalancedDivisionWarning formats one
 * record, and warnUnbalancedDivisions passes each record to addRunWarning.
 */
#include "engine/hydraulics/FlowDivisionCheck.h"

#include <algorithm>
#include <cmath>

#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/NetworkArrays.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

// With kShareSumTolerance 1e-4, a sum of 0.99995 passes and a sum of 0.9998 is in error.
bool shareSumInError(double sum) {
    // A sum that is not a number is in error as well.
    return !(sum >= 1.0 - kShareSumTolerance && sum <= 1.0 + kShareSumTolerance);
}

} // namespace

std::vector<UnbalancedDivision> unbalancedDivisions() {
    // Clipping to the shortest of the three keeps PipeLayout and WaterHydraulics indexing in range
    // below.
    const std::size_t P = std::min(pipeCount(), std::min(model::PipeLayout.size(), model::WaterHydraulics.size()));
    const std::size_t T = stepCount();
    const std::size_t N = model::NodeFixed.size();
    // The pipes of every node, in index order.
    std::vector<std::vector<std::uint32_t>> leaving(N);
    for (std::size_t p = 0; p < P; ++p) {
        const std::int32_t node = model::PipeLayout[p].UpNodeIDno;
        // A pipe whose upstream node is negative or past NodeFixed is grouped under no node.
        if (node >= 0 && static_cast<std::size_t>(node) < N)
            leaving[static_cast<std::size_t>(node)].push_back(static_cast<std::uint32_t>(p));
    }
    std::vector<UnbalancedDivision> found;
    for (std::size_t n = 0; n < N; ++n) {
        const auto& pipes = leaving[n];
        if (pipes.empty()) continue;
        for (std::size_t j = 0; j < T; ++j) {
            double sum = 0;
            for (const std::uint32_t p : pipes) {
                const auto row = model::WaterHydraulics[p];
                // A row shorter than the step adds nothing, so that pipe counts as a zero share in
                // that step.
                if (j < row.size()) sum += row[j].FlowDivider;
            }
            if (!shareSumInError(sum)) continue;
            found.push_back({static_cast<std::int32_t>(n), static_cast<std::uint32_t>(j), sum, pipes});
            // Only the first failing step of a node is recorded, and its later steps go unchecked.
            break;
        }
    }
    return found;
}

std::string unbalancedDivisionWarning(const UnbalancedDivision& division, char decimalSeparator) {
    std::string names;
    for (const std::uint32_t p : division.pipes) names += (names.empty() ? "" : ", ") + pipeNameForMessage(p);
    const std::string node = division.node >= 0 && static_cast<std::size_t>(division.node) < model::NodeFixed.size()
                                 ? model::NodeFixed[static_cast<std::size_t>(division.node)].Name.utf8()
                                 : "number " + std::to_string(division.node);
    // The step is printed counted from 1, so step 0 reads "time step 1". The 64-bit cast keeps the
    // largest step from wrapping.
    return "The flow shares of the pipes leaving the node " + node + " (" + names + ") add up to " +
           base::formatFixed(division.sum, 3, decimalSeparator) + " in time step " +
           std::to_string(static_cast<std::uint64_t>(division.step) + 1) +
           ", not to 1: the node's water is divided as given, so the run makes or loses water there.";
}

void warnUnbalancedDivisions() {
    const char separator = base::decimalSeparator();
    for (const UnbalancedDivision& d : unbalancedDivisions()) addRunWarning(unbalancedDivisionWarning(d, separator));
}

} // namespace corvane::engine
