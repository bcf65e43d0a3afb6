#pragma once
// The run driver: one complete simulation run of the project in memory, in six
// stages - the flow dividers; the parameters of the run; the hydraulics,
// backwater and air flows of the whole network (or their reuse from the
// hydraulics cache); the preparation of the process pass; the process pass
// over every pipe in calculation order and every time step, reach by reach;
// and the backward gas pass for the pipe steps whose air flows upstream.
#include <string>
#include <vector>

#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Expects the network, flows, dosing, node files and materials loaded,
// InitialiseRun and PrepareRun done for this run, and host.RunStartTime set
// by the caller (for the elapsed-time label). Leaves the results in the
// model arrays. A failure inside the process pass ends that pass with the
// termination message; the backward gas pass still runs. Errors of the
// earlier stages (a cache or project file that cannot be written) are thrown.
void CalculateNetwork(RunContext& run, EngineHost& host);

// The elapsed-time text of the main window: "Time passed: " and `seconds`
// with one decimal at no more than 8 significant digits.
std::string timePassedText(double seconds);

// The pH spike rule of a reach: the first entry q from 4 to count - 1 of the
// pH history that differs by more than 0.1 from both neighbours; -1 when none.
int firstPhSpike(const std::vector<double>& history, int count);

} // namespace corvane::engine
