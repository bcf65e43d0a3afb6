#include "editing/UpstreamAndPath.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::editing {

std::vector<std::int32_t> FlowPathCandidates;
bool FlowPathCancelled = false;
bool ConfirmMarking = true;

void resetSearchState() {
    FlowPathCandidates.clear();
    FlowPathCancelled = false;
    ConfirmMarking = true;
}

namespace {

std::size_t pipeCount() {
    return std::min<std::size_t>({model::ProjectSetupRecord.nPipes, model::PipeLayout.size(), model::PipeResults.size()});
}

// The pipes grouped by one of their node numbers, each group in ascending
// pipe index (a counting sort, so building it costs one pass over the pipes).
class PipesByNode {
public:
    enum class End { Up, Dw };
    PipesByNode(std::size_t pipes, End end) {
        const auto nodeOf = [end](std::size_t p) {
            const model::PipeLayoutType& l = model::PipeLayout[p];
            return end == End::Up ? l.UpNodeIDno : l.DwNodeIDno;
        };
        std::int32_t maxNode = -1;
        for (std::size_t p = 0; p < pipes; ++p) maxNode = std::max(maxNode, nodeOf(p));
        m_first.assign(static_cast<std::size_t>(maxNode) + 2, 0);
        for (std::size_t p = 0; p < pipes; ++p)
            if (nodeOf(p) >= 0) ++m_first[static_cast<std::size_t>(nodeOf(p)) + 1];
        for (std::size_t n = 1; n < m_first.size(); ++n) m_first[n] += m_first[n - 1];
        m_pipes.resize(m_first.back());
        std::vector<std::size_t> next(m_first.begin(), m_first.end() - 1);
        for (std::size_t p = 0; p < pipes; ++p)
            if (nodeOf(p) >= 0) m_pipes[next[static_cast<std::size_t>(nodeOf(p))]++] = static_cast<std::int32_t>(p);
    }
    // The pipes at `node` (none for a node no pipe has).
    std::pair<const std::int32_t*, const std::int32_t*> at(std::int32_t node) const {
        if (node < 0 || static_cast<std::size_t>(node) + 1 >= m_first.size()) return {nullptr, nullptr};
        const std::size_t n = static_cast<std::size_t>(node);
        return {m_pipes.data() + m_first[n], m_pipes.data() + m_first[n + 1]};
    }

private:
    std::vector<std::size_t> m_first;
    std::vector<std::int32_t> m_pipes;
};

bool excluded(std::int32_t p) { return model::PipeResults[static_cast<std::size_t>(p)].CalcDone; }
bool carriesFlow(std::int32_t p) { return model::PipeLayout[static_cast<std::size_t>(p)].FlowQdivider > 0; }
bool isDivider(std::int32_t p) { return model::PipeLayout[static_cast<std::size_t>(p)].IsDivider; }

void clearCalcDone(std::size_t pipes) {
    for (std::size_t p = 0; p < pipes; ++p) model::PipeResults[p].CalcDone = false;
}

// The state of one flow-path search: the pipes by upstream node, and what the
// reachability walks have learnt. A walk that reached the target leaves every
// pipe of it known to reach the target for as long as no pipe is excluded
// (a walk from any of them would follow the same pipes again and exclude
// nothing), so later questions about them are answered without walking.
class PathSearch {
public:
    explicit PathSearch(std::size_t pipes)
        : m_pipes(pipes), m_byUp(pipes, PipesByNode::End::Up), m_inWalk(pipes, 0), m_reachesAt(pipes, 0) {}

    std::size_t pipes() const { return m_pipes; }

    // The lowest-index pipe directly downstream of `p` that is not excluded,
    // carries flow and is not in `walk` (marked in `inWalk`); -1 when none.
    std::int32_t firstCandidate(std::int32_t p, const std::vector<std::uint8_t>& inWalk) const {
        const auto [b, e] = m_byUp.at(model::PipeLayout[static_cast<std::size_t>(p)].DwNodeIDno);
        for (const std::int32_t* q = b; q != e; ++q)
            if (!excluded(*q) && carriesFlow(*q) && !inWalk[static_cast<std::size_t>(*q)]) return *q;
        return -1;
    }
    void candidates(std::int32_t p, const std::vector<std::uint8_t>& inWalk, std::vector<std::int32_t>& out) const {
        out.clear();
        const auto [b, e] = m_byUp.at(model::PipeLayout[static_cast<std::size_t>(p)].DwNodeIDno);
        for (const std::int32_t* q = b; q != e; ++q)
            if (!excluded(*q) && carriesFlow(*q) && !inWalk[static_cast<std::size_t>(*q)]) out.push_back(*q);
    }

    void exclude(std::int32_t p) {
        model::PipeResults[static_cast<std::size_t>(p)].CalcDone = true;
        ++m_generation;
    }

    // FlowPathReaches: the walk from `start` takes the lowest candidate at
    // every step; at a dead end it gives up pipes back to the last divider,
    // excluding each, and goes on from there (the walk that starts over from
    // `start` takes the same pipes up to that point, as no pipe it passed was
    // excluded).
    bool reaches(std::int32_t start, std::int32_t target) {
        if (known(start)) return true;
        std::vector<std::int32_t>& walk = m_walk;
        walk.assign(1, start);
        m_inWalk[static_cast<std::size_t>(start)] = 1;
        const auto finish = [&](bool reached) {
            for (const std::int32_t p : walk) {
                m_inWalk[static_cast<std::size_t>(p)] = 0;
                if (reached) m_reachesAt[static_cast<std::size_t>(p)] = m_generation + 1;
            }
            return reached;
        };
        // Every step adds a pipe that is not in the walk or excludes one.
        for (std::size_t guard = 0; guard <= 2 * m_pipes + 2; ++guard) {
            const std::int32_t last = walk.back();
            if (last == target || (walk.size() > 1 && known(last))) return finish(true);
            const std::int32_t next = firstCandidate(last, m_inWalk);
            if (next >= 0) {
                walk.push_back(next);
                m_inWalk[static_cast<std::size_t>(next)] = 1;
                continue;
            }
            for (;;) {
                if (walk.size() == 1) return finish(false);
                const std::int32_t removed = walk.back();
                walk.pop_back();
                m_inWalk[static_cast<std::size_t>(removed)] = 0;
                exclude(removed);
                if (isDivider(removed)) break;
            }
        }
        return finish(false);
    }

private:
    bool known(std::int32_t p) const { return m_reachesAt[static_cast<std::size_t>(p)] == m_generation + 1; }

    std::size_t m_pipes;
    PipesByNode m_byUp;
    std::vector<std::uint8_t> m_inWalk;
    std::vector<std::uint64_t> m_reachesAt; // generation + 1 at which the pipe was found to reach the target
    std::uint64_t m_generation = 0;         // the number of exclusions so far
    std::vector<std::int32_t> m_walk;
};

bool isPipe(std::int32_t p, std::size_t pipes) { return p >= 0 && static_cast<std::size_t>(p) < pipes; }

} // namespace

bool MarkUpstreamPipes(const std::string& name, SearchDisplay& display, base::MessageSink& sink) {
    const std::size_t P = pipeCount();
    clearCalcDone(P);
    const std::string key = model::SortedNameList::foldCase(base::utf8ToCp1252(name));
    std::int32_t found = -1;
    for (std::size_t p = 0; p < P && found < 0; ++p)
        if (model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()) == key)
            found = static_cast<std::int32_t>(p);
    if (found < 0) {
        sink.message(base::MsgKind::Information, kPipeNotInNetworkMessage, base::kMbOk);
        return false;
    }
    // The upstream closure: a pipe joins once, so a circular connection ends the growth.
    const PipesByNode byDw(P, PipesByNode::End::Dw);
    std::vector<std::int32_t> toExpand{found};
    model::PipeResults[static_cast<std::size_t>(found)].CalcDone = true;
    std::size_t n = 1;
    while (!toExpand.empty()) {
        const std::int32_t f = toExpand.back();
        toExpand.pop_back();
        const auto [b, e] = byDw.at(model::PipeLayout[static_cast<std::size_t>(f)].UpNodeIDno);
        for (const std::int32_t* q = b; q != e; ++q)
            if (!excluded(*q)) {
                model::PipeResults[static_cast<std::size_t>(*q)].CalcDone = true;
                ++n;
                toExpand.push_back(*q);
            }
    }
    if (!display.markMultiple()) display.clearMarkedPipes();
    for (std::size_t p = 0; p < P; ++p)
        if (model::PipeResults[p].CalcDone) display.addMarkedPipe(static_cast<std::int32_t>(p), map::MarkPipesColour);
    if (!ConfirmMarking) return true;
    const base::MsgButton answer =
        sink.message(base::MsgKind::Information,
                     "A total of " + std::to_string(n) + " pipes were identified - Press OK to proceed.",
                     base::kMbOk | base::kMbCancel, base::kMbOk);
    return answer == base::kMbOk;
}

bool FlowPathReaches(std::int32_t start) {
    const std::size_t P = pipeCount();
    if (!isPipe(start, P)) return false;
    if (start == map::FlowPathToPipe) return true;
    if (!isPipe(map::FlowPathToPipe, P)) return false;
    PathSearch search(P);
    return search.reaches(start, map::FlowPathToPipe);
}

void drawForkPreview(SearchDisplay& display, std::int32_t candidate) {
    display.clearMarkedPipes();
    for (const std::int32_t p : map::FlowPath) display.addMarkedPipe(p, map::MarkPipesColour);
    if (candidate >= 0) display.addMarkedPipe(candidate, kForkPreviewColour);
    if (map::FlowPathToPipe >= 0) display.addMarkedPipe(map::FlowPathToPipe, map::MarkPipesColour);
}

std::string flowPathTitle(const std::vector<std::int32_t>& path, char decimalSeparator) {
    if (path.empty()) return {};
    double seconds = 0;
    for (const std::int32_t p : path) {
        const std::size_t q = static_cast<std::size_t>(p);
        if (q < model::WaterHydraulics.size() && model::WaterHydraulics.columns() > 0)
            seconds += model::WaterHydraulics[q][0].ResidenceTimeW;
    }
    const model::PipeLayoutType& first = model::PipeLayout[static_cast<std::size_t>(path.front())];
    const model::PipeLayoutType& last = model::PipeLayout[static_cast<std::size_t>(path.back())];
    return "Path from: " + first.UpNodeName.utf8() + " to " + last.DwNodeName.utf8() +
           " Total residence time: " + base::formatFixed(seconds / 3600, 2, decimalSeparator) + " hours";
}

void FindPathWayAll(SearchDisplay& display, ForkChooser& chooser, base::MessageSink& sink) {
    map::FlowPathShown = false;
    FlowPathCancelled = false;
    display.clearMarkedPipes();
    const std::size_t P = pipeCount();
    clearCalcDone(P);
    const std::int32_t from = map::FlowPathFromPipe;
    const std::int32_t to = map::FlowPathToPipe;
    if (!isPipe(from, P) || !isPipe(to, P)) return;
    const auto noPath = [&] { sink.message(base::MsgKind::Information, kNoFlowPathMessage, base::kMbOk); };

    PathSearch search(P);
    std::vector<std::uint8_t> inPath(P, 0);
    std::vector<std::int32_t> listed;
    auto& path = map::FlowPath;
    // Every pass either reaches the target, ends, or excludes at least one
    // pipe before it starts over; a pass adds each pipe once.
    for (std::size_t pass = 0; pass <= P; ++pass) {
        for (const std::int32_t p : path) inPath[static_cast<std::size_t>(p)] = 0;
        path.assign(1, from);
        inPath[static_cast<std::size_t>(from)] = 1;
        bool restart = false;
        while (!restart) {
            search.candidates(path.back(), inPath, FlowPathCandidates);
            std::int32_t next = -1;
            if (FlowPathCandidates.size() == 1) {
                next = FlowPathCandidates.front();
            } else if (FlowPathCandidates.size() >= 2) {
                listed.clear();
                for (const std::int32_t c : FlowPathCandidates)
                    if (search.reaches(c, to)) listed.push_back(c);
                if (listed.size() >= 2) {
                    const std::optional<std::size_t> chosen = chooser.chooseBranch(listed);
                    if (!chosen) FlowPathCancelled = true;
                    if (FlowPathCancelled) {
                        display.clearMarkedPipes();
                        return;
                    }
                    next = listed[*chosen < listed.size() ? *chosen : 0];
                } else if (listed.size() == 1) {
                    next = listed.front();
                }
            }
            if (next >= 0) {
                path.push_back(next);
                inPath[static_cast<std::size_t>(next)] = 1;
                if (next != to) continue;
                display.clearMarkedPipes();
                for (const std::int32_t p : path) display.addMarkedPipe(p, map::MarkPipesColour);
                map::FlowPathShown = true;
                display.setChartTitles(flowPathTitle(path, base::decimalSeparator()));
                return;
            }
            // A dead end: back to the last divider, excluding every pipe given up.
            for (;;) {
                if (path.size() == 1) {
                    noPath();
                    return;
                }
                const std::int32_t removed = path.back();
                path.pop_back();
                inPath[static_cast<std::size_t>(removed)] = 0;
                search.exclude(removed);
                if (isDivider(removed)) break;
            }
            restart = true;
        }
    }
    noPath();
}

} // namespace corvane::editing
