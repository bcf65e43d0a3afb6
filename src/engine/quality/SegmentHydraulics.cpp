#include "engine/quality/SegmentHydraulics.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The wetted wall area per water volume is never taken above this, 1/m.
constexpr double kMaxWallAreaPerVolume = 500.0;

// Parameter entries read as stored (never drawn).
constexpr int kH2SIncreaseSedimentEntry = 44;     // kH2SincSed
constexpr int kH2SSedimentDepthEntry = 45;        // kH2SsedDepth
constexpr int kH2SZeroShearGravityEntry = 46;     // tauZeroGrav
constexpr int kH2SShearConstantGravityEntry = 47; // KtauGrav
constexpr int kH2SZeroShearForceEntry = 48;       // tauZeroForce
constexpr int kH2SShearConstantForceEntry = 49;   // KtauForce
constexpr int kCH4IncreaseSedimentEntry = 50;     // kCH4incSed
constexpr int kCH4SedimentDepthEntry = 51;        // kCH4sedDepth
constexpr int kCH4ZeroShearGravityEntry = 52;
constexpr int kCH4ShearConstantGravityEntry = 53;
constexpr int kCH4ZeroShearForceEntry = 54;
constexpr int kCH4ShearConstantForceEntry = 55;
constexpr int kDefaultChamberKLaEntry = 259;

double stored(int entry) { return model::ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean; }

bool isKind(const model::PipeLayoutType& p, char kind) { return p.PipeType == std::string_view(&kind, 1); }

// Diffusivity ratios of each gas to oxygen, in water and in air, each raised
// to 0.75 by the two-film rule below.
struct FilmRatios {
    double water, air;
};
constexpr FilmRatios kMethane{0.7232142857142858, 0.8936170212765957};
constexpr FilmRatios kHydrogenSulfide{0.861607142857143, 0.7404255319148936};
constexpr FilmRatios kMethylMercaptan{0.6383928571428572, 0.5531914893617021};
constexpr FilmRatios kCarbonDioxide{0.8482142857142858, 0.7021276595744681};
constexpr FilmRatios kAmmonia{0.6696428571428572, 0.9702127659574468};
// Diffusivities of oxygen in water and in air, cm2/s (the tracer's ratios).
constexpr double kOxygenDiffusivityWater = 2.24e-5;
constexpr double kOxygenDiffusivityAir = 0.235;

// The two ratios raised to 0.75.
struct FilmPowers {
    double water, air;
};
FilmPowers filmPowers(FilmRatios r) { return {Power(r.water, 0.75), Power(r.air, 0.75)}; }
// Those of the five gases, taken once: every reach step needs them.
const FilmPowers kMethanePowers = filmPowers(kMethane);
const FilmPowers kHydrogenSulfidePowers = filmPowers(kHydrogenSulfide);
const FilmPowers kMethylMercaptanPowers = filmPowers(kMethylMercaptan);
const FilmPowers kCarbonDioxidePowers = filmPowers(kCarbonDioxide);
const FilmPowers kAmmoniaPowers = filmPowers(kAmmonia);

// 1/KLa = 1/(KLaO2 rl^0.75) + 1/(10 KLaO2 rg^0.75 H): liquid film and gas
// film in series, the gas-side coefficient of oxygen taken as 10 KLaO2.
double twoFilm(double klaO2, FilmPowers r, double henry) {
    return 1.0 / (1.0 / (klaO2 * r.water) + 1.0 / (10.0 * klaO2 * r.air * henry));
}

double shearFactor(double tau, double zeroShear, double constant) {
    return constant + tau > 0 ? zeroShear + (1.0 - zeroShear) * tau / (constant + tau) : 1.0;
}

// The pipe's own sulfide-formation constant over the general one.
double loadedFactor(const model::PipeLayoutType& p) { return p.kH2SLoaded ? p.kH2S / model::kH2S : 1.0; }

// The sediment surface of width b forms at `increase` times the rate of the
// wall: (increase b + (P - b)) / P. 1 without sediment deeper than `depth`,
// and 1 when the pipe's sediment section has no surface width beyond its
// first cut (or there is no such section).
double sedimentFactor(const model::PipeLayoutType& p, double wettedPerimeter, double depth, double increase) {
    if (!(p.SedimentDepth > depth)) return 1.0;
    if (p.SedShapeNo >= model::PipeSedShapes.size()) return 1.0;
    const model::PipeSedShapeType& section = model::PipeSedShapes[p.SedShapeNo];
    const std::size_t last = std::min<std::size_t>(section.nCuts, section.Bw.size() - 1);
    for (std::size_t k = 1; k <= last; ++k) {
        const double b = section.Bw[k];
        if (b > 0) return (increase * b + (wettedPerimeter - b)) / wettedPerimeter;
    }
    return 1.0;
}

// Wall shear and wetted perimeter of a gravity pipe's reach.
struct ShearAndPerimeter {
    double tau, perimeter;
};

ShearAndPerimeter gravityReach(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step,
                               std::uint32_t segment) {
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    if (w.HasBW) {
        const model::BWhydraulicType& b = work.BWsegments().at(segment);
        return {b.tau, b.PeriW};
    }
    return {static_cast<double>(model::WallShear[pipe][step]), w.PeriW};
}

} // namespace

void SegmentHydraulics(RunContext& run, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment) {
    SegmentValues& g = run.segment;
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& w = model::WaterHydraulics[pipe][step];
    const model::GasHydraulicsType& a = model::GasHydraulics[pipe][step];
    const model::PipeFlowParType& f = model::PipeFlowPar[pipe][step];

    auto noAirSpace = [&g] {
        g.SegGasWallPerArea = 0;
        g.SegAwPerAg = 0;
        g.KLaO2 = 0;
        g.SegVg = 0;
        g.SegDtGas = 0;
    };

    const auto& profile = run.hydraulics.BWsegments();
    if (w.HasBW) {
        const model::BWhydraulicType& b = profile.at(segment);
        if (b.Aw > 0 && b.PeriW > 0) {
            g.WallAreaPerVolume = b.PeriW / b.Aw;
            g.SegVw = w.Qw / b.Aw;
        } else {
            g.WallAreaPerVolume = 0;
            g.SegVw = 0;
        }
        g.SegDt = b.dt;
        if (b.Ag > 0) {
            g.SegGasWallPerArea = b.PeriC / b.Ag;
            g.SegAwPerAg = b.Aw / b.Ag;
            g.KLaO2 = b.KLa_O2;
            g.SegVg = a.Qg / b.Ag;
            g.SegDtGas = g.SegVg > 0 ? f.dx / (g.SegVg * kSecondsPerDay) : f.dtGas;
        } else {
            noAirSpace();
        }
    } else {
        if (w.Aw > 0) {
            g.WallAreaPerVolume = w.PeriW / w.Aw;
            g.SegVw = w.Qw / w.Aw;
        } else {
            g.WallAreaPerVolume = 0;
            g.SegVw = 0;
        }
        g.SegDt = f.dt;
        if (a.Ag > 0) {
            g.SegGasWallPerArea = a.PeriC / a.Ag;
            g.SegAwPerAg = w.Aw / a.Ag;
            g.SegVg = a.vg;
            g.SegDtGas = f.dtGas;
            if (isKind(p, 'C'))
                g.KLaO2 = p.ChamberKLaLoaded ? p.Chamber_KLa : stored(kDefaultChamberKLaEntry);
            else
                g.KLaO2 = f.KLa_O2;
        } else {
            noAirSpace();
        }
    }

    if (w.RestrictionAffected) {
        const std::size_t count = run.hydraulics.BWsegmentCount();
        bool full = false;
        for (std::size_t i = 0; i < count; ++i)
            if (profile.at(i).yd >= p.Height) full = true;
        g.SegAg = 0;
        noAirSpace();
        g.SegDt = 1.0 / kSecondsPerDay;
        // Without segments there is nothing to average (and no mean to take).
        if (!full && count > 0) {
            for (std::size_t i = 0; i < count; ++i) {
                const model::BWhydraulicType& b = profile[i];
                g.SegAg += b.Ag;
                double v = 0;
                if (b.Ag > 0) {
                    g.SegGasWallPerArea += b.PeriC / b.Ag;
                    g.SegAwPerAg += b.Aw / b.Ag;
                    v = a.Qg / b.Ag;
                    g.SegVg += v;
                }
                g.KLaO2 += b.KLa_O2;
                if (v > 0) g.SegDtGas += f.dx / (v * kSecondsPerDay);
            }
            const double n = static_cast<double>(count);
            g.SegAg /= n;
            g.SegGasWallPerArea /= n;
            g.SegAwPerAg /= n;
            g.KLaO2 /= n;
            g.SegVg /= n;
            g.SegDtGas /= n;
        }
    }

    g.WallAreaPerVolume = std::min(g.WallAreaPerVolume, kMaxWallAreaPerVolume);

    // A reach step of water or air that barely moves would last years (its
    // time is the step length over a velocity near zero) and take that many
    // process sub-steps. Neither is simulated longer than the longest
    // residence time of the settings, after which the reach breaks off. Only
    // the reach steps of the kinetics step are held: a chamber and a held-back
    // pipe set their own steps. Air that stands still in a pipe is common and
    // held without a word; water that stands still is worth a warning.
    const bool reachStep = (isKind(p, 'G') && !w.RestrictionAffected) || isKind(p, 'P');
    const double longestDays = model::ParSetRecord.BreakOutAfterResTime / kSecondsPerDay;
    if (reachStep && longestDays > 0) {
        g.SegDtGas = std::min(g.SegDtGas, longestDays);
        if (g.SegDt > longestDays) {
            g.SegDt = longestDays;
            addRunWarning("A reach step of the pipe " + pipeNameForMessage(pipe) + " in time step " +
                          std::to_string(step + 1) +
                          " lasts longer than the longest residence time simulated; it is simulated for that time.");
        }
    }
}

void TransferCoefficients(RunContext& run) {
    SegmentValues& g = run.segment;
    const TemperatureValues& t = run.temperature;
    if (!(g.KLaO2 > 0)) {
        g.KLaH2S = g.KLaCH4 = g.KLaMM = g.KLaCO2 = g.KLaNH3 = g.KLaTracer = 0;
        return;
    }
    const GasTransferCoefficients k = gasTransferFromOxygen(g.KLaO2, t);
    g.KLaCH4 = k.CH4;
    g.KLaH2S = k.H2S;
    g.KLaMM = k.MM;
    g.KLaCO2 = k.CO2;
    g.KLaNH3 = k.NH3;
    g.KLaTracer = k.Tracer;
}

GasTransferCoefficients gasTransferFromOxygen(double klaO2, const TemperatureValues& t) {
    GasTransferCoefficients k;
    k.CH4 = twoFilm(klaO2, kMethanePowers, t.HenryCH4);
    k.H2S = twoFilm(klaO2, kHydrogenSulfidePowers, t.HenryH2S);
    k.MM = twoFilm(klaO2, kMethylMercaptanPowers, t.HenryMM);
    k.CO2 = twoFilm(klaO2, kCarbonDioxidePowers, t.HenryCO2);
    k.NH3 = twoFilm(klaO2, kAmmoniaPowers, t.HenryNH3);
    if (t.HenryTracer > 0) {
        const FilmRatios tracer{model::ParSetRecord.TracerDiffWater / kOxygenDiffusivityWater,
                                model::ParSetRecord.TracerDiffGas / kOxygenDiffusivityAir};
        k.Tracer = twoFilm(klaO2, filmPowers(tracer), t.HenryTracer);
    }
    return k;
}

double WallTransferFactor(double velocity, double perimeterPerArea, double constant) {
    if (!(perimeterPerArea > 0)) return 0.0;
    // The Reynolds number of the air space: hydraulic diameter 4/p, kinematic
    // viscosity of air 1.5e-5 m2/s.
    double re = velocity * (4.0 / perimeterPerArea) / 1.5e-5;
    if (re < 1000.0) re = 1000.0;
    return constant * Power(re, model::mConcH2Suptake);
}

double CorrosionAgeFactor(double uptakeRate) {
    if (model::ParSetRecord.Override_kCorr) return model::ParSetRecord.Override_kCorrValue;
    const double t = uptakeRate / 24.0;
    const double e = model::kCorr_a * std::exp(-model::kCorr_b * t) + model::kCorr_c * std::exp(-model::kCorr_d * t) +
                     model::kCorr_e;
    return e > 1.0 ? 1.0 : e;
}

double SulfideFactorGravity(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const ShearAndPerimeter r = gravityReach(work, pipe, step, segment);
    return shearFactor(r.tau, stored(kH2SZeroShearGravityEntry), stored(kH2SShearConstantGravityEntry)) *
           loadedFactor(p) *
           sedimentFactor(p, r.perimeter, stored(kH2SSedimentDepthEntry), stored(kH2SIncreaseSedimentEntry));
}

double MethaneFactorGravity(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, std::uint32_t segment) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const ShearAndPerimeter r = gravityReach(work, pipe, step, segment);
    return shearFactor(r.tau, stored(kCH4ZeroShearGravityEntry), stored(kCH4ShearConstantGravityEntry)) *
           sedimentFactor(p, r.perimeter, stored(kCH4SedimentDepthEntry), stored(kCH4IncreaseSedimentEntry));
}

double SulfideFactorRestricted(std::uint32_t pipe) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    return p.kH2SLoaded ? p.kH2S / model::kH2S : model::H2ScorrectionRestricBW;
}

double MethaneFactorRestricted() { return model::CH4correctionRestricBW; }

double SulfideFactorForceMain(std::uint32_t pipe, std::uint32_t step) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const double tau = model::WallShear[pipe][step];
    return shearFactor(tau, stored(kH2SZeroShearForceEntry), stored(kH2SShearConstantForceEntry)) * loadedFactor(p) *
           sedimentFactor(p, model::WaterHydraulics[pipe][step].PeriW, stored(kH2SSedimentDepthEntry),
                          stored(kH2SIncreaseSedimentEntry));
}

double MethaneFactorForceMain(std::uint32_t pipe, std::uint32_t step) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    const double tau = model::WallShear[pipe][step];
    return shearFactor(tau, stored(kCH4ZeroShearForceEntry), stored(kCH4ShearConstantForceEntry)) *
           sedimentFactor(p, model::WaterHydraulics[pipe][step].PeriW, stored(kCH4SedimentDepthEntry),
                          stored(kCH4IncreaseSedimentEntry));
}

double SulfideFactorChamber(std::uint32_t pipe) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    return p.kH2SLoaded ? p.kH2S / model::kH2S : model::H2ScorrectionChamber;
}

double MethaneFactorChamber() { return model::CH4correctionChamber; }

void SetFormationFactors(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const model::PipeLayoutType& p = model::PipeLayout[pipe];
    SegmentValues& g = run.segment;
    const bool restricted = model::WaterHydraulics[pipe][step].RestrictionAffected;
    if (isKind(p, 'G') && !restricted) {
        g.SulfideFormationFactor = SulfideFactorGravity(run.hydraulics, pipe, step, 0);
        g.MethaneFormationFactor = MethaneFactorGravity(run.hydraulics, pipe, step, 0);
    } else if (isKind(p, 'G')) {
        g.SulfideFormationFactor = SulfideFactorRestricted(pipe);
        g.MethaneFormationFactor = MethaneFactorRestricted();
    } else if (isKind(p, 'P')) {
        g.SulfideFormationFactor = SulfideFactorForceMain(pipe, step);
        g.MethaneFormationFactor = MethaneFactorForceMain(pipe, step);
    } else if (isKind(p, 'C')) {
        g.SulfideFormationFactor = SulfideFactorChamber(pipe);
        g.MethaneFormationFactor = MethaneFactorChamber();
    }
}

} // namespace corvane::engine
