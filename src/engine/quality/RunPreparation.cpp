#include "engine/quality/RunPreparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

using model::ParSetRecord;
using model::PipeVarType;
using model::ProjectSetupRecord;
using model::VarParCstartType;

namespace {

// Parameter entries read here.
constexpr int kDefaultDxEntry = 139;
constexpr int kModifyCODEntry = 205;
constexpr int kModifyQEntry = 206;
constexpr int kModifyPHEntry = 207;

std::size_t stepCount() { return ProjectSetupRecord.nSteps; }

} // namespace

// ---- Preparation of a run ------------------------------------------------------------

std::string circularFlowRefusal() {
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    const std::size_t ordered = std::min<std::size_t>(model::orderedPipeCount, model::CalcOrder.size());
    if (ordered >= pipes) return {};
    std::vector<char> inOrder(pipes, 0);
    for (std::size_t k = 0; k < ordered; ++k)
        if (model::CalcOrder[k] < pipes) inOrder[model::CalcOrder[k]] = 1;
    std::string names;
    std::size_t left = 0;
    for (std::size_t p = 0; p < pipes; ++p) {
        if (inOrder[p]) continue;
        if (++left <= 5) names += (left > 1 ? ", " : "") + model::PipeLayout[p].PipeName.utf8();
    }
    if (left > 5) names += ", ...";
    return "The network has a circular flow pattern: " + std::to_string(left) + " of " + std::to_string(pipes) +
           " pipes lie in a loop or below one and cannot be calculated (" + names +
           "). Remove the loop and convert the network again; the run is not started.";
}

void PrepareRun(base::MessageSink& sink) {
    if (ProjectSetupRecord.nPipes == 0 || model::RunAborted) return;
    if (const std::string refusal = oversizedPipeMessage(); !refusal.empty()) {
        model::RunAborted = true;
        sink.error(refusal);
        return;
    }
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    const std::size_t columns = stepCount() + 1;
    model::PipeFlowPar.assign(pipes, columns);
    model::WaterHydraulics.assign(pipes, columns);
    model::GasHydraulics.assign(pipes, columns);
    ApplyFlowFactor();
    DiscretisePipes();
}

void ApplyFlowFactor() {
    model::FlowFactor = model::DrawParameterValue(ParSetRecord.Entries[kModifyQEntry]);
    // The record changes in memory only: a cleared stamp makes the run compute
    // its hydraulics afresh, and that stage writes the project file once it
    // has completed. A run that fails before leaves the file as it was.
    if (model::FlowFactor != ProjectSetupRecord.LastFlowFactor) {
        ProjectSetupRecord.HydraulicsStamp = 0;
        ProjectSetupRecord.LastFlowFactor = model::FlowFactor;
    }
    const auto& cstart = model::VarParCstart;
    model::runInflow.resize(cstart.size(), cstart.columns());
    const std::size_t inflowSteps = std::min(stepCount(), cstart.columns());
    for (std::size_t i = 0; i < cstart.size(); ++i) {
        const auto given = cstart[i];
        const auto run = model::runInflow[i];
        for (std::size_t j = 0; j < given.size(); ++j)
            run[j] = j < inflowSteps ? given[j].Qw * model::FlowFactor : given[j].Qw;
    }
}

void setOwnInflow(std::size_t pipe, std::size_t step, double unscaledQw) {
    model::VarParCstart.at(pipe, step).Qw = unscaledQw;
    model::runInflow.at(pipe, step) = step < stepCount() ? unscaledQw * model::FlowFactor : unscaledQw;
}

// ---- Reaches and profile cells ----------------------------------------------------------

double reachLength(double length, double dxDefault, double storedDefaultDx) {
    if (!(dxDefault > 0)) return length / 4;
    // Lengths are often whole numbers of the default reach (a pipe of 32 m in
    // reaches of 1 m, a link of 1 m as long as the reach): the division and
    // the comparison sit on their tie, and are decided as exact arithmetic
    // decides them, not by the last bit of the length or of the reach.
    const double n = truncWithinRounding(length / dxDefault);
    const double dx = length / (n + 1);
    if (dx >= length || reachesWithinRounding(storedDefaultDx, length)) return length / 4;
    return dx;
}

std::size_t profileCellCount(double length, double dx) {
    // No reach (dx not above 0, or not a number) gives the three cells of an
    // empty pipe without dividing by it.
    if (!(dx > 0)) return 3;
    const double cells = std::trunc(length / dx + 3);
    // A count beyond what a vector can hold is left to fail in the sizing.
    constexpr double kLargest = 9.0e15;
    if (!std::isfinite(cells) || cells < 0) return 3;
    return static_cast<std::size_t>(std::min(cells, kLargest));
}

std::string oversizedPipeMessage() {
    const double storedDefaultDx = ParSetRecord.Entries[kDefaultDxEntry].Mean;
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::size_t i = 0; i < pipes; ++i) {
        const double length = model::PipeLayout[i].Length;
        const double dx = reachLength(length, model::DxDefault, storedDefaultDx);
        // A length that is no finite number has no count of cells at all.
        const std::size_t cells = std::isfinite(length)
                                      ? std::max(profileCellCount(length, dx), profileCellCount(length, kShortestReach))
                                      : kMaxProfileCells + 1;
        if (cells <= kMaxProfileCells) continue;
        const std::string name = model::PipeLayout[i].PipeName.utf8();
        // (Counted without profileCellCount, which gives a count beyond any
        // number 3 cells.)
        const bool fitsAtShortest = length / kShortestReach + 3 <= static_cast<double>(kMaxProfileCells);
        if (fitsAtShortest) {
            // The pipe fits at the shortest reach a run gives: the space step is the cause.
            const bool drawn = model::DxDefault > 0 && model::DxDefault != storedDefaultDx;
            return "The space step of the calculations (defaultdx) is " +
                   base::formatShortest(drawn ? model::DxDefault : storedDefaultDx) + " m" +
                   (drawn ? " as drawn for this run (stored " + base::formatShortest(storedDefaultDx) + " m)" : "") +
                   ": in reaches that short the pipe " + name + " of " + base::formatShortest(length) +
                   " m would need more than " + std::to_string(kMaxProfileCells) +
                   " profile cells. The run was not started; give the space step a larger value (at least " +
                   base::formatShortest(kShortestReach) + " m) in \"Set model parameters\".";
        }
        return "The pipe " + name + " is " + base::formatShortest(length) + " m long: divided into reaches of " +
               base::formatShortest(std::min(dx, kShortestReach)) + " m it would need more than " +
               std::to_string(kMaxProfileCells) +
               " profile cells. The run was not started; correct its length in the link file and convert the "
               "network again.";
    }
    return {};
}

void DiscretisePipes() {
    auto& gasWater = model::GasWater;
    gasWater.resize(model::VarParCstart.size());
    const double storedDefaultDx = ParSetRecord.Entries[kDefaultDxEntry].Mean;
    const bool sizeCells = !ProjectSetupRecord.FlowVariation || ParSetRecord.DiurnalSimShow == 1;
    const std::size_t pipes = std::min(model::PipeLayout.size(), model::PipeFlowPar.size());
    const std::size_t steps = std::min(stepCount(), model::PipeFlowPar.columns());
    for (std::size_t i = 0; i < pipes; ++i) {
        const double length = model::PipeLayout[i].Length;
        const auto flow = model::PipeFlowPar[i];
        for (std::size_t j = 0; j < steps; ++j) {
            flow[j].dx = reachLength(length, model::DxDefault, storedDefaultDx);
            flow[j].DropIncluded = false;
        }
        if (i >= gasWater.size()) continue;
        auto& cells = gasWater[i];
        if (sizeCells && !flow.empty()) cells.resize(profileCellCount(length, flow[0].dx));
        for (auto& cell : cells) cell.CorrSum = 0;
    }
}

// ---- Inflow composition ----------------------------------------------------------------

namespace {

enum class Factor { None, COD, PH };

// One component of the inflow: its default entry, its field in the inflow
// record, the flag and the average of the pipe's matter record, and the
// factor of the run it is multiplied by. The COD fractions (Factor::COD)
// count as given also when a total COD was given.
struct SourceComponent {
    int entry;
    double VarParCstartType::*field;
    base::DelphiBool PipeVarType::*given;
    double PipeVarType::*average;
    Factor factor;
};

#define CORVANE_COMPONENT(entry, name, flag, average, factor) \
    SourceComponent { entry, &VarParCstartType::name, &PipeVarType::flag, &PipeVarType::average, Factor::factor }

// In the order of the draws.
const std::array<SourceComponent, 42> kSourceComponents = {
    CORVANE_COMPONENT(163, SF, SFLoaded, SF_Av, COD),
    CORVANE_COMPONENT(164, SA, SALoaded, SA_Av, COD),
    CORVANE_COMPONENT(166, SMM, SMMLoaded, SMM_Av, COD),
    CORVANE_COMPONENT(165, SH2, SH2Loaded, SH2_Av, COD),
    CORVANE_COMPONENT(167, SCH4, SCH4Loaded, SCH4_Av, COD),
    CORVANE_COMPONENT(168, SO, SOLoaded, SO_Av, None),
    CORVANE_COMPONENT(169, SNO3, SNO3Loaded, SNO3_Av, None),
    CORVANE_COMPONENT(170, SNO2, SNO2Loaded, SNO2_Av, None),
    CORVANE_COMPONENT(171, SSO4, SSO4Loaded, SSO4_Av, None),
    CORVANE_COMPONENT(172, SH2Sdisw, SH2SdiswLoaded, SH2Sdisw_Av, None),
    CORVANE_COMPONENT(173, SH2O2, SH2O2Loaded, SH2O2_Av, None),
    CORVANE_COMPONENT(174, SOCl, SOClLoaded, SOCl_Av, None),
    CORVANE_COMPONENT(175, SMg, SMgLoaded, SMg_Av, None),
    CORVANE_COMPONENT(176, STracer, StracerLoaded, STracer_Av, None),
    CORVANE_COMPONENT(177, XHw, XHwLoaded, XHw_Av, COD),
    CORVANE_COMPONENT(178, XHsulf, XHsulfLoaded, XHsulf_Av, COD),
    CORVANE_COMPONENT(179, XHferm, XHfermLoaded, XHferm_Av, COD),
    CORVANE_COMPONENT(180, XMA, XMALoaded, XMA_Av, COD),
    CORVANE_COMPONENT(181, XMH, XMHLoaded, XMH_Av, COD),
    CORVANE_COMPONENT(182, XSf, XSfLoaded, XSf_Av, COD),
    CORVANE_COMPONENT(183, XSm, XSmLoaded, XSm_Av, COD),
    CORVANE_COMPONENT(184, XSs, XSsLoaded, XSs_Av, COD),
    CORVANE_COMPONENT(185, XSi, XSiLoaded, XSi_Av, COD),
    CORVANE_COMPONENT(186, XFeS, XFeSLoaded, XFeS_Av, None),
    CORVANE_COMPONENT(187, XS0, XS0Loaded, Xs0_Av, None),
    CORVANE_COMPONENT(188, XFeOH3, XFeOH3Loaded, XFeOH3_Av, None),
    CORVANE_COMPONENT(189, XFePO4, XFePO4Loaded, XFePO4_Av, None),
    CORVANE_COMPONENT(190, XFeOH2, XFeOH2Loaded, XFeOH2_Av, None),
    CORVANE_COMPONENT(191, XFeLost, XFeLostLoaded, XFeLost_Av, None),
    CORVANE_COMPONENT(192, XMgOH2, XMgOH2Loaded, XMgOH2_Av, None),
    CORVANE_COMPONENT(193, pO2g, pO2gLoaded, pO2g_Av, None),
    CORVANE_COMPONENT(194, pH2Sg, pH2SgLoaded, pH2Sg_Av, None),
    CORVANE_COMPONENT(195, pCH4g, pCH4gLoaded, pCH4g_Av, None),
    CORVANE_COMPONENT(196, pMMg, pMMgLoaded, pMMg_Av, None),
    CORVANE_COMPONENT(197, pCO2g, pCO2gLoaded, pCO2g_Av, None),
    CORVANE_COMPONENT(198, pNH3g, pNH3gLoaded, pNH3g_Av, None),
    CORVANE_COMPONENT(199, pTracerg, pTracergLoaded, pTracerg_Av, None),
    CORVANE_COMPONENT(200, HnCO2tot, HnCO2totLoaded, HnCO2tot_Av, None),
    CORVANE_COMPONENT(201, HnNH3tot, HnNH3totLoaded, HnNH3tot_Av, None),
    CORVANE_COMPONENT(202, HnAmitot, HnAmitotLoaded, HnAmitot_Av, None),
    CORVANE_COMPONENT(203, HnPO4tot, HnPO4totLoaded, HnPO4tot_Av, None),
    CORVANE_COMPONENT(204, pH, pHLoaded, pH_Av, PH),
};

#undef CORVANE_COMPONENT

bool isGiven(const SourceComponent& c, const PipeVarType* matter) {
    if (matter == nullptr) return false;
    return (matter->*c.given) || (c.factor == Factor::COD && matter->CODtotLoaded);
}

double factorOf(Factor f) {
    switch (f) {
    case Factor::COD: return model::CODFactor;
    case Factor::PH: return model::pHFactor;
    case Factor::None: break;
    }
    return 1.0;
}

} // namespace

model::ParameterEntry centredSourceEntry(const model::ParameterEntry& stored, double given, bool pH) {
    model::ParameterEntry e = stored;
    const double c = given;
    const double v = stored.Mean;
    const double s = stored.StDev;
    const double lo = stored.Min;
    const double hi = stored.Max;
    if (pH) {
        e.StDev = v > 0 ? c * s / v : 1.0;
        e.Min = v > 0 ? c * lo / v : 6.0;
        e.Max = v > 0 ? c * hi / v : 10.0;
    } else {
        e.StDev = c * (v > 0 ? s / v : 0.3);
        e.Min = v > 0 ? c * lo / v : 0.0;
        e.Max = c * (v > 0 ? hi / v : 10.0);
    }
    e.Mean = c;
    return e;
}

namespace {

constexpr int kFirstSourceEntry = 163;

double basisFactor(const model::RunSourceBasis& b, Factor f) {
    switch (f) {
    case Factor::COD: return b.CODFactor;
    case Factor::PH: return b.pHFactor;
    case Factor::None: break;
    }
    return 1.0;
}

// The entry (pipe, step) of a run whose components take no random numbers,
// into `e`: every draw is the Mean of its entry, which for a given component is the given value
// (centredSourceEntry), so the entry is the one PrepareSourceWater stores
// from the same inputs. The speciation goes through `s` (s.Kw set).
void composeSourceEntry(const model::RunSourceBasis& b, std::size_t pipe, std::size_t step, VarParCstartType& e,
                        StateVector& s) {
    e = model::VarParCstart.at(pipe, step);
    if (step >= b.drawnSteps) return;
    const PipeVarType* matter = pipe < model::PipeVar.size() ? &model::PipeVar[pipe] : nullptr;
    for (const SourceComponent& c : kSourceComponents) {
        const double drawn =
            isGiven(c, matter) ? e.*c.field : b.means[static_cast<std::size_t>(c.entry - kFirstSourceEntry)];
        e.*c.field = drawn * basisFactor(b, c.factor);
    }
    speciateSource(e, s, b.DissociationConsts);
    e.SH2Sw = e.SH2Sdisw / (1 + Power(10.0, e.pH - b.pKaH2S));
}

// PrepareSourceWater of a run whose components take no random numbers: the
// basis kept, the
// averages and the working state set as the stored array would set them.
void prepareSourceWaterByPipe(RunContext& run) {
    model::runSource.clear();
    model::RunSourceBasis& b = model::runSourceBasis;
    b.byPipe = true;
    ++b.preparation;
    const auto& cstart = model::VarParCstart;
    b.drawnSteps = std::min(stepCount() + 1, cstart.columns());
    b.CODFactor = model::CODFactor;
    b.pHFactor = model::pHFactor;
    b.Kw = run.state.Kw;
    b.pKaH2S = run.temperature.pKaH2S;
    for (std::size_t k = 0; k < b.means.size(); ++k)
        b.means[k] = ParSetRecord.Entries[static_cast<std::size_t>(kFirstSourceEntry) + k].Mean;
    b.DissociationConsts = ParSetRecord.DissociationConsts;

    VarParCstartType e{};
    StateVector s{};
    s.Kw = b.Kw;
    const std::size_t pipes = std::min(cstart.size(), model::PipeVar.size());
    for (std::size_t i = 0; i < pipes && cstart.columns() > 0; ++i) {
        composeSourceEntry(b, i, 0, e, s);
        PipeVarType& matter = model::PipeVar[i];
        for (const SourceComponent& c : kSourceComponents)
            if (!isGiven(c, &matter)) matter.*c.average = e.*c.field;
    }
    // The working state the speciation of the last pipe's last drawn step leaves.
    if (cstart.size() > 0 && b.drawnSteps > 0) composeSourceEntry(b, cstart.size() - 1, b.drawnSteps - 1, e, run.state);
}

} // namespace

void PrepareSourceWater(RunContext& run) {
    model::CODFactor = model::DrawParameterValue(ParSetRecord.Entries[kModifyCODEntry]);
    model::pHFactor = model::DrawParameterValue(ParSetRecord.Entries[kModifyPHEntry]);
    run.sourceWater.pipe = kNoSourcePipe;
    // When no component takes a random number every value is its entry's
    // Mean (the given value for a given component): the entries need not be
    // stored, they are computed where they are read. Draws keep the whole
    // array, filled in this order, which decides the random number each
    // value receives.
    const bool random = std::any_of(kSourceComponents.begin(), kSourceComponents.end(), [](const SourceComponent& c) {
        return model::drawsFromGenerator(ParSetRecord.Entries[static_cast<std::size_t>(c.entry)]);
    });
    if (!random) {
        prepareSourceWaterByPipe(run);
        return;
    }
    model::runSourceBasis.byPipe = false;
    // The draws and factors go into the run's own copy: VarParCstart keeps
    // the converted composition that ".flw" holds.
    model::runSource = model::VarParCstart;
    auto& cstart = model::runSource;
    const std::size_t steps = std::min(stepCount() + 1, cstart.columns());
    for (std::size_t i = 0; i < cstart.size(); ++i) {
        const PipeVarType* matter = i < model::PipeVar.size() ? &model::PipeVar[i] : nullptr;
        for (std::size_t j = 0; j < steps; ++j) {
            VarParCstartType& e = cstart[i][j];
            for (const SourceComponent& c : kSourceComponents) {
                const model::ParameterEntry& stored = ParSetRecord.Entries[static_cast<std::size_t>(c.entry)];
                double drawn;
                if (isGiven(c, matter)) {
                    drawn = model::DrawParameterValue(centredSourceEntry(stored, e.*c.field, c.factor == Factor::PH));
                } else {
                    drawn = model::DrawParameterValue(stored);
                }
                e.*c.field = drawn * factorOf(c.factor);
            }
            CalcSourceSpeciation(run, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            e.SH2Sw = e.SH2Sdisw / (1 + Power(10.0, e.pH - run.temperature.pKaH2S));
        }
    }
    const std::size_t pipes = std::min(cstart.size(), model::PipeVar.size());
    for (std::size_t i = 0; i < pipes && cstart.columns() > 0; ++i) {
        PipeVarType& matter = model::PipeVar[i];
        for (const SourceComponent& c : kSourceComponents)
            if (!isGiven(c, &matter)) matter.*c.average = cstart[i][0].*c.field;
    }
}

const VarParCstartType& runSourceEntry(SourceWaterWork& work, std::uint32_t pipe, std::uint32_t step,
                                       SourceRead read) {
    const auto& whole = model::runSource;
    if (pipe < whole.size() && step < whole.columns()) return whole[pipe][step];
    const model::RunSourceBasis& b = model::runSourceBasis;
    if (work.pipe == pipe && work.preparation == b.preparation && step < work.row.size()) return work.row[step];
    const std::size_t columns = model::VarParCstart.columns();
    if (step >= columns || pipe >= model::VarParCstart.size())
        throw std::out_of_range("runSourceEntry: no inflow entry for this pipe and step");
    // What the computation raises is not the reader's: the stored array was
    // computed before the pass, whose flags start clear at every pipe.
    const int flags = raisedFlags();
    StateVector s{};
    s.Kw = b.Kw;
    if (read == SourceRead::OneEntry) {
        composeSourceEntry(b, pipe, step, work.entry, s);
        setRaisedFlags(flags);
        return work.entry;
    }
    work.pipe = kNoSourcePipe;
    work.row.resize(columns);
    for (std::size_t j = 0; j < columns; ++j) composeSourceEntry(b, pipe, j, work.row[j], s);
    work.pipe = pipe;
    work.preparation = b.preparation;
    setRaisedFlags(flags);
    return work.row[step];
}

void CalcSourceSpeciation(RunContext& run, std::uint32_t pipe, std::uint32_t step) {
    speciateSource(model::runSource.at(pipe, step), run.state, ParSetRecord.DissociationConsts);
}

void speciateSource(VarParCstartType& e, StateVector& s, const std::array<std::array<double, 8>, 3>& k) {
    const auto K1 = [&k](int system) { return k[0][static_cast<std::size_t>(system)]; };
    const auto K2 = [&k](int system) { return k[1][static_cast<std::size_t>(system)]; };
    const auto K3 = [&k](int system) { return k[2][static_cast<std::size_t>(system)]; };

    const double h = Power(10.0, -e.pH);
    s.pH = e.pH;
    s.MolH = h;
    s.MolOH = s.Kw / h;

    const double c = e.HnCO2tot;
    double d = h * h + h * K1(model::kCarbonicAcid) + K1(model::kCarbonicAcid) * K2(model::kCarbonicAcid);
    s.MolH2CO3 = c * h * h / d;
    s.MolHCO3 = c * h * K1(model::kCarbonicAcid) / d;
    s.MolCO3 = c * K1(model::kCarbonicAcid) * K2(model::kCarbonicAcid) / d;

    const double a = e.SA / 63500;
    s.MolActot = a;
    s.MolHAc = a * h / (h + K1(model::kAceticAcid));
    s.MolAc = a * K1(model::kAceticAcid) / (h + K1(model::kAceticAcid));

    const double sulfide = e.SH2Sdisw / 32000;
    s.MolStot = sulfide;
    d = h * h + h * K1(model::kHydrogenSulfide) + K1(model::kHydrogenSulfide) * K2(model::kHydrogenSulfide);
    s.MolH2S = sulfide * h * h / d;
    s.MolHS = sulfide * h * K1(model::kHydrogenSulfide) / d;
    s.MolS = sulfide * K1(model::kHydrogenSulfide) * K2(model::kHydrogenSulfide) / d;

    const double p = e.HnPO4tot;
    const double p1 = K1(model::kPhosphate);
    const double p2 = K2(model::kPhosphate);
    const double p3 = K3(model::kPhosphate);
    d = h * h * h + h * h * p1 + h * p1 * p2 + p1 * p2 * p3;
    s.MolH3PO4 = p * h * h * h / d;
    s.MolH2PO4 = p * h * h * p1 / d;
    s.MolHPO4 = p * h * p1 * p2 / d;
    s.MolPO4 = p * p1 * p2 * p3 / d;

    const double n = e.HnNH3tot;
    s.MolNH4 = n * h / (h + K1(model::kAmmonia));
    s.MolNH3 = n * K1(model::kAmmonia) / (h + K1(model::kAmmonia));

    const double m = e.HnAmitot;
    s.MolHAmi = m * h / (h + K1(model::kAminoGroups));
    s.MolAmi = m * K1(model::kAminoGroups) / (h + K1(model::kAminoGroups));

    const double q = e.SSO4 / 32000;
    s.MolSO4tot = q;
    s.MolHSO4 = q * h / (h + K1(model::kSulfuricAcid));
    s.MolSO4 = q * K1(model::kSulfuricAcid) / (h + K1(model::kSulfuricAcid));

    const double r = e.SNO3 / 14000;
    s.MolNO3tot = r;
    s.MolHNO3 = r * h / (h + K1(model::kNitricAcid));
    s.MolNO3 = r * K1(model::kNitricAcid) / (h + K1(model::kNitricAcid));

    s.MolMg = e.SMg / 24305;

    e.Scat = 1 - (s.MolNH4 + s.MolH + 2 * s.MolMg);
    e.San = 1 - (s.MolOH + 2 * s.MolCO3 + s.MolHCO3 + s.MolAc + 2 * s.MolS + s.MolHS + 3 * s.MolPO4 +
                 2 * s.MolHPO4 + s.MolH2PO4 + s.MolAmi + 2 * s.MolSO4 + s.MolHSO4 + s.MolNO3);
}

} // namespace corvane::engine
