#pragma once
// The rows one pipe of the process pass may write (PipeRows), as they stood
// before the pipe ran. When a pipe fails, the pipes after it in calculation
// order that other workers have already computed are put back from their
// saves, latest first, so that the model arrays stand as a pass on one thread
// leaves them. A save is dropped as soon as every pipe up to its own has run
// (nothing can then undo it), so that only the pipes a pass holds unsettled
// at a time cost memory.
//
// Most of what a save holds is zero before the pass has reached the pipe (the
// outlet and inlet states, most of a node's varied values), so a save keeps
// only the 8-byte words that are not, with a bit per word saying which.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunContext.h"
#include "model/RunRecords.h"

namespace corvane::engine {

class SavedRows {
public:
    // The bytes a save of `rows` takes at the most.
    static std::uint64_t bytesNeeded(const PipeRows& rows, const RunContext& run);

    // Copies the rows as the model arrays and the run's assigned-air marks
    // hold them now.
    void take(const PipeRows& rows, const RunContext& run);
    // Puts them back; the save stays as it is.
    void putBack(RunContext& run) const;
    // Drops the copy and frees its memory.
    void release();
    // The bytes the save holds.
    std::uint64_t bytes() const;

private:
    // Appends `bytes` bytes from `from`.
    void pack(const void* from, std::size_t bytes);
    // Writes the next `bytes` bytes packed to `to`.
    struct Cursor {
        std::size_t word = 0;  // words of the data so far
        std::size_t value = 0; // of them, not zero
    };
    void unpack(void* to, std::size_t bytes, Cursor& at) const;

    PipeRows m_rows;
    bool m_taken = false;
    std::vector<std::uint64_t> m_present; // a bit per word of the data: not zero
    std::vector<std::uint64_t> m_values;  // the words that are not zero, in order
    std::size_t m_words = 0;
    std::vector<std::vector<model::GasWaterVar>> m_profiles; // the profile points of `pipes`
};

} // namespace corvane::engine
