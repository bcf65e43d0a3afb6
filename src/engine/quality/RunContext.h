#pragma once
// The working state of the engine: every value a run computes and reads back
// between routines, apart from the model arrays (model/Globals.h), which hold
// the network, its inputs and the results.
//
// One RunContext lives as long as the program (its owner is whoever runs the
// engine: the run commands of the main window, cvtool, a test) and is passed
// by reference to every engine routine. Nothing in the engine keeps state of
// its own elsewhere: no function-static values, no engine globals.
//
// Lifetime of the values. Nothing is reset wholesale between runs. Each value
// is set by the routine named beside it, immediately before it is used, and
// stays until that routine runs again, so a value may carry over from an
// earlier pipe, step or run exactly where the engine relies on that (the
// derived constants of the water temperature, the biofilm factors of a pipe
// kind without its own). A fresh context holds zeros and false.
//
// Adding to it. Each area of the engine has its own sub-struct below, named
// after what it holds; a routine that needs new working values adds them to
// its area's struct (or adds a struct for a new area, as a member here),
// documents who sets and who resets each value, and keeps the verbatim names
// of the model. Storage that grows (lists, histories) is sized once per run
// or per pipe and reused, never allocated per cell or sub-step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/quality/FaultRecord.h"
#include "engine/quality/StateVector.h"
#include "model/RunRecords.h"

namespace corvane::engine {

// The constants of the water temperature T. Set by TemperatureConstants once
// per run (and per trial of the calibration and dosing runs); constant during
// a run except SOsat, which the kinetics step recomputes from the current air.
struct TemperatureValues {
    // Henry constants at T, atm per mole fraction in the water.
    double HenryO2 = 0, HenryH2S = 0, HenryCH4 = 0, HenryMM = 0, HenryCO2 = 0, HenryNH3 = 0, HenryTracer = 0;
    double SOsat = 0;  // oxygen saturation concentration, g O2/m3
    double pKaH2S = 0; // first acidity constant of hydrogen sulfide at T, as pKa
    // Mass concentration in the sewer air of a gas at unit mole fraction, g/m3
    // (for CO2 and NH3 formed with 0.001 in place of the molar mass).
    double MolarO2g = 0, MolarH2Sg = 0, MolarCH4g = 0, MolarMMg = 0, MolarTracerg = 0, MolarCO2g = 0,
           MolarNH3g = 0;
    // Rate multipliers alfa^(T - 20).
    double TempFactorHw = 0, TempFactorFf = 0, TempFactorRO2 = 0, TempFactorSf = 0, TempFactorMf = 0,
           TempFactorMw = 0, TempFactorRH2S = 0, TempFactorSoxchem = 0, TempFactorSoxbio = 0;
};

// The values that follow the working pH. Set by SpeciationFractions, which the
// driver calls after every pH solution; stale between a change of pH and the
// next call.
struct SpeciationValues {
    double HSToH2SRatio = 0; // bisulfide per molecular hydrogen sulfide, 10^(pH - pKaH2S)
    double kSchemO2 = 0;     // chemical sulfide oxidation with oxygen, weighted over H2S and HS-
    double kSchemNO = 0;     // the same with nitrate and nitrite
    double pHFactorSoxb = 0; // pH factor of the biological sulfide oxidation
    double pHFactorH = 0;    // pH factor of the heterotrophic processes
    // Free ammonia per ammonium, 10^(pH + log10 K_NH4): set only by the gas
    // release at drops and junctions, which leaves the value of its last
    // stream.
    double NH3ToNH4Ratio = 0;
};

// The reach segment that the kinetics step integrates next. Set per segment
// by the segment hydraulics and the transfer coefficients; SegQg and SegAg by
// the kinetics step itself from the pipe's air flow (or by the wet-well model
// in wet-well mode). The two formation factors are chosen per pipe step by
// pipe kind; a kind without its own keeps those of the pipe before.
struct SegmentValues {
    double SegDt = 0, SegDtGas = 0;  // time steps of the water and of the air, days
    double SegVw = 0;                // water velocity, m/s
    double WallAreaPerVolume = 0;    // wetted wall area per water volume, 1/m
    double SegGasWallPerArea = 0;    // air-space wall perimeter per air area, 1/m
    double SegAwPerAg = 0;           // water area per air area
    double SegVg = 0;                // air velocity, m/s
    double SegQg = 0, SegAg = 0;     // air flow, m3/s, and air cross-section, m2
    double KLaO2 = 0, KLaH2S = 0, KLaCH4 = 0, KLaMM = 0, KLaCO2 = 0, KLaNH3 = 0, KLaTracer = 0; // 1/d
    double SulfideFormationFactor = 0;
    double MethaneFormationFactor = 0;
};

// Where the parcel is on its way through the current pipe step. Both are set
// to 0 at the start of every pipe step by the driver and advanced per reach.
struct RunClocks {
    double ReachDistance = 0;   // distance from the pipe inlet, m
    double ReachTravelTime = 0; // travel time since the pipe inlet, s
    // Water time the process steps have simulated since the pipe inlet, s. It
    // equals ReachTravelTime except in a backwater profile, whose segments
    // keep their own times; the break-out time bounds both.
    double ReachProcessTime = 0;
};

// Switches of the current run.
struct RunFlags {
    bool BackwardGasPass = false; // some pipe step carries air upstream; cleared with the run's result arrays
    bool WetWellMode = false;     // the kinetics step integrates a wet well; cleared by the reach preparation
    bool UpNodeHasWater = false;  // the upstream node holds water in the current step; set per pipe step
    // The wall of the wet well corrodes: the kinetics step takes it in place of
    // the pipe's in wet-well mode. Set by the wet-well processes from the node.
    bool WetWellCorrodible = false;
    // The next stochastic output row of the series starts the file with its
    // header lines; set by InitialiseRun.
    bool StochasticOutputFirstCall = false;
};

// Numbers fixed for the run.
struct RunScalars {
    double MaxDtDays = 0;        // longest process step, days: stored maxdt / 86400 (reach preparation)
    double FactorTwoThirds = 0;  // 2/3 and 1/3, set by InitialiseRun
    double FactorOneThird = 0;
};

// The process rates of one sub-step of the kinetics step, per m3 of water and
// day (rWallH2S per m3 of air and day), in g of the component they act on.
// ProcessStep evaluates them at the start of every sub-step; the limits of
// the balances then overwrite some of them, and the balances and the air
// update that follow read the overwritten values. The values of the last
// sub-step stay readable after the call (the wet-well processes read rRea).
// rEmCO2 and rEmNH3 start every call at 0 (the carbon dioxide rate of a
// sub-step looks back at the one before).
struct ProcessRates {
    // Hydrolysis potentials and hydrolysis under the electron acceptors.
    double rhXSf = 0, rhXSm = 0, rhXSs = 0;
    double rHydF = 0, rHydM = 0, rHydS = 0;
    // Heterotrophic growth and maintenance in the water, growth in the biofilm.
    double rGrowO2w = 0, rGrowNO3w = 0, rGrowNO2w = 0;
    double rMaintO2 = 0, rMaintNO3 = 0, rMaintNO2 = 0, rMaintMin = 0;
    double rGrowO2f = 0, rGrowNO3f = 0, rGrowNO2f = 0;
    // Fermentation in the biofilm and in the water; decay of the fermenters.
    double rFermSFf = 0, rFermXSff = 0, rFermSFw = 0, rFermXSfw = 0, rDecayFerm = 0;
    // Methyl mercaptan formation and oxidation.
    double rMMformSF = 0, rMMformXSf = 0, rMMox = 0;
    // Sulfide formation (g S) in the biofilm and in the water, split by
    // substrate; decay of the sulfate reducers.
    double rH2Sf = 0, rH2SfXSf = 0, rH2SfS = 0;
    double rH2Sw = 0, rH2SwXSf = 0, rH2SwS = 0, rDecaySulf = 0;
    // Sulfide oxidation with oxygen and with nitrate and nitrite.
    double rSoxChemO2 = 0, rSoxBioO2 = 0, rSoxFilmO2 = 0;
    double rSoxChemNO = 0, rSoxBioNO = 0, rSoxFilmNO = 0;
    // Methane formation from acetate and hydrogen; decay of the methanogens.
    double rCH4fA = 0, rCH4fH = 0, rCH4wA = 0, rCH4wH = 0, rDecayMA = 0, rDecayMH = 0;
    double rRea = 0;    // reaeration, g O2
    double rNitrif = 0; // nitrification in the biofilm, g N
    // Transfer from the water to the air (positive) and the wall uptake of
    // hydrogen sulfide from the air.
    double rEmH2S = 0, rEmCH4 = 0, rEmMM = 0, rEmCO2 = 0, rEmNH3 = 0, rEmTracer = 0;
    double rWallH2S = 0;
    // The iron and oxidant chemistry (IronSulfurChemistry), g of the oxidant
    // per m3 of water and day (rFeSoxO2: g of iron sulfide oxidised, counted
    // as ferric iron formed). A block of the chemistry that does not run
    // leaves its rates as they were.
    double rFeSoxO2 = 0;
    double rH2SoxH2O2 = 0, rFeSoxH2O2 = 0, rCODoxH2O2 = 0, rMMoxH2O2 = 0;
    double rH2SoxOCl = 0, rFeSoxOCl = 0, rCODoxOCl = 0, rMMoxOCl = 0;
};

// The kinetics step's own working values.
struct KineticsWork {
    // Taken at the start of every sub-step: the COD of the state (SF, SA and
    // the biomass and particulate COD) and SMM. The carbonate balance
    // compares them with the state at its end.
    double CODsumW = 0;
    double SMM0 = 0;
    // Fixed at the entry of every ProcessStep call, from the pipe or, in
    // wet-well mode, from the wet well and the parameter set.
    double SOSfactor = 0;  // multiplier of the oxygen saturation concentration
    bool Corrodible = false;
    double sigmaConc = 0, EqAlk = 0; // concrete constants of the corrosion rate
    // The wall's mass-transfer factor of the segment, WallTransferFactor(
    // |SegVg|, SegGasWallPerArea, kaConcH2Suptake or fPlastH2Suptake), and
    // whether its evaluation failed (the wall uptake then fails where it is
    // unprotected, and is 0 where it is protected).
    double wallTransfer = 0;
    bool wallTransferFailed = false;
    // What the failed evaluation gave (its flags are gone with the protected
    // evaluation), for the note of the unprotected use that fails on it.
    double wallTransferFailure = 0;
    // The last power of the air's hydrogen sulfide (in ppm) that the wall
    // uptake took: uptakePower = Power(uptakeBase, uptakeExponent), kept only
    // when it is finite (no failure). Set by transferRates and by every pass
    // of the sewer-air balance; the balance's first pass starts from the air
    // the transfer rates saw and takes the power again only for another base
    // or exponent.
    double uptakeBase = 0, uptakeExponent = 0, uptakePower = 0;
    bool uptakeKept = false;
};

// The completely mixed vessels: chambers, wet wells and restricted pipes.
// The inflow that each pass mixes into the content, one value per exchanged
// component (the order of kVesselWater and kGases, MixedVessels.h). Filled
// on entry by ChamberProcesses, WetWellProcesses and RestrictedPipeProcesses
// from their own sources and read by their passes; nothing else uses it.
inline constexpr std::size_t kVesselWaterCount = 37;
inline constexpr std::size_t kVesselAirCount = 7;
struct VesselWork {
    std::array<double, kVesselWaterCount> waterIn{};
    std::array<double, kVesselAirCount> airIn{};
    // The passes the last vessel call made (a count, for the caller's view
    // of the work done; the vessels do not read it).
    long passes = 0;
};

// One point of the pipe step that the backward gas pass recomputes: what the
// sewer air exchanges with there, as the forward replay of the water left it.
struct HnegType {
    double KLa_O2 = 0, KLa_CH4 = 0, KLa_H2S = 0; // transfer coefficients of the segment, 1/d
    double SO2w = 0, SCH4w = 0, SH2Sw = 0, SMMw = 0, STracerw = 0; // the water, g/m3
    double HnH2CO3 = 0, HnNH3 = 0; // dissolved carbon dioxide and free ammonia, mol/L
    double vg = 0;        // air velocity of the segment, m/s
    double AconcVolg = 0; // wall area of the air space per air volume, 1/m
    double VolwVolg = 0;  // water volume per air volume
    double dtGas = 0;     // air time step of the segment, days
    double dt = 0;        // water time step of the segment, days
};

// The backward gas pass (BackwardGasPass.h). CalcOrderReversed is built at
// the start of every pass that runs; BackwardGasCells holds the points of the
// pipe step being recomputed: it is sized for each pipe step to the points
// the pipe's length holds (growing only when a longer pipe comes) and keeps
// its storage from step to step and run to run. cellCount is the number of
// points the last forward replay filled.
struct BackwardGasWork {
    std::vector<std::uint32_t> CalcOrderReversed;
    std::vector<HnegType> BackwardGasCells;
    std::size_t cellCount = 0;
};

// The air flows that the gas release at drops and junctions assigned to
// falling streams without air of their own, marked per pipe and step. The
// inlet gas composition takes an assigned flow back out of its node's
// balance only in a step where it was assigned: the pipe's QgMod flag does
// not tell the steps apart, and in a flow-variation run it stays set, so a
// stream's own air in another step would be taken back too and leave the
// node short of the air that came in. Marked by DropsAndJunctions, read by
// InletGasComposition; cleared and sized (nPipes x nSteps) by
// AllocateRunResults, or at the first mark of a run that did not size it.
// The workers of a process pass that computes pipes side by side mark and
// read the marks of the run's own context (shared): each mark is a byte of
// its own pipe and step, and the pipes that mark and read the same byte are
// computed in calculation order, so the marks are never resized during such
// a pass (the pass sizes them before it starts).
struct AssignedAirWork {
    std::vector<unsigned char> marks; // [pipe * steps + step]
    std::size_t steps = 0;
    AssignedAirWork* shared = nullptr; // the marks this one stands for, if not its own

    bool sized(std::size_t pipeCount, std::size_t stepCount) const {
        return steps == stepCount && marks.size() == pipeCount * stepCount;
    }
    void reset(std::size_t pipeCount, std::size_t stepCount) {
        if (shared != nullptr) return shared->reset(pipeCount, stepCount);
        marks.assign(pipeCount * stepCount, 0);
        steps = stepCount;
    }
    void mark(std::size_t pipe, std::size_t step, std::size_t pipeCount, std::size_t stepCount) {
        if (shared != nullptr) return shared->mark(pipe, step, pipeCount, stepCount);
        if (!sized(pipeCount, stepCount)) reset(pipeCount, stepCount);
        if (pipe < pipeCount && step < stepCount) marks[pipe * steps + step] = 1;
    }
    bool marked(std::size_t pipe, std::size_t step) const {
        if (shared != nullptr) return shared->marked(pipe, step);
        return step < steps && pipe * steps + step < marks.size() && marks[pipe * steps + step] != 0;
    }
};

// The working outlet series of the pressure main being computed
// (OutletSeries.h): entries 0 to nSteps, which the main's steps fill and
// SortOutletSeries resamples onto the main's own outlet times. Each pressure
// main clears it at its start, and sizes it (nSteps + 1) when it is shorter;
// the storage is kept from pipe to pipe and run to run. Each worker of the
// process pass has its own.
struct PressureMainWork {
    std::vector<model::VarParEndType> OutletSeries;
};

// The run's source water of one pipe, when the run computes it pipe by pipe
// (model::runSourceBasis; read through runSourceEntry, RunPreparation.h):
// `row` holds steps 0 to nSteps of `pipe`, computed at the first read of the
// pipe under the preparation `preparation`, sized once and reused pipe after
// pipe; `entry` holds a single entry read of another pipe (the air a node
// draws in from a pipe that is not the one being computed). The preparation
// sets `pipe` to none. Each worker of a pass on several threads has its own.
inline constexpr std::uint32_t kNoSourcePipe = UINT32_MAX;
struct SourceWaterWork {
    std::vector<model::VarParCstartType> row;
    std::uint32_t pipe = kNoSourcePipe;
    std::uint64_t preparation = 0;
    model::VarParCstartType entry{};
};

// The threads a run may use for the air flows of its hydraulics stage
// (ParallelAirFlows.h), its process pass (ParallelPass.h) and its backward
// gas pass (ParallelBackwardPass.h): cvtool's
// --threads, capped by base::threadsPerProcess so that the processes of a
// series times their threads stay within the cores; cvtool run and the
// desktop program take every core when nothing is said. 1 computes the pipes
// one after the other on the calling thread: the reference, and the default
// of a context made anywhere else (the tests, the benchmarks).
inline constexpr std::uint32_t kDefaultRunThreads = 1;
struct RunParallelism {
    std::uint32_t threads = kDefaultRunThreads;
    // The seconds each ordered pipe took in the last process pass on several threads,
    // by position in the calculation order (0 for a pipe not computed): what
    // the benchmarks weigh the pipe graph's longest chain with.
    std::vector<double> pipeSeconds;
    // The memory the pass on several threads may count on for its copy of
    // the arrays, in bytes; 0: what the system has free at the pass.
    std::uint64_t availableMemory = 0;
    // The bytes the saves of the pass's unsettled pipes may hold at once; 0:
    // 28 MB per worker, at most a quarter of the free memory.
    std::uint64_t savedBytesBudget = 0;
    // The most the saves of the pass's unsettled pipes held at once in the
    // last pass on several threads, bytes.
    std::uint64_t savedBytesPeak = 0;
    // Whether the backwater pass of the hydraulics stage keeps its profiles
    // for the air flows (KeptProfiles.h), and the bytes they may take; 0: the
    // bytes of a copy of the source water of every pipe step, at most a
    // quarter of the free memory. Without, the air flows march every profile
    // again (the same results, more time).
    bool keepProfiles = true;
    std::uint64_t keptProfilesBudget = 0;
};

struct RunContext {
    StateVector state;             // the working state (also Kw and the pH)
    TemperatureValues temperature; // TemperatureConstants
    SpeciationValues speciation;   // SpeciationFractions
    SegmentValues segment;         // the segment being integrated
    RunClocks clocks;
    RunFlags flags;
    RunScalars scalars;
    ProcessRates rates;            // the process rates of the kinetics step
    KineticsWork kinetics;         // the kinetics step's own values
    VesselWork vessel;             // the mixed vessels' inflow
    BackwardGasWork backwardGas;   // the backward gas pass
    AssignedAirWork assignedAir;   // the air flows assigned to falling streams
    HydraulicsWork hydraulics;     // the working state of the hydraulics
    PressureMainWork pressureMain; // the working outlet series of a pressure main
    SourceWaterWork sourceWater;   // the run's source water of the pipe being computed
    RunParallelism parallel;       // the threads of the air flows and the process passes
    // What ended the pipe being computed, as its guard found it; noted into
    // from computations that otherwise only read the context.
    mutable FaultRecord fault;
};

} // namespace corvane::engine
