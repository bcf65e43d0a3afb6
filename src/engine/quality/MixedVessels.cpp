#include "engine/quality/MixedVessels.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string_view>

#include "engine/numerics/Numerics.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/StateFields.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

using fields::kGases;

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr int kDefaultChamberKLaEntry = 259;
// Concrete corrosion: the gas constant, m3 atm / (mol K), and the days of a year.
constexpr double kGasConstant = 8.20576e-5;
constexpr double kDaysPerYear = 365.25;
// The wall corrosion of a dry well is at most this, mm per year.
constexpr double kMaxDryWellCorrosion = 10.0;
constexpr std::size_t kHydrogenSulfideGas = 1; // pH2Sg in kGases

// The oxygen transfer of a chamber or held-back pipe: the link's own value
// when it was given, else the parameter set's stored default.
double chamberKLa(const model::PipeLayoutType& layout) {
    return layout.ChamberKLaLoaded
               ? layout.Chamber_KLa
               : model::ParSetRecord.Entries[static_cast<std::size_t>(kDefaultChamberKLaEntry)].Mean;
}

void inflowFromState(RunContext& run) {
    const StateVector& s = run.state;
    VesselWork& v = run.vessel;
    for (std::size_t i = 0; i < kVesselWater.size(); ++i) v.waterIn[i] = s.*kVesselWater[i].state;
    for (std::size_t i = 0; i < kGases.size(); ++i) v.airIn[i] = s.*kGases[i].state;
}

// One exchange of the water: a volume `out` of the content leaves, a volume
// `in` of the inflow enters, in a volume `volume`.
void exchangeWater(RunContext& run, double volume, double out, double in) {
    StateVector& s = run.state;
    const VesselWork& v = run.vessel;
    for (std::size_t i = 0; i < kVesselWater.size(); ++i) {
        double& c = s.*kVesselWater[i].state;
        c = (c * (volume - out) + v.waterIn[i] * in) / volume;
    }
}

void exchangeAir(RunContext& run, double volume, double out, double in) {
    StateVector& s = run.state;
    const VesselWork& v = run.vessel;
    for (std::size_t i = 0; i < kGases.size(); ++i) {
        double& p = s.*kGases[i].state;
        p = (p * (volume - out) + v.airIn[i] * in) / volume;
    }
}

// Wet-well mode for the length of the wet well's call, however it ends.
class WetWellModeOn {
public:
    explicit WetWellModeOn(RunFlags& f) : m_flags(f) { m_flags.WetWellMode = true; }
    ~WetWellModeOn() { m_flags.WetWellMode = false; }
    WetWellModeOn(const WetWellModeOn&) = delete;
    WetWellModeOn& operator=(const WetWellModeOn&) = delete;

private:
    RunFlags& m_flags;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The full cross-section of a pipe, m2: by its shape name, or the last cut
// of its custom section (0 when the pipe names no usable table).
double fullSection(const model::PipeLayoutType& p) {
    const std::string_view shape = p.PipeShape.view();
    if (equalsIgnoringCase(shape, "circ")) return std::numbers::pi / 4.0 * p.Di * p.Di;
    if (equalsIgnoringCase(shape, "rect")) return p.Width * p.Height;
    if (equalsIgnoringCase(shape, "trapez")) {
        const double bottom = p.Width - 0.5 * p.Height;
        return 0.5 * p.Height * (p.Width + bottom);
    }
    if (p.ShapeNo >= model::PipeShapes.size()) return 0.0;
    const model::PipeShapeType& table = model::PipeShapes[p.ShapeNo];
    if (table.nCuts == 0 || table.nCuts > table.Aw.size()) return 0.0;
    return table.Aw[table.nCuts - 1u];
}

} // namespace

void ChamberProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    SegmentValues& g = run.segment;
    const model::PipeLayoutType& layout = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& water = model::WaterHydraulics[pipe][step];
    const model::GasHydraulicsType& air = model::GasHydraulics[pipe][step];
    run.vessel.passes = 0;

    inflowFromState(run);
    g.SegDt = model::PipeFlowPar[pipe][step].dt;
    g.SegDtGas = g.SegDt;
    double dt = g.SegDt * kSecondsPerDay;
    const double vw = water.Aw * layout.Length;
    const double vg = air.Ag * layout.Length;
    // A chamber full to the crown has no air to move.
    g.SegVg = air.Ag > 0 ? air.Qg / air.Ag : 0.0;
    double waterExchange = water.Qw * dt;
    double airExchange = air.Qg * dt;
    g.KLaO2 = chamberKLa(layout);

    // Without water volume, flow or time there is nothing to mix: the inflow
    // passes through.
    if (!(vw > 0) || !(water.Qw > 0) || !(dt > 0)) return;
    double tEnd = 5.0 * vw / water.Qw;
    if (tEnd / dt > kMaxChamberSteps) tEnd = kMaxChamberSteps * dt;

    double t = 0;
    long passes = 0;
    do {
        exchangeWater(run, vw, waterExchange, waterExchange);
        if (vg > 0) exchangeAir(run, vg, airExchange, airExchange);
        const double used = g.SegDt;
        ProcessStep(run, pipe, step);
        if (g.SegDt != used) {
            dt = g.SegDt * kSecondsPerDay;
            waterExchange = water.Qw * dt;
            airExchange = air.Qg * dt;
        }
        SolvePH(run);
        t += g.SegDt * kSecondsPerDay;
        ++passes;
    } while (!(t > tEnd) && passes < kMaxVesselPasses);
    run.vessel.passes = passes;
}

void WetWellProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t node, std::uint32_t step) {
    using namespace corvane::model;
    StateVector& s = run.state;
    SegmentValues& g = run.segment;
    VesselWork& v = run.vessel;
    const NodeFixedType& well = NodeFixed[node];
    NodeVariedType& record = NodeVaried[node][step];
    v.passes = 0;

    // 1. The inflow: the node's mixed water and air, and what its record does
    // not keep from the working state.
    for (std::size_t i = 0; i < kVesselWater.size(); ++i) {
        const VesselComponent& c = kVesselWater[i];
        v.waterIn[i] = c.node != nullptr ? record.*c.node : s.*c.state;
    }
    for (std::size_t i = 0; i < kGases.size(); ++i) v.airIn[i] = record.*kGases[i].node;

    // 2. and 3. Steps and volumes.
    g.SegDt = ParSetRecord.dtChamber;
    g.SegDtGas = g.SegDt;
    const double dt = g.SegDt * kSecondsPerDay;
    const double vw = record.Vwat;
    const double vg = well.Vtot - record.Vwat;
    g.SegQg = std::max(record.QgToNode, record.QgFrNode);

    // 4. Geometry.
    const bool rectangular = well.NodeShape == 1;
    const double area = rectangular ? well.width * well.length : std::numbers::pi / 4.0 * well.width * well.width;
    // A well without a plan area or a volume has no height or walls: it
    // passes its water.
    if (!(area > 0) || !(well.Vtot > 0)) return;
    const double height = well.Vtot / area;
    const double perimeter = rectangular ? 2.0 * well.width + 2.0 * well.length : std::numbers::pi * well.width;
    const double airWall = area + perimeter * height * vg / well.Vtot;
    const double waterWall = area + perimeter * height * vw / well.Vtot;
    g.SegVg = g.SegQg / area * AirTurbIncNodesChambers;
    g.WallAreaPerVolume = vw > 0 ? waterWall / vw : 0.0;
    if (vg > 0) {
        g.SegGasWallPerArea = airWall / vg;
        g.SegAwPerAg = vw / vg;
        g.SegAg = area;
    } else {
        g.SegGasWallPerArea = 0;
        g.SegAwPerAg = 0;
        g.SegAg = 0;
    }

    // 5. The volumes exchanged per pass.
    const double waterIn = (record.QwToNode + record.QwIntake) * dt;
    const double waterOut = record.QwFrNode * dt;
    const double airExchange = (record.QgIntake > 0 ? record.QgToNode + record.QgIntake : record.QgToNode) * dt;

    // 6. No water arrives: the well is left as it is.
    if (!(waterIn > 0)) return;

    // 7. The well's transfer and wall.
    g.KLaO2 = record.NodeKLa;
    TransferCoefficients(run);
    const WetWellModeOn mode(run.flags);
    run.flags.WetWellCorrodible = well.Corrodible;

    long passes = 0;
    if (vw > 0) {
        // 8. Water: five residence times, at most ten days.
        const double tEnd = std::min(5.0 * vw / (record.QwToNode + record.QwIntake), kMaxWetWellSeconds);
        // The oxygen transferred is that of the last pass's kinetics step;
        // a step that computed none (no heterotrophs) transferred none.
        run.rates.rRea = 0;
        double t = 0;
        do {
            exchangeWater(run, vw, waterOut, waterIn);
            if (vg > 0) exchangeAir(run, vg, airExchange, airExchange);
            ProcessStep(run, pipe, step);
            SolvePH(run);
            t += g.SegDt * kSecondsPerDay;
            ++passes;
        } while (!(t > tEnd) && passes < kMaxVesselPasses);
        // 9.
        record.O2Transfered = run.rates.rRea * record.QwFrNode * 86.4;
    } else {
        record.O2Transfered = 0;
        if (vg > 0 && airExchange > 0) {
            // 10. A dry well: its air gives hydrogen sulfide to the wall.
            const TemperatureValues& tc = run.temperature;
            const double tEnd = std::min(5.0 * vg / (airExchange / dt), kMaxWetWellSeconds);
            const double constant = well.Corrodible ? kaConcH2Suptake : fPlastH2Suptake;
            double& uptake = run.rates.rWallH2S;
            const double inflow = v.airIn[kHydrogenSulfideGas];
            double t = 0;
            do {
                s.pH2Sg = (s.pH2Sg * (vg - airExchange) + inflow * airExchange) / vg;
                uptake = protectedValue([&] {
                    return WallTransferFactor(std::fabs(g.SegVg), g.SegGasWallPerArea, constant) *
                           Power(s.pH2Sg * 1e6, nConcH2Suptake) * g.SegGasWallPerArea * tc.TempFactorSoxbio;
                });
                if (uptake / tc.MolarH2Sg * g.SegDtGas > s.pH2Sg) uptake = s.pH2Sg * tc.MolarH2Sg / g.SegDtGas;
                if (uptake < 0) uptake = 0;
                s.pH2Sg -= uptake / tc.MolarH2Sg * g.SegDtGas;
                if (s.pH2Sg < 0) s.pH2Sg = 0;
                t += g.SegDt * kSecondsPerDay;
                ++passes;
            } while (!(t > tEnd) && passes < kMaxVesselPasses);
            if (well.Corrodible && g.SegGasWallPerArea > 0) {
                const double rate = uptake * CorrosionAgeFactor(uptake) * 100.0 /
                                    (ParSetRecord.sigmaConc * ParSetRecord.EqAlk * (T + 273.15) * kGasConstant) /
                                    g.SegGasWallPerArea * kDaysPerYear;
                s.SurfaceCorrosion = std::min(rate, kMaxDryWellCorrosion);
            } else if (g.SegGasWallPerArea == 0) {
                s.SurfaceCorrosion = 0;
            }
        }
    }
    v.passes = passes;

    // 11. The node's record of the step.
    for (const VesselComponent& c : kVesselWater)
        if (c.node != nullptr) record.*c.node = s.*c.state;
    for (const fields::Gas& gas : kGases) record.*gas.node = s.*gas.state;
    record.pH = s.pH;
    record.SurfaceCorrosion = s.SurfaceCorrosion;
}

void RestrictedPipeProcesses(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    SegmentValues& g = run.segment;
    const model::PipeLayoutType& layout = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& water = model::WaterHydraulics[pipe][step];
    const double runStep = model::ProjectSetupRecord.TimeStepSec;
    run.vessel.passes = 0;

    inflowFromState(run);
    g.SegDtGas = g.SegDt;
    g.SegVg = g.SegVw;
    const double dt = g.SegDt * kSecondsPerDay;
    const double vw = water.VolWater;
    const double freeVolume = std::max(fullSection(layout) * layout.Length - vw, 0.0);
    const double passing = water.QrestrictionAffected <= water.Qw ? water.QrestrictionAffected : water.Qw;
    const double waterExchange = std::min(passing * dt, vw);
    const double airExchange = std::min(g.SegAg * g.SegVg * dt, freeVolume);
    g.KLaO2 = chamberKLa(layout);
    model::VarParEnd[pipe][step].TimeW = (step + 1.0) * runStep;

    // Without held-back water or time there is nothing to mix: the inflow
    // passes through.
    if (!(vw > 0) || !(dt > 0)) return;

    // The content: the outflow of the step before (the first step starts
    // full of its own inflow).
    if (step > 0) {
        StateVector& s = run.state;
        const model::VarParEndType& before = model::VarParEnd[pipe][step - 1];
        for (const VesselComponent& c : kVesselWater) s.*c.state = before.*c.outlet;
        for (const fields::Gas& gas : kGases) s.*gas.state = before.*gas.outlet;
    }

    double t = 0;
    long passes = 0;
    do {
        exchangeWater(run, vw, waterExchange, waterExchange);
        if (freeVolume > 0) exchangeAir(run, freeVolume, airExchange, airExchange);
        ProcessStep(run, pipe, step);
        t += g.SegDt * kSecondsPerDay;
        ++passes;
    } while (!(t > runStep) && passes < kMaxVesselPasses);
    run.vessel.passes = passes;
}

} // namespace corvane::engine
