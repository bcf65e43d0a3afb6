/*
 * Runs the network hydraulic pass over the global model arrays. For each pipe in calculation order
 * and each step it sums the inflow from runInflow and the upstream outlets, applies the inlet
 * restriction, calls the one-pipe hydraulics and records outlet flows and arrival times. It runs
 * either on one thread on the record's CurrentTime, or side by side over a graph of the rows each
 * pipe touches. The upstreamCarriesWater flags in HydraulicsWork must be filled for a pipe before
 * its inflow is summed, and DoneStoreRestric is shared by all pipes of one pass. The file also
 * computes default-limit warnings, node water balances and wall shear.
 */
#include "engine/hydraulics/NetworkHydraulics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/NetworkArrays.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/hydraulics/PipeHydraulics.h"
#include "engine/hydraulics/Sections.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"

namespace corvane::engine {

namespace {

using model::PipeLayoutType;
using model::VarParEndType;
using model::WaterHydraulicsType;

// Slots in an upstream-pipe list and in a node's pipe lists; longer lists are cut to this many.
constexpr std::size_t kListSlots = 21;

bool isKind(const PipeLayoutType& p, std::string_view kind) { return p.PipeType.view() == kind; }

// The upstream pipes of a pipe that lie in the network, in list order.
std::span<const std::int32_t> upstreamPipes(const PipeLayoutType& p) {
    // A stored count above the slot count yields only 21 entries, so the span stays within the
    // slots.
    const std::size_t n = std::min<std::size_t>(p.UpStrPipeNo, kListSlots);
    return {p.UpStrPipes.data(), n};
}

// Rejects negative entries such as empty slots, and indexes at or beyond nPipes.
bool validPipe(std::int32_t u) { return u >= 0 && static_cast<std::size_t>(u) < pipeCount(); }

// Whether pipe u's outflow is above 0 in some step.
bool carriesWater(std::size_t u) {
    const auto row = model::VarParEnd[u];
    const std::size_t T = stepCount();
    // Only steps 0..T-1 are tested; the end entry at index T is not.
    for (std::size_t s = 0; s < T; ++s)
        if (row[s].Qw > 0) return true;
    return false;
}

void markUpstreamCarriers(HydraulicsWork& work, const PipeLayoutType& p) {
    const auto ups = upstreamPipes(p);
    // Flags are indexed by position in the upstream list, not by pipe. Invalid entries stay 0,
    // which lets sumPipeInflow cast entries without checking them again.
    work.upstreamCarriesWater.assign(ups.size(), 0);
    for (std::size_t m = 0; m < ups.size(); ++m)
        if (validPipe(ups[m])) work.upstreamCarriesWater[m] = carriesWater(static_cast<std::size_t>(ups[m])) ? 1 : 0;
}

// Relies on work.upstreamCarriesWater having been filled by markUpstreamCarriers for this same
// pipe; flags left from another pipe would match the wrong list positions.
double sumPipeInflow(const HydraulicsWork& work, std::size_t p, std::size_t j, double stepTime) {
    const PipeLayoutType& pipe = model::PipeLayout[p];
    const auto water = model::WaterHydraulics[p];
    const bool flowVariation = model::ProjectSetupRecord.FlowVariation;
    double qw = model::runInflow[p][j];
    const auto ups = upstreamPipes(pipe);
    for (std::size_t m = 0; m < ups.size(); ++m) {
        if (!work.upstreamCarriesWater[m]) continue;
        const auto u = static_cast<std::size_t>(ups[m]);
        const PipeLayoutType& up = model::PipeLayout[u];
        const auto outlet = model::VarParEnd[u];
        if (isKind(up, "P")) {
            // A pressure main passes its flow on in the same step.
            qw += outlet[j].Qw * water[j].FlowDivider;
        } else if (isKind(up, "G") || isKind(up, "C")) {
            // Entry 0 holds u's first arrival time. While stepTime is before it, the same-step
            // outflow is used.
            if (!flowVariation || outlet[0].TimeW > stepTime) {
                qw += outlet[j].Qw * water[j].FlowDivider;
            } else {
                // The series includes the end entry at kSeriesEndTime, so the search always stops
                // before the last entry.
                const OutletPoint at =
                    outletSeriesAt(outlet.first(stepCount() + 1), stepTime, &VarParEndType::Qw);
                // The divider is taken from the step of the earlier series entry, not from step j.
                qw += at.value * water[at.earlier].FlowDivider;
                // The test applies to the running total, own inflow included, so a negative
                // interpolated outflow can zero the whole sum.
                if (qw < kNoFlow) qw = 0;
            }
        }
    }
    return qw;
}

// The restriction rule at the inlet of pipe `r` in step j, applied to its Qw.
void restrictInlet(std::size_t r, std::size_t j) {
    model::VarParCstartType& start = model::VarParCstart[r][j];
    WaterHydraulicsType& water = model::WaterHydraulics[r][j];
    // The flow before any cut is kept, even when no cut happens.
    start.Qunrestricted = water.Qw;
    // Strictly above: a flow equal to the limit is not marked restricted.
    if (water.Qw > start.Qrestriction) {
        start.ISrestricted = true;
        water.Qw = start.Qrestriction;
    } else {
        start.ISrestricted = false;
    }
}

void markRestricted(std::size_t p, std::size_t j) {
    const PipeLayoutType& pipe = model::PipeLayout[p];
    if (!pipe.IsDivider) {
        restrictInlet(p, j);
        model::VarParCstart[p][j].DoneStoreRestric = true;
        return;
    }
    // A divider writes the WaterHydraulics and VarParCstart rows of its upstream pipes, which is
    // why hydraulicPassGraph counts those rows as touched.
    for (const std::int32_t up : upstreamPipes(pipe)) {
        if (!validPipe(up)) continue;
        const auto u = static_cast<std::size_t>(up);
        model::VarParCstartType& start = model::VarParCstart[u][j];
        if (!start.DoneStoreRestric) {
            start.DoneStoreRestric = true;
            restrictInlet(u, j);
        } else if (start.ISrestricted) {
            model::WaterHydraulics[u][j].Qw = start.Qrestriction;
        }
    }
}

void clearStoredRestrictions() {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    for (std::size_t p = 0; p < P; ++p) {
        const auto row = model::VarParCstart[p];
        // Clears only the T step entries; the end column keeps its flag.
        for (std::size_t j = 0; j < T; ++j) row[j].DoneStoreRestric = false;
    }
}

// With flow variation: the residence time of the water entering in step j
// follows the velocities of the steps it spends in the pipe.
void followResidenceTimes(std::size_t p, double& clock) {
    const std::size_t T = stepCount();
    const double stepLength = model::ProjectSetupRecord.TimeStepSec;
    const double length = model::PipeLayout[p].Length;
    const auto water = model::WaterHydraulics[p];
    const auto outlet = model::VarParEnd[p];
    for (std::size_t j = 0; j < T; ++j) {
        // Shorter residence times keep the value the step already holds.
        if (!(water[j].ResidenceTimeW > stepLength)) continue;
        double travelled = 0;
        double time = 0;
        const double start = static_cast<double>(j) * stepLength;
        // The caller's clock is left at the start of the last step followed.
        clock = start;
        for (std::size_t i = j; i < T; ++i) {
            // Example: length 100, step 60 s, Vw 1 then 2. Step j reaches 60 < 100, so time is 60;
            // the next step would reach 120, so time += 40 / 2 and ResidenceTimeW = 80.
            const double reach = water[i].Vw * stepLength;
            if (length > travelled + reach) {
                travelled += reach;
                time += stepLength;
            } else {
                // Water not out by the last step keeps (T - j) step lengths.
                time += (length - travelled) / water[i].Vw;
                break;
            }
        }
        water[j].ResidenceTimeW = time;
        outlet[j].TimeW = start + time;
    }
}

std::string elapsedText(const PassProgress& progress) {
    return "Time passed: " + base::formatF(progress.secondsSinceRunStart(), 8, 1, base::decimalSeparator());
}

void showPassProgress(HydraulicsWork& work, std::size_t k, std::size_t P) {
    if (work.progress == nullptr) return;
    // Only the first run, with at least 100 pipes, at every 100th position after position 0.
    if (model::RunCount == 1 && P >= 100 && k >= 1 && k % 100 == 0) {
        const double share = static_cast<double>(k) / static_cast<double>(P);
        work.progress->setProgressPosition(
            static_cast<int>(roundHalfEven(share * static_cast<double>(work.progress->progressMaximum()))));
        work.progress->setElapsedText(elapsedText(*work.progress));
    }
    // Pending events run after every pipe, whether or not the bar moved.
    work.progress->processPendingEvents();
}

} // namespace

double interpolateAtTime(double t0, double v0, double t1, double v1, double time) {
    // Equal times would divide by zero.
    if (t1 == t0) return v1;
    return v0 + (v1 - v0) * (time - t0) / (t1 - t0);
}

OutletPoint outletSeriesAt(std::span<const VarParEndType> series, double time, double VarParEndType::*field) {
    OutletPoint at;
    // With fewer than two entries: entry 0's value, or 0 when empty, with earlier 0.
    if (series.size() < 2) {
        if (!series.empty()) at.value = series[0].*field;
        return at;
    }
    const std::size_t last = series.size() - 1;
    // i + 1 is the first entry that arrives after `time`; i stays below the
    // last entry, whose arrival time ends every search.
    std::size_t next = 0;
    while (next < last && time >= series[next].TimeW) ++next;
    // time before entry 0's arrival: entry 0's value, with earlier 0.
    if (next == 0) {
        at.value = series[0].*field;
        return at;
    }
    const std::size_t i = next - 1;
    const std::size_t k = i + 1;
    at.earlier = i;
    // Example: TimeW 0, 60, 120 and the end entry, time 90: next stops at 2, i = 1, and the value
    // lies halfway between entries 1 and 2.
    at.value = interpolateAtTime(series[i].TimeW, series[i].*field, series[k].TimeW, series[k].*field, time);
    return at;
}

void SumPipeInflow(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    requireNetworkArrays();
    if (pipe >= pipeCount() || step >= stepCount()) throw std::out_of_range("SumPipeInflow: pipe or step out of range");
    // Fills the carrier flags for this pipe before sumPipeInflow reads them.
    markUpstreamCarriers(work, model::PipeLayout[pipe]);
    model::WaterHydraulics[pipe][step].Qw = sumPipeInflow(work, pipe, step, model::ProjectSetupRecord.CurrentTime);
}

void MarkRestrictedPipes(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    requireNetworkArrays();
    if (pipe >= pipeCount() || step >= stepCount())
        throw std::out_of_range("MarkRestrictedPipes: pipe or step out of range");
    markRestricted(pipe, step);
}

namespace {

// The pass for the pipe at position k of the calculation order, on the step
// clock `clock` (the project record's CurrentTime on one thread, a clock of
// the pipe's own side by side), which it leaves as the pass on one thread
// leaves the record's after this pipe. It reads and writes the rows of the
// pipe and of its upstream pipes only.
void hydraulicPipe(HydraulicsWork& work, std::uint32_t p, double& clock) {
    const std::size_t T = stepCount();
    const double stepLength = model::ProjectSetupRecord.TimeStepSec;
    const PipeLayoutType& pipe = model::PipeLayout[p];
    const auto water = model::WaterHydraulics[p];
    const auto gas = model::GasHydraulics[p];
    const auto start = model::VarParCstart[p];
    const auto outlet = model::VarParEnd[p];
    markUpstreamCarriers(work, pipe);

    // Step j therefore starts at j × step length.
    clock = 0;
    for (std::size_t j = 0; j < T; ++j) {
        const auto step = static_cast<std::uint32_t>(j);
        WaterHydraulicsType& w = water[j];
        w.Qw = 0;
        w.Qw = sumPipeInflow(work, p, j, clock);
        // The restriction runs before the kNoFlow clamp, and only on a positive flow.
        if (w.Qw > 0) markRestricted(p, j);
        if (w.Qw < kNoFlow) w.Qw = 0;
        if (w.Qw > 0) {
            PipeHydraulics(work, p, step);
            // The flag is only set here, never cleared.
            if (w.Qw > pipe.Qfull && pipe.Qfull > 0) w.IsFlowingFull = true;
        }
        // Tested after restriction and clamp, so a step cut to 0 gets the gas-space geometry.
        if (w.Qw == 0) GasSpaceGeometry(work, p, step);
        start[j].time = clock;
        // Uses whatever ResidenceTimeW the step holds at this point.
        outlet[j].TimeW = clock + w.ResidenceTimeW;
        outlet[j].Qw = w.Qw;
        clock += stepLength;
        w.VwMean = w.Vw;
        w.dwMean = w.y_n;
        w.AwMean = w.Aw;
        w.PeriWMean = w.PeriW;
        w.BrMean = w.Br;
        gas[j].AgMean = gas[j].Ag;
        gas[j].PeriCMean = gas[j].PeriC;
    }
    // Runs after all steps, since following needs the later steps' velocities.
    if (model::ProjectSetupRecord.FlowVariation) followResidenceTimes(p, clock);
    // The end entry stops every outletSeriesAt search before index T.
    outlet[T].TimeW = kSeriesEndTime;
}

// The positions of the calculation order each position must wait for: every
// earlier position that touches a row it touches (the rows of its own pipe
// and of its upstream pipes, whose outlets it reads and whose inlet
// restriction a divider stores), so that all pipes touching one row take it
// in calculation order.
std::vector<std::vector<std::uint32_t>> hydraulicPassGraph(std::size_t ordered) {
    // Marks rows that no earlier position has touched.
    constexpr auto kNone = static_cast<std::uint32_t>(-1);
    std::vector<std::uint32_t> lastTouch(pipeCount(), kNone);
    std::vector<std::vector<std::uint32_t>> waitsFor(ordered);
    for (std::size_t k = 0; k < ordered; ++k) {
        const std::uint32_t p = model::CalcOrder[k];
        std::vector<std::uint32_t>& waits = waitsFor[k];
        const auto touch = [&](std::size_t row) {
            // Waiting only for the last earlier toucher of a row chains all of its touchers.
            // Example: if positions 0, 1 and 3 touch row 5, then 1 waits for 0 and 3 waits for 1.
            if (lastTouch[row] != kNone) waits.push_back(lastTouch[row]);
            lastTouch[row] = static_cast<std::uint32_t>(k);
        };
        touch(p);
        for (const std::int32_t u : upstreamPipes(model::PipeLayout[p]))
            if (validPipe(u) && static_cast<std::uint32_t>(u) != p) touch(static_cast<std::size_t>(u));
        std::sort(waits.begin(), waits.end());
        // Two upstream rows last touched by the same position would otherwise list it twice.
        waits.erase(std::unique(waits.begin(), waits.end()), waits.end());
    }
    return waitsFor;
}

// The pass with the pipes side by side over hydraulicPassGraph
// (work.sideBySide): each on a work and a step clock of its own (the
// backwater profile of a pipe without capacity runs on that clock, in that
// work's profile), its warnings kept and entered afterwards in calculation
// order, the record's clock left as the last pipe leaves it, and the work's
// profile as the last pipe that computed one left it.
void hydraulicsOverGraph(HydraulicsWork& work, std::size_t ordered) {
    const std::vector<std::vector<std::uint32_t>> waitsFor = hydraulicPassGraph(ordered);
    // Per-position slots are indexed by k, so workers write them without a lock; only the profile
    // hand-over below uses one.
    std::vector<RunWarningBuffer> warnings(ordered);
    std::vector<std::exception_ptr> failures(ordered);
    std::vector<double> clocks(ordered, 0.0);
    std::vector<std::uint64_t> profiles(ordered, 0);
    // Keeps the profile of the highest position that computed one. Workers finish in any order, so
    // the position decides, under the mutex.
    struct LastProfile {
        std::mutex mutex;
        std::size_t position = 0;
        bool computed = false;
        std::vector<model::BWhydraulicType> segments;
        std::uint32_t segmentCount = 0;
        bool noGasSpace = false;
        double lastDistanceStep = 0;
    } last;
    work.sideBySide(ordered, &waitsFor, [&](std::size_t k, std::uint32_t) {
        // The pipe's warnings go to its own buffer and are entered later in calculation order.
        const RunWarningRedirect redirect(warnings[k]);
        // A work of its own per pipe: what the pass keeps in it between calls
        // is the pipe's own (its upstream pipes carrying water, its profile).
        HydraulicsWork own;
        std::vector<model::BWhydraulicType> segments;
        std::uint32_t segmentCount = 0;
        own.CalculatingHydraulics = work.CalculatingHydraulics;
        own.FindHydJumps = work.FindHydJumps;
        own.passClock = true;
        // The profile ends up in the local segments, which are handed over below.
        own.ownSegments = &segments;
        own.ownSegmentCount = &segmentCount;
        try {
            hydraulicPipe(own, model::CalcOrder[k], own.StepTime);
        } catch (...) {
            failures[k] = std::current_exception();
        }
        clocks[k] = own.StepTime;
        profiles[k] = own.profilesComputed;
        if (own.profilesComputed > 0) {
            const std::lock_guard<std::mutex> lock(last.mutex);
            if (!last.computed || k > last.position) {
                last.computed = true;
                last.position = k;
                last.segments.swap(segments);
                last.segmentCount = segmentCount;
                last.noGasSpace = own.BWnoGasSpace;
                last.lastDistanceStep = own.lastDistanceStep;
            }
        }
    });
    // Warnings are replayed up to and including the first failing position, which is then
    // rethrown. Later positions' warnings and profile counts are dropped.
    for (std::size_t k = 0; k < ordered; ++k) {
        warnings[k].replay();
        if (failures[k]) std::rethrow_exception(failures[k]);
        work.profilesComputed += profiles[k];
    }
    // The caller runs this only with at least two positions, so the index is valid.
    model::ProjectSetupRecord.CurrentTime = clocks[ordered - 1];
    if (last.computed) {
        work.BWsegments() = std::move(last.segments);
        work.BWsegmentCount() = last.segmentCount;
        work.BWnoGasSpace = last.noGasSpace;
        work.lastDistanceStep = last.lastDistanceStep;
    }
}

} // namespace

void CalculateHydraulics(HydraulicsWork& work) {
    requireNetworkArrays();
    const std::size_t P = pipeCount();
    auto& record = model::ProjectSetupRecord;
    // Only the ordered part of CalcOrder is walked.
    const std::size_t ordered = orderedSlotCount(std::span<const std::uint32_t>(model::CalcOrder), P);

    // Clearing before and after keeps stored-restriction marks from leaking between passes.
    clearStoredRestrictions();
    // A single ordered pipe runs on the record's clock directly.
    if (work.sideBySide && ordered >= 2) {
        hydraulicsOverGraph(work, ordered);
    } else {
        for (std::size_t k = 0; k < ordered; ++k) {
            hydraulicPipe(work, model::CalcOrder[k], record.CurrentTime);
            // Progress is shown only on this one-thread path.
            showPassProgress(work, k, P);
        }
    }
    clearStoredRestrictions();
}

std::string defaultLimitCutWarning(std::uint32_t pipe, double limit, std::size_t steps, double largest) {
    const char sep = base::decimalSeparator();
    // A pipe index out of range is reported with the gravity-sewer velocity.
    const bool forceMain = pipe < model::PipeLayout.size() && isKind(model::PipeLayout[pipe], "P");
    const double velocity =
        forceMain ? model::ParSetRecord.RestrictionForceMain : model::ParSetRecord.RestrictionGravitySewer;
    return "The inflow of the pipe " + pipeNameForMessage(pipe) + " was cut to its default maximum inflow of " +
           base::formatG(limit, 6, 0, sep) + " m3/s (its section at the maximum water velocity of " +
           (forceMain ? "force mains" : "gravity sewers") + ", " + base::formatGeneral(velocity, sep) + " m/s) in " +
           std::to_string(steps) + (steps == 1 ? " time step" : " time steps") + ", by up to " +
           base::formatG(largest, 6, 0, sep) + " m3/s; the water cut off leaves the network.";
}

void warnOfDefaultLimitCuts(HydraulicsWork& work) {
    requireNetworkArrays();
    const std::size_t T = stepCount();
    const double stepLength = model::ProjectSetupRecord.TimeStepSec;
    const std::size_t ordered = orderedSlotCount(std::span<const std::uint32_t>(model::CalcOrder), pipeCount());
    for (std::size_t k = 0; k < ordered; ++k) {
        const std::uint32_t p = model::CalcOrder[k];
        const PipeLayoutType& pipe = model::PipeLayout[p];
        const auto start = model::VarParCstart[p];
        const auto water = model::WaterHydraulics[p];
        // Pipes whose every step has a loaded restriction are skipped without summing.
        if (std::all_of(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(T),
                        [](const model::VarParCstartType& s) { return bool(s.RestrictionLoaded); }))
            continue;
        // Refills the carrier flags for this pipe, as the pass does.
        markUpstreamCarriers(work, pipe);
        std::size_t cut = 0;
        double largest = 0, limit = 0;
        double clock = 0;
        for (std::size_t j = 0; j < T; ++j) {
            // The pass's inflow of the step, on the pass's step clock.
            double inflow = sumPipeInflow(work, p, j, clock);
            // Advanced after the sum, as in hydraulicPipe, so step j is summed at j × step length.
            clock += stepLength;
            const model::VarParCstartType& s = start[j];
            if (s.RestrictionLoaded) continue;
            bool restricted = false;
            if (!pipe.IsDivider) {
                // Strictly above, matching restrictInlet.
                restricted = inflow > 0 && inflow > s.Qrestriction;
            } else {
                // A divider is cut only by a divider below it, after its own
                // flow below kNoFlow became 0: it then holds its limit.
                if (inflow < kNoFlow) inflow = 0;
                // Counted only when the stored flow equals the limit exactly.
                restricted = inflow > s.Qrestriction && water[j].Qw == s.Qrestriction;
            }
            if (!restricted) continue;
            ++cut;
            // Example: limit 0.5 and inflows 0.6 and 0.9 give cut 2 and largest 0.4. The limit
            // reported is that of the last cut step.
            largest = std::max(largest, inflow - s.Qrestriction);
            limit = s.Qrestriction;
        }
        if (cut > 0) addRunWarning(defaultLimitCutWarning(p, limit, cut, largest));
    }
}

void NodeWaterBalance() {
    const std::size_t P = pipeCount();
    const std::size_t N = model::ProjectSetupRecord.nNodes;
    const std::size_t T = stepCount();
    if (model::PipeLayout.size() < P) throw std::length_error("NodeWaterBalance: PipeLayout does not hold every pipe");
    if (model::NodeFixed.size() < N) throw std::length_error("NodeWaterBalance: NodeFixed does not hold every node");
    if (model::NodeVaried.size() < N || (N > 0 && model::NodeVaried.columns() < T))
        throw std::length_error("NodeWaterBalance: NodeVaried does not hold every node and step");
    if (model::WaterHydraulics.size() < P || (P > 0 && model::WaterHydraulics.columns() < T))
        throw std::length_error("NodeWaterBalance: WaterHydraulics does not hold every pipe and step");

    // The nodes by identifier (several nodes may share one).
    std::vector<std::pair<std::int64_t, std::uint32_t>> byId(N);
    // Sorting by (ID, index) puts nodes sharing an ID next to each other in index order.
    for (std::size_t n = 0; n < N; ++n) byId[n] = {model::NodeFixed[n].ID, static_cast<std::uint32_t>(n)};
    std::sort(byId.begin(), byId.end());
    const auto nodesWithId = [&](std::int32_t id) {
        // The pair with index 0 finds the first node with this ID; the range is empty when none
        // has it.
        const auto lo = std::lower_bound(byId.begin(), byId.end(), std::make_pair(std::int64_t{id}, std::uint32_t{0}));
        auto hi = lo;
        while (hi != byId.end() && hi->first == id) ++hi;
        return std::make_pair(lo, hi);
    };

    // Every node's pipe ends, in pipe index order, the upstream end of a pipe
    // before its downstream end: (pipe << 1) | (1 for the upstream end).
    std::vector<std::uint32_t> first(N + 1, 0);
    std::vector<std::uint32_t> ends;
    const auto forEachEnd = [&](auto&& visit) {
        for (std::size_t k = 0; k < P; ++k) {
            const PipeLayoutType& pipe = model::PipeLayout[k];
            // Negative node numbers belong to no node.
            if (pipe.UpNodeIDno >= 0) {
                const auto [lo, hi] = nodesWithId(pipe.UpNodeIDno);
                for (auto it = lo; it != hi; ++it) visit(it->second, (static_cast<std::uint32_t>(k) << 1) | 1u);
            }
            if (pipe.DwNodeIDno >= 0) {
                const auto [lo, hi] = nodesWithId(pipe.DwNodeIDno);
                for (auto it = lo; it != hi; ++it) visit(it->second, static_cast<std::uint32_t>(k) << 1);
            }
        }
    };
    forEachEnd([&](std::uint32_t n, std::uint32_t) { ++first[n + 1]; });
    // Example: counts [0, 2, 3] become [0, 2, 5], so node 1 owns slots 2..4.
    for (std::size_t n = 0; n < N; ++n) first[n + 1] += first[n];
    ends.resize(first[N]);
    std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
    // Walks in the same order as the count pass, keeping pipe order, with each upstream end before
    // the downstream end.
    forEachEnd([&](std::uint32_t n, std::uint32_t end) { ends[fill[n]++] = end; });

    const auto append = [](std::array<std::int32_t, kListSlots>& list, std::uint8_t& count, std::uint32_t pipe) {
        // Pipes beyond 21 are left out of the list; the caller's sums still include them.
        if (count < kListSlots) list[count++] = static_cast<std::int32_t>(pipe);
    };
    for (std::size_t n = 0; n < N; ++n) {
        const auto row = model::NodeVaried[n];
        for (std::size_t j = 0; j < T; ++j) {
            model::NodeVariedType& node = row[j];
            node.QwToNode = 0;
            node.QwFrNode = 0;
            node.QwToNodePipes.fill(-1);
            node.QwFrNodePipes.fill(-1);
            node.nQwTo = 0;
            node.nQwFr = 0;
            for (std::uint32_t e = first[n]; e < first[n + 1]; ++e) {
                const std::uint32_t k = ends[e] >> 1;
                const bool leaves = (ends[e] & 1u) != 0;
                const double q = model::WaterHydraulics[k][j].Qw;
                // Example: at a pipe's upstream end (leaves) with Qw = -0.1, water enters the
                // node, so 0.1 is added to QwToNode.
                if (leaves == (q >= 0)) {
                    node.QwFrNode += std::abs(q);
                    append(node.QwFrNodePipes, node.nQwFr, k);
                } else {
                    node.QwToNode += std::abs(q);
                    append(node.QwToNodePipes, node.nQwTo, k);
                }
                // A node with no pipe ends keeps its previous DoneIt.
                node.DoneIt = true;
            }
        }
    }
}

void WallShearStress(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    // The at() calls throw std::out_of_range for a pipe or step outside the arrays.
    const PipeLayoutType& p = model::PipeLayout.at(pipe);
    const WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, step);
    float& shear = model::WallShear.at(pipe, step);
    if (isKind(p, "C")) {
        shear = 0;
        return;
    }
    // Without water, gravity pipes and pressure mains keep their stored shear.
    if (!(w.Qw > 0)) return;
    if (isKind(p, "G")) {
        if (!w.HasBW) {
            // A zero perimeter gives 0 instead of dividing.
            shear = static_cast<float>(w.PeriW > 0 ? w.Aw / w.PeriW * 9800 * p.Slope : 0.0);
            return;
        }
        const auto& profile = work.BWsegments();
        // The count is clamped to the profile's size; an empty profile gives 0.
        const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), profile.size());
        float mean = 0;
        for (std::size_t i = 0; i < n; ++i)
            mean = static_cast<float>(static_cast<double>(mean) + profile[i].tau / static_cast<double>(n));
        shear = mean;
        return;
    }
    if (isKind(p, "P")) {
        double R = 0;
        bool sediment = false;
        // The sediment table is used only with positive depth, an index in range and a usable
        // table.
        if (p.SedimentDepth > 0 && p.SedShapeNo < model::PipeSedShapes.size() &&
            usableTable(model::PipeSedShapes[p.SedShapeNo])) {
            const CutTable t = cutTable(model::PipeSedShapes[p.SedShapeNo]);
            R = t.pw(t.top) > 0 ? t.aw(t.top) / t.pw(t.top) : 0.0;
            sediment = true;
        }
        if (!sediment) {
            const FullSection full = fullSection(p, model::PipeShapes);
            R = full.perimeter > 0 ? full.area / full.perimeter : 0.0;
        }
        // The negated tests also send a NaN radius or roughness to 0.
        if (!(R > 0) || !(p.k_wet > 0)) {
            shear = 0;
            return;
        }
        // Example: k_wet = 1 gives 25.4, so ratio = Vw / (25.4 × R^(2/3)).
        const double strickler = 25.4 / Power(p.k_wet, 1.0 / 6.0);
        const double ratio = w.Vw / (strickler * Power(R, 2.0 / 3.0));
        shear = static_cast<float>(R * 9.80665 * ratio * ratio);
    }
}

} // namespace corvane::engine
