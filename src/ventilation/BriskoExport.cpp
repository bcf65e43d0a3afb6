/*
 * Writes the Brisko input files of the selected air-flow nets and keeps the drop-structure
 * settings that can add rows to them. buildDropConfigs makes one drop entry per pipe with a loaded
 * drop configuration. dropGridCells and storeDropConfig show and edit an entry as six text cells,
 * and dropEntryOf finds the entry of a pipe at export time. exportBriskoNets checks the request,
 * then writes one tab-separated file per net and time step, each row made by appendBriskoRows from
 * PipeLayout, the upstream node's vent and that step's water and gas hydraulics. It records every
 * written file in the run register.
 */
#include "ventilation/BriskoExport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <unordered_map>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/CommitJournal.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/NodeVents.h"
#include "ventilation/RunRegister.h"

namespace corvane::ventilation {

namespace {

using model::NodeFixed;
using model::PipeLayout;

std::size_t pipeCount() { return ventPipeCount(); }
std::size_t nodeCount() { return ventNodeCount(); }

// Lowercase words for the drop_structure column of a drop pipe's row, indexed by DropConfigType
// 0..3. A type outside that range leaves the cell empty.
constexpr std::array<const char*, 4> kDropKindWords = {"fall", "plunge", "vortex", "helix"};
// At or above this magnitude, appendF writes the value in appendG's general form instead of fixed
// notation.
constexpr double kBigNumber = 1e15;

// A text cell: every "," becomes "." (the file's separator is always ".").
void appendText(std::string& out, std::string_view text) {
    // Only the newly appended part is rewritten, so the cells already in out are not touched.
    const std::size_t at = out.size();
    out += text;
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), ',', '.');
}
void appendG(std::string& out, double x) { base::appendG(out, x, 15, 0, '.'); }
void appendF(std::string& out, double x, int decimals) {
    if (std::fabs(x) >= kBigNumber) appendG(out, x);
    else base::appendF(out, x, 15, decimals, '.');
}

} // namespace

const std::array<const char*, 4> kDropKindCaptions = {"Fall", "Plunge", "Vortex", "Helix"};
const std::array<const char*, 6> kDropGridCaptions = {"Drop pipe length",   "Drop pipe diameter",   "Drop pipe dry rougness",
                                                      "Return pipe length", "Return pipe diameter", "Return pipe dry rougness"};

// Each name carries the pipe index as a suffix, so entries stay distinct even when pipe names
// repeat. Both lengths are the pipe's HDownDrop, and the return pipe gets a quarter of the pipe's
// width: a 0.4 m pipe gets a 0.1 m return pipe.
std::vector<DropConfigType> buildDropConfigs() {
    std::vector<DropConfigType> out;
    const std::size_t pipes = pipeCount();
    for (std::size_t j = 0; j < pipes; ++j) {
        const auto& p = PipeLayout[j];
        if (!p.DropConfigLoaded) continue;
        const std::string name = p.PipeName.utf8(), index = std::to_string(j);
        DropConfigType e;
        e.DropType = p.DropConfigType;
        e.PipeID = static_cast<std::uint32_t>(j);
        e.PipeNameUpstr = name + "_-_UPpipe_-_" + index;
        e.PipeNameDrop = name + "_-_Drop_-_" + index;
        e.PipeNameReturn = name + "_-_Return_-_" + index;
        e.DropNodeName = p.DwNodeName.utf8() + "_-_DropNode_-_" + index;
        e.DropPlength = p.HDownDrop;
        e.DropPdiameter = p.Width;
        e.DropPk_dry = p.k_dry;
        e.ReturnPlength = p.HDownDrop;
        e.ReturnPdiameter = p.Width * 0.25;
        e.ReturnPk_dry = p.k_dry;
        out.push_back(std::move(e));
    }
    return out;
}

std::array<std::string, 6> dropGridCells(const DropConfigType& e, char sep) {
    const std::array<double, 6> v = {e.DropPlength,   e.DropPdiameter,   e.DropPk_dry,
                                     e.ReturnPlength, e.ReturnPdiameter, e.ReturnPk_dry};
    std::array<std::string, 6> cells;
    // Each row has its own number of decimals, taken from kDropGridDecimals.
    for (std::size_t r = 0; r < 6; ++r) cells[r] = base::formatF(v[r], 15, kDropGridDecimals[r], sep);
    return cells;
}

void storeDropConfig(DropConfigType& e, const std::array<std::string, 6>& cells, int kind, char sep) {
    std::array<double, 6> v{};
    // All six cells are parsed, and the kind and pipe are checked, before anything is assigned. A
    // throw from any of these steps leaves e and the pipe as they were.
    for (std::size_t r = 0; r < 6; ++r) v[r] = ventCellNumber(cells[r], sep, kDropGridCaptions[r]);
    if (kind < 0 || kind > 3) throw VentInputError("Choose a drop type");
    // PipeID is the PipeLayout index taken when the entry was built, and the network may have
    // shrunk since.
    if (e.PipeID >= pipeCount()) throw VentInputError("The drop structure's pipe is no longer in the network");
    e.DropPlength = v[0];
    e.DropPdiameter = v[1];
    e.DropPk_dry = v[2];
    e.ReturnPlength = v[3];
    e.ReturnPdiameter = v[4];
    e.ReturnPk_dry = v[5];
    auto& p = PipeLayout[e.PipeID];
    p.DropConfigType = static_cast<std::uint8_t>(kind);
    // Both the pipe's type number and its caption are updated; the check above keeps kind inside
    // 0..3, so the index is in range.
    p.DropConfig.assign(kDropKindCaptions[static_cast<std::size_t>(kind)]);
}

// An entry counts only when both its index and the pipe's current name match. An entry built
// before the pipe was renamed, or before another pipe took that index, is not used. The first
// match wins.
const DropConfigType* dropEntryOf(const std::vector<DropConfigType>& drops, std::size_t pipe) {
    if (pipe >= pipeCount()) return nullptr;
    const std::string name = PipeLayout[pipe].PipeName.utf8() + "_-_UPpipe_-_";
    for (const auto& e : drops)
        if (e.PipeID == pipe && e.PipeNameUpstr.starts_with(name)) return &e;
    return nullptr;
}

// Has 27 tab-separated columns. appendBriskoRows writes the cells in this order and always leaves
// partition empty.
std::string briskoHeadingLine() {
    return "asset_id\tus_node_id\tds_node_id\tlink_type\tconduit_material\tshape\tdiameter\tconduit_width\t"
           "conduit_height\tManning\tgradient\tconduit_length\tus_invert\tds_invert\tDry_CrossArea\tDry_Perimeter\t"
           "Wet_CrossArea\tWater_width\td\tUw\troughness\tZvent\tAvent\tCdvent\tPatm\tpartition\tdrop_structure";
}

// Precondition: the pipe's UpNodeIDno must index NodeFixed, which exportBriskoNets checks for
// every pipe of a requested net before any file is written. A missing hydraulics row or step
// leaves w and g value-initialised, so those columns read zero.
void appendBriskoRows(std::string& out, std::size_t pipe, std::size_t step, double f, const DropConfigType* drop) {
    const auto& p = PipeLayout[pipe];
    const auto& node = NodeFixed[static_cast<std::size_t>(p.UpNodeIDno)];
    model::WaterHydraulicsType w{};
    model::GasHydraulicsType g{};
    if (pipe < model::WaterHydraulics.size() && step < model::WaterHydraulics.columns()) w = model::WaterHydraulics[pipe][step];
    if (pipe < model::GasHydraulics.size() && step < model::GasHydraulics.columns()) g = model::GasHydraulics[pipe][step];
    // Example: k_wet = 0.001 gives 0.001^(1/6) = 0.316228, divided by 25.4 that is 0.0124499,
    // rounded to 0.01245.
    const double n = base::roundTo(std::pow(p.k_wet, 1.0 / 6.0) / 25.4, 5);
    const double gradient = base::roundTo(p.Slope, 6);
    const std::string pipeName = p.PipeName.utf8(), upName = p.UpNodeName.utf8(), dwName = p.DwNodeName.utf8(),
                      material = p.PipeMaterial.utf8();

    // Columns 10 to 14 from n on; 15 to 21; 22 to 27 (the vent of the upstream node).
    auto vent = [&](std::string_view drops) {
        out += '\t';
        appendF(out, node.Zvent, 3);
        out += '\t';
        appendF(out, node.Avent / (f * f), 8);
        out += '\t';
        appendF(out, node.Cdvent, 3);
        out += '\t';
        appendF(out, node.Patm, 2);
        out += "\t\t";
        out += drops;
        out += "\r\n";
    };
    // Diameter, width and height are divided by the down-scale factor f; gradient, length and the
    // two inverts are written as given. Link type and shape are fixed text.
    auto head = [&](std::string_view id, std::string_view us, std::string_view ds, std::string_view mat, double di,
                    double width, double height, double grad, double length, double usInv, double dsInv) {
        appendText(out, id);
        out += '\t';
        appendText(out, us);
        out += '\t';
        appendText(out, ds);
        out += "\tGravity\t";
        appendText(out, mat);
        out += "\tCIRC\t";
        appendG(out, di / f);
        out += '\t';
        appendG(out, width / f);
        out += '\t';
        appendG(out, height / f);
        out += '\t';
        appendG(out, n);
        out += '\t';
        appendG(out, grad);
        out += '\t';
        appendG(out, length);
        out += '\t';
        appendG(out, usInv);
        out += '\t';
        appendG(out, dsInv);
    };
    auto hydraulics = [&](double ag, double peri, double aw, double br, double d, double uw, double k) {
        for (const auto& [v, dec] : {std::pair{ag, 8}, {peri, 8}, {aw, 8}, {br, 8}, {d, 8}, {uw, 8}, {k, 8}}) {
            out += '\t';
            appendF(out, v, dec);
        }
    };
    // Without a drop entry the pipe gives one row. With one it gives three: the upstream pipe
    // ending at a new drop node, the drop pipe, and the air return pipe.
    if (drop == nullptr) {
        head(pipeName, upName, dwName, material, p.Di, p.Width, p.Height, gradient, p.Length, p.UpZ, p.DwZ);
        hydraulics(g.AgMean, g.PeriCMean, w.AwMean, w.BrMean, w.dwMean / f, w.VwMean, p.k_dry);
        vent("");
        return;
    }
    const DropConfigType& e = *drop;
    head(e.PipeNameUpstr, upName, e.DropNodeName, material, p.Di, p.Width, p.Height, gradient, p.Length, p.UpZ, p.DwZ);
    hydraulics(g.AgMean, g.PeriCMean, w.AwMean, w.BrMean, w.dwMean / f, w.VwMean, p.k_dry);
    vent("Modified upstr pipe");
    // The drop pipe runs from the drop node to the downstream node with gradient 0, and its invert
    // falls by HDownDrop. It reuses the pipe's hydraulics with the drop's dry roughness.
    head(e.PipeNameDrop, e.DropNodeName, dwName, "Plastic", e.DropPdiameter, e.DropPdiameter, e.DropPdiameter, 0,
         e.DropPlength, p.DwZ, p.DwZ - p.HDownDrop);
    hydraulics(g.AgMean, g.PeriCMean, w.AwMean, w.BrMean, w.dwMean / f, w.VwMean, e.DropPk_dry);
    vent(p.DropConfigType < kDropKindWords.size() ? kDropKindWords[p.DropConfigType] : "");
    const double dr = e.ReturnPdiameter;
    // The return pipe runs back up from the downstream node to the drop node and is written as
    // dry. Its area is π(d/2)² and its perimeter πd, so d = 0.1 gives 0.00785398 and 0.31415927,
    // and its wet columns are zero.
    head(e.PipeNameReturn, dwName, e.DropNodeName, "Plastic", dr, dr, dr, 0, e.ReturnPlength, p.DwZ - p.HDownDrop, p.DwZ);
    hydraulics(std::numbers::pi * (dr / 2) * (dr / 2), std::numbers::pi * dr, 0, 0, 0, 0, e.ReturnPk_dry);
    vent("Air return pipe");
}

// Every refusal is a VentInputError raised before any file is touched. With an empty nets list no
// check about nets applies and no Brisko file is written, but the register step and
// writeProjectFile still run.
BriskoExportResult exportBriskoNets(const BriskoExportRequest& request) {
    // Everything is checked before the first file.
    double f = 1;
    if (request.downScale) {
        f = ventCellNumber(request.downScaleText, request.sep, "Downscale data");
        if (f <= 0) throw VentInputError("The down-scale factor must be above 0; nothing was exported");
    }
    if (model::structureEdited() && !request.nets.empty())
        throw VentInputError("The network structure is edited: run the model again before exporting to Brisko");
    // A step range that holds none of the project's steps would export nothing.
    if (const auto& r = model::ProjectSetupRecord; r.FlowVariation && !request.nets.empty()) {
        // Example: with nSteps = 24, last is 23. The range 30..40 is refused, while 20..40 passes
        // and writes steps 20 to 23 only.
        const long long last = static_cast<long long>(std::max<std::uint32_t>(r.nSteps, 1)) - 1;
        if (request.fromStep > request.toStep || request.toStep < 0 || request.fromStep > last)
            throw VentInputError("The time steps " + std::to_string(request.fromStep) + " to " +
                                 std::to_string(request.toStep) + " hold none of the project's time steps 0 to " +
                                 std::to_string(last) + "; nothing was exported");
    }
    // A copy of the nets: nothing the window does meanwhile can change them.
    const std::vector<std::int32_t> netOfPipe = map::BriskoNetOfPipe;
    const std::size_t pipes = std::min(pipeCount(), netOfPipe.size());
    const std::size_t nodes = nodeCount();
    if (!request.nets.empty() && netOfPipe.empty()) throw VentInputError("No air-flow nets are built: press \"Show nets\" first");
    // request.nets must be sorted ascending for binary_search. Pipes with negative codes never
    // belong to a requested net.
    std::vector<const DropConfigType*> dropOf(pipes, nullptr);
    for (std::size_t p = 0; p < pipes; ++p) {
        if (netOfPipe[p] < 0 || !std::binary_search(request.nets.begin(), request.nets.end(), netOfPipe[p])) continue;
        const std::int32_t up = PipeLayout[p].UpNodeIDno;
        // Checked here because appendBriskoRows indexes NodeFixed by this node without a check.
        if (up < 0 || static_cast<std::size_t>(up) >= nodes)
            throw VentInputError("Pipe " + PipeLayout[p].PipeName.utf8() + " has no upstream node; nothing was exported");
        // When dropEntryOf finds no matching entry, the pipe keeps a null entry and gets a plain
        // single row.
        if (request.addDrops && PipeLayout[p].DropConfigLoaded) dropOf[p] = dropEntryOf(request.drops, p);
    }

    auto& record = model::ProjectSetupRecord;
    const std::uint32_t steps = std::max<std::uint32_t>(record.nSteps, 1);
    const bool flowVariation = record.FlowVariation;
    const std::string rootDir = record.BKRootDir.utf8();
    const std::string registerPath = runRegisterPath(rootDir);
    // The files written, with their scale, go into the register in one locked
    // read-change-write (the last record naming a file, by its folded path,
    // else a new one), so that another program instance's records stay.
    std::vector<std::string> registered;
    auto registerFile = [&](const std::string& path) { registered.push_back(path); };
    // The key is folded from the ShortStr<255> form, so it compares the same way as the stored
    // SentName. registered is cleared afterwards, so a second call registers nothing twice.
    auto writeRegister = [&] {
        if (registered.empty()) return;
        updateRunRegister(registerPath, [&](RunRegister& reg) {
            std::unordered_map<std::string, std::size_t> entryOf;
            for (std::size_t k = 0; k < reg.size(); ++k)
                entryOf[model::SortedNameList::foldCase(reg[k].SentName.view())] = k;
            for (const std::string& path : registered) {
                base::ShortStr<255> name;
                name.assignUtf8(path);
                const std::string key = model::SortedNameList::foldCase(name.view());
                auto it = entryOf.find(key);
                if (it == entryOf.end()) {
                    reg.emplace_back();
                    it = entryOf.emplace(key, reg.size() - 1).first;
                }
                auto& e = reg[it->second];
                e.SentName = name;
                e.Scale = f;
                e.DoScaling = request.downScale;
            }
            return true;
        });
        registered.clear();
    };

    BriskoExportResult result;
    std::string rows;
    // What an export killed while it wrote left in Brisko's folders goes
    // first, as the network export's does (under the project's lock, as
    // every writer of the project's files).
    const std::string projectFile = project::currentProjectFile();
    // The lock, when taken, is held until return, so it covers the files, the register and
    // writeProjectFile.
    std::optional<project::ProjectLockGuard> lock;
    if (!projectFile.empty()) lock.emplace(projectFile);
    if (!request.nets.empty()) {
        // The folders are given by a file in each (the name itself is not looked at).
        const std::string aFileOfTheInputFolder = base::joinPath(record.BKInputDir.utf8(), "input.txt");
        project::removeStaleTemporaries({aFileOfTheInputFolder, registerPath});
    }
    try {
        for (const int net : request.nets) {
            for (std::uint32_t j = 0; j < steps; ++j) {
                if (flowVariation && (static_cast<int>(j) < request.fromStep || static_cast<int>(j) > request.toStep)) continue;
                // With one net and no flow variation, the record's BKInputFileName is used as it
                // stands.
                if (request.nets.size() > 1 || flowVariation) CreateBKinoutFileNames(net, static_cast<int>(j));
                const std::string fileName = record.BKInputFileName.utf8();
                const std::string path = (std::filesystem::path(record.BKInputDir.utf8()) / fileName).string();
                // Overwriting is asked about only for a single-file export with a confirm
                // callback. Declining returns with stopped set and skips writeProjectFile.
                if (request.nets.size() == 1 && steps == 1 && base::fileExists(path) && request.confirm &&
                    !request.confirm("The file Brisko input file " + fileName + " already exists. Overwrite it?")) {
                    result.stopped = true;
                    writeRegister();
                    return result;
                }
                // Rows go through AtomicFileWriter, which commits only after the last row. The
                // buffer is flushed whenever it passes 1 MiB (1 << 20 bytes), so a large net is
                // never held in memory whole.
                base::AtomicFileWriter file(path, base::LinkAtName::Follow);
                rows = briskoHeadingLine();
                rows += "\r\n";
                for (std::size_t p = 0; p < pipes; ++p) {
                    if (netOfPipe[p] != net) continue;
                    appendBriskoRows(rows, p, j, f, dropOf[p]);
                    if (rows.size() > (1u << 20)) {
                        file.write(rows);
                        rows.clear();
                    }
                }
                file.write(rows);
                file.commit();
                result.files.push_back(path);
                result.memoLines.push_back(fileName + " was exported at " + (request.timeText ? request.timeText() : std::string()));
                registerFile(path);
            }
        }
    } catch (...) {
        // Files committed before the failure are still registered before the exception propagates.
        writeRegister();
        throw;
    }
    writeRegister();
    // Runs after every file and the register are written, still under the project lock.
    project::writeProjectFile();
    return result;
}

} // namespace corvane::ventilation
