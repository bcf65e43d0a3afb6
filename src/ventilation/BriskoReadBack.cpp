/*
 * Reads Brisko output files, which are tab-separated with a heading row, checks them, and stores
 * their pipe flows, velocities, pressures and node vent flows in the model's per-step arrays.
 * GetBKoutput works in two phases. First it takes each file's down-scale factor from the run
 * register or from the options, its step from "_dt_" in the name, and its rows from
 * readBriskoOutput, and drops files that name no pipe of the network. Then RowStore stores the
 * rows one file at a time and builds each file's summary line. After that,
 * SaveLoadedAirFlowResults fills the unloaded nodes and stages the record files, and the
 * transaction commits. Any failure in that phase puts the two air arrays back and rethrows.
 */
#include "ventilation/BriskoReadBack.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "ventilation/NodeVents.h"
#include "ventilation/RunRegister.h"

namespace corvane::ventilation {

namespace {

namespace fs = std::filesystem;

// Entry h is reported when heading h of kBriskoOutputHeadings is missing, so both arrays must keep
// the same order.
constexpr std::array<const char*, 9> kMissingHeadingTexts = {
    " is missing the pipe name column with the heading \"asset_id\". The loading of data is aborted.",
    " is missing the upstream node column with the heading \"us_node_id\". The loading of data is aborted.",
    " is missing the downstream node column with the heading \"ds_node_id\". The loading of data is aborted.",
    " is missing the pipe air flow column with the heading \"q_pipe\". The loading of data is aborted.",
    " is missing the pipe air velocity column with the heading \"u\". The loading of data is aborted.",
    " is missing the node vent air flow column with the heading \"q_vent\". The loading of data is aborted.",
    " is missing the upstream node pressure column with the heading \"p_up\". The loading of data is aborted.",
    " is missing the downstream node pressure column with the heading \"p_dn\". The loading of data is aborted.",
    " is missing the error column with the heading \"u_err\". The loading of data is aborted."};

std::string lowered(std::string_view s) {
    // Only ASCII letters are lowered; bytes of UTF-8 sequences pass unchanged.
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The cells of a line, at most kBriskoOutputCells.
void splitCells(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
    std::size_t at = 0;
    // "a\tb" gives {"a","b"}, "a\t" gives {"a",""} and an empty line gives one empty cell. Once
    // the cell limit is reached, text after the last counted TAB is dropped.
    while (cells.size() < kBriskoOutputCells) {
        const std::size_t tab = line.find('\t', at);
        cells.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
        if (tab == std::string_view::npos) break;
        at = tab + 1;
    }
}

class LineReader {
public:
    // Its line ends by the rule every text the program reads is cut by.
    explicit LineReader(std::string_view text) : m_text(base::normalisedLineEnds(text)) {}
    bool next(std::string_view& line) {
        if (m_at >= m_text.size()) return false;
        const base::LineSpan span = base::lineAt(m_text, m_at);
        // The view points into m_text, so a line is only valid while the reader lives.
        line = std::string_view(m_text).substr(m_at, span.end - m_at);
        m_ended = span.end < m_text.size();
        m_at = span.next;
        ++m_line;
        return true;
    }
    // The count of lines read so far, so it is the 1-based number of the current line and is used
    // in messages.
    std::size_t line() const { return m_line; }
    // Whether the line last read ended in a line end (the last line of a
    // file may stop without one).
    bool ended() const { return m_ended; }

private:
    std::string m_text;
    std::size_t m_at = 0;
    std::size_t m_line = 0;
    bool m_ended = false;
};

// The key under which a name is looked up: commas as points (as the export
// writes names), case folded.
std::string nameKey(std::string_view name) {
    // "P1,2" and "p1.2" give the same key.
    std::string s(name);
    std::replace(s.begin(), s.end(), ',', '.');
    return model::SortedNameList::foldCase(s);
}

} // namespace

std::string noPipeOfTheNetworkText(std::size_t rows) {
    return ": none of its " + std::to_string(rows) +
           " rows names a pipe of the network; it is no output of this network. Nothing of the file is loaded";
}

std::vector<BriskoOutputRow> readBriskoOutput(std::string_view bytes, const std::string& fileName) {
    // Read as every text file is: UTF-8 when it is valid UTF-8, a leading
    // byte-order mark dropped (else it would stand before the first heading),
    // Windows-1252 otherwise.
    const std::string text = base::decodeTextFile(bytes);
    LineReader lines(text);
    std::string_view line;
    std::vector<std::string_view> cells;
    std::array<std::size_t, 9> column{};
    std::array<bool, 9> found{};
    // An empty file has no heading line, leaves every column unfound and is refused below for
    // "asset_id".
    if (lines.next(line)) {
        splitCells(line, cells);
        for (std::size_t c = 0; c < cells.size(); ++c) {
            std::string heading = lowered(cells[c]);
            // Headings match regardless of case, with commas read as points, as names are.
            std::replace(heading.begin(), heading.end(), ',', '.');
            for (std::size_t h = 0; h < column.size(); ++h)
                if (heading == kBriskoOutputHeadings[h]) {
                    column[h] = c; // the later of two wins
                    found[h] = true;
                }
        }
    }
    // Only the first missing heading in table order is reported.
    for (std::size_t h = 0; h < found.size(); ++h)
        if (!found[h]) throw VentInputError(fileName + kMissingHeadingTexts[h]);

    // Every row reaches the last column read, and that column's cell is
    // closed by a TAB or a line end: a row with fewer cells, or a last line
    // that stops inside a cell that is read, was cut short (a Brisko stopped
    // while writing, a disk that filled up) and would store parts of numbers.
    std::size_t cellsNeeded = 0, lastRead = 0;
    // The rightmost column any heading uses sets the cell count a row needs. With the nine
    // headings in columns 0 to 8, it needs 9 cells and lastRead names the heading in column 8.
    for (std::size_t h = 0; h < column.size(); ++h)
        if (column[h] + 1 > cellsNeeded) {
            cellsNeeded = column[h] + 1;
            lastRead = h;
        }
    auto checkWhole = [&](std::size_t at) {
        if (cells.size() < cellsNeeded)
            throw VentInputError(fileName + ":" + std::to_string(at) + ": the row has " + std::to_string(cells.size()) +
                                 " cells where the headings need " + std::to_string(cellsNeeded) +
                                 "; the row is cut short. Nothing of the file is loaded");
        // With exactly the needed count, the last cell read is the line's final cell, so a missing
        // line end means it may hold part of a number. With more cells, a TAB closed it.
        if (!lines.ended() && cells.size() == cellsNeeded)
            throw VentInputError(fileName + ":" + std::to_string(at) + ": the last line stops inside its " +
                                 kBriskoOutputHeadings[lastRead] +
                                 " cell without a line end; the file is cut short. Nothing of the file is loaded");
    };
    // A heading column past the row's end reads as an empty cell.
    auto cellOf = [&](std::size_t h) -> std::string_view { return column[h] < cells.size() ? cells[column[h]] : ""; };
    auto number = [&](std::size_t h, std::optional<double>& out) {
        const std::string_view cell = cellOf(h);
        // An empty cell leaves the value unset, so the store keeps the earlier value and its
        // loaded flag.
        if (cell.empty()) return;
        std::string s(cell);
        std::replace(s.begin(), s.end(), ',', '.');
        double v = 0;
        // Commas act as decimal points; infinities and NaN are refused like text.
        if (!base::parseNumber(s, '.', v) || !std::isfinite(v))
            throw VentInputError(fileName + ":" + std::to_string(lines.line()) + ": the " + kBriskoOutputHeadings[h] +
                                 " cell \"" + std::string(cell) + "\" " + std::string(project::refusedNumberWords(s)));
        out = v;
    };

    std::vector<BriskoOutputRow> rows;
    while (lines.next(line)) {
        splitCells(line, cells);
        if (cells.size() == 1 && cells[0].empty()) continue; // a blank line
        checkWhole(lines.line());
        BriskoOutputRow row;
        row.line = lines.line();
        row.pipe = std::string(cellOf(0));
        row.usNode = std::string(cellOf(1));
        row.dsNode = std::string(cellOf(2));
        number(3, row.q_pipe);
        number(4, row.u);
        number(5, row.q_vent);
        number(6, row.p_up);
        number(7, row.p_dn);
        number(8, row.u_err);
        // The marker is found without case: "P12_-_UpPipe_-_a" is stored as pipe "P12". The flows
        // and pressures come from this first row.
        const std::size_t marker = lowered(row.pipe).find("_-_uppipe_-_");
        if (marker != std::string::npos) {
            // A drop structure: the drop row gives the real downstream node,
            // the air return row is not stored.
            row.pipe.resize(marker);
            const std::size_t at = row.line;
            // The two continuation rows are consumed even when blank, and each must still be
            // whole.
            if (!lines.next(line))
                throw VentInputError(fileName + ":" + std::to_string(at) +
                                     ": the drop structure's drop row is missing");
            splitCells(line, cells);
            checkWhole(lines.line());
            // Only the downstream node of the drop row is kept; its numbers are not read.
            row.dsNode = std::string(cellOf(2));
            if (!lines.next(line))
                throw VentInputError(fileName + ":" + std::to_string(at) +
                                     ": the drop structure's air return row is missing");
            splitCells(line, cells);
            checkWhole(lines.line());
        }
        rows.push_back(std::move(row));
    }
    // A file of only a heading row, or of a heading and blank lines, is refused.
    if (rows.empty())
        throw VentInputError(fileName + ":" + std::to_string(lines.line()) +
                             ": the file has its headings but no rows. Nothing of the file is loaded");
    return rows;
}

std::optional<std::size_t> briskoOutputStep(const std::string& path, bool asTimeSteps) {
    const std::string name = fs::path(path).filename().string();
    const std::size_t dt = name.find("_dt_");
    // Without time steps, or without "_dt_" in the name, every file belongs to step 0.
    if (!asTimeSteps || dt == std::string::npos) return 0;
    const std::size_t txt = name.find(".txt", dt + 4);
    // The digits run from after the first "_dt_" to ".txt" (with case), or to the name's end:
    // "Net0007_dt_12.txt" gives 12.
    const std::string digits = name.substr(dt + 4, txt == std::string::npos ? std::string::npos : txt - dt - 4);
    long long k = 0;
    // Signs, spaces or letters make the step unreadable; a digit string too long for parseInteger
    // does too.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !base::parseInteger(digits, k) || k < 0)
        return std::nullopt;
    return static_cast<std::size_t>(k);
}

namespace {

// One read file: `f` is its down-scale factor (1 when none applies) and `k` is the step its rows
// go to.
struct ParsedFile {
    std::string name;
    double f = 1;
    std::size_t k = 0;
    std::vector<BriskoOutputRow> rows;
};

// The store of one load: name indexes and the (node, step) pairs that took a
// pressure in this load.
class RowStore {
public:
    // The indexes are filled from the last entry to the first, so when two names share a key the
    // lower index is the one kept. m_pressured starts with one zero flag per (node, step).
    RowStore(std::size_t pipes, std::size_t nodes, std::size_t steps) : m_steps(steps), m_pressured(nodes * steps, 0) {
        m_pipeOf.reserve(pipes);
        for (std::size_t p = pipes; p-- > 0;) m_pipeOf[nameKey(model::PipeLayout[p].PipeName.utf8())] = p;
        m_nodeOf.reserve(nodes);
        for (std::size_t n = nodes; n-- > 0;) m_nodeOf[nameKey(model::NodeFixed[n].Name.utf8())] = n;
    }
    std::optional<std::size_t> pipe(const std::string& name) const { return find(m_pipeOf, name); }

    // GetOneBKout after the file was read: its rows into the model; its Memo2 line.
    std::string GetOneBKout(const ParsedFile& file, bool allSteps, char sep) {
        // The statistics are per file, but m_pressured is kept across all files of one load.
        m_maxError = 0;
        m_sumError = 0;
        m_stored = 0;
        m_minP = 1e9;
        m_maxP = 0;
        m_unknownNodes = 0;
        m_unknownPipes = 0;
        for (const BriskoOutputRow& row : file.rows) {
            const std::optional<std::size_t> p = pipe(row.pipe);
            if (!p) {
                ++m_unknownPipes;
                continue;
            }
            if (allSteps) StoreLoadedRowAllSteps(*p, row, file.f);
            else StoreLoadedRow(*p, file.k, row, file.f);
        }
        // The mean divides the sum of "u_err" by the count of stored rows. With no pressure read,
        // Min stays 1e9 and Max stays 0.
        const double mean = m_stored > 0 ? m_sumError / static_cast<double>(m_stored) : 0.0;
        std::string line = file.name + " loaded - Max error: " + base::formatF(m_maxError, 15, 6, sep) +
                           " Mean error: " + base::formatF(mean, 15, 6, sep) +
                           " Min pressure: " + base::formatF(m_minP, 15, 3, sep) +
                           " Max pressure: " + base::formatF(m_maxP, 15, 3, sep);
        if (m_unknownPipes > 0)
            line += " Rows naming pipes not in the network: " + std::to_string(m_unknownPipes);
        if (m_unknownNodes > 0)
            line += " Rows naming nodes not in the network: " + std::to_string(m_unknownNodes);
        return line;
    }

private:
    static std::optional<std::size_t> find(const std::unordered_map<std::string, std::size_t>& index,
                                           const std::string& name) {
        const auto it = index.find(nameKey(name));
        if (it == index.end()) return std::nullopt;
        return it->second;
    }
    // The flags are laid out node by node, m_steps flags per node.
    std::uint8_t& pressured(std::size_t node, std::size_t k) { return m_pressured[node * m_steps + k]; }

    // Returns whether the downstream node took its pressure here.
    bool StoreLoadedRow(std::size_t p, std::size_t k, const BriskoOutputRow& row, double f) {
        auto& e = model::PipeLoadedPar[p][k];
        // Air flows are scaled by the square of the factor, while velocities and pressures are
        // not. With f = 0.5 a q_pipe of 8 is stored as 2.
        const double f2 = f * f;
        if (row.q_pipe) {
            e.BKQg = *row.q_pipe * f2;
            e.BKQgLoaded = true;
        }
        if (row.u) {
            e.BKVg = *row.u;
            e.BKVgLoaded = true;
        }
        if (row.p_up) {
            e.BKpUp = *row.p_up;
            e.BKpUpLoaded = true;
        }
        if (row.p_dn) {
            e.BKpDw = *row.p_dn;
            e.BKpDwLoaded = true;
        }
        if (row.u_err) {
            m_maxError = std::max(m_maxError, *row.u_err);
            m_sumError += *row.u_err;
        }
        for (const auto& v : {row.p_up, row.p_dn})
            if (v) {
                m_maxP = std::max(m_maxP, *v);
                m_minP = std::min(m_minP, *v);
            }
        ++m_stored;
        const std::optional<std::size_t> u = find(m_nodeOf, row.usNode);
        const std::optional<std::size_t> d = find(m_nodeOf, row.dsNode);
        // One count per row with an unknown upstream or downstream node, even when both are
        // unknown.
        if (!u || !d) ++m_unknownNodes;
        if (u) {
            auto& nv = model::NodeVaried[*u][k];
            // An upstream pressure always overwrites and marks the node. The node counts as loaded
            // even when the row has no p_up.
            if (row.p_up) {
                nv.BK_p = *row.p_up;
                pressured(*u, k) = 1;
            }
            if (row.q_vent) nv.BK_QgVent = *row.q_vent * f2;
            model::NodeFixed[*u].BKloaded = true;
        }
        // A downstream pressure is taken only if the node has no pressure at this step yet in this
        // load. So the first p_dn wins among downstream rows, and a later p_up still overwrites
        // it.
        if (d && row.p_dn && !pressured(*d, k)) {
            model::NodeVaried[*d][k].BK_p = *row.p_dn;
            model::NodeFixed[*d].BKloaded = true;
            pressured(*d, k) = 1;
            return true;
        }
        return false;
    }

    void StoreLoadedRowAllSteps(std::size_t p, const BriskoOutputRow& row, double f) {
        // Without time steps one file serves every step: the row is stored at step 0, and the
        // values are then repeated over the later steps.
        const bool downstreamGiven = StoreLoadedRow(p, 0, row, f);
        auto pipeSteps = model::PipeLoadedPar[p];
        const std::size_t steps = m_steps;
        // The loop is bounded by both the project's step count and the row's size, since
        // PipeLoadedPar holds steps + 1 columns.
        for (std::size_t j = 1; j < steps && j < pipeSteps.size(); ++j) {
            auto& e = pipeSteps[j];
            const auto& s = pipeSteps[0];
            e.BKQg = s.BKQg;
            e.BKVg = s.BKVg;
            e.BKpUp = s.BKpUp;
            e.BKpDw = s.BKpDw;
            e.BKQgLoaded = s.BKQgLoaded;
            e.BKVgLoaded = s.BKVgLoaded;
            e.BKpUpLoaded = s.BKpUpLoaded;
            e.BKpDwLoaded = s.BKpDwLoaded;
        }
        // The upstream node's pressure and vent flow are spread over every column of its
        // NodeVaried row.
        if (const auto u = find(m_nodeOf, row.usNode)) {
            auto nodeSteps = model::NodeVaried[*u];
            for (std::size_t j = 1; j < nodeSteps.size(); ++j) {
                nodeSteps[j].BK_p = nodeSteps[0].BK_p;
                nodeSteps[j].BK_QgVent = nodeSteps[0].BK_QgVent;
            }
        }
        // A downstream pressure is spread only when this row gave it, so a node pressured earlier
        // in the load is not overwritten here.
        if (downstreamGiven)
            if (const auto d = find(m_nodeOf, row.dsNode)) {
                auto nodeSteps = model::NodeVaried[*d];
                for (std::size_t j = 1; j < nodeSteps.size(); ++j) nodeSteps[j].BK_p = nodeSteps[0].BK_p;
            }
    }

    std::size_t m_steps;
    std::vector<std::uint8_t> m_pressured;
    std::unordered_map<std::string, std::size_t> m_pipeOf, m_nodeOf;
    double m_maxError = 0, m_sumError = 0, m_minP = 1e9, m_maxP = 0;
    std::size_t m_stored = 0, m_unknownNodes = 0, m_unknownPipes = 0;
};

// SaveLoadedAirFlowResults: the nodes without a loaded pressure get the
// atmospheric pressure and no vent flow at step 0; GasFlow.pix, ".nov", ".nof"
// and ".net" are staged (the commit writes the project file last).
void SaveLoadedAirFlowResults(project::ConversionTransaction& tx, const std::string& projectFile) {
    auto& r = model::ProjectSetupRecord;
    const std::size_t nodes = ventNodeCount();
    // Only step 0 gets these defaults; a node that any row touched in this load keeps its values.
    for (std::size_t n = 0; n < nodes; ++n)
        if (!model::NodeFixed[n].BKloaded) {
            model::NodeVaried[n][0].BK_p = r.BKPatmGround;
            model::NodeVaried[n][0].BK_QgVent = 0;
        }
    // With no gas-flow file named yet, one is derived from the project file and kept in the
    // record.
    if (r.GasFlowRecordFile.empty()) r.GasFlowRecordFile.assignUtf8(project::gasFlowFileName(projectFile));
    tx.stageRecords(r.GasFlowRecordFile.utf8(), std::span<const model::PipeLoadedParType>(model::PipeLoadedPar.all()));
    // Only record files the project names are staged. The node arrays stage their first `nodes` or
    // nNodes entries, and the pipe layout its first nPipes.
    if (!r.NodeVariedRecordFile.empty())
        tx.stageRecords(r.NodeVariedRecordFile.utf8(),
                        std::span<const model::NodeVariedType>(model::NodeVaried.all().data(), nodes * model::NodeVaried.columns()));
    if (!r.NodeFixedRecordFile.empty())
        tx.stageRecords(r.NodeFixedRecordFile.utf8(), project::firstRecords(model::NodeFixed, r.nNodes));
    if (!r.NetworkRecordFile.empty())
        tx.stageRecords(r.NetworkRecordFile.utf8(), project::firstRecords(model::PipeLayout, r.nPipes));
}

} // namespace

BriskoLoadResult GetBKoutput(const std::vector<std::string>& paths, const BriskoLoadOptions& options,
                             base::MessageSink& sink) {
    BriskoLoadResult result;
    auto& r = model::ProjectSetupRecord;
    const std::size_t pipes = ventPipeCount(), nodes = ventNodeCount();
    // A project without steps is treated as one step, so step 0 always exists.
    const std::size_t steps = std::max<std::uint32_t>(r.nSteps, 1);
    // Returns with saved left unset when the network or node table is too small for the current
    // counts.
    if (pipes == 0 || model::NodeVaried.size() < nodes || model::NodeVaried.columns() < steps) {
        sink.inform("No network with its node table is loaded: run the project before loading Brisko output");
        return result;
    }

    // The run register once: a missing one matches nothing.
    RunRegister reg;
    const std::string registerPath = runRegisterPath(r.BKRootDir.utf8());
    // Without a register file, `reg` stays empty and no file matches.
    if (base::fileExists(registerPath)) reg = readRunRegister(registerPath);

    // Every file read and checked before anything is stored.
    std::vector<ParsedFile> files;
    for (const std::string& path : paths) {
        ParsedFile file;
        file.name = fs::path(path).filename().string();
        base::ShortStr<255> key;
        key.assignUtf8(path);
        bool matched = false;
        // Matching is on the full path as the register stores it. With several matching entries,
        // the last one sets the factor and the result's scaling fields.
        for (const auto& e : reg)
            if (e.ReceivedName == key) {
                matched = true;
                result.doScaling = bool(e.DoScaling);
                result.scale = e.Scale;
            }
        if (matched) {
            // A register match takes priority over the down-scale option.
            file.f = *result.scale;
        } else if (options.downScale) {
            double v = 0;
            // The option text is parsed again for each file, so an invalid factor refuses every
            // unmatched file with its own message.
            if (!base::parseNumber(options.downScaleText, options.sep, v) || !std::isfinite(v) || v <= 0) {
                sink.inform("'" + options.downScaleText + "' is not a valid down-scale factor: " + file.name +
                            " is not loaded");
                continue;
            }
            file.f = v;
        }
        // The option path already refused bad values, and the default 1 passes, so in practice
        // this catches register factors.
        if (!std::isfinite(file.f) || file.f <= 0) {
            sink.inform(file.name + " has the down-scale factor " + base::formatShortest(file.f) +
                        " in the run register: it is not loaded");
            continue;
        }
        // Example: with 24 steps, "…_dt_24.txt" gives 24 and is refused below, while "…_dt_23.txt"
        // goes to the last step.
        const std::optional<std::size_t> k = briskoOutputStep(path, options.asTimeSteps);
        if (!k) {
            sink.inform(file.name + ": the time step after \"_dt_\" is no whole number. The file is not loaded");
            continue;
        }
        if (*k >= steps) {
            sink.inform(file.name + ": the time step " + std::to_string(*k) + " is not one of the project's " +
                        std::to_string(steps) + " time steps. The file is not loaded");
            continue;
        }
        file.k = *k;
        // Read and format errors drop only this file; any other exception ends the whole load
        // before anything is stored.
        try {
            file.rows = readBriskoOutput(base::readWholeFile(path), file.name);
        } catch (const VentInputError& e) {
            sink.inform(e.what());
            continue;
        } catch (const base::FileError& e) {
            sink.inform(e.what());
            continue;
        }
        files.push_back(std::move(file));
    }

    // A file of which no row names a pipe of the network is no output of this
    // network (another project's, or one run on an older network): refused
    // like a file without its headings, before anything is stored.
    RowStore store(pipes, nodes, steps);
    // A file in which no row names a network pipe is dropped, and its message gives the number of
    // rows it had.
    std::erase_if(files, [&](const ParsedFile& file) {
        if (std::any_of(file.rows.begin(), file.rows.end(), [&](const BriskoOutputRow& row) { return store.pipe(row.pipe); }))
            return false;
        sink.inform(file.name + noPipeOfTheNetworkText(file.rows.size()));
        return true;
    });

    // Nothing to store: no file changes (a refused file leaves the project as it was).
    if (files.empty()) return result;

    // Stored and written together: a failure puts memory and files back. The
    // transaction keeps the records (nodes, project); the two per-step arrays
    // the load changes are kept here, the node array only by its two air
    // values, so that a large ".nov" is not copied whole.
    const std::string projectFile = project::currentProjectFile();
    project::ConversionTransaction tx(projectFile, project::ConversionTransaction::Start::FromLiveModel, {},
                                      project::kEveryStepArray);
    // A whole copy of the pipe array. For nodes, only BK_p and BK_QgVent are saved, node by node
    // and step by step within each node, and the restore below walks them in the same order.
    const model::PipeStepArray<model::PipeLoadedParType> loadedBefore = model::PipeLoadedPar;
    std::vector<std::array<double, 2>> nodeAirBefore;
    nodeAirBefore.reserve(nodes * steps);
    for (std::size_t n = 0; n < nodes; ++n)
        for (std::size_t j = 0; j < steps; ++j)
            nodeAirBefore.push_back({model::NodeVaried[n][j].BK_p, model::NodeVaried[n][j].BK_QgVent});
    try {
        // The pipe array is rebuilt only when its shape differs from nPipes × (steps + 1);
        // otherwise earlier loaded values stay and this load overwrites them.
        if (model::PipeLoadedPar.size() != r.nPipes || model::PipeLoadedPar.columns() != steps + 1) {
            model::PipeLoadedPar.assign(r.nPipes, steps + 1);
            model::ResetPipeLoadedPar();
        }
        // Files are stored in the order given, so where two files write the same pipe and step,
        // the later file's values stay. Memo2 gets one line per stored file.
        for (const ParsedFile& file : files)
            result.memo2.push_back(store.GetOneBKout(file, !options.asTimeSteps, options.sep));
        result.filesLoaded = files.size();
        r.HydraulicsStamp = 0;
        SaveLoadedAirFlowResults(tx, projectFile);
        tx.commit();
    } catch (...) {
        // The catch-all restore runs before rethrowing, so a failed commit or store leaves the two
        // air arrays as they were before the load.
        model::PipeLoadedPar = loadedBefore;
        for (std::size_t n = 0, k = 0; n < nodes; ++n)
            for (std::size_t j = 0; j < steps; ++j, ++k) {
                model::NodeVaried[n][j].BK_p = nodeAirBefore[k][0];
                model::NodeVaried[n][j].BK_QgVent = nodeAirBefore[k][1];
            }
        throw;
    }
    // saved is set only once the commit has returned.
    result.saved = true;
    return result;
}

} // namespace corvane::ventilation
