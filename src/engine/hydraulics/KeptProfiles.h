#pragma once
// The backwater profiles of the hydraulics stage, kept from the backwater pass
// for the air-flow stage.
//
// The air flow of a pipe step with backwater needs the step's profile: the
// means of its air area, wall perimeter above the water and surface width,
// and the air area of every segment. The backwater pass has just marched that
// profile; marching it again costs the air-flow stage most of its time. So
// the backwater pass keeps, for every pipe step it profiles, what the profile
// read (its inputs), what it wrote into the pipe's records, and what the air
// flow needs of its segments. The air-flow stage replays a kept profile where
// the records still hold the inputs it was marched from, bit for bit, and
// marches it afresh where they do not (a pipe without fall, whose profile
// rewrites its own uniform flow; a profile changed since; one not kept).
//
// A profile of the hydraulics stage is a function of those inputs and of what
// stays fixed during the stage (the pipe, its section, the parameter set), so
// a replay writes exactly what a march would. Its warnings are not given
// again: the march gave them already, and the run's list holds each line
// once.
//
// What is kept costs about 240 bytes a pipe step and 8 bytes a segment; the
// keeping stops at a budget (a pipe step beyond it is marched again), and the
// whole is freed when the air flows are done, before the process pass
// allocates its arrays.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "model/RunRecords.h"

namespace corvane::engine {

struct HydraulicsWork;

// What a profile of the hydraulics stage reads of its pipe step's records.
struct ProfileInputs {
    double Qw = 0, y_n = 0, h0_Dw = 0, Vw = 0, Aw = 0, Br = 0, PeriW = 0; // WaterHydraulics
    double Ag = 0, PeriC = 0;                                              // GasHydraulics
    double dx = 0, dt = 0;                                                 // PipeFlowPar
};

// Whether a profile marched from `kept` writes what one marched from `now`
// writes: the same inputs bit for bit (a negative zero is not a zero here),
// but for the time step of the reach. That one the profile only writes, as
// the mean of its segments', where it is 0, and reads for nothing else: so
// a step that is not 0 now matches whatever was kept, and one that is 0
// matches one kept at 0.
bool sameInputs(const ProfileInputs& kept, const ProfileInputs& now);

// The inputs of the profile of (pipe, step) as its records hold them now.
ProfileInputs profileInputsOf(std::uint32_t pipe, std::uint32_t step);

// One kept profile.
struct KeptProfile {
    ProfileInputs inputs;
    // What the profile wrote into the pipe step's records.
    double ResidenceTimeW = 0, VolWater = 0, VwMean = 0, dwMean = 0, AwMean = 0, PeriWMean = 0, BrMean = 0;
    double Fr_Up = 0, Fr_Dw = 0, AgMean = 0, PeriCMean = 0;
    double dt = 0; // the reach's time step after the profile
    base::DelphiBool IsFlowingFull{}, HasSignificantBW{};
    // What it left in the work.
    bool noGasSpace = false;
    double lastDistanceStep = 0;
    // The air flow's means of the segments (each term divided by the count
    // before it is added, as the air flow takes them) and the air area of
    // every segment, from the upstream end.
    double airAgMean = 0, airPeriCMean = 0, airBrMean = 0;
    std::uint32_t segmentCount = 0;
    std::size_t firstSegment = 0; // in the block of segments
    bool kept = false;
};

class KeptProfiles {
public:
    // Room for every pipe step of `pipes` x `steps`, within `budgetBytes`
    // (slots and segments together). False, keeping nothing, where the slots
    // alone would not fit.
    bool start(std::size_t pipes, std::size_t steps, std::size_t budgetBytes);
    // Frees everything.
    void clear();

    // Keeps the profile `work` has just computed for (pipe, step) from
    // `inputs`. The profiles of one step are kept by one thread at a time
    // (the backwater pass runs its steps side by side, never a step's pipes).
    void keep(const HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step, const ProfileInputs& inputs);

    // The profile kept for (pipe, step) when the records still hold its
    // inputs; null otherwise.
    const KeptProfile* find(std::uint32_t pipe, std::uint32_t step) const;
    // The air areas of its segments.
    std::span<const double> segmentAg(const KeptProfile& kept) const;

    // Writes what the kept profile wrote into the records of (pipe, step),
    // with the outlet times of the step starting at `stepTime`, and leaves in
    // `work` what the march would leave there (its segments excepted).
    static void replay(const KeptProfile& kept, HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step,
                       double stepTime);

    // The profiles kept.
    std::size_t keptCount() const;

    // The pipe whose profiles the air-flow stage always marches: the last it
    // profiles, whose segments stay in the run's work after the stage.
    std::uint32_t marchedPipe = UINT32_MAX;

private:
    std::size_t m_pipes = 0, m_steps = 0;
    std::vector<KeptProfile> m_slots; // [step][pipe]
    // The air areas of the segments, in one block (taken and given back
    // whole, untouched where unused): each step has a range of its own,
    // filled by the one thread that profiles the step.
    std::unique_ptr<double[]> m_segments;
    std::vector<std::size_t> m_stepEnd, m_stepUsed;
};

} // namespace corvane::engine
