#pragma once
// Flow restrictions and weirs. The restriction input gives per pipe a mode
// (FlowRestrictionMode: 1 a restriction that backs water up, 2 a weir) and
// per pipe and step a maximum inflow (Qrestriction) and a weir height
// (Hweir). The hydraulic pass cuts every inflow to its Qrestriction
// (NetworkHydraulics.h); this module sets the default limits, lists the
// restricted pipes with the pipes below them, computes the head over a weir,
// and, in flow-variation runs, stores the water a mode-1 restriction holds
// back upstream and releases it when the flow falls below the limit.
//
// Flows compare with the run's inflows (model::runInflow, scaled by the flow
// factor); the limits themselves are absolute and never scaled.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// The default maximum inflow D of every pipe, held in single precision:
// gravity pipe ((Height + Width) / 2)^2 pi/4 x RestrictionGravitySewer,
// pressure main the same with RestrictionForceMain, chamber Height x Width x
// RestrictionGravitySewer, any other kind 0. Every step 0 … T-1 whose
// Qrestriction was not loaded (RestrictionLoaded) gets Qrestriction := D.
void SetDefaultRestrictions();

// Rebuilds RestrictionListMode1 and RestrictionListMode2 from empty, pipes in
// index order: a weir (mode 2) with delta_h0_dw[j] := Hweir + WeirHead of
// every step; a mode-1 restriction with both per-step arrays 0; each entry
// with its DwPipes, every pipe whose upstream node is the restricted pipe's
// downstream node, ascending (downstreamPipesOf). Both per-step arrays hold T
// entries.
void BuildRestrictionLists();

// The pipes whose UpNodeIDno equals the pipe's DwNodeIDno, ascending; none
// when that node number is below 0.
std::vector<std::int32_t> downstreamPipesOf(std::uint32_t pipe);

// The head over the weir of the pipe in the step, m: 0 without a weir height
// (Hweir <= 0) or without flow. Otherwise, with P = Hweir, b = Width and Q =
// Qw, the head h of Q = (0.4 + 0.053 h / P) b sqrt(19.604) h^1.5, searched
// from the normal depth (1 m for a section flowing full, or without a normal
// depth) by relative steps of 25 % that halve whenever the computed flow
// crosses Q (the previous flow starts at 1000 m3/s), until the flow computed
// at the head before the last step lies within 0.1 % of Q; the head after
// that last step is returned. Bounded by kMaxWeirHeadSteps (the last head
// and a run warning).
double WeirHead(std::uint32_t pipe, std::uint32_t step);

// The volumes a mode-1 restriction holds back and releases over the steps,
// from its unrestricted inflow and its limit per step (both in m3/s, one
// entry per step) and the step length dt (s):
// - heldBack[j]: the volume that cannot pass during step j (negative: spare
//   capacity), by the trapezoidal rule over steps j and j + 1. The last step
//   has no step after it: with three steps or more it is extrapolated
//   linearly from the two steps before it, 2 heldBack[T-2] - heldBack[T-3];
//   with one or two steps it is the step's own rectangle, dt x (inflow -
//   limit) of the last step.
// - excess[j]: heldBack[j] plus the volume still held at the end of step j -
//   1 when that is positive; a positive excess is the volume held upstream.
// - release[j], m3/s: in a step with spare capacity after a step holding
//   water, the spare capacity when the water held is more, else all the water
//   held, per second.
// So the release over all steps plus the volume held at the end equals the
// sum of the positive heldBack volumes.
struct RestrictionSchedule {
    std::vector<double> heldBack;
    std::vector<double> excess;
    std::vector<double> release;
};
RestrictionSchedule restrictionSchedule(std::span<const double> qUnrestricted, std::span<const double> qRestriction,
                                        double dt);

// The iteration of the mode-1 restrictions (the run driver calls it in
// flow-variation runs when RestrictionListMode1 has entries, after the first
// backwater pass and after VwaterUnrestricted has been set):
// 1. CalcDone and AirBlock of every pipe and step cleared; UpstreamPipeLists
//    and UpstreamPipeCounts sized to the entries and every row built
//    (BuildUpstreamPipeList).
// 2. For every restriction r: the stored volume of its upstream pipes per
//    step as the base; h0_dwOriginal := r's h0_Dw; its restrictionSchedule
//    from r's Qunrestricted and Qrestriction as the hydraulic pass left them;
//    per step with water held back a relaxation of 0.5 and a first level rise
//    delta_h0_dw of 1 m, else 0 and 0.
//    Then every release is applied at once: the own inflow (runInflow) of each
//    pipe below r (downstreamPipesOf) grows by release x its FlowQdivider in
//    every step; one hydraulic pass; the own inflows are restored. All
//    releases are computed from the inflows of the pass before any release.
// 3. Repeat: the backwater pass with restrictions; per restriction and step
//    the stored volume S over its base against the target E (excess). When
//    |S| is within 30 s of unrestricted flow of E, or the stored volume did
//    not change, the relaxation ends and the level rise that gave S is kept.
//    Otherwise the level rise shrinks by the relaxation when S > E and grows
//    when E > S, and the relaxation halves when E lies between the last two
//    stored volumes. Until no relaxation is left, at most
//    kMaxRestrictionPasses passes (the last of which moves no level), so the
//    hydraulics left are those of the levels kept. Every step holding water
//    back (E > 0) whose S ended off E by 30 s of flow or more gets a run
//    warning (restrictionVolumeWarning), in the order of the entries and
//    steps.
// 4. Every pipe step with AirBlock loses its gas area, surface width and gas
//    perimeter (Ag, Br, PeriC := 0).
// 5. Every listed upstream pipe step with RestrictionAffected gets
//    QrestrictionAffected := Qw x Qrestriction / Qunrestricted of r; when r's
//    unrestricted inflow is 0 nothing is held back and it is Qw.
void IterateRestrictions(HydraulicsWork& work);

// The warning of a mode-1 restriction whose stored volume ended off its
// target: the pipe, the volume it holds back in the step (time steps counted
// from 1), the volume the pipes upstream store, and why the iteration ended:
// after `passes` passes at its limit, or (passes 0) because the stored volume
// no longer changed with the level (the pipes hold no more).
std::string restrictionVolumeWarning(std::uint32_t pipe, std::uint32_t step, double target, double held, int passes);

} // namespace corvane::engine
