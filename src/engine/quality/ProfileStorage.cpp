/*
 * Writes the process pass's working state into the model's result tables: one inlet row per pipe
 * step, profile points along each pipe, and each step's corrosion maximum and sum. Point writers
 * reach rows through pointOf, which grows GasWater on demand, and narrow values through single.
 * The two walk functions share lastWalkPoint's bound and both restart run.clocks.ReachDistance at
 * 0, so after either call it holds the distance walked.
 */
#include "engine/quality/ProfileStorage.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/quality/RunPreparation.h"
#include "engine/quality/StateFields.h"
#include "model/Globals.h"

namespace corvane::engine {

using model::GasWaterVar;
using model::ParSetRecord;
using model::ProjectSetupRecord;

namespace {

// A value stored in single precision; beyond the range of a float it becomes
// the infinity of its sign, as the hardware conversion gives.
float single(double x) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Example: 1e40 lies above the float maximum (about 3.4e38) and becomes +infinity; a NaN fails
    // both tests and reaches the cast unchanged.
    if (x > kLargest) return std::numeric_limits<float>::infinity();
    if (x < -kLargest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

// The profile row of a pipe, grown to hold point `point`.
GasWaterVar& pointOf(std::uint32_t pipe, std::size_t point) {
    auto& gasWater = model::GasWater;
    // Growing the outer table is why pipes only run side by side when GasWater already holds every
    // pipe.
    if (gasWater.size() <= pipe) gasWater.resize(std::size_t{pipe} + 1);
    auto& row = gasWater[pipe];
    if (row.size() <= point) row.resize(point + 1);
    return row[point];
}

// The highest point a walk along the pipe in reaches of `dx` may reach: one
// past the pipe's end at most; one point when the reach does not advance.
std::size_t lastWalkPoint(double length, double dx) {
    // Also catches a NaN dx, so the walk ends after its first point.
    if (!(dx > 0)) return 1;
    // One below profileCellCount, the size fullReach gives a pipe's row, so the highest index a
    // walk reaches stays inside such a row.
    return profileCellCount(length, dx) - 1;
}

} // namespace

bool profileOutputOn(std::uint32_t step) {
    return !ProjectSetupRecord.FlowVariation ||
           (ParSetRecord.DiurnalSimShow == 1 && step == ParSetRecord.DiurnalSimShowTimeStep);
}

void StoreInletState(const RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    model::VarParCstartPlotType& e = model::VarParCstartPlot[pipe][step];
    const bool water = model::WaterHydraulics[pipe][step].Qw > 0;
    // Each InletField pairs a member of the inlet record with one of the state; without flow the
    // entry is written as 0 rather than left from an earlier run.
    for (const fields::InletField& f : fields::kInletFields) e.*f.inlet = water ? run.state.*f.state : 0.0;
    e.SurfaceCorrosion = run.state.SurfaceCorrosion;
    e.time = currentStepTime(run.hydraulics);
}

namespace {

// The profile point itself: the state and the hydraulics at the point, when
// profiles are kept for the step.
void storePointValues(const RunContext& run, std::uint32_t pipe, std::uint32_t step, std::size_t point) {
    if (!profileOutputOn(step)) return;
    GasWaterVar& p = pointOf(pipe, point);
    for (const fields::PointField& f : fields::kPointFields) p.*f.point = single(run.state.*f.state);

    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    const auto& profile = run.hydraulics.BWsegments();
    // Clipped to the stored vector too, so a count larger than the profile cannot index past it.
    const std::size_t segments = std::min<std::size_t>(run.hydraulics.BWsegmentCount(), profile.size());
    if (w.HasBW && segments > 0) {
        const model::BWhydraulicType& s = profile[std::min(point, segments - 1)];
        p.y = single(s.y);
        p.dm = single(s.dm + s.PipeInvert);
        p.Vw = single(s.Vw);
        p.Ag = single(s.Ag);
        p.tau = single(std::max(s.tau, 0.0));
    } else {
        const model::PipeLayoutType& l = model::PipeLayout[pipe];
        // A length of 0 or less gives slope 0, keeping z at UpZ instead of dividing by nothing.
        const double slope = l.Length > 0 ? (l.DwZ - l.UpZ) / l.Length : 0.0;
        // Example: UpZ 10, DwZ 9, Length 100 gives slope -0.01; point 5 with dx 4 gives z = 10 -
        // 0.2 = 9.8.
        const double z = l.UpZ + slope * (static_cast<double>(point) * model::PipeFlowPar[pipe][step].dx);
        p.y = single(w.y_n + z);
        p.dm = single(w.Br > 0 ? w.Aw / w.Br + z : z);
        p.Vw = single(w.Vw);
        p.Ag = single(model::GasHydraulics[pipe][step].Ag);
        const float tau = model::WallShear[pipe][step];
        p.tau = tau < 0 ? 0.0f : tau;
    }
}

} // namespace

void StoreProfilePoint(const RunContext& run, std::uint32_t pipe, std::uint32_t step, std::size_t point) {
    // Read once, so CorrSum, the maximum and the sum all take the same rate.
    const double corrosion = run.state.SurfaceCorrosion;
    storePointValues(run, pipe, step, point);
    if (ProjectSetupRecord.FlowVariation && step >= ParSetRecord.IniHours && ParSetRecord.DiurnalSimShow == 1) {
        GasWaterVar& p = pointOf(pipe, point);
        p.CorrSum = single(p.CorrSum + corrosion);
    }
    float& largest = model::StepCorrosionMax[pipe][step];
    if (corrosion > largest) largest = single(corrosion);
    float& sum = model::StepCorrosionMean[pipe][step];
    // The sum stays in float, so each addition is rounded to single precision.
    sum = single(sum + corrosion);
}

void storeProfilePointUncounted(const RunContext& run, std::uint32_t pipe, std::uint32_t step, std::size_t point) {
    storePointValues(run, pipe, step, point);
}

void ClearProfilePoint(std::uint32_t pipe, std::size_t point) {
    if (ProjectSetupRecord.FlowVariation) return;
    // Unlike pointOf, a point the row lacks is skipped, not grown.
    if (pipe >= model::GasWater.size() || point >= model::GasWater[pipe].size()) return;
    GasWaterVar& p = model::GasWater[pipe][point];
    for (const fields::PointField& f : fields::kPointFields) p.*f.point = 0;
}

std::size_t clearPipeProfile(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const double length = model::PipeLayout[pipe].Length;
    const double dx = model::PipeFlowPar[pipe][step].dx;
    const std::size_t last = lastWalkPoint(length, dx);
    double& distance = run.clocks.ReachDistance;
    distance = 0;
    std::size_t count = 0;
    // Point 0 is cleared first; the loop runs at least once, so the count returned is at least 1
    // even for a pipe of length 0.
    ClearProfilePoint(pipe, 0);
    do {
        ++count;
        ClearProfilePoint(pipe, count);
        distance += dx;
    } while (!(distance >= length) && count < last);
    return count;
}

std::size_t storeDryStepProfile(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    if (!profileOutputOn(step)) return 0;
    const model::PipeLayoutType& l = model::PipeLayout[pipe];
    const double dx = model::PipeFlowPar[pipe][step].dx;
    const std::size_t last = lastWalkPoint(l.Length, dx);
    double& distance = run.clocks.ReachDistance;
    distance = 0;
    GasWaterVar& inlet = pointOf(pipe, 0);
    inlet.y = single(l.UpZ);
    inlet.dm = single(l.UpZ);
    std::size_t count = 0;
    do {
        ++count;
        distance += dx;
        GasWaterVar& p = pointOf(pipe, count);
        p.y = single(l.UpZ - l.Slope * distance);
        p.dm = p.y;
    } while (!(distance + 0.001 >= l.Length) && count < last);
    return count;
}

} // namespace corvane::engine
