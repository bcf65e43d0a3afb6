#pragma once
// The preparation of the process pass: the run's result arrays sized and
// cleared, and the reach that the pass integrates per pipe and step (its
// length dx, the water and air time steps dt and dtGas in days, and the
// oxygen transfer coefficient KLa_O2), with the pipe steps whose air flows
// upstream marked for the backward gas pass. Also the rule that ends the
// reach loop of a pipe step.
#include <cstdint>
#include <functional>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The services of the hydraulics that the reach preparation calls.
struct ReachStepServices {
    // The oxygen deficit ratio of a drop of height `dropHeight` (m) for the
    // flow `flow` (m3/s) into water of depth `tailDepth` (m), by the drop
    // configuration of pipe `pipe`; 0 when the drop is too low.
    std::function<double(double dropHeight, double flow, double tailDepth, std::uint32_t pipe)> DropTransferFactor;
    // The node air balances and the node water balances of every node and step.
    std::function<void()> NodeAirBalance;
    std::function<void()> NodeWaterBalance;
    // When set, the pipes' reaches are prepared side by side through it (each
    // pipe writes only its own rows); the node balances run after them on
    // the calling thread.
    SideBySide sideBySide;
};

// Sizes StepCorrosionMax, StepCorrosionMean, StepVwMean, StepVgMean,
// StepDepthMean, WallShear and backwardGasSteps to [nPipes][nSteps], all 0;
// PipeRefVelocity to nPipes entries of -1.0; clears CalcDone and QgMod of
// every pipe and run.flags.BackwardGasPass.
void AllocateRunResults(RunContext& run);

// For every pipe and step 0 to nSteps - 1 (maxdtd = the stored maxdt / 86400,
// dxd = the stored defaultdx):
// 1. A pressure main, or a pipe flowing full (Qw >= Qfull > 0): no air step
//    (dtGas 0); dx := reachLength(Length, DxDefault, dxd); dt := dx / Vw in
//    days (maxdtd without velocity). A reach with water that would take
//    maxdtd or longer takes maxdtd, and its dx is what the water travels in
//    it (dxd without velocity) divided evenly into the length as before, at
//    least 0.05 m (dt then what the water takes for it); the pipe's profile
//    row is then sized to its cells when profiles are kept for every step
//    or for one (no flow variation, or DiurnalSimShow 1).
// 2. Another pipe with water (a gravity pipe partly full, also one without a
//    full-flow capacity, and a treatment element): dt := dx / Vw in days
//    (maxdtd without velocity), dtGas := |dx / vg| in days (dt without air
//    velocity).
// 3. A chamber: dt := dtGas := dtChamber.
// 4. KLa_O2 := (1 + 0.2 Fr^2) x 20.64 x (Slope x Vw)^0.375 / dm with dm =
//    Aw / Br and Fr = Vw / sqrt(9.8 dm), when the pipe has air space, dm > 0
//    and Slope >= 0; else 0. When KLa_O2 x SOsat x dt > 0.5 the oxygen taken
//    up in one step is capped at what a drop as high as the reach's fall
//    gives (services.DropTransferFactor), or at 0.5 / (SOsat x dt) when that
//    gives no deficit ratio.
// 5. Qg < 0: run.flags.BackwardGasPass and the step's backwardGasSteps flag.
// Pipe steps without water keep their dt and dtGas. Then NodeAirBalance and
// NodeWaterBalance; MaxDtDays := maxdtd; WetWellMode := false. With
// services.sideBySide the pipes go side by side, with the same result; an
// exception of a pipe is thrown after all have run, that of the first such
// pipe. Needs
// TemperatureConstants (SOsat) done and the result arrays allocated. Throws
// std::logic_error when a reach needs the drop cap and DropTransferFactor is
// not set.
void CalcReachSteps(RunContext& run, const ReachStepServices& services);

// Whether the reach loop of pipe `pipe` in step `step` ends after the pass
// just made (run.clocks hold the distance and travel time reached,
// `parcelClock` the parcel's time, s). A gravity pipe not affected by a
// restriction, a treatment element and any other kind without a model of its
// own end at the pipe's length (ReachDistance + 0.001 >= Length); a gravity
// pipe affected by a restriction and a chamber after one pass; a pressure
// main at its residence time (ReachTravelTime + 0.001 >= ResidenceTimeW).
// Every kind ends when the travel time passes BreakOutAfterResTime, or, with
// flow variation, when it passes the step length less one reach (then the
// step's outlet arrival times TimeW and TimeG := parcelClock). A reach that
// cannot advance (dx, or for a pressure main dt, not positive) ends at once.
// The travel and process times are compared with the break-out time and the
// step length as exact arithmetic compares them: a tie within rounding does
// not pass, and reaches.
bool reachEnds(RunContext& run, std::uint32_t pipe, std::uint32_t step, double parcelClock);

} // namespace corvane::engine
