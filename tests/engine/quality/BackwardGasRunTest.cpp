// A whole run of a project whose air flows upstream in some pipe steps: a
// chain of three sewers carrying sulfide-laden wastewater over a day in 24
// steps, with the air flows of the middle pipe in steps 6 to 11 and of the last
// pipe in steps 7 and 8 read back as running upstream. The run is compared
// with itself as the process pass left it (taken at the last pending-message
// point of the run, after which only the backward gas pass changes results).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QualityTestSupport.h"
#include "base/DateTime.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/StateFields.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/RecordingBuilderUi.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;

namespace {

constexpr std::uint32_t kPipes = 3;
constexpr std::uint32_t kSteps = 24;
constexpr double kUpstreamAirFlow = -0.02; // m3/s, as the ventilation model gives it

bool upstreamAir(std::uint32_t pipe, std::uint32_t step) {
    if (pipe == 1) return step >= 6 && step <= 11;
    if (pipe == 2) return step == 7 || step == 8;
    return false;
}

// An engine host that keeps the results of the run as they were at each
// pending-message point, until the driver hides its progress bar at the end.
// It can also play the user who presses Abort once the process pass has
// computed a number of pipes.
class SnapshotHost : public engine::RecordingEngineHost {
public:
    int abortAfterPipes = -1;

    void setMainProgressText(const std::string& text) override {
        RecordingEngineHost::setMainProgressText(text);
        if (text == "Calculating processes") m_processing = true;
    }
    void processPendingEvents() override {
        RecordingEngineHost::processPendingEvents();
        if (m_ended) return;
        // The first point of the process pass comes before its first pipe.
        if (m_processing && m_pipePoints++ == abortAfterPipes) model::RunAborted = true;
        plot = model::VarParCstartPlot;
        corrosionMax = model::StepCorrosionMax;
        corrosionMean = model::StepCorrosionMean;
    }
    void setProgressVisible(bool visible) override {
        RecordingEngineHost::setProgressVisible(visible);
        if (!visible) m_ended = true;
    }

    model::PipeStepArray<model::VarParCstartPlotType> plot;
    model::PipeStepArray<float> corrosionMax, corrosionMean;

private:
    bool m_processing = false;
    bool m_ended = false;
    int m_pipePoints = 0;
};

class ReversedAirRun : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        m_project = dir.file("P.cvp");
        for (const char* name : {"links.txt", "flow.txt", "matter.txt"})
            std::filesystem::copy_file(std::string(CORVANE_FIXTURES) + "/backward/" + name, dir.file(name));
    }

    // The project converted from the fixture's files, with the air flows of
    // the steps upstreamAir names running upstream.
    void convert() {
        runTool({"new", m_project});
        runTool({"convert", "network", m_project, dir.file("links.txt")});
        runTool({"convert", "flow", m_project, dir.file("flow.txt"), "--variation"});
        runTool({"convert", "matter", m_project, dir.file("matter.txt")});
        loadUpstreamAirFlows();
    }

    void runOnce() {
        ASSERT_NO_FATAL_FAILURE(convert());
        corvane::testing::RecordingBuilderUi ui;
        ASSERT_EQ(project::openProjectFile(m_project, ui), project::CommandResult::Done);
        model::RunCount = 1;
        host.RunStartTime = base::now();
        engine::RunCommandOptions options;
        options.seed = 11;
        ASSERT_TRUE(engine::RunIt(run, host, options));
        ASSERT_EQ(model::ProjectSetupRecord.nPipes, kPipes);
        ASSERT_EQ(model::ProjectSetupRecord.nSteps, kSteps);
        for (std::uint32_t p = 0; p < kPipes; ++p)
            ASSERT_EQ(model::PipeLayout[p].PipeName.utf8(), "B" + std::to_string(p + 1));
    }

    static void runTool(const std::vector<std::string>& args) {
        const auto r = corvane::testing::runCvtool(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }

    // The air flows read back from the ventilation model ("GasFlow.pix", one
    // record per pipe and step 0 ... nSteps), as the air-flow conversion
    // leaves them.
    void loadUpstreamAirFlows() {
        const std::string path = project::gasFlowFileName(m_project);
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        constexpr std::size_t size = sizeof(model::PipeLoadedParType);
        ASSERT_EQ(bytes.size(), kPipes * (kSteps + 1) * size);
        for (std::uint32_t p = 0; p < kPipes; ++p)
            for (std::uint32_t j = 0; j < kSteps; ++j) {
                if (!upstreamAir(p, j)) continue;
                model::PipeLoadedParType record;
                char* at = bytes.data() + (p * (kSteps + 1) + j) * size;
                std::memcpy(&record, at, size);
                record.BKQg = kUpstreamAirFlow;
                record.BKQgLoaded = 1;
                std::memcpy(at, &record, size);
            }
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static std::vector<double> gases(const model::VarParCstartPlotType& e) {
        std::vector<double> v;
        for (const auto& g : engine::fields::kGases) v.push_back(e.*g.inlet);
        return v;
    }

    corvane::testing::TempDir dir;
    SnapshotHost host;
    std::string m_project;
};

TEST_F(ReversedAirRun, RecomputesTheInletAirOfTheStepsWhoseAirFlowsUpstream) {
    ASSERT_NO_FATAL_FAILURE(runOnce());
    EXPECT_TRUE(host.messages().empty());
    EXPECT_TRUE(run.flags.BackwardGasPass);
    ASSERT_EQ(host.plot.size(), kPipes);
    const double atmosphericO2 = model::ParSetRecord.Entries[193].Mean * 1e-6;

    int recomputed = 0;
    for (std::uint32_t p = 0; p < kPipes; ++p)
        for (std::uint32_t j = 0; j < kSteps; ++j) {
            SCOPED_TRACE("pipe " + std::to_string(p) + " step " + std::to_string(j));
            const bool flagged = upstreamAir(p, j);
            ASSERT_EQ(model::GasHydraulics[p][j].Qg < 0, flagged);
            ASSERT_EQ(bool(model::backwardGasSteps[p][j]), flagged);
            const auto& before = host.plot[p][j];
            const auto& after = model::VarParCstartPlot[p][j];
            // The step's corrosion, as the process pass counted it.
            EXPECT_EQ(model::StepCorrosionMax[p][j], host.corrosionMax[p][j]);
            EXPECT_EQ(model::StepCorrosionMean[p][j], host.corrosionMean[p][j]);
            if (!flagged) {
                EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
                continue;
            }
            // The water is as the process pass stored it; the air is new.
            for (const auto& f : engine::fields::kInletFields) {
                const bool air = std::any_of(engine::fields::kGases.begin(), engine::fields::kGases.end(),
                                             [&](const auto& g) { return g.inlet == f.inlet; });
                if (!air && f.inlet != &model::VarParCstartPlotType::SurfaceCorrosion) {
                    EXPECT_EQ(after.*f.inlet, before.*f.inlet);
                }
            }
            EXPECT_NE(gases(after), gases(before));
            if (after.pH2Sg != before.pH2Sg) ++recomputed;
            for (const double g : gases(after)) {
                EXPECT_TRUE(std::isfinite(g));
                EXPECT_GE(g, 0);
            }
            // Oxygen-poor wastewater takes oxygen from the air, sulfide-laden
            // water gives it hydrogen sulfide: the wall corrodes.
            EXPECT_LE(after.pO2g, atmosphericO2);
            EXPECT_GT(after.pH2Sg, 0);
            EXPECT_GT(after.SurfaceCorrosion, 0);
            EXPECT_LE(after.SurfaceCorrosion, 10);
            EXPECT_GE(after.time, before.time);
        }
    EXPECT_EQ(recomputed, 8);
}

TEST_F(ReversedAirRun, AirFlowingUpstreamOverANearlyFullReachStaysFinite) {
    // B3 rises 0.3 m towards its free outfall: its water stands nearly to the
    // crown at its inlet and falls to the critical depth at its outlet, so its
    // upstream reaches hold far more water per volume of air than the last
    // one. The ammonia the air exchanges there must stay bounded.
    std::string links;
    {
        std::ifstream in(dir.file("links.txt"), std::ios::binary);
        links.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string b3 = "B3\tM3\tM4\tConduit\tCONC\tCircular\t400\t400\t400\t1.5\t0.5\t100\t9.00\t8.50";
    const std::size_t at = links.find(b3);
    ASSERT_NE(at, std::string::npos);
    links.replace(at, b3.size(), "B3\tM3\tM4\tConduit\tCONC\tCircular\t400\t400\t400\t1.5\t-0.3\t100\t9.00\t9.30");
    std::ofstream(dir.file("links.txt"), std::ios::binary) << links;

    ASSERT_NO_FATAL_FAILURE(runOnce());
    EXPECT_TRUE(host.messages().empty()) << (host.messages().empty() ? "" : host.messages().front().text);
    EXPECT_FALSE(model::RunAborted);
    ASSERT_TRUE(bool(model::backwardGasSteps[2][7]));
    ASSERT_TRUE(model::WaterHydraulics[2][7].HasBW);
    const auto& inlet = model::VarParCstartPlot[2][7];
    for (const double g : gases(inlet)) {
        EXPECT_TRUE(std::isfinite(g));
        EXPECT_GE(g, 0);
    }
    // Air in equilibrium with the water's free ammonia holds some ppm of it.
    EXPECT_LT(inlet.pNH3g, 1e-3);
}

TEST_F(ReversedAirRun, TheNodesAtBothEndsMixTheRecomputedAir) {
    // B2 (pipe 1) runs from node M2 to M3; in its steps with upstream air,
    // M3 ends up with the air B2 carries back from it, and M2 mixes what B2
    // brings with what B1 delivers and what M2 draws in.
    ASSERT_NO_FATAL_FAILURE(runOnce());
    const std::int32_t m2 = model::PipeLayout[1].UpNodeIDno;
    const std::int32_t m3 = model::PipeLayout[1].DwNodeIDno;
    ASSERT_GE(m2, 0);
    ASSERT_GE(m3, 0);
    for (std::uint32_t j = 6; j <= 11; ++j) {
        SCOPED_TRACE("step " + std::to_string(j));
        const auto& atM2 = model::NodeVaried[static_cast<std::size_t>(m2)][j];
        const auto& atM3 = model::NodeVaried[static_cast<std::size_t>(m3)][j];
        for (const auto& g : engine::fields::kGases) {
            EXPECT_EQ(model::VarParEnd[1][j].*g.outlet, atM3.*g.node);
            // A mix lies between the airs it is made of.
            std::vector<double> sources{model::VarParCstartPlot[1][j].*g.inlet};
            if (model::GasHydraulics[0][j].Qg > 0) sources.push_back(model::VarParEnd[0][j].*g.outlet);
            if (atM2.QgIntake > 0)
                sources.push_back(model::ParSetRecord.Entries[static_cast<std::size_t>(g.atmosphereEntry)].Mean * 1e-6);
            const double lowest = *std::min_element(sources.begin(), sources.end());
            const double highest = *std::max_element(sources.begin(), sources.end());
            EXPECT_GE(atM2.*g.node, lowest * (1 - 1e-12));
            EXPECT_LE(atM2.*g.node, highest * (1 + 1e-12));
        }
    }
}

TEST_F(ReversedAirRun, RunsAlsoAfterAProcessPassThatWasAborted) {
    // Abort pressed after B2: B3 is not computed, the backward pass still runs.
    host.abortAfterPipes = 2;
    ASSERT_NO_FATAL_FAILURE(runOnce());
    EXPECT_TRUE(model::RunAborted);
    for (std::uint32_t j = 0; j < kSteps; ++j) EXPECT_EQ(host.plot[2][j].SO, 0) << j; // B3 never computed
    for (std::uint32_t j = 6; j <= 11; ++j) {
        SCOPED_TRACE("step " + std::to_string(j));
        EXPECT_GT(host.plot[1][j].XHw, 0); // B2 computed
        EXPECT_NE(gases(model::VarParCstartPlot[1][j]), gases(host.plot[1][j]));
    }
}

} // namespace
