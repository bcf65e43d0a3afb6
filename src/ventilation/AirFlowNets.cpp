/*
 * Splits the pipe network into air-flow nets and prepares what the map and the lists show of them.
 * airFlowNetInputFromModel reads the pipes, their first time step and the break nodes from the
 * model's globals. buildAirFlowNets turns that input into one value per pipe, plus a pipe count
 * and a size for each net. showAirFlowNets runs both steps and stores the result in the map's
 * Brisko globals, which netOfPipeOrNone reads and forgetAirFlowNets empties. netArrows,
 * ventNodePoints and totalVentArea take a net array and one selection flag per net, and only read
 * the model.
 */
#include "ventilation/AirFlowNets.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "base/Numbers.h"
#include "map/IndividualNets.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace corvane::ventilation {

namespace {

using model::NodeFixed;
using model::PipeLayout;

} // namespace

// Works in four passes over one array, value. First it sets codes for boundary and break pipes.
// Then it gives each remaining pipe a connected-set label and copies a value to each break pipe
// from its continuation. Last, it replaces the labels by ranked net numbers or dry codes. An empty
// input returns empty vectors.
AirFlowNets buildAirFlowNets(const AirFlowNetInput& in) {
    const std::size_t n = in.pipes.size();
    AirFlowNets out;
    out.netOfPipe.assign(n, 0);
    auto& value = out.netOfPipe;
    if (n == 0) return out;

    // Boundaries, then breaks (a break replaces a boundary).
    for (std::size_t i = 0; i < n; ++i)
        if (in.pipes[i].boundary) value[i] = kBoundaryPipe;
    // Pipe indices outside 0..n-1 are ignored. A pipe that is both a boundary and a break pipe
    // ends as kUnplacedBreak.
    for (const auto& leaving : in.breakPipes)
        for (const std::int32_t p : leaving)
            if (p >= 0 && static_cast<std::size_t>(p) < n) value[static_cast<std::size_t>(p)] = kUnplacedBreak;

    // Join the pipes that share a node, over the pipes that are neither: the
    // individual networks of those pipes, the others taken apart from every node.
    std::int32_t nodeCount = 0;
    // The node count is one above the highest end index, so every non-negative up or dw can index
    // the per-node arrays below.
    for (const auto& p : in.pipes) nodeCount = std::max({nodeCount, p.up + 1, p.dw + 1});
    {
        // Boundary and break pipes get the ends {-1,-1}, so they join no set through their nodes.
        // The labels are shifted by one so they stay apart from the 0 that every pipe held before.
        std::vector<std::pair<std::int32_t, std::int32_t>> ends(n, {-1, -1});
        for (std::size_t i = 0; i < n; ++i)
            if (value[i] >= 0) ends[i] = {in.pipes[i].up, in.pipes[i].dw};
        const map::IndividualNets joined = map::findIndividualNets(ends);
        // Label every joined pipe by its set (positive).
        for (std::size_t i = 0; i < n; ++i)
            if (value[i] >= 0) value[i] = joined.netOfPipe[i] + 1;
    }

    // Place the break pipes in index order: each takes the current value of the
    // last pipe that starts at its downstream node. A pipe that starts and ends
    // at the same node is its own candidate and keeps what the one before it gave.
    {
        // Holds, for each node, the highest-index pipe that starts there and the one met just
        // before it. The scan runs in index order and overwrites, so the last pipe wins.
        std::vector<std::int32_t> lastFromNode(static_cast<std::size_t>(nodeCount), -1);
        std::vector<std::int32_t> beforeLast(static_cast<std::size_t>(nodeCount), -1);
        for (std::size_t m = 0; m < n; ++m) {
            if (in.pipes[m].up < 0) continue;
            const auto node = static_cast<std::size_t>(in.pipes[m].up);
            beforeLast[node] = lastFromNode[node];
            lastFromNode[node] = static_cast<std::int32_t>(m);
        }
        // Example: break pipe 4 runs from node 2 to node 7, and pipes 3 and 9 start at node 7, so
        // pipe 4 takes value[9]. If pipe 9 is itself a break pipe, it is not yet placed, and pipe
        // 4 copies kUnplacedBreak. A boundary code is copied the same way. When no pipe starts at
        // the downstream node, the pipe stays kUnplacedBreak.
        for (std::size_t b = 0; b < n; ++b) {
            if (value[b] != kUnplacedBreak) continue;
            const std::int32_t dw = in.pipes[b].dw;
            if (dw < 0) continue;
            std::int32_t m = lastFromNode[static_cast<std::size_t>(dw)];
            if (m == static_cast<std::int32_t>(b)) m = beforeLast[static_cast<std::size_t>(dw)];
            if (m >= 0) value[b] = value[static_cast<std::size_t>(m)];
        }
    }

    // Collect the sets in the order of their lowest pipe, with counts, size and flow.
    struct Found {
        std::int32_t count = 0;
        double size = 0;
        bool flow = false;
    };
    std::vector<Found> found;
    // Indexed by label, so the labels must lie in 1..n.
    std::vector<std::int32_t> setOfLabel(n + 1, -1);
    std::vector<std::int32_t> setOfPipe(n, -1);
    // Only positive values, the joined sets and the break pipes that copied one, take part.
    // Negative codes pass through unchanged. A set's size is the largest width or height of any of
    // its pipes, and a single pipe with qw > 0 makes the whole set wet.
    for (std::size_t i = 0; i < n; ++i) {
        if (value[i] <= 0) continue;
        std::int32_t& s = setOfLabel[static_cast<std::size_t>(value[i])];
        if (s < 0) {
            s = static_cast<std::int32_t>(found.size());
            found.push_back({});
        }
        setOfPipe[i] = s;
        Found& f = found[static_cast<std::size_t>(s)];
        ++f.count;
        const auto& p = in.pipes[i];
        f.size = std::max({f.size, p.height, p.width});
        if (p.qw > 0) f.flow = true;
    }
    // Rank by count, largest first; equal counts keep their order.
    std::vector<std::int32_t> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::int32_t a, std::int32_t b) {
                         return found[static_cast<std::size_t>(a)].count > found[static_cast<std::size_t>(b)].count;
                     });
    std::vector<std::int32_t> finalOfSet(found.size());
    // Wet sets are numbered 0, 1, ... in rank order, while a dry set's code uses its rank among
    // all sets. Example: counts A=5 dry, B=3 wet and C=3 wet, with B met first, give A -1000, B
    // net 0 and C net 1. nets and netSize get one entry per wet set, in that order.
    for (std::size_t r = 0; r < order.size(); ++r) {
        const Found& f = found[static_cast<std::size_t>(order[r])];
        if (f.flow) {
            const auto l = static_cast<std::int32_t>(out.nets.size());
            out.nets.push_back({l, f.count});
            out.netSize.push_back(f.size);
            finalOfSet[static_cast<std::size_t>(order[r])] = l;
        } else {
            finalOfSet[static_cast<std::size_t>(order[r])] = dryNetCode(static_cast<std::int32_t>(r));
        }
    }
    // Pipes outside any set keep their negative code.
    for (std::size_t i = 0; i < n; ++i)
        if (setOfPipe[i] >= 0) value[i] = finalOfSet[static_cast<std::size_t>(setOfPipe[i])];
    return out;
}

AirFlowNetInput airFlowNetInputFromModel() {
    AirFlowNetInput in;
    const auto& r = model::ProjectSetupRecord;
    // Counts are clamped both to the setup record and to the arrays, so a shorter array truncates
    // the input.
    const std::size_t pipes = std::min<std::size_t>(r.nPipes, PipeLayout.size());
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, NodeFixed.size());
    const auto& water = model::WaterHydraulics;
    in.pipes.resize(pipes);
    for (std::size_t i = 0; i < pipes; ++i) {
        const auto& p = PipeLayout[i];
        AirFlowNetPipe& a = in.pipes[i];
        // End nodes at or beyond the node count become -1, which keeps them out of the joins and
        // out of the per-node arrays.
        a.up = p.UpNodeIDno < static_cast<std::int32_t>(nodes) ? p.UpNodeIDno : -1;
        a.dw = p.DwNodeIDno < static_cast<std::int32_t>(nodes) ? p.DwNodeIDno : -1;
        a.width = p.Width;
        a.height = p.Height;
        // A pipe with no hydraulics row, or with no steps, counts as neither full nor flowing. It
        // can be a boundary only as a force main, and its set is dry unless another pipe carries
        // water.
        const bool hasStep = i < water.size() && water.columns() > 0;
        a.boundary = p.PipeType.view() == "P" || (hasStep && water.at(i, 0).IsFlowingFull);
        a.qw = hasStep ? water.at(i, 0).Qw : 0.0;
    }
    const auto& varied = model::NodeVaried;
    // Each break node adds one list. The list is empty when the node has no NodeVaried row of step
    // 0, and an empty list marks no pipe.
    for (std::size_t k = 0; k < nodes; ++k) {
        if (!NodeFixed[k].BreakNode) continue;
        std::vector<std::int32_t> leaving;
        if (k < varied.size() && varied.columns() > 0) {
            const auto& v = varied.at(k, 0);
            // nQwFr is clamped to the array it counts into.
            const std::size_t count = std::min<std::size_t>(v.nQwFr, v.QwFrNodePipes.size());
            for (std::size_t j = 0; j < count; ++j)
                if (v.QwFrNodePipes[j] >= 0 && static_cast<std::size_t>(v.QwFrNodePipes[j]) < pipes)
                    leaving.push_back(v.QwFrNodePipes[j]);
        }
        in.breakPipes.push_back(std::move(leaving));
    }
    return in;
}

std::string airFlowNetText(const map::NetPipeCount& net, double size, char sep) {
    return "Net " + std::to_string(net.net) + "; N=" + std::to_string(net.pipes) + "; D\u2264" +
           base::formatFixed(size, 3, sep);
}

namespace {
// Negative values (boundary, break and dry codes) are never selected, and a net past the end of
// selected counts as unselected.
bool isSelected(const std::vector<bool>& selected, std::int32_t net) {
    return net >= 0 && static_cast<std::size_t>(net) < selected.size() && selected[static_cast<std::size_t>(net)];
}
} // namespace

// The first pass gives an arrow only to pipes of wet nets; dry and break pipes get none. Boundary
// pipes follow all net arrows in the list.
std::vector<NetArrow> netArrows(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected) {
    std::vector<NetArrow> out;
    for (std::size_t i = 0; i < netOfPipe.size(); ++i) {
        const std::int32_t v = netOfPipe[i];
        if (v < 0) continue;
        out.push_back({static_cast<std::int32_t>(i), std::to_string(v) + ";" + std::to_string(i),
                       isSelected(selected, v) ? map::rgb(220, 20, 60) : map::rgb(0, 255, 0)});
    }
    for (std::size_t i = 0; i < netOfPipe.size(); ++i)
        if (netOfPipe[i] == kBoundaryPipe)
            out.push_back({static_cast<std::int32_t>(i), std::to_string(kBoundaryPipe) + ";" + std::to_string(i),
                           map::rgb(0, 0, 255)});
    return out;
}

// Types 8, 9 and every value above 10 have no colour. Type 7 alone depends on which end of a pipe
// the node was met at.
bool ventTypeColour(std::uint8_t ventType, bool asUpstream, map::Rgb& colour) {
    switch (ventType) {
    case 0: colour = map::rgb(192, 192, 192); return true;
    case 1: colour = map::rgb(0, 255, 255); return true;
    case 2: colour = map::rgb(255, 105, 180); return true;
    case 3: colour = map::rgb(192, 220, 192); return true;
    case 4: colour = map::rgb(255, 228, 225); return true;
    case 5: colour = map::rgb(0, 0, 255); return true;
    case 6: colour = map::rgb(255, 255, 0); return true;
    case 7: colour = asUpstream ? map::rgb(244, 164, 96) : map::rgb(250, 128, 114); return true;
    case 10: colour = map::rgb(0, 0, 0); return true;
    default: return false;
    }
}

std::vector<VentNodePoint> ventNodePoints(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected) {
    std::vector<VentNodePoint> out;
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, NodeFixed.size());
    const std::size_t pipes = std::min(netOfPipe.size(), PipeLayout.size());
    // A mark of our own rather than the nodes' DoneIt: drawing changes no node.
    std::vector<bool> done(nodes, false);
    // The first pipe to reach a node settles it. done is set even when the type has no colour, so
    // a type-7 node takes its colour from the lowest-index selected pipe that touches it, with the
    // upstream end checked first.
    auto visit = [&](std::int32_t node, double x, double y, bool asUpstream) {
        if (node < 0 || static_cast<std::size_t>(node) >= nodes || done[static_cast<std::size_t>(node)]) return;
        done[static_cast<std::size_t>(node)] = true;
        map::Rgb colour = 0;
        if (ventTypeColour(NodeFixed[static_cast<std::size_t>(node)].VentType, asUpstream, colour))
            out.push_back({node, x, y, colour});
    };
    for (std::size_t i = 0; i < pipes; ++i) {
        if (!isSelected(selected, netOfPipe[i])) continue;
        const auto& p = PipeLayout[i];
        visit(p.UpNodeIDno, p.UpX, p.UpY, true);
        visit(p.DwNodeIDno, p.DwX, p.DwY, false);
    }
    return out;
}

// Downstream nodes are not counted, and an upstream node out of range adds nothing.
double totalVentArea(std::span<const std::int32_t> netOfPipe, const std::vector<bool>& selected) {
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, NodeFixed.size());
    const std::size_t pipes = std::min(netOfPipe.size(), PipeLayout.size());
    double total = 0;
    for (std::size_t i = 0; i < pipes; ++i) {
        if (!isSelected(selected, netOfPipe[i])) continue;
        const std::int32_t up = PipeLayout[i].UpNodeIDno;
        if (up >= 0 && static_cast<std::size_t>(up) < nodes) total += NodeFixed[static_cast<std::size_t>(up)].Avent;
    }
    return total;
}

std::string totalVentAreaText(double total, char sep) {
    return "Total vent area (upstream pipe nodes): " + base::formatFixed(total, 4, sep) + " m\u00b2";
}

// Builds from the model's current state each time and overwrites the map globals whole. netSize is
// kept only in the returned value.
AirFlowNets showAirFlowNets() {
    AirFlowNets nets = buildAirFlowNets(airFlowNetInputFromModel());
    map::BriskoNetOfPipe = nets.netOfPipe;
    map::BriskoNetPipes = nets.nets;
    map::BriskoNetsShown = true;
    map::BriskoNetLayerLive = true;
    map::BriskoNodeLayerLive = true;
    return nets;
}

// Resets only the shown flag and the two arrays; the layer flags that showAirFlowNets set stay as
// they are.
void forgetAirFlowNets() {
    map::BriskoNetsShown = false;
    map::BriskoNetOfPipe.clear();
    map::BriskoNetPipes.clear();
}

std::int32_t netOfPipeOrNone(std::size_t pipe) {
    return pipe < map::BriskoNetOfPipe.size() ? map::BriskoNetOfPipe[pipe] : -1;
}

std::vector<std::string> breakNodeNames() {
    std::vector<std::string> out;
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, NodeFixed.size());
    for (std::size_t k = 0; k < nodes; ++k)
        if (NodeFixed[k].BreakNode) out.push_back(NodeFixed[k].Name.utf8());
    return out;
}

// Walks the whole NodeFixed array, not only the first nNodes entries.
void clearAllBreaks() {
    for (auto& f : NodeFixed) {
        f.BreakNode = false;
        f.EditedNode = false;
    }
}

} // namespace corvane::ventilation
