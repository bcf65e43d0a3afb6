#pragma once
// Custom cross-sections. A gravity pipe whose shape is none of "circ", "rect"
// and "trapez" names a profile of widths over heights in a text file beside the
// link file: either one block of the common file "PipeShapes.prn" or, when that
// file does not exist, a file of its own, "shape_" + lower-cased name + ".prn".
// Each profile is scaled to the height and width of the pipes that use it and
// integrated level by level into a PipeShapeType table (area and wetted
// perimeter per cut); pipes that share a shape, a height and a width share one
// table.
//
// A shape that cannot be found, or whose profile gives no valid table (no row,
// a single row, more rows than a table holds, a top at height 0, or no width
// above 0), is not used: the pipe becomes circular, its check code 14 is set
// and one problem line names the shape, the file and the pipe.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/FixedLists.h"
#include "model/Globals.h"
#include "model/PipeRecords.h"
#include "model/TableRecords.h"

namespace corvane::project {

inline constexpr std::string_view kPipeShapesFileName = "PipeShapes.prn";
// Profile rows a block of "PipeShapes.prn" may hold.
inline constexpr std::size_t kMaxBlockRows = 100;
// Rows read from a per-shape file after its header line.
inline constexpr std::size_t kShapeFileRows = model::kShapeCuts;
// The check code that marks a pipe whose custom shape was not usable.
inline constexpr std::size_t kShapeCheckCode = 14;

// The number the text begins with: optional blanks, an optional sign, digits
// with at most one decimal point, an optional exponent; anything after it is
// ignored. Text that does not begin with a number, or a number out of the range
// of a double, reads as 0.
double leadingNumber(std::string_view text);

// One profile row: the height before the first TAB, the width after it, after
// every "," has become "." (a row without a TAB is all height, width 0).
struct ProfileRow {
    double height = 0;
    double width = 0;
};
ProfileRow parseProfileRow(std::string_view line);

// One block of "PipeShapes.prn" as read: its name and its raw rows. `rowCount`
// counts every row of the block, also those beyond the ones kept.
struct ShapeBlock {
    std::string name;          // Windows-1252, blanks around it removed
    std::vector<ProfileRow> rows; // at most kMaxBlockRows + 1 kept
    std::size_t rowCount = 0;
};

// The blocks of "PipeShapes.prn", given as its lines (Windows-1252). A line
// whose lower-cased text contains "shape=" opens a block named by the text from
// its 7th character on; the next line is a column header; rows follow up to the
// first line containing "endshape". Lines outside blocks are ignored.
std::vector<ShapeBlock> parsePipeShapesLines(std::span<const std::string> lines);

// A per-shape file as read: 101 rows after the header (missing lines are 0/0),
// and the number of valid cuts: the position of the last row after the first
// whose height is above 0, plus one; 0 when there is none.
struct ShapeFileProfile {
    std::array<ProfileRow, kShapeFileRows> rows{};
    std::size_t nCuts = 0;
};
ShapeFileProfile parseShapeFileLines(std::span<const std::string> lines);

// Why a block cannot give a table; empty when it can.
std::string blockProblem(const ShapeBlock& block);
// Why a per-shape file cannot give a table; empty when it can.
std::string shapeFileProblem(const ShapeFileProfile& profile);

// Integrates cuts 0 .. nCuts - 1 of `shape` from its Hw and Bw: the area by
// trapezoids, the perimeter over both walls (each level's width split evenly
// between them), then closes the top by adding the last width to the last
// perimeter. Returns the full perimeter.
double integrateShape(model::PipeShapeType& shape);

// Builds the table `entry` from `block` for `pipe`: name, the pipe's height and
// width, the rows scaled (heights by the top row's, widths by the largest width)
// and integrated. Returns the section's full perimeter. The block must be valid
// (blockProblem empty).
double BuildPipeShape(model::PipeShapeType& entry, const ShapeBlock& block, const model::PipeLayoutType& pipe);

// Builds a table from a per-shape file's profile for the height and width
// already stored in `entry`.
double buildShapeFromFile(model::PipeShapeType& entry, const ShapeFileProfile& profile);

// The first of `pipes` that needs a custom section (engine::needsCustomSection)
// but names none of the `shapeCount` tables; pipes.size() when there is none.
// The network conversion refuses a network with such a pipe, and the network
// loader a pipe file with one, so that what converts also loads and runs.
std::size_t firstPipeWithoutSection(std::span<const model::PipeLayoutType> pipes, std::size_t shapeCount);

// The custom section a table of `tables` holds: the shape's name as the pipes
// write it (a table of the common file) or as its file names it (a table of a
// per-shape file: the name lower-cased, between "shape_" and ".prn").
std::string customSectionName(const model::PipeShapeType& table);
// The table a gravity pipe of shape `shape`, `height` and `width` shares (the
// name compared without regard to letter case, the sizes equal), as the
// conversion gives pipes of one shape and size one table; nothing when the
// project holds none.
std::optional<std::uint32_t> customSectionTable(std::string_view shape, double height, double width,
                                                std::span<const model::PipeShapeType> tables);

// What the readers work on. `folder` is the folder of the link file (UTF-8; a
// trailing separator may be given); `checkCodes` has one row per pipe.
struct ShapeReadTarget {
    std::span<model::PipeLayoutType> pipes;
    std::span<model::PipeCheckCodesRow> checkCodes;
    std::vector<model::PipeShapeType>& shapes;
    std::string folder;
    model::MessageList problems;
};

// The common-file layout: returns false (and changes nothing) when
// "PipeShapes.prn" does not exist in the folder.
bool readPipeShapesFile(ShapeReadTarget& target);
// The per-shape-file layout.
void readPerShapeFiles(ShapeReadTarget& target);
// Empties the tables, reads the common file and, when that gave no table, the
// per-shape files; every table's SedimentShape is false.
void readPipeShapes(ShapeReadTarget& target);

// The routines on the global model: PipeLayout, PipeCheckCodes, PipeShapes,
// NetworkProblemLog, and NetworkFileName and nShapes of the project record.
void ReadPipeShapes();
void ReadPipeShapesFile();

} // namespace corvane::project
