#pragma once
// The outlet series of the pipes: for every time step, the water and air that
// leave a pipe's downstream end and the time they leave it (the pipe's row of
// VarParEnd, entries 0 to nSteps, the last one the end entry with the time
// 1e12 s). The hydraulic and air-flow passes write the times and flows; the
// routines here store the state of each step while the process pass runs,
// put the entries in the order of their arrival times once the pipe is done,
// and for a pressure main resample its working series (OutletSeries) onto
// those times. The pipes downstream read the series at their own times.
//
// StepTime is ProjectSetupRecord.CurrentTime, the step length TimeStepSec.
#include <cstdint>

#include "engine/quality/RunContext.h"

namespace corvane::engine {

// The arrival time that ends every outlet series, s.
inline constexpr double kEndOfSeries = 1e12;

// The value at time t on the straight line through (t0, f0) and (t1, f1),
// evaluated so that it is exactly f0 at t0 and exactly f1 at t1. When the two
// times are equal (two entries arriving together) the later entry, f1, is
// taken.
double seriesValueAt(double t, double t0, double f0, double t1, double f1);

// Stores the working state as the outlet of pipe `pipe` in step `step` into
// entries step and step + 1 of VarParEnd[pipe] (so the following entry, and
// after the last step the end entry, carries this state until overwritten).
// With water flowing (WaterHydraulics Qw > 0): the 45 series fields take the
// working values (SH2Sw := SH2Sdisw / (1 + HSToH2SRatio)) and pH the working
// pH. Otherwise the water fields, SurfaceCorrosion and pH are 0 and the gases
// take the working values when the pipe carries air (Qg > 0), else 0. Times
// and flows are not touched. For an end pipe the gases of its downstream
// node in that step take the values just stored.
void StoreOutletState(const RunContext& run, std::uint32_t pipe, std::uint32_t step);

// Stores the working state of a pressure main's step into entries step and
// step + 1 of the working series run.pressureMain.OutletSeries (all 45 series fields, or 0
// without water) and the pH into VarParEnd[pipe] (0 without water); then
// OutletSeries[step].TimeW := StepTime + ResidenceTimeW of the step and
// OutletSeries[step + 1].TimeW := the end time. No node is written.
void StorePressureMainOutletState(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// The outlet store of a pipe step by pipe kind: a pressure main ('P') through
// the working series, which SortOutletSeries resamples; every other kind
// (gravity pipe, chamber, treatment element) directly into its own row, so
// that the pipes below a treatment element receive its water.
void storeStepOutlet(RunContext& run, std::uint32_t pipe, std::uint32_t step);

// Zeroes TimeW, Qw, Qg and the 45 series fields of entries 0 to nSteps - 1 of
// the working series of `run` (sizing it to nSteps + 1 entries when shorter);
// TimeG, pH and the end entry are left.
void ClearOutletSeries(RunContext& run);

// The end time into TimeW and TimeG of the end entry (nSteps) of every pipe.
void SetOutletSentinels();

// After the last step of a pipe: puts entries 0 to nSteps - 1 of its row in
// the order of TimeW (a stable sort: entries arriving together keep their
// order; each entry moves whole), the end entry staying last. For a pressure
// main the working series is put in order the same way and resampled onto
// the entries' times: a time not after the first working arrival takes the
// first working entry; a later time the straight line through the two
// working entries around it (beyond the last arrival the series stays flat,
// as the end entry carries the last state). Only the 45 series fields are
// resampled; times, flows and pH stay.
void SortOutletSeries(RunContext& run, std::uint32_t pipe);

} // namespace corvane::engine
