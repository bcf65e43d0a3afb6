#pragma once
// The backwater pass: water levels carried through the network from the
// outlets upstream. Every pipe is handled after all pipes downstream of it
// (the calculation order reversed); per time step its downstream level
// (h0_Dw) comes from the pipe downstream of it, a free outfall, a pressure
// main, stored water at the node or a restriction, and its upstream level
// (h0_Up) from the backwater profile (gravity pipes, chambers) or the friction
// head (pressure mains, pipes flowing full).
#include <cstdint>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// The pass, for i from the last ordered slot of CalcOrder down to 0, pipe p,
// every step s < T:
// 1. BWsegments emptied.
// 2. An outlet (IsEndPipe) that is no pressure main: with Slope > 0 both
//    levels at the normal depth above the inverts; otherwise h0_Dw := DwZ +
//    the critical depth and h0_Up := the backwater profile.
// 3. A pressure main or a pipe flowing full: h0_Dw := DwZ + Di, h0_Up :=
//    h0_Dw + Length Sf with Sf = (Vw / (M R^(2/3)))^2, R = Aw / PeriW, M =
//    25.6 / k_wet^(1/6) (Sf = 0 without area), VolWater := Length Aw.
// 4. A gravity pipe or chamber that is no outlet: per step the governing
//    downstream pipe, the one of DwStrPipes with the lowest upstream level
//    (the first in list order on ties).
// 5. From the governing pipe dn: dn a pressure main: p at its normal depth
//    when that is below Di, else full from DwZ + Di with the friction slope of
//    FullPipeFrictionSlope; dn a gravity pipe or chamber: h0_Dw := dn's
//    upstream level when that (plus dn's sediment) lies above DwZ + p's
//    sediment + half the critical depth, else DwZ + the critical depth; dn a
//    pressure main: DwZ + the critical depth (a chamber: + y_n); then a node
//    holding water (Vwat > 0) above that level raises it to its Zwater.
// 6. Gravity pipes and chambers: a weir (RestrictionListMode2) sets h0_Dw :=
//    DwZ + delta_h0_dw[s]; with `withRestrictions` a mode-1 restriction sets
//    h0_Dw := h0_dwOriginal[s] + delta_h0_dw[s]; then h0_Up := the backwater
//    profile (a chamber: h0_Up := h0_Dw); with `withRestrictions` a pipe listed
//    in a row of UpstreamPipeLists gets RestrictionAffected := VolWater > 1.05
//    VwaterUnrestricted; AirBlock := some segment of the profile has no gas
//    area, surface width or gas perimeter, in a step with water (a dry pipe's
//    still-water profile blocks no air).
// The profiles of the pass run on each step's own clock: StepTime
// (ProjectSetupRecord.CurrentTime) := s x the step length before each, so the
// outlet times they write are the step's; StepTime is restored at the end.
// Single runs of 100 pipes or more show their progress; the pending window
// messages run after every pipe (work.progress).
// Requires the per-pipe-and-step arrays (NetworkArrays.h); NodeVaried is read
// where it holds the node and step.
// Each step of the pass reads and writes only that step's rows, so with
// work.sideBySide the steps run side by side, each through every pipe in the
// pass's order on a work of its own (its profile, clock, critical-depth memo
// and governing pipes). The run's warnings are entered afterwards in the order
// of the pass on one thread (pipe by pipe, within a pipe the parts above in
// their order, within a part step by step), and the work ends with the
// profile the pass on one thread leaves in it (that of the last pipe's last
// step with a profile, or none); the runner keeps the window live.
void CalculateBackwater(HydraulicsWork& work, bool withRestrictions);

// The friction slope of the pipe flowing full at its velocity Vw: R the
// hydraulic radius of the full section (the section's own area over its
// perimeter, fullSection in Sections.h, D / 4 for a circle), Re = Vw R /
// 1.3e-6, the logarithmic friction factor x iterated to 1e-7, Sf = x^2 Vw^2 /
// (19.604 R); 0 without velocity or section.
double FullPipeFrictionSlope(std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
