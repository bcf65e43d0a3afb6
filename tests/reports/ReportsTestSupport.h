#pragma once
// A model that looks like the end of a completed run, filled by hand, for the
// tests of the report writers.
#include <string>

#include <gtest/gtest.h>

#include "base/Numbers.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "reports/ResultsTable.h"

namespace corvane::testing {

class RunResultsModel : public ::testing::Test {
protected:
    void TearDown() override {
        model::releaseModelArrays();
        model::clearLastRunResults();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::CurrentProjectRecord = model::CurrentProjectRecordT{};
        model::NetworkLoaded = false;
        reports::OutputFlags.fill(false);
        reports::OutputAtDownstream = false;
        base::setDecimalSeparator('.');
    }

    // Sizes every array for `pipes` pipes, `nodes` nodes and `steps` steps
    // (t0 0 h, dt 1 h), every pipe marked, and records the completed run.
    void makeRun(std::uint32_t pipes, std::uint32_t nodes, std::uint32_t steps) {
        auto& r = model::ProjectSetupRecord;
        r.nPipes = pipes;
        r.nNodes = nodes;
        r.nSteps = steps;
        r.FirstTimeHours = 0;
        r.TimeStepHours = 1;
        model::CurrentProjectRecord.ProjectFile.assign("/projects/report.cvp");
        model::AllocateNetworkArrays();
        model::AllocatePipeStateArrays();
        model::NodeFixed.assign(nodes, model::NodeFixedType{});
        model::AllocateNodeVaried();
        model::GasWater.resize(pipes);
        engine::AllocateRunResults(m_run);
        for (std::uint32_t i = 0; i < pipes; ++i) {
            model::PipeLayout[i].PipeName.assign("P" + std::to_string(i + 1));
            model::PipeLayout[i].Slope = 0.01;
            model::PipeResults[i].CalcDone = true;
        }
        for (std::uint32_t k = 0; k < nodes; ++k) {
            model::NodeFixed[k].Name.assign("N" + std::to_string(k + 1));
            for (std::uint32_t j = 0; j < steps; ++j) {
                model::NodeVaried[k][j].QgToNodePipes.fill(-1);
                model::NodeVaried[k][j].QwToNodePipes.fill(-1);
            }
        }
        model::rebuildNodeNameList();
        model::NetworkLoaded = true;
        model::T = 20;
        model::ParSetRecord.Entries[71].Mean = 20;
        reports::OutputFlags.fill(false);
        reports::OutputFlags[0] = true;
        engine::recordCompletedRun();
    }

    engine::RunContext m_run;
};

} // namespace corvane::testing
