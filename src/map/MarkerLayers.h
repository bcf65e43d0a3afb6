#pragma once
// The marker layers of the network map and its sewer-air display, computed
// from the model arrays without a window: each function returns the arrows or
// points of one layer (with label and colour) and the window only draws them.
// Flows and node pipe lists are those of time step 0 unless a step is given;
// pipes are those the map knows (mapPipeCount), nodes those of NodeFixed; a
// result array without an entry for a pipe or node counts as zero.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map/MapState.h"
#include "model/Records.h"

namespace corvane::map {

// One item of a layer: an arrow from (x0, y0) to (x1, y1), or a point at
// (x0, y0) (then x1, y1 repeat it). `tag` is the pipe or node the item stands
// for, -1 for none; picks read it in place of the label.
struct MarkItem {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label; // UTF-8
    Rgb colour = 0;
    std::int32_t tag = -1;
    friend bool operator==(const MarkItem&, const MarkItem&) = default;
};

// Layer colours that are not settings.
inline constexpr Rgb kFlowDivisionColour = rgb(255, 69, 0);
inline constexpr Rgb kParallelColour = rgb(255, 0, 127);
inline constexpr Rgb kCounterCurrentColour = rgb(204, 102, 0);
inline constexpr Rgb kMidpointColour = rgb(240, 255, 255);
inline constexpr Rgb kModifiedColour = rgb(255, 128, 0);
inline constexpr Rgb kCalloutDefaultColour = rgb(192, 192, 192);
inline constexpr Rgb kAboveColour = rgb(0, 0, 205);
inline constexpr Rgb kEqualColour = rgb(220, 220, 220);
inline constexpr Rgb kBelowColour = rgb(240, 128, 128);

// The colours of the layers the user chooses, with their start values.
struct LayerColours {
    Rgb HydJumpColour = rgb(0, 255, 255);
    Rgb PumpStationColour = rgb(0, 0, 255);
    Rgb FMdischargeColour = rgb(255, 215, 0);
    Rgb LoadedNodesWaterColour = rgb(128, 0, 0);
    Rgb LoadedNodesColour = rgb(0, 0, 255);
};

// A callout's colour: its bytes when UseRGB is set, else silver.
Rgb calloutColour(const std::array<std::uint8_t, 3>& bytes, bool useRgb);

// ---- Pipes ------------------------------------------------------------------------------

// An arrow from the pipe's upstream to its downstream end, tagged with the pipe.
MarkItem pipeArrow(std::size_t pipe, std::string label, Rgb colour);

// Flowing branches of divided flows: IsDivider, Qw > 0 and FlowQdivider <=
// (1/n) x 1.001; `divisions` is the number of distinct upstream node names
// (without regard to case) among them.
struct FlowDivisions {
    std::vector<MarkItem> arrows;
    std::size_t divisions = 0;
};
FlowDivisions flowDivisions(int n);

// Downstream ends of end pipes with Qw >= 0 (or > 0 `withFlow`), labelled
// name, " ", Qw x 1000 with 2 decimals and " L/s".
std::vector<MarkItem> dischargePoints(bool withFlow, Rgb colour, char sep);

// Pipes with a drop (HDownDrop > h) and pipes with an upward step (|HUpStep| >
// h): an arrow each, and its height as a text point at the downstream end.
struct DropMarks {
    std::vector<MarkItem> arrows;
    std::vector<MarkItem> texts;
};
DropMarks dropsAndSteps(bool drops, bool steps, double h, Rgb colour, char sep);

// Pairs i < j of pipes with the same end nodes (`counterCurrent` false) or
// swapped end nodes (true), in pair order (by i, then j).
std::vector<std::pair<std::uint32_t, std::uint32_t>> pipePairs(bool counterCurrent);
// The arrows of those pairs (one per pair, at pipe i) and, for counter-current
// pairs, the midpoints of pipe i labelled " ".
struct PairMarks {
    std::vector<MarkItem> arrows;
    std::vector<MarkItem> midpoints;
};
PairMarks pairMarks(bool counterCurrent);

// The fourteen boxes of "Select modified pipes to show", in their order:
// ModDi, ModWidth, ModHeight, ModSlope, ModShape, ModMaterial, ModRoughness,
// ModUpZ, ModUpX, ModUpY, ModDwZ, ModDwX, ModDwY, ModEdited.
inline constexpr std::size_t kModBoxes = 14;
std::array<bool, kModBoxes> modifiedFlags(const model::PipeLayoutType& pipe);
// Pipes with a flag whose box is ticked, labelled with the pipe index.
std::vector<MarkItem> modifiedPipes(const std::array<bool, kModBoxes>& boxes);

// ---- Nodes ------------------------------------------------------------------------------

// Nodes a force main leaves where no pipe enters or one entering pipe is no
// force main (pump stations); nodes a force main enters where one leaving pipe
// is no force main (discharges). Labelled with the node's name.
std::vector<MarkItem> pumpStations(Rgb colour);
std::vector<MarkItem> forceMainDischarges(Rgb colour);

// Nodes holding water (Vwat > 0, `water`) or with an invert from the node file.
std::vector<MarkItem> loadedNodes(bool water, Rgb colour);

// Hydraulic jumps: (pipe, x, y) rows, labelled with the pipe index.
std::vector<MarkItem> hydraulicJumps(const std::vector<std::array<double, 3>>& jumps, Rgb colour, char sep);

// Dosing points at the start of their pipe, labelled with the chemicals dosed
// in the first step (or " " without `showType`).
std::vector<MarkItem> dosingPoints(bool showType);

// ---- Callouts ---------------------------------------------------------------------------

// The (x,y) callouts: the first `count` entries of `list` (the loader's spare
// entry after them gives nothing); entries at exactly the same point give one
// point, at the first, labelled with their labels in list order joined by
// "; " (" " without `labels`); entries farther than `maxDistance` outside
// `extent` are left out.
std::vector<MarkItem> xyCalloutPoints(const std::vector<model::XYcalloutsType>& list, std::size_t count,
                                      bool labels, const MapExtentType& extent, double maxDistance);

// The node callouts of the project's file, which must hold exactly `count`
// records; a callout whose node is outside the node table is left out.
// Nothing and `error` set when the file cannot be read or has another size.
std::vector<MarkItem> nodeCallouts(const std::string& path, std::size_t count, std::string& error);

// The Henry constants of the water temperature and the working Rea_b.
struct GasEquilibrium {
    double beta = 1;
    double henryH2S = 0, henryMM = 0, henryCH4 = 0; // atm per mole fraction
};
// Henry constants at `temperature` (degrees C), as the run sets them.
GasEquilibrium gasEquilibriumAt(double temperature, double beta);
// The gas-equilibrium callouts of the first `count` entries of GasEqCallouts.
std::vector<MarkItem> gasEqCallouts(std::size_t count, const GasEquilibrium& eq, char sep);

// ---- Sewer air ---------------------------------------------------------------------------

// The scroll display of item 1 (node pressures), 2 (air flow) or 3 (air
// velocity in gravity pipes) at scroll position `position`; `caption` is the
// text of BKvalueLabel (empty for item 0, which marks nothing).
struct ScrollMarks {
    std::vector<MarkItem> items; // points (item 1) or arrows
    std::string caption;
};
ScrollMarks scrollDisplay(int item, int position, double range, bool below, bool withFlowOnly, double atmospheric,
                          char sep);

// The air and gases released by the nodes inside a circle (or all nodes).
struct OffGasSums {
    double air = 0, h2s = 0, mm = 0, ch4 = 0, tracer = 0;
};
OffGasSums accumulatedOffGas(std::int32_t step, double cx, double cy, double radius, bool wholeNetwork,
                             double temperature, double tracerMolarWeight);
// The captions of Label7, Label8, Label14, Label18 and Label16.
std::array<std::string, 5> offGasCaptions(const OffGasSums& sums, char sep);

// Toggles node `node` as a break node: off restores VentType from VentTypeOld;
// on sets Avent (the fixed headspace area, or the factor times the air
// cross-section of the pipes leaving the node, `proportional`) and VentType 10.
// False, and nothing changed, for a node outside the node table.
bool toggleBreakNode(std::int32_t node, bool proportional);

} // namespace corvane::map
