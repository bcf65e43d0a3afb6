#pragma once
// The QGIS layers of the last run's results: the pipe-data layers by value
// band, the node-release circles, and the line layers of the marked pipes, the
// flow path and one air-flow net. Every band, year and scale cell is read and
// checked before any layer is built, so a bad cell changes no file.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "gis/Georeference.h"
#include "gis/LayerFiles.h"

namespace corvane::gis {

// ---- Pipe data -------------------------------------------------------------------

enum PipeDataItem : std::size_t {
    kDissolvedSulfide,
    kH2SGas,
    kMethylMercaptanGas,
    kCorrosionRate,
    kDissolvedOxygen,
    kWaterFlow,
    kWaterVelocity,
    kBottomShearStress,
    kAirFlow,
    kAirVelocity,
    kAirPressure,
    kYearPlaced,
    kLostThickness,
    kRemainingLife,
    kPipeDataItemCount
};
extern const std::array<const char*, kPipeDataItemCount> kPipeDataCaptions;

// The lower and upper bound texts of one band row, as the grid holds them.
struct BandTexts {
    std::string lower;
    std::string upper;
};

// The bands the window's grid starts with, written with ".".
extern const std::array<BandTexts, kPipeDataItemCount> kDefaultPipeDataBands;

struct PipeDataChoice {
    std::array<bool, kPipeDataItemCount> ticked{};
    std::array<BandTexts, kPipeDataItemCount> bands = kDefaultPipeDataBands; // rows 1..14 of the grid
    bool includeForceMains = true;
    bool highResolution = false;
    bool accumulatedCorrosion = false; // the map shows "Accumulated corrosion [µm/d]"
    double minFlow = 0;                // m3/s, strictly above
    base::DateTime now = 0;            // the moment ages and lives are counted to
};

// Tidies the year bounds of the year row as whole numbers: a lower bound below
// 1 becomes 1, an upper bound not above the lower becomes lower + 1. Returns
// an empty text, or the conversion error of a bound that is no whole number
// (the row then stays as it was).
std::string tidyYearBounds(BandTexts& years);

// Checks the bands of every item (the year row as whole numbers, tidied) with
// the decimal separator `sep`; returns the conversion error of the first bad
// cell, or an empty text.
std::string checkPipeDataBands(PipeDataChoice& choice, bool pipeAges, char sep);

// The pipe-data layers of the ticked items from the last run's results. The
// bands must have passed checkPipeDataBands. `pipeAges`: the network file gave
// the pipes' ages (items 11..13 exist).
std::vector<QgisLayer> buildPipeDataLayers(const PipeDataChoice& choice, bool pipeAges, char sep,
                                           TransformState& state);

// ---- Node releases ----------------------------------------------------------------

inline constexpr std::size_t kReleaseItemCount = 5;
extern const std::array<const char*, kReleaseItemCount> kReleaseCaptions;

struct ReleaseChoice {
    std::array<bool, kReleaseItemCount> ticked{};
    // Lower bound, upper bound and scale of each row, as the grid holds them
    // (the window's start values, with ".").
    std::array<std::array<std::string, 3>, kReleaseItemCount> cells = {{{"0.1", "1000000", "0.1"},
                                                                        {"0.001", "10000", "10"},
                                                                        {"0.001", "10000", "10"},
                                                                        {"0.001", "10000", "10"},
                                                                        {"0.001", "10000", "10"}}};
    double temperature = 20;     // working temperature of the last run, °C
    double tracerMolarMass = 46; // g/mol
};

// The five releases of a node that releases air (QgIntake < 0): air in m3/d,
// the gases in g/d.
std::array<double, kReleaseItemCount> nodeReleases(double qgIntake, double pH2S, double pMM, double pTracer,
                                                   double pCH4, double temperature, double tracerMolarMass);

// Checks the fifteen cells; returns the first conversion error or an empty text.
std::string checkReleaseCells(const ReleaseChoice& choice, char sep,
                              std::array<std::array<double, 3>, kReleaseItemCount>& values);

// One layer per ticked quantity, a circle per releasing node in its band.
std::vector<QgisLayer> buildReleaseLayers(const ReleaseChoice& choice,
                                          const std::array<std::array<double, 3>, kReleaseItemCount>& values,
                                          char sep, TransformState& state);

// ---- Line layers ----------------------------------------------------------------

enum class LineLayer { MarkedPipes, FlowPath, AirFlowNet };

// The pipes and the file name of the layer of the marked pipes, the flow path
// or the air-flow net `net` (the current item of the ventilation window's
// list, -1 none). Empty text when its precondition holds; else its message.
std::string lineLayerPipes(LineLayer kind, std::int32_t net, std::vector<std::size_t>& pipes, std::string& file);
// The layer of those pipes, in their order, labelled with the pipe names.
QgisLayer buildLineLayer(const std::string& file, const std::vector<std::size_t>& pipes, TransformState& state);

} // namespace corvane::gis
