/*
 * Builds the node table from the pipes' end-node names and attaches neighbour and overlap lists.
 * buildNodeTable collects each new name, sizes the nodes to the name count and fills each node's
 * Name and ID in first-seen order. It then places each node at the first pipe end naming it and
 * stores the end-node indexes in the pipes. Neighbour lists come from a counting sort of pipes by
 * node, and overlaps from a hash grid of cells. The steps must run in this order: neighbour lists
 * need the indexes, and overlaps need the coordinates.
 */
#include "project/NodeTable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "base/Cp1252.h"
#include "model/Globals.h"
#include "project/InputText.h"

namespace corvane::project {

namespace {

// Pipes grouped by a node number: the pipes of group g are
// members[start[g] .. start[g + 1]), in pipe order.
struct PipeGroups {
    // Offsets into members, groupCount + 1 of them, so that group g ends where group g + 1 starts.
    std::vector<std::size_t> start;
    std::vector<std::int32_t> members;

    std::span<const std::int32_t> of(std::size_t g) const {
        return std::span<const std::int32_t>(members).subspan(start[g], start[g + 1] - start[g]);
    }
};

// Counting sort; every entry of groupOfPipe must lie in [0, groupCount). Example: groupOfPipe
// {1,0,1} with two groups gives start {0,1,3} and members {1,0,2}, so group 1 is pipes {0,2}, in
// pipe order because p ascends.
PipeGroups groupPipes(std::span<const std::int32_t> groupOfPipe, std::size_t groupCount) {
    PipeGroups groups;
    groups.start.assign(groupCount + 1, 0);
    for (const std::int32_t g : groupOfPipe) ++groups.start[static_cast<std::size_t>(g) + 1];
    for (std::size_t g = 0; g < groupCount; ++g) groups.start[g + 1] += groups.start[g];
    groups.members.resize(groupOfPipe.size());
    std::vector<std::size_t> fill(groups.start.begin(), groups.start.end() - 1);
    for (std::size_t p = 0; p < groupOfPipe.size(); ++p)
        groups.members[fill[static_cast<std::size_t>(groupOfPipe[p])]++] = static_cast<std::int32_t>(p);
    return groups;
}

// Copies the pipes of `group` other than `self` into a 21-entry list (rest -1)
// and returns how many there are in all.
std::size_t fillNeighbourList(std::array<std::int32_t, model::kListCapacity>& list, std::uint8_t& count,
                              std::span<const std::int32_t> group, std::int32_t self, bool selfInGroup) {
    list.fill(-1);
    std::size_t stored = 0;
    for (const std::int32_t j : group) {
        if (stored == model::kListCapacity) break;
        if (j == self) continue;
        list[stored++] = j;
    }
    count = static_cast<std::uint8_t>(stored);
    // The total is the group's size, less one only when the pipe itself is in the group. With a
    // group of 23 holding the pipe, 21 are stored and 22 is returned, so the caller logs an
    // overflow.
    return group.size() - (selfInGroup ? 1u : 0u);
}

std::string listOverflowLine(const model::PipeLayoutType& pipe, std::size_t total, const char* which) {
    return "The pipe " + pipe.PipeName.str() + " has " + std::to_string(total) + " " + which +
           " pipes; only the first " + std::to_string(model::kListCapacity) + " are kept in its list of " + which +
           " pipes.";
}

// The grid of the overlap search. Its cells are twice the overlap distance, so
// two nodes closer than that distance lie in the same or neighbouring cells
// even after the rounding of the division.
constexpr double kCellSize = 2 * kOverlapDistance;

struct CellKey {
    double cx, cy;
    bool operator==(const CellKey&) const = default;
};
struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const {
        const auto a = std::bit_cast<std::uint64_t>(k.cx);
        const auto b = std::bit_cast<std::uint64_t>(k.cy);
        // The keys come from cellOf and neighbourCells, which add 0.0 so that -0.0 becomes +0.0.
        // Without that, bit_cast would hash the two zeros differently although == calls them
        // equal.
        return std::hash<std::uint64_t>{}(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6)));
    }
};

// The cell numbers c - 1, c, c + 1 without repeats (far from the origin the
// neighbours of a cell number can be the number itself).
int neighbourCells(double c, double out[3]) {
    int n = 0;
    for (const double v : {c - 1, c, c + 1}) {
        // Adding 0.0 turns -0.0 into +0.0 before comparison and hashing. Beyond 2^53, c - 1 or c +
        // 1 can round to c, and the find drops that repeat.
        const double z = v + 0.0;
        if (std::find(out, out + n, z) == out + n) out[n++] = z;
    }
    return n;
}

} // namespace

void linkNeighbourPipes(std::span<model::PipeLayoutType> pipes, const model::MessageList& problems) {
    // Dense numbers for the node indexes met (any value, -1 included, is a node
    // number to compare, as the pairwise comparison of the indexes would).
    std::vector<std::int32_t> ids;
    // Every end index, -1 included, is mapped to its rank among the distinct values, so the groups
    // need no range check on the raw indexes.
    ids.reserve(2 * pipes.size());
    for (const model::PipeLayoutType& p : pipes) {
        ids.push_back(p.UpNodeIDno);
        ids.push_back(p.DwNodeIDno);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto dense = [&ids](std::int32_t id) {
        return static_cast<std::int32_t>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    };
    std::vector<std::int32_t> upOf(pipes.size()), dwOf(pipes.size());
    for (std::size_t p = 0; p < pipes.size(); ++p) {
        upOf[p] = dense(pipes[p].UpNodeIDno);
        dwOf[p] = dense(pipes[p].DwNodeIDno);
    }
    const PipeGroups endingAt = groupPipes(dwOf, ids.size());
    const PipeGroups startingAt = groupPipes(upOf, ids.size());

    for (std::size_t i = 0; i < pipes.size(); ++i) {
        model::PipeLayoutType& pipe = pipes[i];
        const auto self = static_cast<std::int32_t>(i);
        // Only a pipe whose two ends are the same node appears in the group it is searching, so
        // only then is self subtracted from the total.
        const bool loop = upOf[i] == dwOf[i]; // the pipe ends where it starts
        const std::size_t up = fillNeighbourList(pipe.UpStrPipes, pipe.UpStrPipeNo,
                                                 endingAt.of(static_cast<std::size_t>(upOf[i])), self, loop);
        if (up > model::kListCapacity) appendLogLine(problems, listOverflowLine(pipe, up, "upstream"));
        const std::size_t dw = fillNeighbourList(pipe.DwStrPipes, pipe.DwStrPipeNo,
                                                 startingAt.of(static_cast<std::size_t>(dwOf[i])), self, loop);
        if (dw > model::kListCapacity) appendLogLine(problems, listOverflowLine(pipe, dw, "downstream"));
    }
}

void findOverlappingNodes(std::span<model::NodeFixedType> nodes, const model::MessageList& problems) {
    const auto finitePoint = [](const model::NodeFixedType& n) { return std::isfinite(n.X) && std::isfinite(n.Y); };
    // The cell number is floor(v / 0.2). For example, x = 0.35 lies in cell 1 and x = -0.05 in
    // cell -1.
    const auto cellOf = [](double v) { return std::floor(v / kCellSize) + 0.0; };

    // Cells hold their nodes in index order. A node without finite coordinates
    // overlaps nothing (no difference with it is below the distance).
    std::unordered_map<CellKey, std::vector<std::int32_t>, CellKeyHash> cells;
    for (std::size_t n = 0; n < nodes.size(); ++n)
        if (finitePoint(nodes[n]))
            cells[CellKey{cellOf(nodes[n].X), cellOf(nodes[n].Y)}].push_back(static_cast<std::int32_t>(n));

    std::vector<std::int32_t> found;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        model::NodeFixedType& node = nodes[n];
        // Every node's list is cleared before the finiteness check, so a node with NaN or infinite
        // coordinates ends with an all -1 list.
        node.OverlapNodes.fill(-1);
        if (!finitePoint(node)) continue;
        found.clear();
        double xs[3], ys[3];
        const int nx = neighbourCells(cellOf(node.X), xs);
        const int ny = neighbourCells(cellOf(node.Y), ys);
        for (int a = 0; a < nx; ++a) {
            for (int b = 0; b < ny; ++b) {
                const auto cell = cells.find(CellKey{xs[a], ys[b]});
                if (cell == cells.end()) continue;
                // The first kOverlapCapacity + 1 matches of each cell are enough
                // to know the first entries overall and whether there are more.
                std::size_t taken = 0;
                for (const std::int32_t m : cell->second) {
                    if (static_cast<std::size_t>(m) == n) continue;
                    const model::NodeFixedType& other = nodes[static_cast<std::size_t>(m)];
                    if (std::abs(node.X - other.X) < kOverlapDistance && std::abs(node.Y - other.Y) < kOverlapDistance) {
                        found.push_back(m);
                        if (++taken > kOverlapCapacity) break;
                    }
                }
            }
        }
        // The cells are visited in grid order, so the matches are mixed across cells; sorting
        // restores the index order before the first ten are kept.
        std::sort(found.begin(), found.end());
        const std::size_t kept = std::min(found.size(), kOverlapCapacity);
        for (std::size_t k = 0; k < kept; ++k)
            node.OverlapNodes[k] = static_cast<std::int32_t>(nodes[static_cast<std::size_t>(found[k])].ID);
        if (found.size() > kOverlapCapacity)
            appendLogLine(problems, "The node " + node.Name.str() + " lies within 0.1 m of more than " +
                                     std::to_string(kOverlapCapacity) + " other nodes; only the first " +
                                     std::to_string(kOverlapCapacity) + " are kept in its list of overlapping nodes.");
    }
}

void placeNodesAtPipeEnds(std::span<const model::PipeLayoutType> pipes, std::span<model::NodeFixedType> nodes,
                          const std::function<int(std::string_view)>& indexOf) {
    std::vector<bool> placed(nodes.size(), false);
    const auto place = [&](std::string_view name, double x, double y, double z) {
        const int index = indexOf(name);
        if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) return;
        const auto n = static_cast<std::size_t>(index);
        // The first pipe end that names a node fixes its place; later ends naming the same node
        // are ignored.
        if (placed[n]) return;
        placed[n] = true;
        model::NodeFixedType& node = nodes[n];
        node.X = x;
        node.Y = y;
        // A loaded invert is kept, but ZinvOrig always takes the pipe-end invert.
        if (!node.ZinvLoaded) node.Zinv = z;
        node.ZinvOrig = z;
    };
    for (const model::PipeLayoutType& p : pipes) {
        place(p.UpNodeName.view(), p.UpX, p.UpY, p.UpZ);
        place(p.DwNodeName.view(), p.DwX, p.DwY, p.DwZ);
    }
}

std::size_t buildNodeTable(std::span<model::PipeLayoutType> pipes, std::vector<model::NodeFixedType>& nodes,
                           model::SortedNameList& names, const model::MessageList& problems) {
    names.clear();
    std::vector<std::string_view> firstSeen;
    for (const model::PipeLayoutType& p : pipes) {
        // Each name that add accepts is recorded once in firstSeen, in pipe order, upstream end
        // before downstream end.
        if (names.add(p.UpNodeName.view())) firstSeen.push_back(p.UpNodeName.view());
        if (names.add(p.DwNodeName.view())) firstSeen.push_back(p.DwNodeName.view());
    }

    const std::size_t nodeCount = names.size();
    nodes.resize(nodeCount);
    for (const std::string_view name : firstSeen) {
        // The index is looked up only after all adds, since each later insertion into the sorted
        // list can shift earlier positions.
        const auto n = static_cast<std::size_t>(names.indexOf(name));
        model::NodeFixedType& node = nodes[n];
        node.Name = name;
        node.ID = static_cast<std::uint32_t>(n);
        node.AddedNode = false;
        node.QwAv = 0;
    }
    // Nodes are placed by name, so placement does not depend on UpNodeIDno and DwNodeIDno, which
    // are set only afterwards.
    placeNodesAtPipeEnds(pipes, nodes, [&names](std::string_view name) { return names.indexOf(name); });
    for (model::PipeLayoutType& p : pipes) {
        p.UpNodeIDno = names.indexOf(p.UpNodeName.view());
        p.DwNodeIDno = names.indexOf(p.DwNodeName.view());
    }

    // This must follow the index assignment above, because the neighbour groups are built from
    // UpNodeIDno and DwNodeIDno.
    linkNeighbourPipes(pipes, problems);
    // This must follow placeNodesAtPipeEnds, because the grid is keyed by the coordinates it sets.
    findOverlappingNodes(nodes, problems);
    return nodeCount;
}

void BuildNodeTable() {
    const std::size_t nodeCount =
        buildNodeTable(model::PipeLayout, model::NodeFixed, model::NodeNameList, model::networkProblems());
    // The node count is stored twice, as the current count and as the count the conversion
    // produced.
    model::ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodeCount);
    model::ProjectSetupRecord.ConvertedNodeCount = static_cast<std::uint32_t>(nodeCount);
}

// at() throws std::out_of_range for a node number beyond the table instead of writing outside it.
void ClearNodeQwAv(std::uint32_t node) { model::NodeFixed.at(node).QwAv = 0; }

} // namespace corvane::project
