#include "engine/hydraulics/BackwaterPass.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/Numbers.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/NetworkArrays.h"
#include "engine/hydraulics/OrderPipes.h"
#include "engine/hydraulics/Sections.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

using model::PipeLayoutType;
using model::WaterHydraulicsType;

constexpr double kFullFrictionTolerance = 1e-7;
constexpr std::size_t kListSlots = 21;

bool isKind(const PipeLayoutType& p, std::string_view kind) { return p.PipeType.view() == kind; }

// The entries of a restriction list by pipe, in list order within a pipe.
using EntriesByPipe = std::vector<std::pair<std::uint32_t, std::size_t>>;

EntriesByPipe entriesByPipe(const std::vector<model::RestrictedType>& list) {
    EntriesByPipe byPipe;
    byPipe.reserve(list.size());
    for (std::size_t e = 0; e < list.size(); ++e) byPipe.emplace_back(list[e].PipeNo, e);
    std::sort(byPipe.begin(), byPipe.end());
    return byPipe;
}

std::pair<EntriesByPipe::const_iterator, EntriesByPipe::const_iterator> entriesOf(const EntriesByPipe& byPipe,
                                                                                 std::uint32_t pipe) {
    const auto lo = std::lower_bound(byPipe.begin(), byPipe.end(), std::make_pair(pipe, std::size_t{0}));
    auto hi = lo;
    while (hi != byPipe.end() && hi->first == pipe) ++hi;
    return {lo, hi};
}

// The level one restriction entry sets at step s, when it has that step.
double entryLevel(const std::vector<double>& values, std::size_t s, double fallback) {
    return s < values.size() ? values[s] : fallback;
}

bool segmentBlocksAir(const HydraulicsWork& work) {
    const auto& profile = work.BWsegments();
    const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), profile.size());
    for (std::size_t i = 0; i < n; ++i) {
        const model::BWhydraulicType& g = profile[i];
        if (g.Ag == 0 || g.Br == 0 || g.PeriC == 0) return true;
    }
    return false;
}

void showPassProgress(HydraulicsWork& work, std::size_t i, std::size_t P) {
    if (work.progress == nullptr) return;
    if (model::RunCount == 1 && P >= 100) {
        const auto stride = static_cast<std::size_t>(roundHalfEven(static_cast<double>(P) / 100));
        if (stride > 0 && i % stride == 0) {
            const double share = static_cast<double>(i) / static_cast<double>(P);
            work.progress->setProgressPosition(
                static_cast<int>(roundHalfEven(share * static_cast<double>(work.progress->progressMaximum()))));
            work.progress->setElapsedText("Time passed: " + base::formatF(work.progress->secondsSinceRunStart(), 8, 1,
                                                                          base::decimalSeparator()));
        }
    }
    work.progress->processPendingEvents();
}

} // namespace

double FullPipeFrictionSlope(std::uint32_t pipe, std::uint32_t step) {
    const PipeLayoutType& p = model::PipeLayout.at(pipe);
    const double V = model::WaterHydraulics.at(pipe, step).Vw;
    const FullSection full = fullSection(p, model::PipeShapes);
    const double R = full.perimeter > 0 ? full.area / full.perimeter : 0.0;
    if (!(V > 0) || !(R > 0)) return 0;
    const double re = V * R / kKinematicViscosity;
    const FrictionFactor x = colebrookFactor(R, p.k_wet, re, kFullFrictionTolerance, kMaxFrictionSteps);
    if (!x.converged) addRunWarning(iterationBoundWarning(pipe, step, "friction factor", kMaxFrictionSteps));
    return x.x * x.x * V * V / (kTwoG * R);
}

namespace {

// What every pipe of one pass reads alike: the restriction lists by pipe and
// the pipes upstream of a mode-1 restriction.
struct PassLists {
    EntriesByPipe weirs;
    EntriesByPipe mode1;
    std::vector<unsigned char> upstreamOfRestriction;
    bool withRestrictions = false;
};

PassLists passLists(bool withRestrictions, std::size_t P) {
    PassLists lists;
    lists.withRestrictions = withRestrictions;
    lists.weirs = entriesByPipe(model::RestrictionListMode2);
    lists.mode1 = entriesByPipe(model::RestrictionListMode1);
    if (withRestrictions) {
        lists.upstreamOfRestriction.assign(P, 0);
        const std::size_t rows = std::min(model::RestrictionListMode1.size(), model::UpstreamPipeLists.size());
        for (std::size_t k = 0; k < rows; ++k) {
            const auto& row = model::UpstreamPipeLists[k];
            const std::size_t count =
                std::min<std::size_t>(row.size(), k < model::UpstreamPipeCounts.size() ? model::UpstreamPipeCounts[k] : 0);
            for (std::size_t m = 0; m < count; ++m)
                if (row[m] >= 0 && static_cast<std::size_t>(row[m]) < P)
                    lists.upstreamOfRestriction[static_cast<std::size_t>(row[m])] = 1;
        }
    }
    return lists;
}

// The parts of the pass for one pipe, in the order the pass takes them.
enum class PipePart { Outlet, Full, Governing, Downstream, Profile };

// The pass for pipe p over the steps [s0, s1): each part for every step of
// the range before the next part. Each step reads and writes only what
// belongs to that step (of p, of the pipes below it and of its node), so
// steps may run side by side, each on a work of its own. `part`, when not
// null, is told where each part begins.
void backwaterPipe(HydraulicsWork& work, const PassLists& lists, std::uint32_t p, std::size_t s0, std::size_t s1,
                   const std::function<void(PipePart)>* part) {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    auto& record = model::ProjectSetupRecord;
    const double stepLength = record.TimeStepSec;
    const auto mark = [part](PipePart which) {
        if (part != nullptr) (*part)(which);
    };
    const auto profile = [&](std::uint32_t pipeNo, std::size_t s) {
        const double clock = static_cast<double>(s) * stepLength;
        if (work.passClock)
            work.StepTime = clock;
        else
            record.CurrentTime = clock;
        return BackwaterProfile(work, pipeNo, static_cast<std::uint32_t>(s));
    };

    const PipeLayoutType& pipe = model::PipeLayout[p];
    const auto water = model::WaterHydraulics[p];
    const auto flow = model::PipeFlowPar[p];
    const bool gravityOrChamber = isKind(pipe, "G") || isKind(pipe, "C");
    const bool chamber = isKind(pipe, "C");
    const bool pressureMain = isKind(pipe, "P");

    work.BWsegments().clear();
    work.BWsegmentCount() = 0;

    // Outlets.
    mark(PipePart::Outlet);
    if (pipe.IsEndPipe && !pressureMain) {
        for (std::size_t s = s0; s < s1; ++s) {
            WaterHydraulicsType& w = water[s];
            if (pipe.Slope > 0) {
                w.h0_Dw = pipe.DwZ + w.y_n;
                w.h0_Up = pipe.UpZ + w.y_n;
            } else {
                w.h0_Dw = pipe.DwZ + DownstreamBoundaryDepth(work, p, static_cast<std::uint32_t>(s));
                w.h0_Up = profile(p, s);
            }
        }
    }

    // Pressure mains and pipes flowing full.
    mark(PipePart::Full);
    for (std::size_t s = s0; s < s1; ++s) {
        WaterHydraulicsType& w = water[s];
        if (!pressureMain && !w.IsFlowingFull) continue;
        w.h0_Dw = pipe.DwZ + pipe.Di;
        double Sf = 0;
        if (w.Aw != 0 && w.PeriW > 0 && pipe.k_wet > 0) {
            const double M = 25.6 / Power(pipe.k_wet, 1.0 / 6.0);
            const double ratio = w.Vw / (M * Power(w.Aw / w.PeriW, 2.0 / 3.0));
            Sf = ratio * ratio;
        }
        w.h0_Up = w.h0_Dw + pipe.Length * Sf;
        w.VolWater = pipe.Length * w.Aw;
    }

    // The governing downstream pipe of every step.
    mark(PipePart::Governing);
    std::vector<int>& governing = work.governingPipe;
    governing.assign(T, -1);
    if (!pipe.IsEndPipe && gravityOrChamber) {
        const std::size_t n = std::min<std::size_t>(pipe.DwStrPipeNo, kListSlots);
        for (std::size_t m = 0; m < n; ++m) {
            const std::int32_t d = pipe.DwStrPipes[m];
            if (d < 0 || static_cast<std::size_t>(d) >= P) continue;
            const auto down = model::WaterHydraulics[static_cast<std::size_t>(d)];
            for (std::size_t s = s0; s < s1; ++s) {
                if (governing[s] == -1 ||
                    model::WaterHydraulics[static_cast<std::size_t>(governing[s])][s].h0_Up > down[s].h0_Up)
                    governing[s] = d;
            }
        }
    }

    // The downstream level from the governing pipe.
    mark(PipePart::Downstream);
    for (std::size_t s = s0; s < s1; ++s) {
        const int dn = governing[s];
        if (dn < 0) continue;
        const auto step = static_cast<std::uint32_t>(s);
        WaterHydraulicsType& w = water[s];
        const PipeLayoutType& down = model::PipeLayout[static_cast<std::size_t>(dn)];
        const double downUp = model::WaterHydraulics[static_cast<std::size_t>(dn)][s].h0_Up;
        if (isKind(down, "P")) {
            if (pipe.Di > w.y_n) {
                w.h0_Dw = pipe.DwZ + w.y_n;
                w.h0_Up = pipe.UpZ + w.y_n;
            } else {
                w.h0_Dw = pipe.DwZ + pipe.Di;
                w.h0_Up = w.h0_Dw + pipe.Length * FullPipeFrictionSlope(p, step);
            }
        }
        if (isKind(down, "G") || isKind(down, "C")) {
            const double yc = DownstreamBoundaryDepth(work, p, step);
            if (downUp + down.SedimentDepth > pipe.DwZ + pipe.SedimentDepth + 0.5 * yc)
                w.h0_Dw = downUp;
            else
                w.h0_Dw = pipe.DwZ + yc;
        }
        if (isKind(down, "P") && !chamber) w.h0_Dw = pipe.DwZ + DownstreamBoundaryDepth(work, p, step);
        if (isKind(down, "P") && chamber) w.h0_Dw = pipe.DwZ + w.y_n;
        const std::int32_t node = pipe.DwNodeIDno;
        if (node >= 0 && static_cast<std::size_t>(node) < model::NodeVaried.size() &&
            s < model::NodeVaried.columns()) {
            const model::NodeVariedType& held = model::NodeVaried[static_cast<std::size_t>(node)][s];
            if (held.Vwat > 0 && held.Zwater > w.h0_Dw) w.h0_Dw = held.Zwater;
        }
    }

    // Restrictions and the profile.
    mark(PipePart::Profile);
    if (gravityOrChamber) {
        const auto [weirLo, weirHi] = entriesOf(lists.weirs, p);
        const auto [m1Lo, m1Hi] = entriesOf(lists.mode1, p);
        for (std::size_t s = s0; s < s1; ++s) {
            WaterHydraulicsType& w = water[s];
            for (auto it = weirLo; it != weirHi; ++it) {
                const model::RestrictedType& entry = model::RestrictionListMode2[it->second];
                w.h0_Dw = pipe.DwZ + entryLevel(entry.delta_h0_dw, s, 0.0);
            }
            if (lists.withRestrictions) {
                for (auto it = m1Lo; it != m1Hi; ++it) {
                    const model::RestrictedType& entry = model::RestrictionListMode1[it->second];
                    w.h0_Dw = entryLevel(entry.h0_dwOriginal, s, w.h0_Dw) + entryLevel(entry.delta_h0_dw, s, 0.0);
                }
            }
            w.h0_Up = profile(p, s);
            if (chamber) w.h0_Up = w.h0_Dw;
            if (lists.withRestrictions && lists.upstreamOfRestriction[p])
                w.RestrictionAffected = w.VolWater > 1.05 * w.VwaterUnrestricted;
            flow[s].AirBlock = w.Qw > 0 && segmentBlocksAir(work);
        }
    }
}

// Switches the critical-depth memo of `work` on for a pass of T steps, and
// off (and forgotten) when it ends, however it ends.
class CriticalDepthMemoScope {
public:
    CriticalDepthMemoScope(HydraulicsWork& work, std::size_t T) : m_memo(work.criticalDepthMemo) {
        m_memo.known.assign(T, 0);
        m_memo.Qw.assign(T, 0.0);
        m_memo.depth.assign(T, 0.0);
        m_memo.active = true;
    }
    ~CriticalDepthMemoScope() {
        m_memo.active = false;
        std::fill(m_memo.known.begin(), m_memo.known.end(), 0);
    }
    CriticalDepthMemoScope(const CriticalDepthMemoScope&) = delete;
    CriticalDepthMemoScope& operator=(const CriticalDepthMemoScope&) = delete;

private:
    HydraulicsWork::CriticalDepthMemo& m_memo;
};

// One worker of the pass over steps: a work of its own (profile, clock,
// memo, governing pipes), the warnings of its steps tagged with where the
// pass on one thread would have given them, and the last pipe's profile.
struct StepWorker {
    HydraulicsWork work;
    std::vector<model::BWhydraulicType> segments;
    std::uint32_t segmentCount = 0;
};

struct TaggedWarning {
    std::size_t pipeRank; // position in the pass (0 the first pipe)
    int part;
    std::size_t step;
    RunWarningBuffer::Entry entry;
};

// What the last pipe of the pass left in the work of one step.
struct LastPipeProfile {
    bool computed = false;
    std::vector<model::BWhydraulicType> segments;
    std::uint32_t segmentCount = 0;
    bool noGasSpace = false;
    double lastDistanceStep = 0;
};

// The pass with its steps side by side (work.sideBySide, at least two steps).
void backwaterOverSteps(HydraulicsWork& work, const PassLists& lists, std::size_t ordered) {
    const std::size_t T = stepCount();
    std::vector<std::vector<TaggedWarning>> tagged(T);
    std::vector<std::exception_ptr> failures(T);
    std::vector<std::pair<std::size_t, int>> failedAt(T); // the pipe and part a failing step ended in
    std::vector<LastPipeProfile> last(T);
    std::vector<std::uint64_t> profiles(T, 0);
    work.sideBySide(T, nullptr, [&](std::size_t s, std::uint32_t) {
        // A work per step: steps are few, and a step's work is small.
        StepWorker worker;
        HydraulicsWork& w = worker.work;
        w.CalculatingHydraulics = work.CalculatingHydraulics;
        w.FindHydJumps = work.FindHydJumps;
        w.keptProfiles = work.keptProfiles;
        w.passClock = true;
        w.ownSegments = &worker.segments;
        w.ownSegmentCount = &worker.segmentCount;
        const CriticalDepthMemoScope memo(w, T);
        RunWarningBuffer buffer;
        std::size_t rank = 0;
        int part = 0;
        const auto flush = [&] {
            for (RunWarningBuffer::Entry& e : buffer.entries) tagged[s].push_back({rank, part, s, std::move(e)});
            buffer.entries.clear();
        };
        const std::function<void(PipePart)> partStarts = [&](PipePart which) {
            flush();
            part = static_cast<int>(which);
        };
        const RunWarningRedirect redirect(buffer);
        try {
            for (std::size_t i = ordered; i-- > 0;) {
                rank = ordered - 1 - i;
                const std::uint64_t before = w.profilesComputed;
                backwaterPipe(w, lists, model::CalcOrder[i], s, s + 1, &partStarts);
                flush();
                if (i == 0 && w.profilesComputed > before) {
                    last[s].computed = true;
                    last[s].segments = worker.segments;
                    last[s].segmentCount = worker.segmentCount;
                    last[s].noGasSpace = w.BWnoGasSpace;
                    last[s].lastDistanceStep = w.lastDistanceStep;
                }
            }
        } catch (...) {
            flush();
            failures[s] = std::current_exception();
            failedAt[s] = {rank, part};
        }
        profiles[s] = w.profilesComputed;
    });

    // The warnings as the pass on one thread gives them: pipe by pipe, part
    // by part, step by step, each in its own order.
    std::vector<TaggedWarning> all;
    std::size_t count = 0;
    for (const auto& t : tagged) count += t.size();
    all.reserve(count);
    for (auto& t : tagged)
        for (TaggedWarning& e : t) all.push_back(std::move(e));
    const auto key = [](const TaggedWarning& e) { return std::make_tuple(e.pipeRank, e.part, e.step); };
    std::stable_sort(all.begin(), all.end(),
                     [&](const TaggedWarning& a, const TaggedWarning& b) { return key(a) < key(b); });
    // A step that failed: the pass on one thread ends at the first failure
    // in its order, with the warnings given until then.
    std::optional<std::tuple<std::size_t, int, std::size_t>> failure;
    std::size_t failedStep = T;
    for (std::size_t s = 0; s < T; ++s)
        if (failures[s]) {
            const auto at = std::make_tuple(failedAt[s].first, failedAt[s].second, s);
            if (!failure || at < *failure) {
                failure = at;
                failedStep = s;
            }
        }
    RunWarningBuffer merged;
    merged.entries.reserve(all.size());
    for (TaggedWarning& e : all)
        if (!failure || key(e) <= *failure) merged.entries.push_back(std::move(e.entry));
    merged.replay();
    for (const std::uint64_t n : profiles) work.profilesComputed += n;
    if (failure) std::rethrow_exception(failures[failedStep]);

    // The work ends with the last pipe's last profile, as on one thread (its
    // profile emptied when it computed none).
    work.BWsegments().clear();
    work.BWsegmentCount() = 0;
    for (std::size_t s = T; s-- > 0;)
        if (last[s].computed) {
            work.BWsegments() = std::move(last[s].segments);
            work.BWsegmentCount() = last[s].segmentCount;
            work.BWnoGasSpace = last[s].noGasSpace;
            work.lastDistanceStep = last[s].lastDistanceStep;
            break;
        }
}

} // namespace

void CalculateBackwater(HydraulicsWork& work, bool withRestrictions) {
    requireNetworkArrays();
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    auto& record = model::ProjectSetupRecord;
    const double savedStepTime = record.CurrentTime;
    const std::size_t ordered = orderedSlotCount(std::span<const std::uint32_t>(model::CalcOrder), P);
    const PassLists lists = passLists(withRestrictions, P);

    // (A pass that searches for hydraulic jumps, which the driver never
    // asks for, stays on one thread: a chamber's jump search writes every
    // step of the chamber, and the jumps found go to the work's list.)
    if (work.sideBySide && T >= 2 && ordered > 0 && !work.FindHydJumps) {
        backwaterOverSteps(work, lists, ordered);
        record.CurrentTime = savedStepTime;
        if (work.progress != nullptr) work.progress->processPendingEvents();
        return;
    }

    // The critical depth found for a pipe step serves its profile too.
    const CriticalDepthMemoScope memo(work, T);
    for (std::size_t i = ordered; i-- > 0;) {
        backwaterPipe(work, lists, model::CalcOrder[i], 0, T, nullptr);
        showPassProgress(work, i, P);
    }
    record.CurrentTime = savedStepTime;
}

} // namespace corvane::engine
