#pragma once
// The pipe-building tools of the layout-editing window, without their
// windows: the connecting pipe of a join, the reversal of a pipe, the save of
// the edit-a-pipe window, the new pipe between two nodes and the smoothing of
// a stretch of the flow path. Every operation either does its whole change or
// changes nothing and returns the message that says why.
//
// The windows show pipe values in grid cells; the operations take the cells'
// texts (PipeCells) so that a window and cvtool read them the same way: fixed
// notation, the locale's decimal separator, a text that is no number stops the
// operation with the conversion message naming the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editing/NetworkEdits.h"

namespace corvane::editing {

// ---- Kinds, materials, records ---------------------------------------------------------
struct PipeKind {
    std::string_view code;     // PipeType
    std::string_view longName; // PipeTypeLong
};
// The kind of a choice item: 0 "G"/"Gravity", 1 "P"/"Force main", 2 "C"/"Chamber".
PipeKind kindOfItem(int item);
// The item of a kind code, -1 for any other code ("T" included).
int itemOfKind(std::string_view code);
// The kind of the pipe joining an upstream pipe of kind `up` to a downstream
// pipe of kind `dw`: force main when both are force mains or one is a force
// main and the other a chamber, chamber when both are chambers, else gravity.
PipeKind joinKind(std::string_view up, std::string_view dw);
// Whether a material is one of the concrete codes (letter case ignored).
bool corrodibleMaterial(std::string_view material);
// A record with the start values of a pipe of the table: share 1, one pipe
// sharing the division, Age 1.0, every "none" index -1, every flag cleared.
model::PipeLayoutType clearedPipe();
// Sets the kind, both codes, from a choice item (0..2); other items leave it.
void setKindItem(model::PipeLayoutType& pipe, int item);

// ---- Grid cells ------------------------------------------------------------------------
// A number as the editing grids show it: fixed, `decimals` decimals, at most
// 12 significant digits, the locale's separator, halves to even.
std::string gridNumber(double x, int decimals);
// The conversion's message for a cell text that is no number.
std::string notANumberMessage(std::string_view text);

// The cells of the middle grid that the tools read back, in their reading order.
struct PipeCells {
    std::string upZ, dwZ, length, slope, shape, width, height, material, kWet;
    std::string eqAlk; // the join's column only
};
// The cells as the edit-a-pipe and connect-nodes grids show `pipe`
// (elevations 3 decimals, length 2, slope 6, width and height 3, roughness 5).
PipeCells editCellsOf(const model::PipeLayoutType& pipe);
// Sets one cell by its field name (upz, dwz, length, slope, shape, width,
// height, material, k, eqalk; case ignored); false for an unknown name.
bool setCell(PipeCells& cells, std::string_view field, const std::string& value);

// ---- Joining two pipes ----------------------------------------------------------------
// Builds the connecting pipe of JoinUpstreamPipe-like `up` and `dw` for
// JoinMode `mode` (0 downstream node to upstream node, 1 downstream node to
// downstream node) into `out`, from a cleared record. Refused when a pipe is
// missing, one pipe is chosen as both, the two chosen nodes coincide in plan,
// or the connecting pipe would close a loop (LoopCheck.h).
std::optional<std::string> buildJoinPipe(std::int32_t up, std::int32_t dw, std::uint8_t mode,
                                         model::PipeLayoutType& out);
// Column 4 of the join grid for `pipe` (elevations 3 decimals, length 1,
// width and height 3, roughness 4, alkalinity 3).
PipeCells joinCellsOf(const model::PipeLayoutType& pipe);
// Reads `cells` into `built`, sets the kind from `kindItem`, the flags, and
// appends it as the connect button does; EditBuffer keeps the pipe built.
// The cells typed over those shown (joinCellsOf) follow the rules of typed
// values (below); their problem lines go to `notes`.
std::optional<std::string> connectJoinedPipe(model::PipeLayoutType built, const PipeCells& cells, int kindItem,
                                             std::vector<std::string>* notes = nullptr);
// The whole join with the cells as shown: the kind item -1 keeps the built kind.
std::optional<std::string> JoinPipes(std::int32_t up, std::int32_t dw, std::uint8_t mode, int kindItem = -1,
                                     std::vector<std::string>* notes = nullptr);

// ---- Reversing a pipe -----------------------------------------------------------------
// Swaps the ends of pipe p, recomputes the slope and renames a pipe named
// after its two nodes. Refused for a pipe of length 0 and for a pipe whose
// reversal would close a loop.
std::optional<std::string> SwapUpDwNodes(std::int32_t p);

// ---- Editing one pipe -----------------------------------------------------------------
struct NeighbourLists {
    std::vector<std::int32_t> up; // UpListPipes: pipes ending at the upstream node, index order
    std::vector<std::int32_t> dw; // DwListPipes: pipes starting at the downstream node
    std::int32_t upRow = -1;      // the preselected rows: the widest pipe, the first among
    std::int32_t dwRow = -1;      // equals, row 0 when no listed pipe is wider than 0
};
// The neighbours of pipe p by node identity numbers.
NeighbourLists MakeListOfPipes(std::int32_t p);
// The row texts of the upstream list: the name, a blank and the row number.
std::string upListRowText(std::int32_t pipe, std::size_t row);
// Typed values. The save of the edit window, the join and the new pipe
// between two nodes apply to the cells the user typed (those that differ from
// the cells the window showed), and to no other, the rules that the network
// conversion applies to those values in the pipe's export, so that a network
// edited, saved and run gives what its export converted gives:
// - the link reader's and the network check's (project::checkTypedPipe): a
//   shape shortened or defaulted, the material's corrodibility, a length not
//   above 0 from the pipe's ends, sizes not above 0 from the others, the
//   neighbours or 1 m, a roughness not above 0 or below 0.1 mm the default
//   and one above the maximum the maximum; their problem lines go to `notes`;
// - refused, naming the pipe, the text and what is allowed, as the entry of
//   such a value is refused elsewhere or as the conversion refuses it: an
//   invert outside the band of plausible levels (model/ValueRanges.h), a
//   length the run cannot divide into profile cells, a trapezoid whose
//   bottom width is negative, and a shape, kind or size for which a gravity
//   pipe would need a custom section that the project does not hold (the
//   refusal names the sections it holds). Any other width, height or length
//   is taken as the link reader takes it.
// A value the user did not type is never refused.

// Saves `cells` into pipe p: the kind from `kindItem` (-1 keeps it), the
// values read in the grid's order, the rules of typed values, the flags of
// every field whose value differs after rounding at its decimals, the
// full-flow capacity of the kind stored (a gravity pipe's computed, none for
// a force main or a chamber), the sediment table of a pipe with a bed whose
// section changed (project::rebuildEditedSedimentTable, its line to
// `notes`), then the re-gridding. A cell that is no number, or a typed value
// refused, stores nothing.
std::optional<std::string> SavePipeEdit(std::int32_t p, const PipeCells& cells, int kindItem,
                                        std::vector<std::string>* notes = nullptr);
// What "Save changes" says after it stored pipe `name`: that the network in
// memory holds the changes (and how they are kept), or that nothing changed.
std::string pipeSavedMessage(const std::string& name, bool changed);
// The recalculation buttons: each reads its three cells and writes one. An
// invert read or computed outside the band of plausible levels is refused
// and no cell changes.
std::optional<std::string> recalcSlope(PipeCells& cells);
std::optional<std::string> recalcUpZ(PipeCells& cells);
std::optional<std::string> recalcDwZ(PipeCells& cells);

// The copy buttons of the edit window: one value of a neighbour pipe into
// the pipe being edited (`buffer`). The elevation copies recompute the slope
// from the buffer's values and are refused for a length of 0; a neighbour
// that is no pipe (an empty list) copies nothing.
enum class NeighbourCopy {
    UpZFromUpstream,    // UpZ := DwZ of the upstream neighbour
    DwZFromDownstream,  // DwZ := UpZ of the downstream neighbour
    Material,           // PipeMaterial
    Shape,              // PipeShape
    Size,               // Width, Height and Di
};
std::optional<std::string> copyFromNeighbour(model::PipeLayoutType& buffer, std::int32_t neighbour, NeighbourCopy what);
// "Add 0.5 m to dwstr invert": the downstream neighbour's upstream invert as
// its cell shows it, plus 0.5 m, into `dwZ` with 3 decimals.
std::optional<std::string> addHalfMetre(const std::string& neighbourUpZ, std::string& dwZ);

// ---- Connecting two nodes -------------------------------------------------------------
// The pipes at a node by name (letter case A-Z ignored): for the upstream
// node the pipes ending there first, then those starting there; for the
// downstream node the other way round.
std::vector<std::int32_t> MakeUpListOfPipes(std::int32_t node);
std::vector<std::int32_t> MakeDwListOfPipes(std::int32_t node);
// The new pipe from node `upNode` to node `dwNode`, its section and kind from
// `sectionFrom` (a pipe index, -1 for the defaults "CIRC", 1 m, "Plastic",
// DefaultRoughness as the network check applies it, "G"). Refused for one node taken twice, a missing node,
// two nodes at one point, or a pipe that would close a loop.
std::optional<std::string> PopulateNewPipe(std::int32_t upNode, std::int32_t dwNode, std::int32_t sectionFrom,
                                           model::PipeLayoutType& out);
// Appends the new pipe with `cells` read over the built values (the cells
// typed over those of editCellsOf of the built pipe follow the rules of typed
// values) and the kind of `kindItem`, all sixteen flags set; a downstream node
// without pipes and with invert 0 takes the pipe's downstream invert. Refused
// when a pipe with this name and these ends exists already; a name taken by
// another pipe is made unique.
std::optional<std::string> CreateNewPipe(std::int32_t upNode, std::int32_t dwNode, const PipeCells& cells,
                                         int kindItem, std::vector<std::string>* notes = nullptr);
// The section source the connect window uses: row 0 of the upstream node's
// list, else row 0 of the downstream node's list, else -1.
std::int32_t connectSectionSource(std::int32_t upNode, std::int32_t dwNode);

// ---- Smoothing ------------------------------------------------------------------------
inline constexpr const char* kMissingSmoothPickMessage =
    "Select and upstream and downstream pipe for smooting before pressing this button";
inline constexpr const char* kNoSmoothLengthMessage = "There is no pipe length between the two selected pipes";
// Puts every pipe of `path` strictly between positions a and b on the line
// from the downstream invert of path[a] to the upstream invert of path[b].
std::optional<std::string> SmoothPipes(const std::vector<std::int32_t>& path, std::int32_t a, std::int32_t b);

} // namespace corvane::editing
