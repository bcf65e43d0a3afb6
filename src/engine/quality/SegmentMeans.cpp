/*
 * Fills the per-step result means of a pipe, from the step's hydraulics or its backwater profile,
 * and turns the summed corrosion rate of a step into a mean. It also derives each pipe's own
 * inflow from its upstream node's intake and rewrites the start-state file, recording the file's
 * age.
 */
#include "engine/quality/SegmentMeans.h"

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "engine/quality/RunPreparation.h"
#include "model/Globals.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::engine {

void StoreSegmentMeans(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::size_t pointIndex) {
    if (pointIndex != 0) return;
    // A pipe or step outside the means table is ignored and writes nothing.
    if (pipe >= model::StepVwMean.size() || step >= model::StepVwMean.columns()) return;
    const auto& w = model::WaterHydraulics[pipe][step];
    const auto& g = model::GasHydraulics[pipe][step];
    float& vw = model::StepVwMean[pipe][step];
    float& depth = model::StepDepthMean[pipe][step];
    float& vg = model::StepVgMean[pipe][step];
    const auto& profile = work.BWsegments();
    // Only segments that both the count and the profile hold are averaged.
    const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), profile.size());
    if (!w.HasBW || n == 0) {
        vw = static_cast<float>(w.Vw);
        depth = static_cast<float>(w.y_n);
        vg = static_cast<float>(g.vg);
        return;
    }
    const auto& l = model::PipeLayout[pipe];
    // The bed slope from the end heights; a pipe of zero length counts as level.
    const double s0 = l.Length > 0 ? (l.UpZ - l.DwZ) / l.Length : 0.0;
    const double dx = model::PipeFlowPar[pipe][step].dx;
    const double count = static_cast<double>(n);
    vw = depth = vg = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const auto& s = profile[k];
        vw = static_cast<float>(vw + s.Vw / count);
        // The depth of segment k is its level s.y less the bed height there; e.g. UpZ 10, slope
        // 0.01, dx 5 and k 2 give a bed of 9.9, so y 10.3 adds 0.4 / n.
        depth = static_cast<float>(depth + (s.y - (l.UpZ - s0 * static_cast<double>(k) * dx)) / count);
        // A segment with no air area adds nothing but still counts in n, so it lowers the air
        // mean.
        if (s.Ag > 0) vg = static_cast<float>(vg + (g.Qg / s.Ag) / count);
    }
}

void AverageStepCorrosion(std::uint32_t pipe, std::uint32_t step, std::size_t pointIndex) {
    if (pipe >= model::StepCorrosionMean.size() || step >= model::StepCorrosionMean.columns()) return;
    float& mean = model::StepCorrosionMean[pipe][step];
    // With pointIndex 3 the sum of four points' rates is divided by 4.
    mean = static_cast<float>(mean / static_cast<double>(pointIndex + 1));
}

void DeriveOwnInflows() {
    const auto& r = model::ProjectSetupRecord;
    const std::size_t pipes = r.nPipes;
    const std::size_t steps = r.nSteps;
    // The node names give a pipe's node; a list that is not the nodes' own
    // would find no node and write the inflows away.
    if (model::NodeNameList.size() != model::NodeFixed.size()) model::rebuildNodeNameList();
    for (std::size_t i = 0; i < pipes; ++i) {
        const int n = model::NodeNameList.indexOf(model::PipeLayout[i].UpNodeName.view());
        // A pipe whose node is not in the node table keeps its inflow.
        if (n < 0 || static_cast<std::size_t>(n) >= model::NodeVaried.size()) continue;
        for (std::size_t j = 0; j < steps; ++j)
            setOwnInflow(i, j,
                         model::NodeVaried[static_cast<std::size_t>(n)][j].QwIntake * model::WaterHydraulics[i][j].FlowDivider);
    }
}

void WriteStartStateFile() {
    auto& r = model::ProjectSetupRecord;
    const std::string path = r.FlowRecordFile.utf8();
    project::withStartStateBytes([&](std::string_view bytes) { base::writeFileAtomic(path, bytes); });
    base::DateTime age = 0;
    // When the age cannot be read, FlowFileAge is set to 0.
    r.FlowFileAge = base::fileAge(path, age) ? age : 0.0;
}

} // namespace corvane::engine
