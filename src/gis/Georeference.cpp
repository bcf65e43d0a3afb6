/*
 * Converts local network coordinates to WGS84 longitude and latitude, and calibrates that
 * conversion from two nodes. FindGenGISpar reads the settings cells into a TransformState.
 * GetLongLatGIS applies that state to each point: offsets, then rotation and scaling about the
 * pivot, then inverseProjection using the ellipsoid constants that wgs84 builds once.
 * localFromLongLat runs the conversion backwards by iterating on GetLongLatGIS. calibrate derives
 * the scaling from the great-circle distance between the nodes, the offsets by moving node 1 onto
 * its given place, and the rotation by matching the slope towards node 2, and it writes the record
 * only after every value passes its checks.
 */
#include "Georeference.h"

#include <cmath>

#include "base/Numbers.h"

namespace corvane::gis {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = 180.0 / kPi;

// n is the third flattening (a - b)/(a + b). The rectifying radius and the seven beta coefficients
// of the inverse series are power series in n, and the eccentricity follows from the axis ratio
// b/a.
Ellipsoid makeWgs84() {
    const double a = 6378137.0;
    const double b = 6356752.314;
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n, n7 = n6 * n, n8 = n7 * n;
    Ellipsoid e{};
    e.rectifyingRadius =
        a / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256 + 25 * n8 / 16384 + 49 * n8 * n2 / 65536);
    e.eccentricity = std::sqrt(1 - (b / a) * (b / a));
    // Karney (2011), inverse series; the terms past n^8 vanish in a double.
    e.beta[0] = n / 2 - 2 * n2 / 3 + 37 * n3 / 96 - n4 / 360 - 81 * n5 / 512 + 96199 * n6 / 604800 -
                5406467 * n7 / 38707200 + 7944359 * n8 / 67737600;
    e.beta[1] = n2 / 48 + n3 / 15 - 437 * n4 / 1440 + 46 * n5 / 105 - 1118711 * n6 / 3870720 +
                51841 * n7 / 1209600 + 24749483 * n8 / 348364800;
    e.beta[2] = 17 * n3 / 480 - 37 * n4 / 840 - 209 * n5 / 4480 + 5569 * n6 / 90720 + 9261899 * n7 / 58060800 -
                6457463 * n8 / 17740800;
    e.beta[3] = 4397 * n4 / 161280 - 11 * n5 / 504 - 830251 * n6 / 7257600 + 466511 * n7 / 2494800 +
                324154477 * n8 / 7664025600;
    e.beta[4] = 4583 * n5 / 161280 - 108847 * n6 / 3991680 - 8005831 * n7 / 63866880 + 22894433 * n8 / 124540416;
    e.beta[5] = 20648693 * n6 / 638668800 - 16363163 * n7 / 518918400 - 2204645983 * n8 / 12915302400;
    e.beta[6] = 219941297 * n7 / 5535129600 - 497323811 * n8 / 12454041600;
    return e;
}

// Parsing alone is not enough: a text that parses to an infinite value or to not-a-number also
// fails, with the same message naming the cell text.
bool cellNumber(const std::string& cell, char sep, double& out, std::string& message) {
    if (base::parseNumber(cell, sep, out) && std::isfinite(out))
        return true;
    message = "'" + cell + "' is not a valid floating point value";
    return false;
}

// Turns (x, y) counter-clockwise about (px, py) by the angle whose cosine and sine are c and s;
// with the pivot at (0, 0) and a quarter turn (c 0, s 1), the point (1, 0) goes to (0, 1).
void rotateAbout(double px, double py, double c, double s, double& x, double& y) {
    const double dx = x - px, dy = y - py;
    x = dx * c - dy * s + px;
    y = dx * s + dy * c + py;
}

void rotateAbout(double px, double py, double theta, double& x, double& y) {
    rotateAbout(px, py, std::cos(theta), std::sin(theta), x, y);
}

} // namespace

bool isLongLat(double lon, double lat) {
    return std::isfinite(lon) && std::isfinite(lat) && std::fabs(lon) <= 180 && std::fabs(lat) <= 90;
}

// Built on the first call only; a C++ function-local static is initialised once even when callers
// race.
const Ellipsoid& wgs84() {
    static const Ellipsoid kEllipsoid = makeWgs84();
    return kEllipsoid;
}

void inverseProjection(double x, double y, char16_t hemisphere, double centralMeridian, double& lonDeg,
                       double& latDeg) {
    const Ellipsoid& el = wgs84();
    const double kA = kK0 * el.rectifyingRadius;
    // Southern northings count down from the false northing, so xi is positive in both hemispheres
    // and the sign of the latitude is set from the hemisphere letter at the end; any letter but
    // 'N' counts as southern.
    const double xi = hemisphere == u'N' ? y / kA : (kFalseNorthingSouth - y) / kA;
    // eta is the distance from the central meridian in units of k0 times the rectifying radius; an
    // x of 500000 m gives eta 0.
    const double eta = (x - kFalseEasting) / kA;
    // sin/cos(2j xi) by angle addition and cosh/sinh(2j eta) by powers of
    // exp(2 eta): four transcendental calls in place of twenty-eight.
    const double s1 = std::sin(2 * xi), c1 = std::cos(2 * xi);
    const double e1 = std::exp(2 * eta), f1 = 1 / e1;
    // At loop index j, sj and cj hold sin and cos of 2(j+1) xi, and ej and fj hold exp(2(j+1) eta)
    // and exp(-2(j+1) eta), so (ej + fj)/2 and (ej - fj)/2 are the cosh and sinh of that multiple.
    double sj = s1, cj = c1, ej = e1, fj = f1;
    double xiP = xi, etaP = eta;
    for (std::size_t j = 0; j < 7; ++j) {
        const double b = el.beta[j];
        xiP -= b * sj * ((ej + fj) / 2);
        etaP -= b * cj * ((ej - fj) / 2);
        const double sNext = sj * c1 + cj * s1;
        cj = cj * c1 - sj * s1;
        sj = sNext;
        ej *= e1;
        fj *= f1;
    }
    const double sinhEta = std::sinh(etaP), cosXi = std::cos(xiP);
    const double tauP = std::sin(xiP) / std::sqrt(sinhEta * sinhEta + cosXi * cosXi);
    // atan rather than atan2, so lambda stays strictly within 90 degrees either side of the
    // central meridian.
    const double lambda = std::atan(sinhEta / cosXi);
    const double e = el.eccentricity, e2 = e * e;
    double tau = tauP;
    // Newton's method on tau, the tangent of the latitude, solving tau*sqrt(1+sigma^2) -
    // sigma*sqrt(1+tau^2) = tauP with df as the derivative of f; it starts from tauP and takes at
    // most five steps.
    for (int step = 0; step < 5; ++step) {
        const double s1t = std::sqrt(1 + tau * tau);
        const double sigma = std::sinh(e * std::atanh(e * tau / s1t));
        const double f = tau * std::sqrt(1 + sigma * sigma) - sigma * s1t - tauP;
        const double df = (std::sqrt((1 + sigma * sigma) * (1 + tau * tau)) - sigma * tau) * (1 - e2) * s1t /
                          (1 + (1 - e2) * tau * tau);
        const double delta = f / df;
        // A zero step repeats itself: the remaining steps change nothing.
        if (delta == 0)
            break;
        tau -= delta;
    }
    const double phi = std::fabs(std::atan(tau) * kDeg);
    latDeg = hemisphere == u'N' ? phi : -phi;
    // The longitude is not wrapped: a central meridian of 179 and a lambda of 5 degrees give 184.
    lonDeg = lambda * kDeg + centralMeridian;
}

// Every cell is parsed and checked before the first field of state is written, so a failing call
// returns its message and leaves state unchanged.
std::string FindGenGISpar(const GeoreferenceCells& cells, char sep, TransformState& state) {
    std::array<double, 5> v{};
    std::string message;
    for (std::size_t row = 0; row < v.size(); ++row)
        if (!cellNumber(cells.par[row], sep, v[row], message))
            return message;
    double x1 = 0, y1 = 0;
    if (!cellNumber(cells.nodes[0][0], sep, x1, message) || !cellNumber(cells.nodes[0][1], sep, y1, message))
        return message;
    if (std::fabs(v[0]) > 180)
        return "The central meridian " + cells.par[0] + " lies outside -180 to 180 degrees";
    const Ellipsoid& el = wgs84();
    state.TransHemisphere = cells.hemisphereItem == 0 ? u'N' : u'S';
    state.TransCentralMeridian = v[0];
    state.TransNorthing = v[1];
    state.TransEasting = v[2];
    // Stored in radians: 90 degrees becomes pi/2.
    state.TransRotation = v[3] * kPi / 180.0;
    state.TransScaling = v[4];
    state.TransK0 = kK0;
    state.TransFalseEasting = kFalseEasting;
    state.TransRectRadius = el.rectifyingRadius;
    state.TransEccentricity = el.eccentricity;
    state.TransBeta = el.beta;
    // The pivot is calibration node 1 after the offsets, the point GetLongLatGIS rotates and
    // scales about, so node 1 itself is moved only by the offsets.
    state.TransPivotX = x1 + state.TransEasting;
    state.TransPivotY = y1 + state.TransNorthing;
    state.cosRotation = std::cos(state.TransRotation);
    state.sinRotation = std::sin(state.TransRotation);
    return {};
}

// Offsets first, then rotation and scaling about the pivot, then the projection; with pivot (100,
// 200), no rotation and scaling 2, an offset point at (110, 200) goes to (120, 200) before
// projecting.
void GetLongLatGIS(TransformState& state, double X, double Y) {
    double x = X + state.TransEasting;
    double y = Y + state.TransNorthing;
    rotateAbout(state.TransPivotX, state.TransPivotY, state.cosRotation, state.sinRotation, x, y);
    x = state.TransPivotX + (x - state.TransPivotX) * state.TransScaling;
    y = state.TransPivotY + (y - state.TransPivotY) * state.TransScaling;
    inverseProjection(x, y, state.TransHemisphere, state.TransCentralMeridian, state.LongGIS, state.LatGIS);
    if (!std::isfinite(state.LongGIS) || !std::isfinite(state.LatGIS))
        throw GeoreferenceError("The georeference settings put the point (" + base::formatShortest(X) + ", " +
                                base::formatShortest(Y) +
                                ") on no place of the earth (its longitude or latitude is not a number): check the "
                                "offsets, the rotation and the scaling. Nothing is written");
}

bool localFromLongLat(TransformState& state, double lon, double lat, double x0, double y0, double& x, double& y) {
    // Chord of unit steps in x and in y: a fixed 2x2 Jacobian, so any rotation
    // converges (a diagonal-only chord diverges past 45 degrees).
    GetLongLatGIS(state, x0, y0);
    const double lon0 = state.LongGIS, lat0 = state.LatGIS;
    GetLongLatGIS(state, x0 + 1, y0);
    const double dLonDx = state.LongGIS - lon0, dLatDx = state.LatGIS - lat0;
    GetLongLatGIS(state, x0, y0 + 1);
    const double dLonDy = state.LongGIS - lon0, dLatDy = state.LatGIS - lat0;
    // Determinant of the finite-difference Jacobian [[dLonDx, dLonDy], [dLatDx, dLatDy]]; each
    // pass below solves this fixed system by Cramer's rule instead of measuring it again.
    const double det = dLonDx * dLatDy - dLonDy * dLatDx;
    // x and y start at the guess, so a false return still leaves them defined, at (x0, y0) when
    // det is zero or not finite.
    x = x0;
    y = y0;
    if (det == 0 || !std::isfinite(det))
        return false;
    double fLon = lon0 - lon, fLat = lat0 - lat;
    // The tolerance is 1e-9 degrees in both longitude and latitude; every pass calls
    // GetLongLatGIS, which overwrites state.LongGIS and state.LatGIS and may throw.
    for (int pass = 0; pass < 100; ++pass) {
        if (std::fabs(fLon) < 1e-9 && std::fabs(fLat) < 1e-9)
            return true;
        x -= (fLon * dLatDy - fLat * dLonDy) / det;
        y -= (dLonDx * fLat - dLatDx * fLon) / det;
        GetLongLatGIS(state, x, y);
        fLon = state.LongGIS - lon;
        fLat = state.LatGIS - lat;
    }
    // This last check covers the point reached by the hundredth pass.
    return std::fabs(fLon) < 1e-9 && std::fabs(fLat) < 1e-9;
}

// The difference a - b of two longitudes in degrees, wrapped to (-180, 180]:
// across the 180th meridian 179.99 and -179.99 lie 0.02 degrees apart.
double longitudeDifference(double a, double b) {
    // std::remainder gives a value in [-180, 180], rounding the quotient to even: 540 gives -180,
    // which the next line turns into 180 so the range stays half-open.
    double d = std::remainder(a - b, 360.0);
    if (d <= -180.0) d += 360.0;
    return d;
}

CalibrationResult calibrate(const GeoreferenceCells& cells, char sep, model::ParSetRecordT& record) {
    CalibrationResult result;
    // Every input is read before anything is stored.
    std::array<std::array<double, 4>, 2> node{};
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t c = 0; c < 4; ++c)
            if (!cellNumber(cells.nodes[k][c], sep, node[k][c], result.message))
                return result;
    // par[5] is the earth radius, used here only for distances on the sphere; this function does
    // not write the record's EarthRadius.
    double radius = 0;
    if (!cellNumber(cells.par[5], sep, radius, result.message))
        return result;
    const char16_t hemisphere = cells.hemisphereItem == 0 ? u'N' : u'S';
    const double x1 = node[0][0], y1 = node[0][1], lon1 = node[0][2], lat1 = node[0][3];
    const double x2 = node[1][0], y2 = node[1][1], lon2 = node[1][2], lat2 = node[1][3];
    for (std::size_t k = 0; k < 2; ++k)
        if (!isLongLat(node[k][2], node[k][3])) {
            result.message = "Calibration node " + std::to_string(k + 1) + " has the longitude " + cells.nodes[k][2] +
                             " and the latitude " + cells.nodes[k][3] +
                             ": a longitude lies within -180 to 180 degrees, a latitude within -90 to 90";
            return result;
        }
    if (!(radius > 0)) {
        result.message = "The earth radius " + cells.par[5] + " must be above 0 m";
        return result;
    }

    const double localDistance = std::hypot(x1 - x2, y1 - y2);
    if (localDistance == 0) {
        result.message = "The two calibration nodes lie at the same (x,y) point";
        return result;
    }
    // Compared after wrapping, so 180 and -180 count as the same longitude.
    if (longitudeDifference(lon1, lon2) == 0) {
        result.message = "The two calibration nodes have the same longitude";
        return result;
    }
    // The central meridian is node 1's longitude rounded to a whole degree, ties to even, so node
    // 1 lies within half a degree of it.
    const double cm = base::roundHalfEven(lon1);
    const double p1 = lat1 / kDeg, p2 = lat2 / kDeg, l1 = lon1 / kDeg, l2 = lon2 / kDeg;
    // A spherical law of cosines equal to sin p1 sin p2 + cos p1 cos p2 cos(l1 - l2); rounding can
    // push the acos argument past 1 and give NaN, which the finiteness check below reports.
    const double greatCircle =
        radius * std::acos(std::cos(p1 - p2) - std::cos(p1) * std::cos(p2) * (1 - std::cos(l1 - l2)));
    // Metres on the earth per local unit: the great-circle distance over the local distance of the
    // two nodes.
    const double scaling = greatCircle / localDistance;

    // Offset search: move node 1 until it lands on its given position.
    double east = 0, north = 0, lonC1 = 0, latC1 = 0;
    int k = 0;
    // Node 1 is the pivot, so rotation and scaling never move it and only the offsets are searched
    // here; each pass adds the east and north misses in metres, signed towards the target, until
    // both are below 0.1 m or 100 passes have run.
    for (;;) {
        inverseProjection(x1 + east, y1 + north, hemisphere, cm, lonC1, latC1);
        // missE is the haversine distance along node 1's parallel and missN the distance along its
        // meridian, both on the sphere of the given radius and both non-negative.
        const double missE = 2 * radius * std::asin(std::fabs(std::cos(p1) * std::sin((l1 - lonC1 / kDeg) / 2)));
        const double missN = 2 * radius * std::asin(std::fabs(std::sin((p1 - latC1 / kDeg) / 2)));
        east += longitudeDifference(lon1, lonC1) >= 0 ? missE : -missE;
        north += lat1 >= latC1 ? missN : -missN;
        ++k;
        if ((missE < 0.1 && missN < 0.1) || k >= 100)
            break;
    }
    if (k >= 100) {
        result.message = "Finding coordinates did not iterate";
        return result;
    }

    // Rotation search on the slope between the two nodes in degrees.
    const double px = x1 + east, py = y1 + north;
    // Latitude change per degree of longitude from node 2 to node 1; the longitude difference is
    // never zero here, since equal longitudes were refused above.
    const double target = (lat1 - lat2) / longitudeDifference(lon1, lon2);
    double theta = 0, h = 0.001, slope = 0, lonC2 = 0, latC2 = 0;
    bool met = false;
    // Node 2 is rotated about the pivot without scaling; theta moves by h towards the target, and
    // h halves each time the slope crosses the target between two passes, narrowing the step
    // around the crossing.
    for (int pass = 0; pass < kMaxRotationPasses && !met; ++pass) {
        double x = x2 + east, y = y2 + north;
        rotateAbout(px, py, theta, x, y);
        inverseProjection(x, y, hemisphere, cm, lonC2, latC2);
        const double previous = slope;
        slope = (latC1 - latC2) / longitudeDifference(lonC1, lonC2);
        if (pass > 0 && ((previous > target && target > slope) || (target > previous && slope > target)))
            h /= 2;
        theta += target > slope ? h : -h;
        met = std::fabs(slope - target) < 1e-6;
    }
    if (!met) {
        result.message = "Finding the rotation did not iterate";
        return result;
    }
    // A slope has no direction: when node 2 lands on the far side of node 1,
    // the network is turned half a circle too little.
    const double dLonC = longitudeDifference(lonC2, lonC1);
    if (dLonC * longitudeDifference(lon2, lon1) < 0 || (dLonC == 0 && (latC2 - latC1) * (lat2 - lat1) < 0)) {
        theta += kPi;
        double x = x2 + east, y = y2 + north;
        rotateAbout(px, py, theta, x, y);
        inverseProjection(x, y, hemisphere, cm, lonC2, latC2);
    }
    // Wrapped to [-pi, pi] so the stored rotation stays within half a turn either way.
    theta = std::remainder(theta, 2 * kPi);
    const double rotationDeg = theta * 57.29577951308232;
    for (const double v : {scaling, north, east, rotationDeg, lonC1, latC1, lonC2, latC2})
        if (!std::isfinite(v)) {
            result.message = "The calibration gives no finite transform for these two nodes";
            return result;
        }
    // Zero when the great-circle distance is zero, for example with both nodes at latitude 90 and
    // longitudes 10 and 20.
    if (!(scaling > 0)) {
        result.message = "The calibration gives a scaling of " + base::formatShortest(scaling) +
                         " for these two nodes: they lie at one place on the earth";
        return result;
    }

    // Reached only after every check has passed, so the record is written all at once.
    record.NorthSouth = hemisphere;
    record.Node1x = x1;
    record.Node1y = y1;
    record.Node1Long = lon1;
    record.Node1Lat = lat1;
    record.Node2x = x2;
    record.Node2y = y2;
    record.Node2Long = lon2;
    record.Node2Lat = lat2;
    record.Node1LongCalc = lonC1;
    record.Node1LatCalc = latC1;
    record.Node2LongCalc = lonC2;
    record.Node2LatCalc = latC2;
    record.Scaling = scaling;
    record.CentralMeridian = static_cast<std::int32_t>(cm);
    record.Northing = north;
    record.Easting = east;
    record.Rotation = rotationDeg;

    result.ok = true;
    // The rows follow the grid order that FindGenGISpar reads: central meridian, northing,
    // easting, rotation in degrees and scaling, with 0, 2, 2, 7 and 8 decimals.
    result.rows = {base::formatFixed(cm, 0, sep), base::formatFixed(north, 2, sep), base::formatFixed(east, 2, sep),
                   base::formatFixed(rotationDeg, 7, sep), base::formatFixed(scaling, 8, sep)};
    return result;
}

} // namespace corvane::gis
