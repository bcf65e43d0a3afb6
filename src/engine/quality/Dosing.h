#pragma once
// Chemicals and tracers dosed at the inlet of a pipe, by the dosing point
// that names the pipe (DosingPoints). A point gives one amount per time step
// for each of its ten series, either flow-proportional (g/m3 of water, the
// base in mol/L, the gas tracer in g/m3 of air) or as a mass flow (g/s, the
// base in mol/s). Both routines also keep the pipe's dosed totals in
// PipeResults: with flow variation the amount dosed from step IniHours on
// (g; mol or equivalents for the base), otherwise the amount per day of the
// step (g/d; eq/d for the base). The totals start again at step 0 of a pipe.
#include <cstdint>

#include "engine/quality/RunContext.h"
#include "model/TableRecords.h"

namespace corvane::engine {

// The dosing point of pipe `pipe`: the first of DosingPoints, in array order,
// that names it; nullptr when none does.
const model::DosingType* dosingPointOf(std::uint32_t pipe);

// Adds the chemicals and the water tracer dosed at the pipe in step `step` to
// the working state (XFeOH2, XFeOH3, SNO3, SO, SH2O2, SOCl, XMgOH2, STracer,
// and the charge terms: the acid of the dosed iron into San, nitrate and base
// into Scat) and keeps the nine water totals. A mass point is applied as the
// flow-proportional point of its amounts divided by the pipe's flow Qw
// (WaterHydraulics), so the two agree exactly. Does nothing to a pipe without
// a dosing point (also when its DosingUpstream is set). Called by the inlet
// mixing only when the pipe's flow and the mixed flow are positive.
void DoseWater(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The tracer gas dosed at the pipe in step `step`: sets the working pTracerg
// to the partial pressure the dose alone gives in the pipe's own air (0
// without a dosing point) and keeps SumDosedTracerG. A flow-proportional
// amount a (g/m3 of air) gives a / MolarTracerg; a mass flow a (g/s) gives
// a x FlowDivider / ((Qg + Vt) x MolarTracerg) with Vt the volume of the
// dosed gas at one atmosphere, and 0 when the pipe carries no air (Qg <= 0).
// A tracer without a positive molar weight gives 0 (its partial pressure is
// not defined); the totals are kept all the same.
void DoseTracerGas(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
