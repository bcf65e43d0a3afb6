/*
 * Computes and edits the vent data of the network's nodes and the pipes' roughness, and reads and
 * writes the node vent file. generateBoundaryConditions parses all the grid text first and stores
 * it in ParSetRecord. It then runs generateNodeVents, which classifies each node from the pipes of
 * its first step into a vent type and area and sets the vent elevations from pipe crowns. After
 * that it copies material roughness onto the pipes by material ID, ignoring case. The parameter
 * and material files are then written, and if that fails, nodes, materials and roughness are
 * restored. applyNodeVentText parses every line of a vent file before any node changes.
 */
#include "ventilation/NodeVents.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/TextLines.h"
#include "model/Globals.h"
#include "model/ParameterSetChange.h"
#include "project/CommitJournal.h"
#include "project/InputText.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/conversions/GooseNeckVents.h"

namespace corvane::ventilation {

namespace {

using model::NodeFixed;
using model::PipeLayout;

std::size_t nodeCount() { return ventNodeCount(); }
std::size_t pipeCount() { return ventPipeCount(); }

// Only ASCII A–Z are lowered; other bytes, including Windows-1252 letters, stay as they are, so
// comparisons ignore case only for ASCII.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The air area of pipe p at the first step (0 when the hydraulics lack it).
double airArea(std::int32_t p) {
    const auto& gas = model::GasHydraulics;
    // A negative or out-of-range index, or hydraulics with no step columns, yields 0 instead of
    // indexing.
    if (p < 0 || static_cast<std::size_t>(p) >= gas.size() || gas.columns() == 0) return 0.0;
    return gas[static_cast<std::size_t>(p)][0].Ag;
}

// Pipe numbers taken from the hydraulic records are checked against the clamped pipe count before
// they are used as indices.
bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < pipeCount(); }

} // namespace

// NaN and infinity count as failures too. The message tells an out-of-range cell from one that is
// no number, and ends with `where` in parentheses so the grid row can be found.
double ventCellNumber(const std::string& cell, char sep, const std::string& where) {
    double v = 0;
    if (!base::parseNumber(cell, sep, v) || !std::isfinite(v))
        throw VentInputError("'" + cell + "' " +
                             (project::numberOutOfRange(cell, sep) ? "is out of range" : "is not a valid number") +
                             " (" + where + ")");
    return v;
}

// Both counts are the smaller of the header count and the loaded array, so loops that use them
// never index past the arrays.
std::size_t ventNodeCount() { return std::min<std::size_t>(model::ProjectSetupRecord.nNodes, NodeFixed.size()); }
std::size_t ventPipeCount() { return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, PipeLayout.size()); }

// Index r lines up with airBoundaryDefaultsInGridOrder and with d[r] in
// generateBoundaryConditions, so the three must keep the same order.
const std::array<const char*, 9> kAirBoundaryCaptions = {
    "Default area of orifices at nodes without inflows [m\u00b2]",
    "a) Default area of orifices at nodes with inflows [m\u00b2]",
    "b) Factor on flow to calc orifice area at nodes with inflows [-]",
    "a) Upstr. gravity pipe bound. vent area: Headspace area [m\u00b2]",
    "b) Upstr. gravity pipe bound. vent area: Headspace area factor [-]",
    "Upstr. force main discharge boundary vent area [m\u00b2]",
    "Orifice loss coefficient (Cd) [-]",
    "Default offset of vent elevations",
    "Atmospheric pressure above the vent [Pa]",
};

// Any code not listed here yields an empty string.
std::string ventTypeText(std::uint8_t code) {
    switch (code) {
    case 0: return "Standard node";
    case 1: return "Node with inflow";
    case 2: return "Upstream boundary node";
    case 3: return "Node in a force main system";
    case 4: return "Force main discharge to gravity system";
    case 5: return "Network discharge node";
    case 6: return "Node that has been edited";
    case 10: return "Node inserted to break the network";
    default: return {};
    }
}

std::array<double, 9> airBoundaryDefaultsInGridOrder() {
    const auto& p = model::ParSetRecord;
    return {p.VentAreaNoInflow,        p.VentAreaInflow,      p.VentAreaInflowFactor,
            p.VentAreaUpGravity,       p.VentAreaUpGravityFactor, p.VentAreaUpForceMain,
            p.VentCd,                  p.VentElevationOffset, p.VentPatm};
}

// Only materials marked MaterialInNet are offered, and kSand is formatted with the caller's
// decimal separator.
std::vector<MaterialRow> materialRows(char sep) {
    std::vector<MaterialRow> rows;
    for (const auto& m : model::PipeMaterials)
        if (m.MaterialInNet) rows.push_back({m.ID.utf8(), m.name.utf8(), base::formatGeneral(m.kSand, sep)});
    return rows;
}

VentGenerationInput currentVentGenerationInput(char sep) {
    VentGenerationInput in;
    const auto values = airBoundaryDefaultsInGridOrder();
    // Each default is formatted to width 15 with the decimals for its row and the same separator
    // that generateBoundaryConditions later parses with.
    for (std::size_t r = 0; r < 9; ++r) in.defaults[r] = base::formatF(values[r], 15, kAirBoundaryDecimals[r], sep);
    in.inflowMode = model::ParSetRecord.VentInflowMode;
    in.upGravityMode = model::ParSetRecord.VentUpGravityMode;
    in.materials = materialRows(sep);
    in.sep = sep;
    return in;
}

// The checks below run in order, and each later match overwrites avent and type. The precedence,
// from lowest to highest, is: default 0, upstream boundary 2, inflow 1, force main 3 or 4,
// discharge 5, goose neck 7 and break 10. Edited (6) replaces only the type. Example: a node with
// one incoming gravity pipe and no outgoing pipe ends as type 5 with the incoming pipe's air area.
void generateNodeVents() {
    const auto& par = model::ParSetRecord;
    const std::size_t nodes = nodeCount();
    const std::size_t pipes = pipeCount();
    const auto& varied = model::NodeVaried;
    const bool haveVaried = varied.columns() > 0;

    // The first pipe leaving each node, for a goose-neck node whose air leaves
    // through the neck (no pipe takes air from it).
    std::vector<std::int32_t> firstPipeFrom(nodes, -1);
    // Scanning backwards makes the lowest-numbered pipe leaving a node the last write, so that
    // pipe is kept.
    for (std::size_t p = pipes; p-- > 0;) {
        const std::int32_t up = PipeLayout[p].UpNodeIDno;
        if (up >= 0 && static_cast<std::size_t>(up) < nodes) firstPipeFrom[static_cast<std::size_t>(up)] = static_cast<std::int32_t>(p);
    }
    // A nonzero mode scales the upstream area with the node's outgoing air area; zero uses the
    // fixed area. Example: factor 0.5 and outgoing areas 0.2 and 0.3 give 0.25.
    const bool upProportional = par.VentUpGravityMode != 0;

    for (std::size_t i = 0; i < nodes; ++i) {
        auto& node = NodeFixed[i];
        std::vector<std::int32_t> in, out;
        double qwIntake = 0;
        std::int32_t gasOut = -1;
        // Without NodeVaried data for this node, in and out stay empty. The node then becomes type
        // 2 and then type 5 with area 0, unless a goose-neck, break or edited case applies.
        if (haveVaried && i < varied.size()) {
            const auto& nv = varied[i][0];
            // The stored counts are clamped to the vector sizes, and pipe numbers outside the
            // network are dropped.
            for (std::size_t k = 0; k < std::min<std::size_t>(nv.nQwTo, nv.QwToNodePipes.size()); ++k)
                if (validPipe(nv.QwToNodePipes[k])) in.push_back(nv.QwToNodePipes[k]);
            for (std::size_t k = 0; k < std::min<std::size_t>(nv.nQwFr, nv.QwFrNodePipes.size()); ++k)
                if (validPipe(nv.QwFrNodePipes[k])) out.push_back(nv.QwFrNodePipes[k]);
            qwIntake = nv.QwIntake;
            if (nv.nQgFr > 0 && validPipe(nv.QgFrNodePipes[0])) gasOut = nv.QgFrNodePipes[0];
        }
        double sumOut = 0, sumIn = 0;
        for (const auto p : out) sumOut += airArea(p);
        for (const auto p : in) sumIn += airArea(p);
        const double upstreamArea = upProportional ? par.VentAreaUpGravityFactor * sumOut : par.VentAreaUpGravity;

        double avent = par.VentAreaNoInflow;
        std::uint8_t type = 0;
        if (in.empty()) {
            avent = upstreamArea;
            type = 2;
        }
        if (qwIntake > 0 && !in.empty()) {
            // Mode 0 uses the fixed area; otherwise the factor scales the intake, so factor 2 and
            // intake 0.01 give 0.02.
            avent = par.VentInflowMode == 0 ? par.VentAreaInflow : par.VentAreaInflowFactor * qwIntake;
            type = 1;
        }
        if (!in.empty()) {
            // PipeType "P" marks a force main. all_of over an empty range is true, so force-main
            // inflows with no outflow first give type 3, which the discharge case below then
            // replaces.
            auto forceMain = [](std::int32_t p) { return PipeLayout[static_cast<std::size_t>(p)].PipeType.view() == "P"; };
            const bool allIn = std::all_of(in.begin(), in.end(), forceMain);
            const bool allOut = std::all_of(out.begin(), out.end(), forceMain);
            if (allIn && allOut) {
                avent = 0;
                type = 3;
            } else if (allIn) {
                avent = par.VentAreaUpForceMain;
                type = 4;
            }
        }
        if (out.empty()) {
            avent = sumIn;
            type = 5;
        }
        // The neck's area is a circle of the pipe's width, preferring the gas pipe; width 0.2
        // gives about 0.0314. With no pipe found, the earlier result stays.
        if (node.Name.view().starts_with(project::kGooseNeckNodePrefix)) {
            const std::int32_t p = gasOut >= 0 ? gasOut : firstPipeFrom[i];
            if (p >= 0) {
                const double w = PipeLayout[static_cast<std::size_t>(p)].Width;
                avent = std::numbers::pi * (w / 2) * (w / 2);
                type = 7;
            }
        }
        if (node.BreakNode) {
            avent = upstreamArea;
            type = 10;
        }
        // Only the type changes here, so an edited node still gets the area, elevations, Cd and
        // Patm computed in this pass.
        if (node.EditedNode) type = 6;
        // Eight decimals match the precision the vent file writes for Avent.
        node.Avent = base::roundTo(avent, 8);
        node.VentType = type;
        node.Cdvent = par.VentCd;
        node.Patm = par.VentPatm;

        // The vent sits at the highest crown of the connected pipes: incoming pipes at their
        // downstream end, outgoing pipes at their upstream end. Example: DwZ 10 with Height 0.5
        // and UpZ 9.8 with Height 1 give 10.8 plus the offset. A node with no connected pipe gets
        // 1000 for both elevations.
        double top = -99999;
        for (const auto p : in) top = std::max(top, PipeLayout[static_cast<std::size_t>(p)].DwZ + PipeLayout[static_cast<std::size_t>(p)].Height);
        for (const auto p : out) top = std::max(top, PipeLayout[static_cast<std::size_t>(p)].UpZ + PipeLayout[static_cast<std::size_t>(p)].Height);
        if (top > -99999) {
            node.ZventMin = top;
            node.Zvent = top + par.VentElevationOffset;
        } else {
            node.ZventMin = 1000;
            node.Zvent = 1000;
        }
    }
}

void assignPipeRoughness() {
    std::unordered_map<std::string, double> byId;
    // emplace keeps the first material of a duplicated ID. A pipe whose material is not found
    // keeps its current k_dry.
    for (const auto& m : model::PipeMaterials) byId.emplace(lowered(m.ID.view()), m.kSand);
    const std::size_t pipes = pipeCount();
    for (std::size_t p = 0; p < pipes; ++p) {
        const auto it = byId.find(lowered(PipeLayout[p].PipeMaterial.view()));
        if (it != byId.end()) PipeLayout[p].k_dry = it->second;
    }
}

void generateBoundaryConditions(const VentGenerationInput& in) {
    // Every cell first: a bad one changes nothing.
    std::array<double, 9> d{};
    for (std::size_t r = 0; r < 9; ++r)
        d[r] = ventCellNumber(in.defaults[r], in.sep, "row " + std::to_string(r + 1) + ", " + kAirBoundaryCaptions[r]);
    std::vector<double> kSand(in.materials.size());
    for (std::size_t r = 0; r < in.materials.size(); ++r)
        kSand[r] = ventCellNumber(in.materials[r].kSand, in.sep, "material " + in.materials[r].id + ", row " + std::to_string(r + 1));
    // The modes are checked after the cells but still before any state changes, so this refusal
    // also leaves everything as it was.
    if (in.inflowMode < 0 || in.inflowMode > 1 || in.upGravityMode < 0 || in.upGravityMode > 1)
        throw VentInputError("the vent modes take 0 (Fixed) or 1 (Proportional)");

    // Refused or failed, the files stay as they were and so does memory: the
    // parameter set, the vents, the materials and the pipes' roughness.
    model::ParameterSetChange change;
    // Nodes, materials and every pipe's k_dry are copied before the first change; the catch below
    // puts them back.
    std::vector<model::NodeFixedType> nodesBefore = NodeFixed;
    std::vector<model::PipeMaterialTypes> materialsBefore = model::PipeMaterials;
    std::vector<double> roughnessBefore;
    for (const auto& pipe : PipeLayout) roughnessBefore.push_back(pipe.k_dry);
    auto& par = model::ParSetRecord;
    par.VentAreaNoInflow = d[0];
    par.VentAreaInflow = d[1];
    par.VentAreaInflowFactor = d[2];
    par.VentAreaUpGravity = d[3];
    par.VentAreaUpGravityFactor = d[4];
    par.VentAreaUpForceMain = d[5];
    par.VentCd = d[6];
    par.VentElevationOffset = d[7];
    par.VentPatm = d[8];
    // The range check above limits both modes to 0 or 1, so the narrowing keeps the value.
    par.VentInflowMode = static_cast<std::uint8_t>(in.inflowMode);
    par.VentUpGravityMode = static_cast<std::uint8_t>(in.upGravityMode);

    generateNodeVents();

    for (std::size_t r = 0; r < in.materials.size(); ++r) {
        // Grid IDs are UTF-8 and are converted to Windows-1252 before lowering so that they
        // compare with the stored IDs. Every material with a matching ID takes the value, and
        // assignPipeRoughness then carries it to the pipes.
        const std::string id = lowered(base::utf8ToCp1252(in.materials[r].id));
        for (auto& m : model::PipeMaterials)
            if (lowered(m.ID.view()) == id) m.kSand = kSand[r];
    }
    assignPipeRoughness();
    // The parameter file and the materials together, under the project's lock.
    try {
        // Without a parameter file name the store throws. The material file is added only when one
        // is named. Without a project file, each file is written atomically on its own; otherwise
        // both go through writeProjectFilesTogether.
        change.store([] {
            const std::string parFile = project::projectParameterFile();
            const std::string projectFile = project::currentProjectFile();
            if (parFile.empty()) throw base::FileError(projectFile, "the project names no parameter file");
            std::vector<std::pair<std::string, std::string>> files;
            files.emplace_back(parFile, std::string(base::recordBytes(
                                            std::span<const model::ParSetRecordT>(&model::ParSetRecord, 1))));
            const std::string pma = model::ProjectSetupRecord.MaterialRecordFile.utf8();
            if (!pma.empty())
                files.emplace_back(pma, std::string(base::recordBytes(
                                            std::span<const model::PipeMaterialTypes>(model::PipeMaterials))));
            if (projectFile.empty()) {
                for (const auto& [path, bytes] : files) base::writeFileAtomic(path, bytes);
                return;
            }
            project::writeProjectFilesTogether(projectFile, files);
        });
    } catch (...) {
        NodeFixed = std::move(nodesBefore);
        model::PipeMaterials = std::move(materialsBefore);
        for (std::size_t p = 0; p < PipeLayout.size() && p < roughnessBefore.size(); ++p)
            PipeLayout[p].k_dry = roughnessBefore[p];
        throw;
    }
}

// A node past the count returns the default, empty values. The decimals are 3, 3, 5, 3 and 2, the
// same as storeNodeVent's rows read back.
NodeGridValues nodeGridValues(std::size_t node, char sep) {
    NodeGridValues v;
    if (node >= nodeCount()) return v;
    const auto& n = NodeFixed[node];
    v.title = "Node: " + n.Name.utf8();
    v.typeText = ventTypeText(n.VentType);
    v.values = {base::formatF(n.ZventMin, 15, 3, sep), base::formatF(n.Zvent, 15, 3, sep),
                base::formatF(n.Avent, 15, 5, sep), base::formatF(n.Cdvent, 15, 3, sep),
                base::formatF(n.Patm, 15, 2, sep)};
    return v;
}

// Cells for rows 2–6 map to ZventMin, Zvent, Avent, Cdvent and Patm, the order nodeGridValues
// shows them in. All five are parsed before any field is written. Type 6 and EditedNode make
// generateNodeVents report the node as edited afterwards.
void storeNodeVent(std::int64_t node, const std::array<std::string, 5>& cells, char sep) {
    if (node < 0 || static_cast<std::size_t>(node) >= nodeCount())
        throw VentInputError("No node is picked: double-click a node of the nets on the map first");
    static constexpr std::array<const char*, 5> kRows = {"row 2", "row 3", "row 4", "row 5", "row 6"};
    std::array<double, 5> v{};
    for (std::size_t r = 0; r < 5; ++r) v[r] = ventCellNumber(cells[r], sep, std::string("node grid, ") + kRows[r]);
    auto& n = NodeFixed[static_cast<std::size_t>(node)];
    n.ZventMin = v[0];
    n.Zvent = v[1];
    n.Avent = v[2];
    n.Cdvent = v[3];
    n.Patm = v[4];
    n.EditedNode = true;
    n.VentType = 6;
}

void storePipeRoughness(std::int64_t pipe, const std::string& cell, char sep) {
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= pipeCount())
        throw VentInputError("No pipe is picked: double-click a pipe on the map first");
    // ventCellNumber throws before the assignment, so a bad cell leaves k_dry unchanged.
    PipeLayout[static_cast<std::size_t>(pipe)].k_dry = ventCellNumber(cell, sep, "pipe grid, row 1");
}

// ---- The node vent data file ---------------------------------------------------------------

std::string nodeVentFileText(char sep) {
    // Each row has nine tab-separated fields in the order applyNodeVentText reads them: name, area
    // (8 decimals), elevation and ZventMin (4), Cd (3), Patm (2), type, old type and break as -1
    // or 0. Lines end in CR LF.
    std::string out = "Pipe ID\tVent area\tVent elevation\tZventMin\tOrifice constant\tVent type\tVent type old\tBreak node\r\n";
    const std::size_t nodes = nodeCount();
    // About 80 bytes per row is a size estimate to avoid repeated growth.
    out.reserve(nodes * 80 + out.size());
    for (std::size_t i = 0; i < nodes; ++i) {
        const auto& n = NodeFixed[i];
        out += n.Name.utf8();
        out += '\t';
        base::appendF(out, n.Avent, 15, 8, sep);
        out += '\t';
        base::appendF(out, n.Zvent, 15, 4, sep);
        out += '\t';
        base::appendF(out, n.ZventMin, 15, 4, sep);
        out += '\t';
        base::appendF(out, n.Cdvent, 15, 3, sep);
        out += '\t';
        base::appendF(out, n.Patm, 15, 2, sep);
        out += '\t';
        out += std::to_string(n.VentType);
        out += '\t';
        out += std::to_string(n.VentTypeOld);
        out += n.BreakNode ? "\t-1\r\n" : "\t0\r\n";
    }
    return out;
}

void writeNodeVentFile(const std::string& path, char sep) {
    // The target is checked before the lock is taken. The atomic write follows a link at the name,
    // so a linked file's target is what gets replaced.
    project::checkNotOwnFile(path);
    const project::OpenProjectLock lock;
    base::writeFileAtomic(path, nodeVentFileText(sep), base::LinkAtName::Follow);
}

std::size_t loadNodeVentFile(const std::string& path) {
    std::string bytes = base::readWholeFile(path);
    // Bytes that are not valid UTF-8 are taken as Windows-1252 and converted before parsing.
    if (!base::isValidUtf8(bytes)) bytes = base::cp1252ToUtf8(bytes);
    return applyNodeVentText(bytes, path);
}

std::size_t applyNodeVentText(std::string_view text, const std::string& fileName) {
    const std::size_t nodes = nodeCount();
    // With no nodes the text is not read at all, and 0 is returned.
    if (nodes == 0) return 0;
    // The keys are views into `names`, which is fully filled before any view is taken and outlives
    // the map. With duplicate node names, emplace keeps the first index.
    std::unordered_map<std::string_view, std::size_t> byName;
    std::vector<std::string> names(nodes);
    for (std::size_t i = 0; i < nodes; ++i) names[i] = NodeFixed[i].Name.utf8();
    byName.reserve(nodes);
    for (std::size_t i = 0; i < nodes; ++i) byName.emplace(names[i], i);

    struct Parsed {
        std::size_t node;
        double v[5];
        std::uint8_t type, typeOld;
        bool brk;
    };
    std::vector<Parsed> parsed;
    static constexpr std::array<const char*, 9> kField = {"name",      "vent area", "vent elevation",
                                                          "ZventMin",  "orifice constant", "pressure",
                                                          "vent type", "vent type old",    "break node"};
    std::size_t lineNo = 0;
    const std::vector<std::string> lines = base::splitTextLines(text);
    for (const std::string_view line : lines) {
        ++lineNo;
        // The first line is skipped as a heading whatever it holds; blank lines are skipped too.
        if (lineNo == 1 || line.empty()) continue;
        std::array<std::string_view, 9> f{};
        std::size_t count = 0, start = 0;
        // At most nine fields are taken, and the ninth ends at the next tab, so anything after a
        // ninth tab is ignored.
        while (count < 9) {
            const std::size_t tab = line.find('\t', start);
            f[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        auto fail = [&](std::size_t field, const std::string& problem) {
            throw VentInputError(fileName + ", line " + std::to_string(lineNo) + ", field " + std::to_string(field + 1) +
                                 " (" + kField[field] + "): " + problem + "; no node was changed");
        };
        // The reported field is the first missing one: a line with 7 fields names field 8, "vent
        // type old". This check runs before the name lookup, so lines for unknown nodes must also
        // have nine fields.
        if (count < 9) fail(count, "the line has " + std::to_string(count) + " fields where 9 are needed");
        const auto it = byName.find(f[0]);
        // Lines naming no node of the network are skipped without their numbers being checked.
        if (it == byName.end()) continue;
        Parsed p{};
        p.node = it->second;
        for (std::size_t k = 0; k < 5; ++k) {
            std::string cell(f[k + 1]);
            // Commas become points, so "0,5" and "0.5" both read as a half.
            std::replace(cell.begin(), cell.end(), ',', '.');
            if (!base::parseNumber(cell, '.', p.v[k]) || !std::isfinite(p.v[k]))
                fail(k + 1, "'" + std::string(f[k + 1]) + "' " + std::string(project::refusedNumberWords(cell)));
        }
        long long t = 0;
        if (!base::parseInteger(f[6], t)) fail(6, "'" + std::string(f[6]) + "' is not a whole number");
        // Only the low eight bits are kept, so 258 is stored as 2.
        p.type = static_cast<std::uint8_t>(t & 0xFF);
        if (!base::parseInteger(f[7], t)) fail(7, "'" + std::string(f[7]) + "' is not a whole number");
        p.typeOld = static_cast<std::uint8_t>(t & 0xFF);
        // "True" and "False" are accepted in any case, and any number is accepted with nonzero
        // meaning true, so both "-1" and "1" set the break mark.
        const std::string b = lowered(f[8]);
        double bv = 0;
        if (b == "true") p.brk = true;
        else if (b == "false") p.brk = false;
        else if (base::parseNumber(b, '.', bv)) p.brk = bv != 0;
        else fail(8, "'" + std::string(f[8]) + "' is not -1, 0, True or False");
        parsed.push_back(p);
    }
    // Nodes change only after every line has parsed, so an error leaves all nodes unchanged. A
    // name listed twice takes the later line's values and is counted twice in the result.
    for (const Parsed& p : parsed) {
        auto& n = NodeFixed[p.node];
        n.Avent = p.v[0];
        n.Zvent = p.v[1];
        n.ZventMin = p.v[2];
        n.Cdvent = p.v[3];
        n.Patm = p.v[4];
        n.VentType = p.type;
        n.VentTypeOld = p.typeOld;
        n.BreakNode = p.brk;
    }
    return parsed.size();
}

} // namespace corvane::ventilation
