#include "engine/hydraulics/OrderPipes.h"

#include <algorithm>
#include <stdexcept>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

// Node numbers mapped to dense indexes 0 … nodeCount − 1; −1 for "no node".
struct DenseNodes {
    std::vector<std::int32_t> up, dw;
    std::size_t nodeCount = 0;
};

DenseNodes denseNodes(std::span<const std::int32_t> upNode, std::span<const std::int32_t> dwNode) {
    const std::size_t pipeCount = upNode.size();
    DenseNodes d;
    d.up.assign(pipeCount, -1);
    d.dw.assign(pipeCount, -1);

    std::int64_t maxId = -1;
    for (std::size_t p = 0; p < pipeCount; ++p) maxId = std::max<std::int64_t>({maxId, upNode[p], dwNode[p]});

    // Node numbers are indexes into the node table, so normally they are dense
    // and small: use them directly. Sparse numbers are compressed by sorting.
    const std::int64_t directLimit = 2 * static_cast<std::int64_t>(pipeCount) + 1024;
    if (maxId < directLimit) {
        for (std::size_t p = 0; p < pipeCount; ++p) {
            d.up[p] = upNode[p] < 0 ? -1 : upNode[p];
            d.dw[p] = dwNode[p] < 0 ? -1 : dwNode[p];
        }
        d.nodeCount = static_cast<std::size_t>(maxId + 1);
        return d;
    }

    std::vector<std::int32_t> ids;
    ids.reserve(2 * pipeCount);
    for (std::size_t p = 0; p < pipeCount; ++p) {
        if (upNode[p] >= 0) ids.push_back(upNode[p]);
        if (dwNode[p] >= 0) ids.push_back(dwNode[p]);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto denseOf = [&ids](std::int32_t id) -> std::int32_t {
        if (id < 0) return -1;
        return static_cast<std::int32_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    };
    for (std::size_t p = 0; p < pipeCount; ++p) {
        d.up[p] = denseOf(upNode[p]);
        d.dw[p] = denseOf(dwNode[p]);
    }
    d.nodeCount = ids.size();
    return d;
}

} // namespace

// How the sweeps are reproduced without running them.
//
// A pipe p becomes ready at the moment the last untaken pipe ending at its
// upstream node is taken, and stays ready. The sweeps visit the pipes in index
// order, so p is then taken at its next visit: in the same sweep when p lies
// after the pipe q that released it, in the next sweep when it lies before it.
// A pipe with no pipe ending at its upstream node is taken in sweep 1. Hence
//   sweep(p) = max over pipes q ending at p's upstream node of
//              sweep(q) + (p < q ? 1 : 0),   or 1 when there is none,
// and within a sweep the pipes are taken in index order. Per node it is enough
// to keep the largest (sweep(q), q) of the pipes ending there: p's sweep is
// that sweep, plus one when p's index is below that q. The sweeps are computed
// node by node in dependency order (a node is settled once every pipe ending
// at it has its sweep); pipes that never settle lie in or below a circular
// flow pattern. A stable bucket sort by sweep then gives the order.
OrderResult orderPipesCore(std::span<const std::int32_t> upNode, std::span<const std::int32_t> dwNode) {
    if (upNode.size() != dwNode.size())
        throw std::invalid_argument("orderPipesCore: upstream and downstream node lists differ in length");
    const std::size_t pipeCount = upNode.size();
    OrderResult result;
    if (pipeCount == 0) return result;

    const DenseNodes nodes = denseNodes(upNode, dwNode);
    const std::size_t nodeCount = nodes.nodeCount;

    // Pipes leaving each node, in ascending index order (counting sort).
    std::vector<std::int32_t> leaveStart(nodeCount + 1, 0);
    for (std::size_t p = 0; p < pipeCount; ++p)
        if (nodes.up[p] >= 0) ++leaveStart[static_cast<std::size_t>(nodes.up[p]) + 1];
    for (std::size_t n = 0; n < nodeCount; ++n) leaveStart[n + 1] += leaveStart[n];
    std::vector<std::int32_t> leaving(static_cast<std::size_t>(leaveStart[nodeCount]));
    {
        std::vector<std::int32_t> fill(leaveStart.begin(), leaveStart.end() - 1);
        for (std::size_t p = 0; p < pipeCount; ++p)
            if (nodes.up[p] >= 0) leaving[static_cast<std::size_t>(fill[static_cast<std::size_t>(nodes.up[p])]++)] =
                static_cast<std::int32_t>(p);
    }

    // Untaken pipes ending at each node, and the latest-taken of those taken.
    std::vector<std::int32_t> pending(nodeCount, 0);
    for (std::size_t p = 0; p < pipeCount; ++p)
        if (nodes.dw[p] >= 0) ++pending[static_cast<std::size_t>(nodes.dw[p])];
    std::vector<std::int32_t> lastSweep(nodeCount, 0);
    std::vector<std::int32_t> lastPipe(nodeCount, -1);

    std::vector<std::int32_t> sweep(pipeCount, 0); // 0: never taken
    std::vector<std::int32_t> settled;             // nodes whose inflowing pipes all have a sweep
    settled.reserve(nodeCount);
    for (std::size_t n = 0; n < nodeCount; ++n)
        if (pending[n] == 0) settled.push_back(static_cast<std::int32_t>(n));

    const auto take = [&](std::int32_t p, std::int32_t s) {
        sweep[static_cast<std::size_t>(p)] = s;
        const std::int32_t d = nodes.dw[static_cast<std::size_t>(p)];
        if (d < 0) return;
        const auto dn = static_cast<std::size_t>(d);
        if (s > lastSweep[dn] || (s == lastSweep[dn] && p > lastPipe[dn])) {
            lastSweep[dn] = s;
            lastPipe[dn] = p;
        }
        if (--pending[dn] == 0) settled.push_back(d);
    };

    // A pipe without an upstream node waits for nothing.
    for (std::size_t p = 0; p < pipeCount; ++p)
        if (nodes.up[p] < 0) take(static_cast<std::int32_t>(p), 1);

    for (std::size_t i = 0; i < settled.size(); ++i) {
        const auto n = static_cast<std::size_t>(settled[i]);
        for (std::int32_t k = leaveStart[n]; k < leaveStart[n + 1]; ++k) {
            const std::int32_t p = leaving[static_cast<std::size_t>(k)];
            const std::int32_t s = lastPipe[n] < 0 ? 1 : lastSweep[n] + (p < lastPipe[n] ? 1 : 0);
            take(p, s);
        }
    }

    // Order by sweep, and by index within a sweep.
    std::int32_t maxSweep = 0;
    for (std::int32_t s : sweep) maxSweep = std::max(maxSweep, s);
    std::vector<std::int32_t> sweepStart(static_cast<std::size_t>(maxSweep) + 2, 0);
    for (std::int32_t s : sweep)
        if (s > 0) ++sweepStart[static_cast<std::size_t>(s) + 1];
    for (std::size_t s = 1; s + 1 < sweepStart.size(); ++s) sweepStart[s + 1] += sweepStart[s];
    const auto orderedCount = static_cast<std::size_t>(sweepStart.back());
    result.order.assign(orderedCount, kNotOrdered);
    for (std::size_t p = 0; p < pipeCount; ++p) {
        const std::int32_t s = sweep[p];
        if (s > 0)
            result.order[static_cast<std::size_t>(sweepStart[static_cast<std::size_t>(s)]++)] =
                static_cast<std::int32_t>(p);
        else
            result.unordered.push_back(static_cast<std::int32_t>(p));
    }
    result.orderedCount = orderedCount;

    // The sweeps stop after the first one that takes nothing; as that test
    // compares with a count that starts at 0, a network where nothing can be
    // taken still runs two sweeps.
    result.sweepCount = result.unordered.empty() ? maxSweep : std::max(maxSweep + 1, 2);
    return result;
}

namespace {
template <class Slot>
std::size_t leadingPipeCount(std::span<const Slot> calcOrder, std::size_t pipeCount) {
    std::vector<bool> seen(pipeCount, false);
    std::size_t n = 0;
    for (const Slot slot : calcOrder) {
        const auto p = static_cast<std::int64_t>(slot);
        if (p < 0 || p >= static_cast<std::int64_t>(pipeCount) || seen[static_cast<std::size_t>(p)]) break;
        seen[static_cast<std::size_t>(p)] = true;
        ++n;
    }
    return n;
}
} // namespace

std::size_t orderedSlotCount(std::span<const std::int32_t> calcOrder, std::size_t pipeCount) {
    return leadingPipeCount(calcOrder, pipeCount);
}

std::size_t orderedSlotCount(std::span<const std::uint32_t> calcOrder, std::size_t pipeCount) {
    return leadingPipeCount(calcOrder, pipeCount);
}

CircularFlowArrowSink circularFlowArrowSink;

std::string circularFlowMessage(const std::string& pipeName) {
    return "The pipe " + pipeName +
           " could not be calculated due to a fatal error in the network. There is probably a circular flow "
           "pattern in the network.";
}

void OrderPipes() {
    using namespace corvane::model;
    const std::size_t slotCount = ProjectSetupRecord.nPipes;
    const std::size_t pipeCount = std::min({slotCount, PipeLayout.size(), PipeResults.size()});

    std::vector<std::int32_t> upNode(pipeCount), dwNode(pipeCount);
    for (std::size_t p = 0; p < pipeCount; ++p) {
        upNode[p] = PipeLayout[p].UpNodeIDno;
        dwNode[p] = PipeLayout[p].DwNodeIDno;
    }
    const OrderResult r = orderPipesCore(upNode, dwNode);

    for (PipeResultsType& results : PipeResults) results.CalcDone = false;
    CalcOrder.assign(slotCount, static_cast<std::uint32_t>(kNotOrdered));
    for (std::size_t i = 0; i < r.orderedCount; ++i) {
        const std::int32_t p = r.order[i];
        CalcOrder[i] = static_cast<std::uint32_t>(p);
        PipeResults[static_cast<std::size_t>(p)].CalcDone = true;
    }
    orderedPipeCount = static_cast<std::uint32_t>(r.orderedCount);

    const MessageList messages = circularFlowMessages();
    for (const std::int32_t p : r.unordered) {
        const PipeLayoutType& pipe = PipeLayout[static_cast<std::size_t>(p)];
        messages.append(circularFlowMessage(pipe.PipeName.utf8()));
        if (circularFlowArrowSink) {
            CircularFlowArrow arrow;
            arrow.x0 = pipe.UpX;
            arrow.y0 = pipe.UpY;
            arrow.x1 = pipe.DwX;
            arrow.y1 = pipe.DwY;
            circularFlowArrowSink(arrow);
        }
    }
}

} // namespace corvane::engine
