/*
 * Keeps the backwater profiles of the hydraulics stage in a grid of slots indexed [step][pipe],
 * with the air areas of their segments in one block where each step owns a range. start sizes the
 * grid and the ranges within the budget, and must run before keep. keep fills a slot after a
 * march. find gives the slot back only while the records still hold the same inputs, and replay
 * writes the kept results back into the records and the work. clear frees it all.
 */
#include "engine/hydraulics/KeptProfiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/HydraulicsWork.h"
#include "model/Globals.h"

namespace corvane::engine {

ProfileInputs profileInputsOf(std::uint32_t pipe, std::uint32_t step) {
    const model::WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, step);
    const model::GasHydraulicsType& g = model::GasHydraulics.at(pipe, step);
    const model::PipeFlowParType& f = model::PipeFlowPar.at(pipe, step);
    ProfileInputs in;
    in.Qw = w.Qw;
    in.y_n = w.y_n;
    in.h0_Dw = w.h0_Dw;
    in.Vw = w.Vw;
    in.Aw = w.Aw;
    in.Br = w.Br;
    in.PeriW = w.PeriW;
    in.Ag = g.Ag;
    in.PeriC = g.PeriC;
    in.dx = f.dx;
    in.dt = f.dt;
    return in;
}

bool sameInputs(const ProfileInputs& kept, const ProfileInputs& now) {
    // The assert makes sure the memcmp over the first ten doubles covers every input but dt, so
    // adding or moving a field stops the build instead of silently comparing too little.
    static_assert(sizeof(ProfileInputs) == 11 * sizeof(double) && offsetof(ProfileInputs, dt) == 10 * sizeof(double));
    // The comparison is bytewise, so -0.0 differs from 0.0, and a NaN matches a NaN with the same
    // bits.
    if (std::memcmp(&kept, &now, offsetof(ProfileInputs, dt)) != 0) return false;
    // For example, kept 0.5 and now 0.3 match; kept 0.5 and now 0 do not; kept 0 and now 0 match.
    return now.dt != 0 || kept.dt == 0;
}

bool KeptProfiles::start(std::size_t pipes, std::size_t steps, std::size_t budgetBytes) {
    clear();
    const std::size_t slots = pipes * steps;
    // slots / steps != pipes catches an overflowing product. Every false return leaves the object
    // cleared.
    if (pipes == 0 || steps == 0 || slots / steps != pipes || slots > budgetBytes / sizeof(KeptProfile)) return false;
    try {
        m_slots.resize(slots);
        // Each step a range of the size its profiles take, as far as the
        // budget goes.
        std::size_t room = (budgetBytes - slots * sizeof(KeptProfile)) / sizeof(double);
        m_stepEnd.assign(steps, 0);
        m_stepUsed.assign(steps, 0);
        std::size_t total = 0;
        for (std::size_t s = 0; s < steps; ++s) {
            std::size_t count = 0;
            for (std::size_t p = 0; p < pipes && p < model::PipeLayout.size(); ++p) {
                const double length = model::PipeLayout[p].Length;
                double dx = model::PipeFlowPar.at(p, s).dx;
                // A dx that is not positive or not finite falls back to a quarter of the pipe's
                // length, or 0 for a pipe without length.
                if (!(dx > 0) || !std::isfinite(dx)) dx = length > 0 ? length / 4 : 0.0;
                count += backwaterSegmentCount(length, dx);
            }
            // For example, if a step needs 500 segments and only 300 doubles are left, the step
            // gets 300 and every later step gets 0. Profiles beyond that are not kept.
            count = std::min(count, room);
            room -= count;
            // m_stepUsed starts at the beginning of the step's range, and keep advances it up to
            // m_stepEnd.
            m_stepUsed[s] = total;
            total += count;
            m_stepEnd[s] = total;
        }
        // At least one double is allocated, so the block exists even when no step has any room.
        m_segments.reset(new double[std::max<std::size_t>(total, 1)]);
    } catch (const std::exception&) { // memory, or a segment count beyond 32 bits
        clear();
        return false;
    }
    m_pipes = pipes;
    m_steps = steps;
    return true;
}

void KeptProfiles::clear() {
    // Swapping with an empty vector gives the capacity back, which clear() on the vector would
    // keep.
    std::vector<KeptProfile>().swap(m_slots);
    m_segments.reset();
    std::vector<std::size_t>().swap(m_stepEnd);
    std::vector<std::size_t>().swap(m_stepUsed);
    m_pipes = m_steps = 0;
    marchedPipe = UINT32_MAX;
}

void KeptProfiles::keep(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step,
                        const ProfileInputs& inputs) {
    if (pipe >= m_pipes || step >= m_steps) return;
    KeptProfile& k = m_slots[step * m_pipes + pipe];
    const bool before = k.kept;
    // The slot is cleared first, so a profile that cannot be kept leaves nothing stale for find.
    k.kept = false;
    // A step without water is never asked for (and its profile writes the
    // air's residence time, which a replay does not).
    if (!(inputs.Qw > 0)) return;
    const auto& segments = work.BWsegments();
    const std::size_t n = std::min<std::size_t>(work.BWsegmentCount(), segments.size());
    if (n == 0) return;
    // A pipe step profiled again (an outlet, a later pass) takes the place
    // of its earlier profile where that is large enough.
    std::size_t first = 0;
    // A new profile reuses the old range if it fits there. Otherwise it takes fresh room from the
    // step's range, and the old range stays unused.
    if (before && n <= k.segmentCount) {
        first = k.firstSegment;
    } else if (m_stepUsed[step] + n <= m_stepEnd[step]) {
        first = m_stepUsed[step];
        m_stepUsed[step] += n;
    } else {
        return;
    }
    for (std::size_t i = 0; i < n; ++i) m_segments[first + i] = segments[i].Ag;

    const model::WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, step);
    const model::GasHydraulicsType& g = model::GasHydraulics.at(pipe, step);
    k.inputs = inputs;
    k.ResidenceTimeW = w.ResidenceTimeW;
    k.VolWater = w.VolWater;
    k.VwMean = w.VwMean;
    k.dwMean = w.dwMean;
    k.AwMean = w.AwMean;
    k.PeriWMean = w.PeriWMean;
    k.BrMean = w.BrMean;
    k.Fr_Up = w.Fr_Up;
    k.Fr_Dw = w.Fr_Dw;
    k.IsFlowingFull = w.IsFlowingFull;
    k.HasSignificantBW = w.HasSignificantBW;
    k.AgMean = g.AgMean;
    k.PeriCMean = g.PeriCMean;
    k.dt = model::PipeFlowPar.at(pipe, step).dt;
    k.noGasSpace = work.BWnoGasSpace;
    k.lastDistanceStep = work.lastDistanceStep;
    // Each term is divided by the count before it is added, as the air flow does, so a replay
    // gives the same bits as a march.
    const auto count = static_cast<double>(n);
    double ag = 0, periC = 0, br = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ag += segments[i].Ag / count;
        periC += segments[i].PeriC / count;
        br += segments[i].Br / count;
    }
    k.airAgMean = ag;
    k.airPeriCMean = periC;
    k.airBrMean = br;
    k.segmentCount = static_cast<std::uint32_t>(n);
    k.firstSegment = first;
    k.kept = true;
}

const KeptProfile* KeptProfiles::find(std::uint32_t pipe, std::uint32_t step) const {
    // The marched pipe never gets a replay, so its segments end up in the work.
    if (pipe >= m_pipes || step >= m_steps || pipe == marchedPipe) return nullptr;
    const KeptProfile& k = m_slots[step * m_pipes + pipe];
    if (!k.kept || !sameInputs(k.inputs, profileInputsOf(pipe, step))) return nullptr;
    return &k;
}

std::span<const double> KeptProfiles::segmentAg(const KeptProfile& kept) const {
    return std::span<const double>(m_segments.get() + kept.firstSegment, kept.segmentCount);
}

std::size_t KeptProfiles::keptCount() const {
    return static_cast<std::size_t>(std::count_if(m_slots.begin(), m_slots.end(), [](const KeptProfile& k) { return k.kept; }));
}

void KeptProfiles::replay(const KeptProfile& kept, HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step,
                          double stepTime) {
    model::WaterHydraulicsType& w = model::WaterHydraulics.at(pipe, step);
    model::GasHydraulicsType& g = model::GasHydraulics.at(pipe, step);
    w.ResidenceTimeW = kept.ResidenceTimeW;
    w.VolWater = kept.VolWater;
    w.VwMean = kept.VwMean;
    w.dwMean = kept.dwMean;
    w.AwMean = kept.AwMean;
    w.PeriWMean = kept.PeriWMean;
    w.BrMean = kept.BrMean;
    w.Fr_Up = kept.Fr_Up;
    w.Fr_Dw = kept.Fr_Dw;
    w.IsFlowingFull = kept.IsFlowingFull;
    w.HasSignificantBW = kept.HasSignificantBW;
    w.HasBW = true;
    g.AgMean = kept.AgMean;
    g.PeriCMean = kept.PeriCMean;
    model::PipeFlowParType& flow = model::PipeFlowPar.at(pipe, step);
    // dt is written only where the record holds 0, the one case in which sameInputs required the
    // kept value to match.
    if (flow.dt == 0) flow.dt = kept.dt;
    model::VarParEndType& end = model::VarParEnd.at(pipe, step);
    // TimeG reads the gas residence time already in the records; it is not a kept value.
    end.TimeW = stepTime + w.ResidenceTimeW;
    end.TimeG = stepTime + g.ResidenceTimeG;
    work.BWnoGasSpace = kept.noGasSpace;
    work.lastDistanceStep = kept.lastDistanceStep;
}

} // namespace corvane::engine

