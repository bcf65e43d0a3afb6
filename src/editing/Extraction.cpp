/*
 * Builds the texts of the extraction, modified-flow and modified-matter files from the loaded
 * model and the project's input text files, and writes the chosen files after asking about
 * overwrites. ExtractThem first matches every pipe to its own network line by name and refuses the
 * whole extraction if any pipe has none. It then sorts the network, flow, matter and restriction
 * lines into an upstream or an outside file by the pipe's CalcDone flag. modifiedFlowText and
 * ModifyMatter walk the pipes and write lines for the first pipe that reaches each upstream node
 * with inflow. They scale or add values only for pipes whose CalcDone is set. writeChosenFiles
 * refuses, confirms and then writes its files in one batch.
 */
#include "editing/Extraction.h"

#include <cmath>
#include <filesystem>
#include <unordered_map>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/Paths.h"
#include "model/ParameterTable.h"
#include "model/SortedNameList.h"
#include "project/InputText.h"
#include "project/LinkReader.h"
#include "project/ProjectFiles.h"

namespace corvane::editing {

// For each extraction file, the proposed file name, the file-type filter and the dialog title:
// four upstream files first, then four outside ones.
const std::array<ExtractFileDialog, kExtractFileCount> kExtractDialogs = {{
    {"UpStreamPartOfNetwork.txt", "Upstream network file name (*.txt)|*.txt", "Extract an upstream network file"},
    {"UpStreamPartOfFlow.txt", "Upstream flow file name (*.txt)|*.txt", "Extract an upstream flow file"},
    {"UpStreamPartOfMatter.txt", "Upstream matter file name (*.txt)|*.txt", "Extract an upstream matter file"},
    {"UpStreamPartOfRestriction.txt", "Upstream restriction file name (*.txt)|*.txt", "Extract an restriction file"},
    {"OutSidePartOfNetwork.txt", "Outside network file name (*.txt)|*.txt", "Extract an outside network file"},
    {"OutsidePartOfFlow.txt", "Outside flow file name (*.txt)|*.txt", "Extract an outside flow file"},
    {"OutsidePartOfMatter.txt", "Outside matter file name (*.txt)|*.txt", "Extract a outside Matter file"},
    {"OutsidePartOfRestriction.txt", "Outside restriction file name (*.txt)|*.txt",
     "Extract a outside restriction file"},
}};

namespace {

using Lines = std::vector<std::string>;
using KeyMap = std::unordered_map<std::string, std::vector<std::size_t>>;

// Every key is compared case-folded by the name list's rule, so a name written in other letter
// case in a text file still matches the model's name.
std::string fold(std::string_view s) { return model::SortedNameList::foldCase(s); }

// The key of a flow, matter or restriction line: the text before its first TAB.
std::string keyOf(std::string_view line) {
    const std::size_t tab = line.find('\t');
    // A line with no TAB gives an empty key, which keyLines skips, so such a line is copied into
    // neither file.
    return fold(tab == std::string_view::npos ? std::string_view() : line.substr(0, tab));
}

// Data lines from `first` on, grouped by key.
KeyMap keyLines(const Lines& lines, std::size_t first) {
    // Each key maps to its line indices in file order, so all lines sharing a key are copied
    // together and keep their order.
    KeyMap map;
    for (std::size_t k = first; k < lines.size(); ++k) {
        std::string key = keyOf(lines[k]);
        if (!key.empty()) map[std::move(key)].push_back(k);
    }
    return map;
}

// Every output line ends with CR LF, whatever line ends the input had.
void addLine(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
}

// The network file's data lines of each pipe, found by the name in the
// reader's name column. The reader gives a name shared by several lines the
// suffixes "(1)", "(2)" ... in file order; such a name finds the line of its number.
struct NetworkLines {
    // Index 0, plus the units row when the first non-empty data line is one.
    std::vector<std::size_t> header; // line indices of the header rows
    // Folded name to the indices of the lines carrying it, in file order.
    KeyMap byName;
    std::optional<std::size_t> lineOf(std::string_view pipeName) const {
        const std::string name = fold(pipeName);
        // A name found on exactly one line gives that line; a name on several lines is ambiguous
        // on its own and falls through to the numbered form.
        if (auto it = byName.find(name); it != byName.end() && it->second.size() == 1) return it->second.front();
        // For "pump(2)" the text between the last "(" and the closing ")" is 2, so the second line
        // named "pump" is taken. This holds only when "pump" is on two or more lines and 2 is no
        // more than their count. "pump(0)", or "pump(3)" with two lines, finds nothing.
        if (!name.empty() && name.back() == ')') {
            const std::size_t open = name.rfind('(');
            long long n = 0;
            // The length name.size() - open - 2 drops the "(" and the ")": for "pump(2)" (size 7,
            // open 4) it reads one character from index 5.
            if (open != std::string::npos && base::parseInteger(name.substr(open + 1, name.size() - open - 2), n) &&
                n >= 1)
                if (auto it = byName.find(name.substr(0, open)); it != byName.end() && it->second.size() >= 2 &&
                                                                 static_cast<std::size_t>(n) <= it->second.size())
                    return it->second[static_cast<std::size_t>(n - 1)];
        }
        return std::nullopt;
    }
};

NetworkLines findNetworkLines(const Lines& lines) {
    NetworkLines out;
    // An empty network file has no header and no pipe lines, so every pipe is later reported
    // missing.
    if (lines.empty()) return out;
    out.header.push_back(0);
    // The name column is counted from 1, with 0 when the header has no such column; the checks
    // below read it that way.
    const auto columns = project::findLinkColumns(project::headerCells(lines[0]));
    const std::size_t nameColumn = columns[project::LinkColumn::Asset];
    // Only the first non-empty line after the header may be the units row; later lines are always
    // data.
    bool unitsExamined = false;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        // Empty lines are skipped before the units check, so a blank second line does not use up
        // that check.
        if (lines[k].empty()) continue;
        // Cells are cut with the same project helpers and the same cell capacity the link reader
        // uses, so the names here equal the reader's names.
        const std::vector<std::string> cells = project::splitCells(project::replaceCommas(lines[k]));
        if (!unitsExamined) {
            unitsExamined = true;
            if (project::isUnitsRowCell(project::cutTo(cells[0], project::kCellCapacity))) {
                out.header.push_back(k);
                continue;
            }
        }
        // With no name column every line is skipped and no pipe is found; a line with too few
        // cells belongs to no pipe.
        if (nameColumn == 0 || nameColumn > cells.size()) continue;
        std::string name = fold(project::cutTo(cells[nameColumn - 1], project::kCellCapacity));
        if (!name.empty()) out.byName[std::move(name)].push_back(k);
    }
    return out;
}

// The header rows of the flow file: the first line, and the second when the
// flow reader takes it as the units row.
std::size_t flowHeaderCount(const Lines& lines) {
    // The units test reads the first cell of the second line; an empty file gives 0 header rows
    // and a one-line file 1.
    if (lines.size() > 1 && project::isUnitsRowCell(project::splitCells(lines[1])[0])) return 2;
    return std::min<std::size_t>(lines.size(), 1);
}

// One of the keyed inputs split over an upstream and an outside file.
struct KeyedSplit {
    // Points at one of the ExtractionInput line vectors, which must outlive the split; the split
    // does not own it.
    const Lines* lines = nullptr;
    // Keys are taken from the data lines only, from headerRows on.
    KeyMap keys;
    std::size_t headerRows = 0;
    // Indices into the output array of ExtractThem, for the marked and the unmarked pipes.
    std::size_t up = 0, out = 0; // the two files
    // One flag per input line and file, so a line shared by several pipes' keys is copied at most
    // once into each file.
    std::vector<char> inUp, inOut;
    bool dedupe = true;
};

} // namespace

// Network and flow files always apply; the matter and restriction pairs only when
// readExtractionInput found that file.
bool extractFileApplies(std::size_t k, const ExtractionInput& in) {
    if (k == kUpMatter || k == kOutMatter) return in.matter.has_value();
    if (k == kUpRestriction || k == kOutRestriction) return in.restriction.has_value();
    return true;
}

ExtractionInput readExtractionInput() {
    const auto& r = model::ProjectSetupRecord;
    // The extraction copies lines of the network and flow text files; a
    // project that names none has nothing to copy them from.
    auto named = [](const base::ShortStr<255>& name, const char* kind) {
        if (name.empty())
            throw base::FileError(std::string("The ") + kind + " text file",
                                  "the project names none; convert one into the project first");
        return name.utf8();
    };
    ExtractionInput in;
    in.networkFile = named(r.NetworkFileName, "network");
    in.network = project::readInputLines(in.networkFile);
    in.flow = project::readInputLines(named(r.FlowFileName, "flow"));
    const std::string matter = r.MatterFileName.utf8();
    // Matter and restriction files are optional: an empty name or a file that does not exist
    // leaves the optional empty, with no error.
    if (!matter.empty() && base::fileExists(matter)) in.matter = project::readInputLines(matter);
    const std::string restriction = r.RestrictionFileName.utf8();
    if (!restriction.empty() && base::fileExists(restriction)) in.restriction = project::readInputLines(restriction);
    return in;
}

ExtractionTexts ExtractThem(const model::ModelData& m, std::uint32_t nPipes, const ExtractionInput& in,
                            const std::array<bool, kExtractFileCount>& wanted) {
    ExtractionTexts result;
    // The count is clamped to both pipe arrays, so every index below stays in range even when the
    // record claims more pipes.
    const std::size_t pipes = std::min<std::size_t>(nPipes, std::min(m.PipeLayout.size(), m.PipeResults.size()));

    const NetworkLines net = findNetworkLines(in.network);
    std::vector<std::size_t> pipeLine(pipes);
    std::vector<char> lineTaken(in.network.size(), 0);
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < pipes; ++i) {
        const auto line = net.lineOf(m.PipeLayout[i].PipeName.view());
        // A pipe fails when no line matches its name or when an earlier pipe already took that
        // line, so no network line can go to two pipes.
        if (!line || lineTaken[*line]) {
            missing.push_back(base::cp1252ToUtf8(m.PipeLayout[i].PipeName.view()));
            continue;
        }
        lineTaken[*line] = 1;
        pipeLine[i] = *line;
    }
    // Any missing pipe refuses the whole extraction and leaves every text empty. At most 20 names
    // are listed: with 23 missing, 20 names are followed by " and 3 more".
    if (!missing.empty()) {
        std::string text = "No line of the network file \"" + base::fileNameOfPath(in.networkFile) + "\" belongs to the pipe";
        text += missing.size() == 1 ? " " : "s ";
        for (std::size_t k = 0; k < missing.size() && k < 20; ++k) text += (k ? ", " : "") + missing[k];
        if (missing.size() > 20) text += " and " + std::to_string(missing.size() - 20) + " more";
        text += ". Nothing was extracted.";
        result.refusal = text;
        return result;
    }

    // The output is built as Windows-1252 bytes, like the input lines, and converted to UTF-8 only
    // at the end.
    std::array<std::string, kExtractFileCount> out;
    // Network header rows.
    for (std::size_t f : {kUpNetwork, kOutNetwork})
        for (std::size_t h : net.header) addLine(out[f], in.network[h]);

    std::vector<KeyedSplit> splits;
    const auto addSplit = [&](const Lines& lines, std::size_t headerRows, std::size_t up, std::size_t outside,
                              bool dedupe) {
        // A pair with neither file wanted is not indexed at all, so splits holds only the wanted
        // pairs and their positions vary.
        if (!wanted[up] && !wanted[outside]) return;
        KeyedSplit s;
        s.lines = &lines;
        s.headerRows = headerRows;
        s.keys = keyLines(lines, headerRows);
        s.up = up;
        s.out = outside;
        s.inUp.assign(lines.size(), 0);
        s.inOut.assign(lines.size(), 0);
        s.dedupe = dedupe;
        // Header rows go to both files of the pair, even when only one of them is wanted, since
        // both are built.
        for (std::size_t f : {up, outside})
            for (std::size_t h = 0; h < headerRows; ++h) addLine(out[f], lines[h]);
        splits.push_back(std::move(s));
    };
    addSplit(in.flow, flowHeaderCount(in.flow), kUpFlow, kOutFlow, true);
    // Matter and restriction files have one header row; an empty file has none.
    if (in.matter) addSplit(*in.matter, std::min<std::size_t>(in.matter->size(), 1), kUpMatter, kOutMatter, true);
    std::optional<std::size_t> restrictionSplit;
    if (in.restriction) {
        addSplit(*in.restriction, std::min<std::size_t>(in.restriction->size(), 1), kUpRestriction, kOutRestriction,
                 true);
        // Because addSplit may skip the restriction pair, its position is found by checking that
        // the last split added reads the restriction lines.
        if (!splits.empty() && splits.back().lines == &*in.restriction) restrictionSplit = splits.size() - 1;
    }

    for (std::size_t i = 0; i < pipes; ++i) {
        const bool marked = m.PipeResults[i].CalcDone;
        // A marked pipe (CalcDone) goes upstream, any other goes outside; pipeLine is filled for
        // every pipe because the refusal above returned otherwise.
        addLine(out[marked ? kUpNetwork : kOutNetwork], in.network[pipeLine[i]]);
        const std::string nodeKey = fold(m.PipeLayout[i].UpNodeName.view());
        const std::string pipeKey = fold(m.PipeLayout[i].PipeName.view());
        for (std::size_t k = 0; k < splits.size(); ++k) {
            KeyedSplit& s = splits[k];
            // Restriction lines are keyed by the pipe's own name, the other inputs by its upstream
            // node's name.
            const auto it = s.keys.find(restrictionSplit == k ? pipeKey : nodeKey);
            if (it == s.keys.end()) continue;
            // Each file has its own flags. A node reached by both a marked and an unmarked pipe
            // has its lines in both files, but never twice in one.
            std::vector<char>& done = marked ? s.inUp : s.inOut;
            std::string& file = out[marked ? s.up : s.out];
            for (std::size_t line : it->second) {
                if (done[line]) continue;
                done[line] = 1;
                addLine(file, (*s.lines)[line]);
            }
        }
    }
    // Texts of unwanted or inapplicable files are left as the result type gives them.
    for (std::size_t f = 0; f < kExtractFileCount; ++f)
        if (wanted[f] && extractFileApplies(f, in)) result.texts[f] = base::cp1252ToUtf8(out[f]);
    return result;
}


// ---- Shared ----------------------------------------------------------------------------------

void appendKeptValue(std::string& out, double v, int decimals, char sep) {
    // The value is first written with the requested decimals, and the digits from the first
    // non-zero one on are counted; a sign or separator does not count.
    const std::string text = base::formatF(v, 12, decimals, sep, base::Halves::ToEven);
    int significant = 0;
    bool started = false;
    for (char c : text) {
        if (c < '0' || c > '9') continue;
        if (c != '0') started = true;
        if (started) ++significant;
    }
    // Zero, infinities, NaN and any text with four or more significant digits are kept as written;
    // "1.000" counts four.
    if (v == 0 || !std::isfinite(v) || significant >= 4) {
        out += text;
        return;
    }
    // Six significant digits in fixed notation, which every reader takes.
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    // For 0.00123 with 3 decimals, "0.001" has one significant digit, so the magnitude is -3 and 5
    // - (-3) = 8 decimals give "0.00123000". The clamp keeps the decimals between 0 and 15.
    out += base::formatF(v, 12, std::clamp(5 - magnitude, 0, 15), sep, base::Halves::ToEven);
}

namespace {

// The step times of a header: whole hours as whole numbers; the exact times
// when the steps are not whole hours, so the reader finds the same step length.
void appendHeaderTimes(std::string& out, const model::ProjectSetupRecordT& r, char sep) {
    // With fewer than two steps the header has no time columns, and the writers below then write
    // no step values.
    if (r.nSteps < 2) return;
    // First time 0 with step 1 gives "0", "1", "2"; a step of 0.25 or a first time of 0.5 switches
    // every column to the 15-digit form.
    const bool whole = r.TimeStepHours == std::floor(r.TimeStepHours) && r.FirstTimeHours == std::floor(r.FirstTimeHours);
    for (std::uint32_t j = 0; j < r.nSteps; ++j) {
        const double t = r.FirstTimeHours + j * r.TimeStepHours;
        out += '\t';
        if (whole)
            out += base::formatFixed(t, 0, sep);
        else
            base::appendG(out, t, 15, 0, sep);
    }
}

// The lowest node index of each node ID.
std::unordered_map<std::int64_t, std::size_t> nodeOfId(const model::ModelData& m, std::size_t nodes) {
    // emplace keeps an ID's first entry, which is what makes the lowest index win when node IDs
    // repeat.
    std::unordered_map<std::int64_t, std::size_t> map;
    map.reserve(nodes);
    for (std::size_t n = 0; n < nodes; ++n) map.emplace(m.NodeFixed[n].ID, n);
    return map;
}

std::string pipeNameText(const model::PipeLayoutType& p) { return base::cp1252ToUtf8(p.PipeName.view()); }

} // namespace

// For the single pipe P1 the text is "The upstream node of the pipe P1 is not a node of the
// network; the file has no line for it."; the list stops at 20 names as in the extraction refusal.
std::string skippedPipesMessage(const std::vector<std::string>& pipes) {
    std::string text = "The upstream node of the pipe";
    text += pipes.size() == 1 ? " " : "s ";
    for (std::size_t k = 0; k < pipes.size() && k < 20; ++k) text += (k ? ", " : "") + pipes[k];
    if (pipes.size() > 20) text += " and " + std::to_string(pipes.size() - 20) + " more";
    text += pipes.size() == 1 ? " is" : " are";
    text += " not a node of the network; the file has no line for ";
    text += pipes.size() == 1 ? "it." : "them.";
    return text;
}

std::string notWrittenMessage(const std::string& path) { return "The file \"" + path + "\" was not written."; }

// Asks the same question for every existing file.
bool writeChosenFiles(std::vector<ExportFile> files, base::MessageSink& sink, const char* question,
                      base::MsgButton defaultAnswer) {
    return writeChosenFiles(
        std::move(files), sink, [question](const std::string&) { return std::string(question); }, defaultAnswer);
}

bool writeChosenFiles(std::vector<ExportFile> files, base::MessageSink& sink,
                      const std::function<std::string(const std::string&)>& questionFor,
                      base::MsgButton defaultAnswer) {
    // One path that is a file of the open project refuses the whole batch before any question, and
    // nothing is written.
    for (const ExportFile& f : files)
        if (const auto refusal = project::ownFileRefusal(f.path)) {
            sink.error(*refusal);
            return false;
        }
    std::vector<ExportFile> kept;
    for (ExportFile& f : files) {
        // Only files that already exist are asked about; any answer but Yes drops that file and
        // says it was not written, while the others go on.
        if (base::fileExists(f.path) &&
            sink.message(base::MsgKind::Confirmation, questionFor(f.path), base::kMbYes | base::kMbNo, defaultAnswer) !=
                base::kMbYes) {
            sink.inform(notWrittenMessage(f.path));
            continue;
        }
        kept.push_back(std::move(f));
    }
    // Returns false when every file was declined, so the caller can tell that nothing was written.
    if (kept.empty()) return false;
    try {
        // All kept files are written in one call; a FileError is shown and turns the result into
        // false.
        writeExportFiles(kept);
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    }
    return true;
}

bool loadForModification(base::MessageSink& sink, project::LoaderUi& ui) {
    return loadForExport(ExportNeeds::FlowAndNodes, sink, ui);
}

// ---- Modified upstream flow -----------------------------------------------------------------

std::string modifiedFlowText(const ExportSource& s, double factor, std::vector<std::string>* skipped) {
    const auto& r = s.record;
    const char sep = s.sep;
    // A flow unit that flowUnitText does not know falls back to m3/s with factor 1.
    const UnitText unit = flowUnitText(s.par.UnitsFlow).value_or(UnitText{"m3/s", 1.0});
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, s.m.NodeFixed.size());
    const std::size_t pipes = std::min<std::size_t>(
        r.nPipes, std::min(s.m.PipeLayout.size(), s.m.PipeResults.size()));
    // Without a NodeVaried row for every node there are no steps. Then no node line is written at
    // all, since the inflow test below needs the step values.
    const bool haveSteps = s.m.NodeVaried.size() >= nodes;
    const std::size_t steps = haveSteps ? std::min<std::size_t>(r.nSteps, s.m.NodeVaried.columns()) : 0;

    std::string out;
    out.reserve(64 + nodes * (32 + steps * 16));
    out += "Node Identifier\tMean flow";
    appendHeaderTimes(out, r, sep);
    // The units row repeats the unit once for the mean and once per step column.
    out += "\r\nUnits:\t" + unit.text;
    if (r.nSteps >= 2)
        for (std::uint32_t j = 0; j < r.nSteps; ++j) out += '\t' + unit.text;
    out += "\r\n";

    const auto ids = nodeOfId(s.m, nodes);
    std::vector<char> done(nodes, 0);
    const auto value = [&](double v, bool marked) {
        out += '\t';
        // A marked pipe's value is scaled by the factor before the unit division: 0.2 with factor
        // 1.5 and unit factor 1 becomes 0.3.
        base::appendF(out, (marked ? v * factor : v) / unit.factor, 12, 9, sep);
    };
    for (std::size_t i = 0; i < pipes; ++i) {
        const auto it = ids.find(s.m.PipeLayout[i].UpNodeIDno);
        if (it == ids.end()) {
            // Pipes whose upstream node ID matches no node are reported through skipped, when the
            // caller passes a list.
            if (skipped) skipped->push_back(pipeNameText(s.m.PipeLayout[i]));
            continue;
        }
        const std::size_t n = it->second;
        // A node is written once, for the first pipe that reaches it; that pipe's CalcDone alone
        // decides whether the node's values are scaled.
        if (done[n]) continue;
        done[n] = 1;
        if (steps == 0) continue;
        const auto row = s.m.NodeVaried[n];
        bool inflow = false;
        // A node whose intake is positive in none of the steps is left out of the file.
        for (std::size_t j = 0; j < steps && !inflow; ++j) inflow = row[j].QwIntake > 0;
        if (!inflow) continue;
        const bool marked = s.m.PipeResults[i].CalcDone;
        out += s.m.NodeFixed[n].Name.view();
        value(s.m.NodeFixed[n].QwAv, marked);
        if (r.nSteps >= 2)
            for (std::uint32_t j = 0; j < r.nSteps; ++j) value(j < steps ? row[j].QwIntake : 0.0, marked);
        out += "\r\n";
    }
    return base::cp1252ToUtf8(out);
}

std::string proposedFlowPath(const std::string& pipeText) {
    const std::string flow = model::ProjectSetupRecord.FlowFileName.utf8();
    const std::string name = base::fileNameOfPath(flow);
    // For the flow file flow.txt and pipe text P7 this gives "flow_New upstream of_P7.txt" in the
    // flow file's folder; a name without a dot is kept whole.
    const std::string stem = name.substr(0, name.rfind('.') == std::string::npos ? name.size() : name.rfind('.'));
    return base::joinPath(base::folderOfPath(flow), stem + "_New upstream of_" + pipeText + ".txt");
}

std::string invalidFactorMessage(const std::string& text) {
    return "The factor " + text + " is not a valid numerical value. The processes is halted.";
}

// ---- Modified upstream quality ----------------------------------------------------------------

using model::PipeVarType;
using model::VarParCstartType;

// The quality rows offered for a modified matter file: label, the parameter entry of the default,
// a number, the keyword and unit written in the file, and the Loaded flag of the pipe. When that
// flag is set, the row is not added, since the loaded values already hold that compound. Rows
// below kWaterRows are water components, the others gas.
const std::array<QualityRow, kQualityRows> kQualityRowTable = {{
    {"COD [mg/L]", "", 0, "COD", "mg/L", &PipeVarType::CODtotLoaded},
    {"pH [-]", "defaultpH", 2, "pH", "-", &PipeVarType::pHLoaded},
    {"Sulfide, total [mgS/L]", "defaultSH2Stotw", 2, "SH2Sdisw", "mg/L", &PipeVarType::SH2SdiswLoaded},
    {"Iron Sulfide [mgFe/L]", "defaultXFeS", 2, "XFeS", "mg/L", &PipeVarType::XFeSLoaded},
    {"Ferric Hydroxide [mgFe/L]", "defaultXFeOH3", 2, "XFeOH3", "mg/L", &PipeVarType::XFeOH3Loaded},
    {"Ferrous Hydroxide [mgFe/L]", "defaultXFeOH2", 2, "XFeOH2", "mg/L", &PipeVarType::XFeOH2Loaded},
    {"Methyl Mercaptane (water) [mg/L]", "defaultSMMw", 2, "SMM", "mg/L", &PipeVarType::SMMLoaded},
    {"Sulfate [mgS/L]", "defaultSSO4", 1, "SSO4", "mg/L", &PipeVarType::SSO4Loaded},
    {"Carbonate, total [mol/L]", "defaultHnCO2tot", 6, "HnCO2tot", "mol/L", &PipeVarType::HnCO2totLoaded},
    {"Ammonia/ammonium [mol/L]", "defaultHnNH3tot", 6, "HnNH3tot", "mol/L", &PipeVarType::HnNH3totLoaded},
    {"Amines [mol/L]", "defaultHnAmitot", 6, "HnAmitot", "mol/L", &PipeVarType::HnAmitotLoaded},
    {"Phospate [mol/L]", "defaultHnPO4tot", 6, "HnPO4tot", "mol/L", &PipeVarType::HnPO4totLoaded},
    {"Oxygen [mg/L]", "defaultSO", 2, "SO", "mg/L", &PipeVarType::SOLoaded},
    {"Nitrate [mgN/L]", "defaultSNO3", 2, "SNO3", "mg/L", &PipeVarType::SNO3Loaded},
    {"Nitrite [mgN/L]", "defaultSNO2", 2, "SNO2", "mg/L", &PipeVarType::SNO2Loaded},
    {"Tracer [mg/L]", "defaultSTracer", 2, "Stracerw", "mg/L", &PipeVarType::StracerLoaded},
    {"O2 gas [ppm]", "defaultpO2g", 0, "pO2g", "ppm", &PipeVarType::pO2gLoaded},
    {"CO2 gas [ppm]", "defaultpCO2g", 0, "pCO2g", "ppm", &PipeVarType::pCO2gLoaded},
    {"H2S gas [ppm]", "defaultpH2Sg", 1, "pH2Sg", "ppm", &PipeVarType::pH2SgLoaded},
    {"MM gas [ppm]", "defaultpMMg", 2, "pMMg", "ppm", &PipeVarType::pMMgLoaded},
    {"Tracer gas [ppm]", "defaultpTracerg", 2, "pTracerg", "ppm", &PipeVarType::pTracergLoaded},
    {"CH4 gas [ppm]", "defaultpCH4g", 1, "pCH4g", "ppm", &PipeVarType::pCH4gLoaded},
}};

namespace {

// The 14 parameter entries whose means sum to the default COD.
constexpr const char* kCodFractionEntries[] = {"defaultSF",  "defaultSA",     "defaultSMMw",  "defaultSH2",
                                                "defaultSCH4", "defaultXHw",  "defaultXHsulf", "defaultXHferm",
                                                "defaultXMA", "defaultXMH",   "defaultXSf",   "defaultXSm",
                                                "defaultXSs", "defaultXSi"};

// An unknown key gives 0, so it adds nothing to the COD sum.
double entryValue(const model::ParSetRecordT& par, const char* key) {
    const int k = model::parameterIndex(key);
    return k >= 0 ? par.Entries[static_cast<std::size_t>(k)].Mean : 0.0;
}

// One loaded compound: keyword, unit, flag, mean, step value, step decimals.
struct LoadedCompound {
    const char* keyword;
    const char* unit;
    // Member pointers let one table read the flag, the mean and the step value of any pipe.
    base::DelphiBool PipeVarType::*flag;
    double PipeVarType::*mean;
    double VarParCstartType::*step;
    int stepDecimals;
};

// Turns bare field names into member pointers of the two record types; it is undefined right after
// the table.
#define CV_COMPOUND(kw, unit, flag, mean, step, dec) \
    {kw, unit, &PipeVarType::flag, &PipeVarType::mean, &VarParCstartType::step, dec}
// After the COD line, in file order.
constexpr LoadedCompound kLoadedCompounds[] = {
    CV_COMPOUND("SF", "mg/L", SFLoaded, SF_Av, SF, 3),
    CV_COMPOUND("SA", "mg/L", SALoaded, SA_Av, SA, 3),
    CV_COMPOUND("SMM", "mg/L", SMMLoaded, SMM_Av, SMM, 3),
    CV_COMPOUND("SH2", "mg/L", SH2Loaded, SH2_Av, SH2, 3),
    CV_COMPOUND("SCH4", "mg/L", SCH4Loaded, SCH4_Av, SCH4, 3),
    CV_COMPOUND("SO", "mg/L", SOLoaded, SO_Av, SO, 3),
    CV_COMPOUND("SNO3", "mg/L", SNO3Loaded, SNO3_Av, SNO3, 3),
    CV_COMPOUND("SNO2", "mg/L", SNO2Loaded, SNO2_Av, SNO2, 3),
    CV_COMPOUND("SSO4", "mg/L", SSO4Loaded, SSO4_Av, SSO4, 3),
    CV_COMPOUND("SH2Sdisw", "mg/L", SH2SdiswLoaded, SH2Sdisw_Av, SH2Sdisw, 3),
    CV_COMPOUND("SH2O2", "mg/L", SH2O2Loaded, SH2O2_Av, SH2O2, 3),
    CV_COMPOUND("SOCl", "mg/L", SOClLoaded, SOCl_Av, SOCl, 3),
    CV_COMPOUND("SMg", "mg/L", SMgLoaded, SMg_Av, SMg, 3),
    CV_COMPOUND("Stracerw", "mg/L", StracerLoaded, STracer_Av, STracer, 3),
    CV_COMPOUND("XHw", "mg/L", XHwLoaded, XHw_Av, XHw, 3),
    CV_COMPOUND("XHsulf", "mg/L", XHsulfLoaded, XHsulf_Av, XHsulf, 3),
    CV_COMPOUND("XHferm", "mg/L", XHfermLoaded, XHferm_Av, XHferm, 3),
    CV_COMPOUND("XMA", "mg/L", XMALoaded, XMA_Av, XMA, 3),
    CV_COMPOUND("XMH", "mg/L", XMHLoaded, XMH_Av, XMH, 3),
    CV_COMPOUND("XSf", "mg/L", XSfLoaded, XSf_Av, XSf, 3),
    CV_COMPOUND("XSm", "mg/L", XSmLoaded, XSm_Av, XSm, 3),
    CV_COMPOUND("XSs", "mg/L", XSsLoaded, XSs_Av, XSs, 3),
    CV_COMPOUND("XSi", "mg/L", XSiLoaded, XSi_Av, XSi, 3),
    CV_COMPOUND("XFeS", "mg/L", XFeSLoaded, XFeS_Av, XFeS, 3),
    CV_COMPOUND("XS0", "mg/L", XS0Loaded, Xs0_Av, XS0, 3),
    CV_COMPOUND("XFeOH3", "mg/L", XFeOH3Loaded, XFeOH3_Av, XFeOH3, 3),
    CV_COMPOUND("XFePO4", "mg/L", XFePO4Loaded, XFePO4_Av, XFePO4, 3),
    CV_COMPOUND("XFeOH2", "mg/L", XFeOH2Loaded, XFeOH2_Av, XFeOH2, 3),
    CV_COMPOUND("XFeLost", "mg/L", XFeLostLoaded, XFeLost_Av, XFeLost, 3),
    CV_COMPOUND("XMgOH2", "mg/L", XMgOH2Loaded, XMgOH2_Av, XMgOH2, 3),
    CV_COMPOUND("HnCO2tot", "mol/L", HnCO2totLoaded, HnCO2tot_Av, HnCO2tot, 3),
    CV_COMPOUND("HnNH3tot", "mol/L", HnNH3totLoaded, HnNH3tot_Av, HnNH3tot, 3),
    CV_COMPOUND("HnAmitot", "mol/L", HnAmitotLoaded, HnAmitot_Av, HnAmitot, 3),
    CV_COMPOUND("HnPO4tot", "mol/L", HnPO4totLoaded, HnPO4tot_Av, HnPO4tot, 3),
    CV_COMPOUND("pH", "-", pHLoaded, pH_Av, pH, 3),
    CV_COMPOUND("pO2g", "ppm", pO2gLoaded, pO2g_Av, pO2g, 0),
    CV_COMPOUND("pH2Sg", "ppm", pH2SgLoaded, pH2Sg_Av, pH2Sg, 3),
    CV_COMPOUND("pCH4g", "ppm", pCH4gLoaded, pCH4g_Av, pCH4g, 3),
    CV_COMPOUND("pMMg", "ppm", pMMgLoaded, pMMg_Av, pMMg, 3),
    CV_COMPOUND("pCO2g", "ppm", pCO2gLoaded, pCO2g_Av, pCO2g, 1),
    CV_COMPOUND("pNH3g", "ppm", pNH3gLoaded, pNH3g_Av, pNH3g, 1),
    CV_COMPOUND("pTracerg", "ppm", pTracergLoaded, pTracerg_Av, pTracerg, 3),
};
#undef CV_COMPOUND

// The 14 COD fractions of a step and of the means.
constexpr double VarParCstartType::*kCodFractions[] = {
    &VarParCstartType::SF,  &VarParCstartType::SA,     &VarParCstartType::SMM,    &VarParCstartType::SH2,
    &VarParCstartType::SCH4, &VarParCstartType::XHw,   &VarParCstartType::XHsulf, &VarParCstartType::XHferm,
    &VarParCstartType::XMA, &VarParCstartType::XMH,    &VarParCstartType::XSf,    &VarParCstartType::XSm,
    &VarParCstartType::XSs, &VarParCstartType::XSi};
// In the same order as kCodFractions; the means are summed for the COD mean, as the step fractions
// are for the COD step values.
constexpr double PipeVarType::*kCodFractionMeans[] = {
    &PipeVarType::SF_Av,  &PipeVarType::SA_Av,     &PipeVarType::SMM_Av,    &PipeVarType::SH2_Av,
    &PipeVarType::SCH4_Av, &PipeVarType::XHw_Av,   &PipeVarType::XHsulf_Av, &PipeVarType::XHferm_Av,
    &PipeVarType::XMA_Av, &PipeVarType::XMH_Av,    &PipeVarType::XSf_Av,    &PipeVarType::XSm_Av,
    &PipeVarType::XSs_Av, &PipeVarType::XSi_Av};

} // namespace

// Row 0, COD, has no entry of its own: its first value is the sum of the 14 fraction defaults.
// Every other row reads its own entry, 0 when the key is unknown.
double qualityFirstValue(const model::ParSetRecordT& par, std::size_t k) {
    if (k == 0) {
        double sum = 0;
        for (const char* key : kCodFractionEntries) sum += entryValue(par, key);
        return sum;
    }
    return entryValue(par, kQualityRowTable[k].entry);
}

std::string ModifyMatter(const ExportSource& s, const std::array<bool, kQualityRows>& ticks,
                         const std::array<double, kQualityRows>& values, std::vector<std::string>* skipped) {
    const auto& r = s.record;
    const char sep = s.sep;
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, s.m.NodeFixed.size());
    const std::size_t pipes =
        std::min<std::size_t>(r.nPipes, std::min(s.m.PipeLayout.size(), s.m.PipeResults.size()));
    // The step count comes from the record; each pipe's stored step values are clamped below and
    // padded with 0.
    const std::size_t stepCount = r.nSteps;
    const bool columns = stepCount >= 2;

    std::string out;
    out += "Node Identifier\tCompound\tUnits\tMean matter";
    appendHeaderTimes(out, r, sep);
    out += "\r\n";

    const auto ids = nodeOfId(s.m, nodes);
    std::vector<char> done(nodes, 0);
    std::vector<double> sums(stepCount);
    const auto cellValue = [&](double v, int decimals) {
        out += '\t';
        appendKeptValue(out, v, decimals, sep);
    };
    for (std::size_t p = 0; p < pipes; ++p) {
        const auto& layout = s.m.PipeLayout[p];
        const auto it = ids.find(layout.UpNodeIDno);
        if (it == ids.end()) {
            if (skipped) skipped->push_back(pipeNameText(layout));
            continue;
        }
        if (done[it->second]) continue;
        done[it->second] = 1;
        // VarParCstart is indexed by pipe, not by node, so the node's values are those of the
        // first pipe reaching it.
        const bool haveRow = p < s.m.VarParCstart.size();
        const std::size_t steps = haveRow ? std::min(stepCount, s.m.VarParCstart.columns()) : 0;
        // A pipe without step values writes nothing, yet its node stays done, so no later pipe
        // writes that node.
        if (steps == 0) continue;
        const auto row = s.m.VarParCstart[p];
        // The pipe's own inflow is set by a run; before one, its upstream
        // node's intake tells the same.
        bool inflow = false;
        for (std::size_t j = 0; j < steps && !inflow; ++j) inflow = row[j].Qw > 0;
        // The intake check reads the same node row as modifiedFlowText, up to the record's step
        // count.
        if (!inflow && it->second < s.m.NodeVaried.size()) {
            const auto intake = s.m.NodeVaried[it->second];
            for (std::size_t j = 0; j < std::min(stepCount, intake.size()) && !inflow; ++j)
                inflow = intake[j].QwIntake > 0;
        }
        if (!inflow) continue;
        // A pipe without a PipeVar record counts as having no loaded compound, so only the ticked
        // rows can be written for it.
        const PipeVarType pv = p < s.m.PipeVar.size() ? s.m.PipeVar[p] : PipeVarType{};
        const std::string_view node = layout.UpNodeName.view();
        const auto lineStart = [&](const char* keyword, const char* unit) {
            out += node;
            out += '\t';
            out += keyword;
            out += '\t';
            out += unit;
        };
        const auto stepValue = [&](std::size_t j, double VarParCstartType::*field) {
            return j < steps ? row[j].*field : 0.0;
        };
        // The COD mean is the sum of the 14 fraction means and each step's COD the sum of that
        // step's fractions; the mean is written with 2 decimals and the steps with 3.
        if (pv.CODtotLoaded) {
            double mean = 0;
            for (auto f : kCodFractionMeans) mean += pv.*f;
            lineStart("COD", "mg/L");
            cellValue(mean, 2);
            if (columns)
                for (std::size_t j = 0; j < stepCount; ++j) {
                    double sum = 0;
                    for (auto f : kCodFractions) sum += stepValue(j, f);
                    cellValue(sum, 3);
                }
            out += "\r\n";
        }
        // Loaded compounds are written from the pipe's own values, in table order, marked or not.
        for (const LoadedCompound& c : kLoadedCompounds) {
            if (!(pv.*c.flag)) continue;
            lineStart(c.keyword, c.unit);
            cellValue(pv.*c.mean, 3);
            if (columns)
                for (std::size_t j = 0; j < stepCount; ++j) cellValue(stepValue(j, c.step), c.stepDecimals);
            out += "\r\n";
        }
        // Only marked pipes get the ticked rows, which carry the values the caller entered.
        if (!s.m.PipeResults[p].CalcDone) continue;
        for (std::size_t k = 0; k < kQualityRows; ++k) {
            const QualityRow& q = kQualityRowTable[k];
            // The skip for a set Loaded flag keeps a compound that is already written above from
            // appearing twice for one node.
            if (!ticks[k] || pv.*q.suppressedBy) continue;
            lineStart(q.keyword, q.unit);
            // pH's mean gets 2 decimals and every other row 3. The step columns repeat the same
            // value, with 3 decimals for water rows and 0 for gas rows. appendKeptValue adds
            // digits whenever that leaves fewer than four significant ones.
            cellValue(values[k], k == 1 ? 2 : 3);
            if (columns)
                for (std::size_t j = 0; j < stepCount; ++j) cellValue(values[k], k < kWaterRows ? 3 : 0);
            out += "\r\n";
        }
    }
    return base::cp1252ToUtf8(out);
}

std::string proposedMatterPath(const std::string& pipeText) {
    const auto& r = model::ProjectSetupRecord;
    const auto stemOf = [](const std::string& path) {
        const std::string name = base::fileNameOfPath(path);
        const std::size_t dot = name.rfind('.');
        return dot == std::string::npos ? name : name.substr(0, dot);
    };
    const std::string matter = r.MatterFileName.utf8();
    // An existing matter file gives its folder and stem. Otherwise the name goes in the flow
    // file's folder with the project file's stem: project city, pipe P7 gives "city_Matter_New
    // upstream of_P7.txt".
    if (!matter.empty() && base::fileExists(matter))
        return base::joinPath(base::folderOfPath(matter), stemOf(matter) + "_New upstream of_" + pipeText + ".txt");
    return base::joinPath(base::folderOfPath(r.FlowFileName.utf8()),
                          stemOf(project::currentProjectFile()) + "_Matter_New upstream of_" + pipeText + ".txt");
}

std::string invalidQualityValueMessage(std::size_t k) {
    // Rows are counted from 0 within each group, so the first gas row, kWaterRows, is reported as
    // row 0 of the gas components.
    const bool water = k < kWaterRows;
    return "The value in row " + std::to_string(water ? k : k - kWaterRows) + " of the " +
           (water ? "water" : "gas") + " components is not a valid numerical value. The processes is halted.";
}

} // namespace corvane::editing
