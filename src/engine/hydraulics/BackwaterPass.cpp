#include "engine/hydraulics/BackwaterPass.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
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

void CalculateBackwater(HydraulicsWork& work, bool withRestrictions) {
    requireNetworkArrays();
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    auto& record = model::ProjectSetupRecord;
    const double savedStepTime = record.CurrentTime;
    const double stepLength = record.TimeStepSec;
    const std::size_t ordered = orderedSlotCount(std::span<const std::uint32_t>(model::CalcOrder), P);

    const EntriesByPipe weirs = entriesByPipe(model::RestrictionListMode2);
    const EntriesByPipe mode1 = entriesByPipe(model::RestrictionListMode1);
    // The pipes listed upstream of some mode-1 restriction.
    std::vector<unsigned char> upstreamOfRestriction;
    if (withRestrictions) {
        upstreamOfRestriction.assign(P, 0);
        const std::size_t rows = std::min(model::RestrictionListMode1.size(), model::UpstreamPipeLists.size());
        for (std::size_t k = 0; k < rows; ++k) {
            const auto& row = model::UpstreamPipeLists[k];
            const std::size_t count =
                std::min<std::size_t>(row.size(), k < model::UpstreamPipeCounts.size() ? model::UpstreamPipeCounts[k] : 0);
            for (std::size_t m = 0; m < count; ++m)
                if (row[m] >= 0 && static_cast<std::size_t>(row[m]) < P) upstreamOfRestriction[static_cast<std::size_t>(row[m])] = 1;
        }
    }

    const auto profile = [&](std::uint32_t p, std::size_t s) {
        record.CurrentTime = static_cast<double>(s) * stepLength;
        return BackwaterProfile(work, p, static_cast<std::uint32_t>(s));
    };

    // The critical depth found for a pipe step serves its profile too.
    HydraulicsWork::CriticalDepthMemo& memo = work.criticalDepthMemo;
    memo.known.assign(T, 0);
    memo.Qw.assign(T, 0.0);
    memo.depth.assign(T, 0.0);
    memo.active = true;
    struct MemoOff {
        HydraulicsWork::CriticalDepthMemo& m;
        ~MemoOff() {
            m.active = false;
            std::fill(m.known.begin(), m.known.end(), 0);
        }
    } memoOff{memo};

    std::vector<int>& governing = work.governingPipe;
    for (std::size_t i = ordered; i-- > 0;) {
        const std::uint32_t p = model::CalcOrder[i];
        const PipeLayoutType& pipe = model::PipeLayout[p];
        const auto water = model::WaterHydraulics[p];
        const auto flow = model::PipeFlowPar[p];
        const bool gravityOrChamber = isKind(pipe, "G") || isKind(pipe, "C");
        const bool chamber = isKind(pipe, "C");
        const bool pressureMain = isKind(pipe, "P");

        work.BWsegments().clear();
        work.BWsegmentCount() = 0;

        // Outlets.
        if (pipe.IsEndPipe && !pressureMain) {
            for (std::size_t s = 0; s < T; ++s) {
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
        for (std::size_t s = 0; s < T; ++s) {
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
        governing.assign(T, -1);
        if (!pipe.IsEndPipe && gravityOrChamber) {
            const std::size_t n = std::min<std::size_t>(pipe.DwStrPipeNo, kListSlots);
            for (std::size_t m = 0; m < n; ++m) {
                const std::int32_t d = pipe.DwStrPipes[m];
                if (d < 0 || static_cast<std::size_t>(d) >= P) continue;
                const auto down = model::WaterHydraulics[static_cast<std::size_t>(d)];
                for (std::size_t s = 0; s < T; ++s) {
                    if (governing[s] == -1 ||
                        model::WaterHydraulics[static_cast<std::size_t>(governing[s])][s].h0_Up > down[s].h0_Up)
                        governing[s] = d;
                }
            }
        }

        // The downstream level from the governing pipe.
        for (std::size_t s = 0; s < T; ++s) {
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
        if (gravityOrChamber) {
            const auto [weirLo, weirHi] = entriesOf(weirs, p);
            const auto [m1Lo, m1Hi] = entriesOf(mode1, p);
            for (std::size_t s = 0; s < T; ++s) {
                WaterHydraulicsType& w = water[s];
                for (auto it = weirLo; it != weirHi; ++it) {
                    const model::RestrictedType& entry = model::RestrictionListMode2[it->second];
                    w.h0_Dw = pipe.DwZ + entryLevel(entry.delta_h0_dw, s, 0.0);
                }
                if (withRestrictions) {
                    for (auto it = m1Lo; it != m1Hi; ++it) {
                        const model::RestrictedType& entry = model::RestrictionListMode1[it->second];
                        w.h0_Dw = entryLevel(entry.h0_dwOriginal, s, w.h0_Dw) + entryLevel(entry.delta_h0_dw, s, 0.0);
                    }
                }
                w.h0_Up = profile(p, s);
                if (chamber) w.h0_Up = w.h0_Dw;
                if (withRestrictions && upstreamOfRestriction[p])
                    w.RestrictionAffected = w.VolWater > 1.05 * w.VwaterUnrestricted;
                flow[s].AirBlock = w.Qw > 0 && segmentBlocksAir(work);
            }
        }

        showPassProgress(work, i, P);
    }
    record.CurrentTime = savedStepTime;
}

} // namespace corvane::engine
