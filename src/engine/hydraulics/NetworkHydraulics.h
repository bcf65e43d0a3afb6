#pragma once
// The hydraulic pass over the network: every pipe in calculation order and
// every time step gathers its inflow from its own inflow and the outflows of
// its upstream pipes, has its flow restriction applied, gets its cross-section
// from the one-pipe hydraulics, and records when the water entering in each
// step leaves it. Beside it two per-step services: the water balance of every
// node with its lists of pipes, and the wall shear stress of a pipe step.
//
// The pass reads a pipe's own inflow from model::runInflow, the run's inflows
// already multiplied by the flow factor; VarParCstart.Qw, the converted
// inflow, is never read or written here.
//
// Indexes: the counts come from the project record (P = nPipes, T = nSteps);
// the per-pipe-and-step arrays must hold P rows of at least T + 1 entries
// (std::length_error naming the array otherwise). Only the ordered part of
// CalcOrder is walked (OrderPipes.h, orderedSlotCount).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/hydraulics/HydraulicsWork.h"
#include "model/RunRecords.h"

namespace corvane::engine {

// Below this flow, m3/s, a pipe step carries no water.
inline constexpr double kNoFlow = 1e-9;
// The arrival time of the end entry of every outlet series, s.
inline constexpr double kSeriesEndTime = 1e12;

// The pass. For every pipe p of the calculation order, with StepTime
// (ProjectSetupRecord.CurrentTime) := 0 at its first step and advanced by the
// step length after each step:
// - Qw := SumPipeInflow; when above 0 MarkRestrictedPipes; a flow below
//   kNoFlow (negative included) becomes 0;
// - with water PipeHydraulics, and IsFlowingFull := true when Qw > Qfull > 0
//   (never set back); without water GasSpaceGeometry;
// - VarParCstart.time := StepTime, VarParEnd.TimeW := StepTime +
//   ResidenceTimeW, VarParEnd.Qw := Qw; the step means (VwMean, dwMean,
//   AwMean, PeriWMean, BrMean, AgMean, PeriCMean) := the section's values;
// - with flow variation, every step whose residence time exceeds the step
//   length has its residence time followed through the velocities of the
//   later steps (water still in the pipe at the end of the series stays
//   (T - j) step lengths), and its TimeW set from it;
// - VarParEnd[p][T].TimeW := kSeriesEndTime.
// Single runs of 100 pipes or more show their progress every 100 pipes; the
// pending window messages run after every pipe (work.progress).
// DoneStoreRestric marks, within one pass, the pipe steps whose restriction
// has been stored; the pass clears it for every pipe and step at its start
// and at its end.
// With work.sideBySide the pipes run side by side, each after every earlier
// pipe that touches the rows of its own pipe or of one of its upstream pipes
// (the rows it reads and, for a divider, writes), each on a step clock and
// a work of its own; the run's warnings are entered pipe by pipe in
// calculation order and ProjectSetupRecord.CurrentTime ends as the last
// pipe's clock, so that the arrays, warnings and clock are those of the pass
// on one thread. The runner, not the pass, keeps the window live then.
void CalculateHydraulics(HydraulicsWork& work);

// WaterHydraulics[pipe][step].Qw := the pipe's own inflow (runInflow) plus,
// for every upstream pipe u that carries water in some step:
// - a pressure main: its outflow of the same step x FlowDivider of the pipe
//   in the step;
// - a gravity pipe or chamber: without flow variation, or before u's first
//   water arrives (u's first arrival time after StepTime), its outflow of the
//   same step x the divider of the step; otherwise its outlet series at
//   StepTime (outletSeriesAt) x the divider of the step of the earlier entry,
//   a sum below kNoFlow becoming 0;
// - any other kind: nothing.
void SumPipeInflow(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// The restriction at the inlet of a pipe step with water.
// - A pipe that is not a divider: Qunrestricted := Qw; a flow above
//   Qrestriction is cut to it (ISrestricted := true), else ISrestricted :=
//   false; the step is marked stored (DoneStoreRestric).
// - A divider is not restricted itself. For each upstream pipe u whose step is
//   not yet marked stored: mark it and apply the rule above to u's Qw; one
//   already stored and restricted has its Qw set to its Qrestriction again.
//   So a pipe restricted at its own inlet keeps what it stored there when a
//   flow division below it is computed.
void MarkRestrictedPipes(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

// The warnings of the default maximum inflows that cut an inflow. The limit
// SetDefaultRestrictions gives every pipe step without a loaded restriction
// (the flow at the maximum water velocity of the settings through the pipe's
// section) never binds for a section of plausible size; where it cuts, the
// water cut off leaves the network. For each such pipe, in calculation
// order, one warning names the pipe, its limit, the number of steps cut and
// the largest flow cut off. Loaded restrictions are not reported.
// The inflow before the cut is not kept in the arrays, nor in the hydraulics
// cache, so every pipe's inflow is summed again from its own inflow and the
// outlet series of its upstream pipes as the arrays hold them after the
// hydraulics stage, with the cut rule of the pass (MarkRestrictedPipes: a
// pipe that is no divider is cut at its own inlet; a divider whose flow a
// divider below it cut holds its limit): a run that computes its hydraulics
// and one that reads them from the cache warn alike. Call it after the
// outlet sentinels are set.
void warnOfDefaultLimitCuts(HydraulicsWork& work);

// The warning of one pipe: the limit (m3/s), the steps cut and the largest
// flow cut off (m3/s).
std::string defaultLimitCutWarning(std::uint32_t pipe, double limit, std::size_t steps, double largest);

// Where an outlet series stands at a time: the index i of the earlier of the
// two entries around `time` (i := -1, then advanced while `time` >= the
// arrival time of entry i + 1; the end entry, at kSeriesEndTime, ends the
// search, and i stays below the last entry), and the value on the straight
// line between entries i and i + 1. When both entries arrive at the same time
// the value of entry i + 1 is taken. The series must have at least two
// entries; `time` must not lie before entry 0 (i would stay -1: entry 0 is
// then taken, with i = 0).
struct OutletPoint {
    std::size_t earlier = 0;
    double value = 0;
};
OutletPoint outletSeriesAt(std::span<const model::VarParEndType> series, double time,
                           double model::VarParEndType::*field);

// The value at `time` on the straight line through (t0, v0) and (t1, v1); v1
// when the two times are equal.
double interpolateAtTime(double t0, double v0, double t1, double v1, double time);

// The water flows into and out of every node in every step, with the lists of
// the pipes. For node n (identifier NodeFixed[n].ID) and step j, the pipes in
// index order, each tested at its upstream end first: a pipe leaving the node
// with Qw >= 0, or entering it with Qw < 0, adds |Qw| to QwFrNode and is
// appended to QwFrNodePipes; otherwise it adds |Qw| to QwToNode and is
// appended to QwToNodePipes; DoneIt := true. Lists and sums are reset first.
// A node with more than 21 pipes in one list keeps the first 21 (count 21),
// and its sums still take every pipe. Pipe ends numbered -1 belong to no node.
// The pipes are indexed by node once per call, so the work is linear in
// (pipes + nodes) x steps.
void NodeWaterBalance();

// WallShear[pipe][step], in single precision:
// - gravity pipe with water: without backwater Aw / PeriW x 9800 x Slope;
//   with backwater the mean of tau over the segments in BWsegments (the
//   profile of this pipe and step, which the caller computes just before),
//   each partial sum rounded to single precision;
// - pressure main with water: R x 9.80665 x (Vw / (25.4 / k_wet^(1/6) x
//   R^(2/3)))^2, R the hydraulic radius of the full section: the sediment
//   table's top cut with sediment, else the section's own full area over its
//   perimeter (fullSection, Sections.h), so a rectangle or trapezoid has its
//   own radius and a circle D / 4;
// - chamber: 0; anything else unchanged.
// WallShear must hold the pipe and step (std::out_of_range otherwise).
void WallShearStress(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
