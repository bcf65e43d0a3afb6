#pragma once
// What the network map draws, computed from the model arrays without a window:
// which pipes and nodes go into each layer of the map refresh, the labels they
// carry, the off-gas bubbles, the nodes with inflow and the highlighted node,
// the time step shown, and the fit of the map to the chart's aspect ratio.
//
// Every function makes one pass over the pipes (the backwater and full-flow
// layers over their time steps too) or over the nodes. Pipes are those of
// PipeLayout up to the project's pipe count, nodes those of NodeFixed; a
// result array that holds no entry for a pipe, node or step counts as zero.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/MapState.h"

namespace corvane::map {

// The pipes the map knows: min(ProjectSetupRecord.nPipes, PipeLayout.size()).
std::size_t mapPipeCount();
// The nodes the map knows: min(ProjectSetupRecord.nNodes, NodeFixed.size()).
std::size_t mapNodeCount();

// The number in a field of the map's pages: blanks around it allowed, the
// decimal separator `sep`; nothing when the text is no finite number.
std::optional<double> readFieldNumber(const std::string& text, char sep);

// ---- Time step ------------------------------------------------------------------

// The time step a time control shows: its value plus IniHours with flow
// variation, else 0; kept within 0 .. nSteps - 1, since the result arrays hold
// no computed step beyond.
std::int32_t mapTimeStep(int spinValue, int iniHours, bool flowVariation, std::uint32_t nSteps);
// The largest value of the time controls: the one that shows the last step,
// nSteps - 1 - IniHours, never below 0.
int timeControlMaximum(std::uint32_t nSteps, int iniHours);
// The caption beside a time control: the time of day of the step its value
// shows (the first IniHours steps being left out of the views), from the flow
// file's first time and its step length in hours: "hour 12:00", "hour 07:30",
// "hour 30:15" (a series longer than a day counts on).
// "step 12" when the step length is unknown (not above 0).
std::string mapTimeStepCaption(int spinValue, int iniHours, bool flowVariation, std::uint32_t nSteps,
                               double firstTimeHours, double stepHours);

// ---- Pipe layers ----------------------------------------------------------------

// The pipes of one kind ('G' gravity, 'P' force main, 'C' chamber), in index order.
std::vector<std::uint32_t> pipesOfKind(char kind);

// One arrow of the special-structure layer: a chamber pipe in the series
// colour, or a pipe whose long kind is exactly "treatment" in teal.
struct ChamberArrow {
    std::uint32_t pipe;
    bool treatment;
};
// Every 'C' pipe and every "treatment" pipe, in index order; a 'C' pipe whose
// long kind is "treatment" gives its chamber arrow first, then its teal one.
std::vector<ChamberArrow> chamberArrows();
inline constexpr Rgb kTreatmentColour = rgb(0, 128, 128);

// A label at a pipe's midpoint.
struct PipeLabel {
    std::uint32_t pipe;
    double x, y;
    std::string text; // UTF-8
};
// Every pipe's name.
std::vector<PipeLabel> pipeNameLabels();
// Every pipe with a water flow above 0 in step `step` (0 in a steady project,
// the step of the time control in a flow variation): Qw x 1000 with
// `decimals` decimals (F(15, decimals)) and " L/s".
std::vector<PipeLabel> pipeFlowLabels(int decimals, char sep, std::int32_t step = 0);

// The condition layers.
std::vector<std::uint32_t> backwaterPipes();     // HasSignificantBW in a step 0 .. nSteps - 1
std::vector<std::uint32_t> negativeSlopePipes(); // Slope < 0, force mains excluded
std::vector<std::uint32_t> fullFlowPipes();      // IsFlowingFull in a step 0 .. nSteps - 1
std::vector<std::uint32_t> sedimentPipes(double depthMetres); // SedimentDepth > depth, every kind
// Water flow above 0 but exactly no air flow in step 0, force mains excluded.
std::vector<std::uint32_t> zeroAirFlowPipes();

// ---- Off-gas bubbles --------------------------------------------------------------

// The gases and air flows of the off-gas choice, in its item order.
enum class OffGasItem { H2S = 0, MethylMercaptan, Methane, TracerGas, AirRelease, AirIntake };

// The three off-gas fields as the refresh reads them.
struct OffGasFields {
    double scale = 1;     // bubble radius per unit of amount
    double minimum = 1;   // amounts up to this get no bubble
    double maximum = 1e99; // amounts above this get no bubble
    bool scaleRefused = false; // a scale of 0 or below was typed; 1 is used
};
// Reads the scale, the maximum and the minimum texts with the decimal
// separator `sep`. A text that is no number gives scale 1 and no maximum (the
// minimum then stays 1 unless it was read); a maximum of 0 or below means
// none; a scale of 0 or below is refused (scale 1, scaleRefused set).
OffGasFields readOffGasFields(const std::string& scaleText, const std::string& minText, const std::string& maxText,
                              char sep);

// The colour of the bubbles of each choice.
Rgb offGasColour(int item);

struct OffGasBubble {
    std::uint32_t node;
    double x, y;
    double radius; // amount x scale, in map units
    double amount; // g/d (the gases) or m3/d (the air flows)
};
// The bubbles of choice `item` at time step `step`: at each node whose amount
// lies above `minimum` and not above `maximum`. The amount of a gas is the air
// leaving the node (QgIntake < 0) times the gas's partial pressure, in g/d at
// the water temperature `temperature` (degrees C) and molar weight (the
// tracer's `tracerMolarWeight`); the air items give the air leaving or
// entering in m3/d. No bubble for a choice outside 0..5, an amount that is
// not finite, or (for a gas) a temperature at or below absolute zero.
std::vector<OffGasBubble> offGasBubbles(int item, std::int32_t step, const OffGasFields& fields, double temperature,
                                        double tracerMolarWeight);

// ---- Node marks ---------------------------------------------------------------------

// Nodes whose name equals `nameUtf8` without regard to case (the node table's
// folding), in node order.
std::vector<std::uint32_t> nodesNamed(const std::string& nameUtf8);

enum class InflowLabelMode { None, Names, Inflow, Both };
InflowLabelMode inflowLabelMode(bool names, bool inflow);
struct InflowNode {
    std::uint32_t node;
    double x, y;
    std::string label; // UTF-8
};
// Nodes whose QwIntake at `step` is above 0, labelled by the mode: nothing,
// the name, QwIntake x 1000 as F(12, 4) and " L/s", or the name, two blanks
// and that flow.
std::vector<InflowNode> inflowNodes(std::int32_t step, InflowLabelMode mode, char sep);

// ---- Fit to the chart's aspect ratio ---------------------------------------------------

struct AspectFit {
    MapExtentType extent;
    std::array<double, 4> lastAxisRange{}; // Ymin, Ymax, Xmin, Xmax
    std::array<std::array<double, 2>, 4> corners{}; // the points of the border layer, in order
};
// The fit of the data box (each of the four limits that is exactly 0 taken
// from `lastAxisRange`) to a chart of `width` x `height` pixels. Nothing when
// the chart has no area or a limit is not finite: the fit waits for a chart
// that can be measured.
std::optional<AspectFit> fitToAspect(double xMin, double xMax, double yMin, double yMax,
                                     const std::array<double, 4>& lastAxisRange, double width, double height);

} // namespace corvane::map
