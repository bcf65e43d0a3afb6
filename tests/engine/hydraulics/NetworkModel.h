#pragma once
// A small network held in the model arrays for the tests of the network
// passes of the hydraulics: pipes between numbered nodes with their
// neighbour lists, dividers, capacities, reach lengths and calculation order
// derived as the network conversion and the run preparation derive them, own
// inflows per step (unscaled in VarParCstart, scaled by the flow factor in
// runInflow), the default restrictions, and the parameters at their factory
// values.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OnePipeModel.h"
#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/hydraulics/Restrictions.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::testing {

struct PipeSpec {
    std::string name;
    int up = -1; // node numbers; -1 none
    int dw = -1;
    std::string kind = "G";
    double di = 0.5;
    double slope = 0.005;
    double length = 50;
    std::string shape = "CIRC";
    double width = 0; // 0: the diameter
    double height = 0;
};

class NetworkModel : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        model::liveModel() = model::ModelData{};
        model::ParSetRecord.BWgraphThreshold = 1.5;
        model::ParSetRecord.RestrictionGravitySewer = 10;
        model::ParSetRecord.RestrictionForceMain = 10;
        model::DefaultChamberWaterDepth = 0.5;
        model::HydJump_1_7 = 5;
        model::HydJump_2_5 = 8;
        model::HydJump_4_5 = 15;
        model::HydJump_9_0 = 25;
        model::FlowFactor = 1;
        model::RunCount = 1;
        engine::clearArithmeticFlags();
    }

    // Builds the network: node n at invert level `nodeZ[n]` (a pipe starts at
    // its upstream node's level and falls by slope x length), `steps` time
    // steps of `stepLength` s, the flow factor `factor`.
    void build(const std::vector<PipeSpec>& specs, std::vector<double> nodeZ, std::uint32_t steps, bool flowVariation,
               double stepLength = 3600, double factor = 1) {
        const std::size_t P = specs.size();
        const std::size_t N = nodeZ.size();
        auto& record = model::ProjectSetupRecord;
        record.nPipes = static_cast<std::uint32_t>(P);
        record.nNodes = static_cast<std::uint32_t>(N);
        record.nSteps = steps;
        record.FlowVariation = flowVariation;
        record.TimeStepSec = stepLength;
        model::FlowFactor = factor;

        model::PipeLayout.assign(P, model::PipeLayoutType{});
        for (std::size_t i = 0; i < P; ++i) {
            const PipeSpec& s = specs[i];
            model::PipeLayoutType& p = model::PipeLayout[i];
            p.PipeName = s.name;
            p.PipeID = static_cast<std::int32_t>(i);
            p.UpNodeIDno = s.up;
            p.DwNodeIDno = s.dw;
            p.PipeType = s.kind;
            p.PipeShape = s.shape;
            p.Di = s.di;
            p.Width = s.width > 0 ? s.width : s.di;
            p.Height = s.height > 0 ? s.height : s.di;
            p.k_wet = 0.0015;
            p.Length = s.length;
            p.Slope = s.slope;
            p.UpZ = s.up >= 0 ? nodeZ[static_cast<std::size_t>(s.up)] : 10.0;
            p.DwZ = p.UpZ - s.slope * s.length;
            p.UpX = static_cast<double>(i);
            p.DwX = static_cast<double>(i) + s.length;
            p.FlowQdivider = 1;
            p.HDownDropToPipe = -1;
            if (s.kind == "G" && s.slope > 0 && engine::sectionKindOf(s.shape) == engine::SectionKind::Circular) {
                p.Vwfull = frictionLawVelocity(s.di / 4, s.slope, p.k_wet);
                p.Qfull = p.Vwfull * engine::kQuarterPi * s.di * s.di;
            }
        }
        linkPipes();

        model::PipeResults.assign(P, model::PipeResultsType{});
        model::WaterHydraulics.assign(P, steps + 1);
        model::GasHydraulics.assign(P, steps + 1);
        model::PipeFlowPar.assign(P, steps + 1);
        model::VarParCstart.assign(P, steps + 1);
        model::VarParEnd.assign(P, steps + 1);
        model::runInflow.assign(P, steps + 1);
        model::WallShear.assign(P, steps);
        for (std::size_t i = 0; i < P; ++i)
            for (auto& f : model::PipeFlowPar[i]) f.dx = model::PipeLayout[i].Length / (std::trunc(model::PipeLayout[i].Length) + 1);

        model::NodeFixed.assign(N, model::NodeFixedType{});
        for (std::size_t n = 0; n < N; ++n) model::NodeFixed[n].ID = static_cast<std::uint32_t>(n);
        model::NodeVaried.assign(N, steps);

        order();
        setDividers();
    }

    // Neighbour lists, outlets and dividers from the node numbers.
    static void linkPipes() {
        const std::size_t P = model::PipeLayout.size();
        for (std::size_t i = 0; i < P; ++i) {
            model::PipeLayoutType& p = model::PipeLayout[i];
            p.UpStrPipes.fill(-1);
            p.DwStrPipes.fill(-1);
            p.UpStrPipeNo = 0;
            p.DwStrPipeNo = 0;
            for (std::size_t k = 0; k < P; ++k) {
                const model::PipeLayoutType& q = model::PipeLayout[k];
                if (p.UpNodeIDno >= 0 && q.DwNodeIDno == p.UpNodeIDno && p.UpStrPipeNo < 21)
                    p.UpStrPipes[p.UpStrPipeNo++] = static_cast<std::int32_t>(k);
                if (p.DwNodeIDno >= 0 && q.UpNodeIDno == p.DwNodeIDno && p.DwStrPipeNo < 21)
                    p.DwStrPipes[p.DwStrPipeNo++] = static_cast<std::int32_t>(k);
            }
            p.IsEndPipe = p.DwStrPipeNo == 0;
        }
        for (std::size_t i = 0; i < P; ++i) {
            std::size_t leaving = 0;
            for (std::size_t k = 0; k < P; ++k)
                if (model::PipeLayout[k].UpNodeIDno == model::PipeLayout[i].UpNodeIDno && model::PipeLayout[i].UpNodeIDno >= 0)
                    ++leaving;
            model::PipeLayout[i].IsDivider = leaving > 1;
        }
    }

    static void order() {
        std::vector<std::int32_t> up, dw;
        for (const auto& p : model::PipeLayout) {
            up.push_back(p.UpNodeIDno);
            dw.push_back(p.DwNodeIDno);
        }
        const engine::OrderResult r = engine::orderPipesCore(up, dw);
        model::CalcOrder.assign(model::PipeLayout.size(), static_cast<std::uint32_t>(engine::kNotOrdered));
        for (std::size_t k = 0; k < r.order.size(); ++k) model::CalcOrder[k] = static_cast<std::uint32_t>(r.order[k]);
        model::orderedPipeCount = static_cast<std::uint32_t>(r.order.size());
    }

    // The share of a pipe at its upstream node, in every step (the driver's
    // first stage does this from the inputs).
    static void setDivider(std::size_t pipe, double share) {
        model::PipeLayout[pipe].FlowQdivider = share;
        for (auto& w : model::WaterHydraulics[pipe]) w.FlowDivider = share;
        for (auto& g : model::GasHydraulics[pipe]) g.FlowDivider = share;
    }
    static void setDividers() {
        for (std::size_t i = 0; i < model::PipeLayout.size(); ++i) setDivider(i, model::PipeLayout[i].FlowQdivider);
    }

    // The own inflow of a pipe in a step: unscaled in VarParCstart, scaled by
    // the flow factor in runInflow.
    static void setInflow(std::size_t pipe, std::size_t step, double q) {
        model::VarParCstart[pipe][step].Qw = q;
        model::runInflow[pipe][step] = q * model::FlowFactor;
    }

    // The limits of the run (after the inflows and loaded restrictions).
    static void setDefaultRestrictions() { engine::SetDefaultRestrictions(); }

    static std::size_t pipes() { return model::PipeLayout.size(); }
    static std::size_t steps() { return model::ProjectSetupRecord.nSteps; }
    static model::WaterHydraulicsType& water(std::size_t p, std::size_t j) { return model::WaterHydraulics[p][j]; }

    engine::HydraulicsWork work;
};

} // namespace corvane::testing
