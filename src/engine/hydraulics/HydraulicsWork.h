#pragma once
// The working state of the hydraulics during a run: the values the one-pipe
// hydraulics, the backwater profile and the network passes set and read
// between calls. It is one member of the run context, so a run holds all of
// its working state in one object.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/hydraulics/NodePipeIndex.h"
#include "model/RunRecords.h"

namespace corvane::engine {

class KeptProfiles;

// Runs item(k, worker) for every k below n, side by side on up to as many
// workers as it was made for (worker numbers below that count, one thread at
// a time per number), and returns when all have run. With `waitsFor`, item k
// runs only after every item of waitsFor[k] (earlier items, ascending) has
// ended, and all it wrote is seen by item k; without, the items wait for
// none. The items catch what they throw.
using SideBySide = std::function<void(std::size_t n, const std::vector<std::vector<std::uint32_t>>* waitsFor,
                                      const std::function<void(std::size_t, std::uint32_t)>& item)>;

// What the network passes of the hydraulics (the hydraulic pass, the
// backwater pass) show while they run: the main window's progress bar and
// elapsed-time label of a single run, and the point after every pipe where
// pending window messages run. The run driver hands them its engine host; a
// pass without one shows nothing.
class PassProgress {
public:
    virtual ~PassProgress() = default;
    // ProgressBar1: its maximum and its position.
    virtual int progressMaximum() const = 0;
    virtual void setProgressPosition(int position) = 0;
    // TimePassedLabel.
    virtual void setElapsedText(const std::string& text) = 0;
    // Seconds since the run command started the run (RunStartTime).
    virtual double secondsSinceRunStart() const = 0;
    // Lets pending window messages run.
    virtual void processPendingEvents() = 0;
};

struct HydraulicsWork {
    // Set by the run driver while it computes the hydraulics (the hydraulic,
    // backwater and restriction passes and the air flows). A backwater profile
    // computed then writes the pipe's backwater results into the hydraulics
    // records; one computed outside it computes the reaeration of every
    // segment instead.
    bool CalculatingHydraulics = false;
    // Set by the run driver around the one profile per pipe and step of the
    // process pass that searches for hydraulic jumps and applies their effect
    // on the reaeration.
    bool FindHydJumps = false;
    // Set by every backwater profile with water: some segment of it has no gas
    // area.
    bool BWnoGasSpace = false;
    // The hydraulic jumps found: pipe index, X, Y of the jump on the map. The
    // profiles of the jump search append; the run driver empties it when the
    // hydraulics are done.
    std::vector<std::array<double, 3>> HydJumpList;
    // The clock of the pipe step being computed (StepTime), s, when the
    // process pass keeps its own (passClock): 0 at a pipe's first step and
    // advanced by the step length after each, or set per step by the backward
    // gas pass. Each worker of a pass has its own. Outside the passes
    // passClock is off and the clock is the project record's CurrentTime,
    // which the network passes of the hydraulics set.
    bool passClock = false;
    double StepTime = 0;
    // The backwater profile last computed with this work: its segments
    // (index 0 the upstream end) and how many of them are in use. By default
    // the model's own (model::BWsegments, BWsegmentCount), which the map draws
    // after a run; a worker of the process pass points these at storage of
    // its own, so that profiles computed side by side never share one.
    std::vector<model::BWhydraulicType>* ownSegments = nullptr;
    std::uint32_t* ownSegmentCount = nullptr;
    std::vector<model::BWhydraulicType>& BWsegments() const;
    std::uint32_t& BWsegmentCount() const;
    // Where the profiles of the hydraulics stage are kept for the air-flow
    // stage (KeptProfiles.h), null where they are not: set by the run driver
    // for the backwater passes and the air flows, and handed by those passes
    // to the works of their workers.
    KeptProfiles* keptProfiles = nullptr;
    // Profiles computed with this work (the pass tells by it whether a pipe
    // computed one), and kept profiles the air flows replayed instead.
    std::uint64_t profilesComputed = 0;
    std::uint64_t profilesReplayed = 0;
    // The distance step of the last march step of the last profile with water,
    // m (the jump search measures the jump length against it).
    double lastDistanceStep = 0;
    // The pipe ends at every node. Rebuilt from the network by every node air
    // balance before it is used (so it is never stale); kept here only so that
    // its storage is reused from one balance to the next.
    NodePipeIndex nodePipeIndex;

    // Where the hydraulic and backwater passes show their progress and let
    // window messages run; null shows nothing. Set by the run driver for the
    // hydraulics stage (it must outlive the calls it is set for).
    PassProgress* progress = nullptr;
    // Where the network passes run side by side: the hydraulic pass its pipes
    // over the graph of the rows they share, the backwater pass its steps
    // (the steps of one pass touch none of each other's data); empty: one
    // pipe after the other on the calling thread. Set by the run driver for
    // the hydraulics stage of a run on several threads.
    SideBySide sideBySide;

    // Working storage of the network passes, sized by each pass for itself
    // and reused by the next (never read across passes):
    // the governing downstream pipe of every step of the pipe the backwater
    // pass handles (-1 none);
    std::vector<int> governingPipe;
    // per upstream pipe of the pipe the hydraulic pass handles: whether it
    // carries water in some step (0 or 1);
    std::vector<unsigned char> upstreamCarriesWater;

    // The critical depths last computed for the steps of one pipe, kept while
    // the backwater pass runs (active), so that the profile of a pipe step does
    // not search again for the depth the pass has just found for the same
    // pipe, step and flow. The pass activates it (one entry per step) at its
    // start and clears it at its end; outside it every call searches.
    struct CriticalDepthMemo {
        bool active = false;
        std::uint32_t pipe = 0;
        std::vector<unsigned char> known;
        std::vector<double> Qw;
        std::vector<double> depth;
    };
    CriticalDepthMemo criticalDepthMemo;
};

// The clock of the pipe step being computed: work.StepTime in a pass that
// keeps its own clock, else the project record's CurrentTime.
double currentStepTime(const HydraulicsWork& work);

// Switches the pass clock of `work` on while it lives (a pass of the process
// model), and back to what it was when it ends, however it ends.
class PassClockScope {
public:
    explicit PassClockScope(HydraulicsWork& work) : m_work(work), m_was(work.passClock) { work.passClock = true; }
    ~PassClockScope() { m_work.passClock = m_was; }
    PassClockScope(const PassClockScope&) = delete;
    PassClockScope& operator=(const PassClockScope&) = delete;

private:
    HydraulicsWork& m_work;
    bool m_was;
};

} // namespace corvane::engine
