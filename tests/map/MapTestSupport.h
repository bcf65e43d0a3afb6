#pragma once
// A small network put straight into the model arrays for the map tests: pipes
// of given kinds and coordinates, nodes, and result arrays sized for a number
// of steps, all zero until a test fills them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "map/MapState.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::maptest {

struct PipeDef {
    const char* kind;     // "G", "P", "C", "T"
    const char* longKind; // the link-type text
    double upX, upY, dwX, dwY;
};

class MapModel : public ::testing::Test {
protected:
    void SetUp() override {
        model::liveModel() = model::ModelData{};
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::ParSetRecord = model::ParSetRecordT{};
        map::resetMapState();
    }
    void TearDown() override {
        model::liveModel() = model::ModelData{};
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }

    // `steps` time steps; the per-pipe arrays get the extra slot after the last step.
    void network(const std::vector<PipeDef>& pipes, std::size_t nodes, std::size_t steps = 1) {
        auto& r = model::ProjectSetupRecord;
        r.nPipes = static_cast<std::uint32_t>(pipes.size());
        r.nNodes = static_cast<std::uint32_t>(nodes);
        r.nSteps = static_cast<std::uint32_t>(steps);
        r.FlowVariation = steps > 1;
        model::PipeLayout.assign(pipes.size(), model::PipeLayoutType{});
        for (std::size_t p = 0; p < pipes.size(); ++p) {
            auto& l = model::PipeLayout[p];
            l.PipeName.assign("P" + std::to_string(p));
            l.PipeType.assign(pipes[p].kind);
            l.PipeTypeLong.assign(pipes[p].longKind);
            l.UpX = pipes[p].upX;
            l.UpY = pipes[p].upY;
            l.DwX = pipes[p].dwX;
            l.DwY = pipes[p].dwY;
        }
        model::NodeFixed.assign(nodes, model::NodeFixedType{});
        for (std::size_t i = 0; i < nodes; ++i) {
            model::NodeFixed[i].Name.assign("N" + std::to_string(i));
            model::NodeFixed[i].X = 10.0 * static_cast<double>(i);
            model::NodeFixed[i].Y = -5.0 * static_cast<double>(i);
        }
        const std::size_t n = pipes.size();
        model::WaterHydraulics.assign(n, steps + 1);
        model::GasHydraulics.assign(n, steps + 1);
        model::VarParEnd.assign(n, steps + 1);
        model::VarParCstartPlot.assign(n, steps + 1);
        model::WallShear.assign(n, steps);
        model::GasWater.assign(n, {});
        model::NodeVaried.assign(nodes, steps);
    }

    // Every pipe flows with `qw` m3/s in every step.
    void flowEverywhere(double qw) {
        for (auto row : model::WaterHydraulics)
            for (auto& w : row) w.Qw = qw;
    }
};

} // namespace corvane::maptest
