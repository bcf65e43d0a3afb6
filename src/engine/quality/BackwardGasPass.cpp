#include "engine/quality/BackwardGasPass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/DropsAndJunctions.h"
#include "engine/quality/InletGas.h"
#include "engine/quality/ParallelBackwardPass.h"
#include "engine/quality/ProcessGuard.h"
#include "engine/quality/PipeScratch.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/ProfileStorage.h"
#include "engine/quality/ProtectedRates.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/StateFields.h"
#include "engine/quality/TemperatureConstants.h"
#include "engine/quality/TerminationCause.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

using model::ProjectSetupRecord;

// Saturation factors: the molar mass times the moles of water per m3 (55560,
// or 55.56 for the carbonate and ammonia species in mol/L), which turn a
// partial pressure over a Henry constant into a concentration in the water.
constexpr double kO2Saturation = 1777853.328;  // 31.9988 x 55560
constexpr double kH2SSaturation = 1893484.8;   // 34.08 x 55560
constexpr double kCH4Saturation = 891182.4;    // 16.04 x 55560
constexpr double kMMSaturation = 2672991.6;    // 48.11 x 55560
constexpr double kCO2Saturation = 667.2756;    // 12.01 x 55.56
constexpr double kNH3Saturation = 778.212252;  // 14.0067 x 55.56
constexpr double kWaterMolesPerM3 = 55560.0;
constexpr double kMethaneCOD = 3.99;           // g COD per g methane
constexpr double kMethylMercaptanCOD = 2.328;  // g COD per g methyl mercaptan
constexpr double kGasConstant = 8.20576e-5;    // m3 atm / (mol K)
constexpr double kDaysPerYear = 365.25;
// A reach that comes this close to the pipe's end has reached it, m.
constexpr double kLengthTolerance = 0.001;

bool isKind(const model::PipeLayoutType& p, char kind) { return p.PipeType == std::string_view(&kind, 1); }

bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < model::PipeLayout.size(); }

float single(double x) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (x > kLargest) return std::numeric_limits<float>::infinity();
    if (x < -kLargest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(x);
}

// The profile point `point` of the pipe, or nullptr when profiles are not
// kept for the step or the profile does not hold the point.
model::GasWaterVar* profilePoint(std::uint32_t pipe, std::uint32_t step, std::size_t point) {
    if (!profileOutputOn(step) || pipe >= model::GasWater.size()) return nullptr;
    auto& row = model::GasWater[pipe];
    return point < row.size() ? &row[point] : nullptr;
}

// The backwater segment of point `point`: the last one for a point beyond the
// segments of the profile (a reach that does not divide the length evenly
// has one point more than segments).
std::uint32_t segmentOf(const HydraulicsWork& work, const model::WaterHydraulicsType& w, std::size_t point) {
    if (!w.HasBW) return 0;
    const std::size_t segments = std::min<std::size_t>(work.BWsegmentCount(), work.BWsegments().size());
    if (segments == 0) return static_cast<std::uint32_t>(point);
    return static_cast<std::uint32_t>(std::min(point, segments - 1));
}

// The inlet state of the pipe step: the water, the totals and the pH as the
// process pass stored them, the air of the pipe's given inflow.
void loadInletState(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    StateVector& s = run.state;
    const model::VarParCstartPlotType& inlet = model::VarParCstartPlot[pipe][step];
    for (const fields::InletField& f : fields::kInletFields) s.*f.state = inlet.*f.inlet;
    const model::VarParCstartType& given = runSourceEntry(run.sourceWater, pipe, step);
    for (const fields::Gas& g : fields::kGases) s.*g.state = given.*g.inflowPpm * 1e-6;
    s.SurfaceCorrosion = 0;
}

// What the air exchanges with at the current point.
void fillCell(const RunContext& run, HnegType& cell) {
    const StateVector& s = run.state;
    const SegmentValues& g = run.segment;
    cell.KLa_O2 = g.KLaO2;
    cell.KLa_CH4 = g.KLaCH4;
    cell.KLa_H2S = g.KLaH2S;
    cell.SO2w = s.SO;
    cell.SCH4w = s.SCH4;
    cell.SH2Sw = s.SH2Sw;
    cell.SMMw = s.SMM;
    cell.STracerw = s.STracer;
    cell.HnH2CO3 = s.MolH2CO3;
    cell.HnNH3 = s.MolNH3;
    cell.vg = g.SegVg;
    cell.AconcVolg = g.SegGasWallPerArea;
    cell.VolwVolg = g.SegAwPerAg;
    cell.dtGas = g.SegDtGas;
    cell.dt = g.SegDt;
}

// The drop release at pipe `target` (the drop or energy-loss target of the
// pipe being recomputed) in step `step`. The release of a stream happens once
// per step, so a stream the process pass released keeps its outlet; the
// target's inlet air is mixed anew. The tracer gas dosed at the target was
// counted by the process pass and is not counted again.
void releaseAtTarget(RunContext& run, std::uint32_t target, std::uint32_t step) {
    if (model::WaterHydraulics[target][step].HasBW) BackwaterProfile(run.hydraulics, target, step);
    const std::int32_t up = model::PipeLayout[target].UpNodeIDno;
    run.flags.UpNodeHasWater = up >= 0 && static_cast<std::size_t>(up) < model::NodeVaried.size() &&
                               model::NodeVaried[static_cast<std::size_t>(up)][step].Vwat > 0;
    const float dosedTracerGas = model::PipeResults[target].SumDosedTracerG;
    DropsAndJunctions(run, target, step);
    model::PipeResults[target].SumDosedTracerG = dosedTracerGas;
}

// The forward replay of the water along the pipe step, filling the backward
// cells; returns the last point stored.
std::size_t forwardReplay(RunContext& run, std::uint32_t p, std::uint32_t j) {
    const model::PipeLayoutType& pipe = model::PipeLayout[p];
    const model::WaterHydraulicsType& water = model::WaterHydraulics[p][j];
    const double dx = model::PipeFlowPar[p][j].dx;
    StateVector& s = run.state;
    SegmentValues& g = run.segment;

    std::size_t count = 0;
    SegmentHydraulics(run, p, j, segmentOf(run.hydraulics, water, 0));
    TransferCoefficients(run);
    storeProfilePointUncounted(run, p, j, 0);
    SetFormationFactors(run, p, j);

    std::vector<HnegType>& cells = run.backwardGas.BackwardGasCells;
    cells.assign(backwardGasCellCount(pipe.Length, dx), HnegType{});
    fillCell(run, cells[0]);

    const bool kinetics = (isKind(pipe, 'G') && !water.RestrictionAffected) || isKind(pipe, 'P');
    for (;;) {
        if (kinetics) ProcessStep(run, p, j);
        if (count == 0) {
            model::VarParCstartPlot[p][j].SurfaceCorrosion = s.SurfaceCorrosion;
            if (model::GasWaterVar* point = profilePoint(p, j, 0)) point->SurfaceCorrosion = single(s.SurfaceCorrosion);
        }
        ++count;
        storeProfilePointUncounted(run, p, j, count);
        SolvePH(run);
        SpeciationFractions(run);
        run.clocks.ReachDistance += dx;
        if (water.HasBW) {
            const std::uint32_t segment = segmentOf(run.hydraulics, water, count);
            SegmentHydraulics(run, p, j, segment);
            TransferCoefficients(run);
            g.SulfideFormationFactor = SulfideFactorGravity(run.hydraulics, p, j, segment);
            g.MethaneFormationFactor = MethaneFactorGravity(run.hydraulics, p, j, segment);
        }
        fillCell(run, cells[count]);
        // Every kind ends at the pipe's length; a reach that does not advance
        // ends at once, and no point lies beyond the last cell.
        if (!(dx > 0) || run.clocks.ReachDistance + kLengthTolerance >= pipe.Length || count + 1 >= cells.size())
            break;
    }
    run.backwardGas.cellCount = count + 1;
    return count;
}

// The rates of one sub-step of the reverse sweep.
struct BackwardRates {
    double rO2 = 0, rH2S = 0, rCH4 = 0, rMM = 0, rCO2 = 0, rNH3 = 0, rTr = 0, rU = 0;
};

// One sub-step on cell `cell`: all rates from the air at its start, then the
// air updated.
void subStep(RunContext& run, const HnegType& cell, double wallConstant, bool corrodible,
             const model::PipeLayoutType& pipe) {
    using namespace corvane::model;
    StateVector& s = run.state;
    const SegmentValues& g = run.segment;
    const TemperatureValues& t = run.temperature;
    const double dt = g.SegDt;
    const double dtG = g.SegDtGas;
    const bool tracer = t.HenryTracer > 0 && (cell.STracerw > 0 || s.pTracerg > 0);
    BackwardRates r;

    requireNoPendingFailure("backward gas pass");
    evaluateProtected(
        protectedRate(r.rO2,
                      [&] {
                          return -cell.KLa_O2 * Rea_a * (kO2Saturation / t.HenryO2 * s.pO2g * Rea_b - cell.SO2w) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rH2S,
                      [&] {
                          return -cell.KLa_H2S * Rea_a * (kH2SSaturation / t.HenryH2S * s.pH2Sg * Rea_b - cell.SH2Sw) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rCH4,
                      [&] {
                          return -cell.KLa_CH4 * Rea_a *
                                 (kCH4Saturation / t.HenryCH4 * s.pCH4g * Rea_b - cell.SCH4w * (1 / kMethaneCOD)) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rMM,
                      [&] {
                          return -g.KLaMM * Rea_a *
                                 (kMMSaturation / t.HenryMM * s.pMMg * Rea_b - cell.SMMw * (1 / kMethylMercaptanCOD)) *
                                 t.TempFactorRH2S;
                      }),
        protectedRate(r.rCO2,
                      [&] {
                          return -g.KLaCO2 * Rea_a *
                                 (kCO2Saturation / t.HenryCO2 * s.pCO2g * Rea_b - cell.HnH2CO3 * 12.01) *
                                 t.TempFactorRO2;
                      }),
        // The mean rate of the sub-step: the air relaxes towards the free
        // ammonia of the cell, which stays fixed, over lambda = k c (water/air
        // ratio) / MolarNH3g x dtG, some tens in an ordinary pipe. The start
        // rate would throw the air far past the equilibrium (see the forward
        // exchange in GasExchange.cpp); the mean rate, the start rate times
        // (1 - e^-lambda) / lambda, ends it where the exchange takes it.
        protectedRate(r.rNH3,
                      [&] {
                          const double k = g.KLaNH3 * Rea_a * t.TempFactorRO2;
                          const double c = kNH3Saturation / t.HenryNH3 * Rea_b;
                          const double lambda = cell.VolwVolg > 0 ? k * c * cell.VolwVolg / t.MolarNH3g * dtG : 0.0;
                          return -k * (c * s.pNH3g - cell.HnNH3 * 14.0067) * meanRelaxationFactor(lambda);
                      }),
        // The tracer with its two limits, guarded as one.
        protectedRate(r.rTr,
                      [&] {
                          if (!tracer) return 0.0;
                          // The mean rate of the sub-step, as for ammonia:
                          // the air relaxes towards the cell's water, which
                          // stays fixed.
                          const double k = g.KLaTracer * Rea_a * t.TempFactorRH2S;
                          const double c =
                              ParSetRecord.TracerMolarWeight * kWaterMolesPerM3 / t.HenryTracer * Rea_b;
                          const double lambda =
                              cell.VolwVolg > 0 ? k * c * cell.VolwVolg / t.MolarTracerg * dtG : 0.0;
                          double rate = -k * (c * s.pTracerg - cell.STracerw) * meanRelaxationFactor(lambda);
                          if (rate * dt > 0.05 * cell.STracerw) rate = 0.05 * cell.STracerw / dt;
                          if (cell.VolwVolg > 0 && -rate * dtG > s.pTracerg * t.MolarTracerg / cell.VolwVolg * 0.05)
                              rate = -(s.pTracerg * t.MolarTracerg / cell.VolwVolg * 0.05 / dtG);
                          return rate;
                      }),
        protectedRate(r.rU, [&] {
            return WallTransferFactor(std::fabs(cell.vg), cell.AconcVolg, wallConstant) *
                   Power(s.pH2Sg * 1e6, nConcH2Suptake) * cell.AconcVolg * t.TempFactorSoxbio;
        }));

    // At most 5 % of the free ammonia of the water, or of the air, per
    // sub-step (the air's share compared as a product, so that air without
    // ammonia needs no division). The air's share is taken with the cell's
    // own water/air ratio, the one the update below multiplies by: a cap
    // taken with another point's ratio lets a nearly full cell overshoot.
    const double a = cell.VolwVolg;
    if (a > 0) {
        if (r.rNH3 * dt > 0.05 * s.MolNH3) r.rNH3 = 0.05 * s.MolNH3 / dt;
        if (-r.rNH3 * dtG > 0.05 * s.pNH3g * t.MolarNH3g / a) r.rNH3 = -(s.pNH3g * t.MolarNH3g / a * 0.05 / dtG);
    }

    s.pO2g += r.rO2 * a / t.MolarO2g * dtG;
    if (s.pO2g < 0) s.pO2g = 0;
    s.pCH4g += r.rCH4 * (1 / kMethaneCOD) * a / t.MolarCH4g * dtG;
    if (s.pCH4g < 0) s.pCH4g = 0;
    const double m = s.pH2Sg + r.rH2S * a / t.MolarH2Sg * dtG;
    if (r.rU / t.MolarH2Sg * dtG > m) r.rU = m * t.MolarH2Sg / dtG;
    if (r.rU < 0) r.rU = 0;
    s.pH2Sg = m - r.rU / t.MolarH2Sg * dtG;
    if (s.pH2Sg < 0) s.pH2Sg = 0;
    s.pMMg += r.rMM * (1 / kMethylMercaptanCOD) * a / t.MolarMMg * dtG;
    if (s.pMMg < 0) s.pMMg = 0;
    s.pCO2g += r.rCO2 * a / t.MolarCO2g * dtG;
    s.pNH3g += r.rNH3 * a / t.MolarNH3g * dtG;

    if (corrodible && cell.AconcVolg > 0) {
        const double rate = r.rU * CorrosionAgeFactor(r.rU) * 100 /
                            (pipe.EqAlk * pipe.sigmaConc * (T + 273.15) * kGasConstant) / cell.AconcVolg * kDaysPerYear;
        s.SurfaceCorrosion = rate > kBackwardCorrosionMax ? kBackwardCorrosionMax : rate;
    } else {
        s.SurfaceCorrosion = 0;
    }

    if (tracer) {
        s.pTracerg += (r.rTr * a / t.MolarTracerg - ParSetRecord.TracerFirstG * s.pTracerg) * dtG;
        if (s.pTracerg < 0) s.pTracerg = 0;
    }
}

// The reverse sweep over the cells `last` ... 0: the air integrated from the
// pipe's outlet back to its inlet.
void reverseSweep(RunContext& run, std::uint32_t p, std::uint32_t j, std::size_t last) {
    const model::PipeLayoutType& pipe = model::PipeLayout[p];
    const std::vector<HnegType>& cells = run.backwardGas.BackwardGasCells;
    StateVector& s = run.state;
    SegmentValues& g = run.segment;
    const bool corrodible = pipe.Corrodible;
    const double wallConstant = corrodible ? model::kaConcH2Suptake : model::fPlastH2Suptake;
    const double longest = kBackwardSubStepFraction * run.scalars.MaxDtDays;

    for (std::size_t c = last + 1; c-- > 0;) {
        const HnegType& cell = cells[c];
        // Each point integrates its own air time step, in sub-steps no
        // longer than a tenth of the longest process step.
        double n = 1;
        if (cell.dt > longest || cell.dtGas > longest) {
            n = std::max(std::trunc(cell.dt / longest) + 1, std::trunc(cell.dtGas / longest) + 1);
            if (!std::isfinite(n)) throw ArithmeticFailure("backward gas pass: sub-step count");
            n = std::min(n, kMaxSubSteps);
        }
        g.SegDt = cell.dt / n;
        g.SegDtGas = cell.dtGas / n;
        model::GasWaterVar* point = profilePoint(p, j, c);
        const long count = static_cast<long>(n);
        for (long i = 0; i < count; ++i) {
            if (s.pH2Sg < 0) s.pH2Sg = 0;
            // The point shows the air at the start of its last sub-step.
            if (point != nullptr && i + 1 == count)
                for (const fields::Gas& gas : fields::kGases) point->*gas.point = single(s.*gas.state);
            subStep(run, cell, wallConstant, corrodible, pipe);
        }
        if (point != nullptr) point->SurfaceCorrosion = single(s.SurfaceCorrosion);
        if (c == last) model::VarParEnd[p][j].SurfaceCorrosion = s.SurfaceCorrosion;
    }
}

} // namespace

std::size_t backwardGasCellCount(double length, double dx) {
    // No division without a reach length: it would raise a failure flag.
    if (!(dx > 0)) return 2;
    const double cells = std::trunc(length / dx + 1) + 1;
    // A count beyond what a vector can hold is left to fail in the sizing.
    constexpr double kLargest = 9.0e15;
    if (!std::isfinite(cells) || cells < 2) return 2;
    return static_cast<std::size_t>(std::min(cells, kLargest));
}

void BackwardGasStep(RunContext& run, std::uint32_t p, std::uint32_t j) {
    const auto& r = ProjectSetupRecord;
    const PassClockScope passClock(run.hydraulics);
    const model::PipeLayoutType& pipe = model::PipeLayout[p];
    StateVector& s = run.state;

    run.hydraulics.StepTime = static_cast<double>(j) * r.TimeStepSec;
    run.clocks.ReachDistance = 0;
    if (model::WaterHydraulics[p][j].HasBW) BackwaterProfile(run.hydraulics, p, j);
    loadInletState(run, p, j);
    SolvePH(run);
    SpeciationFractions(run);

    const std::size_t last = forwardReplay(run, p, j);

    CollectNodeGasesDw(run, p, j);
    const std::int32_t drop = pipe.HDownDropToPipe;
    const std::int32_t energyLoss = pipe.EnergyLossToPipe;
    if (drop >= 0 || energyLoss >= 0) {
        const std::int32_t target = drop >= 0 ? drop : energyLoss;
        if (validPipe(target)) releaseAtTarget(run, static_cast<std::uint32_t>(target), j);
        const model::VarParEndType& outlet = model::VarParEnd[p][j];
        for (const fields::Gas& g : fields::kGases) s.*g.state = outlet.*g.outlet;
    }

    reverseSweep(run, p, j, last);

    model::VarParCstartPlotType& inlet = model::VarParCstartPlot[p][j];
    for (const fields::Gas& g : fields::kGases) inlet.*g.inlet = s.*g.state;
    inlet.SurfaceCorrosion = s.SurfaceCorrosion;
    inlet.time += std::fabs(inlet.time - model::VarParEnd[p][j].TimeG);
    CollectNodeGasesUp(run, p, j);
}

std::uint32_t backwardStepsOf(std::uint32_t pipe) {
    const auto& flags = model::backwardGasSteps;
    if (pipe >= flags.size()) return 0;
    const auto row = flags[pipe];
    const auto scanned = static_cast<std::uint32_t>(std::min<std::size_t>(ProjectSetupRecord.nSteps, row.size()));
    const bool any = std::any_of(row.begin(), row.begin() + scanned, [](base::DelphiBool b) { return bool(b); });
    return any ? scanned : 0;
}

void BackwardGasPass(RunContext& run, EngineHost& host) {
    if (!run.flags.BackwardGasPass) return;
    const std::uint32_t ordered = model::orderedPipeCount;
    std::vector<std::uint32_t>& reversed = run.backwardGas.CalcOrderReversed;
    reversed.resize(ordered);
    for (std::uint32_t k = 0; k < ordered; ++k) reversed[k] = model::CalcOrder[ordered - 1 - k];

    const PassClockScope passClock(run.hydraulics);
    // Every pipe starts from the working values the pass found: a pipe's
    // recomputed air never depends on which pipe (often on another branch)
    // was recomputed before it.
    const PipeScratch start = PipeScratch::capture(run);
    // On several threads the pipes run over the pass's graph. A pipe that
    // fails there leaves the model arrays as a pass on one thread finds them
    // at that pipe, and the loop below goes on from it one pipe after the
    // other, to end there with its message as a run on one thread does.
    std::uint32_t firstSerial = 0;
    if (run.parallel.threads > 1 && ordered > 1 &&
        std::any_of(reversed.begin(), reversed.end(), [](std::uint32_t p) { return backwardStepsOf(p) > 0; })) {
        const ParallelPassOutcome outcome = runParallelBackwardPass(run, start, run.parallel.threads, host, firstSerial);
        if (outcome == ParallelPassOutcome::Completed) return;
    }
    for (std::size_t k = firstSerial; k < reversed.size(); ++k) {
        const std::uint32_t p = reversed[k];
        const std::uint32_t flagged = backwardStepsOf(p);
        if (flagged == 0) continue;
        const auto row = model::backwardGasSteps[p];
        start.restore(run);
        std::uint32_t reached = 0;
        const bool computed = computePipeGuarded(host, model::PipeLayout[p], run.fault, [&] {
            for (std::uint32_t j = 0; j < flagged; ++j)
                if (row[j]) {
                    reached = j;
                    run.fault.startStep();
                    BackwardGasStep(run, p, j);
                }
        });
        ProjectSetupRecord.CurrentTime = run.hydraulics.StepTime;
        if (!computed) {
            warnOfTerminationCause(p, reached, run.state, run.fault);
            break;
        }
    }
}

} // namespace corvane::engine
