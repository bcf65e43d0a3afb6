#include "editing/NetworkEdits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>

#include "engine/quality/RunPreparation.h"
#include "map/PickState.h"
#include "model/ParameterTable.h"
#include "project/EditedNetwork.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"

namespace corvane::editing {

model::PipeLayoutType EditBuffer{};
std::vector<DeletePipesList> PipesToDelete;
std::uint16_t PipesToDeleteCount = 0;
std::vector<SplitPipesList> PipesToSplit;
std::uint8_t JoinMode = 0;
std::int32_t JoinUpstreamPipe = -1, JoinDownstreamPipe = -1;
std::int32_t SmoothUpPosition = -1, SmoothDownPosition = -1;
std::int32_t NewNodeCounter = 0;
std::vector<std::int32_t*> ToolPipeIndices;
std::vector<std::vector<std::int32_t>*> ToolPipeLists;
std::vector<std::int32_t*> ToolNodeIndices;
std::int32_t FailReservationAt = -1;

void resetEditState() {
    EditBuffer = model::PipeLayoutType{};
    PipesToDelete.clear();
    PipesToDeleteCount = 0;
    PipesToSplit.clear();
    JoinMode = 0;
    JoinUpstreamPipe = JoinDownstreamPipe = -1;
    SmoothUpPosition = SmoothDownPosition = -1;
    NewNodeCounter = 0;
    forgetNodeNameIndex();
    for (std::int32_t* index : ToolPipeIndices) *index = -1;
    for (std::vector<std::int32_t>* list : ToolPipeLists) list->clear();
    for (std::int32_t* index : ToolNodeIndices) *index = -1;
}

bool loadInputsBeforeEdit(base::MessageSink& sink, project::LoaderUi& ui) {
    using project::Needed;
    if (model::EditState != model::NetworkEditState::None) return true;
    switch (project::ensureNetworkLoaded(sink, ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: sink.error("The project has no converted network to edit"); return false;
    case Needed::Failed: return false;
    }
    // The dosing plan comes with the flow, as every run loads them.
    const bool flowWasLoaded = model::FlowLoaded;
    if (project::ensureFlowLoaded(sink, ui) == Needed::Failed) return false;
    if (!flowWasLoaded && !project::LoadConvertedDosing(sink)) return false;
    return project::ensureNodesLoaded(sink, ui) != Needed::Failed;
}

namespace {

using model::ModelData;

// Room for `rows` entries, doubling past the present capacity so that a run
// of single appends copies each array a logarithmic number of times.
template <class V>
void reserveGrowing(V& v, std::size_t needed) {
    if (needed <= v.capacity()) return;
    v.reserve(std::max(needed, v.capacity() * 2));
}

// Compacts `v` (one entry per pipe) by `newIndex`: kept entries move down
// in order, so one forward pass suffices.
template <class V>
void compactVector(V& v, const std::vector<std::int32_t>& newIndex, std::size_t kept) {
    const std::size_t n = std::min(v.size(), newIndex.size());
    for (std::size_t i = 0; i < n; ++i)
        if (newIndex[i] >= 0 && static_cast<std::size_t>(newIndex[i]) != i)
            v[static_cast<std::size_t>(newIndex[i])] = std::move(v[i]);
    v.resize(std::min(kept, v.size()));
}

template <class T>
std::span<std::byte> bytesOf(std::span<T> row) {
    return {reinterpret_cast<std::byte*>(row.data()), row.size_bytes()};
}

// A table row for a std::vector member with one entry per pipe.
template <auto Member>
PipeArray vectorArray(const char* name) {
    return PipeArray{
        name,
        [](const ModelData& m) { return (m.*Member).size(); },
        [](ModelData& m, std::size_t row) { return bytesOf(std::span((m.*Member).data() + row, 1)); },
        [](ModelData& m, std::size_t rows) { reserveGrowing(m.*Member, rows); },
        [](ModelData& m, std::size_t rows) { (m.*Member).resize(rows); },
        [](ModelData& m, const std::vector<std::int32_t>& newIndex, std::size_t kept) {
            compactVector(m.*Member, newIndex, kept);
        }};
}

// A table row for a member with a row of its own size per pipe (GasWater):
// the rows move as wholes, their bytes are the cells.
template <auto Member>
PipeArray rowsArray(const char* name) {
    PipeArray a = vectorArray<Member>(name);
    a.rowBytes = [](ModelData& m, std::size_t row) { return bytesOf(std::span((m.*Member)[row])); };
    return a;
}

// A table row for a PipeStepArray member (one row of steps per pipe).
template <auto Member>
PipeArray stepArray(const char* name) {
    return PipeArray{
        name,
        [](const ModelData& m) { return (m.*Member).size(); },
        [](ModelData& m, std::size_t row) { return bytesOf((m.*Member)[row]); },
        [](ModelData& m, std::size_t rows) {
            auto& a = m.*Member;
            if (rows > a.capacityRows()) a.reserveRows(std::max(rows, a.capacityRows() * 2));
        },
        [](ModelData& m, std::size_t rows) { (m.*Member).resize(rows, (m.*Member).columns()); },
        [](ModelData& m, const std::vector<std::int32_t>& newIndex, std::size_t kept) {
            auto& a = m.*Member;
            const std::size_t n = std::min(a.size(), newIndex.size());
            for (std::size_t i = 0; i < n; ++i)
                if (newIndex[i] >= 0 && static_cast<std::size_t>(newIndex[i]) != i)
                    std::copy_n(a[i].begin(), a.columns(), a[static_cast<std::size_t>(newIndex[i])].begin());
            a.resize(std::min(kept, a.size()), a.columns());
        }};
}

// The air-flow net of every pipe lives with the map's picks, not in ModelData.
PipeArray briskoNetArray() {
    return PipeArray{
        "BriskoNetOfPipe",
        [](const ModelData&) { return map::BriskoNetOfPipe.size(); },
        [](ModelData&, std::size_t row) { return bytesOf(std::span(map::BriskoNetOfPipe.data() + row, 1)); },
        [](ModelData&, std::size_t rows) { reserveGrowing(map::BriskoNetOfPipe, rows); },
        [](ModelData&, std::size_t rows) { map::BriskoNetOfPipe.resize(rows); },
        [](ModelData&, const std::vector<std::int32_t>& newIndex, std::size_t kept) {
            compactVector(map::BriskoNetOfPipe, newIndex, kept);
        }};
}

const std::vector<PipeArray>& table() {
    static const std::vector<PipeArray> arrays{
        vectorArray<&ModelData::PipeLayout>("PipeLayout"),
        vectorArray<&ModelData::PipeVar>("PipeVar"),
        vectorArray<&ModelData::PipeResults>("PipeResults"),
        stepArray<&ModelData::PipeLoadedPar>("PipeLoadedPar"),
        stepArray<&ModelData::PipeFlowPar>("PipeFlowPar"),
        stepArray<&ModelData::WaterHydraulics>("WaterHydraulics"),
        stepArray<&ModelData::GasHydraulics>("GasHydraulics"),
        stepArray<&ModelData::VarParCstart>("VarParCstart"),
        stepArray<&ModelData::runInflow>("runInflow"),
        stepArray<&ModelData::runSource>("runSource"),
        stepArray<&ModelData::VarParEnd>("VarParEnd"),
        stepArray<&ModelData::VarParCstartPlot>("VarParCstartPlot"),
        rowsArray<&ModelData::GasWater>("GasWater"),
        vectorArray<&ModelData::PipeCheckCodes>("PipeCheckCodes"),
        vectorArray<&ModelData::PipeLevelAboveNode>("PipeLevelAboveNode"),
        stepArray<&ModelData::WallShear>("WallShear"),
        stepArray<&ModelData::StepCorrosionMax>("StepCorrosionMax"),
        stepArray<&ModelData::StepCorrosionMean>("StepCorrosionMean"),
        stepArray<&ModelData::StepVwMean>("StepVwMean"),
        stepArray<&ModelData::StepVgMean>("StepVgMean"),
        stepArray<&ModelData::StepDepthMean>("StepDepthMean"),
        stepArray<&ModelData::backwardGasSteps>("backwardGasSteps"),
        vectorArray<&ModelData::PipeRefVelocity>("PipeRefVelocity"),
        briskoNetArray(),
    };
    return arrays;
}

std::uint32_t& pipeCount() { return model::liveModel().ProjectSetupRecord.nPipes; }

// Counts the allocations of one edit; throws std::bad_alloc at the one
// FailReservationAt names, as a full memory would.
class AllocationPoints {
public:
    AllocationPoints() = default;
    AllocationPoints(const AllocationPoints&) = delete;
    AllocationPoints& operator=(const AllocationPoints&) = delete;
    ~AllocationPoints() { FailReservationAt = -1; }
    void next() {
        if (FailReservationAt >= 0 && m_number++ == FailReservationAt) {
            FailReservationAt = -1;
            throw std::bad_alloc();
        }
    }

private:
    std::int32_t m_number = 0;
};

// Reserves room for `rows` rows in every array that holds rows now; throws
// before anything changes.
void reserveAll(ModelData& m, std::size_t rows) {
    AllocationPoints points;
    for (const PipeArray& a : table()) {
        if (a.rows(m) != m.PipeLayout.size()) continue; // it holds nothing yet and is not grown
        points.next();
        a.reserve(m, rows);
    }
}

std::int32_t remapIndex(std::int32_t index, const std::vector<std::int32_t>& newIndex) {
    if (index < 0) return index;
    if (static_cast<std::size_t>(index) >= newIndex.size()) return -1;
    return newIndex[static_cast<std::size_t>(index)];
}

// Gives every stored pipe index its new value after pipes were removed
// (`newIndex[old]`, -1 for a removed pipe).
void remapPipeIndices(ModelData& m, const std::vector<std::int32_t>& newIndex) {
    auto remap = [&](std::int32_t& index) { index = remapIndex(index, newIndex); };
    const std::size_t pipes = m.PipeLayout.size();
    for (std::size_t i = 0; i < pipes; ++i) {
        model::PipeLayoutType& pipe = m.PipeLayout[i];
        for (auto& up : pipe.UpStrPipes) remap(up);
        for (auto& dw : pipe.DwStrPipes) remap(dw);
        for (auto& div : pipe.DivPipes) remap(div);
    }
    // The calculation order keeps its ordered pipes that remain, in order.
    std::size_t ordered = 0;
    const std::size_t validOrder = std::min<std::size_t>(m.orderedPipeCount, m.CalcOrder.size());
    for (std::size_t i = 0; i < validOrder; ++i) {
        const std::int32_t to = remapIndex(static_cast<std::int32_t>(m.CalcOrder[i]), newIndex);
        if (to >= 0) m.CalcOrder[ordered++] = static_cast<std::uint32_t>(to);
    }
    m.orderedPipeCount = static_cast<std::uint32_t>(ordered);
    m.CalcOrder.resize(pipes);
    std::fill(m.CalcOrder.begin() + static_cast<std::ptrdiff_t>(ordered), m.CalcOrder.end(), 0u);
    // A dosing point goes with its pipe.
    std::erase_if(m.DosingPoints, [&](model::DosingType& d) {
        const std::int32_t to = remapIndex(static_cast<std::int32_t>(d.n), newIndex);
        if (to < 0) return true;
        d.n = static_cast<std::uint32_t>(to);
        return false;
    });
    for (auto& target : m.AutoCalTargetPipes) remap(target);
    // The restriction lists and their upstream lists are rebuilt by every run.
    m.RestrictionListMode1.clear();
    m.RestrictionListMode2.clear();
    m.UpstreamPipeLists.clear();
    m.UpstreamPipeCounts.clear();

    remap(map::PickedPipe);
    remap(map::SelectedPipe);
    remap(map::FlowPathFromPipe);
    remap(map::FlowPathToPipe);
    // A flow path that lost a pipe is no path any more.
    bool pathBroken = false;
    for (auto& p : map::FlowPath) {
        remap(p);
        pathBroken = pathBroken || p < 0;
    }
    if (pathBroken) {
        map::FlowPath.clear();
        map::FlowPathShown = false;
        SmoothUpPosition = SmoothDownPosition = -1;
    }
    remap(JoinUpstreamPipe);
    remap(JoinDownstreamPipe);
    for (std::int32_t* index : ToolPipeIndices) remap(*index);
    for (std::vector<std::int32_t>* list : ToolPipeLists)
        for (std::int32_t& index : *list) remap(index);
    std::erase_if(PipesToDelete, [&](DeletePipesList& d) {
        const std::int32_t to = remapIndex(static_cast<std::int32_t>(d.n), newIndex);
        if (to < 0) return true;
        d.n = static_cast<std::uint32_t>(to);
        return false;
    });
    PipesToDeleteCount = static_cast<std::uint16_t>(PipesToDelete.size());
    std::erase_if(PipesToSplit, [&](SplitPipesList& s) {
        s.PipeNo = remapIndex(s.PipeNo, newIndex);
        return s.PipeNo < 0;
    });
}

void remapNodeIndices(ModelData& m, const std::vector<std::int32_t>& newIndex) {
    auto remapCallout = [&](auto& callouts) {
        std::erase_if(callouts, [&](auto& c) {
            const std::int32_t to = remapIndex(static_cast<std::int32_t>(c.PositionInNodeFile), newIndex);
            if (to < 0) return true;
            c.PositionInNodeFile = static_cast<std::uint32_t>(to);
            return false;
        });
    };
    remapCallout(m.NodeCallouts);
    remapCallout(m.GasEqCallouts);
    std::erase_if(m.NodeFileNodes, [&](std::int32_t& n) {
        n = remapIndex(n, newIndex);
        return n < 0;
    });
    m.NodeFileNodeCount = static_cast<std::int32_t>(m.NodeFileNodes.size());
    map::SelectedNode = remapIndex(map::SelectedNode, newIndex);
    if (map::SelectedNode < 0) {
        map::SelectedNodeName.clear();
        map::SelectedNodePoint = -1;
    }
    map::PickedNode = remapIndex(map::PickedNode, newIndex);
    for (std::int32_t* index : ToolNodeIndices) *index = remapIndex(*index, newIndex);
    for (auto& split : PipesToSplit)
        for (auto& node : split.NewNodesNumb) node = remapIndex(node, newIndex);
}

void markStructureEdit(ModelData& m) {
    m.EditState = model::NetworkEditState::Structure;
    m.EditsNotExported = true;
    m.ProjectSetupRecord.HydraulicsStamp = 0;
}

// Node index by node ID: a direct table while the IDs stay near the node
// count (new nodes get the largest ID + 1), a sorted list otherwise. A
// repeated ID finds its first node; the checker reports the repeat itself.
class NodeIndexById {
public:
    explicit NodeIndexById(const std::vector<model::NodeFixedType>& nodes) {
        std::uint32_t largest = 0;
        for (const auto& node : nodes) largest = std::max(largest, node.ID);
        if (static_cast<std::size_t>(largest) <= 4 * nodes.size() + 1024) {
            m_direct.assign(static_cast<std::size_t>(largest) + 1, -1);
            for (std::size_t i = nodes.size(); i-- > 0;) m_direct[nodes[i].ID] = static_cast<std::int32_t>(i);
        } else {
            m_sorted.reserve(nodes.size());
            for (std::size_t i = 0; i < nodes.size(); ++i)
                m_sorted.emplace_back(nodes[i].ID, static_cast<std::int32_t>(i));
            std::stable_sort(m_sorted.begin(), m_sorted.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        }
    }
    // -1 when no node has the ID.
    std::int32_t find(std::int32_t id) const {
        if (id < 0) return -1;
        const auto key = static_cast<std::uint32_t>(id);
        if (!m_sorted.empty() || m_direct.empty()) {
            const auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), key,
                                             [](const auto& entry, std::uint32_t k) { return entry.first < k; });
            return it != m_sorted.end() && it->first == key ? it->second : -1;
        }
        return key < m_direct.size() ? m_direct[key] : -1;
    }

private:
    std::vector<std::int32_t> m_direct;
    std::vector<std::pair<std::uint32_t, std::int32_t>> m_sorted;
};

std::vector<std::string> foldedNodeNames(const ModelData& m) {
    std::vector<std::string> names;
    names.reserve(m.NodeFixed.size());
    for (const auto& node : m.NodeFixed) names.push_back(model::SortedNameList::foldCase(node.Name.view()));
    return names;
}

// The node an end names by its ID, and whether the end's name is that
// node's (case ignored); node -1 when the end names no node.
struct EndMatch {
    std::int32_t node = -1;
    bool agrees = false;
};

EndMatch matchEnd(std::int32_t id, const base::ShortStr<50>& endName, const NodeIndexById& byId,
                  const std::vector<std::string>& folded) {
    EndMatch match;
    match.node = byId.find(id);
    if (match.node >= 0)
        match.agrees = model::SortedNameList::foldCase(endName.view()) == folded[static_cast<std::size_t>(match.node)];
    return match;
}

// PipeIDs are given as indices, so they stay near the pipe count and a
// direct table serves; any other PipeID goes to the sorted side list.
bool directPipeId(std::int32_t id, std::size_t pipes) {
    return id >= 0 && static_cast<std::size_t>(id) <= 4 * pipes + 1024;
}

} // namespace

EndNameAgreement snapshotEndNames(const ModelData& m) {
    EndNameAgreement agreement;
    const NodeIndexById byId(m.NodeFixed);
    const std::vector<std::string> folded = foldedNodeNames(m);
    const std::size_t pipes = std::min<std::size_t>(m.ProjectSetupRecord.nPipes, m.PipeLayout.size());
    std::int32_t largest = -1;
    for (std::size_t i = 0; i < pipes; ++i)
        if (directPipeId(m.PipeLayout[i].PipeID, pipes)) largest = std::max(largest, m.PipeLayout[i].PipeID);
    agreement.byPipeId.assign(static_cast<std::size_t>(largest + 1), 0);
    for (std::size_t i = 0; i < pipes; ++i) {
        const model::PipeLayoutType& pipe = m.PipeLayout[i];
        std::uint8_t bits = EndNameAgreement::kSeen;
        if (matchEnd(pipe.UpNodeIDno, pipe.UpNodeName, byId, folded).agrees) bits |= EndNameAgreement::kUpAgrees;
        if (matchEnd(pipe.DwNodeIDno, pipe.DwNodeName, byId, folded).agrees) bits |= EndNameAgreement::kDwAgrees;
        if (directPipeId(pipe.PipeID, pipes)) {
            std::uint8_t& slot = agreement.byPipeId[static_cast<std::size_t>(pipe.PipeID)];
            slot = slot == 0 ? bits : static_cast<std::uint8_t>(slot | EndNameAgreement::kRepeated);
        } else {
            agreement.other.emplace_back(pipe.PipeID, bits);
        }
    }
    auto& other = agreement.other;
    std::stable_sort(other.begin(), other.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < other.size(); ++i) {
        if (kept > 0 && other[kept - 1].first == other[i].first)
            other[kept - 1].second |= EndNameAgreement::kRepeated;
        else
            other[kept++] = other[i];
    }
    other.resize(kept);
    return agreement;
}

std::span<const PipeArray> pipeArrays() { return table(); }

bool AppendPipes(std::uint32_t k, std::optional<std::int32_t> sourcePipe) {
    ModelData& m = model::liveModel();
    const std::size_t before = pipeCount();
    if (k == 0) return false;
    if (sourcePipe && (*sourcePipe < 0 || static_cast<std::size_t>(*sourcePipe) >= before)) return false;
    const std::size_t after = before + k;
    reserveAll(m, after);
    // From here on nothing allocates: every array grows within its room.
    const model::PipeLayoutType source =
        sourcePipe ? m.PipeLayout[static_cast<std::size_t>(*sourcePipe)] : model::PipeLayoutType{};
    for (const PipeArray& a : table())
        if (a.rows(m) == before) a.grow(m, after); // an array that holds nothing yet stays empty
    if (sourcePipe) {
        for (std::size_t i = before; i < after; ++i) m.PipeLayout[i] = source;
    } else {
        EditBuffer.PipeID = static_cast<std::int32_t>(before);
        m.PipeLayout[before] = EditBuffer;
    }
    pipeCount() = static_cast<std::uint32_t>(after);
    m.CalcOrder.resize(std::min(m.CalcOrder.capacity(), after));
    markStructureEdit(m);
    return true;
}

bool RemovePipes(std::vector<std::int32_t> pipes) {
    ModelData& m = model::liveModel();
    const std::size_t before = pipeCount();
    if (pipes.empty()) return true;
    for (std::int32_t p : pipes)
        if (p < 0 || static_cast<std::size_t>(p) >= before) return false;
    // The old-to-new map: -1 for a removed pipe, the rest numbered in order.
    // It is the removal's one allocation: the compaction moves rows within
    // their arrays and the remap rewrites indices in place, so past this
    // point nothing can fail.
    AllocationPoints points;
    points.next();
    std::vector<std::int32_t> newIndex(before, 0);
    for (std::int32_t p : pipes) newIndex[static_cast<std::size_t>(p)] = -1;
    std::size_t kept = 0;
    for (auto& to : newIndex)
        if (to == 0) to = static_cast<std::int32_t>(kept++);
    for (const PipeArray& a : table()) a.compact(m, newIndex, kept);
    pipeCount() = static_cast<std::uint32_t>(kept);
    remapPipeIndices(m, newIndex);
    markStructureEdit(m);
    return true;
}

bool RemovePipeAt(std::int32_t p) { return RemovePipes({p}); }

bool RemoveListedPipes() {
    std::vector<std::int32_t> pipes;
    pipes.reserve(PipesToDelete.size());
    for (const DeletePipesList& d : PipesToDelete) pipes.push_back(static_cast<std::int32_t>(d.n));
    if (!RemovePipes(std::move(pipes))) return false;
    PipesToDelete.clear();
    PipesToDeleteCount = 0;
    return true;
}

namespace {

// The node index by folded name for the edit session: built once from the
// node table and kept by the edits that add nodes, so that a lookup costs no
// scan of the table. It answers for the table it was built from (the same
// storage and count); any other table, or a hit whose node no longer has the
// name, rebuilds it. Of nodes with the same folded name it keeps the first.
struct NodeNameIndex {
    std::unordered_map<std::string, std::int32_t> byName;
    const model::NodeFixedType* table = nullptr;
    std::size_t count = 0;
    bool built = false;

    bool current(const std::vector<model::NodeFixedType>& nodes) const {
        return built && table == nodes.data() && count == nodes.size();
    }
    void rebuild(const std::vector<model::NodeFixedType>& nodes) {
        byName.clear();
        byName.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            byName.emplace(model::SortedNameList::foldCase(nodes[i].Name.view()), static_cast<std::int32_t>(i));
        table = nodes.data();
        count = nodes.size();
        built = true;
    }
};
NodeNameIndex NodeNames;

} // namespace

void forgetNodeNameIndex() { NodeNames = NodeNameIndex{}; }

std::int32_t findNode(const std::string& name) {
    const std::string folded = model::SortedNameList::foldCase(name);
    const auto& nodes = model::liveModel().NodeFixed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 || !NodeNames.current(nodes)) NodeNames.rebuild(nodes);
        const auto it = NodeNames.byName.find(folded);
        if (it == NodeNames.byName.end()) return -1;
        const auto at = static_cast<std::size_t>(it->second);
        if (at < nodes.size() && model::SortedNameList::foldCase(nodes[at].Name.view()) == folded) return it->second;
    }
    return -1;
}

std::optional<std::string> AppendNode(const std::string& name, double x, double y) {
    ModelData& m = model::liveModel();
    if (name.empty()) return std::string("A new node needs a name");
    if (name.size() > 50) return "The node name \"" + name + "\" is longer than 50 characters";
    if (findNode(name) >= 0) return "A node named \"" + name + "\" already exists";
    std::uint32_t nextId = 0;
    for (const auto& node : m.NodeFixed) nextId = std::max(nextId, node.ID + 1);
    const std::size_t nodes = m.NodeFixed.size();
    // Room first, so that a failed allocation leaves both tables as they were.
    reserveGrowing(m.NodeFixed, nodes + 1);
    const bool hasVaried = m.NodeVaried.size() == nodes && m.NodeVaried.columns() > 0;
    if (hasVaried && nodes + 1 > m.NodeVaried.capacityRows())
        m.NodeVaried.reserveRows(std::max(nodes + 1, m.NodeVaried.capacityRows() * 2));
    model::NodeFixedType node{};
    node.Name.assign(name);
    node.ID = nextId;
    node.X = x;
    node.Y = y;
    const bool indexed = NodeNames.current(m.NodeFixed);
    const bool listed = model::NodeNameList.size() == nodes;
    m.NodeFixed.push_back(node);
    if (hasVaried) m.NodeVaried.resize(nodes + 1, m.NodeVaried.columns());
    m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodes + 1);
    // The name goes into the session's index and the sorted name list as
    // they stand, when they were those of the table before.
    if (indexed) {
        NodeNames.byName.emplace(model::SortedNameList::foldCase(name), static_cast<std::int32_t>(nodes));
        NodeNames.table = m.NodeFixed.data();
        NodeNames.count = m.NodeFixed.size();
    }
    if (listed)
        model::NodeNameList.add(node.Name.view());
    else
        model::rebuildNodeNameList();
    markStructureEdit(m);
    return std::nullopt;
}

std::optional<std::string> RemoveNodeAt(std::int32_t index) {
    ModelData& m = model::liveModel();
    const std::size_t nodes = m.NodeFixed.size();
    if (index < 0 || static_cast<std::size_t>(index) >= nodes) return std::string("No such node");
    const model::NodeFixedType& node = m.NodeFixed[static_cast<std::size_t>(index)];
    const std::string folded = model::SortedNameList::foldCase(node.Name.view());
    const auto id = static_cast<std::int32_t>(node.ID);
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const model::PipeLayoutType& pipe = m.PipeLayout[i];
        if (pipe.UpNodeIDno == id || pipe.DwNodeIDno == id ||
            model::SortedNameList::foldCase(pipe.UpNodeName.view()) == folded ||
            model::SortedNameList::foldCase(pipe.DwNodeName.view()) == folded)
            return "The node \"" + node.Name.str() + "\" is used by the pipe \"" + pipe.PipeName.str() + "\"";
    }
    std::vector<std::int32_t> newIndex(nodes);
    for (std::size_t i = 0; i < nodes; ++i)
        newIndex[i] = i < static_cast<std::size_t>(index) ? static_cast<std::int32_t>(i)
                      : i == static_cast<std::size_t>(index) ? -1
                                                             : static_cast<std::int32_t>(i - 1);
    m.NodeFixed.erase(m.NodeFixed.begin() + index);
    if (m.NodeVaried.size() == nodes) {
        for (std::size_t i = static_cast<std::size_t>(index) + 1; i < nodes; ++i)
            std::copy_n(m.NodeVaried[i].begin(), m.NodeVaried.columns(), m.NodeVaried[i - 1].begin());
        m.NodeVaried.resize(nodes - 1, m.NodeVaried.columns());
    }
    m.ProjectSetupRecord.nNodes = static_cast<std::uint32_t>(nodes - 1);
    remapNodeIndices(m, newIndex);
    forgetNodeNameIndex();
    model::rebuildNodeNameList();
    markStructureEdit(m);
    return std::nullopt;
}

bool valueChanged(double before, double after, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(before * scale) != std::nearbyint(after * scale);
}

void markValueEdit() {
    ModelData& m = model::liveModel();
    if (m.EditState == model::NetworkEditState::None) m.EditState = model::NetworkEditState::Values;
    m.EditsNotExported = true;
    m.ProjectSetupRecord.HydraulicsStamp = 0;
}

void setPipeValue(model::PipeLayoutType& pipe, double& field, double after, int decimals, base::DelphiBool& flag) {
    if (valueChanged(field, after, decimals)) {
        flag = base::DelphiBool(true);
        pipe.ModEdited = base::DelphiBool(true);
    }
    field = after;
    markValueEdit();
}

void RegridPipe(std::int32_t p) {
    ModelData& m = model::liveModel();
    if (p < 0 || static_cast<std::size_t>(p) >= pipeCount()) return;
    const double length = m.PipeLayout[static_cast<std::size_t>(p)].Length;
    const int entry = model::parameterIndex("defaultdx");
    const double stored = entry >= 0 ? m.ParSetRecord.Entries[static_cast<std::size_t>(entry)].Mean : 0.0;
    // Before the first run DxDefault is not drawn yet: the stored value stands in.
    const double cell = m.DxDefault > 0 ? m.DxDefault : stored;
    if (!(length > 0)) return;
    const double dx = engine::reachLength(length, cell, stored);
    if (m.PipeFlowPar.size() > static_cast<std::size_t>(p) && m.PipeFlowPar.columns() > 0)
        m.PipeFlowPar[static_cast<std::size_t>(p)][0].dx = dx;
    // A profile longer than a run may give a pipe is not sized: the run refuses such a pipe.
    const std::size_t cells = engine::profileCellCount(length, dx);
    if (m.GasWater.size() > static_cast<std::size_t>(p) && cells <= engine::kMaxProfileCells)
        m.GasWater[static_cast<std::size_t>(p)].resize(cells);
    markValueEdit();
}

namespace {

// Reports every end that agreed with its node's name in `before` and no
// longer does: one pass over the pipes, each PipeID looked up directly.
void checkEndNamesKept(const ModelData& m, const EndNameAgreement& before, const std::vector<std::string>& folded,
                       std::vector<std::string>& problems) {
    const NodeIndexById byId(m.NodeFixed);
    auto agreedBefore = [&](std::int32_t id) -> std::uint8_t {
        if (id >= 0 && static_cast<std::size_t>(id) < before.byPipeId.size())
            return before.byPipeId[static_cast<std::size_t>(id)];
        const auto it = std::lower_bound(before.other.begin(), before.other.end(), id,
                                         [](const auto& entry, std::int32_t k) { return entry.first < k; });
        return it != before.other.end() && it->first == id ? it->second : 0;
    };
    const std::size_t pipes = std::min<std::size_t>(m.ProjectSetupRecord.nPipes, m.PipeLayout.size());
    for (std::size_t i = 0; i < pipes; ++i) {
        const model::PipeLayoutType& pipe = m.PipeLayout[i];
        const std::uint8_t bits = agreedBefore(pipe.PipeID);
        if (!(bits & EndNameAgreement::kSeen) || (bits & EndNameAgreement::kRepeated)) continue;
        const struct {
            std::uint8_t agreed;
            std::int32_t id;
            const base::ShortStr<50>& name;
            const char* which;
        } ends[] = {{EndNameAgreement::kUpAgrees, pipe.UpNodeIDno, pipe.UpNodeName, "upstream"},
                    {EndNameAgreement::kDwAgrees, pipe.DwNodeIDno, pipe.DwNodeName, "downstream"}};
        for (const auto& end : ends) {
            if (!(bits & end.agreed)) continue;
            const EndMatch match = matchEnd(end.id, end.name, byId, folded);
            if (match.node >= 0 && !match.agrees)
                problems.push_back("Pipe " + std::to_string(i) + " \"" + pipe.PipeName.str() + "\": its " + end.which +
                                   " end names \"" + end.name.str() + "\", its node is \"" +
                                   m.NodeFixed[static_cast<std::size_t>(match.node)].Name.str() + "\"");
        }
    }
}

} // namespace

std::vector<std::string> checkNetworkInvariants(const model::ModelData& m, const EndNameAgreement* before) {
    std::vector<std::string> problems;
    const std::size_t pipes = m.ProjectSetupRecord.nPipes;
    const std::size_t nodes = m.ProjectSetupRecord.nNodes;
    auto& mutableModel = const_cast<ModelData&>(m);
    for (const PipeArray& a : table()) {
        const std::size_t rows = a.rows(mutableModel);
        const bool required = std::string_view(a.name) == "PipeLayout";
        if (rows != pipes && (rows != 0 || required))
            problems.push_back(std::string(a.name) + " holds " + std::to_string(rows) + " rows for " +
                               std::to_string(pipes) + " pipes");
    }
    if (m.NodeFixed.size() != nodes)
        problems.push_back("NodeFixed holds " + std::to_string(m.NodeFixed.size()) + " nodes for " +
                           std::to_string(nodes));
    if (!m.NodeVaried.empty() && m.NodeVaried.size() != m.NodeFixed.size())
        problems.push_back("NodeVaried holds " + std::to_string(m.NodeVaried.size()) + " rows for " +
                           std::to_string(m.NodeFixed.size()) + " nodes");
    // IDs: nodes are mostly stored in ascending ID order, which a single pass
    // confirms (and which then proves there are no repeats); otherwise a
    // sorted copy finds the repeats. Either way `ids` ends up sorted for the
    // lookups below.
    std::vector<std::uint32_t> ids;
    ids.reserve(m.NodeFixed.size());
    bool ascending = true;
    for (const auto& node : m.NodeFixed) {
        ascending = ascending && (ids.empty() || node.ID > ids.back());
        ids.push_back(node.ID);
    }
    if (!ascending) {
        std::sort(ids.begin(), ids.end());
        for (std::size_t i = 1; i < ids.size(); ++i)
            if (ids[i] == ids[i - 1]) problems.push_back("Node ID " + std::to_string(ids[i]) + " repeats");
    }
    // Names: sorting hashes of the folded names finds repeats without sorting
    // the strings; only names whose hashes meet are compared.
    const std::vector<std::string> folded = foldedNodeNames(m);
    std::vector<std::pair<std::size_t, std::uint32_t>> nameKeys; // hash of the folded name, node
    nameKeys.reserve(m.NodeFixed.size());
    for (std::size_t i = 0; i < m.NodeFixed.size(); ++i)
        nameKeys.emplace_back(std::hash<std::string>{}(folded[i]), static_cast<std::uint32_t>(i));
    std::sort(nameKeys.begin(), nameKeys.end());
    for (std::size_t i = 0; i < nameKeys.size();) {
        std::size_t end = i + 1;
        while (end < nameKeys.size() && nameKeys[end].first == nameKeys[i].first) ++end;
        if (end - i > 1) {
            std::vector<std::string> names;
            for (std::size_t k = i; k < end; ++k)
                names.push_back(folded[nameKeys[k].second]);
            std::sort(names.begin(), names.end());
            for (std::size_t k = 1; k < names.size(); ++k)
                if (names[k] == names[k - 1]) problems.push_back("Node name \"" + names[k] + "\" repeats");
        }
        i = end;
    }
    auto knownId = [&](std::int32_t id) {
        // Most nodes keep ID = index: found without a search.
        const auto at = static_cast<std::size_t>(id);
        if (at < m.NodeFixed.size() && m.NodeFixed[at].ID == static_cast<std::uint32_t>(id)) return true;
        return std::binary_search(ids.begin(), ids.end(), static_cast<std::uint32_t>(id));
    };
    const std::size_t listed = std::min(pipes, m.PipeLayout.size());
    auto inRange = [](std::int64_t index, std::size_t count) {
        return index == -1 || (index >= 0 && static_cast<std::size_t>(index) < count);
    };
    for (std::size_t i = 0; i < listed; ++i) {
        const model::PipeLayoutType& pipe = m.PipeLayout[i];
        for (const std::int32_t id : {pipe.UpNodeIDno, pipe.DwNodeIDno})
            if (id >= 0 && !knownId(id))
                problems.push_back("Pipe " + std::to_string(i) + " names node ID " + std::to_string(id) +
                                   ", which no node has");
        for (const auto* list : {&pipe.UpStrPipes, &pipe.DwStrPipes, &pipe.DivPipes})
            for (const std::int32_t other : *list)
                if (other < -1 || (other >= 0 && static_cast<std::size_t>(other) >= pipes))
                    problems.push_back("Pipe " + std::to_string(i) + " lists pipe " + std::to_string(other));
    }
    if (before) checkEndNamesKept(m, *before, folded, problems);
    for (std::size_t i = 0; i < std::min<std::size_t>(m.orderedPipeCount, m.CalcOrder.size()); ++i)
        if (m.CalcOrder[i] >= pipes) problems.push_back("CalcOrder names pipe " + std::to_string(m.CalcOrder[i]));
    for (const auto& d : m.DosingPoints)
        if (d.n >= pipes) problems.push_back("A dosing point names pipe " + std::to_string(d.n));
    for (const auto& c : m.NodeCallouts)
        if (c.PositionInNodeFile >= nodes) problems.push_back("A node callout names node " +
                                                              std::to_string(c.PositionInNodeFile));
    for (const auto& c : m.GasEqCallouts)
        if (c.PositionInNodeFile >= nodes) problems.push_back("A gas callout names node " +
                                                              std::to_string(c.PositionInNodeFile));
    for (const std::int32_t n : m.NodeFileNodes)
        if (!inRange(n, nodes)) problems.push_back("NodeFileNodes names node " + std::to_string(n));
    for (const std::int32_t p : {map::PickedPipe, map::SelectedPipe, map::FlowPathFromPipe, map::FlowPathToPipe,
                                 JoinUpstreamPipe, JoinDownstreamPipe})
        if (!inRange(p, pipes) && !(p >= 0 && pipes == 0 && p == 0))
            problems.push_back("A selection names pipe " + std::to_string(p));
    for (const std::int32_t p : map::FlowPath)
        if (!inRange(p, pipes) || p < 0) problems.push_back("FlowPath names pipe " + std::to_string(p));
    for (const auto& d : PipesToDelete)
        if (d.n >= pipes) problems.push_back("The delete list names pipe " + std::to_string(d.n));
    if (!inRange(map::SelectedNode, nodes)) problems.push_back("SelectedNode is " + std::to_string(map::SelectedNode));
    // Pipe names: every lookup by name must find one pipe.
    {
        std::vector<std::pair<std::string, std::size_t>> names;
        names.reserve(listed);
        for (std::size_t i = 0; i < listed; ++i)
            names.emplace_back(model::SortedNameList::foldCase(m.PipeLayout[i].PipeName.view()), i);
        std::sort(names.begin(), names.end());
        for (std::size_t i = 1; i < names.size(); ++i)
            if (names[i].first == names[i - 1].first)
                problems.push_back("Pipes " + std::to_string(names[i - 1].second) + " and " +
                                   std::to_string(names[i].second) + " are both named \"" +
                                   m.PipeLayout[names[i].second].PipeName.str() + "\"");
    }
    // A network that counts as its converted files carries what the
    // conversion derives from its pipes; an edited one gets it before it is
    // saved or run.
    if (m.EditState == model::NetworkEditState::None)
        for (std::string& line : project::staleDerivedData(m)) problems.push_back(std::move(line));
    return problems;
}

} // namespace corvane::editing
