#include "project/conversions/GooseNeckVents.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/hydraulics/OrderPipes.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/EditedNetwork.h"
#include "project/NetworkCheck.h"
#include "project/NodeTable.h"
#include "project/conversions/ConversionSupport.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

// Rows of a start, end or plot state array: the pipe count, the steps it holds
// (nSteps + 1 when it holds none yet).
template <class T>
void sizeRows(model::PipeStepArray<T>& a, std::size_t rows) {
    const std::size_t columns = a.columns() > 0 ? a.columns() : std::size_t{ProjectSetupRecord.nSteps} + 1;
    a.resize(rows, columns);
}

// The node names of the pipes, in the one collation of the node table.
model::SortedNameList nodeNamesOfPipes() {
    model::SortedNameList names;
    const std::size_t pipes = std::min<std::size_t>(ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        names.add(model::PipeLayout[p].UpNodeName.view());
        names.add(model::PipeLayout[p].DwNodeName.view());
    }
    return names;
}

// The vent pipe of node `n` at pipe index `p`, from vent node `v`, with the
// roughness `roughness` (DefaultRoughness as the network check applies it).
void fillVentPipe(std::uint32_t p, std::uint32_t n, std::uint32_t v, double roughness) {
    const auto& par = model::ParSetRecord;
    const model::NodeFixedType& manhole = model::NodeFixed[n];
    const std::string name(manhole.Name.view());
    model::InitPipeLayout(p);
    model::PipeLayoutType& pipe = model::PipeLayout[p];
    pipe.PipeName = std::string(kGooseNeckPipePrefix) + name;
    pipe.UpNodeName = std::string(kGooseNeckNodePrefix) + name;
    pipe.DwNodeName = manhole.Name.view();
    pipe.PipeID = static_cast<std::int32_t>(p);
    pipe.UpNodeIDno = static_cast<std::int32_t>(v);
    pipe.DwNodeIDno = static_cast<std::int32_t>(n);
    pipe.PipeType = "G";
    pipe.PipeTypeLong = kGooseNeckPipeKind;
    pipe.PipeShape = "circ";
    pipe.PipeMaterial = kGooseNeckMaterial;
    pipe.UpX = manhole.X - 1;
    pipe.UpY = manhole.Y + 1;
    pipe.UpZ = manhole.Zroof;
    pipe.DwX = manhole.X;
    pipe.DwY = manhole.Y;
    pipe.DwZ = manhole.Zroof;
    pipe.Di = manhole.GooseDi;
    pipe.Width = manhole.GooseDi;
    pipe.Height = manhole.GooseDi;
    pipe.k_wet = roughness;
    pipe.k_dry = roughness * 0.1;
    pipe.Length = std::sqrt(2.0);
    // The pipes that leave the manhole; the node table recomputes them.
    if (n < model::NodeVaried.size() && model::NodeVaried.columns() > 0) {
        const model::NodeVariedType& first = model::NodeVaried[n][0];
        pipe.DwStrPipes = first.QgFrNodePipes;
        pipe.DwStrPipeNo = std::min<std::uint8_t>(first.nQgFr, static_cast<std::uint8_t>(model::kListCapacity));
    }
    pipe.GooseNeckAdded = true;

    // The air flow of every step; the slot after the last step repeats it.
    const auto flows = n < model::NodeVaried.size() ? model::NodeVaried[n] : std::span<model::NodeVariedType>();
    auto loaded = model::PipeLoadedPar[p];
    for (std::size_t s = 0; s < loaded.size(); ++s) {
        model::PipeLoadedParType& l = loaded[s];
        l = model::PipeLoadedParType{};
        l.GooseNeckQg = flows.empty() ? 0.0 : flows[std::min(s, flows.size() - 1)].GooseQg;
        l.BKpUp = par.VentPatm;
        l.BKpDw = par.VentPatm;
    }
}

// The vent node of node `n` at node index `v` (NodeFixed and NodeVaried hold it already).
void fillVentNode(std::uint32_t n, std::uint32_t v) {
    const model::NodeFixedType& manhole = model::NodeFixed[n];
    model::NodeFixedType node{};
    node.Name = std::string(kGooseNeckNodePrefix) + std::string(manhole.Name.view());
    node.ID = v;
    node.X = manhole.X - 1;
    node.Y = manhole.Y + 1;
    node.AddedNode = true;
    node.Avent = -1.0;
    node.Zvent = -1.0;
    node.ZventMin = -1.0;
    node.Cdvent = -1.0;
    node.Patm = -1.0;
    model::NodeFixed[v] = node;
    for (model::NodeVariedType& state : model::NodeVaried[v]) {
        state = model::NodeVariedType{};
        state.ID = v;
        state.QgToNodePipes.fill(-1);
        state.QgFrNodePipes.fill(-1);
        state.QwToNodePipes.fill(-1);
        state.QwFrNodePipes.fill(-1);
    }
}

// What the link reset of the goose-neck step clears of the pipes before it.
class SavedPipeLinks {
public:
    static SavedPipeLinks take(std::size_t pipes) {
        SavedPipeLinks s;
        const std::size_t n = std::min(pipes, model::PipeLayout.size());
        for (std::size_t i = 0; i < n; ++i) {
            const model::PipeLayoutType& p = model::PipeLayout[i];
            s.m_lists.push_back({p.HasUpstrDrop, p.HasUpstreamAngel, p.DivPipes, p.AngelToUpstrPipe, p.FlowQdivider,
                                 bool(p.FlowDividerLoaded), bool(p.IsDivider), p.CountFlowDividing});
        }
        const std::size_t rows = std::min(n, model::PipeCheckCodes.size());
        s.m_codes.assign(model::PipeCheckCodes.begin(), model::PipeCheckCodes.begin() + static_cast<std::ptrdiff_t>(rows));
        return s;
    }
    // The share of every pipe that divides the flow as many ways as before:
    // the vents never change the groups of the converted pipes, whose lists
    // a network file of an earlier goose-neck step may hold emptied.
    void restoreShares() const {
        for (std::size_t i = 0; i < m_lists.size() && i < model::PipeLayout.size(); ++i) {
            model::PipeLayoutType& p = model::PipeLayout[i];
            const Lists& before = m_lists[i];
            if (bool(p.IsDivider) != before.divider || p.CountFlowDividing != before.count) continue;
            p.FlowQdivider = before.share;
            p.FlowDividerLoaded = before.given;
        }
    }
    void restoreCodes() const {
        for (std::size_t i = 0; i < m_codes.size() && i < model::PipeCheckCodes.size(); ++i)
            model::PipeCheckCodes[i] = m_codes[i];
    }
    void restoreLists() const {
        for (std::size_t i = 0; i < m_lists.size() && i < model::PipeLayout.size(); ++i) {
            model::PipeLayoutType& p = model::PipeLayout[i];
            p.HasUpstrDrop = m_lists[i].drops;
            p.HasUpstreamAngel = m_lists[i].angled;
            p.DivPipes = m_lists[i].divPipes;
            p.AngelToUpstrPipe = m_lists[i].angles;
        }
    }

private:
    struct Lists {
        decltype(model::PipeLayoutType::HasUpstrDrop) drops;
        decltype(model::PipeLayoutType::HasUpstreamAngel) angled;
        decltype(model::PipeLayoutType::DivPipes) divPipes;
        decltype(model::PipeLayoutType::AngelToUpstrPipe) angles;
        double share;
        bool given, divider;
        decltype(model::PipeLayoutType::CountFlowDividing) count;
    };
    std::vector<Lists> m_lists;
    std::vector<model::PipeCheckCodesRow> m_codes;
};

} // namespace

void sizePipeArraysToPipeCount() {
    const std::size_t pipes = ProjectSetupRecord.nPipes;
    model::AllocateNetworkArrays();
    sizeRows(model::VarParCstart, pipes);
    sizeRows(model::VarParEnd, pipes);
    sizeRows(model::VarParCstartPlot, pipes);
}

void dropGooseNeckVents() {
    auto& r = ProjectSetupRecord;
    std::size_t keep = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
    while (keep > r.ConvertedPipeCount && model::PipeLayout[keep - 1].GooseNeckAdded) --keep;
    r.nPipes = static_cast<std::uint32_t>(keep);
    sizePipeArraysToPipeCount();

    // The vent nodes are the nodes that only the removed vent pipes named.
    std::unordered_set<std::string> named;
    for (std::size_t p = 0; p < keep; ++p) {
        named.insert(nodeNameKey(model::PipeLayout[p].UpNodeName.view()));
        named.insert(nodeNameKey(model::PipeLayout[p].DwNodeName.view()));
    }
    const std::size_t nodes = model::NodeFixed.size();
    const bool withStates = model::NodeVaried.size() == nodes;
    std::size_t kept = 0;
    for (std::size_t k = 0; k < nodes; ++k) {
        if (!named.count(nodeNameKey(model::NodeFixed[k].Name.view()))) continue;
        if (kept != k) {
            model::NodeFixed[kept] = model::NodeFixed[k];
            if (withStates) std::copy(model::NodeVaried[k].begin(), model::NodeVaried[k].end(), model::NodeVaried[kept].begin());
        }
        ++kept;
    }
    model::NodeFixed.resize(kept);
    model::NodeVaried.resize(kept, model::NodeVaried.columns() > 0 ? model::NodeVaried.columns() : r.nSteps);
    r.nNodes = static_cast<std::uint32_t>(kept);
    r.ConvertedNodeCount = static_cast<std::uint32_t>(kept);
}

void sortNodesByName(const model::SortedNameList& names) {
    const std::size_t count = names.size();
    const std::size_t columns = model::NodeVaried.columns() > 0 ? model::NodeVaried.columns()
                                                                : std::size_t{ProjectSetupRecord.nSteps};
    std::vector<model::NodeFixedType> fixed(count);
    model::PipeStepArray<model::NodeVariedType> varied(count, columns);
    std::vector<bool> placed(count, false);
    for (std::size_t k = 0; k < model::NodeFixed.size(); ++k) {
        const int at = names.indexOf(model::NodeFixed[k].Name.view());
        if (at < 0 || placed[static_cast<std::size_t>(at)]) continue;
        const auto n = static_cast<std::size_t>(at);
        placed[n] = true;
        fixed[n] = model::NodeFixed[k];
        if (k < model::NodeVaried.size())
            std::copy_n(model::NodeVaried[k].begin(), std::min(columns, model::NodeVaried.columns()), varied[n].begin());
    }
    model::NodeFixed = std::move(fixed);
    model::NodeVaried.swap(varied);
}

void AddGooseNeckClick() {
    auto& r = ProjectSetupRecord;
    const std::size_t listed = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, model::NodeFileNodeCount)),
                                                     model::NodeFileNodes.size());
    const std::size_t nodes = std::min(model::NodeFixed.size(), model::NodeVaried.size());

    // The nodes that get a vent, each once, in list order; the others lose their air flow.
    std::vector<std::uint32_t> vented;
    std::vector<bool> seen(nodes, false);
    for (std::size_t k = 0; k < listed; ++k) {
        const std::int32_t n = model::NodeFileNodes[k];
        if (n < 0 || static_cast<std::size_t>(n) >= nodes) continue;
        const auto node = static_cast<std::size_t>(n);
        if (!(model::NodeFixed[node].GooseDi > 0)) {
            for (model::NodeVariedType& state : model::NodeVaried[node]) state.GooseQg = 0;
            continue;
        }
        if (seen[node]) continue;
        seen[node] = true;
        vented.push_back(static_cast<std::uint32_t>(node));
    }

    const auto firstPipe = static_cast<std::uint32_t>(r.nPipes);
    const auto firstNode = static_cast<std::uint32_t>(nodes);
    r.nPipes = firstPipe + static_cast<std::uint32_t>(vented.size());
    r.nNodes = firstNode + static_cast<std::uint32_t>(vented.size());
    sizePipeArraysToPipeCount();
    model::NodeFixed.resize(r.nNodes);
    model::NodeVaried.resize(r.nNodes, model::NodeVaried.columns() > 0 ? model::NodeVaried.columns() : r.nSteps);
    // A default roughness no pipe can take gives way to its factory value,
    // as in the network check, with its problem line (once in the log).
    const RoughnessSetting roughness = usableDefaultRoughness();
    if (!vented.empty() && !roughness.problem.empty())
        appendLogLineOnce(model::networkProblems(), roughness.problem, model::NetworkProblemCount);
    for (std::size_t k = 0; k < vented.size(); ++k) {
        const auto p = firstPipe + static_cast<std::uint32_t>(k);
        const auto v = firstNode + static_cast<std::uint32_t>(k);
        fillVentNode(vented[k], v);
        fillVentPipe(p, vented[k], v, roughness.value);
    }

    // The link reset clears what the network conversion derived of the
    // pipes; what the pipes give is derived again below. Kept across it: the
    // check codes of the converted pipes (the network check's and the custom
    // shapes' codes describe the pipes, which the vents leave as they are; the
    // check cannot be run again, its repairs are in the pipes), the shares of
    // the dividers, given or not, and, for a network the re-derivation
    // refuses, the derived lists as they were.
    const SavedPipeLinks saved = SavedPipeLinks::take(firstPipe);
    model::ResetPipeLinks();
    sortNodesByName(nodeNamesOfPipes());
    // The rebuilt node table clears every node's mean inflow; the nodes keep
    // the inflow their flow file gave them (the vents have none), so that
    // what is written from it (the export, the modified flow) carries the water.
    std::vector<std::pair<std::string, double>> inflows;
    inflows.reserve(model::NodeFixed.size());
    for (const model::NodeFixedType& node : model::NodeFixed) inflows.emplace_back(node.Name.view(), node.QwAv);
    BuildNodeTable();
    for (const auto& [name, inflow] : inflows)
        if (const int n = model::NodeNameList.indexOf(name); n >= 0 && static_cast<std::size_t>(n) < model::NodeFixed.size())
            model::NodeFixed[static_cast<std::size_t>(n)].QwAv = inflow;
    for (std::size_t n = 0; n < model::NodeFixed.size() && n < model::NodeVaried.size(); ++n)
        for (model::NodeVariedType& state : model::NodeVaried[n]) state.ID = model::NodeFixed[n].ID;
    // Drops, junction angles, dividers, end pipes and the calculation order
    // as a conversion of the network with its vents gives them, so that a node
    // file that changes nothing of the network leaves its runs as they were.
    if (rederiveEditedNetwork()) {
        saved.restoreLists();
        engine::OrderPipes();
    }
    saved.restoreShares();
    saved.restoreCodes();
}

void stageGooseNeckFiles(ConversionTransaction& tx) {
    const auto& r = ProjectSetupRecord;
    const std::size_t pipes = r.nPipes;
    tx.stageRecords(r.CalcOrderFile.utf8(), firstRecords(model::CalcOrder, pipes));
    tx.stageRecords(r.PipeVarRecordFile.utf8(), firstRecords(model::PipeVar, pipes));
    tx.stageRecords(r.GasFlowRecordFile.utf8(),
                    std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all()));
    tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, pipes));
    tx.stage(r.CheckCodeFile.utf8(), checkCodeFileBytes());
    tx.stageRecords(r.NodeVariedRecordFile.utf8(),
                    std::span<const model::NodeVariedType>(model::NodeVaried.all()));
    tx.stageRecords(r.NodeFixedRecordFile.utf8(), firstRecords(model::NodeFixed, r.nNodes));
}

} // namespace corvane::project
