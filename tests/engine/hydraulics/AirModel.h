#pragma once
// A clean model for the sewer-air tests: the arrays sized for a network of
// the given counts, the working parameters of the air flow at their factory
// values, and everything put back afterwards.
#include <cmath>
#include <cstdint>
#include <numbers>

#include <gtest/gtest.h>

#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::testing {

// A circular section of diameter D filled to depth h: the water and air sides.
struct CircleSection {
    double Aw, PeriW, Br, Ag, PeriC;
};
inline CircleSection circleSection(double D, double h) {
    const double theta = std::acos(1.0 - 2.0 * h / D); // half the wetted angle
    const double Aw = D * D / 8.0 * (2.0 * theta - std::sin(2.0 * theta));
    const double PeriW = theta * D;
    const double full = std::numbers::pi * D * D / 4.0;
    return {Aw, PeriW, D * std::sin(theta), full - Aw, std::numbers::pi * D - PeriW};
}

class AirModel : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = {model::T, model::kFric, model::CDrag, model::Drop_min, model::Drop_Strength, model::aHeight,
                   model::aFlow, model::aTail};
        clearModel();
        model::T = 20.0;
        model::kFric = 0.001;
        model::CDrag = 0.00755;
        model::Drop_min = 0.025;
        model::Drop_Strength = {0.2, 0.2, 0.2, 0.2};
        model::aHeight = {0.75, 0.75, 0.75, 0.75};
        model::aFlow = {-0.2, -0.2, -0.2, -0.2};
        model::aTail = {0.1, 0.1, 0.1, 0.1};
    }
    void TearDown() override {
        clearModel();
        model::T = m_saved.T;
        model::kFric = m_saved.kFric;
        model::CDrag = m_saved.CDrag;
        model::Drop_min = m_saved.Drop_min;
        model::Drop_Strength = m_saved.Drop_Strength;
        model::aHeight = m_saved.aHeight;
        model::aFlow = m_saved.aFlow;
        model::aTail = m_saved.aTail;
    }

    // Sizes the model for `pipes` pipes, `nodes` nodes (ID = index) and
    // `steps` time steps, every record zeroed; the per-pipe-and-step arrays
    // get the spare entry at index `steps`.
    static void sizeModel(std::uint32_t pipes, std::uint32_t nodes, std::uint32_t steps) {
        model::ProjectSetupRecord.nPipes = pipes;
        model::ProjectSetupRecord.nNodes = nodes;
        model::ProjectSetupRecord.nSteps = steps;
        model::ProjectSetupRecord.TimeStepSec = 3600.0;
        model::PipeLayout.assign(pipes, model::PipeLayoutType{});
        for (std::uint32_t p = 0; p < pipes; ++p) {
            model::PipeLayout[p].PipeName.assign("P" + std::to_string(p));
            model::PipeLayout[p].UpNodeIDno = -1;
            model::PipeLayout[p].DwNodeIDno = -1;
        }
        model::WaterHydraulics.assign(pipes, steps + 1);
        model::GasHydraulics.assign(pipes, steps + 1);
        model::VarParEnd.assign(pipes, steps + 1);
        model::PipeFlowPar.assign(pipes, steps + 1);
        model::PipeLoadedPar.assign(pipes, steps + 1);
        model::NodeFixed.assign(nodes, model::NodeFixedType{});
        for (std::uint32_t n = 0; n < nodes; ++n) model::NodeFixed[n].ID = n;
        model::NodeVaried.assign(nodes, steps);
    }

private:
    static void clearModel() {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }

    struct Saved {
        double T, kFric, CDrag, Drop_min;
        std::array<double, 4> Drop_Strength, aHeight, aFlow, aTail;
    } m_saved{};
};

} // namespace corvane::testing
