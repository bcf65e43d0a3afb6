/*
 * Defines the map state globals with their start values, and resetMapState writes those same
 * values back, so each initializer here must match its assignment in the reset.
 */
#include "map/MapState.h"

namespace corvane::map {

std::int32_t MapTimeStep = 0;
bool MapFitPending = true;
MapExtentType MapExtent{};
std::array<double, 4> MapLastAxisRange{};
std::uint8_t MapVariable = 0;
Rgb HighlightColour = rgb(255, 99, 71);
std::uint8_t HighlightBelow = 0;
std::int32_t ViewedPipe = 0;
Rgb MarkPipesColour = rgb(255, 0, 0);

void resetMapState() {
    MapTimeStep = 0;
    MapFitPending = true;
    MapExtent = {};
    MapLastAxisRange = {};
    MapVariable = 0;
    HighlightColour = rgb(255, 99, 71);
    HighlightBelow = 0;
    ViewedPipe = 0;
    MarkPipesColour = rgb(255, 0, 0);
}

} // namespace corvane::map
