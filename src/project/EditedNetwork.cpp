/*
 * Brings the derived pipe and node data of an edited network back in line with the pipes, and
 * finds a model's derived data that no longer matches its pipes. rederiveEditedNetwork first
 * refuses networks it cannot rebuild in place: a structure edit, a node table unlike a
 * conversion's, or pipes the overflow pass would detach. It then runs derive on the live arrays
 * and orders the pipes again. staleDerivedData applies the same checks and derive to copies and
 * compares them field by field with the model. stageDerivedNetworkFiles hands the rebuilt arrays
 * to a ConversionTransaction.
 */
#include "project/EditedNetwork.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/Numbers.h"
#include "engine/hydraulics/OrderPipes.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "model/SortedNameList.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/DropsAndDividers.h"
#include "project/FullFlowCapacity.h"
#include "project/NetworkCheck.h"
#include "project/NodeTable.h"

namespace corvane::project {

namespace {

using model::PipeLayoutType;

// The pipes of a pipe's divider group, sorted; empty when it divides nothing.
std::vector<std::int32_t> dividerGroup(const PipeLayoutType& p) {
    std::vector<std::int32_t> group;
    // A pipe that is not a divider gives an empty vector, so any two such pipes compare equal.
    if (!p.IsDivider) return group;
    for (const std::int32_t k : p.DivPipes)
        if (k >= 0) group.push_back(k);
    std::sort(group.begin(), group.end());
    // A group of more pipes than the list holds is told apart by its count.
    group.push_back(-static_cast<std::int32_t>(p.CountFlowDividing) - 1);
    return group;
}

// The refusal when a pipe end names no node of the table, or the table is not
// the one a conversion of these pipes builds (names sorted, ID = index).
// Node indices by folded name.
class NodeByName {
public:
    // Names are folded so that lookups ignore letter case. emplace keeps the first of two names
    // that fold alike, which leaves size() below the node count; nodeTableRefusal relies on that.
    explicit NodeByName(const std::vector<model::NodeFixedType>& nodes) {
        m_index.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            m_index.emplace(model::SortedNameList::foldCase(nodes[i].Name.view()), static_cast<int>(i));
    }
    // Returns -1 for a name that is not in the table.
    int operator()(std::string_view name) const {
        const auto it = m_index.find(model::SortedNameList::foldCase(name));
        return it == m_index.end() ? -1 : it->second;
    }
    std::size_t size() const { return m_index.size(); }

private:
    std::unordered_map<std::string, int> m_index;
};

// The checks run in this order: duplicate folded names, an ID that differs from its index, a pipe
// end naming no node, then a node that no pipe ends at and that is not AddedNode. The first
// failure found is returned.
std::optional<std::string> nodeTableRefusal(std::span<const PipeLayoutType> pipes,
                                            const std::vector<model::NodeFixedType>& nodes, const NodeByName& nodeOf) {
    if (nodeOf.size() != nodes.size())
        return std::string("Two nodes of the network in memory have the same name");
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].ID != i) return std::string("The node numbers of the network in memory are not those of a conversion");
    std::vector<bool> named(nodes.size(), false);
    for (const PipeLayoutType& p : pipes) {
        for (const auto* end : {&p.UpNodeName, &p.DwNodeName}) {
            const int n = nodeOf(end->view());
            if (n < 0 || static_cast<std::size_t>(n) >= nodes.size())
                return "The pipe " + p.PipeName.utf8() + " ends at the node " + end->utf8() +
                       ", which is not in the node table";
            named[static_cast<std::size_t>(n)] = true;
        }
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        if (!named[i] && !nodes[i].AddedNode)
            return "No pipe ends at the node " + nodes[i].Name.utf8();
    return std::nullopt;
}

// The refusal when the conversion's overflow pass would give a pipe an
// upstream node of its own: the pipes it would detach, by name.
std::optional<std::string> overflowRefusal(std::span<const PipeLayoutType> pipes, double overflowHeight) {
    // The trial runs on a copy with a scratch log, so the live pipes and the problem log stay
    // unchanged. A pipe counts as detached when its upstream node name changed.
    std::vector<PipeLayoutType> trial(pipes.begin(), pipes.end());
    std::vector<std::string> scratchLines;
    std::uint32_t scratchCount = 0;
    findFlowDividers(trial, overflowHeight, model::MessageList{scratchLines, scratchCount});
    std::string names;
    std::size_t count = 0;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        if (trial[i].UpNodeName.view() == pipes[i].UpNodeName.view()) continue;
        // At most five names are listed; seven detached pipes read "A, B, C, D, E and 2 more".
        if (++count <= 5) names += (names.empty() ? "" : ", ") + pipes[i].PipeName.utf8();
    }
    if (count == 0) return std::nullopt;
    if (count > 5) names += " and " + std::to_string(count - 5) + " more";
    return "After the edits the pipe" + std::string(count == 1 ? " " : "s ") + names + (count == 1 ? " leaves" : " leave") +
           " its upstream node more than " +
           base::formatShortest(overflowHeight) +
           " m above the lowest pipe leaving it: the network conversion makes such a pipe an overflow with a node "
           "of its own, which the network in memory cannot take. " +
           kExportAndConvertAdvice;
}

// Puts every field the derivations fill back to its start: no divider, a full share of 1, and -1
// in each list slot so that firstFree sees every slot as free.
void resetDerivedFields(PipeLayoutType& p) {
    p.IsDivider = false;
    p.CountFlowDividing = 1;
    p.FlowQdivider = 1.0;
    p.DivPipes.fill(-1);
    p.HDownDrop = 0;
    p.HUpStep = 0;
    p.HDownDropToPipe = -1;
    p.EnergyLossToPipe = -1;
    p.FMdischarge = false;
    p.HasUpstrDrop.fill(-1);
    p.HasUpstreamAngel.fill(-1);
    p.AngelToUpstrPipe.fill(-1.0);
}

// The derivations on the given arrays (the live ones or copies): everything
// but the calculation order.
void derive(std::span<PipeLayoutType> pipes, std::vector<model::NodeFixedType>& nodes,
            std::span<model::PipeCheckCodesRow> codes, const NodeByName& nodeOf, double overflowHeight,
            double minimumDrop) {
    const std::size_t n = pipes.size();
    // The derivations' problem lines belong to a conversion's logs; here they
    // are dropped.
    std::vector<std::string> scratchLines;
    std::uint32_t scratchCount = 0;
    const model::MessageList scratch{scratchLines, scratchCount};

    // Slopes follow the invert levels, as the network check leaves them.
    for (PipeLayoutType& p : pipes) setSlopeFromLevels(p);

    // Flow dividers, with the shares of the groups that stayed as they were.
    std::vector<std::vector<std::int32_t>> groupsBefore(n);
    std::vector<double> sharesBefore(n);
    std::vector<bool> givenBefore(n);
    // The old group, share and loaded flag are saved before resetDerivedFields clears them.
    for (std::size_t i = 0; i < n; ++i) {
        groupsBefore[i] = dividerGroup(pipes[i]);
        sharesBefore[i] = pipes[i].FlowQdivider;
        givenBefore[i] = pipes[i].FlowDividerLoaded;
        resetDerivedFields(pipes[i]);
    }
    findFlowDividers(pipes, overflowHeight, scratch);
    for (std::size_t i = 0; i < n; ++i) {
        // A saved share survives only if the pipe's group is unchanged. For example, a pipe given
        // 0.7 in the group of pipes 3 and 5 keeps 0.7 if the edit left that group alone. If a
        // third pipe joins, it takes the equal 1/3 and loses FlowDividerLoaded.
        if (dividerGroup(pipes[i]) == groupsBefore[i]) {
            pipes[i].FlowQdivider = sharesBefore[i];
            pipes[i].FlowDividerLoaded = givenBefore[i];
        } else {
            pipes[i].FlowDividerLoaded = false;
        }
    }

    // Node places, node numbers of the ends, neighbour lists, overlaps.
    placeNodesAtPipeEnds(pipes, nodes, [&nodeOf](std::string_view name) { return nodeOf(name); });
    // The node numbers come from the folded-name index, which equals the node ID because
    // nodeTableRefusal required ID = index.
    for (PipeLayoutType& p : pipes) {
        p.UpNodeIDno = nodeOf(p.UpNodeName.view());
        p.DwNodeIDno = nodeOf(p.DwNodeName.view());
    }
    linkNeighbourPipes(pipes, scratch);
    findOverlappingNodes(nodes, scratch);

    // End pipes and the check codes that follow the ends.
    for (model::PipeCheckCodesRow& row : codes)
        row[kCodeIdenticalNodes] = row[kCodeReversePair] = row[kCodeEndPipe] = row[kCodeSameNodes] = 0;
    const std::size_t endPipes = markNodePairsAndEndPipes(pipes, codes);
    for (std::size_t i = 0; i < std::min(n, codes.size()); ++i) {
        // A lone end pipe is not flagged; the end-pipe code is set only when the network has more
        // than one.
        if (pipes[i].IsEndPipe && endPipes > 1) codes[i][kCodeEndPipe] = 1;
        if (codes[i][kCodeIdenticalNodes] != 0) codes[i][kCodeSameNodes] = 1;
    }

    // Capacities, drops and angles.
    calcFullFlowCapacity(pipes, model::PipeShapes, scratch);
    calcDropsAndAngles(pipes, minimumDrop, scratch);
}

// Reads from the record it is given rather than the global, so staleDerivedData can use the model
// it checks.
double minimumDropHeight(const model::ParSetRecordT& par) {
    const int entry = model::parameterIndex(kMinimumDropKey);
    return entry >= 0 ? par.Entries[static_cast<std::size_t>(entry)].Mean : 0.0;
}

} // namespace

std::optional<std::string> rederiveEditedNetwork() {
    // Every refusal comes before any change, so a refused network is left exactly as it was.
    if (model::structureEdited()) return std::string(model::kStructureEditedMessage);
    auto& r = model::ProjectSetupRecord;
    // Only the first nPipes pipes take part, capped at the size of the array.
    const std::size_t n = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
    const std::span<PipeLayoutType> pipes(model::PipeLayout.data(), n);
    const NodeByName nodeOf(model::NodeFixed);
    if (auto refusal = nodeTableRefusal(pipes, model::NodeFixed, nodeOf)) return *refusal + ". " + kExportAndConvertAdvice;
    const double overflowHeight = model::ParSetRecord.DefaultOvFlwElevation;
    if (auto refusal = overflowRefusal(pipes, overflowHeight)) return refusal;

    // Grows the check-code table so the span below covers every pipe; the table is never shrunk.
    if (model::PipeCheckCodes.size() < n) model::PipeCheckCodes.resize(n);
    derive(pipes, model::NodeFixed, std::span<model::PipeCheckCodesRow>(model::PipeCheckCodes.data(), n), nodeOf,
           overflowHeight, minimumDropHeight(model::ParSetRecord));
    // The circular-flow messages and their count are cleared before OrderPipes runs on the new
    // node numbers.
    model::CircularFlowMessages.clear();
    model::CircularFlowCount = 0;
    engine::OrderPipes();
    return std::nullopt;
}

void stageDerivedNetworkFiles(ConversionTransaction& tx) {
    const auto& record = model::ProjectSetupRecord;
    const std::size_t pipes = record.nPipes;
    // Each file is staged only when the setup record names it. For CalcOrder, only the first
    // nPipes records are staged.
    if (!record.CalcOrderFile.empty()) tx.stageRecords(record.CalcOrderFile.utf8(), firstRecords(model::CalcOrder, pipes));
    if (!record.CheckCodeFile.empty()) tx.stage(record.CheckCodeFile.utf8(), checkCodeFileBytes());
    if (!record.NodeFixedRecordFile.empty())
        tx.stageRecords(record.NodeFixedRecordFile.utf8(), firstRecords(model::NodeFixed, record.nNodes));
    // The sediment tables an edit of a pipe's section built again
    // (rebuildEditedSedimentTable).
    if (record.nSedShapes > 0 && !record.SedShapeRecordFile.empty())
        tx.stageRecords(record.SedShapeRecordFile.utf8(), firstRecords(model::PipeSedShapes, record.nSedShapes));
}

// Works on copies of the pipes, nodes and check codes, so the model being checked is not changed.
std::vector<std::string> staleDerivedData(const model::ModelData& m) {
    std::vector<std::string> stale;
    const std::size_t n = std::min<std::size_t>(m.ProjectSetupRecord.nPipes, m.PipeLayout.size());
    std::vector<PipeLayoutType> pipes(m.PipeLayout.begin(), m.PipeLayout.begin() + static_cast<std::ptrdiff_t>(n));
    std::vector<model::NodeFixedType> nodes = m.NodeFixed;
    const NodeByName nodeOf(nodes);
    if (nodeTableRefusal(pipes, nodes, nodeOf) || overflowRefusal(pipes, m.ParSetRecord.DefaultOvFlwElevation))
        return stale; // not a network a conversion gives: the other checks speak of it
    std::vector<model::PipeCheckCodesRow> codes(n);
    // Rows that the model's check-code table lacks stay default in the copy.
    for (std::size_t i = 0; i < std::min(n, m.PipeCheckCodes.size()); ++i) codes[i] = m.PipeCheckCodes[i];
    derive(pipes, nodes, codes, nodeOf, m.ParSetRecord.DefaultOvFlwElevation, minimumDropHeight(m.ParSetRecord));

    // At most 20 pipe lines are kept. The calculation-order line below is still appended, so the
    // list can reach 21 lines.
    const auto report = [&](std::size_t i, const char* what) {
        if (stale.size() < 20)
            stale.push_back("Pipe " + std::to_string(i) + " \"" + m.PipeLayout[i].PipeName.str() + "\": its " + what +
                            " are not those its pipes give");
    };
    for (std::size_t i = 0; i < n; ++i) {
        const PipeLayoutType& a = m.PipeLayout[i];
        const PipeLayoutType& b = pipes[i];
        if (a.UpNodeIDno != b.UpNodeIDno || a.DwNodeIDno != b.DwNodeIDno) report(i, "node numbers");
        if (a.UpStrPipes != b.UpStrPipes || a.DwStrPipes != b.DwStrPipes || a.UpStrPipeNo != b.UpStrPipeNo ||
            a.DwStrPipeNo != b.DwStrPipeNo)
            report(i, "lists of upstream and downstream pipes");
        if (a.IsDivider != b.IsDivider || a.CountFlowDividing != b.CountFlowDividing || a.DivPipes != b.DivPipes)
            report(i, "flow-divider groups");
        if (a.HDownDrop != b.HDownDrop || a.HDownDropToPipe != b.HDownDropToPipe || a.HUpStep != b.HUpStep ||
            a.HasUpstrDrop != b.HasUpstrDrop || a.FMdischarge != b.FMdischarge)
            report(i, "drops");
        if (a.HasUpstreamAngel != b.HasUpstreamAngel || a.AngelToUpstrPipe != b.AngelToUpstrPipe ||
            a.EnergyLossToPipe != b.EnergyLossToPipe)
            report(i, "junction angles");
        if (a.IsEndPipe != b.IsEndPipe) report(i, "end-pipe marks");
        // All these comparisons are exact, with no tolerance for the doubles.
        if (a.Slope != b.Slope) report(i, "slope and invert levels");
    }
    std::vector<std::int32_t> up(n), dw(n);
    for (std::size_t i = 0; i < n; ++i) {
        up[i] = pipes[i].UpNodeIDno;
        dw[i] = pipes[i].DwNodeIDno;
    }
    // The expected order is built from the rederived node numbers. Only the first orderedCount
    // entries are compared, and a model CalcOrder shorter than that counts as different.
    const engine::OrderResult order = engine::orderPipesCore(up, dw);
    bool sameOrder = m.CalcOrder.size() >= order.orderedCount;
    for (std::size_t k = 0; sameOrder && k < order.orderedCount; ++k)
        sameOrder = m.CalcOrder[k] == static_cast<std::uint32_t>(order.order[k]);
    if (!sameOrder) stale.push_back("The calculation order is not the one its pipes give");
    return stale;
}

} // namespace corvane::project
