#pragma once
// The reader of the user's link (pipe) file: one row per pipe with its name,
// node names, kind, material, cross-section, roughness, slope, length, end
// inverts and end coordinates, and optional columns for chamber data,
// alkalinity, a sulfide rate constant, drop structures and pipe age. It fills
// PipeLayout, converting every value to the program's units and marking with
// the "Loaded" flags which values the file gave; missing values are left to the
// network check.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/InputText.h"

namespace corvane::project {

// True after a reading that found a mandatory column missing (or a heading it
// cannot hold); then no pipe has been read.
extern bool& LinkFileFailed; // member of ProjectState

// Reads the file named by ProjectSetupRecord.NetworkFileName into PipeLayout.
// File-level messages (a missing column, no units row, an unrecognised unit)
// go to `sink`; invalid rows to NetworkProblemLog. On return nPipes and
// ConvertedPipeCount hold the number of pipes read. An error of the file system
// propagates as base::FileError.
void ReadLinkFile(base::MessageSink& sink);

// The keyword groups of the link file's header, in the order of the table.
enum class LinkColumn : std::size_t {
    Asset,
    UpNode,
    DwNode,
    LinkType,
    Material,
    Shape,
    Diameter,
    Width,
    Height,
    Roughness,
    EqRough,
    Slope,
    Length,
    LinkInvert,
    LinkDiameter,
    UpInvert,
    DwInvert,
    UpMhInvert,
    DwMhInvert,
    UpX,
    UpY,
    DwX,
    DwY,
    SulfideRate,
    Alkalinity,
    ChamberDepth,
    ChamberKLa,
    Drop,
    Age,
    Count
};
inline constexpr std::size_t kLinkColumnCount = static_cast<std::size_t>(LinkColumn::Count);

// The column positions (1-based, 0 absent) of the keyword groups for a header
// line, as the reader finds them.
struct LinkColumnPositions {
    std::size_t pos[kLinkColumnCount] = {};
    std::size_t operator[](LinkColumn c) const { return pos[static_cast<std::size_t>(c)]; }
};
LinkColumnPositions findLinkColumns(std::span<const std::string> lowerHeaderCells);

// The message of the first mandatory group missing from `columns`, or an empty
// string when all are there.
std::string missingLinkColumnMessage(const LinkColumnPositions& columns);

// The pipe kind of a link-type cell: the last of the kind words found in the
// lower-cased cell, "G" when none is.
std::string linkTypeCode(std::string_view typeCell);

// The drop structure of a drop cell: the last of "fall" 0, "plunge" 1,
// "vortex" 2, "helix" 3 found in the lower-cased cell, 0 when none is.
std::uint8_t dropConfigType(std::string_view dropCell);

// The stored shape: "circular" becomes "circ", "rectangular" "rect" (compared
// lower-cased as a whole); any other text is kept as written.
std::string linkShape(std::string_view shapeCell);

// The sand roughness (m) of a roughness number in the unit of `code`: 0 sand
// roughness in m, 1 in mm, 2 Manning M, 3 Manning n. Returns `current` for a
// Manning value that is not above 0 and for an unknown code. `typed` is the
// cell `v` was read from.
double roughnessFromCode(std::string_view typed, double v, int code, double current);

// Makes the names of PipeLayout[0 .. nPipes) unique without regard to letter
// case: the pipes after the first of a group of equal names get "(2)", "(3)"
// ... in index order and the first "(1)". A name is shortened before its
// suffix so that it keeps 50 characters, and a number already taken by another
// name is skipped, so the result is always unique.
void makePipeNamesUnique();

// `name` followed by "(n)", shortened before the suffix to fit 50 characters.
std::string suffixedName(std::string_view name, long long n);

} // namespace corvane::project
