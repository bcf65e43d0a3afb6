#pragma once
// Bringing the model data into the state a run needs: the per-step hydraulics
// arrays recreated empty, the run's flow factor drawn and applied, every pipe
// divided into reaches and profile cells, and the water and air entering
// every pipe in every step drawn from the default composition (centred on the
// values the matter file gave) and speciated.
//
// The flow factor. VarParCstart keeps the converted inflows as they were
// loaded, unscaled; ApplyFlowFactor writes the inflows of the run, scaled
// once by the run's FlowFactor, into the model array runInflow (Globals.h),
// which the hydraulics and the inlet mixing read. So ".flw", which is written
// from VarParCstart (by the run's hydraulics stage and by the conversions
// after a run), never holds scaled flows, and neither a second run nor a
// reuse of the hydraulics cache nor a calibration trial can scale them twice.
// Code that recomputes an own inflow during a run stores it with
// setOwnInflow, which keeps both arrays in step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/MessageSink.h"
#include "engine/quality/RunContext.h"
#include "model/ParSetRecord.h"

namespace corvane::engine {

// The per-run preparation, called by the run commands before each run and by
// the calibration commands before each trial. Does nothing when the project
// has no pipes or RunAborted is set. Refuses the run (RunAborted := true, the
// message of oversizedPipeMessage to `sink`, nothing sized) when a pipe's
// profile would need more than kMaxProfileCells cells. Otherwise re-creates
// PipeFlowPar, WaterHydraulics and GasHydraulics as zeroed [nPipes][nSteps + 1]
// arrays (the hydraulics rely on every field they do not write being 0), then
// ApplyFlowFactor and DiscretisePipes.
void PrepareRun(base::MessageSink& sink);

// The refusal of a network whose calculation order leaves pipes out: they lie
// in a loop of the flow direction or below one, so a run would leave them and
// everything below them without flow. Names the first five. Empty when every
// pipe is ordered. RunIt and the calibration trials refuse to run with it.
std::string circularFlowRefusal();

// The shortest reach the reach steps give a pipe, m.
inline constexpr double kShortestReach = 0.05;
// The most profile cells a pipe may have (each cell holds a GasWaterVar of
// 188 bytes: 10 million cells are 1.9 GB).
inline constexpr std::size_t kMaxProfileCells = 10'000'000;

// The message refusing the run when a pipe would need more profile cells than
// kMaxProfileCells at the shortest reach the run may give it (its reach of
// DiscretisePipes, or kShortestReach), naming the first such pipe and its
// length; empty when every pipe fits. When the pipe would fit at
// kShortestReach, the cause is a space step (defaultdx) below it, and the
// message names that parameter and its value instead of the pipe's length.
std::string oversizedPipeMessage();

// FlowFactor := the draw of the entry ModifyQ. When it differs from the
// project record's LastFlowFactor: HydraulicsStamp := 0 (the cached
// hydraulics belong to other flows) and LastFlowFactor := FlowFactor, in
// memory; no file is written here (the cleared stamp makes the run compute
// its hydraulics, and that stage writes the project file once it has
// completed, so that a run failing before it leaves the file as it was).
// Then runInflow takes the shape of VarParCstart and every entry
// runInflow[i][j] := VarParCstart[i][j].Qw x FlowFactor for the steps 0 to
// nSteps - 1; the spare entry nSteps is no inflow step and is copied
// unscaled. VarParCstart is not changed.
void ApplyFlowFactor();

// Stores the own inflow `unscaledQw` of pipe `pipe` in step `step`: unscaled
// in VarParCstart (from where ".flw" is written), scaled by the run's
// FlowFactor in runInflow (the spare entry nSteps unscaled, as in
// ApplyFlowFactor). Both arrays must hold the entry.
void setOwnInflow(std::size_t pipe, std::size_t step, double unscaledQw);

// The reach length of a pipe of length `length`: length / (Trunc(length /
// dxDefault) + 1), or length / 4 when that is not below the length, when the
// stored default reach length `storedDefaultDx` is not below it, or when
// dxDefault is not above 0 (a drawn default of 0 or less would divide by
// zero; it is not a length). Ties are taken as exact arithmetic takes them:
// a quotient within rounding below a whole number counts as that number, and
// a stored default reach within rounding of the length as not below it.
double reachLength(double length, double dxDefault, double storedDefaultDx);

// The number of profile cells of a pipe of length `length` divided into
// reaches of `dx`: the integer part of length / dx + 3. When that is not a
// finite number (no length, no reach), 3.
std::size_t profileCellCount(double length, double dx);

// Sizes the outer dimension of GasWater to the rows of VarParCstart (rows
// kept). For every pipe: dx of every step 0 to nSteps - 1 := reachLength(
// Length, DxDefault, the stored value of defaultdx) and DropIncluded :=
// false; when the project has no flow variation or DiurnalSimShow is 1, the
// pipe's GasWater row is sized to profileCellCount(Length, dx of step 0)
// (cells kept); every cell's CorrSum := 0.
void DiscretisePipes();

// The inflow composition of every pipe and step 0 to nSteps, in runSource (a
// copy of VarParCstart; VarParCstart is not changed): CODFactor and pHFactor
// drawn (entries ModifyCOD, ModifypH); each of the 42 components
// drawn from its default entry (163 to 204), centred on the value the matter
// file gave when the pipe's flag (or CODtotLoaded, for the COD fractions) says
// it was given, and multiplied by CODFactor (COD fractions) or pHFactor (pH);
// then CalcSourceSpeciation and SH2Sw := SH2Sdisw / (1 + 10^(pH - pKaH2S)).
// Finally every component that was not given gets its pipe average in PipeVar
// from step 0. Needs TemperatureConstants (Kw, pKaH2S) done for the run.
//
// A run whose components take no random numbers (RunNumber 0, or every
// entry 163 to 204 "Fixed": each draw is then its entry's Mean, for a given
// component the given value) stores none of it: runSource is emptied, and what the entries are computed
// from besides VarParCstart and the pipes' flags goes into
// model::runSourceBasis; runSourceEntry computes them when they are read.
// The factors, the averages in PipeVar and the working state the last entry's
// speciation leaves in run.state are those of the stored array.
void PrepareSourceWater(RunContext& run);

// How a read of runSourceEntry that is not served from runSource keeps what it
// computes: PipeRow computes every step of the pipe into work.row (a pass reads
// the pipe it computes step after step); OneEntry computes the one entry into
// work.entry and leaves the row as it is.
enum class SourceRead { PipeRow, OneEntry };

// The run's source water of pipe `pipe` in step `step`: runSource's entry when
// runSource holds it, otherwise the entry computed from model::runSourceBasis,
// VarParCstart and PipeVar's flags as PrepareSourceWater would have stored it,
// kept in `work` until the next read of another pipe or entry. Leaves the
// floating-point flags as they were. Throws std::out_of_range for an entry
// VarParCstart does not hold.
const model::VarParCstartType& runSourceEntry(SourceWaterWork& work, std::uint32_t pipe, std::uint32_t step,
                                              SourceRead read = SourceRead::PipeRow);

// The copy of the default entry `stored` that a given value `given` centres
// the draw on: value := given; spread, minimum and maximum scaled by
// given / (the stored value), or, when the stored value is not above 0,
// spread given x 0.3, minimum 0, maximum given x 10 (for the pH: 1.0, 6.0 and
// 10.0). The distribution stays.
model::ParameterEntry centredSourceEntry(const model::ParameterEntry& stored, double given, bool pH);

// Speciates the inflow entry (pipe, step) of runSource at its pH with the
// dissociation constants of the parameter set and sets its Scat and San so
// that the charge balance of SolvePH is zero at that pH. Leaves the working
// pH and the species of the entry in run.state. Needs run.state.Kw.
void CalcSourceSpeciation(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The same for the inflow entry `e`, with the dissociation constants `k`,
// into `s` (needs s.Kw; reads nothing else of it).
void speciateSource(model::VarParCstartType& e, StateVector& s,
                    const std::array<std::array<double, 8>, 3>& k);

} // namespace corvane::engine
