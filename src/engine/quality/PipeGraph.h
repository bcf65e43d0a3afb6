#pragma once
// The dependency graph of the process pass and of the backward gas pass.
//
// The process pass computes the ordered pipes one after the other, each pipe
// all its steps. A pipe reads what other pipes left in the model arrays and
// writes rows of other pipes and of its nodes; two pipes that touch each
// other's data must run in calculation order, pipes on separate branches need
// not. The graph holds, for every position of the order, the earlier
// positions it must wait for: an edge from every earlier pipe whose data the
// pipe reads or writes, and which reads or writes the pipe's data.
//
// What one pipe p reads and writes of other pipes in the process pass (step
// j ranges over all steps), and the edge that covers it:
//  - InletMixing, InletGasComposition: VarParEnd, WaterHydraulics,
//    GasHydraulics of the pipes upstream (UpStrPipes); writes NodeVaried of
//    p's upstream node (the mixed water, the pH, the corrosion maximum).
//    Covered by: the upstream pipes, and every pipe in the lists of p's
//    upstream node (all pipes leaving that node write the same NodeVaried row).
//  - DropsAndJunctions, DropGasRelease: reads the pipes falling into the
//    upstream node (HasUpstrDrop, QgToNodePipes of the node), the junction
//    partners (HasUpstreamAngel), the restricted pipes whose DwPipes hold p;
//    writes VarParEnd and PipeFlowPar (DropIncluded) of those pipes and the
//    assigned-air marks. Covered by: the upstream node's lists, the drop and
//    junction lists, and every pipe of a restriction entry that holds p.
//  - Flow dividers: the shares of the pipes dividing the flow (DivPipes).
//  - StoreOutletState of an end pipe writes the gases of its downstream node:
//    covered by the pipes entering that node when p has no pipe below.
//  - BackwaterProfile reads the downstream water levels (DwStrPipes) and the
//    restriction levels; the pipes below are related.
//  - The backward gas pass of p writes the nodes at both ends and, through
//    the drop release of its drop or energy-loss target (HDownDropToPipe,
//    EnergyLossToPipe), that pipe's rows: covered by those two pipes and the
//    lists of both nodes.
//
// The backward gas pass (stage 6) has a graph of its own
// (buildBackwardPassGraph): only pipes with a flagged step do anything, and
// what they touch is not what the process pass touches. What pipe p reads
// and writes there, beyond its own rows (step j over its flagged steps):
//  - CollectNodeGasesDw/Up: for both nodes of p, every pipe meeting the node
//    by the layout (UpNodeIDno or DwNodeIDno, not the node's flow lists): the
//    inlet air (VarParCstartPlot) of those leaving it, the outlet air
//    (VarParEnd) of those entering it, the air flow Qg (GasHydraulics) of
//    all; writes the node's air (NodeVaried) and p's outlet air.
//  - The drop release at p's target t (releaseAtTarget): t's profile
//    (BackwaterProfile of a chamber writes t's PipeFlowPar KLa_O2), then
//    DropsAndJunctions(t): InletGasComposition(t) writes t's dose sums
//    (PipeResults[t]) and the air of t's upstream node, takes back assigned
//    air of t's upstream pipes (their Qg and QgMod), reads their outlet air
//    and marks; the streams falling into t (t's HasUpstrDrop, every pipe in
//    QgToNodePipes of t's upstream node, restricted pipes whose DwPipes hold
//    t) and its junction partners (HasUpstreamAngel) may get assigned air
//    (GasHydraulics Qg, VarParEnd Qg and TimeG, PipeResults QgMod, the
//    marks) or a release (VarParEnd, PipeFlowPar DropIncluded), reading the
//    air of their downstream node.
//  - The graph: every row a pipe writes (backwardPassWriteSet: p, t and the
//    pipes above; p's two nodes and t's upstream node) or reads (the pipes
//    meeting those nodes, the downstream nodes of the written pipes) orders
//    it after the last earlier pipe writing that row, and a writer after
//    every pipe that read the row since.
//  - Read only in stage 6, so shared without edges: WaterHydraulics (the
//    profiles of p and t read the levels of the pipes below and the
//    restriction levels), PipeFlowPar's reach values, runSource, the
//    parameters and the layout; BackwardGasCells, the profile and the
//    context's working values are each worker's own, every pipe starting
//    from the values the pass found.
//
// State that is not per pipe and that the pass writes, made per worker or
// kept per pipe and merged in calculation order (ParallelPass.h): the clock of the pipe step (HydraulicsWork::StepTime with passClock;
// the driver takes the last pipe's clock into ProjectSetupRecord.CurrentTime
// for the project file), the working outlet series of a pressure main
// (RunContext::pressureMain), and the working values of one pipe's
// computation (state, temperature, speciation, segment, clocks, rates,
// kinetics, vessel inflow, the per-step switches): every pipe starts from
// the context as the preparation left it (PipeScratch), its inlet pH search
// from the default pH, so nothing passes from one pipe to the next through
// the context (NH3ToNH4Ratio, SOsat and the formation factors are set before
// they are read in every pipe);
//  - the backwater profile being computed: each worker's HydraulicsWork
//    points at a profile of its own; after the pass model::BWsegments gets
//    the last profile of the last pipe in calculation order that computed
//    one, which the map draws;
//  - the run's warnings (de-duplicated on entry, so the order of entry
//    decides which of two equal lines is kept) and the hydraulic jump list:
//    collected per pipe and entered in calculation order;
//  - the hydraulics' own work of the profile (lastDistanceStep, BWnoGasSpace)
//    and the backward gas cells: in each worker's copy of the context.
// Shared and shown safe:
//  - the run flag BackwardGasPass: set by the reach preparation of stage 4,
//    only read in the pass;
//  - the assigned-air marks: sized before the pass, each mark a byte of its
//    own pipe and step (the pipe's partners are covered by edges); every
//    worker marks and reads the run's own (AssignedAirWork::shared);
//  - the critical-depth memo: active only in the backwater pass of stage 3;
//  - the floating-point failure flags the guard of a pipe reads are per
//    thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace corvane::engine {

struct PipeGraph {
    std::vector<std::uint32_t> order;                  // pipe numbers by position
    std::vector<std::vector<std::uint32_t>> waitsFor;  // per position: earlier positions, ascending
    std::vector<std::vector<std::uint32_t>> releases;  // per position: later positions waiting for it, ascending
};

// The graph of the process pass over the first orderedPipeCount entries of
// CalcOrder, from the pipe layout, the node lists of every step and the
// restriction lists as they stand (build it after stage 3). Pipes outside the
// order, or indexes out of range, add no edge.
PipeGraph buildProcessPassGraph();

// The rows one pipe's process pass may write: its own rows of every array
// the pass writes (never WaterHydraulics, which no pipe of the pass writes);
// of the pipes above it whose outlet its drop and junction release and its
// inlet gas rewrite (UpStrPipes, HasUpstrDrop, HasUpstreamAngel, every pipe
// entering its upstream node in any step, the restricted pipes whose DwPipes
// hold it) only VarParEnd, GasHydraulics, PipeFlowPar, PipeResults and the
// assigned-air marks; the varied values of its upstream node, and of its
// downstream node when it ends the network there. Every pipe and node listed
// is shared only with pipes the graph relates to it, so a copy of these rows
// taken before the pipe runs reads nothing another worker writes at the same
// time. Ascending, valid indexes only.
struct PipeRows {
    std::vector<std::uint32_t> pipes;    // every array the pass writes but WaterHydraulics
    std::vector<std::uint32_t> upstream; // VarParEnd, GasHydraulics, PipeFlowPar, PipeResults, marks; none of `pipes`
    std::vector<std::uint32_t> nodes;    // NodeVaried
};
PipeRows processPassWrites(std::uint32_t pipe);


// The graph `forward` the other way round: positions in CalcOrderReversed
// order (the last ordered pipe first), every edge mirrored.
PipeGraph reversedPipeGraph(const PipeGraph& forward);

// The rows the backward steps of one pipe may write (both sorted, without
// repeats): model rows of `pipes` (VarParEnd, VarParCstartPlot, GasWater,
// GasHydraulics, PipeFlowPar, PipeResults, the assigned-air marks; see
// below) and the NodeVaried rows of `nodes`. Empty for a pipe with no
// flagged step, which the pass leaves alone.
struct BackwardWriteSet {
    std::vector<std::uint32_t> pipes;
    std::vector<std::uint32_t> nodes;
};
BackwardWriteSet backwardPassWriteSet(std::uint32_t pipe);

// The graph of the backward gas pass, positions in CalcOrderReversed order,
// from the pipe layout, the node lists of every step, the restriction lists
// and the flagged steps as they stand after the process pass. Two pipes
// are related when one writes a row (backwardPassWriteSet) that the other
// reads or writes; pipes with no flagged step are related to none.
PipeGraph buildBackwardPassGraph();

// The longest chain of the graph when position k costs costs[k]: the time a
// pass over the graph takes at the least with unlimited threads.
double criticalPathCost(const PipeGraph& graph, const std::vector<double>& costs);

} // namespace corvane::engine

namespace corvane::engine {

// Calls work(position, worker) once for every position of `graph`, each
// after every position it waits for has returned, on at most `threads`
// threads (1: in order on the calling thread). `worker` is 0 .. threads - 1,
// never the same for two calls running at the same time, so that each worker
// may own its scratch. work returns false when the position failed: every
// position before the lowest failed one still runs (as in order), none after
// it is started, and the call returns the lowest failed position. Positions
// after it that were already running or done stay computed, which in order
// they would not be: the caller restores them. Returns graph.order.size() when every position succeeded. An
// exception thrown by work counts as a failure of its position.
//
// With `limit`, a position is settled once it and every position before it
// have returned true: limit->settled(k) is called for each, in ascending
// order, never two at a time. A position holds limit->bytes[k] from the time
// it starts until it is settled, and starts only while what the started
// positions hold stays within limit->budget; the lowest unsettled position
// always starts, so the pass always goes on. A position that fails is never
// settled, nor is any after it. bytes[k] is what position k is admitted
// with; work may set it to what the position really holds before it returns
// (the position holds that from then on).
struct GraphLimit {
    std::vector<std::uint64_t> bytes;
    std::uint64_t budget = 0;
    std::function<void(std::size_t position)> settled;
};
std::size_t runPipeGraph(const PipeGraph& graph, std::uint32_t threads,
                         const std::function<bool(std::size_t position, std::uint32_t worker)>& work,
                         GraphLimit* limit = nullptr);

} // namespace corvane::engine
