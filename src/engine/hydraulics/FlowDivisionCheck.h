#pragma once
// The shares in which the water arriving at a node is divided among the pipes
// leaving it. The water pass gives every pipe its share of the node's water as
// the inputs set it, so shares that do not add up to 1 make or lose water at
// the node; a run says so once per node in its warnings.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::engine {

// The tolerance of a sum of shares around 1, the same as the check of the
// flow-division window.
inline constexpr double kShareSumTolerance = 1e-4;

// A node whose leaving pipes' shares of one step do not add up to 1.
struct UnbalancedDivision {
    std::int32_t node = -1;
    std::uint32_t step = 0;            // the first step in error, counted from 0
    double sum = 0;                    // the sum of the shares in that step
    std::vector<std::uint32_t> pipes;  // the pipes leaving the node, in index order
};

// Every node whose pipes' run shares (WaterHydraulics FlowDivider, steps 0 to
// nSteps - 1) add up to less than 1 - tolerance or more than 1 + tolerance in
// some step, in node order, with its first such step. Pipes without an
// upstream node are left out.
std::vector<UnbalancedDivision> unbalancedDivisions();

// The warning of one such node, e.g. "The flow shares of the pipes leaving the
// node N2 (P2, P3, P4) add up to 2.333 in time step 1, not to 1: the node's
// water is divided as given, so the run makes or loses water there."
std::string unbalancedDivisionWarning(const UnbalancedDivision& division, char decimalSeparator);

// Puts the warning of every node unbalancedDivisions() finds into the run's
// warnings (once each, however often a run calls it).
void warnUnbalancedDivisions();

} // namespace corvane::engine
