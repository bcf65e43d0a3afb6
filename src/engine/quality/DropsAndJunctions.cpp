#include "engine/quality/DropsAndJunctions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <numbers>

#include "engine/hydraulics/DropTransferFactor.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/InletGas.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/StateFields.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

using fields::kGases;

namespace {

constexpr std::size_t kPlaces = 21;
using Places = std::array<std::int32_t, kPlaces>;

constexpr int kDropMinEntry = 253; // Drop_min as stored
// The junction gate of the release itself (the driver's gate uses the
// parameters AngleToUpstPipe and VwMin).
constexpr double kJunctionAngle = 0.175; // rad
constexpr double kJunctionVelocity = 0.5; // m/s
constexpr double kBendLoss = 2.2;
constexpr double kTwoG = 19.6;
constexpr double kNoHeight = 1000.0; // m: a height above this is not a drop

// The drop's exchange.
constexpr double kDropKLa = 10000.0;          // 1/d
constexpr double kDropTime = 0.01;            // d
constexpr double kStepsPerReachStep = 1000.0; // the drop step is dt / 1000
constexpr double kOxygenSaturationFactor = 1777853.328; // 55.56 x 31.9988 x 1000
constexpr double kAtmosphericOxygen = 0.2095;
constexpr double kH2SEquilibrium = 1893484.8; // 55560 x 34.08
constexpr double kCH4Equilibrium = 891182.4;  // 55560 x 16.04
constexpr double kMMEquilibrium = 2672991.6;  // 55560 x 48.11
constexpr double kCO2Equilibrium = 667.2756;  // 55.56 x 12.01
constexpr double kNH3Equilibrium = 778.212252; // 55.56 x 14.0067
constexpr double kWaterMolesPerM3 = 55560.0;
constexpr double kMethanePerCOD = 0.2506265664160401;   // 1 / 3.99
constexpr double kMercaptanPerCOD = 0.429553264604811;  // 1 / 2.328

bool isKind(const model::PipeLayoutType& p, std::string_view kind) { return p.PipeType == kind; }

bool validPipe(std::int32_t u) { return u >= 0 && static_cast<std::size_t>(u) < model::PipeLayout.size(); }

bool validNode(std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < model::NodeVaried.size(); }

bool contains(const Places& places, std::int32_t u) {
    return std::find(places.begin(), places.end(), u) != places.end();
}

bool listsPipe(const model::RestrictedType& entry, std::uint32_t pipe) {
    return std::find(entry.DwPipes.begin(), entry.DwPipes.end(), static_cast<std::int32_t>(pipe)) !=
           entry.DwPipes.end();
}

// A stream without air of its own carries air down with its water: its
// share of the air leaving its downstream node. The step is marked, so that
// the inlet gas composition takes back this flow, and only this one.
void assignAir(RunContext& run, std::uint32_t u, std::uint32_t step) {
    model::GasHydraulicsType& air = model::GasHydraulics[u][step];
    if (air.Qg != 0) return;
    const std::int32_t down = model::PipeLayout[u].DwNodeIDno;
    if (!validNode(down)) return;
    const model::NodeVariedType& node = model::NodeVaried[static_cast<std::size_t>(down)][step];
    // A node that receives no water gives no share.
    if (!(node.QwToNode > 0)) return;
    air.Qg = model::WaterHydraulics[u][step].Qw / node.QwToNode * node.QgFrNode;
    model::VarParEndType& outlet = model::VarParEnd[u][step];
    outlet.Qg = air.Qg;
    outlet.TimeG = outlet.TimeW;
    model::PipeResults[u].QgMod = true;
    run.assignedAir.mark(u, step, model::PipeLayout.size(), model::ProjectSetupRecord.nSteps);
}

// The drop height of stream u falling into pipe p (the rules in their order,
// each later one that applies replacing the value before).
double dropHeight(const RunContext& run, std::uint32_t p, std::uint32_t step, std::uint32_t u, bool forceMainOnly,
                  bool restricted) {
    const model::PipeLayoutType& rec = model::PipeLayout[p];
    const model::PipeLayoutType& up = model::PipeLayout[u];
    const model::WaterHydraulicsType& wp = model::WaterHydraulics[p][step];
    const model::WaterHydraulicsType& wu = model::WaterHydraulics[u][step];
    const double dIn = wp.h0_Up - rec.UpZ;
    const double dOut = wu.h0_Dw - up.DwZ;
    const bool pressurised = isKind(up, "P") || wu.IsFlowingFull;
    // A force main that discharges without a fall.
    const double storedDropMin = model::ParSetRecord.Entries[static_cast<std::size_t>(kDropMinEntry)].Mean;
    const bool noFall = forceMainOnly && storedDropMin >= up.DwZ - rec.UpZ;

    double h = 0;
    if (pressurised && !noFall) h = up.HDownDrop + wu.Vw * up.Height * 0.5 - dIn;
    if (pressurised && noFall && model::DefaultFMdisDropHeight > up.Height * 0.5 - dIn)
        h = model::DefaultFMdisDropHeight + wu.Vw * up.Height * 0.5 - dIn;
    if ((isKind(up, "G") || isKind(up, "C")) && !wu.IsFlowingFull) h = up.HDownDrop + (dOut - dIn);
    if (restricted) h = up.HDownDrop + (dOut - dIn);
    if (run.flags.UpNodeHasWater) {
        const std::int32_t n = rec.UpNodeIDno;
        const double level = validNode(n) ? model::NodeVaried[static_cast<std::size_t>(n)][step].Zwater : 0.0;
        h = wu.h0_Dw - level;
    }
    if (h > kNoHeight) h = up.HDownDrop - dIn;
    if (h < 0) h = 0;
    return h;
}

// One step of the fall's exchange of a gas, bounded at the equilibrium it
// moves towards. The water's quantity gains `gain` (negative: it loses), which
// raises the concentration the air is compared with, `c`, by `f` x gain and
// takes `a` x gain from the air's fraction `p`; air of fraction p holds in
// equilibrium a concentration `eq` x p. Water and air meet where
// eq (p - a g) = c + f g: a gain beyond that would carry both past it (an
// explicit step longer than the way to equilibrium), so it stops there.
double boundedGain(double gain, double c, double p, double eq, double f, double a) {
    const double meet = (eq * p - c) / (f + eq * a);
    if (!std::isfinite(meet)) return gain;
    if (gain > 0) return std::min(gain, std::max(meet, 0.0));
    if (gain < 0) return std::max(gain, std::min(meet, 0.0));
    return gain;
}

} // namespace

void DropsAndJunctions(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    const model::PipeLayoutType& rec = model::PipeLayout[pipe];
    const model::WaterHydraulicsType& wp = model::WaterHydraulics[pipe][step];
    const std::int32_t nodeIndex = rec.UpNodeIDno;
    const model::NodeVariedType* node =
        validNode(nodeIndex) ? &model::NodeVaried[static_cast<std::size_t>(nodeIndex)][step] : nullptr;

    Places falling = rec.HasUpstrDrop;
    Places forceMains;
    forceMains.fill(-1);
    std::size_t incoming = 0;
    if (node != nullptr) {
        incoming = std::min<std::size_t>(node->nQgTo, kPlaces);
        // 1. Force mains discharging into the node.
        for (std::size_t k = 0; k < kPlaces; ++k) {
            const std::int32_t e = node->QgToNodePipes[k];
            if (validPipe(e) && isKind(model::PipeLayout[static_cast<std::size_t>(e)], "P")) {
                falling[k] = e;
                forceMains[k] = e;
            }
        }
        // 2. Inflow falling into a wet node.
        if (node->Vwat > 0) {
            for (std::size_t k = 0; k < incoming; ++k) {
                const std::int32_t e = node->QgToNodePipes[k];
                if (validPipe(e) && model::PipeLayout[static_cast<std::size_t>(e)].DwZ > node->Zwater)
                    falling[k] = e;
            }
        }
    }
    // 3. A drop among the places of the incoming pipes (and the one after).
    bool drop = false;
    for (std::size_t k = 0; k <= std::min<std::size_t>(incoming, kPlaces - 1); ++k)
        if (falling[k] >= 0) drop = true;
    // 4. Restricted pipes upstream: each takes the first free place. The
    // lists are scanned whole, whatever their length.
    bool restricted = false;
    for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2}) {
        for (const model::RestrictedType& entry : *list) {
            if (!listsPipe(entry, pipe)) continue;
            restricted = true;
            const auto place = std::find_if(falling.begin(), falling.end(), [](std::int32_t v) { return v < 0; });
            if (place != falling.end()) *place = static_cast<std::int32_t>(entry.PipeNo);
        }
    }
    // 5. A sharp junction.
    bool junction = false;
    for (std::size_t k = 0; k < kPlaces; ++k)
        if (rec.AngelToUpstrPipe[k] > model::AngleToUpstPipe && wp.Vw > model::VwMin) junction = true;

    if (!(wp.Qw > 0) || !(drop || junction || restricted)) return;

    // 6.1 The air that streams without their own take.
    InletGasComposition(run, pipe, step);

    const std::size_t upstreamPlaces = std::min<std::size_t>(rec.UpStrPipeNo, kPlaces);
    // 6.2 Drops.
    for (std::size_t k = 0; k < upstreamPlaces; ++k) {
        const std::int32_t e = falling[k];
        if (!validPipe(e)) continue;
        const auto u = static_cast<std::uint32_t>(e);
        const model::WaterHydraulicsType& wu = model::WaterHydraulics[u][step];
        if (model::PipeFlowPar[u][step].DropIncluded) {
            // Released already in this step (into another pipe below the node).
            assignAir(run, u, step);
            continue;
        }
        if (!(wu.Qw > 0)) continue;
        const double h = dropHeight(run, pipe, step, u, falling[k] == forceMains[k], restricted);
        assignAir(run, u, step);
        const double qgU = model::GasHydraulics[u][step].Qg;
        const double qgP = model::GasHydraulics[pipe][step].Qg;
        double w = 0;
        if (qgU > 0)
            w = wu.Qw / qgU;
        else if (qgP > 0)
            w = (wu.Qw / wp.Qw) * (wp.Qw / qgP);
        if (w > 0 && h > 0) DropGasRelease(run, pipe, step, u, h, w);
    }

    // 6.3 Sharp junctions of streams that do not fall.
    for (std::size_t k = 0; k < upstreamPlaces; ++k) {
        const std::int32_t e = rec.HasUpstreamAngel[k];
        if (!validPipe(e)) continue;
        const auto u = static_cast<std::uint32_t>(e);
        const model::WaterHydraulicsType& wu = model::WaterHydraulics[u][step];
        const double angle = rec.AngelToUpstrPipe[k];
        if (!(angle > kJunctionAngle) || !(wu.Vw > kJunctionVelocity) || falling[k] >= 0 || contains(falling, e))
            continue;
        // A stream's gas is released at most once per step.
        if (model::PipeFlowPar[u][step].DropIncluded || !(wu.Qw > 0)) continue;
        const double f = kBendLoss * (angle / (std::numbers::pi / 2.0)) * (angle / (std::numbers::pi / 2.0));
        const double h = f * wu.Vw * wu.Vw / kTwoG;
        const double agU = model::GasHydraulics[u][step].Ag;
        const double agP = model::GasHydraulics[pipe][step].Ag;
        double w = 0;
        if (agU > 0)
            w = wu.Aw / agU;
        else if (agP > 0)
            w = (wu.Qw / wp.Qw) * (wp.Aw / agP);
        if (w > 0) DropGasRelease(run, pipe, step, u, h, w);
    }
}

void DropGasRelease(RunContext& run, std::uint32_t pipe, std::uint32_t step, std::uint32_t upstream,
                    double dropHeight, double waterToAir) {
    using namespace corvane::model;
    StateVector& s = run.state;
    TemperatureValues& tc = run.temperature;
    const PipeLayoutType& rec = PipeLayout[pipe];
    const PipeLayoutType& up = PipeLayout[upstream];
    const WaterHydraulicsType& wp = WaterHydraulics[pipe][step];
    const WaterHydraulicsType& wu = WaterHydraulics[upstream][step];
    VarParEndType& outlet = VarParEnd[upstream][step];
    const double w = waterToAir;

    // 1. The stream's water.
    double so = outlet.SO;
    double sch4 = outlet.SCH4;
    double sh2sw = outlet.SH2Sw;
    double smm = outlet.SMM;
    double tracer = outlet.STracer;
    double ammonia = outlet.HnNH3tot;
    const double streamPH = outlet.pH;

    // 2. The stream's air.
    const std::int32_t down = up.DwNodeIDno;
    bool nodeAir = isKind(up, "P") || wu.IsFlowingFull;
    if (GasHydraulics[upstream][step].Qg < 0 && !run.flags.BackwardGasPass) nodeAir = true;
    std::array<double, 7> gas{};
    for (std::size_t k = 0; k < kGases.size(); ++k)
        gas[k] = nodeAir && validNode(down) ? NodeVaried[static_cast<std::size_t>(down)][step].*kGases[k].node
                                            : outlet.*kGases[k].outlet;
    double& pO2g = gas[0];
    double& pH2Sg = gas[1];
    double& pCH4g = gas[2];
    double& pMMg = gas[3];
    double& pCO2g = gas[4];
    double& pNH3g = gas[5];
    double& pTracerg = gas[6];

    // 3. The stream's acid-base state. Nitrate and magnesium count in the
    // charge balance, so they come with the stream too.
    s.HnCO2tot = outlet.HnCO2tot;
    s.SA = outlet.SA;
    s.SH2Sdisw = outlet.SH2Sdisw;
    s.HnPO4tot = outlet.HnPO4tot;
    s.HnNH3tot = outlet.HnNH3tot;
    s.HnAmitot = outlet.HnAmitot;
    s.SSO4 = outlet.SSO4;
    s.SNO3 = outlet.SNO3;
    s.SMg = outlet.SMg;
    s.Scat = outlet.Scat;
    s.San = outlet.San;
    s.pH = outlet.pH;
    SolvePH(run);
    const double carbonateBefore = s.MolH2CO3;

    // 4. The deficit ratio of the drop, into the water below it.
    double tail = wp.y_n;
    const auto& profile = run.hydraulics.BWsegments();
    if (wp.HasBW && run.hydraulics.BWsegmentCount() > 0 && !profile.empty()) tail = profile[0].y - rec.UpZ;
    const std::int32_t n = rec.UpNodeIDno;
    if (validNode(n) && NodeVaried[static_cast<std::size_t>(n)][step].Vwat > 0)
        tail = NodeVaried[static_cast<std::size_t>(n)][step].Zwater - NodeFixed[static_cast<std::size_t>(n)].Zinv;
    const double ratio = DropTransferFactor(dropHeight, wu.Qw, tail, upstream);

    // 5. The oxygen the drop brings the water to.
    const double csat = kOxygenSaturationFactor / tc.HenryO2 * kAtmosphericOxygen;
    const double target = ratio > 0 ? csat - (csat - so) / ratio : 0.0;

    // 6. Transfer coefficients of the drop.
    const double kla = kDropKLa;
    const GasTransferCoefficients drop = gasTransferFromOxygen(kla, tc);
    const double kH2S = drop.H2S, kCH4 = drop.CH4, kMM = drop.MM, kCO2 = drop.CO2, kNH3 = drop.NH3,
                 kTracer = drop.Tracer;

    // 7. The drop's time step and the stream's sulfide and ammonia ratios.
    const double tau = PipeFlowPar[pipe][step].dt / kStepsPerReachStep;
    SpeciationValues& sp = run.speciation;
    sp.HSToH2SRatio = powerOfTen(streamPH - tc.pKaH2S);
    sp.NH3ToNH4Ratio = powerOfTen(streamPH + std::log10(ParSetRecord.DissociationConsts[0][kAmmonia]));
    const double tracerSaturation = ParSetRecord.TracerMolarWeight * kWaterMolesPerM3;

    // 8. The fall. It advances only with a time step.
    double t = 0;
    double progress = so;
    long passes = 0;
    auto floor0 = [](double& v) {
        if (v < 0) v = 0;
    };
    while (tau > 0 && progress < target && t < kDropTime && passes < kMaxDropPasses) {
        ++passes;
        // Oxygen: the progress towards the target counts against atmospheric
        // air; the water takes it up from the air it falls through.
        progress += kla * Rea_a * (Rea_b * csat - so) * tc.TempFactorRH2S * tau;
        tc.SOsat = kOxygenSaturationFactor / tc.HenryO2 * pO2g;
        const double rO2 = kla * Rea_a * (Rea_b * tc.SOsat - so) * tc.TempFactorRH2S;
        double gain = boundedGain(rO2 * tau, so, pO2g, Rea_b * kOxygenSaturationFactor / tc.HenryO2, 1.0,
                                  w / tc.MolarO2g);
        so += gain;
        floor0(so);
        pO2g -= gain * w / tc.MolarO2g;
        floor0(pO2g);

        // Hydrogen sulfide.
        double rate = kH2S * Rea_a * (kH2SEquilibrium / tc.HenryH2S * pH2Sg * Rea_b - sh2sw) * tc.TempFactorRH2S;
        gain = boundedGain(rate * tau, sh2sw, pH2Sg, kH2SEquilibrium / tc.HenryH2S * Rea_b,
                           1.0 / (sp.HSToH2SRatio + 1.0), w / tc.MolarH2Sg);
        s.SH2Sdisw += gain;
        floor0(s.SH2Sdisw);
        sh2sw = s.SH2Sdisw / (sp.HSToH2SRatio + 1.0);
        pH2Sg -= gain * w / tc.MolarH2Sg;
        floor0(pH2Sg);

        // Methane.
        rate = kCH4 * Rea_a * (kCH4Equilibrium / tc.HenryCH4 * pCH4g * Rea_b - sch4 * kMethanePerCOD) *
               tc.TempFactorRH2S;
        gain = boundedGain(rate * tau, sch4 * kMethanePerCOD, pCH4g, kCH4Equilibrium / tc.HenryCH4 * Rea_b,
                           kMethanePerCOD, kMethanePerCOD * w / tc.MolarCH4g);
        sch4 += gain;
        floor0(sch4);
        pCH4g -= gain * kMethanePerCOD * w / tc.MolarCH4g;
        floor0(pCH4g);

        // Methyl mercaptan.
        rate = kMM * Rea_a * (kMMEquilibrium / tc.HenryMM * pMMg * Rea_b - smm * kMercaptanPerCOD) *
               tc.TempFactorRH2S;
        gain = boundedGain(rate * tau, smm * kMercaptanPerCOD, pMMg, kMMEquilibrium / tc.HenryMM * Rea_b,
                           kMercaptanPerCOD, kMercaptanPerCOD * w / tc.MolarMMg);
        smm += gain;
        floor0(smm);
        pMMg -= gain * kMercaptanPerCOD * w / tc.MolarMMg;
        floor0(pMMg);

        // Carbon dioxide (positive for emission).
        rate = -kCO2 * Rea_a * (kCO2Equilibrium / tc.HenryCO2 * pCO2g * Rea_b - s.MolH2CO3 * 12.01) *
               tc.TempFactorRO2 * 0.01;
        gain = boundedGain(-rate * tau, s.MolH2CO3 * 12.01, pCO2g, kCO2Equilibrium / tc.HenryCO2 * Rea_b, 12.01,
                           w / tc.MolarCO2g);
        s.MolH2CO3 += gain;
        floor0(s.MolH2CO3);
        pCO2g -= gain * w / tc.MolarCO2g;
        floor0(pCO2g);

        // Ammonia (positive for emission), never more than the air holds.
        rate = -kNH3 * Rea_a * (kNH3Equilibrium / tc.HenryNH3 * pNH3g * Rea_b - s.MolNH3 * 14.0067) *
               tc.TempFactorRO2;
        if (pNH3g + rate * w / tc.MolarNH3g * tau < 0) rate = -pNH3g * tc.MolarNH3g / (tau * w) * 0.1;
        // The free ammonia the water keeps after the pass's speciation below,
        // and what the exchange adds to it.
        const double freeAfter = ammonia - (s.MolNH3 + s.MolNH4) / (sp.NH3ToNH4Ratio + 1.0);
        gain = boundedGain(-rate * tau, freeAfter * 14.0067, pNH3g, kNH3Equilibrium / tc.HenryNH3 * Rea_b, 14.0067,
                           w / tc.MolarNH3g);
        pNH3g -= gain * w / tc.MolarNH3g;
        ammonia += gain;
        s.MolNH4 = (s.MolNH3 + s.MolNH4) / (sp.NH3ToNH4Ratio + 1.0);
        s.MolNH3 = ammonia - s.MolNH4;
        floor0(pNH3g);

        t += tau;

        // The tracer, when it is volatile and present.
        if (tc.HenryTracer > 0 && (tracer > 0 || pTracerg > 0)) {
            rate = kTracer * Rea_a * (tracerSaturation / tc.HenryTracer * pTracerg * Rea_b - tracer) *
                   tc.TempFactorRH2S;
            if (tracerSaturation / tc.HenryTracer * (pTracerg + rate * w / tc.MolarTracerg * run.segment.SegDtGas) *
                    Rea_b * 20.0 >
                tracer - rate * run.segment.SegDt)
                rate *= 0.05;
            gain = boundedGain(rate * tau, tracer, pTracerg, tracerSaturation / tc.HenryTracer * Rea_b, 1.0,
                               w / tc.MolarTracerg);
            tracer += gain;
            floor0(tracer);
            pTracerg -= gain * w / tc.MolarTracerg;
            floor0(pTracerg);
        }
    }

    // 9. The totals from the species; the pH of the stream after the fall.
    if (ParSetRecord.DopH) {
        s.HnCO2tot = s.MolH2CO3 + s.MolHCO3 + s.MolCO3;
        s.HnNH3tot = s.MolNH4 + s.MolNH3;
    } else {
        // Without the pH solution the species are not the stream's: the
        // totals change only by what the fall exchanged.
        s.HnCO2tot = outlet.HnCO2tot + (s.MolH2CO3 - carbonateBefore);
        s.HnNH3tot = ammonia;
    }
    SolvePH(run);
    SpeciationFractions(run);

    // 10. The stream leaves the fall.
    outlet.SO = so;
    outlet.SCH4 = sch4;
    outlet.SH2Sdisw = s.SH2Sdisw;
    outlet.SH2Sw = sh2sw;
    outlet.HnCO2tot = s.HnCO2tot;
    outlet.HnNH3tot = s.HnNH3tot;
    outlet.SMM = smm;
    outlet.STracer = tracer;
    outlet.pH = s.pH;
    for (std::size_t k = 0; k < kGases.size(); ++k) outlet.*kGases[k].outlet = gas[k];
    PipeFlowPar[upstream][step].DropIncluded = true;
}

} // namespace corvane::engine
