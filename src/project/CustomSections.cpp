/*
 * Gives gravity pipes their custom cross-section tables, reading profiles either from blocks of
 * the common shape file or from one file per shape in the link file's folder. Each profile is
 * checked, scaled to a pipe's height and width, and integrated into a PipeShapeType table, and the
 * pipe's ShapeNo is pointed at it. Pipes with the same sharing key reuse one table. A pipe whose
 * shape cannot be used is made circular, gets check code 14 and one problem line. readPipeShapes
 * clears the tables, tries the common file, then falls back to per-shape files; the two global
 * routines run this on the global model and update nShapes.
 */
#include "project/CustomSections.h"

#include "base/Paths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <tuple>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/FullFlowCapacity.h"
#include "project/InputText.h"

namespace corvane::project {

namespace {

// Log lines are composed in Windows-1252 (the names in the records), cut to
// 255 characters like every conversion message, and kept as UTF-8.
void appendLine(const model::MessageList& list, std::string_view cp1252) {
    // The cut counts Windows-1252 bytes, one per character, before conversion, so the UTF-8 line
    // kept may be longer than 255 bytes.
    list.append(base::cp1252ToUtf8(cp1252.substr(0, std::min<std::size_t>(cp1252.size(), 255))));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Every byte at or below the space (tab, CR, other control bytes) counts as blank; the cast keeps
// bytes above 0x7F from reading as negative and being stripped.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Scales the raw rows 0 .. n - 1 into the table: heights by the height of row
// n - 1, widths by `maxWidth`, to the table's Height and Width.
template <class Rows>
void scaleRows(model::PipeShapeType& entry, const Rows& rows, std::size_t n, double maxWidth) {
    // The top row's height is the divisor, so callers must pass n of at least 1 with a top above
    // 0, which blockProblem and shapeFileProblem ensure. Example: heights 0, 0.5, 1 and Height 2
    // give Hw 0, 1, 2; width 2 of a largest 4 with Width 1.5 gives Bw 0.75.
    const double top = rows[n - 1].height;
    for (std::size_t k = 0; k < n; ++k) {
        entry.Hw[k] = rows[k].height / top * entry.Height;
        entry.Bw[k] = rows[k].width / maxWidth * entry.Width;
    }
    // Cuts past n are zeroed so a reused entry keeps no old values; Aw and Pw below n are left to
    // integrateShape.
    for (std::size_t k = n; k < model::kShapeCuts; ++k) {
        entry.Hw[k] = 0;
        entry.Bw[k] = 0;
        entry.Aw[k] = 0;
        entry.Pw[k] = 0;
    }
    entry.nCuts = static_cast<std::uint16_t>(n);
}

template <class Rows>
double largestWidth(const Rows& rows, std::size_t n) {
    double widest = 0;
    for (std::size_t k = 0; k < n; ++k) widest = std::max(widest, rows[k].width);
    return widest;
}

// The key under which pipes share a table: name (or file name), height, width.
// A height or width that is no number matches nothing.
using ShareKey = std::tuple<std::string, double, double>;

// Sizes that are NaN would break the ordering of the share map, so such pipes always get a table
// of their own.
bool shareable(double height, double width) { return !std::isnan(height) && !std::isnan(width); }
ShareKey shareKey(std::string name, double height, double width) {
    return {std::move(name), height + 0.0, width + 0.0}; // -0 and +0 are equal sizes
}

// Makes a pipe circular because its shape is not usable.
void rejectShape(ShapeReadTarget& target, std::size_t pipe, const std::string& lineCp1252) {
    // The check-code rows may be fewer than the pipes, so the code is set only when the pipe has a
    // row.
    if (pipe < target.checkCodes.size()) target.checkCodes[pipe][kShapeCheckCode] = 1;
    appendLine(target.problems, lineCp1252);
    target.pipes[pipe].PipeShape = std::string_view("circ");
}

std::string cp1252Of(const std::string& utf8Path) { return base::utf8ToCp1252(utf8Path); }

} // namespace

// Copies only the accepted characters and parses the copy with from_chars. A '+' sign is dropped
// because from_chars does not accept it. Example: "  -1.5e3xyz" becomes "-1.5e3" and reads as
// -1500.
double leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') number += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        number += text[i++];
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        number += text[i++];
        while (i < text.size() && isDigit(text[i])) {
            number += text[i++];
            ++digits;
        }
    }
    // Text with no digit in the mantissa, such as "-", "." or "e5", reads as 0 before any exponent
    // is looked at.
    if (digits == 0) return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
        std::size_t expDigits = 0;
        while (j < text.size() && isDigit(text[j])) {
            exponent += text[j++];
            ++expDigits;
        }
        // An exponent without digits is left out, so "2e+" reads as 2.
        if (expDigits > 0) number += exponent;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // A number beyond a double's range makes from_chars fail, so "1e400" reads as 0.
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return 0;
    return value;
}

// Commas become points first, so "1,5\t2,0" gives height 1.5 and width 2. Only the first TAB
// splits the row; the width's leading number stops at any later TAB.
ProfileRow parseProfileRow(std::string_view line) {
    const std::string text = replaceCommas(line);
    const std::size_t tab = text.find('\t');
    ProfileRow row;
    if (tab == std::string::npos) {
        row.height = leadingNumber(text);
        return row;
    }
    row.height = leadingNumber(std::string_view(text).substr(0, tab));
    row.width = leadingNumber(std::string_view(text).substr(tab + 1));
    return row;
}

// "shape=" may stand anywhere in the line, but the name is always taken from the 7th character on,
// at most 250 characters. The line after the opener is skipped unread as the header. A block with
// no "endshape" runs to the end of the lines and is still returned.
std::vector<ShapeBlock> parsePipeShapesLines(std::span<const std::string> lines) {
    std::vector<ShapeBlock> blocks;
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (base::asciiLower(line).find("shape=") == std::string::npos) continue;
        ShapeBlock block;
        const std::string_view rest = line.size() > 6 ? std::string_view(line).substr(6, 250) : std::string_view();
        block.name = std::string(trimBlanks(rest));
        if (i < lines.size()) ++i; // the column header
        while (i < lines.size()) {
            const std::string& row = lines[i++];
            if (base::asciiLower(row).find("endshape") != std::string::npos) break;
            ++block.rowCount;
            // One row more than allowed is kept while rowCount goes on counting, so any block with
            // at most kMaxBlockRows rows holds all of them.
            if (block.rows.size() <= kMaxBlockRows) block.rows.push_back(parseProfileRow(row));
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

ShapeFileProfile parseShapeFileLines(std::span<const std::string> lines) {
    ShapeFileProfile profile;
    for (std::size_t k = 0; k < kShapeFileRows; ++k) {
        const std::size_t line = k + 1; // line 0 is the column header
        if (line < lines.size()) profile.rows[k] = parseProfileRow(lines[line]);
    }
    // Scans down from the last row and stops at row 1, so a positive height in row 0 alone gives
    // nCuts 0. Example: heights 0, 1, 2, 0, ... give nCuts 3.
    for (std::size_t k = kShapeFileRows; k-- > 1;) {
        if (profile.rows[k].height > 0) {
            profile.nCuts = k + 1;
            break;
        }
    }
    return profile;
}

// The row-count checks come first; past them rowCount is at most kMaxBlockRows and every row is
// stored, so the index below stays in range.
std::string blockProblem(const ShapeBlock& block) {
    if (block.rowCount == 0) return "it has no profile row";
    if (block.rowCount == 1) return "it has a single profile row and so no area";
    if (block.rowCount > kMaxBlockRows)
        return "it has " + std::to_string(block.rowCount) + " profile rows, more than " +
               std::to_string(kMaxBlockRows);
    if (!(block.rows[block.rowCount - 1].height > 0)) return "the height of its top row is not above zero";
    if (!(largestWidth(block.rows, block.rowCount) > 0)) return "none of its widths is above zero";
    return {};
}

std::string shapeFileProblem(const ShapeFileProfile& profile) {
    if (profile.nCuts == 0) return "no row after the first has a height above zero";
    // Widths are looked at over every row read, also those past nCuts, just as buildShapeFromFile
    // takes its largest width.
    if (!(largestWidth(profile.rows, kShapeFileRows) > 0)) return "none of its widths is above zero";
    return {};
}

// Example: Hw 0, 1 and Bw 2, 2 give Aw 0, 2 and Pw 2, 4 (bottom plus both walls), then 6 once the
// top is added. Cut 0's perimeter is its bottom width.
double integrateShape(model::PipeShapeType& shape) {
    const std::size_t n = std::min<std::size_t>(shape.nCuts, model::kShapeCuts);
    if (n == 0) return 0;
    shape.Aw[0] = 0;
    shape.Pw[0] = shape.Bw[0];
    for (std::size_t k = 1; k < n; ++k) {
        const double dh = shape.Hw[k] - shape.Hw[k - 1];
        const double halfDb = (shape.Bw[k] - shape.Bw[k - 1]) / 2;
        shape.Aw[k] = shape.Aw[k - 1] + dh * (shape.Bw[k] + shape.Bw[k - 1]) / 2;
        shape.Pw[k] = shape.Pw[k - 1] + 2 * std::sqrt(halfDb * halfDb + dh * dh);
    }
    // Only the last cut is closed; the Pw of the lower cuts stay open at the top.
    shape.Pw[n - 1] += shape.Bw[n - 1];
    return shape.Pw[n - 1];
}

// The name stored is the pipe's PipeShape as the pipe writes it, not the block's name, and n is
// the block's rowCount.
double BuildPipeShape(model::PipeShapeType& entry, const ShapeBlock& block, const model::PipeLayoutType& pipe) {
    entry.ShapeName = pipe.PipeShape.view();
    entry.Height = pipe.Height;
    entry.Width = pipe.Width;
    const std::size_t n = block.rowCount;
    scaleRows(entry, block.rows, n, largestWidth(block.rows, n));
    return integrateShape(entry);
}

// The caller sets Height and Width first; the cut count comes from the profile.
double buildShapeFromFile(model::PipeShapeType& entry, const ShapeFileProfile& profile) {
    scaleRows(entry, profile.rows, profile.nCuts, largestWidth(profile.rows, kShapeFileRows));
    return integrateShape(entry);
}

// ShapeNo at or above shapeCount counts as naming no table.
std::size_t firstPipeWithoutSection(std::span<const model::PipeLayoutType> pipes, std::size_t shapeCount) {
    for (std::size_t i = 0; i < pipes.size(); ++i)
        if (engine::needsCustomSection(pipes[i]) && pipes[i].ShapeNo >= shapeCount) return i;
    return pipes.size();
}

// A read failure is kept rather than thrown: blocks stay empty, each pipe that needs a shape gets
// the "cannot be read" line, and the function still returns true.
bool readPipeShapesFile(ShapeReadTarget& target) {
    const std::string path = base::joinPath(target.folder, kPipeShapesFileName);
    if (!base::fileExists(path)) return false;
    std::vector<ShapeBlock> blocks;
    std::string readFailure;
    try {
        blocks = parsePipeShapesLines(readInputLines(path));
    } catch (const base::FileError& e) {
        readFailure = e.reason();
    }

    // The first block of each name (letters folded) is the one a pipe uses.
    std::map<std::string, std::size_t> firstBlock;
    // try_emplace keeps the first index of a folded name, so later blocks of that name are never
    // used.
    for (std::size_t b = 0; b < blocks.size(); ++b) firstBlock.try_emplace(base::asciiLower(blocks[b].name), b);
    std::vector<std::string> problemOfBlock(blocks.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) problemOfBlock[b] = blockProblem(blocks[b]);

    // The share key holds the shape text as the pipe writes it, so names that differ only in
    // letter case get separate tables here, though they find the same block.
    std::map<ShareKey, std::uint32_t> entryOf;
    for (std::size_t p = 0; p < target.pipes.size(); ++p) {
        model::PipeLayoutType& pipe = target.pipes[p];
        if (!engine::needsCustomSection(pipe)) continue;
        const std::string shape = pipe.PipeShape.str();
        const auto found = firstBlock.find(base::asciiLower(shape));
        if (found == firstBlock.end()) {
            if (!readFailure.empty()) {
                rejectShape(target, p,
                            "The shape file " + cp1252Of(path) + " cannot be read (" + cp1252Of(readFailure) +
                                "). The pipe " + pipe.PipeName.str() + " of the shape " + shape +
                                " is treated as circular.");
            } else {
                rejectShape(target, p,
                            "The shape file PipeShapes.prndoes not contain the shape " + shape + ". The pipe " +
                                pipe.PipeName.str() + " is treated as circular.");
            }
            continue;
        }
        const std::string& problem = problemOfBlock[found->second];
        if (!problem.empty()) {
            rejectShape(target, p,
                        "The shape " + shape + " in the shape file " + cp1252Of(path) + " gives no valid table: " +
                            problem + ". The pipe " + pipe.PipeName.str() + " is treated as circular.");
            continue;
        }
        const bool share = shareable(pipe.Height, pipe.Width);
        if (share) {
            const auto existing = entryOf.find(shareKey(shape, pipe.Height, pipe.Width));
            if (existing != entryOf.end()) {
                pipe.ShapeNo = existing->second;
                continue;
            }
        }
        // The new table's index is the count before the append, and the pipe's own height and
        // width size it.
        const auto index = static_cast<std::uint32_t>(target.shapes.size());
        target.shapes.emplace_back();
        BuildPipeShape(target.shapes.back(), blocks[found->second], pipe);
        if (share) entryOf[shareKey(shape, pipe.Height, pipe.Width)] = index;
        pipe.ShapeNo = index;
    }
    return true;
}

// Each file is read and checked once per path, but its rejection line is written for each pipe
// that names it.
void readPerShapeFiles(ShapeReadTarget& target) {
    struct FileState {
        bool exists = false;
        std::string problem; // empty: usable
        ShapeFileProfile profile;
    };
    std::map<std::string, FileState> files; // by path, each file read once
    std::map<ShareKey, std::uint32_t> entryOf;
    std::vector<const ShapeFileProfile*> profileOfEntry;

    for (std::size_t p = 0; p < target.pipes.size(); ++p) {
        model::PipeLayoutType& pipe = target.pipes[p];
        if (!engine::needsCustomSection(pipe)) continue;
        const std::string shape = pipe.PipeShape.str();
        // The stored name holds at most 255 characters; the file sought is the one so named.
        base::ShortStr<255> stored;
        // The folded name is Windows-1252 and is turned into UTF-8 before it joins the folder.
        stored.assignUtf8(base::joinPath(target.folder, "shape_" + base::cp1252ToUtf8(base::asciiLower(shape)) + ".prn"));
        const std::string path = stored.utf8();

        auto [it, fresh] = files.try_emplace(path);
        FileState& file = it->second;
        if (fresh) {
            file.exists = base::fileExists(path);
            if (file.exists) {
                try {
                    file.profile = parseShapeFileLines(readInputLines(path));
                    file.problem = shapeFileProblem(file.profile);
                } catch (const base::FileError& e) {
                    file.problem = "it cannot be read (" + cp1252Of(e.reason()) + ")";
                }
            }
        }
        if (!file.exists) {
            rejectShape(target, p,
                        "The shape file " + stored.str() + " for the shape " + shape + " does not exist. The pipe " +
                            pipe.PipeName.str() + " is treated as circular.");
            continue;
        }
        if (!file.problem.empty()) {
            rejectShape(target, p,
                        "The shape file " + stored.str() + " gives no valid table for the shape " + shape + ": " +
                            file.problem + ". The pipe " + pipe.PipeName.str() + " is treated as circular.");
            continue;
        }
        // The share key here is the stored path, which holds the folded name, so names that differ
        // only in letter case share one table.
        const bool share = shareable(pipe.Height, pipe.Width);
        if (share) {
            const auto existing = entryOf.find(shareKey(stored.str(), pipe.Height, pipe.Width));
            if (existing != entryOf.end()) {
                pipe.ShapeNo = existing->second;
                continue;
            }
        }
        const auto index = static_cast<std::uint32_t>(target.shapes.size());
        model::PipeShapeType& entry = target.shapes.emplace_back();
        entry.ShapeFileName = stored;
        entry.Height = pipe.Height;
        entry.Width = pipe.Width;
        // These pointers go into values of the std::map, whose nodes do not move on insertion, so
        // they stay valid until the map ends with this function.
        profileOfEntry.push_back(&file.profile);
        if (share) entryOf[shareKey(stored.str(), pipe.Height, pipe.Width)] = index;
        pipe.ShapeNo = index;
    }

    // The tables are built once every pipe has its entry; entries made before
    // this pass (none, when called from readPipeShapes) are left alone.
    const std::size_t first = target.shapes.size() - profileOfEntry.size();
    for (std::size_t e = 0; e < profileOfEntry.size(); ++e)
        buildShapeFromFile(target.shapes[first + e], *profileOfEntry[e]);
}

// Tables of the common file carry ShapeName; tables of per-shape files carry only the file name.
// Example: "shape_egg.prn" gives "egg". Length 10 or less leaves no name between the affixes, so
// the whole file name is returned.
std::string customSectionName(const model::PipeShapeType& table) {
    if (!table.ShapeName.empty()) return table.ShapeName.str();
    const std::string file = base::fileNameOfPath(table.ShapeFileName.utf8());
    const std::string cp = base::utf8ToCp1252(file);
    const std::string lower = base::asciiLower(cp);
    if (lower.size() > 10 && lower.starts_with("shape_") && lower.ends_with(".prn")) return cp.substr(6, cp.size() - 10);
    return cp;
}

// Linear search; the first match wins. Sediment tables and tables engine::usableTable rejects are
// skipped, and the sizes must be exactly equal.
std::optional<std::uint32_t> customSectionTable(std::string_view shape, double height, double width,
                                                std::span<const model::PipeShapeType> tables) {
    const std::string wanted = base::asciiLower(shape);
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const model::PipeShapeType& t = tables[k];
        if (!t.SedimentShape && base::asciiLower(customSectionName(t)) == wanted && t.Height == height &&
            t.Width == width && engine::usableTable(t))
            return static_cast<std::uint32_t>(k);
    }
    return std::nullopt;
}

void readPipeShapes(ShapeReadTarget& target) {
    target.shapes.clear();
    readPipeShapesFile(target);
    // The per-shape files are also tried when the common file exists but produced no table.
    if (target.shapes.empty()) readPerShapeFiles(target);
    for (model::PipeShapeType& shape : target.shapes) shape.SedimentShape = false;
}

namespace {

// PipeCheckCodes is grown to the pipe count and never shrunk, so a check code can be set for each
// pipe.
ShapeReadTarget globalTarget() {
    if (model::PipeCheckCodes.size() < model::PipeLayout.size()) model::PipeCheckCodes.resize(model::PipeLayout.size());
    return ShapeReadTarget{model::PipeLayout, model::PipeCheckCodes, model::PipeShapes,
                           base::folderOfPath(model::ProjectSetupRecord.NetworkFileName.utf8()), model::networkProblems()};
}

} // namespace

// nShapes is set from the table count even when no shape file exists.
void ReadPipeShapes() {
    ShapeReadTarget target = globalTarget();
    readPipeShapes(target);
    model::ProjectSetupRecord.nShapes = static_cast<std::uint32_t>(model::PipeShapes.size());
}

// The tables are not cleared first, so the common file's tables are appended to those already
// held; nShapes changes only when the file exists.
void ReadPipeShapesFile() {
    ShapeReadTarget target = globalTarget();
    if (readPipeShapesFile(target))
        model::ProjectSetupRecord.nShapes = static_cast<std::uint32_t>(model::PipeShapes.size());
}

} // namespace corvane::project
