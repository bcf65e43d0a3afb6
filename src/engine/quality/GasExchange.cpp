// Gas exchange between the wastewater and the sewer air, the sewer-air
// balance, the wall uptake of hydrogen sulfide and the corrosion rate.
//
// The water concentration in equilibrium with a partial pressure p is
// p / Henry x 55560 x M (g/m3): 55560 mol of water per m3, M the molar mass.
#include <cmath>
#include <cstddef>

#include "engine/numerics/Numerics.h"
#include "engine/quality/KineticsPhases.h"
#include "engine/quality/ProtectedRates.h"
#include "engine/quality/SegmentHydraulics.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

constexpr double kH2SEquilibrium = 1893484.8;   // 55560 x 34.08
constexpr double kCH4Equilibrium = 891182.4;    // 55560 x 16.04
constexpr double kMMEquilibrium = 2672991.6;    // 55560 x 48.11
constexpr double kCO2Equilibrium = 667.2756;    // 55.56 x 12.01
constexpr double kNH3Equilibrium = 778.212252;  // 55.56 x 14.0067
constexpr double kWaterMolesPerM3 = 55560.0;
constexpr double kWaterMolesPerLitre = 55.56;
constexpr double kOxygenSaturationFactor = 1777853.328; // 55.56 x 31.9988 x 1000
constexpr double kMethaneCOD = 3.99;         // g COD per g methane
constexpr double kMethylMercaptanCOD = 2.328; // g COD per g methyl mercaptan
constexpr double kGasConstant = 8.20576e-5;   // m3 atm / (mol K)
constexpr double kDaysPerYear = 365.25;
// Stored parameter entries: the air of a pipe without an air space.
constexpr int kDefaultPO2gEntry = 193;
constexpr int kDefaultPCO2gEntry = 197;

double stored(int entry) { return model::ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean; }

// The wall factor of the segment for an unprotected use: its failure is one.
double wallTransfer(const RunContext& run) {
    if (run.kinetics.wallTransferFailed) {
        run.fault.note(run.kinetics.wallTransferFailure, "the wall's transfer factor", "WallTransferFactor");
        throw ArithmeticFailure("wall uptake of hydrogen sulfide");
    }
    return run.kinetics.wallTransfer;
}

// The corrosion rate (mm per year) of a wall taking up `uptake` g S per m3
// of air and day, at the efficiency of the rate `efficiencyRate`; at most
// kCorrMax.
double corrosionRate(const RunContext& run, double uptake, double efficiencyRate) {
    const KineticsWork& k = run.kinetics;
    // The concrete's alkalinity per wall area, which the uptake consumes: an
    // overflow here leaves a rate of 0, with the flag raised.
    const double alkalinity = k.sigmaConc * k.EqAlk * (model::T + 273.15) * kGasConstant;
    noteIfNotFinite(run.fault, alkalinity, "the corrosion rate's divisor", "sigmaConc x EqAlk x R T");
    const double rate = uptake * CorrosionAgeFactor(efficiencyRate) * 100 / alkalinity /
                        run.segment.SegGasWallPerArea * kDaysPerYear;
    noteIfNotFinite(run.fault, rate, "the corrosion rate of", "the wall");
    return rate > model::kCorrMax ? model::kCorrMax : rate;
}

void stagnantAir(RunContext& run);

// Ammonia in the air relaxes towards the free ammonia of the water, which
// the sub-step holds fixed (the pH and its species stay as the call found
// them): with the rate r = -k (c pNH3g - MolNH3 x 14.0067), the air's
// dpNH3g/dt = r SegAwPerAg / MolarNH3g = -lambda/dtG (pNH3g - p*), and
// lambda, returned here, is k c SegAwPerAg / MolarNH3g x dtG, the air's
// relaxation over the sub-step. Ammonia dissolves so well (its Henry constant
// is below 1, against hundreds for hydrogen sulfide) that lambda is some tens
// in an ordinary gravity pipe: a step with the start rate would carry the air
// that many times its distance past the equilibrium, and only the 5 % limits
// would hold the swing, leaving the air wherever the sawtooth happened to be
// at the pipe's end, so that a change in the last digit of an input moved it
// by a third. The rate is instead the mean rate of the sub-step, the start
// rate times (1 - e^-lambda) / lambda: the air ends exactly where the
// exchange of the model takes it, never beyond the equilibrium, and the
// water loses what the air gains. Where lambda is small the factor is 1 -
// lambda/2 and the step is the start rate's.
double ammoniaRelaxation(double k, double c, const SegmentValues& g, const TemperatureValues& t) {
    return g.SegAwPerAg > 0 ? k * c * g.SegAwPerAg / t.MolarNH3g * g.SegDtGas : 0.0;
}

// The tracer exchanges likewise, but its water concentration is the state
// itself and moves with the exchange: with r = -k (c pTracerg - STracer), the
// water losing r dt and the air gaining r SegAwPerAg / MolarTracerg dtG per
// sub-step, r itself decays over the sub-step as e^(-lambda s), 0 <= s <= 1,
// with lambda = k (dt + c SegAwPerAg / MolarTracerg x dtG). A tracer that
// dissolves well (ethanol) has a lambda above 2 on the air's side, where the
// start rate swings the air past the water's equilibrium as it does ammonia;
// its mean rate keeps both ends of the exchange from crossing.
// The first-order decay of the tracer is slow and stays with the start values.
double tracerRelaxation(double k, double c, const SegmentValues& g, const TemperatureValues& t) {
    return k * (g.SegDt + c * g.SegAwPerAg / t.MolarTracerg * g.SegDtGas);
}

// Power(base, nConcH2Suptake), the power of the wall uptake, taken again only
// when the base or the exponent differs from the last one kept.
double uptakePower(KineticsWork& k, double base) {
    if (k.uptakeKept && base == k.uptakeBase && model::nConcH2Suptake == k.uptakeExponent) return k.uptakePower;
    const double v = Power(base, model::nConcH2Suptake);
    k.uptakeKept = std::isfinite(v);
    k.uptakeBase = base;
    k.uptakeExponent = model::nConcH2Suptake;
    k.uptakePower = v;
    return v;
}

} // namespace

// Each exchange is driven by the difference between the water's
// concentration in equilibrium with the air and the water's own. Where the
// two are in equilibrium, as still air is after every sub-step (stagnantAir
// puts it there, while the free carbon dioxide and ammonia of the water stay
// as the call found them), the difference is 0 in exact arithmetic and a
// residual of a few units in the last place in floating point, of either
// sign. Such a residual is taken as 0: it is no exchange, and the carbon
// dioxide damping, which acts on the sign of the rate, would otherwise carry
// half, a quarter, ... of the first sub-step's exchange on into the
// following sub-steps or not, as the last bit of an input fell.
void transferRates(RunContext& run) {
    using namespace corvane::model;
    StateVector& s = run.state;
    ProcessRates& r = run.rates;
    const SegmentValues& g = run.segment;
    const TemperatureValues& t = run.temperature;
    const double dt = g.SegDt;
    const double dtG = g.SegDtGas;
    const double previousCO2 = r.rEmCO2;
    const bool tracerExchange = t.HenryTracer > 0 && g.SegAwPerAg > 0 && (s.STracer > 0 || s.pTracerg > 0);
    const double wallFactor = run.kinetics.wallTransfer;
    const bool wallFailed = run.kinetics.wallTransferFailed;
    requireNoPendingFailure("gas transfer");

    evaluateProtected(
        protectedRate(r.rEmH2S,
                      [&] {
                          return -g.KLaH2S * Rea_a *
                                 differenceBeyondRounding(kH2SEquilibrium / t.HenryH2S * s.pH2Sg * Rea_b, s.SH2Sw) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rEmCH4,
                      [&] {
                          return -g.KLaCH4 * Rea_a *
                                 differenceBeyondRounding(kCH4Equilibrium / t.HenryCH4 * s.pCH4g * Rea_b,
                                                          s.SCH4 / kMethaneCOD) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rEmMM,
                      [&] {
                          return -g.KLaMM * Rea_a *
                                 differenceBeyondRounding(kMMEquilibrium / t.HenryMM * s.pMMg * Rea_b,
                                                          s.SMM / kMethylMercaptanCOD) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rEmCO2,
                      [&] {
                          return -g.KLaCO2 * Rea_a *
                                 differenceBeyondRounding(kCO2Equilibrium / t.HenryCO2 * s.pCO2g * Rea_b,
                                                          s.MolH2CO3 * 12.01) *
                                 t.TempFactorRO2;
                      }),
        protectedRate(r.rEmNH3,
                      [&] {
                          // The mean rate of the sub-step, see ammoniaRelaxation.
                          const double k = g.KLaNH3 * Rea_a * t.TempFactorRO2;
                          const double c = kNH3Equilibrium / t.HenryNH3 * Rea_b;
                          return -k * differenceBeyondRounding(c * s.pNH3g, s.MolNH3 * 14.0067) *
                                 meanRelaxationFactor(ammoniaRelaxation(k, c, g, t));
                      }),
        protectedRate(r.rEmTracer,
                      [&] {
                          if (!tracerExchange) return 0.0;
                          // The mean rate of the sub-step, see tracerRelaxation.
                          const double k = g.KLaTracer * Rea_a * t.TempFactorRH2S;
                          const double c =
                              ParSetRecord.TracerMolarWeight * kWaterMolesPerM3 / t.HenryTracer * Rea_b;
                          return -k * differenceBeyondRounding(c * s.pTracerg, s.STracer) *
                                 meanRelaxationFactor(tracerRelaxation(k, c, g, t));
                      }),
        protectedRate(r.rWallH2S, [&] {
            // A failing wall factor fails this evaluation, which is protected.
            return (wallFailed ? std::nan("") : wallFactor) * uptakePower(run.kinetics, s.pH2Sg * 1e6) *
                   g.SegGasWallPerArea * t.TempFactorSoxbio;
        }));

    // ---- After the guard, whatever its outcome -----------------------------------

    // Damp the oscillation of the explicit scheme near equilibrium: a sign
    // flip against the previous sub-step takes the mean of the two. A rate
    // whose two terms are equal within rounding is 0 (see above) and flips
    // nothing.
    if ((previousCO2 > 0 && r.rEmCO2 < 0) || (previousCO2 < 0 && r.rEmCO2 > 0))
        r.rEmCO2 = (r.rEmCO2 + previousCO2) / 2;

    if (g.SegAwPerAg > 0) {
        // At most 5 % of the free ammonia of the water, or of the air.
        if (r.rEmNH3 * dt > 0.05 * s.MolNH3) r.rEmNH3 = 0.05 * s.MolNH3 / dt;
        if (-r.rEmNH3 * dtG > 0.05 * s.pNH3g * t.MolarNH3g / g.SegAwPerAg)
            r.rEmNH3 = -0.05 * s.pNH3g * t.MolarNH3g / g.SegAwPerAg / dtG;
    }
    if (tracerExchange) {
        if (r.rEmTracer * dt > 0.05 * s.STracer) r.rEmTracer = 0.05 * s.STracer / dt;
        if (-r.rEmTracer * dtG > 0.05 * s.pTracerg * t.MolarTracerg / g.SegAwPerAg)
            r.rEmTracer = -0.05 * s.pTracerg * t.MolarTracerg / g.SegAwPerAg / dtG;
    }
}

void sewerAirBalance(RunContext& run) {
    using namespace corvane::model;
    StateVector& s = run.state;
    ProcessRates& r = run.rates;
    const SegmentValues& g = run.segment;
    const TemperatureValues& t = run.temperature;
    const double dt = g.SegDt;
    const double dtG = g.SegDtGas;
    const double a = g.SegAwPerAg;

    if (a > 0) {
        s.pO2g -= r.rRea * a / t.MolarO2g * dtG;
        if (s.pO2g < 0) s.pO2g = 0;
        s.pCH4g += r.rEmCH4 / kMethaneCOD * a / t.MolarCH4g * dtG;
        if (s.pCH4g < 0) s.pCH4g = 0;

        // Hydrogen sulfide: four fixed passes that let the wall uptake follow
        // the new air level. Every pass starts from the level before them,
        // while the cap reads the level of the pass before.
        const double wallFactor = wallTransfer(run);
        const double p0 = s.pH2Sg;
        const double emitted = r.rEmH2S * a / t.MolarH2Sg * dtG;
        for (int pass = 0; pass < 4; ++pass) {
            r.rWallH2S = wallFactor * Power(s.pH2Sg * 1e6, nConcH2Suptake) * g.SegGasWallPerArea * t.TempFactorSoxbio;
            if (r.rWallH2S / t.MolarH2Sg * dtG > s.pH2Sg + emitted)
                r.rWallH2S = (s.pH2Sg + emitted) * t.MolarH2Sg / dtG;
            if (r.rWallH2S < 0) r.rWallH2S = 0;
            s.pH2Sg = p0 + emitted - r.rWallH2S / t.MolarH2Sg * dtG;
            if (s.pH2Sg < 0) s.pH2Sg = 0;
        }

        s.pMMg += r.rEmMM / kMethylMercaptanCOD * a / t.MolarMMg * dtG;
        if (s.pMMg < 0) s.pMMg = 0;
        s.pCO2g += r.rEmCO2 * a / t.MolarCO2g * dtG;
        s.pNH3g += r.rEmNH3 * a / t.MolarNH3g * dtG;
        s.HnNH3tot -= r.rEmNH3 * dt;

        // Corrosion of the wall above the water; a wall that does not
        // corrode keeps the 0 of the step's entry.
        if (run.kinetics.Corrodible && g.SegGasWallPerArea > 0)
            s.SurfaceCorrosion = corrosionRate(run, r.rWallH2S, r.rWallH2S);
        else if (g.SegGasWallPerArea == 0)
            s.SurfaceCorrosion = 0;
    } else {
        // No air space: the air is that of the atmosphere, and nothing corrodes.
        s.pO2g = stored(kDefaultPO2gEntry) * 1e-6;
        s.pCO2g = stored(kDefaultPCO2gEntry) * 1e-6;
        s.pH2Sg = s.pCH4g = s.pMMg = s.pNH3g = s.pTracerg = 0;
        s.SurfaceCorrosion = 0;
    }

    if (g.SegQg == 0 && g.SegAg > 0) stagnantAir(run);
}

StagnantSearchResult stagnantHydrogenSulfide(const RunContext& run, double startPpm) {
    using namespace corvane::model;
    const StateVector& s = run.state;
    const SegmentValues& g = run.segment;
    const TemperatureValues& t = run.temperature;
    const double wallFactor = wallTransfer(run);

    StagnantSearchResult result;
    double p = startPpm;
    double step = 0.2;
    int direction = 0;
    while (result.passes < kMaxStagnantSearchPasses) {
        ++result.passes;
        // Emission per m3 of air, and the wall uptake, at p (ppm).
        const double emission = -g.KLaH2S * Rea_a * (kH2SEquilibrium / t.HenryH2S * p * 1e-6 * Rea_b - s.SH2Sw) *
                                t.TempFactorRH2S * g.SegAwPerAg;
        const double uptake = wallFactor * Power(p, nConcH2Suptake) * g.SegGasWallPerArea * t.TempFactorSoxbio;
        result.uptake = uptake;
        const int last = direction;
        if (emission > uptake) {
            p *= 1 + step;
            direction = 1;
        } else if (emission < uptake) {
            p *= 1 - step;
            direction = -1;
        } else {
            // Exactly balanced (or not comparable): the step size would never
            // change again, so this is the answer.
            break;
        }
        if (direction != last) step /= 2;
        if (std::fabs(emission) <= 5e-7 && std::fabs(uptake) <= 5e-7) step = 0;
        if (step < 0.001) break;
    }
    result.pH2Sppm = p;
    return result;
}

namespace {

// The air does not move: it is in equilibrium with the water, and its
// hydrogen sulfide is where the emission from the water meets the uptake of
// the wall.
void stagnantAir(RunContext& run) {
    using namespace corvane::model;
    StateVector& s = run.state;
    const TemperatureValues& t = run.temperature;
    s.pO2g = s.SO / Rea_b * t.HenryO2 / kOxygenSaturationFactor;
    s.pCH4g = s.SCH4 / kMethaneCOD / Rea_b * t.HenryCH4 / kCH4Equilibrium;
    s.pMMg = s.SMM / kMethylMercaptanCOD / Rea_b * t.HenryMM / kMMEquilibrium;
    s.pCO2g = s.MolH2CO3 * t.HenryCO2 / (Rea_b * kWaterMolesPerLitre);
    s.pNH3g = s.MolNH3 * t.HenryNH3 / (Rea_b * kWaterMolesPerLitre);
    // A tracer without volatility has no partial pressure (and a tracer
    // record without a molar weight must not divide by it).
    s.pTracerg = t.HenryTracer == 0
                     ? 0.0
                     : s.STracer / Rea_b * t.HenryTracer / (ParSetRecord.TracerMolarWeight * kWaterMolesPerM3);

    const double start = s.SH2Sw / Rea_b * t.HenryH2S / kH2SEquilibrium * 1e6 * 0.2;
    const StagnantSearchResult found = stagnantHydrogenSulfide(run, start);

    if (run.kinetics.Corrodible && run.segment.SegGasWallPerArea > 0)
        s.SurfaceCorrosion = corrosionRate(run, found.uptake, run.rates.rWallH2S);
    else
        s.SurfaceCorrosion = 0;
    s.pH2Sg = found.pH2Sppm * 1e-6;
}

} // namespace

} // namespace corvane::engine
