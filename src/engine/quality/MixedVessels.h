#pragma once
// Completely mixed vessels: a chamber link, the wet well of a node with a
// volume, and a gravity pipe held back by a restriction or weir. Each holds
// one mixed water volume with a mixed air space above it. A vessel repeats a
// pass of exchange with its inflow followed by the kinetics step:
//   C := (C (V - Out) + Cin In) / V
// for every exchanged water component (V the water volume, In and Out the
// volumes exchanged per pass) and likewise for the air, so that the content
// approaches what that inflow would give in steady state.
#include <array>
#include <cstdint>

#include "engine/quality/RunContext.h"
#include "model/PipeRecords.h"
#include "model/RunRecords.h"

namespace corvane::engine {

// One exchanged water component: the working value, its field in the outlet
// series, and its field in the node record (nullptr: the node keeps none).
struct VesselComponent {
    double StateVector::*state;
    double model::VarParEndType::*outlet;
    double model::NodeVariedType::*node;
};

#define CORVANE_VESSEL(name, node) \
    VesselComponent { &StateVector::name, &model::VarParEndType::name, node }
#define CORVANE_VESSEL_NODE(name) CORVANE_VESSEL(name, &model::NodeVariedType::name)

// The exchanged water components, in this order (the pH and SurfaceCorrosion
// are not exchanged); the air exchanges the seven gases of fields::kGases.
inline constexpr std::array<VesselComponent, kVesselWaterCount> kVesselWater = {
    CORVANE_VESSEL_NODE(SF),       CORVANE_VESSEL_NODE(SA),     CORVANE_VESSEL_NODE(SMM),
    CORVANE_VESSEL_NODE(SH2),      CORVANE_VESSEL_NODE(SCH4),   CORVANE_VESSEL_NODE(SO),
    CORVANE_VESSEL_NODE(SNO3),     CORVANE_VESSEL_NODE(SNO2),   CORVANE_VESSEL_NODE(SSO4),
    CORVANE_VESSEL_NODE(SH2Sdisw), CORVANE_VESSEL(SH2Sw, nullptr), CORVANE_VESSEL_NODE(SH2O2),
    CORVANE_VESSEL_NODE(SOCl),     CORVANE_VESSEL_NODE(SMg),    CORVANE_VESSEL_NODE(STracer),
    CORVANE_VESSEL_NODE(XHw),      CORVANE_VESSEL_NODE(XHsulf), CORVANE_VESSEL_NODE(XHferm),
    CORVANE_VESSEL_NODE(XMA),      CORVANE_VESSEL_NODE(XMH),    CORVANE_VESSEL_NODE(XSf),
    CORVANE_VESSEL_NODE(XSm),      CORVANE_VESSEL_NODE(XSs),    CORVANE_VESSEL_NODE(XSi),
    CORVANE_VESSEL_NODE(XFeS),     CORVANE_VESSEL_NODE(XS0),    CORVANE_VESSEL_NODE(XFeOH3),
    CORVANE_VESSEL_NODE(XFePO4),   CORVANE_VESSEL_NODE(XFeOH2), CORVANE_VESSEL_NODE(XFeLost),
    CORVANE_VESSEL_NODE(XMgOH2),   CORVANE_VESSEL_NODE(HnCO2tot), CORVANE_VESSEL(HnNH3tot, nullptr),
    CORVANE_VESSEL(HnAmitot, nullptr), CORVANE_VESSEL(HnPO4tot, nullptr), CORVANE_VESSEL(San, nullptr),
    CORVANE_VESSEL(Scat, nullptr),
};

#undef CORVANE_VESSEL_NODE
#undef CORVANE_VESSEL

// Every vessel loop also ends after this many passes. The loops end by their
// simulated time long before it (a chamber after at most 5001 passes, a wet
// well after ten days of steps); only a step length so small that adding it
// no longer advances the clock would reach it.
inline constexpr long kMaxVesselPasses = 10'000'000;

// The simulated time of a chamber is at most this many of its step lengths.
inline constexpr double kMaxChamberSteps = 5000.0;
// The simulated time of a wet well, s (ten days).
inline constexpr double kMaxWetWellSeconds = 864000.0;

// Chamber link `pipe` in step `step` (called for a link of kind 'C' with
// water flow, as the only pass of its reach loop, after SegmentHydraulics and
// TransferCoefficients of the link). On entry run.state holds the chamber's
// inflow, on return its outflow.
//
// The inflow copy takes the working state. SegDt := SegDtGas := the link's
// step length (PipeFlowPar dt, the setting dtChamber); Vw = Aw x Length,
// Vg = Ag x Length; SegVg := Qg / Ag (0 without an air space, a chamber full
// to the crown); In = Out = Qw x dt for the water and Qg x dt for the air;
// KLaO2 := Chamber_KLa when loaded, else the stored DefaultChamberKLa (the
// other transfer coefficients stay). Passes of exchange (the air only with
// Vg > 0), ProcessStep and SolvePH until five residence times 5 Vw / Qw, at
// most kMaxChamberSteps step lengths, have passed: Trunc(tEnd / dt) + 1
// passes. A chamber without water volume or flow, or with a step length of
// 0, passes its inflow through unchanged.
void ChamberProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The wet well at node `node`, the upstream node of pipe `pipe`, in step
// `step` (called when the node's Vtot > 0, after the pipe's inlet mixing,
// pH, speciation and inlet air, with the formation factors set to the
// chamber corrections, before its inlet state is stored). On return the
// working state is the water leaving the well.
//
// The inflow copy takes the water, HnCO2tot and the air of the node's record
// of the step, and the other totals, Scat, San and SH2Sw from the working
// state. Vw = Vwat, Vg = Vtot - Vwat; the plan area A is pi/4 width^2
// (NodeShape other than 1) or width x length (1), the height Vtot / A; the
// wall areas of the water and of the air are A plus the side wall up to
// their share of the height. SegDt = SegDtGas = dtChamber; SegQg = the larger
// of QgToNode and QgFrNode; SegVg = SegQg / A x AirTurbIncNodesChambers;
// SegAg = A with an air space, else 0; WallAreaPerVolume,
// SegGasWallPerArea, SegAwPerAg from the areas and volumes. Per pass the
// water In = (QwToNode + QwIntake) dt and Out = QwFrNode dt; the air
// In = Out = (QgToNode + QgIntake) dt with an intake, else QgToNode dt.
// Without water inflow (In not above 0), or without a plan area or volume, nothing
// more is done: the state and the node's record stay as they are.
//
// Otherwise KLaO2 := NodeKLa, TransferCoefficients, and in wet-well mode
// (WetWellCorrodible := the node's Corrodible): with water (Vw > 0), passes
// of exchange, ProcessStep and SolvePH until five residence times
// 5 Vw / (QwToNode + QwIntake), at most kMaxWetWellSeconds, have passed,
// then O2Transfered := rRea x QwFrNode x 86.4 (rRea of the last pass, 0 when
// the kinetics step computed none). Without water but with air and an air
// inflow, the air's hydrogen sulfide is exchanged and taken up by the wall
// over five air residence times (at most ten days), and the wall corrosion
// of a corrodible well follows from the last uptake (at most 10 mm per
// year). The water components, HnCO2tot, pH, the seven gases,
// SurfaceCorrosion and O2Transfered are written to the node's record.
// Wet-well mode ends with the call, also when the kinetics step throws.
void WetWellProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t node, std::uint32_t step);

// Gravity pipe `pipe` held back by a restriction in step `step` (called as
// the only pass of its reach loop, after SegmentHydraulics and
// TransferCoefficients; the driver solves the pH afterwards). On entry
// run.state is the pipe's inlet state, on return its outflow.
//
// The inflow copy takes the working state; the content is the pipe's outlet
// of step - 1 (the pH not loaded), and in step 0 the inflow itself (the pipe
// held its first water before the run). SegDtGas := SegDt, SegVg := SegVw;
// Vw = VolWater; the free air volume is the full section (circular,
// rectangular, trapezoidal or the last cut of the custom section) times the
// length less Vw, at least 0; per pass In = Out = the flow passing the
// restriction (QrestrictionAffected when not above Qw, else Qw) times dt, at
// most Vw, and the air SegAg x SegVg x dt, at most the free volume. KLaO2 :=
// Chamber_KLa when loaded, else the stored DefaultChamberKLa. The outlet time
// TimeW of step `step` := (step + 1) x the step length of the run. Passes of
// exchange and ProcessStep until one run step has passed:
// Trunc(TimeStepSec / dt) + 1 passes. A pipe without held-back water, or
// with a step length of 0, passes its inflow through unchanged.
void RestrictedPipeProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
