/*
 * Builds QGIS delimited-text layers from the loaded network model and writes them as one staged
 * set. Each QgisLayer starts with its header row and gains one row per feature, with the label
 * escaped by appendLabel and each coordinate written with 8 decimals and '.'. buildNetworkLayers
 * first decides which ticked items get a layer, then walks the pipes once and the nodes once. For
 * each model position it calls GetLongLatGIS on the shared TransformState and copies the longitude
 * and latitude out before the next call overwrites them. writeLayers then makes the folder, takes
 * the project lock, clears stale temporaries and stages every layer before putting the set in
 * place.
 */
#include "LayerFiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "base/RecordFile.h"
#include "model/RecordFields.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/CommitJournal.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "project/QgisLayerNames.h"
#include "project/StagedFiles.h"

namespace corvane::gis {

// Indexed by NetworkItem, so the order must follow the enum; skippedLayersMessage shows these
// captions for the items left out.
const std::array<const char*, kNetworkItemCount> kNetworkItemCaptions = {
    "Gravity pipes",  "Force mains",   "Special structures",        "All nodes",
    "Pump stations",  "Force main discharges", "Dosing nodes",      "Node callouts",
    "x,y callouts",   "Gas equilibrium callouts", "Pipe materials"};

namespace {

// The layer files of the items but the materials.
constexpr const auto& kItemFiles = project::kQgisNetworkLayerFiles;
// The materials item has no fixed file because its layers are named per material, so every other
// item needs exactly one entry in the project's list; a mismatch stops compilation.
static_assert(kItemFiles.size() == kNetworkItemCount - 1);

// A negative index such as -1, or one past PipeLayout, counts as not a force main instead of
// reading outside the array.
bool isForceMain(std::int32_t pipe) {
    return pipe >= 0 && static_cast<std::size_t>(pipe) < model::PipeLayout.size() &&
           model::PipeLayout[static_cast<std::size_t>(pipe)].PipeType == "P";
}

// Pipes of a node's list, read from its start until -1 or the count.
template <class F>
void forEachListed(const std::array<std::int32_t, 21>& list, std::uint8_t count, F&& f) {
    // Stops at whichever comes first: the 21 slots, the stored count, or a -1 entry; with count 5
    // and list {3, 8, -1, ...} only 3 and 8 are visited.
    for (std::size_t i = 0; i < list.size() && i < count && list[i] != -1; ++i)
        f(list[i]);
}

// Flow-weighted sulfide and mercaptan of the water at node i (first step):
// from the pipes entering it, else from the pipes leaving it.
std::string gasEquilibriumLabel(const std::string& name, std::string_view type, std::size_t i, std::size_t nPipes,
                                const GasConstants& gas) {
    // Matching ignores case and looks for a substring: a type holding "mm" gives the mercaptan
    // label even if it also holds "h2s"; a type with neither gives an empty label, and the caller
    // then adds no point.
    const std::string lower = base::asciiLower(type);
    const bool mm = lower.find("mm") != std::string::npos;
    if (!mm && lower.find("h2s") == std::string::npos)
        return {};
    const model::NodeVariedType& nv = model::NodeVaried.at(i, 0);
    // A pipe is read only when its index is inside the pipe count and inside every result array
    // used, and those arrays have a step-0 column.
    const auto usable = [&](std::int32_t p) {
        return p >= 0 && static_cast<std::size_t>(p) < nPipes && static_cast<std::size_t>(p) < model::VarParEnd.size() &&
               static_cast<std::size_t>(p) < model::WaterHydraulics.size() && model::VarParEnd.columns() > 0 &&
               model::WaterHydraulics.columns() > 0;
    };
    double sulfide = 0, mercaptan = 0, flow = 0;
    bool incoming = false;
    for (std::int32_t p : nv.QwToNodePipes) {
        // Only pipes whose downstream node really is i count as entering, so a list entry that
        // points at another node is skipped.
        if (!usable(p) || model::PipeLayout[static_cast<std::size_t>(p)].DwNodeIDno != static_cast<std::int32_t>(i))
            continue;
        const auto pp = static_cast<std::size_t>(p);
        const double qw = model::WaterHydraulics.at(pp, 0).Qw;
        sulfide += model::VarParEnd.at(pp, 0).SH2Sw * qw;
        mercaptan += model::VarParEnd.at(pp, 0).SMM * qw;
        flow += qw;
        incoming = true;
    }
    // When no pipe enters, as at a head node, the start-of-pipe values of the leaving pipes are
    // weighted instead.
    if (!incoming) {
        for (std::int32_t p : nv.QwFrNodePipes) {
            if (!usable(p) || static_cast<std::size_t>(p) >= model::VarParCstart.size() ||
                model::VarParCstart.columns() == 0 ||
                model::PipeLayout[static_cast<std::size_t>(p)].UpNodeIDno != static_cast<std::int32_t>(i))
                continue;
            const auto pp = static_cast<std::size_t>(p);
            const double qw = model::WaterHydraulics.at(pp, 0).Qw;
            sulfide += model::VarParCstart.at(pp, 0).SH2Sw * qw;
            mercaptan += model::VarParCstart.at(pp, 0).SMM * qw;
            flow += model::VarParEnd.at(pp, 0).Qw;
        }
    }
    // With no usable pipe the flow stays 0 and the mean is taken as 0 rather than divided by zero,
    // so the label reads 0 ppm.
    const double meanS = flow > 0 ? sulfide / flow : 0;
    const double meanMM = flow > 0 ? mercaptan / flow : 0;
    const char sep = base::decimalSeparator();
    if (mm) {
        // A zero beta gives 0 ppm rather than a division by zero; the mercaptan value keeps 3
        // decimals and the sulfide value 1, both in a field 12 wide.
        const double ppm = gas.beta != 0 ? meanMM * 0.429553264604811 / gas.beta * gas.henryMM / 2672991.6 * 1e6 : 0;
        return name + " MM gas: " + base::formatF(ppm, 12, 3, sep) + " ppm";
    }
    const double ppm = gas.beta != 0 ? meanS / gas.beta * gas.henryH2S / 1893484.8 * 1e6 : 0;
    return name + " H2S gas: " + base::formatF(ppm, 12, 1, sep) + " ppm";
}

// The entries of a list that name a node below `nodes`, as (node, entry)
// sorted by node and then by entry: the node loop walks them with a cursor
// instead of scanning the whole list at every node.
template <class NodeOf>
std::vector<std::pair<std::size_t, std::size_t>> entriesByNode(std::size_t count, std::size_t nodes, NodeOf nodeOf) {
    std::vector<std::pair<std::size_t, std::size_t>> entries;
    for (std::size_t e = 0; e < count; ++e) {
        const std::int64_t node = nodeOf(e);
        // Entries whose node is negative or not below `nodes` are dropped here, so the node loop
        // never meets them.
        if (node >= 0 && static_cast<std::size_t>(node) < nodes) entries.emplace_back(static_cast<std::size_t>(node), e);
    }
    // Pairs sort by node and then by entry index, so one node's entries keep their list order;
    // nodes {2, -1, 0, 2} give (0,2), (2,0), (2,3).
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Calls f(entry) for each entry of node i, advancing `cursor` past them
// (and past those of earlier nodes the loop did not ask for).
template <class F>
void forEachOfNode(const std::vector<std::pair<std::size_t, std::size_t>>& entries, std::size_t& cursor,
                   std::size_t i, F&& f) {
    while (cursor < entries.size() && entries[cursor].first < i) ++cursor;
    // i must grow from one call to the next, as it does in the node loop; the cursor never moves
    // back, so a smaller i would find nothing.
    for (; cursor < entries.size() && entries[cursor].first == i; ++cursor) f(entries[cursor].second);
}

} // namespace

std::string qgisFolder(std::string_view networkFileName) {
    return project::qgisLayerFolder(networkFileName);
}

// Every layer starts with the header row, so text() is a whole file even with no features, and
// features() counts only the rows after it.
QgisLayer::QgisLayer(std::string fileName) : m_fileName(std::move(fileName)), m_text("Label;WKT_geom\r\n") {}

void appendLabel(std::string& out, std::string_view label) {
    // A label without ';', '"', CR or LF goes in as it is; a"b;c becomes "a""b;c".
    if (label.find_first_of(";\"\r\n") == std::string_view::npos) {
        out += label;
        return;
    }
    out += '"';
    for (char c : label) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The separator is always '.', whatever the locale, because ',' already separates the points
// inside the WKT text.
void appendCoordinate(std::string& out, double degrees) { base::appendF(out, degrees, 15, 8, '.'); }

void appendLonLat(std::string& out, double lon, double lat) {
    appendCoordinate(out, lon);
    out += ' ';
    appendCoordinate(out, lat);
}

// assign replaces what `out` held, so one buffer can be reused; the text matches the part addLine
// writes, so rows written through addGeometry look like addLine rows.
void assignLineWkt(std::string& out, std::string_view from, std::string_view to) {
    out.assign("LINESTRING(");
    out += from;
    out += ',';
    out += to;
    out += ')';
}

// The geometry text is written as given and is not checked.
void QgisLayer::addGeometry(std::string_view label, std::string_view wkt) {
    appendLabel(m_text, label);
    m_text += ';';
    m_text += wkt;
    m_text += "\r\n";
    ++m_features;
}

void QgisLayer::addPoint(std::string_view label, double lon, double lat) {
    appendLabel(m_text, label);
    m_text += ";POINT(";
    appendLonLat(m_text, lon, lat);
    m_text += ")\r\n";
    ++m_features;
}

void QgisLayer::addLine(std::string_view label, double lon1, double lat1, double lon2, double lat2) {
    appendLabel(m_text, label);
    m_text += ";LINESTRING(";
    appendLonLat(m_text, lon1, lat1);
    m_text += ',';
    appendLonLat(m_text, lon2, lat2);
    m_text += ")\r\n";
    ++m_features;
}

// Values are read in pairs; an odd last value is ignored, and an empty vector writes POLYGON(()).
void QgisLayer::addPolygon(std::string_view label, const std::vector<double>& lonLat) {
    appendLabel(m_text, label);
    m_text += ";POLYGON((";
    for (std::size_t i = 0; i + 1 < lonLat.size(); i += 2) {
        if (i > 0) m_text += ',';
        appendLonLat(m_text, lonLat[i], lonLat[i + 1]);
    }
    m_text += "))\r\n";
    ++m_features;
}

std::string materialLayerName(std::string_view material) {
    std::string name(project::kQgisMaterialLayerPrefix);
    for (char c : material) {
        const auto u = static_cast<unsigned char>(c);
        // Only single bytes are tested, so the bytes of multi-byte UTF-8 characters (all 0x80 or
        // above) pass unchanged; "PVC/PE" gives the prefix followed by "PVC_PE.txt".
        name += (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    return name + ".txt";
}

void writeLayers(const std::string& folder, const std::vector<QgisLayer>& layers, const std::string& projectFile) {
    std::error_code ec;
    // The error-code form does not throw; is_directory also rejects an existing file that has the
    // folder's name.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw base::FileError(folder, "the folder cannot be created");
    std::optional<project::ProjectLockGuard> lock;
    // The lock is taken only when a project file is named and is held until return, across staging
    // and putInPlace.
    if (!projectFile.empty()) lock.emplace(projectFile);
    std::vector<std::string> paths;
    for (const QgisLayer& layer : layers) paths.push_back(base::joinPath(folder, layer.fileName()));
    // What an export killed before its journal was written left in the
    // layer folder goes first, as the network export's does.
    project::removeStaleTemporaries(paths);
    // All layers are staged before putInPlace, so no layer replaces its old file until every text
    // has been staged.
    project::StagedFiles files;
    for (std::size_t i = 0; i < layers.size(); ++i) files.stage(paths[i], layers[i].text());
    files.putInPlace(projectFile);
}

std::string skippedLayersMessage(const std::vector<std::string>& skipped) {
    std::string names;
    // Names are joined with ", " in the order they were skipped.
    for (const std::string& s : skipped) names += (names.empty() ? "" : ", ") + s;
    return "No results of the loaded network: not written: " + names;
}

std::vector<QgisLayer> buildNetworkLayers(const NetworkExportChoice& choice, TransformState& state,
                                          std::vector<std::string>& skipped) {
    std::vector<QgisLayer> layers;
    // SIZE_MAX marks an item with no layer; index[kPipeMaterials] always stays SIZE_MAX because
    // the loop below ends one item before it.
    std::array<std::size_t, kNetworkItemCount> index{};
    index.fill(SIZE_MAX);
    const bool results = engine::resultsAvailable();
    for (std::size_t item = 0; item < kItemFiles.size(); ++item) {
        if (!choice.ticked[item])
            continue;
        // Pump stations and discharges read the node lists of the first step.
        if ((item == kPumpStations || item == kForceMainDischarges || item == kGasEquilibriumCallouts) && !results) {
            skipped.push_back(kNetworkItemCaptions[item]);
            continue;
        }
        index[item] = layers.size();
        layers.emplace_back(kItemFiles[item]);
    }

    // The record's counts are capped at the loaded array sizes, so a larger count in the record
    // cannot index past an array.
    const auto nPipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    const auto nNodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());

    // Materials: one layer per case-insensitive name, sorted without case,
    // named as the lowest-indexed pipe writes it; equal file names share one.
    std::unordered_map<std::string, std::size_t> materialLayer; // folded material -> layer
    if (choice.ticked[kPipeMaterials]) {
        std::vector<std::pair<std::string, std::string>> entries; // folded, as written
        std::unordered_map<std::string, bool> seen;
        for (std::size_t p = 0; p < nPipes; ++p) {
            std::string written = model::PipeLayout[p].PipeMaterial.utf8();
            std::string folded = model::SortedNameList::foldCase(written);
            // The first pipe with a given folded name keeps its spelling, so the lowest-indexed
            // pipe names the material; "pvc" then "PVC" give one entry written "pvc".
            if (seen.emplace(folded, true).second)
                entries.emplace_back(std::move(folded), std::move(written));
        }
        std::sort(entries.begin(), entries.end());
        std::unordered_map<std::string, std::size_t> byFile; // folded file name -> layer
        for (const auto& [folded, written] : entries) {
            const std::string file = materialLayerName(written);
            // Different materials can map to the same folded file name, as "A/B" and "A\B" both
            // give "A_B"; the second then shares the first one's layer.
            const auto [it, added] = byFile.emplace(model::SortedNameList::foldCase(file), layers.size());
            if (added)
                layers.emplace_back(file);
            materialLayer.emplace(folded, it->second);
        }
    }

    for (std::size_t p = 0; p < nPipes; ++p) {
        const model::PipeLayoutType& pipe = model::PipeLayout[p];
        GetLongLatGIS(state, pipe.UpX, pipe.UpY);
        const double lon1 = state.LongGIS, lat1 = state.LatGIS;
        GetLongLatGIS(state, pipe.DwX, pipe.DwY);
        const double lon2 = state.LongGIS, lat2 = state.LatGIS;
        const std::string name = pipe.PipeName.utf8();
        // Pipe types other than G, P, C and T get no type layer but can still get a material row.
        std::size_t kind = SIZE_MAX;
        if (pipe.PipeType == "G")
            kind = kGravityPipes;
        else if (pipe.PipeType == "P")
            kind = kForceMains;
        else if (pipe.PipeType == "C" || pipe.PipeType == "T")
            kind = kSpecialStructures;
        if (kind != SIZE_MAX && index[kind] != SIZE_MAX)
            layers[index[kind]].addLine(name, lon1, lat1, lon2, lat2);
        // Force mains reach the material layers only when includeForceMains is set; their row
        // label is the pipe name, a space and the material.
        if (choice.ticked[kPipeMaterials] && (!(pipe.PipeType == "P") || choice.includeForceMains)) {
            const std::string material = pipe.PipeMaterial.utf8();
            const auto it = materialLayer.find(model::SortedNameList::foldCase(material));
            if (it != materialLayer.end())
                layers[it->second].addLine(name + " " + material, lon1, lat1, lon2, lat2);
        }
    }

    // Node callouts as the converted file holds them, at most the count.
    const std::string calloutFile = model::ProjectSetupRecord.NodeCalloutRecordFile.utf8();
    const bool nodeCallouts = index[kNodeCallouts] != SIZE_MAX && !calloutFile.empty() &&
                              model::ProjectSetupRecord.nNodeCallouts > 0;
    if (nodeCallouts) {
        std::vector<model::NodeCalloutsType> read = base::readRecordFile<model::NodeCalloutsType>(calloutFile);
        // The record count caps what is kept from the file, and it is then set to the number kept,
        // which is lower when the file holds fewer records.
        if (read.size() > model::ProjectSetupRecord.nNodeCallouts)
            read.resize(model::ProjectSetupRecord.nNodeCallouts);
        model::NodeCallouts = std::move(read);
        model::ProjectSetupRecord.nNodeCallouts = static_cast<std::uint16_t>(model::NodeCallouts.size());
    }

    // Node roles are worked out only when one of the two role layers is being written.
    const bool roles = index[kPumpStations] != SIZE_MAX || index[kForceMainDischarges] != SIZE_MAX;
    const auto dosingByNode =
        entriesByNode(index[kDosingNodes] != SIZE_MAX ? model::DosingPoints.size() : 0, nNodes, [&](std::size_t e) {
            const std::uint32_t pipe = model::DosingPoints[e].n;
            // A dosing point sits at the upstream node of its pipe; a pipe index past nPipes gives
            // -1, and entriesByNode drops that entry.
            return pipe < nPipes ? std::int64_t{model::PipeLayout[pipe].UpNodeIDno} : std::int64_t{-1};
        });
    const auto calloutsByNode = entriesByNode(nodeCallouts ? model::NodeCallouts.size() : 0, nNodes, [](std::size_t e) {
        return std::int64_t{model::NodeCallouts[e].PositionInNodeFile};
    });
    const auto gasCalloutsByNode = entriesByNode(
        index[kGasEquilibriumCallouts] != SIZE_MAX
            ? std::min<std::size_t>(model::ProjectSetupRecord.nGasEqCallouts, model::GasEqCallouts.size())
            : 0,
        nNodes, [](std::size_t e) { return std::int64_t{model::GasEqCallouts[e].PositionInNodeFile}; });
    std::size_t dosingCursor = 0, calloutCursor = 0, gasCalloutCursor = 0;
    for (std::size_t i = 0; i < nNodes; ++i) {
        const model::NodeFixedType& node = model::NodeFixed[i];
        GetLongLatGIS(state, node.X, node.Y);
        const double lon = state.LongGIS, lat = state.LatGIS;
        const std::string name = node.Name.utf8();
        if (index[kAllNodes] != SIZE_MAX)
            layers[index[kAllNodes]].addPoint(name, lon, lat);
        if (roles && i < model::NodeVaried.size() && model::NodeVaried.columns() > 0) {
            const model::NodeVariedType& nv = model::NodeVaried.at(i, 0);
            bool fmOut = false, nonFmOut = false, fmIn = false, nonFmIn = false;
            forEachListed(nv.QwFrNodePipes, nv.nQwFr, [&](std::int32_t p) { (isForceMain(p) ? fmOut : nonFmOut) = true; });
            forEachListed(nv.QwToNodePipes, nv.nQwTo, [&](std::int32_t p) { (isForceMain(p) ? fmIn : nonFmIn) = true; });
            // Pump station: a force main leaves and either nothing enters or a non-force-main
            // enters; a node with a gravity pipe in and a force main out qualifies.
            if (index[kPumpStations] != SIZE_MAX && fmOut && (nv.nQwTo == 0 || nonFmIn))
                layers[index[kPumpStations]].addPoint(name, lon, lat);
            // Discharge: a force main enters and a pipe that is not a force main leaves.
            if (index[kForceMainDischarges] != SIZE_MAX && fmIn && nonFmOut)
                layers[index[kForceMainDischarges]].addPoint(name, lon, lat);
        }
        if (index[kDosingNodes] != SIZE_MAX) {
            forEachOfNode(dosingByNode, dosingCursor, i, [&](std::size_t e) {
                const model::DosingType& d = model::DosingPoints[e];
                std::string label = name;
                const std::pair<double, const char*> tokens[] = {
                    {d.Fe2Mean, " Fe2 "},   {d.Fe3Mean, " Fe3 "},   {d.NO3Mean, " NO3 "},
                    {d.O2Mean, " O2 "},     {d.H2O2Mean, " H2O2 "}, {d.OClMean, " OCl "},
                    {d.dBaseMean, " Base "}, {d.TracerWMean, " Tracer_w "}, {d.TracerGMean, " Tracer_g "}};
                // Each quantity with a positive mean adds its token in the table's order; with
                // none positive the label is just the node name.
                for (const auto& [mean, token] : tokens)
                    if (mean > 0)
                        label += token;
                layers[index[kDosingNodes]].addPoint(label, lon, lat);
            });
        }
        if (nodeCallouts) {
            forEachOfNode(calloutsByNode, calloutCursor, i, [&](std::size_t e) {
                layers[index[kNodeCallouts]].addPoint(name + " " + model::NodeCallouts[e].NodeText.utf8(), lon, lat);
            });
        }
        // gasEquilibriumLabel reads NodeVaried.at(i, 0), so the row and column are checked here
        // before any callout of this node is handled.
        if (index[kGasEquilibriumCallouts] != SIZE_MAX && i < model::NodeVaried.size() &&
            model::NodeVaried.columns() > 0) {
            forEachOfNode(gasCalloutsByNode, gasCalloutCursor, i, [&](std::size_t c) {
                const std::string label =
                    gasEquilibriumLabel(name, model::GasEqCallouts[c].NodeType.utf8(), i, nPipes, choice.gas);
                if (!label.empty())
                    layers[index[kGasEquilibriumCallouts]].addPoint(label, lon, lat);
            });
        }
    }
    // The loader keeps a spare entry past the count: only the counted ones.
    if (index[kXyCallouts] != SIZE_MAX) {
        // The count is also capped at the array size, in case the record's count is larger.
        const auto count = std::min<std::size_t>(model::ProjectSetupRecord.nXYCallouts, model::XYcallouts.size());
        for (std::size_t c = 0; c < count; ++c) {
            GetLongLatGIS(state, model::XYcallouts[c].x, model::XYcallouts[c].y);
            layers[index[kXyCallouts]].addPoint(model::XYcallouts[c].xyLabel.utf8(), state.LongGIS, state.LatGIS);
        }
    }
    return layers;
}

} // namespace corvane::gis
