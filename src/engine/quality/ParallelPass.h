#pragma once
// The process pass on several threads: the ordered pipes computed over their
// dependency graph (PipeGraph.h), each worker in a context of its own, with
// the results of the pass one after the other.
//
// What makes the two the same, byte for byte:
//  - every pipe starts from the same scratch (PipeScratch), in its worker's
//    copy of the run context, and reads and writes other pipes' rows only
//    after the pipes it shares them with have finished (the graph);
//  - the state a pipe leaves outside its rows is kept per pipe and entered
//    afterwards in calculation order: its run warnings (so that the
//    de-duplication keeps the same lines), its hydraulic jumps, its step clock
//    (the project record's CurrentTime takes the last pipe's), and the
//    backwater profile it computed last (model::BWsegments ends holding the
//    profile of the last pipe in calculation order that computed one), and
//    the working values it left in its context (the run's context goes on
//    into the backward gas pass with those of the last pipe);
//  - the host (progress bar, elapsed time, pending window messages, Abort) is
//    called from the calling thread only, which polls the workers while they
//    compute; an Abort there stops the workers before their next pipe;
//  - a pipe that fails: pipes after it in calculation order may already have
//    run on other workers. Before a pipe runs, the rows it may write are
//    saved (PassRowSaves.h); on a failure every pipe from the failing one on
//    that has run is put back from its save, and the caller computes the
//    pass on from the failing pipe one pipe after the other, which ends there
//    with its termination message exactly as a serial run does. A save is
//    dropped once every pipe up to its own has run, and a pipe far ahead of
//    the lowest one still running waits while the saves held would exceed
//    their budget, so that the pass adds a bounded amount of memory to the
//    run (a context and 28 MB of saves per worker). A save that finds no
//    memory stops the pass at its pipe before the pipe has run, and the
//    caller goes on from there one pipe after the other in the same way;
//  - the workers' contexts and the saves are counted against the memory the
//    system has free: when they do not fit, the pass does not start and the
//    caller computes it one pipe after the other, so that more threads never
//    make a run fail for memory that one thread would not have needed.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/quality/EngineHost.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/PipeScratch.h"
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Computes the whole of one pipe of the process pass in the context it was
// made for; stepsDone counts the pipe steps computed.
class PipeComputer {
public:
    virtual ~PipeComputer() = default;
    virtual void computePipe(std::uint32_t pipe, std::uint64_t& stepsDone) = 0;
};

using PipeComputerFactory = std::function<std::unique_ptr<PipeComputer>(RunContext&)>;

enum class ParallelPassOutcome {
    Completed, // every ordered pipe computed
    Aborted,   // Abort stopped it: the pipes computed are as the graph allowed
    Failed,    // a pipe failed: the arrays stand as a pass on one thread found them at that pipe
    NotStarted, // the workers' contexts do not fit in memory: nothing done
};

// A worker of a pass over the pipe graph: its own copy of the run context,
// whose backwater profile points at storage of its own, whose hydraulic jumps
// and assigned-air marks start empty (the marks are the run's own, shared:
// each mark is a byte of its own pipe and step) and which calls no host.
struct GraphWorker {
    // Held while a pipe computes in the worker's context: a worker number
    // belongs to one thread at a time, and the lock makes the hand-over from
    // one thread to the next an ordered one.
    std::mutex busy;
    RunContext context;
    std::vector<model::BWhydraulicType> segments;
    std::uint32_t segmentCount = 0;
    // The working values (and backward cells) the latest pipe, in the pass's
    // order, that ran on this worker left in its context, and its position.
    std::size_t scratchPosition = SIZE_MAX;
    PipeScratch scratch;
    BackwardGasWork cells;

    explicit GraphWorker(RunContext& run);
    virtual ~GraphWorker() = default;
    // After position k ran here: keeps its working values when it is the
    // latest so far.
    void keepScratch(std::size_t k);
};

// Puts into `run` the working values the last pipe of a pass left in its
// worker's context, as a pass on one thread leaves them.
template <class Worker>
void restoreLastScratch(RunContext& run, const std::vector<std::unique_ptr<Worker>>& workers) {
    const GraphWorker* last = nullptr;
    for (const auto& w : workers)
        if (w->scratchPosition != SIZE_MAX && (last == nullptr || w->scratchPosition > last->scratchPosition))
            last = w.get();
    if (last == nullptr) return;
    last->scratch.restore(run);
    run.backwardGas.BackwardGasCells = last->cells.BackwardGasCells;
    run.backwardGas.cellCount = last->cells.cellCount;
}

// The bytes the saves of a pass on `threads` workers may hold at once (28 MB
// a worker, at most a quarter of the free memory, or the run's
// savedBytesBudget), or 0 when the workers' contexts (`workerSize` bytes and
// a backwater profile each) do not fit in a quarter of the free memory.
std::uint64_t savesBudget(const RunContext& run, std::uint32_t threads, std::uint64_t workerSize);

// Runs `work` over `graph` on `threads` workers (runPipeGraph, with `limit`
// when not null) on a thread of its own. The calling thread meanwhile keeps the window live every 40 ms:
// `poll` (the progress bar), the host's pending events, and Abort, which sets
// `stop` for the workers to see before their next pipe. Returns what
// runPipeGraph returns.
std::size_t runGraphKeepingHostLive(const PipeGraph& graph, std::uint32_t threads,
                                    const std::function<bool(std::size_t, std::uint32_t)>& work, EngineHost& host,
                                    std::atomic<bool>& stop, GraphLimit* limit, const std::function<void()>& poll);

// The process pass of the ordered pipes on `threads` workers (at least 2).
// `run` is the run context after the preparation (stage 4), with its pass
// clock on; every pipe starts from `start`. `showProgress` moves the progress
// bar (a single run). After Failed, `resumeAt` is the position of the failing
// pipe in calculation order, where the pass goes on one pipe after the other;
// else 0.
ParallelPassOutcome runParallelProcessPass(RunContext& run, const PipeScratch& start, std::uint32_t threads,
                                           EngineHost& host, bool showProgress, const PipeComputerFactory& make,
                                           std::uint32_t& resumeAt);

} // namespace corvane::engine
