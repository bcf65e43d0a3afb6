/*
 * Derives the data the engine needs at pipe junctions: invert drops and steps between connected
 * pipes, turn angles, the downstream pipe that takes the energy loss, and the flow dividers at
 * nodes that several pipes leave. calcDropsAndAngles walks each pipe's DwStrPipes list and writes
 * results both into the pipe and into the downstream pipe's fixed lists. In those lists an entry
 * counts as free only while it is negative. findFlowDividers first renames raised gravity outlets
 * to overflow nodes, then groups the pipes again by upstream node and gives each group an equal
 * share of the flow. The capitalised wrappers take their limits from the global parameter set and
 * log into the network problem list.
 */
#include "project/DropsAndDividers.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/Cp1252.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "project/InputText.h"
#include "project/NodeTable.h"

namespace corvane::project {

namespace {

// Pipe types are compared as text: "P" is a force main and "G" is gravity; any other type is
// neither.
bool isForceMain(const model::PipeLayoutType& p) { return p.PipeType == std::string_view("P"); }
bool isGravity(const model::PipeLayoutType& p) { return p.PipeType == std::string_view("G"); }

// Only the plan length enters; the invert levels play no part.
double squaredLength(const model::PipeLayoutType& p) {
    const double dx = p.UpX - p.DwX;
    const double dy = p.UpY - p.DwY;
    return dx * dx + dy * dy;
}

// The position of the first negative entry of a 21-entry list, or -1.
template <class T>
int firstFree(const std::array<T, model::kListCapacity>& list) {
    // All kListCapacity entries are scanned rather than a count, so any negative entry is free,
    // even one that sits between used slots.
    for (std::size_t k = 0; k < model::kListCapacity; ++k)
        if (list[k] < 0) return static_cast<int>(k);
    return -1;
}

} // namespace

// Uses the law of cosines on the triangle formed by up's upstream end, the junction and down's
// downstream end. c is the cosine of the inner angle, and kPi minus its arccosine is the turn.
// Right-angle example: up runs (0,0) to (10,0) and down runs (10,0) to (10,10), so li2 = 100, lb2
// = 100, d2 = 200, c = 0 and the turn is pi/2. Straight example: down runs to (20,0), so d2 = 400,
// c = -1 and the turn is 0.
double junctionAngle(const model::PipeLayoutType& up, const model::PipeLayoutType& down) {
    const double li2 = squaredLength(up);
    const double lb2 = squaredLength(down);
    const double dx = up.UpX - down.DwX;
    const double dy = up.UpY - down.DwY;
    const double d2 = dx * dx + dy * dy;
    // -1 stands for a straight run: when a pipe has zero length, the result is kPi - acos(-1) = 0.
    double c = -1;
    if (li2 > 0 && lb2 > 0) c = (li2 + lb2 - d2) / (2 * std::sqrt(li2) * std::sqrt(lb2));
    if (std::isnan(c)) c = -1; // a coordinate that is no number gives no turn
    // Rounding can push c just past ±1, where acos would return NaN.
    c = std::clamp(c, -1.0, 1.0);
    return kPi - std::acos(c);
}

void calcDropsAndAngles(std::span<model::PipeLayoutType> pipes, double minimumDrop,
                        const model::MessageList& problems) {
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        model::PipeLayoutType& pipe = pipes[i];
        const auto self = static_cast<std::int32_t>(i);
        bool anyHandled = false;
        double lossAngle = 0;
        // The count is capped at the list size, so a larger DwStrPipeNo never reads past
        // DwStrPipes.
        const std::size_t downstreamCount = std::min<std::size_t>(pipe.DwStrPipeNo, model::kListCapacity);
        for (std::size_t k = 0; k < downstreamCount; ++k) {
            const std::int32_t b = pipe.DwStrPipes[k];
            // Entries that are negative or out of range are skipped. Force mains downstream are
            // skipped entirely, so no drop, angle or energy-loss link points into one.
            if (b < 0 || static_cast<std::size_t>(b) >= pipes.size()) continue;
            model::PipeLayoutType& down = pipes[static_cast<std::size_t>(b)];
            if (isForceMain(down)) continue;

            // d > 0 when this outlet lies above the downstream inlet. HDownDrop keeps the largest
            // d above minimumDrop, starting from the value the pipe already holds. For example,
            // with minimumDrop 0.05, drops of 0.03 to pipe 4 and 0.2 to pipe 7 give HDownDrop 0.2
            // with HDownDropToPipe 7.
            const double d = pipe.DwZ - down.UpZ;
            if (d > pipe.HDownDrop && d > minimumDrop) {
                pipe.HDownDrop = d;
                pipe.HDownDropToPipe = b;
            }
            // Each downstream pipe records the pipes that drop into it. Once all its slots are
            // used, further drops are only logged.
            if (d > minimumDrop) {
                const int slot = firstFree(down.HasUpstrDrop);
                if (slot >= 0)
                    down.HasUpstrDrop[static_cast<std::size_t>(slot)] = self;
                else
                    appendLogLine(problems, "More than " + std::to_string(model::kListCapacity) +
                                             " pipes drop into the pipe " + down.PipeName.str() + "; the drop from " +
                                             pipe.PipeName.str() + " is not listed.");
            }
            // When HUpStep starts at 0, only negative d are taken, so it ends as the largest rise
            // into a downstream pipe; for example, -0.3 wins over -0.1.
            if (d < pipe.HUpStep && d < minimumDrop) pipe.HUpStep = d;

            const double angle = junctionAngle(pipe, down);
            int slot = firstFree(down.AngelToUpstrPipe);
            if (slot < 0) {
                // The last entry takes the newest junction when all are in use.
                slot = static_cast<int>(model::kListCapacity) - 1;
                appendLogLine(problems, "More than " + std::to_string(model::kListCapacity) +
                                         " pipes join the pipe " + down.PipeName.str() +
                                         "; the last junction angle is that of " + pipe.PipeName.str() + ".");
            }
            down.HasUpstreamAngel[static_cast<std::size_t>(slot)] = self;
            down.AngelToUpstrPipe[static_cast<std::size_t>(slot)] = angle;

            // The first handled downstream pipe takes the energy loss. A later one replaces it
            // only with a strictly sharper turn, so on equal angles the earlier pipe is kept.
            if (!anyHandled || angle > lossAngle) {
                pipe.EnergyLossToPipe = b;
                lossAngle = angle;
            }
            anyHandled = true;
        }
        // A force main discharges only when at least one non-force-main downstream pipe was
        // handled.
        if (isForceMain(pipe) && anyHandled) pipe.FMdischarge = true;
    }
}

// Example: a 48-character node with "_Overflow" (9 characters) keeps its first 41 characters,
// giving exactly 50. A suffix of 50 characters or more leaves no room, and the final substr cuts
// the name to 50.
std::string overflowNodeName(std::string_view node, std::string_view suffix) {
    constexpr std::size_t kNameCapacity = 50;
    const std::size_t room = suffix.size() >= kNameCapacity ? 0 : kNameCapacity - suffix.size();
    std::string name(node.substr(0, std::min(node.size(), room)));
    name += suffix;
    return name.substr(0, kNameCapacity);
}

// Sorts the pipe indexes by folded node key, breaking ties by the decimal text of the index. It
// then cuts the sorted list into runs of equal key and keeps only runs of two or more.
std::vector<std::vector<std::int32_t>> upstreamNodeRuns(std::span<const model::PipeLayoutType> pipes) {
    std::vector<std::string> keys(pipes.size());
    std::vector<std::string> indexText(pipes.size());
    for (std::size_t p = 0; p < pipes.size(); ++p) {
        keys[p] = nodeNameKey(pipes[p].UpNodeName.view());
        indexText[p] = std::to_string(p);
    }
    std::vector<std::int32_t> order(pipes.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
        if (keys[ua] != keys[ub]) return keys[ua] < keys[ub];
        return indexText[ua] < indexText[ub];
    });

    std::vector<std::vector<std::int32_t>> runs;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        const std::string& key = keys[static_cast<std::size_t>(order[first])];
        while (last < order.size() && keys[static_cast<std::size_t>(order[last])] == key) ++last;
        if (last - first > 1) runs.emplace_back(order.begin() + static_cast<std::ptrdiff_t>(first),
                                                order.begin() + static_cast<std::ptrdiff_t>(last));
        first = last;
    }
    return runs;
}

void findFlowDividers(std::span<model::PipeLayoutType> pipes, double overflowHeight,
                      const model::MessageList& problems) {
    // Overflow pass: raised gravity pipes leave the run for a node of their own.
    for (const std::vector<std::int32_t>& run : upstreamNodeRuns(pipes)) {
        // zmin is the lowest inlet invert in the run. A gravity pipe is raised when its UpZ lies
        // more than overflowHeight above zmin.
        double zmin = INFINITY;
        for (const std::int32_t p : run) zmin = std::min(zmin, pipes[static_cast<std::size_t>(p)].UpZ);
        std::vector<std::size_t> raised; // positions in the run
        for (std::size_t pos = 0; pos < run.size(); ++pos) {
            const model::PipeLayoutType& pipe = pipes[static_cast<std::size_t>(run[pos])];
            if (isGravity(pipe) && pipe.UpZ > zmin + overflowHeight) raised.push_back(pos);
        }
        for (const std::size_t pos : raised) {
            model::PipeLayoutType& pipe = pipes[static_cast<std::size_t>(run[pos])];
            // pos + 1 is the pipe's 1-based place in the run, not among the raised pipes, so the
            // numbers can skip. For example, raised pipes at run positions 1 and 3 (0-based)
            // become _Overflow(2) and _Overflow(4).
            const std::string suffix =
                raised.size() == 1 ? std::string("_Overflow") : "_Overflow(" + std::to_string(pos + 1) + ")";
            pipe.UpNodeName = overflowNodeName(pipe.UpNodeName.view(), suffix);
        }
    }

    // Divider pass on the runs of the new names.
    for (const std::vector<std::int32_t>& run : upstreamNodeRuns(pipes)) {
        const std::size_t n = run.size();
        const std::size_t listed = std::min(n, model::kListCapacity);
        for (const std::int32_t p : run) {
            model::PipeLayoutType& pipe = pipes[static_cast<std::size_t>(p)];
            pipe.IsDivider = true;
            pipe.CountFlowDividing = static_cast<std::uint32_t>(n);
            // Each pipe in a run takes an equal share; a run of 3 gives 1/3 each, and a run of 25
            // gives 1/25 even though only 21 pipes are listed.
            pipe.FlowQdivider = 1.0 / static_cast<double>(n);
            // -1 marks the unused DivPipes slots; at most the first kListCapacity members of the
            // run are copied.
            pipe.DivPipes.fill(-1);
            std::copy_n(run.begin(), listed, pipe.DivPipes.begin());
        }
        if (n > model::kListCapacity) {
            const model::PipeLayoutType& first = pipes[static_cast<std::size_t>(run.front())];
            appendLogLine(problems, "The node " + first.UpNodeName.str() + " divides the flow among " +
                                     std::to_string(n) + " pipes; only the first " +
                                     std::to_string(model::kListCapacity) +
                                     " are listed as dividing pipes, each pipe takes 1/" + std::to_string(n) +
                                     " of the flow.");
        }
    }
}

// A parameter set without the Drop_min key gives a minimum drop of 0, so any positive drop counts.
void CalcDropsAndAngles() {
    const int entry = model::parameterIndex(kMinimumDropKey);
    const double minimumDrop = entry >= 0 ? model::ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean : 0.0;
    calcDropsAndAngles(model::PipeLayout, minimumDrop, model::networkProblems());
}

void FindFlowDividers() {
    // Every pipe's CalcDone is cleared before the divider groups are rebuilt.
    for (model::PipeResultsType& r : model::PipeResults) r.CalcDone = false;
    findFlowDividers(model::PipeLayout, model::ParSetRecord.DefaultOvFlwElevation, model::networkProblems());
}

} // namespace corvane::project
