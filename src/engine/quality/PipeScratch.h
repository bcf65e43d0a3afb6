#pragma once
// The part of the run context that one pipe's computation in the process pass
// works in: the water and air state, the temperature constants (SOsat is
// recomputed by the rates and the drop release), the speciation ratios, the
// segment being integrated, the reach clocks, the process rates, the kinetics
// step's own values, the vessels' inflow and the per-step switches and values
// of the backwater profile.
//
// Every pipe of the pass starts from the same scratch: the values the context
// holds when the pass starts (after the preparation of stage 4). A pipe thus
// computes from its own inputs and the model arrays alone, never from what
// the pipe before it in calculation order left in the context, so that pipes
// on separate branches may run side by side, each worker with its own copy.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

struct PipeScratch {
    StateVector state;
    TemperatureValues temperature;
    SpeciationValues speciation;
    SegmentValues segment;
    RunClocks clocks;
    ProcessRates rates;
    KineticsWork kinetics;
    std::array<double, kVesselWaterCount> vesselWaterIn{};
    std::array<double, kVesselAirCount> vesselAirIn{};
    bool WetWellMode = false;
    bool UpNodeHasWater = false;
    bool WetWellCorrodible = false;
    bool FindHydJumps = false;
    bool BWnoGasSpace = false;
    double lastDistanceStep = 0;

    // The scratch as `run` holds it now.
    static PipeScratch capture(const RunContext& run);
    // Puts the scratch back into `run`; every other part of it is left.
    void restore(RunContext& run) const;
};

} // namespace corvane::engine
