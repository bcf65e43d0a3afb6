/*
 * Holds the truncation tool's selections and turns them into a truncated pipe set. Nodes are found
 * through TruncNodeLookup, by folded name and by identity number. The number is used directly as
 * an index while IDs equal positions, and through a map otherwise. MarkTruncNodes edits the
 * parallel boundary node and point lists. fillTruncation walks a node-to-pipes index outward from
 * the inside node and stops at boundary nodes. truncateNetwork stores that walk in PipeInTrunc and
 * the name lists. buildTruncNodeNameList must run first, since the name and ID lookups read
 * TruncNodeNameList.
 */
#include "editing/Truncation.h"

#include <algorithm>
#include <deque>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "project/InputText.h"

namespace corvane::editing {

std::vector<std::int32_t> TruncBoundaryNodes;
std::vector<std::int32_t> TruncBoundaryPoints;
std::int32_t TruncInsideNode = -1;
std::vector<std::uint8_t> PipeInTrunc;
model::SortedNameList TruncBoundaryNames;
model::SortedNameList TruncVisitedNames;
bool TruncShown = false;
TruncNodeLookup TruncNodeNameList;

namespace {

using model::SortedNameList;

// The node index of every pipe end, through the identity numbers the pipes
// carry (-1 where no node has the number).
struct EndNodes {
    std::vector<std::int32_t> up, dw;
};

// A negative ID names no node. With idIsIndex, the ID is the index when it is below `nodes`;
// otherwise the byId map answers.
std::int32_t nodeOfId(const TruncNodeLookup& lookup, std::int64_t id, std::size_t nodes) {
    if (id < 0) return -1;
    if (lookup.idIsIndex) return static_cast<std::size_t>(id) < nodes ? static_cast<std::int32_t>(id) : -1;
    const auto it = lookup.byId.find(static_cast<std::uint32_t>(id));
    return it == lookup.byId.end() ? -1 : it->second;
}

// idIsIndex stays true only when every node's ID equals its position, and byId is then left empty.
// byName keeps the first index of a repeated folded name, because emplace does not replace an
// existing key.
TruncNodeLookup lookupOf(const model::ModelData& m, bool withNames) {
    TruncNodeLookup lookup;
    const auto& nodes = m.NodeFixed;
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].ID != i) lookup.idIsIndex = false;
    if (!lookup.idIsIndex) {
        lookup.byId.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            lookup.byId.emplace(nodes[i].ID, static_cast<std::int32_t>(i));
    }
    if (withNames) {
        lookup.byName.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            lookup.byName.emplace(SortedNameList::foldCase(nodes[i].Name.view()), static_cast<std::int32_t>(i));
    }
    return lookup;
}

std::int32_t findIn(const std::vector<std::int32_t>& list, std::int32_t node) {
    const auto it = std::find(list.begin(), list.end(), node);
    return it == list.end() ? -1 : static_cast<std::int32_t>(it - list.begin());
}

} // namespace

// The lookups are a snapshot of the live node table; they follow later node changes only once they
// are rebuilt.
void buildTruncNodeNameList() { TruncNodeNameList = lookupOf(model::liveModel(), true); }

std::int32_t truncNodeByName(std::string_view name) {
    const auto it = TruncNodeNameList.byName.find(SortedNameList::foldCase(name));
    return it == TruncNodeNameList.byName.end() ? -1 : it->second;
}

std::int32_t truncNodeById(std::int64_t id) { return nodeOfId(TruncNodeNameList, id, model::NodeFixed.size()); }

std::vector<TruncPaint> MarkTruncNodes(std::int32_t node, std::int32_t point,
                                       const std::function<std::int32_t(std::int32_t)>& pointOf, bool* anyBefore) {
    std::vector<TruncPaint> paints;
    // An out-of-range node changes nothing and paints nothing.
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeFixed.size()) {
        if (anyBefore) *anyBefore = !TruncBoundaryNodes.empty();
        return paints;
    }
    auto& nodes = TruncBoundaryNodes;
    auto& points = TruncBoundaryPoints;
    const auto& overlaps = model::NodeFixed[static_cast<std::size_t>(node)].OverlapNodes;
    const std::int32_t k = findIn(nodes, node);
    // Removal marks entries -1 instead of erasing them, so the positions that findIn returns for
    // the overlapping nodes stay valid until the compaction below.
    if (k >= 0) {
        paints.push_back({points[static_cast<std::size_t>(k)], kTruncFreeColour});
        nodes[static_cast<std::size_t>(k)] = -1;
        for (const std::int32_t id : overlaps) {
            // A negative entry ends the overlap list.
            if (id < 0) break;
            const std::int32_t other = truncNodeById(id);
            const std::int32_t j = other < 0 ? -1 : findIn(nodes, other);
            if (j < 0) continue;
            nodes[static_cast<std::size_t>(j)] = -1;
            points[static_cast<std::size_t>(j)] = pointOf(other);
            paints.push_back({points[static_cast<std::size_t>(j)], kTruncFreeColour});
        }
    } else {
        nodes.push_back(node);
        points.push_back(point);
        paints.push_back({point, kTruncBoundaryColour});
        for (const std::int32_t id : overlaps) {
            if (id < 0) break;
            const std::int32_t other = truncNodeById(id);
            // A node already in the boundary is not listed twice.
            if (other < 0 || findIn(nodes, other) >= 0) continue;
            nodes.push_back(other);
            points.push_back(pointOf(other));
            paints.push_back({points.back(), kTruncBoundaryColour});
        }
    }
    if (anyBefore) *anyBefore = !nodes.empty();
    // Compacts both parallel lists together in place, dropping the -1 entries and keeping the
    // order of choice. Paints for nodes not on the map (negative points) are then dropped.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] < 0) continue;
        nodes[kept] = nodes[i];
        points[kept] = points[i];
        ++kept;
    }
    nodes.resize(kept);
    points.resize(kept);
    std::erase_if(paints, [](const TruncPaint& p) { return p.point < 0; });
    return paints;
}

TruncFill fillTruncation(const model::ModelData& m, std::int32_t inside, const std::vector<std::int32_t>& boundary) {
    // P is bounded by both the layout size and nPipes. When the inside node is invalid, the result
    // is all zero flags, no reached nodes and 0 pipes.
    const std::size_t P = std::min<std::size_t>(m.PipeLayout.size(), m.ProjectSetupRecord.nPipes);
    const std::size_t N = m.NodeFixed.size();
    TruncFill fill;
    fill.inTrunc.assign(P + 1, 0);
    if (inside < 0 || static_cast<std::size_t>(inside) >= N) return fill;
    const TruncNodeLookup lookup = lookupOf(m, false);

    // Node -> pipes, compressed: the pipes at node n are at[first[n] .. first[n+1]).
    std::vector<std::int32_t> up(P), dw(P);
    // Counting pass: first[n + 1] counts the pipes touching node n, with a pipe whose two ends are
    // the same node counted once. After the prefix sum, first[n] is where node n's pipes start in
    // `at`. Example: pipes A-B and B-C give counts 1, 2, 1, so first = 0, 1, 3, 4.
    std::vector<std::uint32_t> first(N + 1, 0);
    for (std::size_t p = 0; p < P; ++p) {
        up[p] = nodeOfId(lookup, m.PipeLayout[p].UpNodeIDno, N);
        dw[p] = nodeOfId(lookup, m.PipeLayout[p].DwNodeIDno, N);
        if (up[p] >= 0) ++first[static_cast<std::size_t>(up[p]) + 1];
        if (dw[p] >= 0 && dw[p] != up[p]) ++first[static_cast<std::size_t>(dw[p]) + 1];
    }
    for (std::size_t n = 0; n < N; ++n) first[n + 1] += first[n];
    std::vector<std::uint32_t> at(first[N]);
    {
        // next is each node's write cursor, starting at first[n]; filling in pipe order keeps each
        // node's pipes ascending.
        std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
        for (std::size_t p = 0; p < P; ++p) {
            if (up[p] >= 0) at[next[static_cast<std::size_t>(up[p])]++] = static_cast<std::uint32_t>(p);
            if (dw[p] >= 0 && dw[p] != up[p]) at[next[static_cast<std::size_t>(dw[p])]++] = static_cast<std::uint32_t>(p);
        }
    }

    std::vector<std::uint8_t> isBoundary(N, 0), reached(N, 0);
    for (const std::int32_t b : boundary)
        if (b >= 0 && static_cast<std::size_t>(b) < N) isBoundary[static_cast<std::size_t>(b)] = 1;
    // Breadth-first walk in which each node is queued once, when first reached. Boundary nodes are
    // reached and listed but not expanded. Example: inside A, boundary B, pipes A-B and B-C: A-B
    // enters and B is reached, while B-C and C stay out.
    std::deque<std::int32_t> queue{inside};
    reached[static_cast<std::size_t>(inside)] = 1;
    fill.reached.push_back(inside);
    while (!queue.empty()) {
        const auto n = static_cast<std::size_t>(queue.front());
        queue.pop_front();
        if (isBoundary[n]) continue; // the fill does not pass a boundary node
        for (std::uint32_t e = first[n]; e < first[n + 1]; ++e) {
            const std::uint32_t p = at[e];
            // A pipe met from both of its ends is counted once.
            if (!fill.inTrunc[p]) {
                fill.inTrunc[p] = 1;
                ++fill.pipes;
            }
            for (const std::int32_t end : {up[p], dw[p]}) {
                if (end < 0 || reached[static_cast<std::size_t>(end)]) continue;
                reached[static_cast<std::size_t>(end)] = 1;
                fill.reached.push_back(end);
                queue.push_back(end);
            }
        }
    }
    return fill;
}

std::size_t truncateNetwork(std::int32_t inside) {
    TruncFill fill = fillTruncation(model::liveModel(), inside, TruncBoundaryNodes);
    // Boundary names enter both lists even where the fill never reached them; the reached nodes,
    // inside node first, are then added to the visited list.
    PipeInTrunc = std::move(fill.inTrunc);
    TruncVisitedNames.clear();
    TruncBoundaryNames.clear();
    const auto& nodes = model::NodeFixed;
    for (const std::int32_t b : TruncBoundaryNodes) {
        if (b < 0 || static_cast<std::size_t>(b) >= nodes.size()) continue;
        TruncBoundaryNames.add(nodes[static_cast<std::size_t>(b)].Name.view());
        TruncVisitedNames.add(nodes[static_cast<std::size_t>(b)].Name.view());
    }
    for (const std::int32_t n : fill.reached) TruncVisitedNames.add(nodes[static_cast<std::size_t>(n)].Name.view());
    TruncInsideNode = inside;
    TruncShown = true;
    return fill.pipes;
}

std::vector<TruncPaint> clearTruncSelections(std::int32_t insidePoint) {
    std::vector<TruncPaint> paints;
    // Without a truncation nothing is painted or cleared. TruncInsideNode and PipeInTrunc keep
    // their values in either case.
    if (TruncShown) {
        for (const std::int32_t p : TruncBoundaryPoints)
            if (p >= 0) paints.push_back({p, kTruncFreeColour});
        if (insidePoint >= 0) paints.push_back({insidePoint, kTruncFreeColour});
        TruncBoundaryNodes.clear();
        TruncBoundaryPoints.clear();
        TruncBoundaryNames.clear();
        TruncVisitedNames.clear();
        TruncShown = false;
    }
    return paints;
}

std::string truncNodesText() {
    std::string text;
    const auto& nodes = model::NodeFixed;
    const auto line = [&](std::int32_t n) {
        if (n >= 0 && static_cast<std::size_t>(n) < nodes.size()) text += nodes[static_cast<std::size_t>(n)].Name.view();
        text += "\r\n";
    };
    line(TruncInsideNode);
    for (const std::int32_t b : TruncBoundaryNodes) line(b);
    return base::cp1252ToUtf8(text);
}

TruncNodesFile readTruncNodesFile(const std::string& path) {
    const std::vector<std::string> lines = project::readInputLines(path);
    TruncNodesFile file;
    const std::string shown = base::fileNameOfPath(path);
    const auto unknown = [&](const std::string& name, std::size_t line) {
        file.problems.push_back("The node \"" + base::cp1252ToUtf8(name) + "\" in line " + std::to_string(line) +
                                " of the file \"" + shown + "\" is not in the network and was skipped.");
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string name(project::cutTo(lines[i], 50));
        if (i > 0 && name.empty()) continue; // a blank line names no node
        const std::int32_t node = truncNodeByName(name);
        if (node < 0) {
            unknown(name, i + 1);
            continue;
        }
        if (i == 0) {
            file.inside = node;
            file.insideName = name;
        } else {
            file.boundary.push_back(node);
            file.boundaryNames.push_back(name);
        }
    }
    return file;
}

} // namespace corvane::editing
