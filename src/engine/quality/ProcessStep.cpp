#include "engine/quality/ProcessStep.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/KineticsPhases.h"
#include "engine/quality/ProtectedRates.h"
#include "engine/quality/SegmentHydraulics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

constexpr double kSecondsPerDay = 86400.0;

// Puts the segment's time steps back as they came, however the step ends.
class RestoreTimeSteps {
public:
    explicit RestoreTimeSteps(SegmentValues& g) : m_segment(g), m_dt(g.SegDt), m_dtGas(g.SegDtGas) {}
    ~RestoreTimeSteps() {
        m_segment.SegDt = m_dt;
        m_segment.SegDtGas = m_dtGas;
    }
    RestoreTimeSteps(const RestoreTimeSteps&) = delete;
    RestoreTimeSteps& operator=(const RestoreTimeSteps&) = delete;

private:
    SegmentValues& m_segment;
    double m_dt, m_dtGas;
};

// The wall uptake constant, the corrosion settings and the saturation factor
// of the call, and the wall's transfer factor of the segment.
void takeCallSettings(RunContext& run, std::uint32_t pipe) {
    KineticsWork& k = run.kinetics;
    if (run.flags.WetWellMode) {
        k.SOSfactor = 1.0;
        k.Corrodible = run.flags.WetWellCorrodible;
        k.sigmaConc = model::ParSetRecord.sigmaConc;
        k.EqAlk = model::ParSetRecord.EqAlk;
    } else {
        const model::PipeLayoutType& p = model::PipeLayout[pipe];
        k.SOSfactor = p.SOSfactor;
        k.Corrodible = p.Corrodible;
        k.sigmaConc = p.sigmaConc;
        k.EqAlk = p.EqAlk;
    }
    // The factor is the same in every sub-step and every pass of the wall
    // uptake; its evaluation is protected where the uptake is.
    const SegmentValues& g = run.segment;
    const double constant = k.Corrodible ? model::kaConcH2Suptake : model::fPlastH2Suptake;
    bool failed = false;
    double value = 0;
    k.wallTransfer = protectedValue([&] {
        value = WallTransferFactor(std::fabs(g.SegVg), g.SegGasWallPerArea, constant);
        failed = !std::isfinite(value) || arithmeticFailed();
        return value;
    });
    // protectedValue answers 0 for a failure; remember that it was one.
    k.wallTransferFailed = failed;
    if (failed) [[unlikely]]
        k.wallTransferFailure = value;
}

void subStep(RunContext& run) {
    startSubStep(run);
    biochemicalRates(run);
    transferRates(run);
    nitrificationRate(run);
    waterBalances(run);
    sewerAirBalance(run);
    run.state.SH2Sw = run.state.SH2Sdisw / (1.0 + run.speciation.HSToH2SRatio);
    nitrogenBalances(run);
}

} // namespace

void ProcessStep(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    StateVector& s = run.state;
    SegmentValues& g = run.segment;
    s.SurfaceCorrosion = 0;
    if (s.XHw <= 0) return;
    requireNoPendingFailure("process kinetics");

    const bool wetWell = run.flags.WetWellMode;
    if (!wetWell) {
        const model::GasHydraulicsType& air = model::GasHydraulics[pipe][step];
        g.SegQg = air.Qg;
        g.SegAg = air.Ag;
    }
    takeCallSettings(run, pipe);

    const RestoreTimeSteps restore(g);
    const double entryDt = g.SegDt;
    const double entryDtGas = g.SegDtGas;
    const double maxDt = run.scalars.MaxDtDays;
    double n = 1;

    // The maximum-step rule.
    if (!wetWell && (g.SegDt > maxDt || g.SegDtGas > maxDt)) {
        if (g.SegDt > maxDt) {
            const double v = model::PipeFlowPar[pipe][step].dx / (g.SegDt * kSecondsPerDay);
            double& reference = model::PipeRefVelocity.at(pipe);
            if (reference == -1.0 || reference > 1.05 * v) reference = v;
        }
        n = std::max(std::trunc(g.SegDt / maxDt) + 1, std::trunc(g.SegDtGas / maxDt) + 1);
        // A longest step of 0 gives no count at all, a negative one a count
        // below 1: either is what the sub-steps that follow fail on.
        if (!(n >= 1 && std::isfinite(n))) [[unlikely]]
            run.fault.note(n, "the sub-step count of the longest step", "maxdt");
        g.SegDt = g.SegDt / n;
        g.SegDtGas = g.SegDtGas / n;
    }

    run.rates.rEmCO2 = 0;
    run.rates.rEmNH3 = 0;
    oxygenSaturation(run);
    reaerationRate(run);

    // The reaeration rule, once per call on the steps the first rule left;
    // supersaturated water (rRea below 0) never triggers it.
    const double sat = run.temperature.SOsat;
    // An air space whose oxygen is used up leaves a saturation so small that
    // its hundredth is no normal number any more (0 at the least): the rule
    // would divide by nothing. Such water takes up no oxygen to speak of, and
    // the transfer rule below bounds its steps.
    if (run.rates.rRea * g.SegDt > 0.05 * sat && 0.01 * sat >= std::numeric_limits<double>::min()) {
        const double m = std::trunc(run.rates.rRea * g.SegDt / (0.01 * sat)) + 1;
        noteIfNotFinite(run.fault, m, "the sub-step count of the reaeration", "rRea");
        g.SegDt = g.SegDt / m;
        g.SegDtGas = g.SegDtGas / m;
        n = n * m;
    }
    // The transfer rule, on the steps the first two rules left: no sub-step
    // moves a gas further than its equilibrium between water and air.
    const double fastest = std::max({g.KLaO2, g.KLaH2S, g.KLaCH4, g.KLaMM, g.KLaCO2, g.KLaNH3, g.KLaTracer});
    if (fastest * g.SegDt > kMaxTransferPerSubStep) {
        const double m = std::trunc(fastest * g.SegDt / kMaxTransferPerSubStep) + 1;
        noteIfNotFinite(run.fault, m, "the sub-step count of the gas transfer", "KLa");
        g.SegDt = g.SegDt / m;
        g.SegDtGas = g.SegDtGas / m;
        n = n * m;
    }
    requireNoPendingFailure("process kinetics: sub-steps");
    if (!std::isfinite(n)) throw ArithmeticFailure("process kinetics: sub-step count");
    if (n > kMaxSubSteps) {
        n = kMaxSubSteps;
        g.SegDt = entryDt / n;
        g.SegDtGas = entryDtGas / n;
        addRunWarning(iterationBoundWarning(pipe, step, "process sub-step count", static_cast<std::size_t>(kMaxSubSteps)));
    }

    const long count = static_cast<long>(n);
    for (long i = 0; i < count; ++i) {
        if (i > 0) {
            oxygenSaturation(run);
            reaerationRate(run);
        }
        subStep(run);
        requireNoPendingFailure("process kinetics");
    }
}

} // namespace corvane::engine
