#pragma once
// The water hydraulics of one pipe in one time step whose inflow Qw is known
// (WaterHydraulics[pipe][step].Qw): the steady cross-section of the flow
// (wetted area, surface width, wetted perimeter, normal depth), its velocity and
// residence time, and the free area and perimeter of the gas space above it.
//
// A gravity pipe flowing partly full gets its normal depth by a fixed-point
// iteration on the velocity; a pressure main, and any pipe whose flow reaches
// its full-flow capacity, flows full (y_n = kFullSectionDepth); a chamber has a
// fixed water depth; a gravity pipe without full-flow capacity is handed to the
// backwater profile.
//
// Every routine takes the run's hydraulics working state and the pipe and step
// indexes (which must lie inside the model arrays; std::out_of_range
// otherwise), reads PipeLayout, PipeShapes, PipeSedShapes and the parameter
// working values, and writes only the fields it computes of
// WaterHydraulics[pipe][step] and GasHydraulics[pipe][step].
//
// Iterations are bounded (IterationBounds.h); a bound reached keeps the last
// iterate and adds a run warning. An input that makes the arithmetic fail (a
// roughness of 0, a slope that is not positive in a normal-depth routine)
// leaves the failure flags raised for the caller's check, and the loops stop
// at the first value that is not a number.
#include <cstdint>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// Dispatch by pipe kind, four tests made in turn:
// 1. a gravity pipe with 0 < Qw < Qfull: GravityPipeHydraulics;
// 2. a gravity pipe with Qfull = 0: h0_Dw := DwZ, y_n := kFullSectionDepth and
//    the backwater profile of the pipe and step;
// 3. a pressure main, or Qw >= Qfull > 0 (any kind): FullPipeHydraulics;
// 4. a chamber: ChamberHydraulics (after 3 for a chamber at capacity, whose
//    full-pipe residence time and zero gas flow then stay).
void PipeHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// A gravity pipe below its capacity: the normal-depth routine of its section
// (a sediment depth above 0 selects the sediment table, whatever the shape; a
// negative sediment depth counts as none), then Vw := Qw / Aw and
// ResidenceTimeW := Length / Vw (each 0 when its divisor is not positive).
void GravityPipeHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// A section flowing full: the section's own full area and perimeter (the
// circle of Di, the rectangle or trapezoid of Width and Height, a custom
// table's top cut; the sediment table's top cut when there is sediment),
// Vw := Qw / Aw, y_n := kFullSectionDepth, no surface width, gas area, gas flow
// or gas velocity, ResidenceTimeW := Length / Vw (0 without velocity).
void FullPipeHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// A chamber: depth Chamber_y when loaded, else DefaultChamberWaterDepth;
// rectangle of Width and Height; Vw := Qw / Aw (0 without area). The residence
// time is not set.
void ChamberHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// The normal-depth routines. Each solves for the velocity c at which its
// section carries Qw at uniform flow, from c = Vwfull sqrt(Qw / Qfull): below
// the routine's low-flow share of Qfull by the Strickler law
// 25.6 / k^(1/6) R^0.6667 S^0.5, above it by the logarithmic friction law
// relaxed by half. The stored geometry is the one of the last pass, computed
// from the velocity that pass started with.
//                        low-flow share   friction / velocity tolerance
//   NormalDepthCirc      1e-4             1e-5 / 1e-5
//   NormalDepthRect      0.02             1e-5 / 1e-5
//   NormalDepthTrapez    0.02             1e-4 / 1e-4   (starts from the y_n the record holds)
//   NormalDepthShape     0.02             1e-5 / 1e-5   (a missing table: NormalDepthCirc)
//   NormalDepthSedShape  0.02             1e-5 / 1e-5   (ends after 101 passes; a missing
//                                                         table: the routine of the shape)
// The table routines cap the demanded area at 90 % of the full section, and a
// demanded area not above the first cut's gives depth 0.
void NormalDepthCirc(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);
void NormalDepthRect(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);
void NormalDepthTrapez(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);
void NormalDepthShape(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);
void NormalDepthSedShape(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// A pipe without water: the gas record's Ag and PeriC become the whole section
// (sediment not considered; an empty shape name is circular); a pressure main
// has none (Ag, PeriC, PeriCMean := 0). The water fields are left alone.
void GasSpaceGeometry(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
