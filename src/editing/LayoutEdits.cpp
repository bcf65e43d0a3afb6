/*
 * Edits the layout of the live network: proposing unique node and pipe names, moving and deleting
 * nodes, moving one end of a pipe to another node, marking nodes that lose water, sizing force
 * mains from flows, keeping the delete list, and splitting pipes at inserted nodes. Each operation
 * that can be refused checks before it writes and returns the refusal text, or nothing on success.
 * Splitting takes two steps that share PipesToSplit: InsertNodeIntoPipe appends a node and records
 * it under its pipe, DeleteNodes takes a deleted node out of that record, and SplitPipes later
 * consumes the record in one growth and one compaction of the pipe arrays.
 */
#include "editing/LayoutEdits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "base/Numbers.h"
#include "editing/LoopCheck.h"
#include "engine/quality/NodeWater.h"
#include "model/Globals.h"
#include "project/conversions/SedimentConversion.h"

namespace corvane::editing {

namespace {

using model::ModelData;
using model::SortedNameList;

// Names built here are cut to this many characters; MakeUniquePipeName keeps room inside it for
// its "(k)" suffix.
constexpr std::size_t kNameLength = 50;
constexpr double kMinPieceLength = 0.01; // m: a split node closer than this to an end or another node is refused

// The folded form is the key of every name comparison in this file, so two names differing only in
// letter case count as one.
std::string folded(std::string_view name) { return SortedNameList::foldCase(name); }

// The pipe count comes from the project setup record, not from the size of PipeLayout; every pipe
// loop here runs to this count.
std::size_t pipeCount() { return model::liveModel().ProjectSetupRecord.nPipes; }

bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < pipeCount(); }

bool validNode(std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < model::liveModel().NodeFixed.size(); }

// The number of nodes whose name is `name`, case ignored (node names are
// unique: 0 or 1), by the session's node-name index.
std::size_t nodesNamed(const std::string& name) { return findNode(name) >= 0 ? 1 : 0; }

// Cuts by bytes; a text no longer than `length` comes back unchanged.
std::string cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// Horizontal distance between the ends, ignoring the inverts: ends (0,0) and (3,4) give 5.
double planLength(const model::PipeLayoutType& pipe) {
    return std::hypot(pipe.UpX - pipe.DwX, pipe.UpY - pipe.DwY);
}

// Length and slope of pipe p after one of its ends moved, with their flags
// set by the rounded comparison, and its cells.
void refitPipe(std::int32_t p) {
    model::PipeLayoutType& pipe = model::liveModel().PipeLayout[static_cast<std::size_t>(p)];
    const double length = planLength(pipe);
    // Length is compared at 2 decimals and the slope at 6 to decide the Mod flags; the slope uses
    // the new plan length, so UpZ 10, DwZ 9 and ends 50 m apart give 0.02.
    setPipeValue(pipe, pipe.Length, length, 2, pipe.ModLength);
    setPipeValue(pipe, pipe.Slope, (pipe.UpZ - pipe.DwZ) / length, 6, pipe.ModSlope);
    // The grid row of the pipe is rebuilt from the updated record.
    RegridPipe(p);
}

} // namespace

// ---- Names -------------------------------------------------------------------------

std::string proposeNewNodeName() {
    // NewNodeCounter persists across calls and is raised before each candidate, so a number once
    // proposed is not proposed again: from 4 the first candidate is NewNode_5; if that name is
    // taken the counter goes to 6 and the next candidate is NewNode_7.
    for (;;) {
        ++NewNodeCounter;
        const std::string candidate = "NewNode_" + std::to_string(NewNodeCounter);
        const std::size_t matches = nodesNamed(candidate);
        if (matches == 0) return candidate;
        // Every node having the candidate advances the counter once more.
        NewNodeCounter += static_cast<std::int32_t>(matches);
    }
}

// Candidates are the pipe's upstream node name plus "_1", "_2" and so on, so the nodes split into
// pipe from "MH12" become "MH12_1", "MH12_2".
std::string splitNodeName(std::int32_t p) {
    const std::string up = model::liveModel().PipeLayout[static_cast<std::size_t>(p)].UpNodeName.str();
    std::size_t n = 1;
    for (;;) {
        const std::string candidate = up + "_" + std::to_string(n);
        const std::size_t matches = nodesNamed(candidate);
        if (matches == 0) return cut(candidate, kNameLength);
        n += matches;
    }
}

// The predicate receives folded names, so a set behind it must hold folded names. A base "A_B"
// that is taken gives "A_B(1)", then "A_B(2)"; a 50-character base loses its last 3 characters to
// make room for "(1)".
std::string MakeUniquePipeName(const std::string& base, const std::function<bool(const std::string&)>& taken) {
    std::string candidate = cut(base, kNameLength);
    for (std::size_t k = 1; taken(folded(candidate)); ++k) {
        // The base gives way to the suffix, so that the name stays within 50
        // characters and every k gives a new candidate.
        const std::string suffix = "(" + std::to_string(k) + ")";
        candidate = cut(base, kNameLength - suffix.size()) + suffix;
    }
    return candidate;
}

std::string MakeUniquePipeName(const std::string& base) {
    // Every candidate begins with the base cut to leave room for the longest
    // suffix a pipe count allows ("(" + ten digits + ")"), so only the names
    // beginning so can be taken: the set holds those alone, and the scan of a
    // large network folds and stores no other name.
    const std::string prefix = folded(cut(base, kNameLength - 12));
    auto beginsWithPrefix = [&](std::string_view name) {
        if (name.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            char ch = name[i];
            // Only A-Z are folded in this check before comparing with the folded prefix.
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
            if (ch != prefix[i]) return false;
        }
        return true;
    };
    std::unordered_set<std::string> names;
    const auto& pipes = model::liveModel().PipeLayout;
    for (std::size_t i = 0; i < pipeCount(); ++i)
        if (beginsWithPrefix(pipes[i].PipeName.view())) names.insert(folded(pipes[i].PipeName.view()));
    // The set holds folded names, as the general overload's predicate needs.
    return MakeUniquePipeName(base, [&](const std::string& name) { return names.contains(name); });
}

// ---- Node operations -------------------------------------------------------------------

std::optional<std::string> MoveNode(std::int32_t node, double x, double y) {
    ModelData& m = model::liveModel();
    if (!validNode(node)) return std::string("No node is selected to move");
    const model::NodeFixedType& n = m.NodeFixed[static_cast<std::size_t>(node)];
    // Pipes are matched to the node by its ID number, not by its name.
    const auto id = static_cast<std::int32_t>(n.ID);
    // First the check, so that a refused move changes nothing.
    std::vector<std::int32_t> touched;
    // Every pipe touching the node is checked against the new position before anything moves.
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const model::PipeLayoutType& pipe = m.PipeLayout[i];
        const bool up = pipe.UpNodeIDno == id, dw = pipe.DwNodeIDno == id;
        if (!up && !dw) continue;
        const double ux = up ? x : pipe.UpX, uy = up ? y : pipe.UpY;
        const double dx = dw ? x : pipe.DwX, dy = dw ? y : pipe.DwY;
        // A pipe whose other end already lies exactly at (x, y) would get zero plan length, so the
        // whole move is refused.
        if (std::hypot(ux - dx, uy - dy) == 0)
            return "Moving node \"" + n.Name.str() + "\" there would put both ends of pipe \"" + pipe.PipeName.str() +
                   "\" on one point; the node is not moved";
        touched.push_back(static_cast<std::int32_t>(i));
    }
    // Reached only when no pipe refused; the node and then each touched pipe take the new
    // position.
    m.NodeFixed[static_cast<std::size_t>(node)].X = x;
    m.NodeFixed[static_cast<std::size_t>(node)].Y = y;
    for (const std::int32_t i : touched) {
        model::PipeLayoutType& pipe = m.PipeLayout[static_cast<std::size_t>(i)];
        if (pipe.UpNodeIDno == id) {
            // End coordinates are flagged as modified by comparison at 2 decimals.
            setPipeValue(pipe, pipe.UpX, x, 2, pipe.ModUpX);
            setPipeValue(pipe, pipe.UpY, y, 2, pipe.ModUpY);
        }
        if (pipe.DwNodeIDno == id) {
            setPipeValue(pipe, pipe.DwX, x, 2, pipe.ModDwX);
            setPipeValue(pipe, pipe.DwY, y, 2, pipe.ModDwY);
        }
        // Length and slope follow the moved ends; a pipe with both ends on the node moves both
        // ends.
        refitPipe(i);
    }
    // A move changes values only, unlike DoModifyPipeNode, which marks the structure as changed.
    markValueEdit();
    return std::nullopt;
}

// Only the first recorded node matching the name is removed; its index in NewNodesNumb goes with
// it when that list is long enough.
void removeNodeFromSplitList(const std::string& name) {
    const std::string key = folded(name);
    bool found = false;
    for (auto& entry : PipesToSplit) {
        for (std::size_t k = 0; k < entry.NewNodesName.size(); ++k)
            if (folded(entry.NewNodesName[k]) == key) {
                entry.NewNodesName.erase(entry.NewNodesName.begin() + static_cast<std::ptrdiff_t>(k));
                if (k < entry.NewNodesNumb.size())
                    entry.NewNodesNumb.erase(entry.NewNodesNumb.begin() + static_cast<std::ptrdiff_t>(k));
                found = true;
                break;
            }
        if (found) break;
    }
    // Entries left with no nodes are dropped, so SplitPipes sees only pipes that still have
    // something to split at.
    std::erase_if(PipesToSplit, [](const SplitPipesList& e) { return e.NewNodesName.empty(); });
}

std::optional<std::string> DeleteNodes(std::int32_t node) {
    if (!validNode(node)) return std::string("No node is selected to delete");
    // The name is read before the removal, because the split list records nodes by name and the
    // index will no longer point at this node.
    const std::string name = model::liveModel().NodeFixed[static_cast<std::size_t>(node)].Name.str();
    if (auto refusal = RemoveNodeAt(node)) return refusal;
    removeNodeFromSplitList(name);
    return std::nullopt;
}

std::optional<std::string> DoModifyPipeNode(std::int32_t p, std::int32_t node, bool upstream, bool takeElevation) {
    ModelData& m = model::liveModel();
    if (!validPipe(p)) return std::string("Choose the pipe whose node is to change");
    if (!validNode(node)) return std::string("Choose the node the pipe is to take");
    model::PipeLayoutType& pipe = m.PipeLayout[static_cast<std::size_t>(p)];
    const model::NodeFixedType& n = m.NodeFixed[static_cast<std::size_t>(node)];
    // Refused when any end coordinate is exactly 0, when both ends share one plan point, or when
    // both ends carry the same node ID.
    if (pipe.UpX == 0 || pipe.UpY == 0 || pipe.DwX == 0 || pipe.DwY == 0 ||
        (pipe.UpX == pipe.DwX && pipe.UpY == pipe.DwY) || pipe.UpNodeIDno == pipe.DwNodeIDno)
        return "The ends of pipe \"" + pipe.PipeName.str() + "\" give no position to change a node of";
    // The end that stays, against which the new node is checked.
    const double otherX = upstream ? pipe.DwX : pipe.UpX, otherY = upstream ? pipe.DwY : pipe.UpY;
    const std::int32_t otherId = upstream ? pipe.DwNodeIDno : pipe.UpNodeIDno;
    // The new node must differ from the staying end both in position and in ID.
    if (std::hypot(n.X - otherX, n.Y - otherY) == 0 || static_cast<std::int32_t>(n.ID) == otherId)
        return "Node \"" + n.Name.str() + "\" would put both ends of pipe \"" + pipe.PipeName.str() +
               "\" on one point; the pipe is not changed";
    // The pipe with its new end must not close a loop of the flow direction.
    const auto nodeId = static_cast<std::int32_t>(n.ID);
    // The loop check gets the pipe's ends as they would be after the change, with the pipe's index
    // p.
    if (auto loop = loopRefusal(upstream ? nodeId : pipe.UpNodeIDno, upstream ? pipe.DwNodeIDno : nodeId,
                                upstream ? n.Name.str() : pipe.UpNodeName.str(),
                                upstream ? pipe.DwNodeName.str() : n.Name.str(), p))
        return loop;
    if (upstream) {
        pipe.UpNodeName = n.Name;
        pipe.UpNodeIDno = static_cast<std::int32_t>(n.ID);
        setPipeValue(pipe, pipe.UpX, n.X, 2, pipe.ModUpX);
        setPipeValue(pipe, pipe.UpY, n.Y, 2, pipe.ModUpY);
        // With takeElevation the pipe end takes the node's invert Zinv, flagged by comparison at 4
        // decimals; otherwise the pipe's own invert stays.
        if (takeElevation) setPipeValue(pipe, pipe.UpZ, n.Zinv, 4, pipe.ModUpZ);
    } else {
        pipe.DwNodeName = n.Name;
        pipe.DwNodeIDno = static_cast<std::int32_t>(n.ID);
        setPipeValue(pipe, pipe.DwX, n.X, 2, pipe.ModDwX);
        setPipeValue(pipe, pipe.DwY, n.Y, 2, pipe.ModDwY);
        if (takeElevation) setPipeValue(pipe, pipe.DwZ, n.Zinv, 4, pipe.ModDwZ);
    }
    // Length and slope are recomputed for the new end and the grid row rebuilt.
    refitPipe(p);
    // The pipe now ends at another node: the network's structure changed.
    m.EditState = model::NetworkEditState::Structure;
    m.EditsNotExported = true;
    return std::nullopt;
}

// ---- Flow loss -----------------------------------------------------------------------------

bool nodeLosesWater(double in, double out) {
    // A loss needs the difference to pass both an absolute and a relative tolerance, in either
    // direction: in 1 and out 0.9999999995 differ by 5e-10, below 1e-9 times 1, so no loss; in 1
    // and out 0.999 is a loss.
    const double difference = std::fabs(in - out);
    return difference > 1e-12 && difference > 1e-9 * std::max(std::fabs(in), std::fabs(out));
}

std::vector<FlowLossMark> flowLossMarks() {
    const ModelData& m = model::liveModel();
    std::vector<FlowLossMark> marks;
    // Only nodes present in both node arrays are examined; with no time columns there are no
    // marks.
    const std::size_t nodes = std::min(m.NodeFixed.size(), m.NodeVaried.size());
    if (m.NodeVaried.columns() == 0) return marks;
    const char sep = base::decimalSeparator();
    for (std::size_t i = 0; i < nodes; ++i) {
        // Flows are taken at time column 0.
        const engine::NodeWater water = engine::nodeWaterInOut(i, 0);
        if (!nodeLosesWater(water.in, water.out)) continue;
        const model::NodeVariedType& v = m.NodeVaried.at(i, 0);
        bool entering = false;
        // A node is marked only when one of its first nQwTo listed pipes in QwToNodePipes (capped
        // by the vector's size) is a valid pipe not flagged IsEndPipe.
        for (std::size_t k = 0; k < std::min<std::size_t>(v.nQwTo, v.QwToNodePipes.size()) && !entering; ++k) {
            const std::int32_t pipe = v.QwToNodePipes[k];
            entering = validPipe(pipe) && !m.PipeLayout[static_cast<std::size_t>(pipe)].IsEndPipe;
        }
        if (!entering) continue;
        FlowLossMark mark;
        mark.node = static_cast<std::int32_t>(i);
        mark.x = m.NodeFixed[i].X;
        mark.y = m.NodeFixed[i].Y;
        // In minus out: positive when water is lost, negative when the node gives more than it
        // gets.
        mark.lost = water.in - water.out;
        // Multiplied by 1000 for the label in L/s.
        mark.text = "Flow loss: " + base::formatF(mark.lost * 1000, 12, 4, sep) + " L/s";
        marks.push_back(std::move(mark));
    }
    return marks;
}

// ---- Force mains ---------------------------------------------------------------------------

std::optional<std::string> sizeForceMains(double v, ForceMainSizing& result) {
    // The result is reset even when the velocity is refused.
    result = {};
    // The negated comparison also refuses a NaN velocity.
    if (!(v > 0)) return std::string("The flow velocity must be greater than 0 m/s");
    ModelData& m = model::liveModel();
    // Flows are used only when the hydraulics array has a row for every pipe and at least one
    // column; otherwise every flow is taken as 0.
    const bool haveFlows = m.WaterHydraulics.size() >= pipeCount() && m.WaterHydraulics.columns() > 0;
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        model::PipeLayoutType& pipe = m.PipeLayout[i];
        // Only force mains of kind "P" are sized, and only when none of diameter, width or height
        // was loaded with the network.
        if (pipe.PipeType.str() != "P" || pipe.DiLoaded || pipe.WidthLoaded || pipe.HeightLoaded) continue;
        const double qw = haveFlows ? std::fabs(m.WaterHydraulics.at(i, 0).Qw) : 0.0;
        if (!(qw > 0)) {
            // Before a run every flow is 0: a diameter of 0 would be no size.
            ++result.withoutFlow;
            continue;
        }
        // The diameter of a full circle carrying qw at velocity v, rounded to 2 decimals: qw 0.05
        // m³/s at 1 m/s gives sqrt(0.2/π) = 0.2523, stored as 0.25.
        const double d = base::roundTo(std::sqrt(4 * qw / (3.141592653589793 * v)), 2);
        pipe.Di = pipe.Width = pipe.Height = d;
        pipe.ModDi = pipe.ModWidth = pipe.ModHeight = pipe.ModEdited = base::DelphiBool(true);
        // The section changed, so the pipe's sediment table is rebuilt; its line is reported in
        // result.lines.
        if (auto line = project::rebuildEditedSedimentTable(static_cast<std::uint32_t>(i)))
            result.lines.push_back(std::move(*line));
        ++result.sized;
    }
    // The edit is recorded only when at least one pipe was sized.
    if (result.sized > 0) markValueEdit();
    return std::nullopt;
}

// ---- The join choice -------------------------------------------------------------------------

std::optional<std::string> joinChoiceMissing() {
    if (!validPipe(JoinUpstreamPipe) || !validPipe(JoinDownstreamPipe))
        return std::string("Choose the upstream and the downstream pipe first");
    return std::nullopt;
}

// ---- The delete list ---------------------------------------------------------------------

bool addToDeleteList(const DeletePipesList& entry) {
    // Entries are compared by pipe index n alone.
    for (const DeletePipesList& d : PipesToDelete)
        if (d.n == entry.n) return false; // a repeated pick would remove the pipe that moves into its index
    PipesToDelete.push_back(entry);
    // The count is kept in step with the list after every change.
    PipesToDeleteCount = static_cast<std::uint16_t>(PipesToDelete.size());
    return true;
}

// Returns the list position the entry had, or -1 when pipe q is not listed.
std::int32_t removeFromDeleteList(std::uint32_t q) {
    for (std::size_t k = 0; k < PipesToDelete.size(); ++k)
        if (PipesToDelete[k].n == q) {
            PipesToDelete.erase(PipesToDelete.begin() + static_cast<std::ptrdiff_t>(k));
            PipesToDeleteCount = static_cast<std::uint16_t>(PipesToDelete.size());
            return static_cast<std::int32_t>(k);
        }
    return -1;
}

std::optional<std::string> DeletePipesInList() {
    if (PipesToDelete.empty()) return std::string("No pipes selected for deletion");
    if (!RemoveListedPipes()) return std::string("The delete list names a pipe the network does not have");
    return std::nullopt;
}

// ---- Splitting -----------------------------------------------------------------------------

std::optional<PlanPoint> perpendicularFoot(double upX, double upY, double dwX, double dwY, double cx, double cy) {
    // t is the projection parameter of the picked point on the pipe's line, not clamped: below 0
    // before the upstream end, above 1 past the downstream end. Up (0,0), down (10,0) and pick
    // (4,3) give t 0.4 and the foot (4,0).
    const double ex = dwX - upX, ey = dwY - upY;
    const double lengthSquared = ex * ex + ey * ey;
    // Zero or NaN squared length gives no foot.
    if (!(lengthSquared > 0)) return std::nullopt;
    const double t = ((cx - upX) * ex + (cy - upY) * ey) / lengthSquared;
    return PlanPoint{upX + t * ex, upY + t * ey};
}

std::optional<std::string> InsertNodeIntoPipe(std::int32_t p, double cx, double cy, PipeLayer layer,
                                              std::int32_t arrowIndex, std::string& name) {
    ModelData& m = model::liveModel();
    if (!validPipe(p)) return std::string("No pipe is picked to insert a node into");
    // A copy, so the checks and messages keep the pipe as it was.
    const model::PipeLayoutType pipe = m.PipeLayout[static_cast<std::size_t>(p)];
    if (!std::isfinite(cx) || !std::isfinite(cy))
        return std::string("The point picked to split a pipe has no finite coordinates; no node is inserted");
    const auto foot = perpendicularFoot(pipe.UpX, pipe.UpY, pipe.DwX, pipe.DwY, cx, cy);
    if (!foot) return "Pipe \"" + pipe.PipeName.str() + "\" has no length on the map; no node can be inserted into it";
    // The node goes on the pipe: strictly between its ends, for a point
    // picked near its line (no farther from it than the pipe is long, which
    // any pick on the pipe's arrow is). A foot beyond an end would make a
    // piece longer than the pipe and put an invert outside its profile.
    const double planLength = std::hypot(pipe.DwX - pipe.UpX, pipe.DwY - pipe.UpY);
    const double along = std::hypot(foot->x - pipe.UpX, foot->y - pipe.UpY);
    const double fromLine = std::hypot(cx - foot->x, cy - foot->y);
    if (!std::isfinite(foot->x) || !std::isfinite(foot->y) || !std::isfinite(fromLine) || !std::isfinite(planLength) ||
        fromLine > planLength)
        return "The point (" + base::formatShortest(cx) + ", " + base::formatShortest(cy) + ") is not on pipe \"" +
               pipe.PipeName.str() + "\": it lies farther from the pipe's line than the pipe's length of " +
               base::formatShortest(planLength) + " m; no node is inserted";
    // A negative dot product puts the foot before the upstream end. For pipe (0,0)-(10,0) and pick
    // (12,1), the foot is (12,0), 1 m from the line and not before the upstream end, but 12 m
    // along, beyond the downstream end.
    const bool beyondUp = (foot->x - pipe.UpX) * (pipe.DwX - pipe.UpX) + (foot->y - pipe.UpY) * (pipe.DwY - pipe.UpY) < 0;
    if (beyondUp || along > planLength)
        return "The point (" + base::formatShortest(cx) + ", " + base::formatShortest(cy) +
               ") lies beyond the " + (beyondUp ? "upstream" : "downstream") + " end of pipe \"" +
               pipe.PipeName.str() + "\"; a split node goes between the pipe's ends. No node is inserted";
    // A foot within 0.01 m of an end or of a node already inserted into this pipe is refused.
    auto tooClose = [&](double x, double y) { return std::hypot(foot->x - x, foot->y - y) < kMinPieceLength; };
    if (tooClose(pipe.UpX, pipe.UpY) || tooClose(pipe.DwX, pipe.DwY))
        return "The new node would lie on an end of pipe \"" + pipe.PipeName.str() + "\"; no node is inserted";
    auto entry = std::find_if(PipesToSplit.begin(), PipesToSplit.end(),
                              [&](const SplitPipesList& e) { return e.PipeNo == p; });
    if (entry != PipesToSplit.end())
        for (const std::string& inserted : entry->NewNodesName) {
            const std::int32_t k = findNode(inserted);
            // Earlier inserted nodes are looked up by name; a name no longer found is passed over.
            if (k >= 0 && tooClose(m.NodeFixed[static_cast<std::size_t>(k)].X, m.NodeFixed[static_cast<std::size_t>(k)].Y))
                return "The new node would lie on node \"" + inserted + "\" of pipe \"" + pipe.PipeName.str() +
                       "\"; no node is inserted";
        }
    name = splitNodeName(p);
    if (auto refusal = AppendNode(name, foot->x, foot->y)) return refusal;
    // AppendNode adds the node at the end of NodeFixed, so its index is the last.
    const auto index = static_cast<std::int32_t>(m.NodeFixed.size() - 1);
    if (entry == PipesToSplit.end()) {
        PipesToSplit.push_back(SplitPipesList{});
        entry = PipesToSplit.end() - 1;
        entry->PipeNo = p;
    }
    entry->NewNodesNumb.push_back(index);
    entry->NewNodesName.push_back(name);
    // Only the picked layer keeps the arrow index; the other two are set to -1, and each insertion
    // overwrites all three.
    entry->NetGravPSvalueindex = layer == PipeLayer::Gravity ? arrowIndex : -1;
    entry->NetForcePSvalueindex = layer == PipeLayer::Force ? arrowIndex : -1;
    entry->NetChamberPSvalueindex = layer == PipeLayer::Chamber ? arrowIndex : -1;
    return std::nullopt;
}

std::size_t SplitPipes() {
    ModelData& m = model::liveModel();
    // The nodes of each entry, resolved by name (node indices move when a
    // node is deleted), ordered by their distance along the pipe.
    struct Plan {
        std::int32_t pipe = -1;
        std::vector<std::int32_t> nodes;
        std::vector<double> along; // plan distance from the upstream end, m
    };
    std::vector<Plan> plans;
    std::size_t pieces = 0;
    // The nodes by folded name, looked up once each.
    std::unordered_map<std::string, std::int32_t> nodeByName;
    // The name map is built only when there is something to split, each node folded once.
    if (!PipesToSplit.empty()) {
        nodeByName.reserve(m.NodeFixed.size());
        for (std::size_t i = 0; i < m.NodeFixed.size(); ++i)
            nodeByName.emplace(folded(m.NodeFixed[i].Name.view()), static_cast<std::int32_t>(i));
    }
    for (const SplitPipesList& entry : PipesToSplit) {
        // Entries whose pipe index is out of range or whose pipe has no plan length are passed
        // over.
        if (!validPipe(entry.PipeNo)) continue;
        const model::PipeLayoutType& pipe = m.PipeLayout[static_cast<std::size_t>(entry.PipeNo)];
        const double lp = planLength(pipe);
        if (!(lp > 0)) continue;
        Plan plan;
        plan.pipe = entry.PipeNo;
        std::vector<std::pair<double, std::int32_t>> byDistance;
        for (const std::string& name : entry.NewNodesName) {
            const auto found = nodeByName.find(folded(name));
            if (found == nodeByName.end()) continue;
            const std::int32_t k = found->second;
            const auto& n = m.NodeFixed[static_cast<std::size_t>(k)];
            // Dot product over the plan length gives the distance in metres along the pipe's line:
            // pipe (0,0)-(10,0) and node (4,0) give 4.
            const double t = ((n.X - pipe.UpX) * (pipe.DwX - pipe.UpX) + (n.Y - pipe.UpY) * (pipe.DwY - pipe.UpY)) / lp;
            byDistance.emplace_back(t, k);
        }
        if (byDistance.empty()) continue;
        // The stable sort keeps list order among nodes at equal distances.
        std::stable_sort(byDistance.begin(), byDistance.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [t, k] : byDistance) {
            plan.along.push_back(t);
            plan.nodes.push_back(k);
        }
        // n inserted nodes cut a pipe into n + 1 pieces.
        pieces += plan.nodes.size() + 1;
        plans.push_back(std::move(plan));
    }
    if (plans.empty()) {
        PipesToSplit.clear(); // nothing left in it can be split
        return 0;
    }

    // The names every piece must differ from: every pipe but the pipes split.
    std::unordered_set<std::string> names;
    // Names of the pipes being split are left out, since those pipes are removed and their pieces
    // take new names.
    std::vector<char> split(pipeCount(), 0);
    for (const Plan& plan : plans) split[static_cast<std::size_t>(plan.pipe)] = 1;
    for (std::size_t i = 0; i < pipeCount(); ++i)
        if (!split[i]) names.insert(folded(m.PipeLayout[i].PipeName.view()));

    // One growth for every piece of every pipe.
    const auto first = static_cast<std::int32_t>(pipeCount());
    // All pieces are appended after the current last pipe, starting at index `first`; if the
    // growth fails nothing is split and the list stays for another try.
    if (!AppendPipes(static_cast<std::uint32_t>(pieces), plans.front().pipe)) return 0;
    // The list is consumed only once the room for the pieces is there.
    PipesToSplit.clear();
    // Looks up a pipe array by its name among pipeArrays.
    auto rowOf = [&](const char* array) -> const PipeArray* {
        for (const PipeArray& a : pipeArrays())
            if (std::strcmp(a.name, array) == 0) return &a;
        return nullptr;
    };
    // The first piece carries on the pipe's own state: its inflow and matter.
    const PipeArray* carried[] = {rowOf("PipeVar"), rowOf("PipeLoadedPar"), rowOf("VarParCstart"), rowOf("runInflow")};
    std::int32_t b = first;
    std::vector<std::int32_t> removed;
    for (const Plan& plan : plans) {
        const model::PipeLayoutType p = m.PipeLayout[static_cast<std::size_t>(plan.pipe)];
        const double lp = planLength(p);
        // The stored length may differ from the plan length; scale shares it among the pieces in
        // plan proportion: stored 12 m on 10 m of plan gives 1.2, so a 4 m piece gets 4.8 m.
        const double scale = p.Length / lp;
        const std::size_t count = plan.nodes.size() + 1;
        for (std::size_t l = 0; l < count; ++l) {
            model::PipeLayoutType& piece = m.PipeLayout[static_cast<std::size_t>(b) + l];
            // Each piece starts as a full copy of the original pipe.
            piece = p;
            // Every piece after the first begins where the previous one ends, invert included.
            if (l > 0) {
                const model::PipeLayoutType& previous = m.PipeLayout[static_cast<std::size_t>(b) + l - 1];
                piece.UpNodeName = previous.DwNodeName;
                piece.UpNodeIDno = previous.DwNodeIDno;
                piece.UpX = previous.DwX;
                piece.UpY = previous.DwY;
                piece.UpZ = previous.DwZ;
                // It starts at a new node where it is alone: all the water goes on through it.
                piece.FlowQdivider = 1;
                piece.IsDivider = base::DelphiBool(false);
                piece.FlowDividerLoaded = base::DelphiBool(false);
                piece.CountFlowDividing = 0;
                piece.DivPipes.fill(-1);
                piece.FlowRestriction = 0;
                piece.FlowRestrictionMode = 0;
                piece.Hweir = 0;
            }
            // Every piece but the last ends at the next inserted node; the last keeps the original
            // downstream end.
            if (l + 1 < count) {
                model::NodeFixedType& node = m.NodeFixed[static_cast<std::size_t>(plan.nodes[l])];
                // The node's invert lies on the original slope at its scaled distance: UpZ 10,
                // slope 0.01, 4 m along and scale 1.2 give 9.952.
                node.Zinv = p.UpZ - p.Slope * plan.along[l] * scale;
                piece.DwNodeName = node.Name;
                piece.DwNodeIDno = static_cast<std::int32_t>(node.ID);
                piece.DwX = node.X;
                piece.DwY = node.Y;
                piece.DwZ = node.Zinv;
            }
            piece.PipeNameLoaded = base::DelphiBool(true);
            // Named after its two end nodes, unique against the unsplit pipes and the pieces
            // already named.
            const std::string name = MakeUniquePipeName(piece.UpNodeName.str() + "_" + piece.DwNodeName.str(),
                                                        [&](const std::string& n) { return names.contains(n); });
            names.insert(folded(name));
            piece.PipeName.assign(name);
            piece.Length = planLength(piece) * scale;
            RegridPipe(b + static_cast<std::int32_t>(l));
        }
        // The carried state goes to the first piece only, and only when the row sizes agree.
        for (const PipeArray* a : carried) {
            if (!a || a->rows(m) <= static_cast<std::size_t>(b)) continue;
            const auto from = a->rowBytes(m, static_cast<std::size_t>(plan.pipe));
            const auto to = a->rowBytes(m, static_cast<std::size_t>(b));
            if (from.size() == to.size()) std::memcpy(to.data(), from.data(), from.size());
        }
        // Dosing points on the split pipe move to its first piece.
        for (auto& dose : m.DosingPoints)
            if (dose.n == static_cast<std::uint32_t>(plan.pipe)) dose.n = static_cast<std::uint32_t>(b);
        removed.push_back(plan.pipe);
        b += static_cast<std::int32_t>(count);
    }
    // One compaction for every pipe split.
    RemovePipes(removed);
    // Returns the number of pipes split, not of pieces made.
    return plans.size();
}

} // namespace corvane::editing
