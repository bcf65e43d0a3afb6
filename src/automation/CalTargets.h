#pragma once
// The target grid of the auto-calibration window without the window: the
// cell texts of the 16 columns, the include and pipe-end ticks beside each
// row, the dialog's three choices and its exponent text, and the commands
// that move targets between this grid, the records in CalTargets, the
// project's target file and the text export.
//
// Grid row r (from 1) shows record r - 1; row 0 holds the headings and
// column 0 the row numbers. While the dialog is open the grid is the master
// copy: a save parses every cell into a copy of the records and applies the
// copy, in memory and in the file, only when every cell could be read.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "model/RunRecords.h"

namespace corvane::automation {

inline constexpr int kCalGridColumnCount = 16;
extern const std::array<std::string_view, kCalGridColumnCount> kCalGridHeadings;
// The rows the grid and the target file hold at least, and at most (the
// row count is a 16-bit number).
inline constexpr std::size_t kMinCalRows = 23;
inline constexpr std::size_t kMaxCalRows = 0xFFFF;

// The choices of the dialog: the item indexes of "Modify a parameter",
// "Target one of the following parameters:" and "Calibration method", and
// the exponent box's text as typed.
struct CalChoices {
    int whatToCal = 0;
    int whatToTarget = 0;
    int fittingMethod = 0;
    std::string exponentText = "2";
    bool operator==(const CalChoices&) const = default;
};

// One data row of the grid: its 16 cells (UTF-8; column 0 the row number)
// and its entries in the two check lists.
struct CalGridRow {
    std::array<std::string, kCalGridColumnCount> cells;
    bool include = false;
    bool upstream = false;
    bool operator==(const CalGridRow&) const = default;
};

class CalTargetGrid {
public:
    // The grid as created: kMinCalRows empty rows numbered 0..22.
    CalTargetGrid();

    std::size_t rowCount() const { return m_rows.size(); }
    // Data row `index` (0-based: grid row index + 1).
    CalGridRow& row(std::size_t index) { return m_rows.at(index); }
    const CalGridRow& row(std::size_t index) const { return m_rows.at(index); }
    // Cell (column, grid row); grid row 0 gives the headings.
    std::string cell(int column, std::size_t gridRow) const;
    void setCell(int column, std::size_t gridRow, std::string text);
    // Sets the row count; new rows are empty apart from their number and
    // unticked, rows kept keep their cells and ticks.
    void resize(std::size_t rows);
    // Empties columns 1..15 and both ticks of data row `index`.
    void emptyRow(std::size_t index);

    CalChoices choices;
    // The grid's current row (the row "Select pipe" writes to), from 1.
    std::size_t currentRow = 1;
    // The target file the grid was last loaded from: another file on the
    // next showing means another project.
    std::string loadedFrom;

private:
    std::vector<CalGridRow> m_rows;
};

// The text of a number in a target cell: fixed with 3 decimals.
std::string calCellText(double value);

// Loading when the dialog is shown (CalTargetCount, CalTargets,
// AutoCalTargetPipes and AutoCalSimulated sized; the file created when
// missing or unreadable, only when it is the open project's own by its
// naming rule (project::calibrationFileRefusal): any other file the record
// names is left as it is, said so, and the targets stand in memory alone).
// Rows the file does not fill are emptied when the grid was last loaded from
// another file. False, with a message naming the
// file, when the file holds more records than the grid can count or cannot
// be written; grid, records and file are then unchanged.
bool loadCalTargets(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink);

// The records the grid stands for, or a message naming the cell that holds
// no number (row and column) or the exponent box; nothing is changed.
struct CalGridRecords {
    std::vector<model::CalTarget> targets;
    double exponent = 0;
};
std::optional<CalGridRecords> recordsFromGrid(const CalTargetGrid& grid, std::string& error);

// SaveToAutCalFile: grid and lists to records to the target file, all or
// nothing: a cell that holds no number, or a file that cannot be written,
// leaves the records, the choice globals and the file as they were (with the
// message). Sets AutoCalWhatToCal, AutoCalWhatToTarget, AutoCalFittingMethod
// and AutoCalExponent on success.
bool SaveToAutCalFile(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink);

// "Add a new row": one more unticked row; records sized. False at kMaxCalRows.
bool addCalTargetRow(CalTargetGrid& grid);

// "Select pipe": the pipe name into the current row's column 1, "1" into its
// weight, both ticks set. An empty name (no pipe selected) changes nothing.
void selectCalTargetPipe(CalTargetGrid& grid, const std::string& pipeName);

// "Clear all data". `ask`: the question first (only the dialog's own
// button asks); anything but Yes ends it. Writes the cleared records to the
// target file first, and changes grid and records only when that worked.
bool clearCalTargets(CalTargetGrid& grid, const std::string& targetFile, base::MessageSink& sink, bool ask);

inline constexpr std::string_view kClearQuestion =
    "Are you sure you want to clear all info on this form to? This cannot be undone";

// ---- The text files ------------------------------------------------------------------

// The export text of the grid (lines end in CR LF).
std::string calTargetExportText(const CalTargetGrid& grid);
// The name an export is written under: ".txt" appended unless the name
// holds ".txt" anywhere (case-sensitive).
std::string calExportFileName(const std::string& name);
// "Save calibration": the export written whole. False (with the message)
// when the file cannot be written.
bool exportCalTargets(const CalTargetGrid& grid, const std::string& fileName, base::MessageSink& sink);

// A whole target text file read: the rows it fills and, for an export, the
// choices it carries.
struct CalTargetImport {
    bool exportFormat = false;
    std::size_t dataLines = 0; // N: the lines after the first
    std::vector<CalGridRow> rows;
    std::optional<CalChoices> choices;
    // The lines of the data rows disregarded because the code page of the
    // records cannot hold their names (project::lostNameLine).
    std::vector<std::string> disregarded;
};
// Parses the text (UTF-8) of the target file `fileName` (an export or a
// target list). A data row whose name the code page of the records cannot
// hold ("КН1" and "ПН1" would both be "??1") is disregarded with a line
// naming the file, the line and the name; the rows after it move up. On a
// broken export heading, or more data lines than the grid can count,
// returns nothing with `error` naming the line and field.
std::optional<CalTargetImport> parseCalTargetText(std::string_view text, std::string& error,
                                                  std::string_view fileName = {});

// "Load calibration targets": the whole file parsed first; then the grid
// cleared (the target file rewritten with cleared records) and filled; the
// rows disregarded for their names are told in one warning. A missing file,
// a broken one or a failed write changes nothing, with the message.
bool importCalTargets(CalTargetGrid& grid, const std::string& fileName, const std::string& targetFile,
                      base::MessageSink& sink);

} // namespace corvane::automation
