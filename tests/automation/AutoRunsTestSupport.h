#pragma once
// A small model for the tests of the automatic calibration and the automatic
// dosing: two pipes of one time step with every array the commands read, the
// factory parameter set with every distribution fixed, the parameter file in
// a temporary folder, and a trial that puts a known function in place of the
// network run.
#include <functional>
#include <string>
#include <vector>

#include "engine/quality/QualityTestSupport.h"
#include "engine/quality/RecordingEngineHost.h"
#include "automation/TrialRun.h"
#include "model/Globals.h"
#include "support/TempDir.h"

namespace corvane::testing {

// A trial whose run is a function: `run` gets the number of the run (from 1)
// and writes what the command is to read into the model arrays.
class FunctionTrial : public engine::TrialRun {
public:
    std::function<void(int run)> run = [](int) {};
    // Called by prepare() with the number of the coming run; may set RunAborted.
    std::function<void(int run)> beforeRun = [](int) {};
    int begins = 0, prepares = 0, runs = 0;

    void begin() override { ++begins; }
    void prepare() override { beforeRun(++prepares); }
    void calculate() override { run(++runs); }
};

class AutoRunModel : public FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
        auto& p = model::ProjectSetupRecord;
        p.nPipes = 2;
        p.nNodes = 0;
        p.nSteps = 1;
        p.TimeStepSec = 3600;
        p.ParFileName.assignUtf8(dir.file("p.par"));
        p.NetworkFileName.assignUtf8(dir.file("links.txt"));
        model::PipeLayout.assign(2, model::PipeLayoutType{});
        model::PipeLayout[0].PipeName = "P1";
        model::PipeLayout[1].PipeName = "Outfall";
        for (auto& l : model::PipeLayout) l.Length = 10;
        model::PipeResults.assign(2, model::PipeResultsType{});
        model::VarParEnd.assign(2, 2);
        model::VarParCstartPlot.assign(2, 2);
        model::PipeFlowPar.assign(2, 2);
        model::GasWater.assign(2, std::vector<model::GasWaterVar>(12));
        model::StopRun = false;
        model::ValueDrawn = false;
        model::FlowLoaded = true;
    }
    void TearDown() override {
        model::StopRun = false;
        model::FlowLoaded = false;
        FactoryModel::TearDown();
    }

    TempDir dir;
    engine::RecordingEngineHost host;
    FunctionTrial trial;
};

} // namespace corvane::testing
