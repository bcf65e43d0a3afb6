#pragma once
// The bounds of the iterations of the water hydraulics and what happens when
// one is reached. Every converging case settles far below its bound, so the
// bounds change no result that converges; an iteration that reaches its bound
// keeps its last iterate and the run gets a warning naming the pipe and step.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/hydraulics/Sections.h"

namespace corvane::engine {

// Passes of a normal-depth iteration (velocity fixed point).
inline constexpr int kMaxNormalDepthPasses = 1000;
// The sediment-table routine ends after this pass with the mean of its last two
// velocities.
inline constexpr int kSedimentNormalDepthPasses = 101;
// Steps of one friction-factor iteration.
inline constexpr int kMaxFrictionSteps = 1000;
// Steps of the wetted-angle iteration of the circle within one pass.
inline constexpr int kMaxAngleSteps = 100000;
// Trials of the depth-step choice of the backwater profile (each shrinks the
// step by a quarter).
inline constexpr int kMaxDepthStepTrials = 200;
// Steps of the critical-depth search.
inline constexpr int kMaxCriticalDepthSteps = 1000;
// Steps of the weir-head search (the relative step halves at every crossing of
// the flow, so a converging search ends within a few dozen steps).
inline constexpr int kMaxWeirHeadSteps = 1000;
// Passes of the restriction iteration (each a backwater pass over the whole
// network); the last water levels are kept when it is reached.
inline constexpr int kMaxRestrictionPasses = 500;
// Trials of the depth step of a march step cut to about one reach (each
// scales the step by the reach over the length the last one travelled, which
// settles in one or two trials).
inline constexpr int kMaxCutStepTrials = 60;
// Steps of the backwater march: at least this many, and at least
// kMarchStepsPerSegment per segment of the pipe.
inline constexpr std::size_t kMinMarchSteps = 100000;
inline constexpr std::size_t kMarchStepsPerSegment = 100;

// The warning of an iteration that reached its bound, e.g. "The normal depth of
// the pipe P1 in time step 3 reached its limit of 1000 iterations; the last
// value is used." Time steps are counted from 1.
std::string iterationBoundWarning(std::uint32_t pipe, std::uint32_t step, std::string_view what, std::size_t bound);

// Appends a line to the run's warnings unless the same line is there already
// (the passes of a run compute a pipe and step several times).
void addRunWarning(std::string line);

// Appends a line to the run's warnings as it is, even when the same line is
// there already.
void appendRunWarning(std::string line);

// The warnings of one pipe of a process pass that computes pipes side by
// side: kept in the order the pipe gave them and entered into the run's
// warnings afterwards, pipe by pipe in calculation order, so that the list
// and what its de-duplication keeps come out as in a pass that computes one
// pipe after the other.
struct RunWarningBuffer {
    struct Entry {
        std::string line;
        bool deduplicated = true; // addRunWarning, else appendRunWarning
    };
    std::vector<Entry> entries;

    // Enters the lines into the run's warnings in their order and empties the buffer.
    void replay();
};

// While it lives, addRunWarning and appendRunWarning on the calling thread
// put their lines into `buffer` instead of the run's warnings.
class RunWarningRedirect {
public:
    explicit RunWarningRedirect(RunWarningBuffer& buffer);
    ~RunWarningRedirect();
    RunWarningRedirect(const RunWarningRedirect&) = delete;
    RunWarningRedirect& operator=(const RunWarningRedirect&) = delete;

private:
    RunWarningBuffer* m_previous;
};

// While it lives, the lines the calling thread enters into the run's warnings
// (addRunWarning and appendRunWarning, the replays of buffers included) are
// also kept in `record`, each with the way it was entered, so that replaying
// the record later enters them again as they were entered now. The
// hydraulics stage keeps its warnings so, for a run that reads its hydraulics
// from the cache to give them in the same place.
// A line entered once (addRunWarning) that the record holds already is not
// kept again: replayed, it would change nothing.
class RunWarningRecording {
public:
    explicit RunWarningRecording(RunWarningBuffer& record);
    ~RunWarningRecording();
    RunWarningRecording(const RunWarningRecording&) = delete;
    RunWarningRecording& operator=(const RunWarningRecording&) = delete;

    void keep(const std::string& line, bool deduplicated);

private:
    RunWarningBuffer& m_record;
    std::unordered_set<std::string> m_kept; // every line of the record
    RunWarningRecording* m_previous;
};

// Appends the warning of a pipe whose section is not the one its shape and
// sediment name (once per pipe): "The cross-section table of the pipe P1 is
// missing; the pipe is computed as a circle of its diameter." or "The sediment
// cross-section table of the pipe P1 is missing; the pipe is computed without
// its sediment." Nothing for SectionFallback::None.
void warnSectionFallback(std::uint32_t pipe, SectionFallback fallback);

// The name of a pipe for a message (UTF-8), or "number N" for an index
// outside the network.
std::string pipeNameForMessage(std::uint32_t pipe);

} // namespace corvane::engine
