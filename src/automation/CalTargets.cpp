/*
 * Connects the calibration-target dialog grid with the model's target arrays (CalTargets,
 * AutoCalTargetPipes, AutoCalSimulated and CalTargetCount) and with the target file.
 * loadCalTargets reads the file, or makes cleared records, into the arrays and shows them as text
 * in the grid. recordsFromGrid parses that text back into records, and SaveToAutCalFile writes
 * them before it replaces the arrays and the AutoCal choices. Clearing and importing also write
 * the file before memory changes, so a failed write leaves the targets as they were. Grid row 0 is
 * the fixed heading row, and data row i sits at grid row i+1 and at record i.
 */
#include "automation/CalTargets.h"

#include <algorithm>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"

namespace corvane::automation {

// Sixteen columns: column 0 is the row-number column with an empty heading, 1 and 2 are name and
// comment, and 3..15 map through cellField. The export writes this list as its sixth line.
const std::array<std::string_view, kCalGridColumnCount> kCalGridHeadings{
    "",          "Pipe/node name", "Comments",  "Weight",    "Tot.Sulfi.", "Simulated", "Dis.Sulfi.", "Simulated",
    "H2S gas",   "Simulated",      "pH",        "Simulated", "Cor.depth",  "Mean sim.", "Cor.depth",  "Max sim."};

namespace {

// The choices each group offers (items 0..n-1).
constexpr int kParameterItems = 17;
// These counts bound the stored choice indexes: itemOrFirst turns an index outside 0..n-1 into 0,
// and headingItem refuses it on import.
constexpr int kTargetItems = 6;
constexpr int kMethodItems = 3;

// Columns 3..15: the weight, then a target and its simulated value per kind.
template <class Target>
auto& cellField(Target& t, int column) {
    // Returns a reference, so the same mapping serves both reading a record and assigning a parsed
    // cell.
    if (column == 3) return t.TargetPweight;
    // Column 4 gives kind 0 of cTarget and column 5 kind 0 of cActual; column 14 gives kind 5 of
    // cTarget and column 15 kind 5 of cActual.
    const auto kind = static_cast<std::size_t>((column - 4) / 2);
    return (column - 4) % 2 == 0 ? t.cTarget.at(kind) : t.cActual.at(kind);
}

// Uses the program's decimal separator, the same one recordsFromGrid parses the box with when
// saving.
std::string exponentBoxText(double exponent) { return base::formatF(exponent, 15, 2, base::decimalSeparator()); }

// A stored index of 17 in a group of 17 items, or a negative one, shows as item 0.
int itemOrFirst(int item, int items) { return item >= 0 && item < items ? item : 0; }

// CalTargets, AutoCalTargetPipes and AutoCalSimulated sized to `count`, the
// elements kept; CalTargetCount := count.
void sizeTargetArrays(std::size_t count) {
    // New AutoCalTargetPipes elements get -1 and new AutoCalSimulated elements three zeros; the
    // elements already present keep their values.
    model::CalTargetCount = static_cast<std::uint16_t>(count);
    model::CalTargets.resize(count);
    model::AutoCalTargetPipes.resize(count, -1);
    model::AutoCalSimulated.resize(count, {0.0, 0.0, 0.0});
}

// Writes records as the target file; false with the message when it cannot.
bool writeTargets(const std::string& targetFile, const std::vector<model::CalTarget>& targets,
                  base::MessageSink& sink) {
    // A FileError from the write becomes an error message, so callers only test the bool.
    try {
        project::writeCalTargetFile(targetFile, targets);
        return true;
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    }
}

// The second field of an export heading line as an item index of a group
// of `items`; a message naming the line otherwise.
std::optional<int> headingItem(const std::vector<std::string>& lines, std::size_t lineNo, int items,
                               std::string& error) {
    // lineNo counts from 1. A line past the end reads as empty, so it fails below with a message
    // naming the line.
    const std::string_view line = lineNo <= lines.size() ? std::string_view(lines[lineNo - 1]) : std::string_view{};
    const auto fields = project::splitCells(line);
    const std::string field = fields.size() > 1 ? std::string(fields[1]) : std::string();
    long long value = 0;
    if (!base::parseInteger(field, value)) {
        error = "line " + std::to_string(lineNo) + ", field 2: \"" + field + "\" is not a whole number";
        return std::nullopt;
    }
    // Only 0..items-1 is accepted; a 6 on the target line, a group of 6 items, is refused.
    if (value < 0 || value >= items) {
        error = "line " + std::to_string(lineNo) + ", field 2: " + field + " is not one of the items 0 to " +
                std::to_string(items - 1);
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Maps one data line onto grid columns. The export format fills columns 1..15 in order. The list
// format's nine fields go to name, comment, weight and the six target columns (4, 6, …, 14), so
// its simulated columns stay empty. Fields beyond these are dropped.
CalGridRow dataRow(std::string_view line, bool exportFormat) {
    static constexpr std::array<int, 9> kListColumns{1, 2, 3, 4, 6, 8, 10, 12, 14};
    CalGridRow row;
    const std::vector<std::string> fields = project::splitCells(line);
    std::size_t first = 0;
    // The flag is compared in lower case, so "YES" counts. Without a flag, include keeps its
    // default and the first field goes to column 1.
    const std::string flag = base::asciiLower(fields.front());
    if (flag == "yes" || flag == "true" || flag == "no" || flag == "false") {
        row.include = flag == "yes" || flag == "true";
        first = 1;
    }
    // slot counts only the fields after the flag, so a flagged line and an unflagged line fill the
    // same columns.
    for (std::size_t f = first, slot = 0; f < fields.size(); ++f, ++slot) {
        int column;
        if (exportFormat) {
            if (slot >= 15) break;
            column = static_cast<int>(slot) + 1;
        } else {
            if (slot >= kListColumns.size()) break;
            column = kListColumns[slot];
        }
        row.cells[static_cast<std::size_t>(column)] = std::string(fields[f]);
    }
    return row;
}

} // namespace

// ---- The grid -------------------------------------------------------------------------

CalTargetGrid::CalTargetGrid() { resize(kMinCalRows); }

// Grid row r ≥ 1 is m_rows[r-1]; .at throws for a row or column out of range.
std::string CalTargetGrid::cell(int column, std::size_t gridRow) const {
    if (gridRow == 0) return std::string(kCalGridHeadings.at(static_cast<std::size_t>(column)));
    return m_rows.at(gridRow - 1).cells.at(static_cast<std::size_t>(column));
}

void CalTargetGrid::setCell(int column, std::size_t gridRow, std::string text) {
    // A write to row 0 is ignored.
    if (gridRow == 0) return; // the headings are fixed
    m_rows.at(gridRow - 1).cells.at(static_cast<std::size_t>(column)) = std::move(text);
}

void CalTargetGrid::resize(std::size_t rows) {
    const std::size_t before = m_rows.size();
    m_rows.resize(rows);
    // Only added rows are labelled, with their 0-based index: growing from 3 rows to 5 labels the
    // new rows "3" and "4". currentRow is then clamped to the new count.
    for (std::size_t i = before; i < rows; ++i) m_rows[i].cells[0] = std::to_string(i);
    if (currentRow > rows) currentRow = rows;
}

// Column 0 keeps its row number; every other cell and both ticks are cleared.
void CalTargetGrid::emptyRow(std::size_t index) {
    CalGridRow& r = m_rows.at(index);
    for (std::size_t c = 1; c < r.cells.size(); ++c) r.cells[c].clear();
    r.include = false;
    r.upstream = false;
}

std::string calCellText(double value) { return base::formatF(value, 12, 3, base::decimalSeparator()); }

// ---- Loading when shown ---------------------------------------------------------------

bool loadCalTargets(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink) {
    // A missing file gets kMinCalRows default records. An unreadable file gets the same records
    // with weight 1 and its reason kept for the warning. Both cases are marked for writing.
    std::vector<model::CalTarget> records;
    bool write = false;
    std::string why = "it does not exist";
    const bool missing = !base::fileExists(targetFile);
    if (missing) {
        records.assign(kMinCalRows, model::CalTarget{});
        write = true;
    } else {
        try {
            records = project::readCalTargetFile(targetFile);
        } catch (const base::FileError& e) {
            // An unreadable or empty file is replaced by cleared records.
            records.assign(kMinCalRows, model::CalTarget{});
            for (model::CalTarget& t : records) t.TargetPweight = 1.0;
            write = true;
            why = e.reason();
        }
        // Checked before anything is written or assigned, so the grid and the arrays stay
        // untouched.
        if (records.size() > kMaxCalRows) {
            sink.error(targetFile + ": holds " + std::to_string(records.size()) +
                       " calibration targets; the dialog takes at most " + std::to_string(kMaxCalRows) +
                       ". The file was not loaded.");
            return false;
        }
    }
    // A new file's error measure is the plain distance (exponent 1). A file
    // of fewer rows than the grid shows gets empty records for the rest.
    if (write) records[0].CalExponent = 1;
    if (records.size() < kMinCalRows) records.resize(kMinCalRows);
    // Only the project's own file (beside its network text file, wherever
    // that lies) is made anew: any other the record names is left as it is,
    // and the targets stand in memory alone.
    if (write)
        if (const std::string refusal = project::calibrationFileRefusal(targetFile); !refusal.empty()) {
            // Warns that the file was refused, and write is cleared so the records stay in memory
            // only.
            sink.warn(project::notOwnFileLeftMessage(targetFile, why, "calibration target file", refusal,
                                                     "the targets are empty"));
            write = false;
        }
    // A failed write returns before the arrays or the grid change.
    if (write && !writeTargets(targetFile, records, sink)) return false;

    // Compared before loadedFrom is overwritten; loadedFrom records which file the grid text came
    // from.
    const bool otherProject = grid.loadedFrom != targetFile;
    grid.loadedFrom = targetFile;
    model::CalTargets = std::move(records);
    sizeTargetArrays(model::CalTargets.size());
    grid.resize(model::CalTargets.size());
    // The rows of another project's targets never reach this project's file.
    if (otherProject)
        for (std::size_t i = 0; i < grid.rowCount(); ++i) grid.emptyRow(i);

    const model::CalTarget& first = model::CalTargets.front();
    grid.choices.exponentText = exponentBoxText(first.CalExponent);
    // For a missing file only the exponent box is set, to the new record's 1. The choice boxes
    // keep their current items.
    if (missing) return true;
    grid.choices.whatToCal = itemOrFirst(first.WhatToCal, kParameterItems);
    grid.choices.whatToTarget = itemOrFirst(first.WhatToTarget, kTargetItems);
    grid.choices.fittingMethod = itemOrFirst(first.FittingMethod, kMethodItems);
    for (std::size_t i = 0; i < grid.rowCount(); ++i) {
        CalGridRow& row = grid.row(i);
        const model::CalTarget& t = model::CalTargets[i];
        row.include = false;
        row.upstream = false;
        // A record with no name leaves the row's cells as they are.
        if (t.TargetName.empty()) continue;
        row.cells[1] = t.TargetName.utf8();
        row.cells[2] = t.TargetComment.utf8();
        for (int c = 3; c < kCalGridColumnCount; ++c)
            row.cells[static_cast<std::size_t>(c)] = calCellText(cellField(t, c));
        row.include = static_cast<bool>(t.TargetInclude);
        row.upstream = static_cast<bool>(t.UpDwEndOfPipe);
    }
    return true;
}

// ---- Save --------------------------------------------------------------------------------

std::optional<CalGridRecords> recordsFromGrid(const CalTargetGrid& grid, std::string& error) {
    const char sep = base::decimalSeparator();
    CalGridRecords out;
    // The exponent is parsed first; if it fails, no record is built and nothing is saved.
    if (!base::parseNumber(grid.choices.exponentText, sep, out.exponent)) {
        error = "The exponent \"" + grid.choices.exponentText + "\" " +
                std::string(project::refusedNumberWords(grid.choices.exponentText, sep)) + ". Nothing was saved.";
        return std::nullopt;
    }
    // An empty grid still yields kMinCalRows records; the empty row below stands in for the rows
    // it lacks.
    const std::size_t count = grid.rowCount() == 0 ? kMinCalRows : grid.rowCount();
    out.targets.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Starting from the record keeps the bytes no cell stands for.
        model::CalTarget t = i < model::CalTargets.size() ? model::CalTargets[i] : model::CalTarget{};
        const CalGridRow empty;
        const CalGridRow& row = i < grid.rowCount() ? grid.row(i) : empty;
        t.TargetInclude = row.include;
        t.UpDwEndOfPipe = row.upstream;
        t.TargetName.assignUtf8(row.cells[1]);
        t.TargetComment.assignUtf8(row.cells[2]);
        for (int c = 3; c < kCalGridColumnCount; ++c) {
            const std::string& text = row.cells[static_cast<std::size_t>(c)];
            double v = 0;
            // An empty cell reads as 0. Any cell that is not a number refuses the whole save,
            // naming the 0-based row shown in column 0 and the column heading.
            if (!text.empty() && !base::parseNumber(text, sep, v)) {
                error = "Row " + std::to_string(i) + ", column " + std::to_string(c) + " (\"" +
                        std::string(kCalGridHeadings[static_cast<std::size_t>(c)]) + "\"): \"" + text + "\" " +
                        std::string(project::refusedNumberWords(text, sep)) + ". Nothing was saved.";
                return std::nullopt;
            }
            cellField(t, c) = v;
        }
        // Every record carries the same three choices and exponent.
        t.WhatToCal = static_cast<std::uint8_t>(grid.choices.whatToCal);
        t.WhatToTarget = static_cast<std::uint8_t>(grid.choices.whatToTarget);
        t.FittingMethod = static_cast<std::uint8_t>(grid.choices.fittingMethod);
        t.CalExponent = out.exponent;
        out.targets[i] = t;
    }
    return out;
}

// The order is parse, write, then update memory. A failed parse or write leaves the arrays, the
// grid and the AutoCal values as they were.
bool SaveToAutCalFile(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink) {
    std::string error;
    std::optional<CalGridRecords> records = recordsFromGrid(grid, error);
    if (!records) {
        sink.error(error);
        return false;
    }
    if (!writeTargets(targetFile, records->targets, sink)) return false;
    grid.loadedFrom = targetFile;
    // The record count is the grid's row count, or kMinCalRows for an empty grid, so the grid only
    // ever grows here.
    if (grid.rowCount() < records->targets.size()) grid.resize(records->targets.size());
    model::CalTargets = std::move(records->targets);
    sizeTargetArrays(model::CalTargets.size());
    model::AutoCalWhatToCal = static_cast<std::uint8_t>(grid.choices.whatToCal);
    model::AutoCalWhatToTarget = static_cast<std::uint8_t>(grid.choices.whatToTarget);
    model::AutoCalFittingMethod = static_cast<std::uint8_t>(grid.choices.fittingMethod);
    model::AutoCalExponent = records->exponent;
    return true;
}

// ---- Rows ----------------------------------------------------------------------------------

bool addCalTargetRow(CalTargetGrid& grid) {
    // Refused at kMaxCalRows. Otherwise the arrays grow with the grid, and the new record is
    // default-constructed.
    if (grid.rowCount() >= kMaxCalRows) return false;
    grid.resize(grid.rowCount() + 1);
    sizeTargetArrays(grid.rowCount());
    return true;
}

// currentRow counts grid rows, so 1 is the first data row and 0 selects nothing. Only the name, a
// weight of 1 and both ticks are set; the other cells are kept.
void selectCalTargetPipe(CalTargetGrid& grid, const std::string& pipeName) {
    if (pipeName.empty() || grid.currentRow < 1 || grid.currentRow > grid.rowCount()) return;
    CalGridRow& row = grid.row(grid.currentRow - 1);
    row.cells[1] = pipeName;
    row.cells[3] = "1";
    row.include = true;
    row.upstream = true;
}

// Cancel is the default button. Any answer other than Yes returns false with nothing changed;
// ask=false skips the question.
bool clearCalTargets(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink, bool ask) {
    if (ask && sink.message(base::MsgKind::Warning, std::string(kClearQuestion), base::kMbYes | base::kMbCancel,
                            base::kMbCancel) != base::kMbYes)
        return false;
    // At least kMinCalRows records, even for a smaller grid.
    const std::size_t count = std::max(grid.rowCount(), kMinCalRows);
    // The cleared records are written before anything in memory changes.
    std::vector<model::CalTarget> before = model::CalTargets;
    model::CalTargets.resize(count);
    // Runs on the resized model::CalTargets, which are then written as they stand.
    project::ClearCalTargets();
    if (!writeTargets(targetFile, model::CalTargets, sink)) {
        // On a failed write the previous records are restored; the grid was not touched yet.
        model::CalTargets = std::move(before);
        return false;
    }
    sizeTargetArrays(count);
    grid.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        CalGridRow& row = grid.row(i);
        // Column 0 keeps its row number.
        for (std::size_t c = 1; c < row.cells.size(); ++c) row.cells[c].clear();
        row.include = false;
    }
    // The fitting method and the exponent text keep their values.
    grid.choices.whatToCal = 0;
    grid.choices.whatToTarget = 0;
    return true;
}

// ---- Text export -----------------------------------------------------------------------------

std::string calTargetExportText(const CalTargetGrid& grid) {
    const CalChoices& c = grid.choices;
    std::string out = "Export of calibration data\r\n";
    out += "What to calibrate\t" + std::to_string(c.whatToCal) + "\r\n";
    out += "What to target\t" + std::to_string(c.whatToTarget) + "\r\n";
    out += "How to minimize\t" + std::to_string(c.fittingMethod) + "\r\n";
    out += "Exponent of mean distance when minimizing square error\t" + c.exponentText + "\r\n";
    for (const std::string_view heading : kCalGridHeadings) {
        out += heading;
        out += '\t';
    }
    out += "\r\n";
    for (std::size_t i = 0; i < grid.rowCount(); ++i) {
        const CalGridRow& row = grid.row(i);
        // Rows without a name are left out, so the exported rows no longer line up with grid row
        // numbers.
        if (row.cells[1].empty()) continue;
        out += row.include ? "Yes\t" : "No\t";
        for (std::size_t col = 1; col < row.cells.size(); ++col) {
            out += row.cells[col];
            out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

std::string calExportFileName(const std::string& name) {
    // The suffix is added only when ".txt" appears nowhere in the name: "a" becomes "a.txt", while
    // "a.txt.bak" stays as it is.
    return name.find(".txt") == std::string::npos ? name + ".txt" : name;
}

bool exportCalTargets(const CalTargetGrid& grid, const std::string& fileName, base::MessageSink& sink) {
    try {
        // The whole text is written with writeFileAtomic, following a link at the name; a
        // FileError becomes an error message.
        base::writeFileAtomic(fileName, calTargetExportText(grid), base::LinkAtName::Follow);
        return true;
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    }
}

// ---- Text import ------------------------------------------------------------------------------

std::optional<CalTargetImport> parseCalTargetText(std::string_view text, std::string& error,
                                                  std::string_view fileName) {
    const std::vector<std::string> lines = project::splitTextLines(text);
    CalTargetImport out;
    out.dataLines = lines.empty() ? 0 : lines.size() - 1;
    // The limit is checked before the format is known, so the export format's extra heading lines
    // count toward it.
    if (out.dataLines > kMaxCalRows) {
        error = "holds " + std::to_string(out.dataLines) + " data lines; the grid takes at most " +
                std::to_string(kMaxCalRows);
        return std::nullopt;
    }
    // Any first line that contains "export", in any case, selects the export layout.
    out.exportFormat = !lines.empty() && base::asciiLower(lines[0]).find("export") != std::string::npos;
    std::size_t start = 1;
    if (out.exportFormat) {
        CalChoices choices;
        const auto cal = headingItem(lines, 2, kParameterItems, error);
        if (!cal) return std::nullopt;
        const auto target = headingItem(lines, 3, kTargetItems, error);
        if (!target) return std::nullopt;
        const auto method = headingItem(lines, 4, kMethodItems, error);
        if (!method) return std::nullopt;
        choices.whatToCal = *cal;
        choices.whatToTarget = *target;
        choices.fittingMethod = *method;
        const auto fields = lines.size() >= 5 ? project::splitCells(lines[4]) : std::vector<std::string>{};
        // The exponent stays as lower-cased text and is only parsed when the grid is saved.
        choices.exponentText = fields.size() > 1 ? base::asciiLower(fields[1]) : std::string();
        out.choices = choices;
        start = 6;
    }
    out.rows.reserve(out.dataLines);
    for (std::size_t k = 0; k < out.dataLines; ++k) {
        // Lines past the end read as empty lines.
        const std::size_t at = start + k;
        CalGridRow row = dataRow(at < lines.size() ? std::string_view(lines[at]) : std::string_view{}, out.exportFormat);
        // A name that cp1252 cannot hold drops the row, and its 1-based line number goes into the
        // warning. Later rows move up by one.
        if (!base::heldByCp1252(row.cells[1])) {
            out.disregarded.push_back(project::lostNameLine("calibration target", fileName, at + 1, row.cells[1]));
            continue;
        }
        out.rows.push_back(std::move(row));
    }
    return out;
}

bool importCalTargets(CalTargetGrid& grid, const std::string& fileName, const std::string& targetFile,
                      base::MessageSink& sink) {
    // Nothing changes until the file has been read, decoded and parsed; any failure before that
    // point returns with the targets as they were.
    if (!base::fileExists(fileName)) {
        sink.inform("The file " + fileName + " does not exist");
        return false;
    }
    std::optional<CalTargetImport> parsed;
    try {
        std::string error;
        parsed = parseCalTargetText(base::decodeTextFile(base::readWholeFile(fileName)), error, fileName);
        if (!parsed) {
            sink.error(fileName + ": " + error + ". The calibration targets were not changed.");
            return false;
        }
    } catch (const base::FileError& e) {
        sink.error(e.what());
        return false;
    }
    // Clears without asking and writes the cleared records. If that write fails, the import stops
    // with the previous targets restored.
    if (!clearCalTargets(grid, targetFile, sink, false)) return false;

    // Rows dropped for their names leave empty rows at the end, since count still follows
    // dataLines.
    const std::size_t count = std::max(parsed->dataLines, kMinCalRows);
    grid.resize(count);
    for (std::size_t k = 0; k < parsed->rows.size(); ++k) {
        CalGridRow& row = grid.row(k);
        const CalGridRow& read = parsed->rows[k];
        // The text formats carry no pipe end: the row keeps its tick.
        for (std::size_t c = 1; c < row.cells.size(); ++c) row.cells[c] = read.cells[c];
        row.include = read.include;
    }
    // A list-format import has no choices, so it keeps those left by the clear: items 0 for
    // calibrate and target.
    if (parsed->choices) grid.choices = *parsed->choices;
    // The imported rows live only in the grid. The target file holds the cleared records until
    // SaveToAutCalFile writes them.
    sizeTargetArrays(count);
    if (!parsed->disregarded.empty()) {
        std::string said;
        // The dropped-row notices are joined with line breaks into one warning.
        for (const std::string& line : parsed->disregarded) said += (said.empty() ? "" : "\n") + line;
        sink.warn(said);
    }
    return true;
}

} // namespace corvane::automation
