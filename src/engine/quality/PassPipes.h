#pragma once
// The pipes of a pass over the pipe graph on several threads (the process
// pass, the backward gas pass): what each pipe left outside its rows, kept
// per pipe and entered after the pass in the pass's order; the save of the
// rows it may write (PassRowSaves.h), taken before it runs and dropped once it
// is settled; and, when a pipe failed, the pipes from it on put back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/quality/ParallelPass.h"
#include "engine/quality/PassRowSaves.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

class PassPipes {
public:
    // One entry a position of the pass, writes[k] the rows position k may
    // write; sets the bytes and the settling of `limit`, whose budget the
    // caller sets.
    PassPipes(std::vector<PipeRows> writes, const RunContext& run, GraphLimit& limit);

    // Before position k runs: saves the rows it may write, as `run` and the
    // model arrays hold them now.
    void save(std::size_t k, const RunContext& run);
    // The warnings of position k, to be collected while it runs.
    RunWarningBuffer& warnings(std::size_t k) { return m_pipes[k].warnings; }
    // After position k ran in `worker`'s context (`computed`: without
    // failing): its step clock, its hydraulic jumps, the profile it computed
    // last (when it computed one since profilesComputed was `profilesBefore`).
    // Only the profile of the last settled position that computed one is
    // used, so a profile is kept only while it may become that: a profile of
    // position k goes as soon as a later position with a profile has run and
    // so has every position between them (a pass that fails can then fail
    // only after that later one, whose profile takes its place).
    void record(std::size_t k, GraphWorker& worker, std::uint64_t profilesBefore, bool computed);
    // Position k had nothing to do (and so has run without failing).
    void ranWithoutWork(std::size_t k);

    // After the graph ended at `failedAt` (its size: every position ran).
    // When a position failed, every position from it on that ran is put back
    // from its save, latest first (two pipes that wrote the same rows are
    // related and ran in order), and `resumeAt` is the failing position.
    // Then the leftovers of the positions before it (of all of them when none
    // failed) are entered in order: warnings, hydraulic jumps, the step clock
    // (the run's and the project record's CurrentTime), and model::BWsegments
    // takes the profile of the last of them that computed one. Returns true
    // when no position failed.
    bool finish(RunContext& run, std::size_t failedAt, std::uint32_t& resumeAt);

    // The most the saves held at once, bytes.
    std::uint64_t savedPeak() const { return m_savedPeak; }

private:
    struct Pipe {
        bool ran = false;
        double stepTime = 0;
        RunWarningBuffer warnings;
        std::vector<std::array<double, 3>> jumps;
        PipeRows writes;
        SavedRows before;
        bool profiled = false;
        std::vector<model::BWhydraulicType> profile;
        std::uint32_t profileCount = 0;
    };

    // Position k can no longer be undone: its save goes, and its profile
    // becomes the latest the pass has settled.
    void settle(std::size_t k);

    // The positions not yet run in [first, end) (m_mutex held).
    std::size_t notRun(std::size_t first, std::size_t end) const;
    // Position k has run without failing (m_mutex held).
    void markRun(std::size_t k);
    // Drops the kept profile of position k (m_mutex held).
    void dropProfile(std::size_t k);
    // Position k has run: drops the kept profile before it that a later one
    // now supersedes (m_mutex held).
    void closeGap(std::size_t k);

    std::vector<Pipe> m_pipes;
    GraphLimit& m_limit;
    std::mutex m_mutex; // the count of saved bytes and the spare profiles
    std::uint64_t m_saved = 0;
    std::uint64_t m_savedPeak = 0;
    bool m_anyProfile = false;
    std::vector<model::BWhydraulicType> m_profile;
    std::uint32_t m_profileCount = 0;
    std::vector<std::vector<model::BWhydraulicType>> m_spareProfiles;
    // The positions not yet run, counted in a Fenwick tree (index k + 1).
    std::vector<std::uint32_t> m_notRunTree;
    // The unsettled positions whose profiles are kept, ascending.
    std::set<std::size_t> m_keptProfiles;
    // The most profiles kept at once.
    std::size_t m_keptPeak = 0;

public:
    std::size_t keptProfilesPeak() const { return m_keptPeak; }
};

} // namespace corvane::engine
