#pragma once
// What the readers of the user's tab-separated input files share: how a file is
// read into lines, how a line is cut into cells, how header cells are matched to
// keywords, the units row, the strict number grammar, and the row buffers that
// the link and node readers use one at a time.
//
// Lines are held in Windows-1252, the code page of the records: a file is read
// as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise, then converted,
// so a cell cut to 50 characters is cut to 50 bytes of the record's string.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/ShortStr.h"
#include "model/FixedLists.h"

namespace corvane::project {

// Largest number of header cells the link and node readers can hold: the cell
// count plus one is kept in a byte.
inline constexpr std::size_t kMaxHeaderCells = 254;
// Cells of the link and node readers are cut to this many characters.
inline constexpr std::size_t kCellCapacity = 50;

// ---------------------------------------------------------------------------
// Reading a file

// The lines of a text (Windows-1252), cut by the program's one rule
// (base/TextLines.h): CR LF, LF and a lone CR each end a line.
std::vector<std::string> splitTextLines(std::string_view text);

// Reads a whole file and returns its lines in Windows-1252. Throws
// base::FileError when the file cannot be read.
std::vector<std::string> readInputLines(const std::string& path);

// The lines of a file as its readers take them: in Windows-1252, and, for the
// lines that held characters the code page has no byte for (which became
// "?"), their text as the file gives it.
//
// Names must come through whole: "КН1" and "ПН1" would both become "??1", and
// two nodes 5 km apart would be one. Every reader that takes names (links,
// nodes, flow, matter, dosing, restrictions, sediment, callouts, air flows)
// reads through this one conversion and asks it, for each name cell it uses,
// whether the name lost characters (lostName); such a line is refused with
// the line of lostNameLine, naming the file, the line and the name.
struct InputLines {
    std::string path;               // the file read (UTF-8)
    std::vector<std::string> lines; // Windows-1252
    // The lines that lost characters, by index (ascending), as UTF-8.
    std::vector<std::pair<std::size_t, std::string>> lossy;

    // The name in cell `cell` (from 0, the line cut at its TABs) of line
    // `index` (from 0), as the file gives it (UTF-8), when the code page cannot
    // hold it; nothing when it can (or the line has no such cell).
    std::optional<std::string> lostName(std::size_t index, std::size_t cell) const;
    // The refusal of that name for the log, or nothing: lostNameLine with
    // this file, line `index` + 1 and `kind` ("network", "flow", ...).
    std::optional<std::string> lostNameRefusal(std::size_t index, std::size_t cell, std::string_view kind) const;
};
InputLines readInputFile(const std::string& path);

// The log line (UTF-8) of a name that the code page cannot hold: "The name
// "КН1" in line 3 of the network file "links.txt" has characters that the
// code page Windows-1252 cannot hold; the line is disregarded, so that no two
// names become one."
std::string lostNameLine(std::string_view kind, std::string_view path, std::size_t line, std::string_view nameUtf8);

// The open input file of the reader that runs: its lines and the next one to read.
struct InputTextReader : InputLines {
    std::size_t next = 0;

    void open(const std::string& file) {
        static_cast<InputLines&>(*this) = readInputFile(file);
        next = 0;
    }
    void close() {
        lines.clear();
        lossy.clear();
        next = 0;
    }
    bool eof() const { return next >= lines.size(); }
    // The next line; an empty string at the end of the file.
    std::string readLine() { return eof() ? std::string() : lines[next++]; }
};

// ---------------------------------------------------------------------------
// Cells

// Cuts `line` at every TAB after one TAB has been appended: a line with n TABs
// gives n + 1 cells, a trailing TAB an empty last cell. Cells are not trimmed.
std::vector<std::string> splitCells(std::string_view line);

// Every "," becomes "." (decimal commas in data rows).
std::string replaceCommas(std::string_view line);

// The first `n` characters of `s`.
inline std::string_view cutTo(std::string_view s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

// The header cells, lower-cased (A..Z only); commas are kept.
std::vector<std::string> headerCells(std::string_view headerLine);

// The 1-based position of the rightmost cell of `lowerCells` (cell k at index
// k - 1, already lower-cased) that contains one of `keywords`; 0 when none does.
std::size_t findKeywordColumn(std::span<const std::string> lowerCells, std::span<const std::string_view> keywords);
std::size_t findKeywordColumn(std::span<const std::string> lowerCells, std::initializer_list<std::string_view> keywords);

// A units row is a line whose first cell, lower-cased, contains "units".
bool isUnitsRowCell(std::string_view firstCell);

// One recognised unit word of a quantity and its factor (or code).
struct UnitWord {
    std::string_view word; // lower case, Windows-1252
    double value;
};

// The value of the unit word that equals the lower-cased `cell` as a whole.
std::optional<double> matchUnitWord(std::string_view cell, std::span<const UnitWord> words);

// The strict whole-cell number of the input files ("." as the point, which the
// comma replacement of the data rows has already made of ",").
bool parseCellNumber(std::string_view cell, double& out);

// A cell without the blanks and control characters at both ends.
std::string_view trimCell(std::string_view cell);

// What a cell that was read as a number and refused is, for the readers'
// messages: "is out of range" when it has the form of a number beyond the
// range of a double (1e400), otherwise "is no number". Every reader names the
// two apart with these words. `sep` is the decimal separator the cell was
// read with.
std::string_view refusedNumberWords(std::string_view cell, char sep = '.');
// Whether a cell has the form of a number beyond the range of a double.
bool numberOutOfRange(std::string_view cell, char sep = '.');

// A value cell of a data row: trimmed, then a strict number with "." as the
// point. Empty, non-numeric and non-finite cells (an overflow) are refused.
bool parseValueCell(std::string_view cell, double& out);

// The number that the start of a trimmed cell forms, up to the first character
// that cannot continue it ("12.5 g" gives 12.5, "abc" and an empty cell 0).
double parseNumberPrefix(std::string_view cell);

// A step time of a header (hours): a strict number with the system's decimal
// separator `sep`, without the comma replacement of the data rows; non-finite
// values are refused.
bool parseHeaderTime(std::string_view cell, char sep, double& out);

// The cells of a data row of the positional readers (flow, matter, ...): every
// "," becomes ".", the row is cut at the TABs into exactly `cellCount` cells;
// cells beyond are ignored, missing ones are empty.
std::vector<std::string> dataRowCells(std::string_view line, std::size_t cellCount);

// ---------------------------------------------------------------------------
// Unit factors

// The factor a reader scales a quantity by when the factor kept for it may
// never have been set: a factor above 0 and finite is used as it is; any other
// (0 in a parameter file that never saw one, the marker -1) gives way to the
// settings' factor of the quantity's group, or to 1 when that is not usable
// either (pass 1 for a group without a settings factor).
struct UnitFactor {
    double value = 1.0;
    bool fellBack = false; // the kept factor was not usable
};
UnitFactor usableUnitFactor(double kept, double settingsFactor);

// The information line of a factor that fell back: "No unit is set for the
// <what> of the <fileKind> file; its values are scaled by <factor> instead."
std::string unitFallbackLine(std::string_view what, std::string_view fileKind, double factor);

// ---------------------------------------------------------------------------
// The row buffers of the link and node readers

extern InputTextReader InputTextFile;
// Number of header cells plus one; cells are numbered 1 .. FieldCount - 1.
extern std::uint8_t FieldCount;
// Entry 0 stays empty; entries 1 .. FieldCount - 1 hold the current row's cells.
extern std::vector<base::ShortStr<50>> InputFields;
// The numbers of the numeric cells; entry 0 stays 0.
extern std::vector<double> InputValues;
// Which cell positions hold numbers (set once per file from the header).
extern std::vector<base::DelphiBool> NumericField;

// The line the link reader and the node reader hold (Windows-1252).
extern std::string linkReaderLine;
extern std::string nodeReaderLine;

// Cuts `headerLine` into the row buffers: FieldCount, InputFields 1 ..
// FieldCount - 1 (lower-cased, cut to 50 characters), InputValues and
// NumericField sized to FieldCount (all 0 / false). Returns false and leaves the
// buffers untouched when the header has more cells than FieldCount can count.
bool setHeaderFields(std::string_view headerLine);

// The number of cells of a header line.
std::size_t headerCellCount(std::string_view headerLine);

// The message of a header with too many cells.
std::string tooManyColumnsMessage(std::size_t cells);

// Splits one data line into InputFields: the commas become points, entries 1 ..
// FieldCount - 1 are emptied and filled from the left, each cut to 50
// characters; cells beyond the header's count are ignored, missing ones stay empty.
void splitRowIntoFields(std::string_view line);

// Split the line held by the link reader / the node reader.
void SplitLinkLine();
void SplitNodeLine();

// Converts the cells whose NumericField entry is true into InputValues (an
// empty cell gives 0). False when a non-empty numeric cell is no valid number
// or no finite one (1e400 overflows; it is refused, not kept as infinity); the
// other positions are converted all the same.
bool ConvertNumericFields();

// The position of the first numeric cell of the row that has the form of a
// number but no finite value; 0 when there is none.
std::size_t nonFiniteNumericField();

// The problem line of such a cell, naming the file (its name without the
// folder), the line (from 1) and the column (from 1): "The number 1e400 in
// line 5, column 12 of the file "links.txt" is out of range."
std::string nonFiniteNumberMessage(std::string_view file, std::size_t line, std::size_t column,
                                   std::string_view cell);

// ---------------------------------------------------------------------------
// The conversion message lists. The texts are given in Windows-1252 (as the
// names in the records), cut to 255 characters like every conversion message,
// and stored as UTF-8 lines of the log files.

void appendLogLine(const model::MessageList& list, std::string_view cp1252Text);
// The same for a text given in UTF-8 (cut to 255 characters, never inside one).
void appendUtf8LogLine(const model::MessageList& list, std::string_view utf8Text);
// A UTF-8 text as a log line holds it: cut to 255 characters.
std::string utf8LogLine(std::string_view utf8Text);

// The first `count` lines of a message list, each ended by CR LF (the text of a log file).
std::string messageListText(const std::vector<std::string>& lines, std::uint32_t count);

void appendNetworkProblem(std::string_view cp1252Text);
void appendNetworkInfo(std::string_view cp1252Text);
void appendFlowProblem(std::string_view cp1252Text);
void appendFlowInfo(std::string_view cp1252Text);

} // namespace corvane::project
