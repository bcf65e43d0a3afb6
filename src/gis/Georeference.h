#pragma once
// The georeference transform: local network metres -> WGS84 longitude and
// latitude. A similarity transform (offsets, then rotation and scaling about
// calibration node 1) is followed by the inverse transverse Mercator
// projection in the UTM manner, computed with Karney's n-series. The window's
// settings arrive as cell texts read with the locale's decimal separator, so
// every function here works on texts and returns texts or a message.
#include <array>
#include <stdexcept>
#include <string>

#include "model/ParSetRecord.h"

namespace corvane::gis {

// A local point that the georeference settings put on no place of the earth
// (a longitude or latitude that is not a finite number, as a scaling of
// 1e308 gives). Its message names the point; layers and point tools refuse
// to write such a position.
class GeoreferenceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether a longitude and a latitude given by the user are a place: finite,
// within -180..180 and -90..90 degrees.
bool isLongLat(double lon, double lat);

// The prepared transform; zero until FindGenGISpar fills it.
struct TransformState {
    char16_t TransHemisphere = 0;
    double TransCentralMeridian = 0; // degrees
    double TransNorthing = 0;        // m
    double TransEasting = 0;         // m
    double TransRotation = 0;        // rad
    double TransScaling = 0;
    double TransK0 = 0;
    double TransFalseEasting = 0; // m
    double TransRectRadius = 0;   // m
    double TransEccentricity = 0;
    std::array<double, 7> TransBeta{};
    double TransPivotX = 0; // m
    double TransPivotY = 0; // m
    double LongGIS = 0;     // degrees
    double LatGIS = 0;      // degrees
    // cos and sin of TransRotation, taken once per preparation.
    double cosRotation = 1;
    double sinRotation = 0;
};

// The window's georeference cells.
struct GeoreferenceCells {
    int hemisphereItem = 0;             // 0 northern, anything else southern
    std::array<std::string, 6> par;     // column 1 of the settings grid, rows 0..5
    // Calibration rows 1 and 2: x, y, longitude, latitude (columns 1..4).
    std::array<std::array<std::string, 4>, 2> nodes;
};

// The WGS84 ellipsoid's constants for the inverse series.
struct Ellipsoid {
    double rectifyingRadius; // A, m
    double eccentricity;     // e
    std::array<double, 7> beta;
};
const Ellipsoid& wgs84();

constexpr double kK0 = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;

// Grid (x, y) in metres on hemisphere 'N' or another letter, central meridian
// in degrees -> longitude and latitude in degrees.
void inverseProjection(double x, double y, char16_t hemisphere, double centralMeridian, double& lonDeg,
                       double& latDeg);

// Prepares `state` from the cells: hemisphere, rows 0..4 of the settings
// grid, and the pivot from the first calibration row's x and y (the one the
// next store puts into the record). Returns an empty text, or the message
// naming the cell that is not a finite number or a central meridian outside
// -180..180 degrees; `state` is unchanged then.
std::string FindGenGISpar(const GeoreferenceCells& cells, char sep, TransformState& state);

// Converts one local point; sets LongGIS and LatGIS only. Throws
// GeoreferenceError when either is not a finite number.
void GetLongLatGIS(TransformState& state, double X, double Y);

// Finds the local point that converts to (lon, lat), starting at (x0, y0),
// by a chord iteration on unit steps in x and in y. False after 100 passes.
// Throws GeoreferenceError as GetLongLatGIS.
bool localFromLongLat(TransformState& state, double lon, double lat, double x0, double y0, double& x, double& y);

// The difference a - b of two longitudes in degrees, wrapped to (-180, 180].
double longitudeDifference(double a, double b);

// The outcome of a calibration: the message when it failed, else the new
// texts of rows 0..4 of the settings grid.
struct CalibrationResult {
    bool ok = false;
    std::string message;
    std::array<std::string, 5> rows;
};

// Calibrates on the two nodes of `cells`: central meridian, offsets, rotation
// and scaling; longitude differences are taken across the 180th meridian
// where that is the shorter way. All or nothing: on success the record takes the nodes, the
// computed positions and every setting, and `rows` holds the grid texts; on
// failure the record is untouched. Longitudes outside -180..180 degrees,
// latitudes outside -90..90, an earth radius not above 0 and results that are
// not finite numbers fail.
CalibrationResult calibrate(const GeoreferenceCells& cells, char sep, model::ParSetRecordT& record);

// The longest the rotation search runs before it gives up.
constexpr int kMaxRotationPasses = 10000;

} // namespace corvane::gis
