/*
 * Checks the georeference code end to end. `inverseProjection` turns grid metres into longitude
 * and latitude, and is tested against a fixed point and for its hemisphere mirror. `FindGenGISpar`
 * parses the text cells into a `TransformState`, returning an empty string on success or a message
 * naming the bad text; only after that does `GetLongLatGIS` map local x,y to `LongGIS`/`LatGIS` by
 * turning and scaling about node 1. `calibrate` fits those settings from two nodes with known
 * longitude and latitude, filling a record and row texts only when it succeeds, and its rows are
 * fed back through `FindGenGISpar`.
 */
#include "gis/Georeference.h"

#include <cmath>

#include <gtest/gtest.h>

#include "base/Numbers.h"

namespace corvane::gis {
namespace {

constexpr double kPi = 3.141592653589793;

// Parameter order is central meridian, northing, easting, rotation in degrees, scaling and earth
// radius, with the radius always 6371000. Node 1 gets the local x1,y1 and zero longitude and
// latitude, and node 2 is all zeros. So `par[3]` is the rotation, `par[4]` the scaling and
// `par[5]` the radius.
GeoreferenceCells cellsFor(int hemisphereItem, double cm, double north, double east, double rotDeg, double scaling,
                           double x1 = 0, double y1 = 0) {
    GeoreferenceCells c;
    c.hemisphereItem = hemisphereItem;
    c.par = {base::formatShortest(cm),      base::formatShortest(north),   base::formatShortest(east),
             base::formatShortest(rotDeg),  base::formatShortest(scaling), "6371000"};
    c.nodes[0] = {base::formatShortest(x1), base::formatShortest(y1), "0", "0"};
    c.nodes[1] = {"0", "0", "0", "0"};
    return c;
}

TEST(InverseProjection, MatchesProjReferencePoint) {
    double lon = 0, lat = 0;
    // Easting 700000 and northing 6200000 on central meridian 12 north; a tolerance of 1e-9 degree
    // is roughly a tenth of a millimetre on the ground.
    inverseProjection(700000, 6200000, u'N', 12, lon, lat);
    EXPECT_NEAR(lon, 15.1994589923, 1e-9);
    EXPECT_NEAR(lat, 55.9038087844, 1e-9);
}

TEST(InverseProjection, EquatorCentralMeridianAndHemispheres) {
    // Starting at 1 rather than 0 makes a call that never writes its outputs fail the checks.
    double lon = 1, lat = 1;
    // Easting 500000 is the central meridian itself, so at northing 0 the result is exactly
    // longitude 9, latitude 0.
    inverseProjection(500000, 0, u'N', 9, lon, lat);
    EXPECT_NEAR(lon, 9, 1e-12);
    EXPECT_NEAR(lat, 0, 1e-12);
    // The southern grid point 10 000 000 - y mirrors the northern one.
    double lonN = 0, latN = 0, lonS = 0, latS = 0;
    inverseProjection(700000, 6200000, u'N', 12, lonN, latN);
    // The southern grid point is 10000000 - 6200000 = 3800000 with 'S', which must give the same
    // longitude and the negated latitude.
    inverseProjection(700000, 10000000 - 6200000, u'S', 12, lonS, latS);
    EXPECT_NEAR(lonS, lonN, 1e-12);
    EXPECT_NEAR(latS, -latN, 1e-12);
    // 'N' gives the mirrored positive latitude of a point below the equator.
    double lonM = 0, latM = 0;
    inverseProjection(700000, -6200000, u'N', 12, lonM, latM);
    EXPECT_NEAR(latM, latN, 1e-12);
}

TEST(Transform, KnownPointAndSimilarityAboutNode1) {
    const double north = 6200000, east = 700000;
    TransformState state;
    // With rotation 0, scaling 1 and node 1 at local (0,0), local (0,0) lands on grid (700000,
    // 6200000), the point checked above.
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, north, east, 0, 1), '.', state), "");
    GetLongLatGIS(state, 0, 0);
    EXPECT_EQ(base::formatFixed(state.LongGIS, 8, '.'), "15.19945899");
    EXPECT_EQ(base::formatFixed(state.LatGIS, 8, '.'), "55.90380878");

    // Rotation 30 degrees and scaling 1.0002 about node 1 (local 120, -40).
    const double x1 = 120, y1 = -40, rot = 30, scale = 1.0002;
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, north, east, rot, scale, x1, y1), '.', state), "");
    const double points[][2] = {{0, 0}, {120, -40}, {5000, 300}, {-2500, 7000}};
    for (const auto& p : points) {
        // Expected grid position: offset from node 1, rotate counter-clockwise by t, scale, then
        // add node 1 and the false easting and northing back. For (120,-40) dx = dy = 0, so gx =
        // 700120 and gy = 6199960 whatever the rotation.
        const double dx = p[0] - x1, dy = p[1] - y1, t = rot * kPi / 180;
        const double gx = x1 + east + scale * (dx * std::cos(t) - dy * std::sin(t));
        const double gy = y1 + north + scale * (dx * std::sin(t) + dy * std::cos(t));
        double lon = 0, lat = 0;
        inverseProjection(gx, gy, u'N', 12, lon, lat);
        GetLongLatGIS(state, p[0], p[1]);
        // Comparing texts at 8 decimals asks the two paths to agree to about 1e-8 degree.
        EXPECT_EQ(base::formatFixed(state.LongGIS, 8, '.'), base::formatFixed(lon, 8, '.'));
        EXPECT_EQ(base::formatFixed(state.LatGIS, 8, '.'), base::formatFixed(lat, 8, '.'));
    }
}

TEST(Transform, BadCellLeavesStateAndNamesTheCell) {
    TransformState state;
    auto cells = cellsFor(0, 12, 0, 0, 0, 1);
    cells.par[3] = "abc";
    // The returned message quotes the unparsable text, and `TransK0` still holding 0.0 shows the
    // default state took no values.
    EXPECT_NE(FindGenGISpar(cells, '.', state).find("abc"), std::string::npos);
    EXPECT_EQ(state.TransK0, 0.0);
}

TEST(Transform, PivotFollowsTheGridNotTheRecord) {
    // Two states differing only in calibration row 1 turn about different pivots.
    TransformState a, b;
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, 6200000, 700000, 90, 1, 0, 0), '.', a), "");
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, 6200000, 700000, 90, 1, 1000, 0), '.', b), "");
    // The pivot is node 1 plus the false easting: 1000 + 700000 = 701000, even with a 90 degree
    // turn.
    EXPECT_DOUBLE_EQ(b.TransPivotX, 701000);
    GetLongLatGIS(b, 1000, 0); // the pivot itself stays put
    double lon = 0, lat = 0;
    inverseProjection(701000, 6200000, u'N', 12, lon, lat);
    EXPECT_NEAR(b.LongGIS, lon, 1e-12);
    EXPECT_NEAR(b.LatGIS, lat, 1e-12);
}

// Given positions of two nodes made by a known similarity transform; the
// calibration has to find it back.
struct CalCase {
    // True rotation in degrees used to build the node positions that calibration must recover.
    double rotationDeg;
};
class Calibration : public ::testing::TestWithParam<CalCase> {};

TEST_P(Calibration, FindsTheTrueRotation) {
    const double rot = GetParam().rotationDeg, north = 6210000, east = 520000, scale = 1.0003;
    const double x1 = 1000, y1 = 2000, x2 = 4000, y2 = 6000;
    TransformState truth;
    // The reference transform; its longitudes and latitudes at the two nodes become the
    // calibration input.
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, north, east, rot, scale, x1, y1), '.', truth), "");
    GetLongLatGIS(truth, x1, y1);
    const double lon1 = truth.LongGIS, lat1 = truth.LatGIS;
    GetLongLatGIS(truth, x2, y2);
    const double lon2 = truth.LongGIS, lat2 = truth.LatGIS;

    // All parameter cells start at zero, so every setting has to come from the two nodes alone.
    GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
    cells.nodes[0] = {base::formatShortest(x1), base::formatShortest(y1), base::formatShortest(lon1),
                      base::formatShortest(lat1)};
    cells.nodes[1] = {base::formatShortest(x2), base::formatShortest(y2), base::formatShortest(lon2),
                      base::formatShortest(lat2)};
    model::ParSetRecordT record{};
    const CalibrationResult result = calibrate(cells, '.', record);
    ASSERT_TRUE(result.ok) << result.message;
    // Node longitudes a little east of meridian 12 must give central meridian "12", in both the
    // row text and the record.
    EXPECT_EQ(result.rows[0], "12");
    EXPECT_EQ(record.CentralMeridian, 12);
    EXPECT_NEAR(record.Rotation, rot, 0.2);

    // The grid texts drive the transform: node 1 within 0.1 m, node 2 within
    // 0.5 % of the node distance.
    for (std::size_t r = 0; r < 5; ++r)
        cells.par[r] = result.rows[r];
    TransformState state;
    ASSERT_EQ(FindGenGISpar(cells, '.', state), "");
    // Flat-earth conversion of degree errors to metres: 111320 m per degree of latitude, shrunk by
    // cos(latitude) for longitude.
    const double mPerDegLat = 111320.0, mPerDegLon = 111320.0 * std::cos(lat1 * kPi / 180);
    GetLongLatGIS(state, x1, y1);
    EXPECT_LT(std::hypot((state.LongGIS - lon1) * mPerDegLon, (state.LatGIS - lat1) * mPerDegLat), 0.1);
    GetLongLatGIS(state, x2, y2);
    // The nodes are hypot(3000, 4000) = 5000 m apart, so 0.5 % allows 25 m at node 2.
    EXPECT_LT(std::hypot((state.LongGIS - lon2) * mPerDegLon, (state.LatGIS - lat2) * mPerDegLat),
              0.005 * 5000);

    // x,y -> lon,lat -> x,y within 0.01 m at any rotation.
    double x = 0, y = 0;
    GetLongLatGIS(state, 2500, 3100);
    const double lon = state.LongGIS, lat = state.LatGIS;
    // `localFromLongLat` must report success and invert `GetLongLatGIS`, taking the converted
    // point back to (2500, 3100).
    ASSERT_TRUE(localFromLongLat(state, lon, lat, 0, 0, x, y));
    EXPECT_NEAR(x, 2500, 0.01);
    EXPECT_NEAR(y, 3100, 0.01);
}

// The rotations are negative, beyond 90 and close to 180 degrees, so the fitted angle is checked
// away from the first quadrant.
INSTANTIATE_TEST_SUITE_P(TrueRotations, Calibration,
                         ::testing::Values(CalCase{-135}, CalCase{20}, CalCase{100}, CalCase{170}));

TEST(CalibrationRules, CentralMeridianRoundsHalvesToEven) {
    // 12.5 gives "12" and 13.5 gives "14": an exact half goes to the even meridian, not always up.
    for (const auto& [lon, cm] : {std::pair{12.5, "12"}, std::pair{13.5, "14"}}) {
        GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
        cells.nodes[0] = {"0", "0", base::formatShortest(lon), "56"};
        // Node 2 is 1000 m along y, 0.01 degree east and 0.009 degree north, so the fit itself
        // succeeds and only the rounding is tested.
        cells.nodes[1] = {"0", "1000", base::formatShortest(lon + 0.01), "56.009"};
        model::ParSetRecordT record{};
        const CalibrationResult result = calibrate(cells, '.', record);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_EQ(result.rows[0], cm);
    }
}

TEST(CalibrationRules, RefusalsLeaveTheRecordUntouched) {
    struct Case {
        std::array<std::string, 4> n1, n2;
        const char* message;
    };
    // Cases in order: equal x,y; equal longitudes; a non-number; a longitude of 400; a latitude of
    // -91; an overflowing 1e999. Each expects the listed text inside the message.
    const Case cases[] = {
        {{"5", "5", "12", "56"}, {"5", "5", "12.1", "56.1"}, "same (x,y)"},
        {{"0", "0", "12", "56"}, {"0", "900", "12", "56.1"}, "same longitude"},
        {{"0", "0", "12", "56"}, {"0", "900", "x", "56.1"}, "'x'"},
        // Places that are none on the earth.
        {{"0", "0", "400", "56"}, {"0", "900", "12", "56.1"}, "Calibration node 1 has the longitude 400"},
        {{"0", "0", "12", "56"}, {"0", "900", "12.1", "-91"}, "Calibration node 2 has the longitude 12.1 and the latitude -91"},
        {{"0", "0", "12", "56"}, {"0", "900", "12.1", "1e999"}, "'1e999' is not a valid floating point value"},
    };
    for (const Case& c : cases) {
        GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
        cells.nodes[0] = c.n1;
        cells.nodes[1] = c.n2;
        model::ParSetRecordT record{};
        // A marker value: if a refused calibration wrote any field, `Scaling` would no longer be
        // 7.
        record.Scaling = 7;
        const CalibrationResult result = calibrate(cells, '.', record);
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_EQ(record.Scaling, 7);
        EXPECT_EQ(record.Node1x, 0);
    }
}

// Settings that put points on no place: refused when prepared, or when a
// point converts to a longitude or latitude that is not a number.
TEST(Transform, NoPlaceOnTheEarthIsRefused) {
    TransformState state;
    // An impossible central meridian is refused while preparing, before any point is converted.
    EXPECT_EQ(FindGenGISpar(cellsFor(0, 400, 0, 500000, 0, 1), '.', state),
              "The central meridian 400 lies outside -180 to 180 degrees");
    GeoreferenceCells infinite = cellsFor(0, 12, 0, 500000, 0, 1);
    infinite.par[4] = "1e999";
    EXPECT_EQ(FindGenGISpar(infinite, '.', state), "'1e999' is not a valid floating point value");
    // Scaling 1e308 still prepares, because the factor only matters for points away from the
    // pivot.
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, 6200000, 700000, 0, 1e308), '.', state), "");
    GetLongLatGIS(state, 0, 0); // the pivot itself stays where it is
    EXPECT_TRUE(std::isfinite(state.LongGIS));
    // Moving 100 m from the pivot, scaled by 1e308, leaves the earth, and the conversion throws
    // instead of storing a non-finite result.
    EXPECT_THROW(GetLongLatGIS(state, 100, 0), GeoreferenceError);
    EXPECT_THROW(GetLongLatGIS(state, 1e308, 1e308), GeoreferenceError);
    // The bounds are inclusive: -180 and 90 pass, 180.5 fails, and NaN fails every comparison.
    EXPECT_TRUE(isLongLat(-180, 90));
    EXPECT_FALSE(isLongLat(180.5, 0));
    EXPECT_FALSE(isLongLat(0, std::nan("")));
}

// Two nodes 2.2 km apart along x, on either side of the 180th meridian:
// node 2 lies 0.02 degrees east of node 1, not 359.98 degrees west, and the
// calibrated transform puts it there (the network is not turned around).
TEST(CalibrationRules, TheHundredAndEightiethMeridianIsCrossedTheShortWay) {
    // With d = 0 the nodes are at 179.99 and -179.99; with d = 0.005 they are at 179.985 and
    // -179.995.
    for (const double d : {0.0, 0.005}) { // both sides stay within -180 to 180
        const double lon1 = 179.99 - d, lon2 = -179.99 - d, lat = 10;
        GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
        // About 2192.6 m: 0.02 degree of longitude at latitude 10, placed along local x.
        const double metres = 0.02 * 111320.0 * std::cos(lat * kPi / 180);
        cells.nodes[0] = {"0", "0", base::formatShortest(lon1), base::formatShortest(lat)};
        cells.nodes[1] = {base::formatShortest(metres), "0", base::formatShortest(lon2), base::formatShortest(lat)};
        model::ParSetRecordT record{};
        const CalibrationResult result = calibrate(cells, '.', record);
        ASSERT_TRUE(result.ok) << result.message;
        EXPECT_NEAR(record.Rotation, 0, 1) << "offset " << d;
        for (std::size_t r = 0; r < 5; ++r) cells.par[r] = result.rows[r];
        TransformState state;
        ASSERT_EQ(FindGenGISpar(cells, '.', state), "");
        GetLongLatGIS(state, metres, 0);
        // Using `longitudeDifference` makes a result printed as 180.01-style wrap, or its -179.99
        // twin, count as the same place.
        EXPECT_NEAR(longitudeDifference(state.LongGIS, lon2), 0, 0.0005) << state.LongGIS;
        EXPECT_NEAR(state.LatGIS, lat, 0.0005);
    }
}

TEST(CalibrationRules, LongitudeDifferencesAreWrapped) {
    // The result is a - b brought into (-180, 180]: -179.99 - 179.99 = -359.98, and adding 360
    // gives 0.02.
    EXPECT_NEAR(longitudeDifference(-179.99, 179.99), 0.02, 1e-9);
    EXPECT_NEAR(longitudeDifference(179.99, -179.99), -0.02, 1e-9);
    EXPECT_EQ(longitudeDifference(180, -180), 0);
    // An exact half turn is +180 in both directions, never -180.
    EXPECT_EQ(longitudeDifference(0, 180), 180);
    EXPECT_EQ(longitudeDifference(180, 0), 180);
    EXPECT_EQ(longitudeDifference(12, 10), 2);
}

TEST(CalibrationRules, OffsetSearchThatNeverSettlesFailsWholly) {
    // An earth radius far too small makes every miss tiny in metres but the
    // search move far too little: it runs all 100 passes.
    GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
    // Earth radius 1000 m instead of 6371000.
    cells.par[5] = "1000";
    cells.nodes[0] = {"0", "0", "15.2", "55.9"};
    cells.nodes[1] = {"0", "900", "15.3", "56"};
    model::ParSetRecordT record{};
    const CalibrationResult result = calibrate(cells, '.', record);
    EXPECT_FALSE(result.ok);
    // The search ending without settling is a plain failure, and the record keeps its zero
    // `Scaling` and `Node1Long`.
    EXPECT_EQ(result.message, "Finding coordinates did not iterate");
    EXPECT_EQ(record.Scaling, 0);
    EXPECT_EQ(record.Node1Long, 0);
}

TEST(CalibrationRules, AlignedNodesStillTurnOneStep) {
    // Node 1 given where the zero offsets put it and node 2 where the
    // unrotated transform puts it: the slope is met in the first pass.
    TransformState truth;
    // With zero false northing and easting and node 1 at (520000, 6200000), grid coordinates equal
    // local ones.
    ASSERT_EQ(FindGenGISpar(cellsFor(0, 12, 0, 0, 0, 1, 520000, 6200000), '.', truth), "");
    GetLongLatGIS(truth, 520000, 6200000);
    const double lon1 = truth.LongGIS, lat1 = truth.LatGIS;
    GetLongLatGIS(truth, 523000, 6204000);
    GeoreferenceCells cells = cellsFor(0, 0, 0, 0, 0, 1);
    cells.nodes[0] = {"520000", "6200000", base::formatShortest(lon1), base::formatShortest(lat1)};
    cells.nodes[1] = {"523000", "6204000", base::formatShortest(truth.LongGIS), base::formatShortest(truth.LatGIS)};
    model::ParSetRecordT record{};
    const CalibrationResult result = calibrate(cells, '.', record);
    ASSERT_TRUE(result.ok) << result.message;
    // Even with the slope already met, the rotation is one step of 0.001 radian, about 0.0573
    // degree, rather than zero; the northing row is written with two decimals.
    EXPECT_NEAR(std::fabs(record.Rotation), 0.001 * 57.29577951308232, 1e-9);
    EXPECT_EQ(result.rows[1], "0.00");
}

} // namespace
} // namespace corvane::gis
