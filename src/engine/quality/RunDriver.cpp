#include "engine/quality/RunDriver.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/Checksum.h"
#include "base/DateTime.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/ThreadBudget.h"
#include "engine/hydraulics/AirFlow.h"
#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/DropTransferFactor.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/NodeAirBalance.h"
#include "engine/hydraulics/Restrictions.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/BackwardGasPass.h"
#include "engine/quality/DropsAndJunctions.h"
#include "engine/quality/DryNetwork.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/KeptProfiles.h"
#include "engine/quality/InletGas.h"
#include "engine/quality/InletMixing.h"
#include "engine/quality/OutletSeries.h"
#include "engine/quality/ParallelAirFlows.h"
#include "engine/quality/ParallelPass.h"
#include "engine/quality/PipeScratch.h"
#include "engine/quality/ProcessGuard.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/ProfileStorage.h"
#include "engine/quality/MixedVessels.h"
#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/SegmentMeans.h"
#include "engine/quality/SolvePH.h"
#include "engine/quality/StateFields.h"
#include "engine/quality/TemperatureConstants.h"
#include "engine/quality/TerminationCause.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"
#include "project/MainCommands.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/StagedFiles.h"
#include "project/conversions/StartStateFile.h"

namespace corvane::engine {

namespace {

// The files of a run that computed the hydraulics, giving the warnings
// `stageWarnings`: the start states, the cache and the project file (with the
// new stamp and the run's flow factor).
void writeRunFiles(const RunWarningBuffer& stageWarnings, const BlockRunner& runner) {
    auto& r = model::ProjectSetupRecord;
    const std::string projectFile = project::currentProjectFile();
    if (projectFile.empty()) throw base::FileError(model::kGeneralFileName, "no project file is open");
    // The counts of an edited structure would make the project unloadable.
    if (model::structureEdited()) throw base::FileError(projectFile, model::kStructureEditedMessage);
    // One commit: after a crash the project has all of them or none.
    project::StagedFiles files;
    const std::string flow = r.FlowRecordFile.utf8();
    std::string flowChecksum;
    project::withStartStateBytes([&](std::string_view bytes) {
        files.stage(flow, bytes);
        flowChecksum = base::contentChecksumText(bytes);
    });
    base::DateTime age = 0;
    r.FlowFileAge = base::fileAge(files.temporaryOf(flow), age) ? age : 0.0;
    for (const auto& [path, bytes] : hydraulicsCacheFiles(flowChecksum, stageWarnings, runner))
        files.stage(path, bytes);
    r.HydraulicsStamp = r.FlowFileAge;
    files.stage(projectFile, base::recordBytes(std::span<const model::ProjectSetupRecordT>(&r, 1)));
    // Only the project's own files: a start-state file the record took from
    // another project is not rewritten.
    project::checkOwnWrites(files.finalPaths(), r, projectFile);
    files.putInPlace(projectFile);
}


using model::ProjectSetupRecord;

bool isKind(const model::PipeLayoutType& p, char kind) { return p.PipeType == std::string_view(&kind, 1); }

std::uint32_t pipeCount() { return ProjectSetupRecord.nPipes; }
std::uint32_t stepCount() { return ProjectSetupRecord.nSteps; }

// Pipe blocks side by side on the run's threads during the hydraulics stage
// (one after the other on one thread).
BlockRunner pipeBlocks(HydraulicsWork& hyd) {
    if (!hyd.sideBySide) return {};
    return [&hyd](std::size_t n, const std::function<void(std::size_t)>& item) {
        hyd.sideBySide(n, nullptr, [&](std::size_t k, std::uint32_t) { item(k); });
    };
}

// A hydraulic calculation the user loaded (one the record names under other
// names than the project's own) that this run cannot use: the run says so, as
// it computes the hydraulics afresh into the project's own files.
void warnUnusedLoadedCalculation(HydraulicsCacheState state) {
    if (project::hydraulicsCacheOrigin() != CacheOrigin::Loaded) return;
    appendRunWarning("The hydraulic calculation " + ProjectSetupRecord.WaterHydFile.utf8() + " is not used: " +
                     std::string(hydraulicsCacheStateText(state)) +
                     ". The hydraulics are computed afresh into the project's own files");
}

// A loaded hydraulic calculation that this run reads: the run says that its
// hydraulics are the calculation's, and whether its fingerprint shows them
// computed for other inputs than this run's (`madeFor`).
void tellLoadedCalculationUsed(HydraulicsCacheState madeFor) {
    std::string text = "The hydraulics of this run are those of the loaded hydraulic calculation " +
                       ProjectSetupRecord.WaterHydFile.utf8();
    if (madeFor == HydraulicsCacheState::Usable)
        text += ", computed for this run's network, flow and parameters";
    else
        text += ", computed for other inputs than this run's (" + std::string(hydraulicsCacheStateText(madeFor)) +
                "); they are used as they are";
    appendRunWarning(std::move(text));
}

// The project's own cache computed by another version of the hydraulics (or
// an engine before the versions): the run says that it computes them afresh.
void warnOtherVersionCache() {
    appendRunWarning("The hydraulics cache " + ProjectSetupRecord.WaterHydFile.utf8() +
                     " was made by another version of the program's hydraulics; the hydraulics are computed afresh");
}

// A loaded calculation read by this run is used as if computed for the
// current flow: the pipes take their own inflows of that flow as a fresh
// computation gives them (a flow file converted since holds none), and the
// run says whose hydraulics it took. When its fingerprint shows it computed
// for this run's inputs, the warnings its hydraulics stage gave go into
// `stageWarnings`.
void useLoadedCalculation(RunWarningBuffer& stageWarnings) {
    DeriveOwnInflows();
    tellLoadedCalculationUsed(loadedCalculationMadeFor(&stageWarnings));
}

// ---- Stage 1 ---------------------------------------------------------------------

void setFlowDividers() {
    for (std::uint32_t i = 0; i < pipeCount(); ++i)
        for (std::uint32_t j = 0; j < stepCount(); ++j) {
            const auto& c = model::VarParCstart[i][j];
            auto& w = model::WaterHydraulics[i][j];
            w.FlowDivider = c.FlowDividerLoaded ? c.FlowDivider : model::PipeLayout[i].FlowQdivider;
            model::GasHydraulics[i][j].FlowDivider = w.FlowDivider;
        }
}

// ---- Stage 3 ---------------------------------------------------------------------

// A supercritical outlet running into a subcritical downstream pipe without
// a drop marks a hydraulic jump.
void markHydraulicJumps() {
    for (std::uint32_t i = 0; i < pipeCount(); ++i) {
        const auto& p = model::PipeLayout[i];
        for (std::uint32_t j = 0; j < stepCount(); ++j) {
            auto& w = model::WaterHydraulics[i][j];
            for (std::size_t k = 0; k < p.DwStrPipeNo && k < p.DwStrPipes.size(); ++k) {
                const std::int32_t d = p.DwStrPipes[k];
                if (d < 0 || static_cast<std::uint32_t>(d) >= pipeCount()) continue;
                const bool noDrop = d != p.HDownDropToPipe || p.HDownDrop < model::Drop_min;
                const double frUp = model::WaterHydraulics[static_cast<std::size_t>(d)][j].Fr_Up;
                if (noDrop && w.Fr_Dw > 1.73 && frUp > 0 && frUp < 1) w.HydJump = true;
            }
        }
    }
}

// The air flow of every pipe step in calculation order, then the backwater
// pipes (both over the pipes on the run's threads), then the node balances.
void computeAirFlows(RunContext& run) {
    ComputePipeAirFlows(run.hydraulics, BackwaterProfile, run.parallel.threads);
    NodeAirBalance(run.hydraulics);
}


// ---- Stage 5 ---------------------------------------------------------------------

// The process pass of one pipe: the drop and junction release, then every
// time step integrated reach by reach, then the outlet series sorted.
class ProcessPass : public PipeComputer {
public:
    explicit ProcessPass(RunContext& run) : m_run(run) { m_phHistory.reserve(100); }

    // The pipe's steps run on the pass clock of the context, which starts
    // at 0; the driver takes it into the project record's CurrentTime.
    void computePipe(std::uint32_t p, std::uint64_t& stepsDone) override {
        const auto& r = ProjectSetupRecord;
        const auto& pipe = model::PipeLayout[p];
        double& clock = m_run.hydraulics.StepTime;
        clock = 0;
        m_warnedEnd.reset();
        m_step = 0;
        if (isKind(pipe, 'P')) ClearOutletSeries(m_run);
        for (std::uint32_t j = 0; j < stepCount(); ++j)
            if (needsDropRelease(p, j)) {
                m_step = j;
                m_run.fault.startStep();
                if (model::WaterHydraulics[p][j].HasBW) BackwaterProfile(m_run.hydraulics, p, j);
                DropsAndJunctions(m_run, p, j);
            }
        for (std::uint32_t j = 0; j < stepCount(); ++j) {
            m_step = j;
            m_run.fault.startStep();
            computeStep(p, j);
            clock += r.TimeStepSec;
            ++stepsDone;
        }
        SortOutletSeries(m_run, p);
    }

    // The time step the last pipe computed was in when it ended.
    std::uint32_t stepReached() const { return m_step; }

private:
    // One of the five conditions of the drop and junction release holds for
    // pipe p in step j; sets UpNodeHasWater.
    bool needsDropRelease(std::uint32_t p, std::uint32_t j) {
        const auto& pipe = model::PipeLayout[p];
        bool release = std::any_of(pipe.HasUpstrDrop.begin(), pipe.HasUpstrDrop.end(), [](std::int32_t d) { return d >= 0; });
        if (!release && model::WaterHydraulics[p][j].Vw > model::VwMin)
            for (const double angle : pipe.AngelToUpstrPipe)
                if (angle > model::AngleToUpstPipe) release = true;
        if (!release) release = isRestrictionDownstreamPipe(p);
        const std::int32_t up = pipe.UpNodeIDno;
        const bool node = up >= 0 && static_cast<std::size_t>(up) < model::NodeVaried.size();
        if (!release && node)
            for (const std::int32_t q : model::NodeVaried[static_cast<std::size_t>(up)][j].QgToNodePipes)
                if (q >= 0 && static_cast<std::size_t>(q) < model::PipeLayout.size() &&
                    isKind(model::PipeLayout[static_cast<std::size_t>(q)], 'P'))
                    release = true;
        // The fifth: inflow falls into the water the upstream node holds (a
        // wet well), whatever the pipe's own lists say.
        m_run.flags.UpNodeHasWater = node && model::NodeVaried[static_cast<std::size_t>(up)][j].Vwat > 0;
        return release || m_run.flags.UpNodeHasWater;
    }

    static bool isRestrictionDownstreamPipe(std::uint32_t p) {
        for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2})
            for (const auto& entry : *list)
                if (std::find(entry.DwPipes.begin(), entry.DwPipes.end(), static_cast<std::int32_t>(p)) !=
                    entry.DwPipes.end())
                    return true;
        return false;
    }

    void integrateReach(std::uint32_t p, std::uint32_t j) {
        const auto& pipe = model::PipeLayout[p];
        const bool restricted = model::WaterHydraulics[p][j].RestrictionAffected;
        if ((isKind(pipe, 'G') && !restricted) || isKind(pipe, 'P'))
            ProcessStep(m_run, p, j);
        else if (isKind(pipe, 'G'))
            RestrictedPipeProcesses(m_run, p, j);
        else if (isKind(pipe, 'C'))
            ChamberProcesses(m_run, p, j);
    }

    void computeStep(std::uint32_t p, std::uint32_t j) {
        const auto& pipe = model::PipeLayout[p];
        const auto& water = model::WaterHydraulics[p][j];
        const auto& s = model::ParSetRecord;
        RunContext& run = m_run;
        // 1-2.
        if (water.IsFlowingFull) ClearOutletSeries(run);
        run.clocks.ReachDistance = 0;
        run.clocks.ReachTravelTime = 0;
        run.clocks.ReachProcessTime = 0;
        run.state.SurfaceCorrosion = 0;
        std::size_t count = 0;
        double parcelClock = run.hydraulics.StepTime;
        bool reached = false;

        if (water.Qw < 0) {
            // 3. No water: reported once per single run, the profile cleared.
            if (j == 0 && model::RunCount == 1)
                appendRunWarning("The pipe " + pipe.PipeName.utf8() +
                                 " conveys no water and has been excluded from the calculations");
            if (j == 0 && model::RunCount == 1) clearPipeProfile(run, p, j);
            StoreInletState(run, p, j);
        } else {
            // 4. Inlet.
            if (water.Qw > 0) {
                run.hydraulics.FindHydJumps = true;
                if (water.HasBW) BackwaterProfile(run.hydraulics, p, j);
                run.hydraulics.FindHydJumps = false;
                WallShearStress(run.hydraulics, p, j);
                InletMixing(run, p, j);
                SolvePH(run);
                const std::int32_t up = pipe.UpNodeIDno;
                if (up >= 0 && static_cast<std::size_t>(up) < model::NodeVaried.size())
                    model::NodeVaried[static_cast<std::size_t>(up)][j].pH = run.state.pH;
                SpeciationFractions(run);
                run.state.SH2Sw = run.state.SH2Sdisw / (1 + run.speciation.HSToH2SRatio);
            }
            InletGasComposition(run, p, j);
            m_phHistory.assign(100, 0.0);
            m_phHistory[0] = run.state.pH;

            if (water.Qw == 0) {
                // 5.
                model::VarParCstartPlot[p][j].time = run.hydraulics.StepTime;
            } else {
                // 6. Setting up the reach.
                SetFormationFactors(run, p, j);
                const std::int32_t up = pipe.UpNodeIDno;
                if (up >= 0 && static_cast<std::size_t>(up) < model::NodeFixed.size() &&
                    model::NodeFixed[static_cast<std::size_t>(up)].Vtot > 0) {
                    run.segment.SulfideFormationFactor = model::H2ScorrectionChamber;
                    run.segment.MethaneFormationFactor = model::CH4correctionChamber;
                    WetWellProcesses(run, p, static_cast<std::uint32_t>(up), j);
                }
                StoreInletState(run, p, j);
                StoreProfilePoint(run, p, j, 0);
                StoreSegmentMeans(run.hydraulics, p, j, 0);
                // 7. The reach loop.
                do {
                    SegmentHydraulics(run, p, j, static_cast<std::uint32_t>(count));
                    TransferCoefficients(run);
                    if (water.HasBW && count > 0) {
                        run.segment.SulfideFormationFactor = SulfideFactorGravity(run.hydraulics, p, j, static_cast<std::uint32_t>(count));
                        run.segment.MethaneFormationFactor = MethaneFactorGravity(run.hydraulics, p, j, static_cast<std::uint32_t>(count));
                    }
                    integrateReach(p, j);
                    run.clocks.ReachProcessTime += run.segment.SegDt * 86400.0;
                    if (count == 0) firstPassOutputs(p, j);
                    ++count;
                    StoreProfilePoint(run, p, j, count);
                    if (water.RestrictionAffected && s.DiurnalSimShow == 1 && p < model::GasWater.size()) {
                        const std::size_t points = model::GasWater[p].size();
                        for (std::size_t c = 0; c < points; ++c) StoreProfilePoint(run, p, j, c);
                        count = points;
                    }
                    StoreSegmentMeans(run.hydraulics, p, j, count);
                    const auto& flow = model::PipeFlowPar[p][j];
                    run.clocks.ReachDistance += flow.dx;
                    run.clocks.ReachTravelTime += flow.dt * 86400.0;
                    parcelClock += flow.dt * 86400.0;
                    SolvePH(run);
                    SpeciationFractions(run);
                    if (count >= m_phHistory.size()) m_phHistory.resize(m_phHistory.size() + 100, 0.0);
                    m_phHistory[count] = run.state.pH;
                } while (!reachEnds(run, p, j, parcelClock));
                reached = true;
            }
        }
        // 8.
        if (reached) {
            AverageStepCorrosion(p, j, count);
            const int spike = firstPhSpike(m_phHistory, static_cast<int>(count));
            if (spike >= 0) {
                run.state.pH = m_phHistory[0];
                run.state.HnCO2tot = storedValue("defaultHnCO2tot");
                run.state.pCO2g = storedValue("defaultpCO2g") * 1e-6;
            }
        }
        if (reached) warnImplausibleEnd(p, j);
        // 9. Outlet.
        storeStepOutlet(run, p, j);
        // 10. The profile of a dry step.
        if (water.Qw == 0) storeDryStepProfile(run, p, j);
    }

    // The water leaving the pipe in step j with a negative concentration
    // (a negative dose is applied as given and can take away more than the
    // water holds) or a pH outside 0 to 14: a run warning naming the pipe and
    // the quantity, for the first step of the pipe in which it happens.
    void warnImplausibleEnd(std::uint32_t p, std::uint32_t j) {
        const StateVector& s = m_run.state;
        bool any = s.pH < 0 || s.pH > 14;
        for (std::size_t c = 0; c < kCheckedConcentrations && !any; ++c)
            any = s.*fields::kMixedComponents[c].state < 0;
        if (!any) return; // nothing is built for the steps that end as they should
        const char sep = base::decimalSeparator();
        const std::string where = " at the end of the pipe " + pipeNameForMessage(p) + " in time step " +
                                  std::to_string(static_cast<std::uint64_t>(j) + 1);
        for (std::size_t c = 0; c < kCheckedConcentrations; ++c) {
            const fields::MixedComponent& component = fields::kMixedComponents[c];
            const double v = s.*component.state;
            if (!(v < 0) || m_warnedEnd.test(c)) continue;
            m_warnedEnd.set(c);
            addRunWarning("The concentration of " + std::string(component.name) + where + " is negative (" +
                          base::formatG(v, 6, 0, sep) + ").");
        }
        if ((s.pH < 0 || s.pH > 14) && !m_warnedEnd.test(kCheckedConcentrations)) {
            m_warnedEnd.set(kCheckedConcentrations);
            addRunWarning("The pH" + where + " is " + base::formatF(s.pH, 15, 2, sep) + ", outside 0 to 14.");
        }
    }

    void firstPassOutputs(std::uint32_t p, std::uint32_t j) {
        RunContext& run = m_run;
        const auto& s = model::ParSetRecord;
        const double corrosion = run.state.SurfaceCorrosion;
        model::VarParCstartPlot[p][j].SurfaceCorrosion = corrosion;
        auto& row = model::GasWater[p];
        if (ProjectSetupRecord.FlowVariation && j >= s.IniHours && s.DiurnalSimShow == 1 && !row.empty())
            row[0].CorrSum = static_cast<float>(row[0].CorrSum + corrosion);
        const std::int32_t up = model::PipeLayout[p].UpNodeIDno;
        if (up >= 0 && static_cast<std::size_t>(up) < model::NodeVaried.size()) {
            auto& node = model::NodeVaried[static_cast<std::size_t>(up)][j];
            node.SurfaceCorrosion = std::max(node.SurfaceCorrosion, corrosion);
        }
        if (profileOutputOn(j) && !row.empty()) row[0].SurfaceCorrosion = static_cast<float>(corrosion);
        if (model::GasHydraulics[p][j].Qg == 0) {
            if (row.empty()) row.resize(1);
            auto& g = row[0];
            g.pO2g = static_cast<float>(run.state.pO2g);
            g.pH2Sg = static_cast<float>(run.state.pH2Sg);
            g.pCH4g = static_cast<float>(run.state.pCH4g);
            g.pMMg = static_cast<float>(run.state.pMMg);
            g.pCO2g = static_cast<float>(run.state.pCO2g);
            g.pNH3g = static_cast<float>(run.state.pNH3g);
            g.pTracerg = static_cast<float>(run.state.pTracerg);
        }
    }

public:
    static double storedValue(std::string_view key) {
        return model::ParSetRecord.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Mean;
    }

private:
    // The 30 water components and the four molar totals (not the charge terms).
    static constexpr std::size_t kCheckedConcentrations = fields::kWaterComponentCount + 4;
    static_assert(kCheckedConcentrations + 2 == fields::kMixedComponents.size());

    RunContext& m_run;
    std::vector<double> m_phHistory; // the working pH at the inlet and after every reach step
    std::bitset<kCheckedConcentrations + 1> m_warnedEnd; // the quantities the pipe has warned of (the pH last)
    std::uint32_t m_step = 0;                            // the time step being computed
};


// The hydraulics of the whole network computed afresh, then kept in the
// cache beside the project with the warnings the computation gave.
void computeHydraulicsStage(RunContext& run, EngineHost& host) {
    auto& r = ProjectSetupRecord;
    const bool single = model::RunCount == 1;
    HydraulicsWork& hyd = run.hydraulics;
    // The warnings from here to the stage's end (its common end excluded),
    // for the runs that read these hydraulics from the cache.
    RunWarningBuffer stageWarnings;
    std::optional<RunWarningRecording> recording(std::in_place, stageWarnings);
    hyd.CalculatingHydraulics = true;
    DeriveOwnInflows();
    CalculateHydraulics(hyd);
    host.setProgressPosition(0);
    if (single) host.setPhaseText("Calculating backwater");
    host.processPendingEvents();
    BuildRestrictionLists();
    // The profiles of the backwater passes are kept for the air flows, and
    // freed before the process pass allocates its arrays.
    KeptProfiles kept;
    struct KeepScope {
        HydraulicsWork& work;
        KeptProfiles& kept;
        ~KeepScope() {
            work.keptProfiles = nullptr;
            kept.clear();
        }
    } keepScope{hyd, kept};
    if (run.parallel.keepProfiles) {
        // By default they take no more than a copy of the run's source water
        // for every pipe step would (which the process pass no longer holds
        // whole), and at most a quarter of the free memory.
        const std::uint64_t sourceCopy = static_cast<std::uint64_t>(pipeCount()) * (stepCount() + 1ull) *
                                         sizeof(model::VarParCstartType);
        const std::uint64_t budget = run.parallel.keptProfilesBudget > 0
                                         ? run.parallel.keptProfilesBudget
                                         : std::min(sourceCopy, base::availableMemoryBytes() / 4);
        if (kept.start(pipeCount(), stepCount(), static_cast<std::size_t>(budget))) hyd.keptProfiles = &kept;
    }
    CalculateBackwater(hyd, false);
    for (std::uint32_t i = 0; i < pipeCount(); ++i)
        for (std::uint32_t j = 0; j < stepCount(); ++j)
            model::WaterHydraulics[i][j].VwaterUnrestricted = model::WaterHydraulics[i][j].VolWater;
    if (!model::RestrictionListMode1.empty() && r.FlowVariation) IterateRestrictions(hyd);
    markHydraulicJumps();
    host.setProgressPosition(0);
    if (single) host.setPhaseText("Calculating gas flows");
    host.processPendingEvents();
    // The last pipe the air flows profile leaves its profile in the run's
    // work: its profiles are marched, not replayed.
    for (std::uint32_t p = pipeCount(); p-- > 0;)
        if (hasBackwaterAirFlow(p)) {
            kept.marchedPipe = p;
            break;
        }
    computeAirFlows(run);
    hyd.keptProfiles = nullptr;
    kept.clear();
    // A cache computed afresh goes under the project's own names beside the
    // project file remembered in "General.dat", never over a pair the user
    // saved and loaded (the record may name one that this run could not use).
    const std::string project = model::CurrentProjectRecord.ProjectFile.utf8();
    if (!project.empty() || !base::fileExists(r.GasHydFile.utf8()) || !base::fileExists(r.WaterHydFile.utf8())) {
        project::storeName(r.WaterHydFile, project::hydraulicsCacheFileName(project, project::kWaterHydraulicsSuffix));
        project::storeName(r.GasHydFile, project::hydraulicsCacheFileName(project, project::kGasHydraulicsSuffix));
    }
    recording.reset();
    completeHydraulicsStage();
    // Only now, with the stage complete, do the project's files change: the
    // start states, the cache, and the project file (with the new stamp and
    // the run's flow factor) last.
    if (model::WorkerProcess) return;
    writeRunFiles(stageWarnings, pipeBlocks(hyd));
}

} // namespace

std::string timePassedText(double seconds) {
    return "Time passed: " + base::formatF(seconds, 8, 1, base::decimalSeparator());
}

int firstPhSpike(const std::vector<double>& history, int count) {
    for (int q = 4; q < count && q + 1 < static_cast<int>(history.size()); ++q) {
        const double h = history[static_cast<std::size_t>(q)];
        if (std::fabs(h - history[static_cast<std::size_t>(q - 1)]) > 0.1 &&
            std::fabs(h - history[static_cast<std::size_t>(q + 1)]) > 0.1)
            return q;
    }
    return -1;
}

void CalculateNetwork(RunContext& run, EngineHost& host) {
    const bool single = model::RunCount == 1;
    HydraulicsWork& hyd = run.hydraulics;

    // ---- Stage 1: start and flow dividers
    model::RunAborted = false;
    // The result arrays are about to change: until this run ends without
    // abort no report may read them.
    model::clearLastRunResults();
    if (single) {
        host.setProgressVisible(true);
        host.setPhaseText("Calculating hydraulics");
    }
    host.processPendingEvents();
    setFlowDividers();

    // ---- Stage 2: the parameters of this run
    model::ApplyParameterSet();

    // ---- Stage 3: hydraulics, backwater and air flows, or the cache
    hyd.progress = &host;
    if (run.parallel.threads > 1) hyd.sideBySide = sideBySideOnThreads(run.parallel.threads, &host);
    // Neither outlives the stage, however it ends.
    struct StageHooks {
        HydraulicsWork& work;
        ~StageHooks() {
            work.progress = nullptr;
            work.sideBySide = nullptr;
        }
    } stageHooks{hyd};
    // The project's own cache is read when its fingerprint vouches for it; a
    // calculation the user loaded whenever it fits the network.
    const CacheOrigin origin = project::hydraulicsCacheOrigin();
    RunWarningBuffer stageWarnings;
    const HydraulicsCacheState cache = readUsableHydraulicsCache(&host, pipeBlocks(hyd), origin, &stageWarnings);
    if (cache == HydraulicsCacheState::VersionMismatch && origin == CacheOrigin::Own) warnOtherVersionCache();
    if (cache != HydraulicsCacheState::Usable) warnUnusedLoadedCalculation(cache);
    if (cache == HydraulicsCacheState::Usable && origin == CacheOrigin::Loaded) useLoadedCalculation(stageWarnings);
    if (cache == HydraulicsCacheState::Usable) {
        // The same hydraulics give the same warnings, in the place the
        // computation gave them.
        stageWarnings.replay();
        completeHydraulicsStage();
        // The restriction lists are not in the cache; the pass and the gas
        // release read them. What they warn of is among the stage's warnings
        // (a weir head at its bound), given above when the cache keeps them.
        RunWarningBuffer repeated;
        const RunWarningRedirect redirect(repeated);
        BuildRestrictionLists();
    } else {
        computeHydraulicsStage(run, host);
    }
    SetOutletSentinels();
    warnOfDefaultLimitCuts(hyd);
    warnOfDryNetwork();
    hyd.progress = nullptr;
    hyd.sideBySide = nullptr;

    // ---- Stage 4: preparation of the process pass
    hyd.CalculatingHydraulics = false;
    hyd.HydJumpList.clear();
    host.setProgressPosition(0);
    host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
    if (single) host.setPhaseText("Preparing calculations");
    host.processPendingEvents();
    AllocateRunResults(run);
    TemperatureConstants(run);
    PrepareSourceWater(run);
    ReachStepServices services;
    services.DropTransferFactor = DropTransferFactor;
    services.NodeAirBalance = [&hyd] { NodeAirBalance(hyd); };
    services.NodeWaterBalance = [] { NodeWaterBalance(); };
    // The reaches of the pipes side by side; the window stays live meanwhile.
    if (run.parallel.threads > 1) services.sideBySide = sideBySideOnThreads(run.parallel.threads, &host);
    CalcReachSteps(run, services);
    host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
    if (single) host.setPhaseText("Calculating processes");

    const std::uint64_t total = static_cast<std::uint64_t>(pipeCount()) * stepCount();
    const std::uint64_t stride = total / 100;
    std::uint64_t done = 0, nextMark = 0;
    host.processPendingEvents();

    // ---- Stage 5: the process pass
    ProcessPass pass(run);
    bool passCompleted = true;
    const PassClockScope passClock(run.hydraulics);
    // Every pipe starts from the context as the preparation left it, its
    // inlet pH search from the default pH: nothing the pipe before it in
    // calculation order computed reaches it through the context.
    PipeScratch passStart = PipeScratch::capture(run);
    passStart.state.pH = ProcessPass::storedValue("defaultpH");
    // On several threads the pipes run over their dependency graph. A pipe
    // that fails there leaves the model arrays as a pass on one thread finds
    // them at that pipe, and the pass below goes on from it one pipe after
    // the other, to end there with its message as a run on one thread does.
    bool serialPass = run.parallel.threads <= 1 || model::orderedPipeCount < 2;
    std::uint32_t firstSerial = 0;
    if (!serialPass) {
        const ParallelPassOutcome outcome =
            runParallelProcessPass(run, passStart, run.parallel.threads, host, single && total >= 100,
                                   [](RunContext& context) { return std::make_unique<ProcessPass>(context); },
                                   firstSerial);
        serialPass = outcome == ParallelPassOutcome::Failed || outcome == ParallelPassOutcome::NotStarted;
    }
    for (std::uint32_t k = firstSerial; serialPass && k < model::orderedPipeCount; ++k) {
        if (model::RunAborted) continue;
        const std::uint32_t p = model::CalcOrder[k];
        passStart.restore(run);
        const auto& pipe = model::PipeLayout[p];
        const double started = base::now();
        const bool computed = computePipeGuarded(host, pipe, run.fault, [&] { pass.computePipe(p, done); });
        ProjectSetupRecord.CurrentTime = run.hydraulics.StepTime;
        model::PipeResults[p].CalcTime = base::now() - started;
        if (!computed) {
            // The message names the pipe; the warnings say what in it is no number.
            warnOfTerminationCause(p, pass.stepReached(), run.state, run.fault);
            passCompleted = false;
            break;
        }
        if (single && total >= 100 && nextMark <= done) {
            const double share = static_cast<double>(k) / static_cast<double>(pipeCount());
            host.setProgressPosition(static_cast<int>(base::roundHalfEven(share * host.progressMaximum())));
            host.setElapsedText(timePassedText(host.secondsSinceRunStart()));
            nextMark = done + stride;
        }
        host.processPendingEvents();
    }

    // ---- Stage 6: the backward gas pass, also after a process pass that
    // ended early (its termination message shown, or aborted)
    if (run.flags.BackwardGasPass) BackwardGasPass(run, host);

    if (single) host.setProgressVisible(false);
    model::RestrictionListMode2.clear();
    model::RestrictionListMode1.clear();
    if (passCompleted && !model::RunAborted) recordCompletedRun();
}

} // namespace corvane::engine
