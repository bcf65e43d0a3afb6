#include "engine/quality/PipeGraph.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <queue>

#include <oneapi/tbb/concurrent_priority_queue.h>
#include <oneapi/tbb/parallel_for_each.h>
#include <oneapi/tbb/task_arena.h>

#include "engine/quality/BackwardGasPass.h"
#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::uint32_t kUnordered = std::numeric_limits<std::uint32_t>::max();

// Collects edges as pairs of positions and turns them into sorted, unique
// adjacency lists.
class EdgeSet {
public:
    EdgeSet(const std::vector<std::uint32_t>& positionOfPipe, std::size_t positions)
        : m_position(positionOfPipe), m_waits(positions) {}

    // Relates pipes a and b (pipe numbers, any sign): the later waits for the
    // earlier.
    void relate(std::int32_t a, std::int32_t b) {
        const std::uint32_t pa = positionOf(a), pb = positionOf(b);
        if (pa == kUnordered || pb == kUnordered || pa == pb) return;
        m_waits[std::max(pa, pb)].push_back(std::min(pa, pb));
    }

    PipeGraph finish(std::vector<std::uint32_t> order) {
        PipeGraph graph;
        graph.order = std::move(order);
        graph.releases.resize(m_waits.size());
        for (std::uint32_t k = 0; k < m_waits.size(); ++k) {
            auto& w = m_waits[k];
            std::sort(w.begin(), w.end());
            w.erase(std::unique(w.begin(), w.end()), w.end());
            for (const std::uint32_t e : w) graph.releases[e].push_back(k);
        }
        graph.waitsFor = std::move(m_waits);
        return graph;
    }

private:
    std::uint32_t positionOf(std::int32_t pipe) const {
        if (pipe < 0 || static_cast<std::size_t>(pipe) >= m_position.size()) return kUnordered;
        return m_position[static_cast<std::size_t>(pipe)];
    }

    const std::vector<std::uint32_t>& m_position;
    std::vector<std::vector<std::uint32_t>> m_waits;
};

template <class List>
void relateAll(EdgeSet& edges, std::int32_t pipe, const List& list, std::size_t count) {
    for (std::size_t k = 0; k < count && k < list.size(); ++k) edges.relate(pipe, list[k]);
}

// Every pipe of the lists of node `node` in every step.
void relateNode(EdgeSet& edges, std::int32_t pipe, std::int32_t node, bool entering, bool leaving) {
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeVaried.size()) return;
    for (const model::NodeVariedType& v : model::NodeVaried[static_cast<std::size_t>(node)]) {
        if (entering) {
            relateAll(edges, pipe, v.QgToNodePipes, v.nQgTo);
            relateAll(edges, pipe, v.QwToNodePipes, v.nQwTo);
        }
        if (leaving) {
            relateAll(edges, pipe, v.QgFrNodePipes, v.nQgFr);
            relateAll(edges, pipe, v.QwFrNodePipes, v.nQwFr);
        }
    }
}

// Lists that end at their first -1.
template <class List>
void relateUntilEnd(EdgeSet& edges, std::int32_t pipe, const List& list) {
    for (const std::int32_t q : list) {
        if (q < 0) break;
        edges.relate(pipe, q);
    }
}

// Lists whose unused places hold -1 anywhere.
template <class List>
void relateValid(EdgeSet& edges, std::int32_t pipe, const List& list) {
    for (const std::int32_t q : list)
        if (q >= 0) edges.relate(pipe, q);
}

// A pipe that writes the air of its downstream node itself.
bool endsTheNetwork(const model::PipeLayoutType& rec) { return rec.DwStrPipeNo == 0 || bool(rec.IsEndPipe); }

} // namespace

PipeRows processPassWrites(std::uint32_t pipe) {
    PipeRows rows;
    if (pipe >= model::PipeLayout.size()) return rows;
    rows.pipes.push_back(pipe);
    const model::PipeLayoutType& rec = model::PipeLayout[pipe];
    const std::size_t pipes = model::PipeLayout.size();
    const auto addPipe = [&](std::int32_t q) {
        if (q >= 0 && static_cast<std::size_t>(q) < pipes && static_cast<std::uint32_t>(q) != pipe)
            rows.upstream.push_back(static_cast<std::uint32_t>(q));
    };
    for (std::size_t k = 0; k < rec.UpStrPipeNo && k < rec.UpStrPipes.size(); ++k) addPipe(rec.UpStrPipes[k]);
    for (const std::int32_t q : rec.HasUpstrDrop) addPipe(q);
    for (const std::int32_t q : rec.HasUpstreamAngel) addPipe(q);
    const auto validNode = [](std::int32_t n) {
        return n >= 0 && static_cast<std::size_t>(n) < model::NodeVaried.size();
    };
    if (validNode(rec.UpNodeIDno)) {
        rows.nodes.push_back(static_cast<std::uint32_t>(rec.UpNodeIDno));
        for (const model::NodeVariedType& v : model::NodeVaried[static_cast<std::size_t>(rec.UpNodeIDno)]) {
            for (std::size_t k = 0; k < v.nQgTo && k < v.QgToNodePipes.size(); ++k) addPipe(v.QgToNodePipes[k]);
            for (std::size_t k = 0; k < v.nQwTo && k < v.QwToNodePipes.size(); ++k) addPipe(v.QwToNodePipes[k]);
        }
    }
    if (endsTheNetwork(rec) && validNode(rec.DwNodeIDno)) rows.nodes.push_back(static_cast<std::uint32_t>(rec.DwNodeIDno));
    for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2})
        for (const model::RestrictedType& entry : *list)
            if (std::find(entry.DwPipes.begin(), entry.DwPipes.end(), static_cast<std::int32_t>(pipe)) != entry.DwPipes.end())
                addPipe(static_cast<std::int32_t>(entry.PipeNo));
    for (auto* v : {&rows.upstream, &rows.nodes}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    return rows;
}

PipeGraph buildProcessPassGraph() {
    const std::size_t pipes = model::PipeLayout.size();
    const std::size_t ordered = std::min<std::size_t>(model::orderedPipeCount, model::CalcOrder.size());
    std::vector<std::uint32_t> order(model::CalcOrder.begin(), model::CalcOrder.begin() + static_cast<std::ptrdiff_t>(ordered));
    std::vector<std::uint32_t> position(pipes, kUnordered);
    for (std::uint32_t k = 0; k < ordered; ++k)
        if (order[k] < pipes && position[order[k]] == kUnordered) position[order[k]] = k;

    EdgeSet edges(position, ordered);
    for (const std::uint32_t p : order) {
        if (p >= pipes) continue;
        const model::PipeLayoutType& rec = model::PipeLayout[p];
        const auto self = static_cast<std::int32_t>(p);
        relateAll(edges, self, rec.UpStrPipes, rec.UpStrPipeNo);
        relateAll(edges, self, rec.DwStrPipes, rec.DwStrPipeNo);
        relateUntilEnd(edges, self, rec.DivPipes);
        relateValid(edges, self, rec.HasUpstrDrop);
        relateValid(edges, self, rec.HasUpstreamAngel);
        edges.relate(self, rec.HDownDropToPipe);
        edges.relate(self, rec.EnergyLossToPipe);
        // The upstream node is shared with every pipe entering or leaving it;
        // of the downstream node only the pipes leaving it read p, unless p
        // ends the network there and writes the node's air itself.
        relateNode(edges, self, rec.UpNodeIDno, true, true);
        relateNode(edges, self, rec.DwNodeIDno, endsTheNetwork(rec), true);
    }
    for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2})
        for (const model::RestrictedType& entry : *list) {
            const auto restricted = static_cast<std::int32_t>(entry.PipeNo);
            for (std::size_t a = 0; a < entry.DwPipes.size(); ++a) {
                edges.relate(restricted, entry.DwPipes[a]);
                for (std::size_t b = a + 1; b < entry.DwPipes.size(); ++b) edges.relate(entry.DwPipes[a], entry.DwPipes[b]);
            }
        }
    return edges.finish(std::move(order));
}

namespace {

// The pipes whose rows the drop release at `target` in the backward gas
// pass may write: the streams it may take as falling (the target's drop
// list, every pipe delivering air into its upstream node in any step, the
// restricted pipes listing it), its junction partners, the pipes above it
// whose assigned air the target's inlet gas takes back, and the target
// itself (its dose sums, and a chamber's profile writes its KLa row).
void addReleaseWrites(std::uint32_t target, std::vector<std::uint32_t>& pipes) {
    const std::size_t count = model::PipeLayout.size();
    const auto add = [&](std::int32_t q) {
        if (q >= 0 && static_cast<std::size_t>(q) < count) pipes.push_back(static_cast<std::uint32_t>(q));
    };
    const model::PipeLayoutType& rec = model::PipeLayout[target];
    add(static_cast<std::int32_t>(target));
    for (const std::int32_t q : rec.HasUpstrDrop) add(q);
    for (const std::int32_t q : rec.HasUpstreamAngel) add(q);
    for (std::size_t k = 0; k < rec.UpStrPipeNo && k < rec.UpStrPipes.size(); ++k) add(rec.UpStrPipes[k]);
    const std::int32_t up = rec.UpNodeIDno;
    if (up >= 0 && static_cast<std::size_t>(up) < model::NodeVaried.size())
        for (const model::NodeVariedType& v : model::NodeVaried[static_cast<std::size_t>(up)])
            for (const std::int32_t q : v.QgToNodePipes) add(q);
    for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2})
        for (const model::RestrictedType& entry : *list)
            if (std::find(entry.DwPipes.begin(), entry.DwPipes.end(), static_cast<std::int32_t>(target)) !=
                entry.DwPipes.end())
                add(static_cast<std::int32_t>(entry.PipeNo));
}

void sortUnique(std::vector<std::uint32_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The drop or energy-loss target whose release the pipe's backward steps
// compute, or -1.
std::int32_t releaseTarget(const model::PipeLayoutType& rec) {
    const std::int32_t target = rec.HDownDropToPipe >= 0 ? rec.HDownDropToPipe : rec.EnergyLossToPipe;
    return target >= 0 && static_cast<std::size_t>(target) < model::PipeLayout.size() ? target : -1;
}

bool validNodeIndex(std::int32_t node) {
    return node >= 0 && static_cast<std::size_t>(node) < model::NodeVaried.size();
}

} // namespace

BackwardWriteSet backwardPassWriteSet(std::uint32_t pipe) {
    BackwardWriteSet set;
    if (pipe >= model::PipeLayout.size() || backwardStepsOf(pipe) == 0) return set;
    const model::PipeLayoutType& rec = model::PipeLayout[pipe];
    set.pipes.push_back(pipe);
    for (const std::int32_t node : {rec.UpNodeIDno, rec.DwNodeIDno})
        if (validNodeIndex(node)) set.nodes.push_back(static_cast<std::uint32_t>(node));
    if (const std::int32_t target = releaseTarget(rec); target >= 0) {
        addReleaseWrites(static_cast<std::uint32_t>(target), set.pipes);
        const std::int32_t up = model::PipeLayout[static_cast<std::size_t>(target)].UpNodeIDno;
        if (validNodeIndex(up)) set.nodes.push_back(static_cast<std::uint32_t>(up));
    }
    sortUnique(set.pipes);
    sortUnique(set.nodes);
    return set;
}

PipeGraph buildBackwardPassGraph() {
    const std::size_t pipes = model::PipeLayout.size();
    const std::size_t nodes = model::NodeVaried.size();
    const std::size_t ordered = std::min<std::size_t>(model::orderedPipeCount, model::CalcOrder.size());
    std::vector<std::uint32_t> order(ordered);
    for (std::size_t k = 0; k < ordered; ++k) order[k] = model::CalcOrder[ordered - 1 - k];
    std::vector<std::uint32_t> position(pipes, kUnordered);
    for (std::uint32_t k = 0; k < ordered; ++k)
        if (order[k] < pipes && position[order[k]] == kUnordered) position[order[k]] = k;

    // The pipes meeting each node by the layout: the node collectors scan
    // exactly these.
    std::vector<std::vector<std::uint32_t>> atNode(nodes);
    for (std::uint32_t q = 0; q < pipes; ++q)
        for (const std::int32_t node : {model::PipeLayout[q].UpNodeIDno, model::PipeLayout[q].DwNodeIDno})
            if (validNodeIndex(node)) atNode[static_cast<std::size_t>(node)].push_back(q);

    // Per row (a pipe's rows, then a node's row at pipes + node), the pipes
    // that touch it, in the order of the pass, and whether they write it.
    struct Touch {
        std::uint32_t position;
        bool writes;
    };
    std::vector<std::vector<Touch>> touches(pipes + nodes);
    std::vector<std::uint32_t> reads;
    for (std::uint32_t k = 0; k < ordered; ++k) {
        const std::uint32_t p = order[k];
        if (p >= pipes || position[p] != k) continue;
        const BackwardWriteSet written = backwardPassWriteSet(p);
        if (written.pipes.empty()) continue;
        // What it reads of rows others write: the pipes meeting the nodes it
        // writes (their inlet and outlet air, air flows and assigned-air
        // marks), and the pipes the release's streams end at.
        reads.clear();
        for (const std::uint32_t node : written.nodes) reads.insert(reads.end(), atNode[node].begin(), atNode[node].end());
        for (const std::uint32_t q : written.pipes) {
            const std::int32_t down = model::PipeLayout[q].DwNodeIDno;
            if (validNodeIndex(down))
                touches[pipes + static_cast<std::size_t>(down)].push_back({k, false});
        }
        sortUnique(reads);
        for (const std::uint32_t q : reads)
            if (!std::binary_search(written.pipes.begin(), written.pipes.end(), q)) touches[q].push_back({k, false});
        for (const std::uint32_t q : written.pipes) touches[q].push_back({k, true});
        for (const std::uint32_t node : written.nodes) touches[pipes + node].push_back({k, true});
    }

    // A pipe waits for the last earlier writer of every row it touches, and
    // a writer also for every reader since that writer.
    EdgeSet edges(position, ordered);
    for (std::vector<Touch>& row : touches) {
        // A pipe may list a row twice (read and written): its write counts.
        std::stable_sort(row.begin(), row.end(), [](const Touch& a, const Touch& b) {
            return a.position < b.position || (a.position == b.position && a.writes && !b.writes);
        });
        std::int64_t lastWriter = -1;
        std::vector<std::uint32_t> readersSince;
        std::uint32_t previous = kUnordered;
        for (const Touch& t : row) {
            if (t.position == previous) continue;
            previous = t.position;
            const auto self = static_cast<std::int32_t>(order[t.position]);
            if (lastWriter >= 0) edges.relate(self, static_cast<std::int32_t>(order[static_cast<std::size_t>(lastWriter)]));
            if (t.writes) {
                for (const std::uint32_t r : readersSince) edges.relate(self, static_cast<std::int32_t>(order[r]));
                readersSince.clear();
                lastWriter = t.position;
            } else {
                readersSince.push_back(t.position);
            }
        }
    }
    return edges.finish(std::move(order));
}

PipeGraph reversedPipeGraph(const PipeGraph& forward) {
    const std::size_t n = forward.order.size();
    PipeGraph graph;
    graph.order.assign(forward.order.rbegin(), forward.order.rend());
    graph.waitsFor.resize(n);
    graph.releases.resize(n);
    const auto mirror = [n](std::uint32_t k) { return static_cast<std::uint32_t>(n - 1 - k); };
    // Position k of the forward order is position n-1-k here; an edge e -> k
    // (k waits for e) becomes mirror(k) -> mirror(e).
    for (std::uint32_t k = 0; k < n; ++k) {
        for (const std::uint32_t e : forward.releases[k]) graph.waitsFor[mirror(k)].push_back(mirror(e));
        for (const std::uint32_t e : forward.waitsFor[k]) graph.releases[mirror(k)].push_back(mirror(e));
    }
    for (auto& w : graph.waitsFor) std::sort(w.begin(), w.end());
    for (auto& r : graph.releases) std::sort(r.begin(), r.end());
    return graph;
}

double criticalPathCost(const PipeGraph& graph, const std::vector<double>& costs) {
    const std::size_t n = graph.order.size();
    std::vector<double> finish(n, 0.0);
    double longest = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double start = 0;
        for (const std::uint32_t e : graph.waitsFor[k]) start = std::max(start, finish[e]);
        finish[k] = start + (k < costs.size() ? costs[k] : 0.0);
        longest = std::max(longest, finish[k]);
    }
    return longest;
}

} // namespace corvane::engine

namespace corvane::engine {

namespace {

// The settling of positions and the admission of new ones under a
// GraphLimit, shared by the threads of one runPipeGraph call.
class Admission {
public:
    Admission(GraphLimit& limit, std::size_t positions)
        : m_limit(limit), m_finished(positions, 0), m_admitted(positions, 0), m_charged(positions, 0) {}

    // Whether position k may start now; if not it is parked, to be handed
    // back by settle() when there is room.
    bool admit(std::size_t k) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_admitted[k] != 0) return true;
        if (k != m_frontier && m_held + m_limit.bytes[k] > m_limit.budget) {
            m_parked.push(k);
            return false;
        }
        hold(k);
        return true;
    }

    // Position k returned true: settles every position it completes the
    // run of, and appends to `resume` the parked positions that fit now.
    void finished(std::size_t k, std::vector<std::size_t>& resume) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_finished[k] = 1;
        m_held = m_held - m_charged[k] + m_limit.bytes[k];
        while (m_frontier < m_finished.size() && m_finished[m_frontier] != 0) {
            if (m_limit.settled) m_limit.settled(m_frontier);
            m_held -= m_limit.bytes[m_frontier];
            ++m_frontier;
        }
        while (!m_parked.empty()) {
            const std::size_t next = m_parked.top();
            if (next != m_frontier && m_held + m_limit.bytes[next] > m_limit.budget) break;
            m_parked.pop();
            hold(next);
            resume.push_back(next);
        }
    }

private:
    void hold(std::size_t k) {
        m_admitted[k] = 1;
        m_charged[k] = m_limit.bytes[k];
        m_held += m_charged[k];
    }

    GraphLimit& m_limit;
    std::mutex m_mutex;
    std::vector<unsigned char> m_finished, m_admitted;
    std::vector<std::uint64_t> m_charged; // what each admitted position was counted with
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> m_parked;
    std::size_t m_frontier = 0;
    std::uint64_t m_held = 0;
};

} // namespace

std::size_t runPipeGraph(const PipeGraph& graph, std::uint32_t threads,
                         const std::function<bool(std::size_t, std::uint32_t)>& work, GraphLimit* limit) {
    const std::size_t n = graph.order.size();
    if (limit != nullptr && limit->bytes.size() < n) limit->bytes.resize(n, 0);
    const auto attempt = [&work](std::size_t k, std::uint32_t worker) {
        try {
            return work(k, worker);
        } catch (...) {
            return false;
        }
    };
    if (threads <= 1) {
        for (std::size_t k = 0; k < n; ++k) {
            if (!attempt(k, 0)) return k;
            if (limit != nullptr && limit->settled) limit->settled(k);
        }
        return n;
    }

    // Each position starts when its count of unfinished predecessors reaches
    // 0; the last predecessor to finish feeds it to the scheduler.
    std::vector<std::atomic<std::uint32_t>> pending(n);
    std::vector<std::size_t> ready;
    for (std::size_t k = 0; k < n; ++k) {
        pending[k].store(static_cast<std::uint32_t>(graph.waitsFor[k].size()), std::memory_order_relaxed);
        if (graph.waitsFor[k].empty()) ready.push_back(k);
    }
    std::optional<Admission> admission;
    if (limit != nullptr) admission.emplace(*limit, n);
    std::atomic<std::size_t> firstFailure{n};
    tbb::concurrent_priority_queue<std::size_t, std::greater<>> readyQueue;
    // The loop starts from one item, n, that feeds the positions waiting for
    // nothing: every position then goes through the feeder alone, never
    // through a split range.
    const std::size_t start[] = {n};
    // Every call of the loop's body ends with a release here, acquired when
    // the loop has returned: what the bodies read and wrote happens before
    // anything the caller does next (the scheduler's own hand-over is in a
    // library ThreadSanitizer cannot see into).
    std::atomic<std::size_t> bodiesDone{0};
    struct BodyDone {
        std::atomic<std::size_t>& count;
        ~BodyDone() { count.fetch_add(1, std::memory_order_release); }
    };
    // Everything made above (the counts, the queue, the admission) and all
    // the caller wrote before the call happens before any body runs: released
    // here and acquired at the start of every body, whichever of the
    // library's threads runs it (threads made by an earlier call do not get
    // that order from their creation).
    std::atomic<bool> prepared{false};
    prepared.store(true, std::memory_order_release);
    // The worker numbers: a thread of the arena keeps its slot for the call.
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        tbb::parallel_for_each(std::begin(start), std::end(start), [&](std::size_t k, tbb::feeder<std::size_t>& feeder) {
            (void)prepared.load(std::memory_order_acquire);
            const BodyDone done{bodiesDone};
            if (k == n) {
                for (const std::size_t r : ready) feeder.add(r);
                return;
            }
            // After a failure only the positions before it still run, as in
            // order every one of them would have run.
            // The item only says that a position is ready: the lowest ready
            // one runs. The pass so keeps close to calculation order, which
            // keeps few pipes unsettled, and with the graph's short longest
            // chain any order keeps the workers busy. (Every item puts one
            // position in and takes one out, so the queue is never empty here.)
            readyQueue.push(k);
            if (!readyQueue.try_pop(k)) return;
            if (k > firstFailure.load(std::memory_order_acquire)) return;
            // Everything the positions it waits for wrote happens before
            // this one starts: each released its count with fetch_sub, and
            // this acquires them all here, whichever thread the scheduler
            // hands the position to.
            (void)pending[k].load(std::memory_order_acquire);
            if (admission && !admission->admit(k)) return;
            const int slot = tbb::this_task_arena::current_thread_index();
            const auto worker = static_cast<std::uint32_t>(slot < 0 ? 0 : slot);
            if (!attempt(k, worker)) {
                std::size_t seen = firstFailure.load(std::memory_order_acquire);
                while (k < seen && !firstFailure.compare_exchange_weak(seen, k, std::memory_order_acq_rel)) {}
                return;
            }
            if (admission) {
                std::vector<std::size_t> resume;
                admission->finished(k, resume);
                for (const std::size_t r : resume) feeder.add(r);
            }
            for (const std::uint32_t next : graph.releases[k])
                if (pending[next].fetch_sub(1, std::memory_order_acq_rel) == 1) feeder.add(next);
        });
    });
    (void)bodiesDone.load(std::memory_order_acquire);
    return firstFailure.load();
}

} // namespace corvane::engine
