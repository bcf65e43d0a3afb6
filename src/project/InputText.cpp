/*
 * Reads tab-separated input text files and turns their lines into cells, numbers and log lines.
 * readInputFile decodes a file to UTF-8, splits it into lines and converts each line to
 * Windows-1252. It keeps the UTF-8 of the lines that lost characters, so that lostName can refuse
 * names that would merge. Header and row helpers split on TAB, lowercase headings, find keyword
 * columns and parse numbers with '.' once commas are replaced. The global field state is set by
 * setHeaderFields, filled per row by splitRowIntoFields and converted by ConvertNumericFields.
 * Slot 0 is unused. NumericField starts all false, so only entries set true afterwards are
 * converted.
 */
#include "project/InputText.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "model/Globals.h"

namespace corvane::project {

InputTextReader InputTextFile;
// The header cell count plus one for the unused slot 0. setHeaderFields refuses more than
// kMaxHeaderCells cells before the narrowing cast.
std::uint8_t FieldCount = 0;
std::vector<base::ShortStr<50>> InputFields;
std::vector<double> InputValues;
std::vector<base::DelphiBool> NumericField;
// The rows that SplitLinkLine and SplitNodeLine split into InputFields.
std::string linkReaderLine;
std::string nodeReaderLine;

std::vector<std::string> splitTextLines(std::string_view text) { return base::splitTextLines(text); }

std::vector<std::string> readInputLines(const std::string& path) { return readInputFile(path).lines; }

InputLines readInputFile(const std::string& path) {
    InputLines file;
    file.path = path;
    // Line ends are ASCII: the lines of the UTF-8 text are those of its conversion.
    std::vector<std::string> utf8 = splitTextLines(base::decodeTextFile(base::readWholeFile(path)));
    file.lines.reserve(utf8.size());
    for (std::size_t k = 0; k < utf8.size(); ++k) {
        bool lost = false;
        file.lines.push_back(base::utf8ToCp1252(utf8[k], lost));
        // Entries are pushed with rising k, so lossy stays sorted by line index, which the
        // lower_bound in lostName needs.
        if (lost) file.lossy.emplace_back(k, std::move(utf8[k]));
    }
    return file;
}

// Binary search for the zero-based line. A lossy line yields a name only for a cell that
// Windows-1252 cannot hold, so other cells of the same line give nullopt.
std::optional<std::string> InputLines::lostName(std::size_t index, std::size_t cell) const {
    const auto at = std::lower_bound(lossy.begin(), lossy.end(), index,
                                     [](const auto& entry, std::size_t k) { return entry.first < k; });
    if (at == lossy.end() || at->first != index) return std::nullopt;
    const std::vector<std::string> cells = splitCells(at->second);
    if (cell >= cells.size() || base::heldByCp1252(cells[cell])) return std::nullopt;
    return cells[cell];
}

std::optional<std::string> InputLines::lostNameRefusal(std::size_t index, std::size_t cell,
                                                       std::string_view kind) const {
    const auto name = lostName(index, cell);
    if (!name) return std::nullopt;
    // The message counts lines from 1.
    return lostNameLine(kind, path, index + 1, *name);
}

std::string lostNameLine(std::string_view kind, std::string_view path, std::size_t line, std::string_view nameUtf8) {
    // Either slash ends the directory part, so paths in both styles show only the file name.
    const std::size_t slash = path.find_last_of("/\\");
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return "The name \"" + std::string(nameUtf8) + "\" in line " + std::to_string(line) + " of the " +
           std::string(kind) + " file \"" + std::string(file) +
           "\" has characters that the code page Windows-1252 cannot hold; the line is disregarded, so that no two "
           "names become one.";
}

// Example: "a\tb\t" gives "a", "b" and "". An empty line gives one empty cell, matching
// headerCellCount.
std::vector<std::string> splitCells(std::string_view line) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            // The appended TAB closes the last cell.
            cells.emplace_back(line.substr(start));
            return cells;
        }
        cells.emplace_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

// Every comma becomes a point, in text cells as well as in numbers.
std::string replaceCommas(std::string_view line) {
    std::string out(line);
    for (char& c : out)
        if (c == ',') c = '.';
    return out;
}

std::vector<std::string> headerCells(std::string_view headerLine) {
    std::vector<std::string> cells = splitCells(headerLine);
    for (std::string& c : cells) c = base::asciiLower(c);
    return cells;
}

std::size_t findKeywordColumn(std::span<const std::string> lowerCells, std::initializer_list<std::string_view> keywords) {
    return findKeywordColumn(lowerCells, std::span<const std::string_view>(keywords.begin(), keywords.size()));
}

// Returns the 1-based column of the rightmost cell that contains any keyword as a substring, or 0
// when none does. Example: {"name", "depth", "max depth"} with "depth" gives 3. Keywords must be
// lower case, since the cells are.
std::size_t findKeywordColumn(std::span<const std::string> lowerCells, std::span<const std::string_view> keywords) {
    std::size_t position = 0;
    for (std::size_t k = 0; k < lowerCells.size(); ++k) {
        for (const std::string_view keyword : keywords) {
            if (lowerCells[k].find(keyword) != std::string::npos) {
                position = k + 1; // the rightmost match wins
                break;
            }
        }
    }
    return position;
}

// A substring test, so "Units:" and "UNITS" both mark the units row.
bool isUnitsRowCell(std::string_view firstCell) {
    return base::asciiLower(firstCell).find("units") != std::string::npos;
}

// The whole lowered cell must equal a word: no trimming, no substring. The first listed match
// wins, and words must be lower case.
std::optional<double> matchUnitWord(std::string_view cell, std::span<const UnitWord> words) {
    const std::string lower = base::asciiLower(cell);
    for (const UnitWord& w : words)
        if (lower == w.word) return w.value;
    return std::nullopt;
}

// The separator is fixed to '.', so cells must already have had their commas replaced.
bool parseCellNumber(std::string_view cell, double& out) { return base::parseNumber(cell, '.', out); }

// Strips bytes up to the space, including control characters. The unsigned cast keeps Windows-1252
// letters above 127.
std::string_view trimCell(std::string_view cell) {
    std::size_t a = 0;
    std::size_t b = cell.size();
    while (a < b && static_cast<unsigned char>(cell[a]) <= ' ') ++a;
    while (b > a && static_cast<unsigned char>(cell[b - 1]) <= ' ') --b;
    return cell.substr(a, b - a);
}

bool numberOutOfRange(std::string_view cell, char sep) {
    double v = 0;
    return base::readNumber(cell, sep, v) == base::NumberRead::OutOfRange;
}

// Picks the wording of a refusal: out of range for an overflowing number, otherwise no number.
std::string_view refusedNumberWords(std::string_view cell, char sep) {
    return numberOutOfRange(cell, sep) ? "is out of range" : "is no number";
}

// Trims the cell and rejects infinities. `out` is left as it was on failure.
bool parseValueCell(std::string_view cell, double& out) {
    double v = 0;
    if (!parseCellNumber(trimCell(cell), v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Reads the longest leading number: sign, digits and an optional fraction. Example: "12.5 m" gives
// 12.5. No digits, or a failed parse, gives 0.
double parseNumberPrefix(std::string_view cell) {
    const std::string_view s = trimCell(cell);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    const auto isDigit = [&](std::size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '9'; };
    for (; isDigit(i); ++i) ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; isDigit(i); ++i) ++digits;
    if (digits == 0) return 0.0;
    std::size_t end = i;
    // An exponent counts only with its digits.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        const std::size_t expStart = k;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
        // Example: "4e" reads only "4", because the exponent has no digits.
        if (k > expStart) end = k;
    }
    double v = 0;
    if (!parseCellNumber(s.substr(0, end), v) || !std::isfinite(v)) return 0.0;
    return v;
}

// Uses the caller's separator, without trimming or comma replacement.
bool parseHeaderTime(std::string_view cell, char sep, double& out) {
    double v = 0;
    if (!base::parseNumber(cell, sep, v) || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Always returns cellCount cells. Missing cells stay empty and cells beyond the count are ignored.
// Example: "1,5\t2" with 3 gives "1.5", "2" and "".
std::vector<std::string> dataRowCells(std::string_view line, std::size_t cellCount) {
    std::vector<std::string> cells(cellCount);
    std::size_t start = 0;
    for (std::size_t k = 0; k < cellCount; ++k) {
        const std::size_t tab = line.find('\t', start);
        const std::size_t end = tab == std::string_view::npos ? line.size() : tab;
        std::string& c = cells[k];
        c.assign(line.substr(start, end - start));
        for (char& ch : c)
            if (ch == ',') ch = '.';
        if (tab == std::string_view::npos) break; // the appended TAB closed the last cell
        start = tab + 1;
    }
    return cells;
}

// A kept factor that is positive and finite wins. Otherwise the settings factor, or 1, is used,
// and the flag is true so the caller can log unitFallbackLine.
UnitFactor usableUnitFactor(double kept, double settingsFactor) {
    const auto usable = [](double f) { return f > 0.0 && std::isfinite(f); };
    if (usable(kept)) return {kept, false};
    return {usable(settingsFactor) ? settingsFactor : 1.0, true};
}

std::string unitFallbackLine(std::string_view what, std::string_view fileKind, double factor) {
    return "No unit is set for the " + std::string(what) + " of the " + std::string(fileKind) +
           " file; its values are scaled by " + base::formatGeneral(factor, base::decimalSeparator()) + " instead.";
}

// At most `count` lines, each ending in CR LF, the last included.
std::string messageListText(const std::vector<std::string>& lines, std::uint32_t count) {
    std::string out;
    for (std::uint32_t k = 0; k < count && k < lines.size(); ++k) {
        out += lines[k];
        out += "\r\n";
    }
    return out;
}

// Counts like splitCells without building the cells: an empty line gives 1.
std::size_t headerCellCount(std::string_view headerLine) {
    return static_cast<std::size_t>(std::count(headerLine.begin(), headerLine.end(), '\t')) + 1;
}

std::string tooManyColumnsMessage(std::size_t cells) {
    return "The heading of the file has " + std::to_string(cells) + " columns, but at most " +
           std::to_string(kMaxHeaderCells) + " columns can be read. Modify the file and try again.";
}

// A refused header leaves the earlier field state as it was. Cells are cut to kCellCapacity and
// stored from slot 1.
bool setHeaderFields(std::string_view headerLine) {
    const std::vector<std::string> cells = headerCells(headerLine);
    if (cells.size() > kMaxHeaderCells) return false;
    FieldCount = static_cast<std::uint8_t>(cells.size() + 1);
    InputFields.assign(FieldCount, base::ShortStr<50>());
    for (std::size_t k = 0; k < cells.size(); ++k) InputFields[k + 1].assign(cutTo(cells[k], kCellCapacity));
    InputValues.assign(FieldCount, 0.0);
    NumericField.assign(FieldCount, base::DelphiBool(false));
    return true;
}

// Fields are cleared first, so a short row leaves its trailing fields empty. Commas are replaced
// across the whole row before the split.
void splitRowIntoFields(std::string_view line) {
    if (InputFields.size() < FieldCount) InputFields.resize(FieldCount);
    for (std::size_t k = 1; k < FieldCount; ++k) InputFields[k].assign({});
    const std::string row = replaceCommas(line);
    std::size_t start = 0;
    std::size_t field = 1;
    while (field < FieldCount) {
        const std::size_t tab = row.find('\t', start);
        const std::size_t end = tab == std::string::npos ? row.size() : tab;
        InputFields[field].assign(cutTo(std::string_view(row).substr(start, end - start), kCellCapacity));
        ++field;
        if (tab == std::string::npos) break; // the appended TAB closed the last cell
        start = tab + 1;
    }
}

void SplitLinkLine() { splitRowIntoFields(linkReaderLine); }
void SplitNodeLine() { splitRowIntoFields(nodeReaderLine); }

// An empty numeric field gives 0 and stays ok. An unparsable or infinite one gives 0 and makes the
// result false, but the loop goes on, so every field is set.
bool ConvertNumericFields() {
    bool ok = true;
    if (InputValues.size() < FieldCount) InputValues.resize(FieldCount);
    for (std::size_t k = 1; k < FieldCount; ++k) {
        InputValues[k] = 0.0;
        const bool numeric = k < NumericField.size() && NumericField[k];
        if (!numeric || k >= InputFields.size() || InputFields[k].empty()) continue;
        double v = 0.0;
        if (parseCellNumber(InputFields[k].view(), v) && std::isfinite(v))
            InputValues[k] = v;
        else
            ok = false;
    }
    return ok;
}

// Returns the first numeric field whose text overflows. 0 means none, which slot 0 being unused
// allows.
std::size_t nonFiniteNumericField() {
    const std::size_t end = std::min<std::size_t>({FieldCount, NumericField.size(), InputFields.size()});
    for (std::size_t k = 1; k < end; ++k) {
        double v = 0.0;
        if (NumericField[k] && base::readNumber(InputFields[k].view(), '.', v) == base::NumberRead::OutOfRange)
            return k;
    }
    return 0;
}

std::string nonFiniteNumberMessage(std::string_view file, std::size_t line, std::size_t column,
                                   std::string_view cell) {
    const std::size_t slash = file.find_last_of("/\\");
    const std::string_view name = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return "The number " + std::string(cell) + " in line " + std::to_string(line) + ", column " +
           std::to_string(column) + " of the file \"" + std::string(name) + "\" is out of range.";
}

// Cuts Windows-1252 bytes at 255 before the conversion, so each byte is one character.
void appendLogLine(const model::MessageList& list, std::string_view cp1252Text) {
    list.append(base::cp1252ToUtf8(cutTo(cp1252Text, 255)));
}
std::string utf8LogLine(std::string_view utf8Text) {
    // Cut at 255 characters, not inside one.
    std::size_t end = 0;
    // Each step takes one lead byte and then skips the continuation bytes (10xxxxxx). Example: 300
    // two-byte characters keep 255 characters, 510 bytes.
    for (std::size_t chars = 0; end < utf8Text.size() && chars < 255; ++chars) {
        ++end;
        while (end < utf8Text.size() && (static_cast<unsigned char>(utf8Text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(utf8Text.substr(0, end));
}

void appendUtf8LogLine(const model::MessageList& list, std::string_view utf8Text) { list.append(utf8LogLine(utf8Text)); }

// These four take Windows-1252 text; UTF-8 text goes through appendUtf8LogLine instead.
void appendNetworkProblem(std::string_view cp1252Text) { appendLogLine(model::networkProblems(), cp1252Text); }
void appendNetworkInfo(std::string_view cp1252Text) { appendLogLine(model::networkInfo(), cp1252Text); }
void appendFlowProblem(std::string_view cp1252Text) { appendLogLine(model::flowProblems(), cp1252Text); }
void appendFlowInfo(std::string_view cp1252Text) { appendLogLine(model::flowInfo(), cp1252Text); }

} // namespace corvane::project
