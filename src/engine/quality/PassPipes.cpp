/*
 * Keeps per-position state for a pass over the pipe graph: row saves, warnings, jumps, step clock
 * and possibly a kept backwater profile. A Fenwick tree counts the positions not yet run. This
 * lets a kept profile be dropped as soon as a later kept profile has every position between them
 * run. Saved bytes are counted under a mutex against GraphLimit, whose settled callback releases a
 * position's save and moves its profile into the pass's result. finish puts back the rows of every
 * position from a failure on, and replays the earlier positions' warnings, jumps and clocks in
 * order.
 */
#include "engine/quality/PassPipes.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "model/Globals.h"

namespace corvane::engine {

// The tree has one more node than positions; node 0 is unused.
PassPipes::PassPipes(std::vector<PipeRows> writes, const RunContext& run, GraphLimit& limit)
    : m_pipes(writes.size()), m_limit(limit), m_notRunTree(writes.size() + 1, 0) {
    // Every position counts as not run: each node of the tree covers
    // (i - lowbit(i), i].
    for (std::size_t i = 1; i < m_notRunTree.size(); ++i) m_notRunTree[i] = static_cast<std::uint32_t>(i & (~i + 1));
    m_limit.bytes.assign(writes.size(), 0);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const PipeRows& rows = writes[k];
        // Positions with no rows keep an estimate of 0 bytes.
        if (!rows.pipes.empty() || !rows.upstream.empty() || !rows.nodes.empty())
            m_limit.bytes[k] = SavedRows::bytesNeeded(rows, run);
        m_pipes[k].writes = std::move(writes[k]);
    }
    // The callback captures this, so the PassPipes must stay in place while the limit is in use.
    m_limit.settled = [this](std::size_t k) { settle(k); };
}

void PassPipes::save(std::size_t k, const RunContext& run) {
    Pipe& pipe = m_pipes[k];
    // take runs outside the mutex because it touches only this position's Pipe.
    pipe.before.take(pipe.writes, run);
    // What the save really holds replaces the estimate it was admitted with.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_limit.bytes[k] = pipe.before.bytes();
    // m_saved rises here and falls in settle, and m_savedPeak keeps its highest value.
    m_saved += m_limit.bytes[k];
    m_savedPeak = std::max(m_savedPeak, m_saved);
}

std::size_t PassPipes::notRun(std::size_t first, std::size_t end) const {
    const auto prefix = [&](std::size_t n) {
        std::size_t sum = 0;
        // Walks down by lowest set bit: n = 6 adds node 6 (positions 4..5) and node 4 (positions
        // 0..3).
        for (std::size_t i = n; i > 0; i -= i & (~i + 1)) sum += m_notRunTree[i];
        return sum;
    };
    // Counts the not-run positions in [first, end); an empty range gives 0.
    return end <= first ? 0 : prefix(end) - prefix(first);
}

void PassPipes::markRun(std::size_t k) {
    // Position k is node k+1, and every node covering it loses one; callers hold m_mutex.
    for (std::size_t i = k + 1; i < m_notRunTree.size(); i += i & (~i + 1)) --m_notRunTree[i];
}

void PassPipes::dropProfile(std::size_t k) {
    Pipe& pipe = m_pipes[k];
    pipe.profiled = false;
    m_keptProfiles.erase(k);
    // The buffer goes to the spares so that a later kept profile can reuse its capacity.
    m_spareProfiles.push_back(std::move(pipe.profile));
    pipe.profile = {};
}

void PassPipes::record(std::size_t k, GraphWorker& worker, std::uint64_t profilesBefore, bool computed) {
    Pipe& pipe = m_pipes[k];
    HydraulicsWork& h = worker.context.hydraulics;
    pipe.ran = true;
    pipe.stepTime = h.StepTime;
    // Clearing after the swap makes the worker start its next pipe with no jumps.
    pipe.jumps.swap(h.HydJumpList);
    h.HydJumpList.clear();
    // A position that failed is never settled: its profile is never used.
    if (!computed) return;
    const bool profiled = h.profilesComputed != profilesBefore;
    const std::lock_guard<std::mutex> lock(m_mutex);
    markRun(k);
    // With kept {5}, k = 3 and position 4 run, notRun(4, 5) is 0, and the profile of 3 is not
    // kept.
    const auto next = m_keptProfiles.upper_bound(k);
    // A later kept profile with every position between run supersedes this one.
    if (profiled && !(next != m_keptProfiles.end() && notRun(k + 1, *next) == 0)) {
        pipe.profiled = true;
        // A spare buffer keeps the copies from churning the allocator.
        if (!m_spareProfiles.empty()) {
            pipe.profile.swap(m_spareProfiles.back());
            m_spareProfiles.pop_back();
        }
        pipe.profile.assign(worker.segments.begin(), worker.segments.end());
        pipe.profileCount = worker.segmentCount;
        m_keptProfiles.insert(k);
        m_keptPeak = std::max(m_keptPeak, m_keptProfiles.size());
    }
    // This position's run may complete a gap and free an earlier kept profile.
    closeGap(k);
}

void PassPipes::ranWithoutWork(std::size_t k) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    markRun(k);
    closeGap(k);
}

void PassPipes::closeGap(std::size_t k) {
    // The kept profile before position k goes when the next kept one after
    // it has every position between them run.
    const auto after = m_keptProfiles.lower_bound(k);
    if (after == m_keptProfiles.begin()) return;
    const std::size_t before = *std::prev(after);
    const auto following = m_keptProfiles.upper_bound(before);
    // With kept {2, 7} and k = 4, profile 2 is dropped once positions 3..6 have all run.
    if (following != m_keptProfiles.end() && notRun(before + 1, *following) == 0) dropProfile(before);
}

void PassPipes::settle(std::size_t k) {
    Pipe& pipe = m_pipes[k];
    pipe.before.release();
    pipe.writes = PipeRows{};
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_saved -= m_limit.bytes[k];
    // Each settled profile replaces the one held, so m_profile holds the profile of the position
    // settled last.
    if (pipe.profiled) {
        m_profile.swap(pipe.profile);
        m_profileCount = pipe.profileCount;
        m_anyProfile = true;
        m_keptProfiles.erase(k);
        m_spareProfiles.push_back(std::move(pipe.profile));
        pipe.profile = {};
    }
}

bool PassPipes::finish(RunContext& run, std::size_t failedAt, std::uint32_t& resumeAt) {
    const std::size_t n = m_pipes.size();
    const bool failed = failedAt < n;
    if (failed) {
        // Going down from the end makes the earliest save win on a shared row, so the rows end as
        // they stood before the failing position.
        for (std::size_t k = n; k-- > failedAt;)
            if (m_pipes[k].ran) m_pipes[k].before.putBack(run);
        resumeAt = static_cast<std::uint32_t>(failedAt);
    }
    // Only positions before the failure are entered, in order, so that the clock ends with the
    // last one that ran.
    for (std::size_t k = 0; k < std::min(failedAt, n); ++k) {
        Pipe& pipe = m_pipes[k];
        if (!pipe.ran) continue;
        pipe.warnings.replay();
        run.hydraulics.HydJumpList.insert(run.hydraulics.HydJumpList.end(), pipe.jumps.begin(), pipe.jumps.end());
        model::ProjectSetupRecord.CurrentTime = pipe.stepTime;
        run.hydraulics.StepTime = pipe.stepTime;
    }
    // Without any settled profile, BWsegments keeps what it held before the pass.
    if (m_anyProfile) {
        run.hydraulics.BWsegments() = std::move(m_profile);
        run.hydraulics.BWsegmentCount() = m_profileCount;
    }
    return !failed;
}

} // namespace corvane::engine
