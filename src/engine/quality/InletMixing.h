#pragma once
// The water that enters a pipe in one time step: its own inflow at the
// upstream node mixed with what arrives from the pipes upstream, with the
// chemicals dosed at the pipe.
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Forms the water entering pipe `pipe` in step `step` as concentrations in
// the working state: the 30 water components, the four molar totals, Scat and
// San, and SH2Sw from SH2Sdisw and the last HSToH2SRatio.
//
// The loads: the own inflow of the run (runInflow, the flow factor applied)
// times the concentrations of the run's source water (runSource), plus, for every upstream pipe
// that carries water in some step, its outlet series read at StepTime
// (ProjectSetupRecord.CurrentTime) times its flow and this pipe's flow
// divider. Without flow variation, or before the first water of the upstream
// pipe arrives, its entry 0 with the divider of step 0; otherwise the value
// on the straight line between the two entries whose arrival times enclose
// StepTime, with the divider of the step whose index is the earlier entry's
// (of the two entries only one carrying water: that one's concentrations).
//
// With hydraulic flow and mixed flow both positive the loads are divided by
// the mixed flow, the 34 components other than Scat and San are kept at 0 or
// above, and the dosing of the pipe is added (DoseWater). Otherwise the water
// is the source-water default (the stored values of defaultSF ...), Scat =
// San = 0, and nothing is dosed. A pipe whose long kind text is exactly
// "treatment" then passes treated water: 2 g O2/m3, no other water component
// and no SH2Sw, the totals and charge terms kept. Finally the 30 water
// components and HnCO2tot are recorded on the upstream node for the step.
void InletMixing(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
