#pragma once
// The sewer air at pipe inlets and nodes. The air entering a pipe is the air
// of its upstream node: a mix of what the upstream pipes bring, what the node
// draws in from outside (of the composition given with the pipe's inflow) and
// the tracer gas dosed at the pipe. Gases are mole fractions; the inflow
// records hold ppm; atmospheric air is the stored values of the parameter
// entries defaultpO2g ... defaultpTracerg.
#include <array>
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The seven gases of atmospheric air as fractions, in the order pO2g, pH2Sg,
// pCH4g, pMMg, pCO2g, pNH3g, pTracerg.
std::array<double, 7> atmosphericAir();

// Mixes the air at the upstream node of pipe `pipe` in step `step`, stores it
// as the node's gases and loads it into the working state as the pipe's inlet
// air.
//
// When DosingUpstream of the pipe is set, DoseTracerGas first gives the
// tracer partial pressure of the dose in the pipe's own air; its flux (that
// partial pressure times the pipe's own air flow, when that flows
// downstream) joins the node's air once per pipe step. Each upstream pipe
// brings its outlet air times its air flow: without flow variation the entry
// of the step; with flow variation entry 0 until its first air arrives, then
// the straight line between the entries whose air arrival times enclose
// StepTime (or the one of them that carries air). Where both the upstream
// and the own air flow upstream, atmospheric air of that flow joins instead.
// An air flow that the drop release assigned to an upstream pipe (QgMod) is
// taken back out of the balance and that pipe's Qg of the step set to 0
// (without flow variation the flag is consumed). The node's intake adds the
// inflow's gases. The node's air is then the sum over its outgoing air
// (QgFrNode), or, when the node releases air, over its incoming air with
// every gas not above 0 taken from the atmosphere; a pipe whose own air does
// not flow downstream finds atmospheric air unless the node's sums give a
// mix, and a node whose sums give no flow keeps its previous gases. A
// pressure main or treatment element takes in fresh air: atmospheric oxygen
// and carbon dioxide, none of the other gases (the node is not changed).
void InletGasComposition(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The air at the downstream node of pipe `pipe` in step `step` as the
// backward gas pass sees it: the air flowing into the node from the pipes
// leaving it against their direction (their stored inlet air) and from the
// other pipes entering it (their outlet air), plus the node's intake of the
// inflow composition of the reference pipe (the last leaving or end pipe met;
// atmospheric air when there is none). Stores it as the node's gases, in the
// working state and as the pipe's outlet gases. A node to which no air flows
// keeps its previous gases.
void CollectNodeGasesDw(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The same at the upstream node of the pipe (the pipe itself among the pipes
// leaving it; a leaving pipe is the reference only when its air flows
// downstream); the outlet gases are not written.
void CollectNodeGasesUp(RunContext& run, std::uint32_t pipe, std::uint32_t step);

} // namespace corvane::engine
