/*
 * Sets default inflow limits, lists the weirs and mode-1 restrictions with the pipes below them,
 * solves the head over a weir, and iterates the downstream levels that make each mode-1
 * restriction store its held-back water upstream. BuildRestrictionLists calls WeirHead for every
 * weir step. IterateRestrictions turns each restriction's inflow and limit into target volumes
 * through restrictionSchedule, runs one hydraulic pass with the releases added below, and then
 * repeats backwater passes that move delta_h0_dw until the upstream volumes meet the targets. All
 * of these read and write the global model arrays, and IterateRestrictions works on the state an
 * earlier hydraulic pass left there.
 */
#include "engine/hydraulics/Restrictions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/Numbers.h"
#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/NetworkArrays.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/Sections.h"
#include "engine/hydraulics/UpstreamPipes.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

using model::PipeLayoutType;
using model::RestrictedType;

// The stored volume of a row of upstream pipes in step j.
double storedVolume(const std::vector<std::int32_t>& row, std::size_t j) {
    double sum = 0;
    // An empty row gives 0, so a restriction with no upstream pipes measures no stored volume.
    for (const std::int32_t u : row) sum += model::WaterHydraulics[static_cast<std::size_t>(u)][j].VolWater;
    return sum;
}

} // namespace

// The step is widened to 64 bits before adding 1, so even the largest uint32 step prints as its
// count from 1; volumes use three decimals and the run's decimal separator.
std::string restrictionVolumeWarning(std::uint32_t pipe, std::uint32_t step, double target, double held, int passes) {
    const char sep = base::decimalSeparator();
    std::string line = "The restriction of the pipe " + pipeNameForMessage(pipe) + " holds back " +
                       base::formatFixed(target, 3, sep) + " m3 in time step " +
                       std::to_string(static_cast<std::uint64_t>(step) + 1) + ", but the pipes upstream of it store " +
                       base::formatFixed(held, 3, sep) + " m3: ";
    // IterateRestrictions passes a count only when the pass limit cut the search off, and 0 when
    // the step's relaxation had already ended.
    if (passes > 0)
        line += "the iteration of the water level reached its limit of " + std::to_string(passes) +
                " passes; the last level is used.";
    else
        line += "the stored volume no longer changes with the water level; the last level is used.";
    return line;
}

void SetDefaultRestrictions() {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    // This is checked up front so that the indexing below stays inside the arrays; with no pipes,
    // the column count is not asked for.
    if (model::PipeLayout.size() < P || model::VarParCstart.size() < P || (P > 0 && model::VarParCstart.columns() < T))
        throw std::length_error("SetDefaultRestrictions: the pipe arrays do not hold every pipe and step");
    const double gravitySpeed = model::ParSetRecord.RestrictionGravitySewer;
    const double forceMainSpeed = model::ParSetRecord.RestrictionForceMain;
    for (std::size_t i = 0; i < P; ++i) {
        const PipeLayoutType& p = model::PipeLayout[i];
        const std::string_view kind = p.PipeType.view();
        // The mean of Height and Width serves as a circle diameter: 0.4 and 0.6 give 0.5, an area
        // of 0.196 m2, and this times the speed gives D. Any other kind keeps D at 0.
        const double meanSize = (p.Height + p.Width) / 2;
        double D = 0;
        if (kind == "G")
            D = meanSize * meanSize * kQuarterPi * gravitySpeed;
        else if (kind == "P")
            D = meanSize * meanSize * kQuarterPi * forceMainSpeed;
        else if (kind == "C")
            D = p.Height * p.Width * gravitySpeed;
        D = toSingle(D);
        const auto row = model::VarParCstart[i];
        for (std::size_t j = 0; j < T; ++j)
            if (!row[j].RestrictionLoaded) row[j].Qrestriction = D;
    }
}

std::vector<std::int32_t> downstreamPipesOf(std::uint32_t pipe) {
    const std::int32_t node = model::PipeLayout.at(pipe).DwNodeIDno;
    std::vector<std::int32_t> pipes;
    // Every pipe index is scanned in order, so the result is ascending.
    if (node < 0) return pipes;
    const std::size_t P = std::min<std::size_t>(pipeCount(), model::PipeLayout.size());
    for (std::size_t k = 0; k < P; ++k)
        if (model::PipeLayout[k].UpNodeIDno == node) pipes.push_back(static_cast<std::int32_t>(k));
    return pipes;
}

double WeirHead(std::uint32_t pipe, std::uint32_t step) {
    const double P = model::VarParCstart.at(pipe, step).Hweir;
    const double b = model::PipeLayout.at(pipe).Width;
    const model::WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, step);
    const double Q = w.Qw;
    if (!(P > 0) || !(Q > 0)) return 0;
    // The search starts from the normal depth only when that depth is a real partial depth; the
    // full-section marker or 0 starts it at 1 m.
    double h = w.y_n < kFullSectionDepth && w.y_n > 0 ? w.y_n : 1.0;
    double a = 0.25;
    double qPrev = 1000;
    const double rootTwoG = std::sqrt(kTwoG);
    for (int it = 1;; ++it) {
        // For example, h 1, P 0.5 and b 1 give (0.4 + 0.106) x 4.43 ≈ 2.24 m3/s.
        const double qh = (0.4 + 0.053 * h / P) * b * rootTwoG * Power(h, 1.5);
        // The step halves when Q lies between this flow and the previous one. Because qPrev starts
        // at 1000, a first flow below any Q under 1000 already halves it.
        if ((qh < Q && Q < qPrev) || (qh > Q && Q > qPrev)) a /= 2;
        qPrev = qh;
        // Steps are relative, so h stays positive: with the 2.24 m3/s example and Q = 0.1, h falls
        // to 0.75 m, then 0.5625 m, until the flow drops below Q.
        if (qh > Q) h *= 1 - a;
        if (qh < Q) h *= 1 + a;
        // The test uses the flow before the step, so the head returned is one step past the one
        // that met the 0.1 % band; a non-finite flow stops the search at once.
        if (std::abs(qh - Q) < 0.001 * Q || !std::isfinite(qh)) return h;
        if (it == kMaxWeirHeadSteps) {
            addRunWarning(iterationBoundWarning(pipe, step, "weir head", kMaxWeirHeadSteps));
            return h;
        }
    }
}

void BuildRestrictionLists() {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    requireNetworkArrays();
    model::RestrictionListMode1.clear();
    model::RestrictionListMode2.clear();

    // The pipes by the node they start at.
    std::vector<std::pair<std::int32_t, std::int32_t>> byUpNode;
    // The sorted (node, pipe) index is built on the first call and reused afterwards, so a layout
    // without restrictions never sorts.
    const auto downstream = [&](const PipeLayoutType& p) {
        if (byUpNode.empty()) {
            for (std::size_t k = 0; k < P; ++k)
                if (model::PipeLayout[k].UpNodeIDno >= 0)
                    byUpNode.emplace_back(model::PipeLayout[k].UpNodeIDno, static_cast<std::int32_t>(k));
            // Sorting the pairs orders the pipes ascending within each node, matching
            // downstreamPipesOf.
            std::sort(byUpNode.begin(), byUpNode.end());
        }
        std::vector<std::int32_t> pipes;
        if (p.DwNodeIDno < 0) return pipes;
        // -1 sorts before any pipe index, so lower_bound lands on the node's first pipe.
        for (auto it = std::lower_bound(byUpNode.begin(), byUpNode.end(), std::make_pair(p.DwNodeIDno, std::int32_t{-1}));
             it != byUpNode.end() && it->first == p.DwNodeIDno; ++it)
            pipes.push_back(it->second);
        return pipes;
    };

    for (std::size_t i = 0; i < P; ++i) {
        const PipeLayoutType& p = model::PipeLayout[i];
        const std::uint8_t mode = p.FlowRestrictionMode;
        if (mode != 1 && mode != 2) continue;
        RestrictedType entry;
        entry.PipeNo = static_cast<std::uint32_t>(i);
        entry.delta_h0_dw.assign(T, 0.0);
        entry.h0_dwOriginal.assign(T, 0.0);
        if (mode == 2) {
            for (std::size_t j = 0; j < T; ++j)
                entry.delta_h0_dw[j] = model::VarParCstart[i][j].Hweir +
                                       WeirHead(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
        }
        entry.DwPipes = downstream(p);
        (mode == 2 ? model::RestrictionListMode2 : model::RestrictionListMode1).push_back(std::move(entry));
    }
}

RestrictionSchedule restrictionSchedule(std::span<const double> qUnrestricted, std::span<const double> qRestriction,
                                        double dt) {
    // The shorter span sets T, and empty spans give empty arrays.
    const std::size_t T = std::min(qUnrestricted.size(), qRestriction.size());
    RestrictionSchedule s;
    s.heldBack.assign(T, 0.0);
    s.excess.assign(T, 0.0);
    s.release.assign(T, 0.0);
    for (std::size_t j = 0; j + 1 < T; ++j)
        s.heldBack[j] =
            dt * 0.5 * ((qUnrestricted[j] + qUnrestricted[j + 1]) - (qRestriction[j] + qRestriction[j + 1]));
    if (T >= 3)
        s.heldBack[T - 1] = s.heldBack[T - 2] - (s.heldBack[T - 3] - s.heldBack[T - 2]);
    else if (T >= 1)
        s.heldBack[T - 1] = dt * (qUnrestricted[T - 1] - qRestriction[T - 1]);

    for (std::size_t j = 0; j < T; ++j) {
        double& e = s.excess[j];
        e = s.heldBack[j];
        if (j == 0) continue;
        const double before = s.excess[j - 1];
        // With dt 60 and heldBack 120, -30, -200, step 1 releases 30/60 = 0.5 m3/s and keeps 90.
        // Step 2 could take 200, but it releases the remaining 90 as 1.5 m3/s and ends at -110.
        if (e < 0 && before > 0) s.release[j] = before + e > 0 ? -e / dt : before / dt;
        // A balance that is not positive is not carried, so one step's spare capacity never
        // offsets water held later.
        if (before > 0) e += before;
    }
    return s;
}

void IterateRestrictions(HydraulicsWork& work) {
    requireNetworkArrays(true);
    auto& entries = model::RestrictionListMode1;
    const std::size_t M = entries.size();
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    if (M == 0 || T == 0) return;
    const double dt = model::ProjectSetupRecord.TimeStepSec;

    // These are cleared so the passes start without flags left over from the earlier backwater
    // pass.
    for (std::size_t k = 0; k < P; ++k) model::PipeResults[k].CalcDone = false;
    for (auto& f : model::PipeFlowPar.all()) f.AirBlock = false;
    model::UpstreamPipeLists.assign(M, {});
    model::UpstreamPipeCounts.assign(M, 0);

    const std::size_t cells = M * T;
    std::vector<double> excess(cells, 0.0), release(cells, 0.0), relax(cells, 0.0);
    std::vector<double> base(cells, 0.0), current(cells, 0.0), previous(cells, 0.0);
    std::vector<unsigned char> iterated(M, 0);
    std::vector<std::vector<std::int32_t>> below(M);
    const auto at = [T](std::size_t K, std::size_t j) { return K * T + j; };

    std::vector<double> unrestricted(T), limit(T);
    for (std::size_t K = 0; K < M; ++K) {
        RestrictedType& entry = entries[K];
        const std::uint32_t r = entry.PipeNo;
        // A restriction whose pipe lies outside the run keeps iterated at 0, gets no upstream row,
        // and is skipped in every later loop.
        if (r >= P) continue;
        iterated[K] = 1;
        buildUpstreamPipeRow(K, r);
        const auto& row = model::UpstreamPipeLists[K];
        entry.delta_h0_dw.resize(T, 0.0);
        entry.h0_dwOriginal.resize(T, 0.0);
        for (std::size_t j = 0; j < T; ++j) {
            // The base is the volume the upstream pipes store in the state the earlier pass left,
            // before any level rise.
            base[at(K, j)] = storedVolume(row, j);
            entry.h0_dwOriginal[j] = model::WaterHydraulics[r][j].h0_Dw;
            unrestricted[j] = model::VarParCstart[r][j].Qunrestricted;
            limit[j] = model::VarParCstart[r][j].Qrestriction;
        }
        const RestrictionSchedule schedule = restrictionSchedule(unrestricted, limit, dt);
        for (std::size_t j = 0; j < T; ++j) {
            excess[at(K, j)] = schedule.excess[j];
            release[at(K, j)] = schedule.release[j];
            const bool held = schedule.excess[j] > 0;
            // Only steps that hold water start relaxing, from a 1 m rise; the other steps never
            // move.
            relax[at(K, j)] = held ? 0.5 : 0.0;
            entry.delta_h0_dw[j] = held ? 1.0 : 0.0;
        }
        below[K] = downstreamPipesOf(r);
    }

    // Every release at once on the own inflows of the pipes below; one pass.
    {
        std::vector<std::pair<std::int32_t, std::vector<double>>> saved;
        for (std::size_t K = 0; K < M; ++K) {
            for (const std::int32_t d : below[K]) {
                const auto row = model::runInflow[static_cast<std::size_t>(d)];
                const bool known = std::any_of(saved.begin(), saved.end(), [d](const auto& s) { return s.first == d; });
                // Only the first visit saves, so a pipe below several restrictions collects all
                // their releases and is then restored to its inflow from before any release.
                if (!known) saved.emplace_back(d, std::vector<double>(row.begin(), row.end()));
                const double share = model::PipeLayout[static_cast<std::size_t>(d)].FlowQdivider;
                // FlowQdivider splits a release among the pipes leaving the node.
                for (std::size_t j = 0; j < T; ++j) row[j] += release[at(K, j)] * share;
            }
        }
        CalculateHydraulics(work);
        for (const auto& [d, values] : saved)
            std::copy(values.begin(), values.end(), model::runInflow[static_cast<std::size_t>(d)].begin());
    }

    // Each pass measures the volume the levels of the pass before store, and
    // moves only the levels whose volume is still off its target: a level
    // whose volume met the target (or stopped changing) keeps the level that
    // gave it, so the hydraulics the last pass leaves are those of the kept
    // levels. The last pass allowed moves nothing.
    int passes = 0;
    for (int pass = 1;; ++pass) {
        passes = pass;
        CalculateBackwater(work, true);
        const bool lastAllowed = pass == kMaxRestrictionPasses;
        bool relaxing = false;
        for (std::size_t K = 0; K < M; ++K) {
            if (!iterated[K]) continue;
            RestrictedType& entry = entries[K];
            const auto& row = model::UpstreamPipeLists[K];
            const auto start = model::VarParCstart[entry.PipeNo];
            for (std::size_t j = 0; j < T; ++j) {
                const std::size_t c = at(K, j);
                current[c] = storedVolume(row, j);
                const double S = current[c] - base[c];
                const double E = excess[c];
                // The tolerance is 30 s of the step's unrestricted inflow: at 0.1 m3/s, a volume
                // within 3 m3 of the target is met.
                const bool met = std::abs(std::abs(S) - E) < 30 * start[j].Qunrestricted;
                // previous starts at 0, so in the first pass only a zero volume counts as
                // unchanged. Once relax is 0 it stays 0, and the level that gave the volume is
                // kept.
                if (met || current[c] == previous[c]) relax[c] = 0;
                if (relax[c] > 0 && !lastAllowed) {
                    if (S > E) entry.delta_h0_dw[j] *= 1 - relax[c];
                    if (E > S) entry.delta_h0_dw[j] *= 1 + relax[c];
                    const double before = previous[c] - base[c];
                    // A target between the last two volumes means the rise overshot: with E 50, a
                    // previous volume of 40 and S 60, the relaxation goes from 0.5 to 0.25.
                    if ((E < S && E > before) || (E > S && E < before)) relax[c] *= 0.5;
                }
                previous[c] = current[c];
                if (relax[c] > 0) relaxing = true;
            }
        }
        // The last allowed pass only measures, so the volumes checked below match the hydraulics
        // left in place.
        if (!relaxing || lastAllowed) break;
    }

    // A restriction whose stored volume ended off its target says so.
    for (std::size_t K = 0; K < M; ++K) {
        if (!iterated[K]) continue;
        const std::uint32_t r = entries[K].PipeNo;
        const auto start = model::VarParCstart[r];
        for (std::size_t j = 0; j < T; ++j) {
            const std::size_t c = at(K, j);
            const double E = excess[c];
            const double S = current[c] - base[c];
            // Steps that hold nothing back, or whose volume met the target, give no warning.
            if (!(E > 0) || std::abs(std::abs(S) - E) < 30 * start[j].Qunrestricted) continue;
            // A relaxation still above 0 means the pass limit ended the search and is reported
            // with the pass count; otherwise 0 selects the unchanged-volume wording.
            addRunWarning(restrictionVolumeWarning(r, static_cast<std::uint32_t>(j), E, S, relax[c] > 0 ? passes : 0));
        }
    }

    for (std::size_t p = 0; p < P; ++p) {
        const auto flow = model::PipeFlowPar[p];
        const auto water = model::WaterHydraulics[p];
        const auto gas = model::GasHydraulics[p];
        for (std::size_t j = 0; j < flow.size(); ++j) {
            if (!flow[j].AirBlock) continue;
            gas[j].Ag = 0;
            water[j].Br = 0;
            gas[j].PeriC = 0;
        }
    }

    for (std::size_t K = 0; K < M; ++K) {
        if (!iterated[K]) continue;
        const auto start = model::VarParCstart[entries[K].PipeNo];
        for (const std::int32_t u : model::UpstreamPipeLists[K]) {
            const auto water = model::WaterHydraulics[static_cast<std::size_t>(u)];
            for (std::size_t j = 0; j < T; ++j) {
                if (!water[j].RestrictionAffected) continue;
                const double arriving = start[j].Qunrestricted;
                // Qw is scaled by the share of inflow the limit lets pass: Qw 0.2, Qrestriction
                // 0.05 and Qunrestricted 0.1 give 0.1. A pipe listed under several restrictions
                // keeps the value of the last entry.
                water[j].QrestrictionAffected =
                    arriving > 0 ? water[j].Qw * start[j].Qrestriction / arriving : water[j].Qw;
            }
        }
    }
}

} // namespace corvane::engine
