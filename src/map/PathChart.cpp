/*
 * Builds the series of a profile chart along a flow path and the callout marks beside it, all read
 * from the global model arrays. flowPathChart first rejects a path with any out-of-range pipe
 * index, adds pipe walls for the depth variable, then walks the pipes in order, appending each
 * pipe's points from pipeProfile and the values or water and air columns of its upstream node.
 * Node marks come last, because they span the low and high of the collected values.
 * pathCalloutMarks matches case-folded upstream node names against the node callouts and dosing
 * points, placing each at the summed length of the pipes before it.
 */
#include "map/PathChart.h"

#include <algorithm>
#include <cstddef>

#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::map {

namespace {

// Gives the node's record in column 0 of NodeVaried, or nullptr for a negative or too-large index
// or an array with no columns. A pipe whose upstream node id is -1 therefore gets no node value.
const model::NodeVariedType* firstStepOf(std::int32_t node) {
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeVaried.size() || model::NodeVaried.columns() == 0)
        return nullptr;
    return &model::NodeVaried[static_cast<std::size_t>(node)][0];
}

// The node marks of the profile: one at the start of every path pipe and one
// at the end of the last, from `low` to `high`.
void addNodeMarks(PathChart& c, const std::vector<std::int32_t>& path, double low, double high, Rgb colour) {
    double x = 0;
    for (const std::int32_t q : path) {
        c.nodeMarks.push_back({x, high, low, colour});
        // Indexes PipeLayout unchecked; flowPathChart validates the whole path before calling.
        // Pipes of length 10 and 25 give marks at 0, 10 and 35.
        x += model::PipeLayout[static_cast<std::size_t>(q)].Length;
    }
    c.nodeMarks.push_back({x, high, low, colour});
}

// Each pipe adds two points to bottom, top and bed: its upstream end at x and its downstream end
// at x plus its length, both labelled with its path position. Where two pipes meet, two points
// share one x, so a step in invert level shows as a vertical jump. The sentinels ±1e9 let the
// first pipe set yMin and yMax.
void addWalls(PathChart& c, const std::vector<std::int32_t>& path, bool showNodes, Rgb nodeColour) {
    c.walls = true;
    c.yMax = -1e9;
    c.yMin = 1e9;
    // Clamping to the vector size keeps the index segments - 1 inside BWsegments even when the
    // stored count is larger.
    const std::size_t segments = std::min<std::size_t>(model::BWsegmentCount, model::BWsegments.size());
    double x = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const model::PipeLayoutType& l = model::PipeLayout[static_cast<std::size_t>(path[i])];
        const std::string label = std::to_string(i);
        c.bottom.push_back({x, l.UpZ, label});
        c.top.push_back({x, l.UpZ + l.Height});
        c.bed.push_back({x, l.UpZ + l.SedimentDepth, label});
        // A node mark reaches from half a pipe height below the invert to one and a half heights
        // above it.
        if (showNodes) c.nodeMarks.push_back({x, l.UpZ + 1.5 * l.Height, l.UpZ - 0.5 * l.Height, nodeColour});
        x += l.Length;
        // Only the last pipe gets a downstream mark, because every other pipe's downstream node is
        // the next pipe's upstream mark.
        if (showNodes && i + 1 == path.size())
            c.nodeMarks.push_back({x, l.DwZ + 1.5 * l.Height, l.DwZ - 0.5 * l.Height, nodeColour});
        c.bottom.push_back({x, l.DwZ, label});
        c.top.push_back({x, l.DwZ + l.Height});
        c.bed.push_back({x, l.DwZ + l.SedimentDepth, label});
        // The backwater profile computed last raises the top; an empty one adds nothing.
        if (segments > 0)
            c.yMax = std::max({c.yMax, model::BWsegments.front().y, model::BWsegments[segments - 1].y});
        c.yMax = std::max({c.yMax, l.UpZ + l.Height, l.DwZ + l.Height});
        c.yMin = std::min({c.yMin, l.UpZ, l.DwZ});
    }
}

} // namespace

// Returns an empty chart when any path entry is outside PipeLayout, so nothing further needs
// bounds checks on pipe indices.
PathChart flowPathChart(const std::vector<std::int32_t>& path, int variable, std::int32_t step, bool showNodes,
                        Rgb nodeColour) {
    PathChart c;
    for (const std::int32_t q : path)
        if (q < 0 || static_cast<std::size_t>(q) >= model::PipeLayout.size()) return c;
    // Variable 20 is the water depth in the caption table; it switches between walls with node
    // columns and plain node values.
    const bool depth = variable == 20;
    if (depth) addWalls(c, path, showNodes, nodeColour);

    // The sentinels are replaced by the first point; a path with no points at all is reset to 0..0
    // after the loop.
    double low = 1e12, high = -1e12;
    double x = 0;
    for (const std::int32_t q : path) {
        const std::size_t pipe = static_cast<std::size_t>(q);
        const model::PipeLayoutType& l = model::PipeLayout[pipe];
        // onPath true makes profileValue leave out XFeLost for variables 43 and 46 and give 0
        // pressure for variable 37 where there is no air area.
        const std::vector<ChartPoint> points = pipeProfile(pipe, variable, step, x, true);
        if (points.empty()) {
            // No cells: nothing to draw along the pipe, which still takes its length.
            x += l.Length;
            continue;
        }
        for (const ChartPoint& p : points) {
            c.values.push_back(p);
            low = std::min(low, p.y);
            high = std::max(high, p.y);
        }
        // The upstream node of the pipe, at its first point.
        const std::int32_t u = l.UpNodeIDno;
        // u is taken from the layout as stored; firstStepOf turns a missing or out-of-range node
        // into no node output.
        if (const model::NodeVariedType* node = firstStepOf(u)) {
            const model::NodeFixedType* fixed =
                static_cast<std::size_t>(u) < model::NodeFixed.size() ? &model::NodeFixed[static_cast<std::size_t>(u)]
                                                                        : nullptr;
            // Node values appear only for nodes with positive Vtot and only for variables that
            // stateValue covers, since the hydraulic ones have no node counterpart.
            if (!depth && fixed && fixed->Vtot > 0 && hasNodeValue(variable))
                c.nodeValues.push_back({x, nodeValue(variable, *node)});
            // Two bars at the node: roof down to the water surface in the air colour, then the
            // surface down to the invert in the water colour.
            if (depth && fixed && node->Vwat > 0) {
                c.nodeLevels.push_back({x, fixed->Zroof, node->Zwater, kNodeAirColour});
                c.nodeLevels.push_back({x, node->Zwater, fixed->Zinv, kNodeWaterColour});
            }
        }
        // The next pipe starts just after the last point of this one.
        const double dx = pipeDx(pipe);
        // The next pipe continues from where the points end, not from the summed lengths that the
        // walls and node marks use. With dx 2 and a last point at 10, the next pipe starts at
        // 10.000002.
        x = points.back().x + dx * 1e-6;
    }
    // With no values, node marks collapse to a zero-height bar at 0 instead of spanning the
    // sentinels.
    if (c.values.empty()) low = high = 0;
    if (!depth && showNodes && !path.empty()) addNodeMarks(c, path, low, high, nodeColour);
    return c;
}

// Builds the title from the first and last pipes of the path; an empty path gives an empty title.
std::string pathDisplacementTitle(const std::vector<std::int32_t>& path) {
    if (path.empty()) return {};
    return "From " + model::PipeLayout[static_cast<std::size_t>(path.front())].UpNodeName.utf8() + " to " +
           model::PipeLayout[static_cast<std::size_t>(path.back())].DwNodeName.utf8();
}

namespace {

// The case-folded upstream node name of a pipe, the key both callouts and dosing points are
// matched on; the index is not checked here.
std::string upNodeKey(std::int32_t pipe) {
    return model::SortedNameList::foldCase(model::PipeLayout[static_cast<std::size_t>(pipe)].UpNodeName.view());
}

// The chemical a dosing point doses: of the series whose first value is above
// 0, the last in this order; `name` unchanged when none is.
void chemicalOf(const model::DosingType& d, std::string& name) {
    // Later entries win: a dosing point with positive Fe3 and O2 is labelled "Oxygen". When none
    // is positive, the label stays as the previous point left it, since the caller keeps one
    // string across the whole path.
    const std::pair<const std::vector<double>*, const char*> series[] = {
        {&d.Fe2, "Ferrous"}, {&d.Fe3, "Ferric"},     {&d.NO3, "Nitrate"}, {&d.O2, "Oxygen"},     {&d.H2O2, "H2O2"},
        {&d.OCl, "Hypo"},    {&d.MgOH2, "Mg(OH)2"},  {&d.dBase, "Base"},  {&d.TracerW, "TracerW"}, {&d.TracerG, "TracerG"}};
    for (const auto& [values, chemical] : series)
        if (!values->empty() && values->front() > 0) name = chemical;
}

} // namespace

// Path pipes of length 10 and 20 with one callout at the second pipe's upstream node and dosing
// off give (0,""), (10,text), (30,"") and (0,"").
std::vector<CalloutMark> pathCalloutMarks(const std::vector<std::int32_t>& path, bool nodeCalloutsShown,
                                          bool dosingShown) {
    for (const std::int32_t q : path)
        if (q < 0 || static_cast<std::size_t>(q) >= model::PipeLayout.size()) return {};
    double total = 0;
    for (const std::int32_t q : path) total += model::PipeLayout[static_cast<std::size_t>(q)].Length;
    const auto& r = model::ProjectSetupRecord;
    // Callouts are looked for only when the project names a callout file, counts at least one
    // callout and the view shows them.
    const bool callouts = !r.NodeCalloutRecordFile.empty() && r.nNodeCallouts > 0 && nodeCalloutsShown;
    const bool dosing = !model::DosingPoints.empty() && dosingShown;
    if (path.empty() || (!callouts && !dosing)) return {};

    std::vector<CalloutMark> marks{{0, {}}};
    if (callouts) {
        double station = 0;
        for (const std::int32_t q : path) {
            const std::string key = upNodeKey(q);
            for (const model::NodeCalloutsType& c : model::NodeCallouts)
                if (model::SortedNameList::foldCase(c.NodeName.view()) == key) marks.push_back({station, c.NodeText.utf8()});
            station += model::PipeLayout[static_cast<std::size_t>(q)].Length;
        }
    }
    // The middle separator sits at the path length only when callouts were looked for; otherwise
    // it stays at 0.
    marks.push_back({callouts ? total : 0, {}});
    if (dosing) {
        double station = 0;
        std::string chemical;
        for (const std::int32_t q : path) {
            const std::string key = upNodeKey(q);
            for (const model::DosingType& d : model::DosingPoints)
                if (d.n < model::PipeLayout.size() && upNodeKey(static_cast<std::int32_t>(d.n)) == key) {
                    chemicalOf(d, chemical);
                    marks.push_back({station, chemical});
                }
            station += model::PipeLayout[static_cast<std::size_t>(q)].Length;
        }
    }
    // The closing separator follows the same rule as the middle one, at the length only when
    // dosing points were looked for.
    marks.push_back({dosing ? total : 0, {}});
    return marks;
}

} // namespace corvane::map
