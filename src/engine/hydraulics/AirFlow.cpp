#include "engine/hydraulics/AirFlow.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/KeptProfiles.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The Reynolds number of the air at velocity vg in an air space of hydraulic
// radius R, raised to kMinAirReynolds (also where the viscosity has no
// meaningful value).
double airReynolds(double vg, double R, double nu) {
    const double re = nu > 0.0 ? vg * R / nu : kMinAirReynolds;
    return re >= kMinAirReynolds ? re : kMinAirReynolds;
}

// The iteration has settled: the Reynolds number changed by less than 0.1 %.
bool settled(double reNew, double re) { return std::fabs(reNew - re) < 0.001 * reNew; }

// A flow over an area as a velocity; 0 over no area.
double perArea(double q, double area) { return area > 0.0 ? q / area : 0.0; }

// The loaded values of a pipe step; a step without an entry has none.
const model::PipeLoadedParType kNoLoadedValues{};
const model::PipeLoadedParType& loadedValues(std::uint32_t pipe, std::uint32_t step) {
    const auto& loaded = model::PipeLoadedPar;
    if (pipe < loaded.size() && step < loaded.columns()) return loaded[pipe][step];
    return kNoLoadedValues;
}

// A loaded ventilation-model flow, then a loaded velocity, over the air area Ag.
void applyLoadedAirValues(const model::PipeLoadedParType& loaded, double Ag, double& Qg, double& vg) {
    if (loaded.BKQgLoaded) {
        Qg = loaded.BKQg;
        vg = perArea(loaded.BKQg, Ag);
    }
    if (loaded.BKVgLoaded) {
        Qg = vg * Ag;
        vg = loaded.BKVg;
    }
}

void warnPassBound(std::uint32_t pipe, std::uint32_t step) {
    appendRunWarning("The air velocity of the pipe " + model::PipeLayout[pipe].PipeName.utf8() +
                                " in time step " + std::to_string(static_cast<std::uint64_t>(step) + 1) +
                                " reached its limit of " + std::to_string(kMaxAirFlowPasses) +
                                " iterations; the last value is used.");
}

// Puts StepTime back when the backwater air-flow pass ends, however it ends.
class StepTimeRestore {
public:
    StepTimeRestore() : m_saved(model::ProjectSetupRecord.CurrentTime) {}
    ~StepTimeRestore() { model::ProjectSetupRecord.CurrentTime = m_saved; }
    StepTimeRestore(const StepTimeRestore&) = delete;
    StepTimeRestore& operator=(const StepTimeRestore&) = delete;

private:
    double m_saved;
};

// What the air flow of a backwater pipe step takes of its profile: the means
// of the segments' air area, wall perimeter above the water and surface
// width, and whether a segment has no air space.
struct ProfileAirSpace {
    double agMean = 0, periCMean = 0, brMean = 0;
    bool noGasSpace = false;
};

ProfileAirSpace airSpaceOf(const HydraulicsWork& work) {
    auto& profile = work.BWsegments();
    const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), profile.size());
    ProfileAirSpace space;
    const auto count = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const model::BWhydraulicType& seg = profile[i];
        space.agMean += seg.Ag / count;
        space.periCMean += seg.PeriC / count;
        space.brMean += seg.Br / count;
    }
    space.noGasSpace = work.BWnoGasSpace;
    return space;
}

// The air flow of one backwater pipe step from its profile's air space; the
// residence time of the air from the segments' air areas (`segmentAg(i)` of
// segment i of n), after `segmentVg(i, Vg)` was told each segment's velocity.
template <class SegmentAg, class SegmentVg>
void backwaterStepAirFlow(const ProfileAirSpace& space, std::size_t n, SegmentAg&& segmentAg,
                          SegmentVg&& segmentVg, std::uint32_t pipe, std::uint32_t step, const AirConstants& air) {
    const double agMean = space.agMean, periCMean = space.periCMean, brMean = space.brMean;
    model::GasHydraulicsType& gas = model::GasHydraulics.at(pipe, step);
    model::VarParEndType& end = model::VarParEnd.at(pipe, step);
    if (!(periCMean > 0.0) || space.noGasSpace) {
        // No wall above the water, or a segment without air space blocks the air.
        gas.Qg = 0;
        gas.vg = 0;
        end.Qg = 0;
        gas.Ag = 0;
        return;
    }

    gas.Ag = agMean;
    gas.PeriC = periCMean;
    // The water velocity as the profile left it (it replaces the velocity of a
    // pipe without fall by the mean of its segments).
    const double Vw = model::WaterHydraulics.at(pipe, step).Vw;
    double vg = backwaterDragAirVelocity({Vw, brMean, agMean, periCMean}, air);
    double Qg = vg * agMean;
    applyLoadedAirValues(loadedValues(pipe, step), gas.Ag, Qg, vg);
    gas.Qg = Qg;
    gas.vg = vg;
    end.Qg = Qg;

    const double dx = model::PipeFlowPar.at(pipe, step).dx;
    gas.ResidenceTimeG = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double segVg = perArea(Qg, segmentAg(i));
        segmentVg(i, segVg);
        if (segVg > 0.0) gas.ResidenceTimeG += dx / segVg;
    }
}

} // namespace

double airKinematicViscosity(double T) { return 9.214e-8 * T + 1.318e-5; }

double airFrictionFactor(double k, double Dh, double Re) {
    if (!(Dh > 0.0)) return kInfinity;
    const double roughness = k > 0.0 ? k : 0.0;
    const double re = Re >= kMinAirReynolds ? Re : kMinAirReynolds;
    const double x = roughness / (3.7 * Dh) + 5.74 / Power(re, 0.9);
    if (!(x < 1.0)) return kInfinity;
    if (!(x > 0.0)) return 0.0; // a smooth wall at an unbounded Reynolds number
    return Power(-2.0 * std::log10(x), -2.0);
}

double dragBalanceRoot(double Vw, double lambda, double PeriC, double Br, double CDrag) {
    if (!(Vw > 0.0) || !(Br > 0.0) || !(CDrag > 0.0) || !std::isfinite(lambda)) return 0.0;
    const double oneMinusA = lambda * PeriC / (4.0 * CDrag * Br);
    if (!(oneMinusA >= 0.0)) return 0.0;
    return Vw / (1.0 + std::sqrt(oneMinusA));
}

DragBalanceResult dragBalanceAirVelocity(const AirSpace& space, const AirConstants& air, int maxPasses) {
    if (!(space.Vw > 0.0) || !(space.Br > 0.0) || !(space.Ag > 0.0) || !(space.PeriC > 0.0) || !(air.CDrag > 0.0))
        return {0.0, 0, true};
    const double R = space.Ag / space.PeriC;
    const double Dh = 4.0 * space.Ag / space.PeriC;
    double re = kStartAirReynolds;
    double vg = 0.0;
    for (int pass = 1; pass <= maxPasses; ++pass) {
        const double lambda = airFrictionFactor(air.k, Dh, re);
        vg = dragBalanceRoot(space.Vw, lambda, space.PeriC, space.Br, air.CDrag);
        if (!(vg > 0.0)) return {0.0, pass, true};
        const double reNew = airReynolds(vg, R, air.nu);
        if (settled(reNew, re)) return {vg, pass, true};
        re = reNew;
    }
    return {vg, maxPasses, false};
}

double backwaterDragAirVelocity(const AirSpace& space, const AirConstants& air, int averagedPass) {
    const bool wall = space.PeriC > 0.0;
    const double R = wall ? space.Ag / space.PeriC : 0.0;
    const double Dh = wall ? 4.0 * space.Ag / space.PeriC : 0.0;
    double re = kStartAirReynolds;
    double lambdaPrev = 0.0;
    double vg = 0.0;
    for (int k = 0;;) {
        double lambda = airFrictionFactor(air.k, Dh, re);
        if (k == averagedPass) lambda = (lambda + lambdaPrev) / 2.0;
        vg = dragBalanceRoot(space.Vw, lambda, space.PeriC, space.Br, air.CDrag);
        if (vg <= 0.0) vg = 0.05 * space.Vw;
        const double reNew = airReynolds(vg, R, air.nu);
        ++k;
        if (settled(reNew, re) || k > averagedPass) break;
        lambdaPrev = lambda;
        re = reNew;
    }
    return vg;
}

void PipeAirFlow(std::uint32_t pipe, std::uint32_t step) {
    PipeAirFlow(pipe, step, model::ProjectSetupRecord.CurrentTime);
}

void PipeAirFlow(std::uint32_t pipe, std::uint32_t step, double stepTime) {
    const model::PipeLayoutType& layout = model::PipeLayout.at(pipe);
    const model::WaterHydraulicsType& water = model::WaterHydraulics.at(pipe, step);
    model::GasHydraulicsType& gas = model::GasHydraulics.at(pipe, step);
    model::VarParEndType& end = model::VarParEnd.at(pipe, step);

    double vg = 0.0;
    if (water.Qw > 0.0 && !water.IsFlowingFull) {
        const DragBalanceResult r =
            dragBalanceAirVelocity({water.Vw, water.Br, gas.Ag, gas.PeriC},
                                   {model::kFric, model::CDrag, airKinematicViscosity(model::T)});
        vg = r.vg;
        if (!r.settled) warnPassBound(pipe, step);
    }
    double Qg = vg * gas.Ag;

    const model::PipeLoadedParType& loaded = loadedValues(pipe, step);
    if (layout.GooseNeckAdded) {
        Qg = loaded.GooseNeckQg;
        vg = perArea(loaded.GooseNeckQg, gas.Ag);
    }
    applyLoadedAirValues(loaded, gas.Ag, Qg, vg);

    gas.Qg = Qg;
    gas.vg = vg;
    gas.ResidenceTimeG = vg > 0.0 ? layout.Length / vg : 0.0;
    end.TimeG = stepTime + gas.ResidenceTimeG;
    const std::uint32_t sentinel = model::ProjectSetupRecord.nSteps;
    if (sentinel < model::VarParEnd.columns()) model::VarParEnd[pipe][sentinel].TimeG = 1e12;
}

void PipeAirFlows(std::uint32_t pipe) {
    const auto& record = model::ProjectSetupRecord;
    double clock = 0.0;
    for (std::uint32_t j = 0; j < record.nSteps; ++j) {
        if (model::GasHydraulics.at(pipe, j).Ag > 0) PipeAirFlow(pipe, j, clock);
        clock += record.TimeStepSec;
    }
}

double airFlowClockAfterLastStep() {
    const auto& record = model::ProjectSetupRecord;
    double clock = 0.0;
    for (std::uint32_t j = 0; j < record.nSteps; ++j) clock += record.TimeStepSec;
    return clock;
}

bool hasBackwaterAirFlow(std::uint32_t pipe) {
    const std::uint32_t nSteps = model::ProjectSetupRecord.nSteps;
    for (std::uint32_t s = 0; s < nSteps; ++s) {
        const model::WaterHydraulicsType& water = model::WaterHydraulics.at(pipe, s);
        if (water.HasBW && !water.IsFlowingFull && water.Qw > 0.0) return true;
    }
    return false;
}

void BackwaterPipeAirFlow(HydraulicsWork& work, const BackwaterProfileFunction& profile, std::uint32_t pipe) {
    const std::uint32_t nSteps = model::ProjectSetupRecord.nSteps;
    const AirConstants air{model::PipeLayout.at(pipe).k_wet, model::CDrag, airKinematicViscosity(model::T)};
    // The profiles kept by the backwater pass are replayed where their inputs
    // still hold; a profile marched here is not kept (the pipes of this pass
    // run side by side).
    struct KeepingOff {
        HydraulicsWork& work;
        KeptProfiles* kept;
        ~KeepingOff() { work.keptProfiles = kept; }
    } keepingOff{work, work.keptProfiles};
    work.keptProfiles = nullptr;
    const KeptProfiles* kept = keepingOff.kept;
    // The clock of the air-flow pass: 0 at every pipe, plus StepLength per step.
    double clock = 0.0;
    for (std::uint32_t s = 0; s < nSteps; ++s) {
        const model::WaterHydraulicsType& water = model::WaterHydraulics.at(pipe, s);
        if (water.HasBW && !water.IsFlowingFull && water.Qw > 0.0) {
            if (work.passClock)
                work.StepTime = clock;
            else
                model::ProjectSetupRecord.CurrentTime = clock;
            const KeptProfile* profiled = kept != nullptr ? kept->find(pipe, s) : nullptr;
            if (profiled != nullptr) {
                KeptProfiles::replay(*profiled, work, pipe, s, clock);
                ++work.profilesReplayed;
                const std::span<const double> ag = kept->segmentAg(*profiled);
                const ProfileAirSpace space{profiled->airAgMean, profiled->airPeriCMean, profiled->airBrMean,
                                            profiled->noGasSpace};
                backwaterStepAirFlow(
                    space, ag.size(), [&](std::size_t i) { return ag[i]; }, [](std::size_t, double) {}, pipe, s,
                    air);
            } else {
                profile(work, pipe, s);
                auto& segments = work.BWsegments();
                const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), segments.size());
                backwaterStepAirFlow(
                    airSpaceOf(work), n, [&](std::size_t i) { return segments[i].Ag; },
                    [&](std::size_t i, double vg) { segments[i].Vg = vg; }, pipe, s, air);
            }
        }
        clock += model::ProjectSetupRecord.TimeStepSec;
    }
}

void BackwaterAirFlow(HydraulicsWork& work, const BackwaterProfileFunction& profile) {
    const StepTimeRestore restore;
    const std::uint32_t nPipes = model::ProjectSetupRecord.nPipes;
    for (std::uint32_t p = 0; p < nPipes; ++p) BackwaterPipeAirFlow(work, profile, p);
}

} // namespace corvane::engine
