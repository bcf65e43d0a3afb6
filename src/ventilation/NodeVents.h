#pragma once
// The vents of the nodes (air boundary conditions of the Brisko model): the
// generation from the air boundary defaults and the hydraulics of the last
// run, the dry roughness of the pipes from their materials, the hand edits of
// one node or pipe, and the node vent data file ("_GasNodeData.prn").
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::ventilation {

// A cell of a window grid or a line of a file that cannot be taken; nothing
// has been changed when it is thrown.
class VentInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The number in a cell of a window grid, read with the separator `sep`;
// throws VentInputError naming the cell and `where`: "is out of range" for
// a number beyond a double's range (1e400), "is not a valid number" else.
double ventCellNumber(const std::string& cell, char sep, const std::string& where);

// The nodes and pipes the project counts that the tables hold.
std::size_t ventNodeCount();
std::size_t ventPipeCount();

// The text a node grid shows for a vent type; empty for codes without one (7 and others).
std::string ventTypeText(std::uint8_t code);

// The nine air boundary defaults in the order of the defaults grid, rows 1-9
// (row 7 the loss coefficient, row 8 the elevation offset).
std::array<double, 9> airBoundaryDefaultsInGridOrder();
inline constexpr std::array<int, 9> kAirBoundaryDecimals = {6, 6, 4, 6, 4, 6, 3, 3, 2};
extern const std::array<const char*, 9> kAirBoundaryCaptions;

// One row of the material grid: ID, name, kSand as shown.
struct MaterialRow {
    std::string id, name, kSand;
};
// The materials the network uses (MaterialInNet), in table order, kSand in the
// general number format with `sep`.
std::vector<MaterialRow> materialRows(char sep);

// What "Generate new boundary conditions" reads of the window.
struct VentGenerationInput {
    std::array<std::string, 9> defaults;   // column 1 of rows 1-9
    int inflowMode = 0, upGravityMode = 1; // the two radio groups
    std::vector<MaterialRow> materials;    // the material grid
    char sep = '.';
};
// The window's input as it stands in memory (the grid as SetDefaultGrid fills it).
VentGenerationInput currentVentGenerationInput(char sep);

// Generates the vent of every node from ParSetRecord's defaults and the first
// step of the last run (the ten rules), in memory only.
void generateNodeVents();
// k_dry of every pipe := kSand of the first material whose ID equals its
// PipeMaterial, ignoring case; a pipe with no such material keeps its k_dry.
void assignPipeRoughness();

// GenGasBoCoBitBtnClick without the window: every cell is checked first (a bad
// cell throws VentInputError naming it, nothing changed); then the defaults go
// into ParSetRecord, the vents are generated, the materials take their kSand,
// the pipes their k_dry, and the parameter file and the ".pma" file are
// rewritten together under the project's lock. Throws base::FileError when a
// file cannot be written or is refused; memory is then as it was before.
void generateBoundaryConditions(const VentGenerationInput& in);

// The node grid of one node: cells (0,0), (0,1) and column 1 of rows 2-6.
struct NodeGridValues {
    std::string title, typeText;
    std::array<std::string, 5> values; // ZventMin, Zvent, Avent, Cdvent, Patm
};
NodeGridValues nodeGridValues(std::size_t node, char sep);
// "Save node data": the five cells into node `node` (checked first), EditedNode
// set and VentType 6. Refused (VentInputError) when `node` is no valid node.
void storeNodeVent(std::int64_t node, const std::array<std::string, 5>& cells, char sep);
// "Save pipe data": k_dry of `pipe` from the cell.
void storePipeRoughness(std::int64_t pipe, const std::string& cell, char sep);

// ---- The node vent data file ------------------------------------------------------------
inline constexpr const char* kNodeVentFileSuffix = "_GasNodeData.prn";
// The whole file of the node table (UTF-8, CR LF, numbers with `sep`).
std::string nodeVentFileText(char sep);
// Written under the open project's lock; never over one of the project's own
// files (project::checkNotOwnFile: std::runtime_error with the refusal).
void writeNodeVentFile(const std::string& path, char sep);
// Reads the file (UTF-8 or Windows-1252) and applies it. Every line is checked
// first: a bad line throws VentInputError naming file, line and field, and no
// node changes. A line naming no node is skipped. Returns the nodes set.
std::size_t loadNodeVentFile(const std::string& path);
std::size_t applyNodeVentText(std::string_view text, const std::string& fileName);

} // namespace corvane::ventilation
