/*
 * Replaces the live model with a straight chain of pipes whose per-pipe and per-step arrays are
 * sized as after a run, so edit operations can be tested and benchmarked without converting a
 * project. It resets the model, pick state and edit state, then names and places the nodes and
 * fills each pipe's links as the network conversion would. It then sets the calculation order,
 * sizes the result arrays, and rebuilds the node name list last, once every node is named.
 */
#pragma once
// A network of pipes in a chain with every per-pipe array sized as after a
// run, for the tests and benchmarks of the edit operations.
#include <cstdint>
#include <string>
#include <vector>

#include "editing/NetworkEdits.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace corvane::testing {

// A network of `pipes` pipes in a chain over pipes + 1 nodes, with every
// per-pipe array sized and `steps` steps.
inline void buildChainNetwork(std::size_t pipes, std::size_t steps) {
    model::ModelData& m = model::liveModel();
    // Assigning a fresh ModelData and resetting the pick and edit state leaves nothing from an
    // earlier test or benchmark round.
    m = model::ModelData{};
    map::resetPickState();
    map::BriskoNetOfPipe.assign(pipes, 0);
    editing::resetEditState();
    m.ProjectSetupRecord.nPipes = static_cast<std::uint32_t>(pipes);
    m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(pipes + 1);
    m.ProjectSetupRecord.nSteps = static_cast<std::uint32_t>(steps);
    // Node i is named "N<i>", has ID i and sits at x = i; for example, pipes = 3 gives N0 to N3 at
    // x 0 to 3.
    m.NodeFixed.resize(pipes + 1);
    for (std::size_t i = 0; i <= pipes; ++i) {
        m.NodeFixed[i].Name.assign("N" + std::to_string(i));
        m.NodeFixed[i].ID = static_cast<std::uint32_t>(i);
        m.NodeFixed[i].X = static_cast<double>(i);
    }
    // One varying record per node for each of the `steps` steps.
    m.NodeVaried.assign(pipes + 1, steps);
    model::resizeWithEditRoom(m.PipeLayout, pipes);
    for (std::size_t i = 0; i < pipes; ++i) {
        auto& p = m.PipeLayout[i];
        p.PipeName.assign("P" + std::to_string(i));
        p.PipeID = static_cast<std::int32_t>(i);
        p.UpNodeIDno = static_cast<std::int32_t>(i);
        p.DwNodeIDno = static_cast<std::int32_t>(i + 1);
        p.UpNodeName.assign("N" + std::to_string(i));
        p.DwNodeName.assign("N" + std::to_string(i + 1));
        // Pipe i is 10 + i long (pipe 0 is 10, pipe 2 is 12), so every pipe has its own length.
        p.Length = 10.0 + static_cast<double>(i);
        // What the network conversion derives for such a chain: each pipe's
        // neighbours, the straight junctions (no drop), the outlet.
        p.UpStrPipes.fill(-1);
        p.DwStrPipes.fill(-1);
        p.DivPipes.fill(-1);
        p.HasUpstrDrop.fill(-1);
        p.HasUpstreamAngel.fill(-1);
        p.AngelToUpstrPipe.fill(-1.0);
        p.HDownDropToPipe = -1;
        p.EnergyLossToPipe = -1;
        p.CountFlowDividing = 1;
        p.FlowQdivider = 1.0;
        // Every pipe but the first has one upstream pipe, i - 1, joined straight (angle 0). Every
        // pipe but the last has one downstream pipe, i + 1, which also takes its energy loss. With
        // 3 pipes, P1 links P0 to P2, and only P2 is the end pipe.
        if (i > 0) {
            p.UpStrPipes[0] = static_cast<std::int32_t>(i - 1);
            p.UpStrPipeNo = 1;
            p.HasUpstreamAngel[0] = static_cast<std::int32_t>(i - 1);
            p.AngelToUpstrPipe[0] = 0.0;
        }
        if (i + 1 < pipes) {
            p.DwStrPipes[0] = static_cast<std::int32_t>(i + 1);
            p.DwStrPipeNo = 1;
            p.EnergyLossToPipe = static_cast<std::int32_t>(i + 1);
        }
        p.IsEndPipe = i + 1 == pipes;
    }
    model::resizeWithEditRoom(m.PipeVar, pipes);
    model::resizeWithEditRoom(m.PipeResults, pipes);
    m.GasWater.resize(pipes, std::vector<model::GasWaterVar>(4));
    model::resizeWithEditRoom(m.PipeCheckCodes, pipes);
    model::resizeWithEditRoom(m.PipeLevelAboveNode, pipes);
    model::resizeWithEditRoom(m.PipeRefVelocity, pipes);
    model::resizeWithEditRoom(m.CalcOrder, pipes);
    // The calculation order is the chain order 0, 1, 2, …, and every pipe counts as ordered.
    for (std::size_t i = 0; i < pipes; ++i) m.CalcOrder[i] = static_cast<std::uint32_t>(i);
    m.orderedPipeCount = static_cast<std::uint32_t>(pipes);
    for (auto* a : {&m.WallShear, &m.StepCorrosionMax, &m.StepCorrosionMean, &m.StepVwMean, &m.StepVgMean,
                    &m.StepDepthMean})
        a->assign(pipes, steps);
    // These arrays hold steps + 1 entries per pipe, one more than the per-step arrays above.
    m.runInflow.assign(pipes, steps + 1);
    m.PipeLoadedPar.assign(pipes, steps + 1);
    m.PipeFlowPar.assign(pipes, steps + 1);
    m.WaterHydraulics.assign(pipes, steps + 1);
    m.GasHydraulics.assign(pipes, steps + 1);
    m.VarParCstart.assign(pipes, steps + 1);
    m.runSource.assign(pipes, steps + 1);
    m.VarParEnd.assign(pipes, steps + 1);
    m.VarParCstartPlot.assign(pipes, steps + 1);
    m.backwardGasSteps.assign(pipes, steps + 1);
    // Runs after all the nodes are named, so the name list is built from the final names.
    model::rebuildNodeNameList();
}

} // namespace corvane::testing
