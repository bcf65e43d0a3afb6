#pragma once
// A small network in memory for the tests of the process pass: pipes joined
// at nodes, every per-step array sized as a run has it, the factory
// parameter set applied.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "QualityTestSupport.h"
#include "engine/quality/ReachSteps.h"
#include "model/Globals.h"

namespace corvane::testing {

class ProcessNetwork : public FactoryModel {
protected:
    // `pipes` pipes, `nodes` nodes, `steps` time steps; every pipe a gravity
    // pipe of 10 m without neighbours or nodes; all arrays zeroed.
    void network(std::uint32_t pipes, std::uint32_t nodes, std::uint32_t steps) {
        auto& p = model::ProjectSetupRecord;
        p.nPipes = pipes;
        p.nNodes = nodes;
        p.nSteps = steps;
        p.TimeStepSec = 3600;
        model::PipeLayout.assign(pipes, model::PipeLayoutType{});
        for (auto& l : model::PipeLayout) {
            l.PipeType = "G";
            l.Length = 10;
            l.UpNodeIDno = -1;
            l.DwNodeIDno = -1;
            l.UpStrPipes.fill(-1);
            l.DwStrPipes.fill(-1);
        }
        model::PipeResults.assign(pipes, model::PipeResultsType{});
        model::NodeVaried.assign(nodes, steps);
        model::VarParCstart.assign(pipes, steps + 1);
        model::VarParEnd.assign(pipes, steps + 1);
        model::VarParCstartPlot.assign(pipes, steps + 1);
        model::WaterHydraulics.assign(pipes, steps + 1);
        model::GasHydraulics.assign(pipes, steps + 1);
        model::PipeFlowPar.assign(pipes, steps + 1);
        model::runInflow.assign(pipes, steps + 1);
        model::runSource.assign(pipes, steps + 1);
        model::GasWater.assign(pipes, {});
        engine::AllocateRunResults(run);
    }

    // Pipe `pipe` runs from node `up` to node `down`.
    static void connect(std::uint32_t pipe, std::int32_t up, std::int32_t down) {
        model::PipeLayout[pipe].UpNodeIDno = up;
        model::PipeLayout[pipe].DwNodeIDno = down;
    }

    // The upstream pipes of `pipe`, in this order.
    static void upstream(std::uint32_t pipe, std::initializer_list<std::int32_t> pipes) {
        auto& l = model::PipeLayout[pipe];
        l.UpStrPipes.fill(-1);
        std::size_t i = 0;
        for (std::int32_t u : pipes) l.UpStrPipes[i++] = u;
        l.UpStrPipeNo = static_cast<std::uint8_t>(pipes.size());
    }

    static void kind(std::uint32_t pipe, std::string_view k) { model::PipeLayout[pipe].PipeType = k; }
};

} // namespace corvane::testing
