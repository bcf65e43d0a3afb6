#pragma once
// The state of the network map that outlives one refresh: the time step shown,
// whether the next refresh fits the map to the chart, the extent of the last
// fit, the chosen map variable with its colour and threshold direction, and
// the pipe the pipe view showed last. The map refresh, the result readers of
// the map and the marker layers read and write them.
#include <array>
#include <cstdint>

namespace corvane::map {

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb rgb(unsigned r, unsigned g, unsigned b) { return (r & 0xffu) << 16 | (g & 0xffu) << 8 | (b & 0xffu); }

// The corners of the network's data extent: X (Xmin, Xmin, Xmax, Xmax) and
// Y (Ymin, Ymax, Ymin, Ymax).
struct MapExtentType {
    std::array<double, 4> X{};
    std::array<double, 4> Y{};
};

extern std::int32_t MapTimeStep;              // the time step the map and its result readers show
extern bool MapFitPending;                    // the next refresh fits the map to the chart's aspect ratio
extern MapExtentType MapExtent;               // written by the fit
extern std::array<double, 4> MapLastAxisRange; // Ymin, Ymax, Xmin, Xmax of the last fit
extern std::uint8_t MapVariable;              // the chosen map variable, 0..29; 0 draws no highlight
extern Rgb HighlightColour;                   // colour of the highlight layer
extern std::uint8_t HighlightBelow;           // 0: pipes at or above the threshold, 1: at or below
extern std::int32_t ViewedPipe;               // the pipe the pipe view showed last
extern Rgb MarkPipesColour;                   // colour of the marked-pipe and flow-path arrows

// The start values: MapFitPending set, HighlightColour tomato (255, 99, 71),
// MarkPipesColour red (255, 0, 0), everything else 0.
void resetMapState();

} // namespace corvane::map
