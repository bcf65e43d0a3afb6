#include "engine/quality/PassPipes.h"

#include <algorithm>
#include <utility>

#include "model/Globals.h"

namespace corvane::engine {

PassPipes::PassPipes(std::vector<PipeRows> writes, const RunContext& run, GraphLimit& limit)
    : m_pipes(writes.size()), m_limit(limit) {
    m_limit.bytes.assign(writes.size(), 0);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        const PipeRows& rows = writes[k];
        if (!rows.pipes.empty() || !rows.upstream.empty() || !rows.nodes.empty())
            m_limit.bytes[k] = SavedRows::bytesNeeded(rows, run);
        m_pipes[k].writes = std::move(writes[k]);
    }
    m_limit.settled = [this](std::size_t k) { settle(k); };
}

void PassPipes::save(std::size_t k, const RunContext& run) {
    Pipe& pipe = m_pipes[k];
    pipe.before.take(pipe.writes, run);
    // What the save really holds replaces the estimate it was admitted with.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_limit.bytes[k] = pipe.before.bytes();
    m_saved += m_limit.bytes[k];
    m_savedPeak = std::max(m_savedPeak, m_saved);
}

void PassPipes::record(std::size_t k, GraphWorker& worker, std::uint64_t profilesBefore) {
    Pipe& pipe = m_pipes[k];
    HydraulicsWork& h = worker.context.hydraulics;
    pipe.ran = true;
    pipe.stepTime = h.StepTime;
    pipe.jumps.swap(h.HydJumpList);
    h.HydJumpList.clear();
    if (h.profilesComputed != profilesBefore) {
        pipe.profiled = true;
        {
            // A spare buffer keeps the copies from churning the allocator.
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spareProfiles.empty()) {
                pipe.profile.swap(m_spareProfiles.back());
                m_spareProfiles.pop_back();
            }
        }
        pipe.profile.assign(worker.segments.begin(), worker.segments.end());
        pipe.profileCount = worker.segmentCount;
    }
}

void PassPipes::settle(std::size_t k) {
    Pipe& pipe = m_pipes[k];
    pipe.before.release();
    pipe.writes = PipeRows{};
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_saved -= m_limit.bytes[k];
    if (pipe.profiled) {
        m_profile.swap(pipe.profile);
        m_profileCount = pipe.profileCount;
        m_anyProfile = true;
        m_spareProfiles.push_back(std::move(pipe.profile));
        pipe.profile = {};
    }
}

bool PassPipes::finish(RunContext& run, std::size_t failedAt, std::uint32_t& resumeAt) {
    const std::size_t n = m_pipes.size();
    const bool failed = failedAt < n;
    if (failed) {
        for (std::size_t k = n; k-- > failedAt;)
            if (m_pipes[k].ran) m_pipes[k].before.putBack(run);
        resumeAt = static_cast<std::uint32_t>(failedAt);
    }
    for (std::size_t k = 0; k < std::min(failedAt, n); ++k) {
        Pipe& pipe = m_pipes[k];
        if (!pipe.ran) continue;
        pipe.warnings.replay();
        run.hydraulics.HydJumpList.insert(run.hydraulics.HydJumpList.end(), pipe.jumps.begin(), pipe.jumps.end());
        model::ProjectSetupRecord.CurrentTime = pipe.stepTime;
        run.hydraulics.StepTime = pipe.stepTime;
    }
    if (m_anyProfile) {
        run.hydraulics.BWsegments() = std::move(m_profile);
        run.hydraulics.BWsegmentCount() = m_profileCount;
    }
    return !failed;
}

} // namespace corvane::engine
