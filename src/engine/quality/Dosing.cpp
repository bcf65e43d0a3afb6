#include "engine/quality/Dosing.h"

#include <cstddef>
#include <vector>

#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

using model::DosingType;
using model::ProjectSetupRecord;

namespace {

constexpr double kSecondsPerDay = 86400;
constexpr double kIronMolar = 55845;    // g Fe/m3 per mol/L
constexpr double kNitrogenMolar = 14000; // g N/m3 per mol/L
constexpr double kLitresPerM3 = 1000;
constexpr double kGasConstant = 8.20576e-5; // m3 atm / (mol K)

// The amount of a series in step `step`; a series that ends before the step
// doses nothing.
double amount(const std::vector<double>& series, std::uint32_t step) {
    return step < series.size() ? series[step] : 0.0;
}

// The common start of both routines: whether the pipe counts as dosed (its
// DosingUpstream is set or a point names it). A dosed pipe's totals start
// again at step 0, through `reset`.
template <class Reset>
bool startDosing(std::uint32_t pipe, std::uint32_t step, const DosingType* point, Reset reset) {
    if (!model::PipeResults[pipe].DosingUpstream && point == nullptr) return false;
    if (step == 0) reset(model::PipeResults[pipe]);
    return true;
}

// Keeps one total: with flow variation the amount dosed in the step (from
// step IniHours on), otherwise the amount per day. `perSecond` is the dosed
// amount per second. A total beyond the range of its single precision is
// noted under `name`.
void addToTotal(RunContext& run, float& total, const char* name, double perSecond, std::uint32_t step) {
    if (!ProjectSetupRecord.FlowVariation) {
        total = static_cast<float>(perSecond * kSecondsPerDay);
    } else if (step >= model::ParSetRecord.IniHours) {
        total = static_cast<float>(total + perSecond * ProjectSetupRecord.TimeStepSec);
    }
    noteIfNotFinite(run.fault, total, "the dosed total", name);
}

} // namespace

const DosingType* dosingPointOf(std::uint32_t pipe) {
    for (const DosingType& point : model::DosingPoints)
        if (point.n == pipe) return &point;
    return nullptr;
}

void DoseWater(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const DosingType* point = dosingPointOf(pipe);
    const bool dosed = startDosing(pipe, step, point, [](model::PipeResultsType& r) {
        for (float* total : {&r.SumDosedFeII, &r.SumDosedFeIII, &r.SumDosedNO3, &r.SumDosedO2, &r.SumDosedH2O2,
                             &r.SumDosedOCl, &r.SumDosedMgOH2, &r.SumDosedBase, &r.SumDosedTracerW})
            *total = 0;
    });
    const double qw = model::WaterHydraulics[pipe][step].Qw;
    if (!dosed || point == nullptr || !(qw > 0)) return;

    // The concentration each series adds to the passing water: the amount
    // itself at a flow-proportional point, the mass flow over the water flow
    // at a mass point (the base from mol/s to mol/L).
    const bool proportional = point->FlowProp;
    const auto added = [&](const std::vector<double>& series) {
        const double a = amount(series, step);
        return proportional ? a : a / qw;
    };
    const double fe2 = added(point->Fe2);
    const double fe3 = added(point->Fe3);
    const double no3 = added(point->NO3);
    const double o2 = added(point->O2);
    const double h2o2 = added(point->H2O2);
    const double ocl = added(point->OCl);
    const double mgoh2 = added(point->MgOH2);
    const double base = proportional ? amount(point->dBase, step) : added(point->dBase) / kLitresPerM3;
    const double tracer = added(point->TracerW);

    StateVector& s = run.state;
    s.XFeOH2 += fe2;
    s.XFeOH3 += fe3;
    s.San += model::FeII_OHred * fe2 / kIronMolar;
    s.San += model::FeIII_OHred * fe3 / kIronMolar;
    s.SNO3 += no3;
    if (no3 > 0) s.Scat += no3 / kNitrogenMolar;
    s.SO += o2;
    s.SH2O2 += h2o2;
    s.SOCl += ocl;
    s.XMgOH2 += mgoh2;
    s.Scat += base;
    s.STracer += tracer;

    // The totals, per second: g/s (the base of a flow-proportional point from
    // mol/L times the flow in m3/s to mol/s, the unit of a mass point).
    model::PipeResultsType& r = model::PipeResults[pipe];
    const auto perSecond = [&](const std::vector<double>& series) {
        const double a = amount(series, step);
        return proportional ? a * qw : a;
    };
    addToTotal(run, r.SumDosedFeII, "SumDosedFeII", perSecond(point->Fe2), step);
    addToTotal(run, r.SumDosedFeIII, "SumDosedFeIII", perSecond(point->Fe3), step);
    addToTotal(run, r.SumDosedNO3, "SumDosedNO3", perSecond(point->NO3), step);
    addToTotal(run, r.SumDosedO2, "SumDosedO2", perSecond(point->O2), step);
    addToTotal(run, r.SumDosedH2O2, "SumDosedH2O2", perSecond(point->H2O2), step);
    addToTotal(run, r.SumDosedOCl, "SumDosedOCl", perSecond(point->OCl), step);
    addToTotal(run, r.SumDosedMgOH2, "SumDosedMgOH2", perSecond(point->MgOH2), step);
    const double baseA = amount(point->dBase, step);
    addToTotal(run, r.SumDosedBase, "SumDosedBase", proportional ? baseA * kLitresPerM3 * qw : baseA, step);
    addToTotal(run, r.SumDosedTracerW, "SumDosedTracerW", perSecond(point->TracerW), step);
}

void DoseTracerGas(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const DosingType* point = dosingPointOf(pipe);
    const bool dosed = startDosing(pipe, step, point, [](model::PipeResultsType& r) { r.SumDosedTracerG = 0; });
    if (!dosed) return;
    // What the working state held before is no dose of this pipe.
    run.state.pTracerg = 0;
    if (point == nullptr) return;

    const double a = amount(point->TracerG, step);
    const double qg = model::GasHydraulics[pipe][step].Qg;
    const double molarTracer = run.temperature.MolarTracerg;
    const double molarWeight = model::ParSetRecord.TracerMolarWeight;
    model::PipeResultsType& r = model::PipeResults[pipe];
    if (point->FlowProp) {
        if (molarTracer > 0) run.state.pTracerg = a / molarTracer;
        addToTotal(run, r.SumDosedTracerG, "SumDosedTracerG", a * qg, step);
        return;
    }
    if (qg > 0 && molarWeight > 0 && molarTracer > 0) {
        // The volume flow of the dosed gas at one atmosphere, m3/s.
        const double vt = a / molarWeight * kGasConstant * (model::T + 273.15);
        const double air = (qg + vt) * molarTracer;
        if (air > 0) run.state.pTracerg = a * model::WaterHydraulics[pipe][step].FlowDivider / air;
    }
    addToTotal(run, r.SumDosedTracerG, "SumDosedTracerG", a, step);
}

} // namespace corvane::engine
