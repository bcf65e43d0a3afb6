// Every pipe of the process pass computes from its own inputs: whatever the
// run context holds when a pipe starts (what the pipe before it left, or any
// value at all in the working state, the segment, the rates and the clocks),
// the run gives the same bytes. This is what lets pipes on separate branches run
// side by side, each worker with its own copy of the context.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QualityTestSupport.h"
#include "base/DateTime.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "support/ArrayBytes.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::bytesOf;

namespace {

// Puts values no pipe would leave into the working part of the context.
void scramble(engine::RunContext& c) {
    c.state.pH = 3.1;
    c.state.SO = 7.5;
    c.state.pH2Sg = 1e-3;
    c.state.HnCO2tot = 0.02;
    c.segment.SegDtGas = 0.5;
    c.segment.SulfideFormationFactor = 9;
    c.rates.rRea = 4;
    c.temperature.SOsat = 1;
    c.speciation.NH3ToNH4Ratio = 0.7;
    c.clocks.ReachTravelTime = 1e4;
    c.kinetics.uptakeKept = true;
    c.kinetics.uptakePower = 2;
}

// An engine host that scrambles the run's context at every pending-message
// point of the process pass, that is between one pipe and the next.
class ScramblingHost : public engine::RecordingEngineHost {
public:
    engine::RunContext* target = nullptr;
    void setMainProgressText(const std::string& text) override {
        RecordingEngineHost::setMainProgressText(text);
        m_processing = text == "Calculating processes";
    }
    void processPendingEvents() override {
        RecordingEngineHost::processPendingEvents();
        if (m_processing && target != nullptr) scramble(*target);
    }

private:
    bool m_processing = false;
};

class PipeScratchRun : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        m_project = dir.file("P.cvp");
        for (const char* name : {"links.txt", "flow.txt", "matter.txt"})
            std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/backward/" + name, dir.file(name));
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"new", m_project},
              {"convert", "network", m_project, dir.file("links.txt")},
              {"convert", "flow", m_project, dir.file("flow.txt"), "--variation"},
              {"convert", "matter", m_project, dir.file("matter.txt")}}) {
            const auto r = corvane::testing::runCvtool(args);
            ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
        }
    }

    struct Results {
        std::vector<unsigned char> outlet, inlet, corrosion;
    };

    // One run of the project with the context `context`, its result arrays.
    Results runWith(engine::RunContext& context, bool scrambling = false) {
        corvane::testing::RecordingBuilderUi ui;
        EXPECT_EQ(project::openProjectFile(m_project, ui), project::CommandResult::Done);
        model::RunCount = 1;
        ScramblingHost host;
        if (scrambling) host.target = &context;
        host.RunStartTime = base::now();
        engine::RunCommandOptions options;
        options.seed = 11;
        EXPECT_TRUE(engine::RunIt(context, host, options));
        EXPECT_TRUE(host.messages().empty());
        return {bytesOf(model::VarParEnd), bytesOf(model::VarParCstartPlot), bytesOf(model::StepCorrosionMax)};
    }

    corvane::testing::TempDir dir;
    std::string m_project;
};

TEST_F(PipeScratchRun, GivesTheSameBytesWhateverTheContextHeldBefore) {
    // The first run computes the hydraulics and writes the cache; the runs
    // compared both read it back.
    engine::RunContext first;
    runWith(first);
    engine::RunContext fresh;
    const Results reference = runWith(fresh);
    ASSERT_FALSE(reference.outlet.empty());

    // The context of the first run, as its last pipe left it; then the same
    // scrambled before the run and between every two pipes of its pass.
    for (const bool scrambling : {false, true}) {
        SCOPED_TRACE(scrambling ? "scrambled between pipes" : "context of an earlier run");
        if (scrambling) scramble(first);
        const Results again = runWith(first, scrambling);
        EXPECT_TRUE(again.outlet == reference.outlet);
        EXPECT_TRUE(again.inlet == reference.inlet);
        EXPECT_TRUE(again.corrosion == reference.corrosion);
    }
}

} // namespace
