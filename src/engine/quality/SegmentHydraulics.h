#pragma once
// The inputs of the kinetics step for one reach segment: the segment's
// geometry and time steps, the transfer coefficients of the seven gases, the
// mass transfer of the sewer air to the wall, the corrosion efficiency, and
// the multipliers of the biofilm's sulfide and methane formation by pipe kind.
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Sets the segment values of run.segment (SegDt, SegDtGas, SegVw,
// SegVg, SegAwPerAg, WallAreaPerVolume, SegGasWallPerArea, KLaO2; SegAg only
// for a flow-restricted step) for reach `segment` of `pipe` in `step`, from
// the pipe's hydraulics of the step or, when the pipe has backwater in it,
// from that segment of BWsegments (the profile last computed, which the
// caller has computed for this pipe and step; a segment outside it throws
// std::out_of_range). A flow-restricted step takes the air values as means
// over all backwater segments, none when the backwater reaches the crown
// anywhere, and a water step of one second. WallAreaPerVolume is capped at
// 500 1/m.
void SegmentHydraulics(RunContext& run, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment);

// Sets the transfer coefficients of hydrogen sulfide, methane, methyl
// mercaptan, carbon dioxide, ammonia and the tracer from KLaO2 by the
// two-film rule (all 0 when KLaO2 is not above 0; the tracer's also when its
// Henry constant is not above 0). Call it after SegmentHydraulics.
void TransferCoefficients(RunContext& run);

// The transfer coefficients of the six other gases derived from an oxygen
// coefficient `klaO2` (1/d) by the two-film rule, the liquid film and the gas
// film in series with the gas-side coefficient of oxygen taken as 10 klaO2,
// each gas by its diffusivity ratios to oxygen and its Henry constant; the
// tracer's only when its Henry constant is above 0 (else 0).
struct GasTransferCoefficients {
    double CH4 = 0, H2S = 0, MM = 0, CO2 = 0, NH3 = 0, Tracer = 0;
};
GasTransferCoefficients gasTransferFromOxygen(double klaO2, const TemperatureValues& t);

// The mass-transfer factor of the air space to the wall: c x Re^mConcH2Suptake
// with Re = v (4/p) / 1.5e-5, raised to 1000 when below it; 0 when the
// perimeter per area p is not above 0.
double WallTransferFactor(double velocity, double perimeterPerArea, double constant);

// The corrosion efficiency at the hydrogen sulfide uptake rate `uptakeRate`:
// a e^(-b t) + c e^(-d t) + e with t = uptakeRate / 24, never above 1; the
// parameter set's override value instead when its override is on.
double CorrosionAgeFactor(double uptakeRate);

// The multipliers of biofilm sulfide and methane formation, by pipe kind.
// Shear factor z + (1 - z) tau / (K + tau) (1 when K + tau is not above 0);
// for sulfide, the pipe's own kH2S over the parameter kH2S when the pipe has
// one; a sediment factor when the pipe's sediment is deeper than the depth
// parameter. The shear, depth and increase parameters are the stored values
// of entries 44 to 55 (never drawn).
//
// Gravity pipe: tau and the wetted perimeter of backwater segment `segment`
// when the pipe has backwater in the step (BWsegments), else the pipe's wall
// shear and wetted perimeter of the step.
double SulfideFactorGravity(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment);
double MethaneFactorGravity(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment);
// Gravity pipe in a flow-restricted step.
double SulfideFactorRestricted(std::uint32_t pipe);
double MethaneFactorRestricted();
// Force main: the wall shear and the wetted perimeter of the step.
double SulfideFactorForceMain(std::uint32_t pipe, std::uint32_t step);
double MethaneFactorForceMain(std::uint32_t pipe, std::uint32_t step);
// Chamber.
double SulfideFactorChamber(std::uint32_t pipe);
double MethaneFactorChamber();

// The two formation factors of a pipe step by the pipe's kind: a gravity
// pipe those of its reach at the inlet (segment 0), or the restricted ones in
// a flow-restricted step; a force main, a chamber their own. Any other kind
// keeps the factors of the pipe before.
void SetFormationFactors(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
