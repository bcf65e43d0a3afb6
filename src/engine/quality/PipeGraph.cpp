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
    // The worker numbers: a thread of the arena keeps its slot for the call.
    tbb::task_arena arena(static_cast<int>(threads));
    arena.execute([&] {
        tbb::parallel_for_each(std::begin(start), std::end(start), [&](std::size_t k, tbb::feeder<std::size_t>& feeder) {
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
