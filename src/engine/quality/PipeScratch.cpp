/*
 * Copies the part of the run context that one pipe's process-pass computation works in into a
 * PipeScratch and back again. The scratch is captured once when the pass starts and restored into
 * a worker's context before a pipe runs, so each pipe starts from the same values rather than from
 * what the previous pipe left behind.
 */
#include "engine/quality/PipeScratch.h"

namespace corvane::engine {

// Each field is copied one by one. A field added to PipeScratch must be copied here and in
// restore, or pipes would see the previous pipe's value.
PipeScratch PipeScratch::capture(const RunContext& run) {
    PipeScratch s;
    s.state = run.state;
    s.temperature = run.temperature;
    s.speciation = run.speciation;
    s.segment = run.segment;
    s.clocks = run.clocks;
    s.rates = run.rates;
    s.kinetics = run.kinetics;
    s.vesselWaterIn = run.vessel.waterIn;
    s.vesselAirIn = run.vessel.airIn;
    s.WetWellMode = run.flags.WetWellMode;
    s.UpNodeHasWater = run.flags.UpNodeHasWater;
    s.WetWellCorrodible = run.flags.WetWellCorrodible;
    s.FindHydJumps = run.hydraulics.FindHydJumps;
    s.BWnoGasSpace = run.hydraulics.BWnoGasSpace;
    s.lastDistanceStep = run.hydraulics.lastDistanceStep;
    return s;
}

// Only these fields are overwritten. The rest of run, including other members of run.flags and
// run.hydraulics, keeps its current values.
void PipeScratch::restore(RunContext& run) const {
    run.state = state;
    run.temperature = temperature;
    run.speciation = speciation;
    run.segment = segment;
    run.clocks = clocks;
    run.rates = rates;
    run.kinetics = kinetics;
    run.vessel.waterIn = vesselWaterIn;
    run.vessel.airIn = vesselAirIn;
    run.flags.WetWellMode = WetWellMode;
    run.flags.UpNodeHasWater = UpNodeHasWater;
    run.flags.WetWellCorrodible = WetWellCorrodible;
    run.hydraulics.FindHydJumps = FindHydJumps;
    run.hydraulics.BWnoGasSpace = BWnoGasSpace;
    run.hydraulics.lastDistanceStep = lastDistanceStep;
}

} // namespace corvane::engine
