// The backwater profile of one pipe and the critical depth: the water surface
// curves against their known shapes (an M1 curve behind a raised outlet, an H2
// or M2 curve from a free fall, a flat chamber), the critical depth against
// Froude number 1 and the closed form of the rectangle, and the hydraulic
// jumps.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "OnePipeModel.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/PipeHydraulics.h"

namespace corvane {
namespace {

using model::BWhydraulicType;
using testing::OnePipeModel;

const std::vector<BWhydraulicType>& segments() { return model::BWsegments; }

// The Froude number of a flow Q through area A of surface width B.
double froude(double Q, double A, double B) { return Q / (A * std::sqrt(engine::kGravity * A / B)); }

class BackwaterTest : public OnePipeModel {
protected:
    // A pipe with its normal depth for flow q (a share of its capacity), ready
    // for a profile in the hydraulics computation.
    void loadWithNormalDepth(model::PipeLayoutType p, double share) {
        load(p);
        water().Qw = share * pipe().Qfull;
        engine::PipeHydraulics(work, 0, 0);
        work.CalculatingHydraulics = true;
    }

    // Checks the relation of levels, depths and positions every profile keeps:
    // segment i lies (n − i) reaches upstream of the outlet.
    static void expectPositions() {
        const auto& seg = segments();
        const std::size_t n = seg.size() - 1;
        const double dx = flow().dx;
        const double S0 = (pipe().UpZ - pipe().DwZ) / pipe().Length;
        for (std::size_t i = 0; i <= n; ++i) {
            const double fromOutlet = static_cast<double>(n - i) * dx;
            EXPECT_NEAR(seg[i].y, pipe().DwZ + fromOutlet * S0 + seg[i].yd, 1e-9) << "segment " << i;
            EXPECT_NEAR(seg[i].PipeInvert, pipe().DwZ + pipe().Slope * fromOutlet, 1e-9) << "segment " << i;
            EXPECT_NEAR(seg[i].PipeTop, seg[i].PipeInvert + pipe().Height, 1e-9) << "segment " << i;
        }
    }
};

// ---- M1: a raised outlet level ----------------------------------------------------

struct M1Case {
    std::string shape;
    double width, height;
    double slope;
    double share;  // Qw / Qfull
    double raise;  // outlet depth / normal depth
    double length; // long enough for the backwater to die out
};

std::ostream& operator<<(std::ostream& os, const M1Case& c) {
    return os << c.shape << " " << c.width << "x" << c.height << " S=" << c.slope << " Q/Qfull=" << c.share
              << " outlet " << c.raise << " y_n, " << c.length << " m";
}

class M1Test : public BackwaterTest, public ::testing::WithParamInterface<M1Case> {};

TEST_P(M1Test, RaisedOutletGivesADepthRisingDownstreamThatTendsToTheNormalDepthUpstream) {
    const M1Case c = GetParam();
    model::PipeLayoutType p = engine::sectionKindOf(c.shape) == engine::SectionKind::Circular
                                  ? testing::circularPipe(c.width, c.slope, 0.0015, c.length)
                                  : testing::gravityPipe(c.shape, c.width, c.width, c.height, c.slope, 0.0015, c.length);
    loadWithNormalDepth(p, c.share);
    const double yn = water().y_n;
    const double y0 = c.raise * yn;
    water().h0_Dw = pipe().DwZ + y0;

    const double up = engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    const std::size_t count = static_cast<std::size_t>(std::trunc(c.length)) + 2; // reaches of about 1 m
    ASSERT_EQ(seg.size(), count);
    ASSERT_EQ(model::BWsegmentCount, count);
    const std::size_t n = seg.size() - 1;
    EXPECT_EQ(up, seg[0].y);

    // The first segment carries the outlet depth moved by about one depth step.
    const double step = 0.01 * std::min(y0, 1.0);
    EXPECT_NEAR(seg[n].yd, y0, 2 * step);
    // Downstream the depth rises monotonically, with one depth step of
    // tolerance where the march meets the uniform remainder.
    for (std::size_t i = 0; i < n; ++i) EXPECT_LE(seg[i].yd, seg[i + 1].yd + 0.01 * yn) << "segment " << i;
    for (std::size_t i = 0; i <= n; ++i) EXPECT_GE(seg[i].yd, yn - 0.01 * yn) << "segment " << i;
    // Upstream it is the normal depth.
    EXPECT_NEAR(seg[0].yd, yn, 0.01 * yn);
    expectPositions();

    // Segment hydraulics: velocity, area and perimeter belong together, the
    // shear stress is positive, the travel time of a marched segment is the
    // reach over the velocity (the uniform ones take the step's, here 0, which
    // then becomes the mean of the segments').
    double dtSum = 0;
    for (const BWhydraulicType& g : seg) {
        EXPECT_NEAR(g.Vw * g.Aw, water().Qw, 0.02 * water().Qw);
        EXPECT_GT(g.tau, 0.0);
        if (g.dt != 0) {
            EXPECT_NEAR(g.dt, flow().dx / g.Vw / 86400, 1e-15);
        }
        EXPECT_NEAR(g.dm, g.Aw / g.Br, 1e-12);
        dtSum += g.dt;
    }
    EXPECT_EQ(seg[n].dt != 0, true);
    EXPECT_NEAR(flow().dt, dtSum / static_cast<double>(count), 1e-18);

    // Pipe results of the hydraulics computation.
    const auto& w = water();
    EXPECT_TRUE(w.HasBW);
    EXPECT_EQ(w.HasSignificantBW, c.raise > 1.5 && seg[n].yd > 1.5 * yn);
    EXPECT_FALSE(w.IsFlowingFull);
    double volume = 0, depth = 0;
    for (std::size_t i = 0; i < n; ++i) volume += (seg[i].Aw + seg[i + 1].Aw) / 2 * flow().dx;
    for (const BWhydraulicType& g : seg) depth += g.yd;
    EXPECT_NEAR(w.VolWater, volume, 1e-12);
    EXPECT_NEAR(w.dwMean, depth / static_cast<double>(count), 1e-12);
    EXPECT_NEAR(w.Fr_Up, seg[0].Vw / std::sqrt(engine::kGravity * seg[0].dm), 1e-12);
    EXPECT_NEAR(w.Fr_Dw, seg[n - 1].Vw / std::sqrt(engine::kGravity * seg[n - 1].dm), 1e-12);
    double residence = 0;
    for (const BWhydraulicType& g : seg) residence += flow().dx / g.Vw;
    EXPECT_NEAR(w.ResidenceTimeW, residence, 1e-9);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sections, M1Test,
                         ::testing::Values(M1Case{"CIRC", 0.5, 0, 0.005, 0.3, 1.6, 300},
                                           M1Case{"CIRC", 0.8, 0, 0.002, 0.1, 2.5, 900},
                                           M1Case{"CIRC", 0.4, 0, 0.01, 0.5, 1.2, 60},
                                           M1Case{"RECT", 1.2, 1.0, 0.003, 0.2, 2.0, 500},
                                           M1Case{"TRAPEZ", 1.5, 1.0, 0.002, 0.15, 1.8, 700}));

// A pipe shorter than its backwater: every segment comes from the march and
// the upstream level is the backwater level there.
TEST_F(BackwaterTest, BackwaterLongerThanThePipeIsMarchedToTheUpstreamEnd) {
    loadWithNormalDepth(testing::circularPipe(0.8, 0.002), 0.1);
    const double yn = water().y_n;
    water().h0_Dw = pipe().DwZ + 2.5 * yn;
    const double up = engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    for (std::size_t i = 0; i + 1 < seg.size(); ++i) EXPECT_LT(seg[i].yd, seg[i + 1].yd) << "segment " << i;
    EXPECT_GT(seg[0].yd, 1.5 * yn);
    EXPECT_EQ(up, seg[0].y);
    EXPECT_NEAR(up, pipe().UpZ + seg[0].yd, 1e-9);
    EXPECT_GT(up, pipe().UpZ + yn);
}

// An outlet level set at the normal depth (DwZ + y_n) gives back a start depth
// within the rounding of the elevations above or below y_n: the profile is the
// same whichever way that last bit falls (the march once rose from one and fell
// from the other, a depth step of a per cent in the segments of its first
// step).
struct AtNormalDepthCase {
    const char* name;
    double di, slope, share;
};
void PrintTo(const AtNormalDepthCase& c, std::ostream* os) { *os << c.name; }

class AtNormalDepthTest : public BackwaterTest, public ::testing::WithParamInterface<AtNormalDepthCase> {};

TEST_P(AtNormalDepthTest, OutletLevelAtTheNormalDepthGivesOneProfileWhicheverWayItsLastBitFalls) {
    const AtNormalDepthCase& c = GetParam();
    loadWithNormalDepth(testing::circularPipe(c.di, c.slope), c.share);
    const double level = pipe().DwZ + water().y_n;
    struct Profile {
        double up;
        std::vector<double> depths;
        double volume;
    };
    std::vector<Profile> profiles;
    for (const double h0 : {level, std::nextafter(level, 0.0), std::nextafter(level, 100.0)}) {
        water().h0_Dw = h0;
        Profile p{engine::BackwaterProfile(work, 0, 0), {}, water().VolWater};
        for (const BWhydraulicType& s : segments()) p.depths.push_back(s.yd);
        profiles.push_back(p);
    }
    // The three levels are three different numbers, two of them on either
    // side of DwZ + y_n once the invert is taken off again.
    ASSERT_LT(std::nextafter(level, 0.0) - pipe().DwZ, water().y_n);
    ASSERT_GT(std::nextafter(level, 100.0) - pipe().DwZ, water().y_n);
    for (std::size_t k = 1; k < profiles.size(); ++k) {
        EXPECT_EQ(profiles[k].up, profiles[0].up) << "level " << k;
        EXPECT_EQ(profiles[k].volume, profiles[0].volume) << "level " << k;
        EXPECT_EQ(profiles[k].depths, profiles[0].depths) << "level " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Pipes, AtNormalDepthTest,
                         ::testing::Values(AtNormalDepthCase{"small_share", 0.3, 0.004, 0.05},
                                           AtNormalDepthCase{"half_full", 0.8, 0.002, 0.5},
                                           AtNormalDepthCase{"steep_supercritical", 0.25, 0.03, 0.2},
                                           AtNormalDepthCase{"flat", 1.0, 0.0005, 0.3}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Free falls: critical depth at the outlet ------------------------------------------

TEST_F(BackwaterTest, HorizontalPipeFallsFreelyFromCriticalDepthAndRisesUpstreamOverItsWholeLength) {
    model::PipeLayoutType p = testing::circularPipe(0.6, 0.0);
    load(p, 0.05); // no capacity: the dispatch hands the pipe to the profile
    work.CalculatingHydraulics = true;
    engine::PipeHydraulics(work, 0, 0);
    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    EXPECT_EQ(water().h0_Dw, pipe().DwZ);
    EXPECT_EQ(water().y_n, engine::kFullSectionDepth);

    const double yc = engine::DownstreamBoundaryDepth(work, 0, 0);
    EXPECT_NEAR(seg[n].yd, yc, 0.0101 * std::min(yc, 1.0) + 1e-3 * yc);
    for (std::size_t i = 0; i < n; ++i) EXPECT_GT(seg[i].yd, seg[i + 1].yd) << "segment " << i;
    EXPECT_LT(seg[0].yd, 0.6);
    EXPECT_TRUE(water().HasSignificantBW);
    EXPECT_TRUE(water().HasBW);

    // Without slope the pipe's section values are the means over the segments.
    double vw = 0, aw = 0, br = 0, periW = 0;
    for (const BWhydraulicType& g : seg) vw += g.Vw, aw += g.Aw, br += g.Br, periW += g.PeriW;
    EXPECT_NEAR(water().Vw, vw / 52, 1e-12);
    EXPECT_NEAR(water().Aw, aw / 52, 1e-12);
    EXPECT_NEAR(water().Br, br / 52, 1e-12);
    EXPECT_NEAR(water().PeriW, periW / 52, 1e-12);
}

// A pipe without capacity is marched over its whole length: no segment is left
// to the uniform remainder, whose depth would be the full-section marker.
class MarchLengthTest : public BackwaterTest, public ::testing::WithParamInterface<double> {};

TEST_P(MarchLengthTest, PipeWithoutNormalDepthIsMarchedToItsUpstreamEnd) {
    const double length = GetParam();
    load(testing::circularPipe(0.5, 0.0, 0.0015, length), 0.04);
    work.CalculatingHydraulics = true;
    engine::PipeHydraulics(work, 0, 0);
    for (const BWhydraulicType& g : segments()) EXPECT_LT(g.yd, 10.0);
    EXPECT_LT(water().h0_Up, 1e3);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MarchLengthTest, ::testing::Values(3.7, 12.3, 37.3, 50.0, 73.9, 120.0, 333.3));

TEST_F(BackwaterTest, FreeOutfallOfAMildPipeStartsAtCriticalDepthAndRisesToTheNormalDepth) {
    loadWithNormalDepth(testing::circularPipe(0.5, 0.002), 0.3);
    const double yn = water().y_n;
    water().h0_Dw = pipe().DwZ; // the water falls freely at the outlet
    const double yc = engine::DownstreamBoundaryDepth(work, 0, 0);
    ASSERT_LT(yc, yn);
    engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    EXPECT_NEAR(seg[n].yd, yc, 0.0101 * yc + 1e-3 * yc);
    for (std::size_t i = 0; i < n; ++i) EXPECT_GE(seg[i].yd + 0.01 * yn, seg[i + 1].yd) << "segment " << i;
    EXPECT_NEAR(seg[0].yd, yn, 0.01 * yn);
}

// A supercritical pipe whose outlet level is its invert plus its critical
// depth (a free outfall, a free fall into a lower pipe, the entry to a
// pressure main) starts at its normal depth: its start depth is the critical
// depth, which the critical depth reaches. The level less the invert gives
// the critical depth back only to the rounding of the level, above or below
// it as the last bits of the invert fall; whichever way, the pipe runs at its
// normal depth to its outlet (the march once fell from the critical depth
// wherever the rounding came out above it: an outlet Froude number of 1.9 for
// 2.7).
struct FreeFallCase {
    const char* name;
    model::PipeLayoutType pipe;
    double share; // Qw / Qfull
};
void PrintTo(const FreeFallCase& c, std::ostream* os) { *os << c.name; }

class SupercriticalFreeFallTest : public BackwaterTest, public ::testing::WithParamInterface<FreeFallCase> {};

TEST_P(SupercriticalFreeFallTest, RunsAtItsNormalDepthWhateverTheLastBitsOfItsInvert) {
    const FreeFallCase& c = GetParam();
    std::size_t profiles = 0;
    for (const double invert : {0.37, 1.93, 7.61, 12.34, 20.13, 31.97, 63.96, 103.7, 255.93, 1000.01}) {
        for (const double dwz : {std::nextafter(invert, 0.0), invert, std::nextafter(invert, 2e3)}) {
            model::PipeLayoutType p = c.pipe;
            p.DwZ = dwz;
            p.UpZ = dwz + p.Slope * p.Length;
            loadWithNormalDepth(p, c.share);
            const double yn = water().y_n;
            const double yc = engine::DownstreamBoundaryDepth(work, 0, 0);
            ASSERT_GT(yc, 1.2 * yn) << "a supercritical pipe";
            ASSERT_LE(yc, pipe().Height);
            water().h0_Dw = pipe().DwZ + yc;
            engine::BackwaterProfile(work, 0, 0);
            // The first march step moves the depth by a step of 1 % of it.
            double farthest = 0;
            for (const BWhydraulicType& g : segments()) farthest = std::max(farthest, std::abs(g.yd - yn));
            EXPECT_LE(farthest, 0.021 * yn) << "invert " << dwz;
            EXPECT_NEAR(water().Fr_Dw, water().Fr_Up, 0.05 * water().Fr_Up) << "invert " << dwz;
            ++profiles;
        }
    }
    EXPECT_EQ(profiles, 30u);
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SupercriticalFreeFallTest,
    ::testing::Values(FreeFallCase{"circle", testing::circularPipe(0.25, 0.03, 0.0003, 73.4), 0.2},
                      // The critical depth found at the crown: the level is
                      // the invert plus the full section too.
                      FreeFallCase{"circle_critical_at_the_crown", testing::circularPipe(0.25, 0.03, 0.0015, 50), 0.85},
                      FreeFallCase{"rectangle", testing::gravityPipe("RECT", 0, 0.4, 0.3, 0.02, 0.0015, 61.7), 0.3},
                      FreeFallCase{"trapezoid", testing::gravityPipe("TRAPEZ", 0, 0.6, 0.4, 0.04, 0.0015, 48.3), 0.1}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- Against an independent integration of the energy equation --------------------------

// The friction slope of the logarithmic law at velocity V and hydraulic
// radius R, its friction factor solved to machine precision.
double lawFrictionSlope(double V, double R, double k) {
    const double re = V * R / engine::kKinematicViscosity;
    double x = engine::kSqrt2 / (8.1 * std::pow(R / k, 1.0 / 6.0));
    for (int i = 0; i < 200; ++i) x = engine::colebrookStep(k / R, re, x);
    return x * x * V * V / (engine::kTwoG * R);
}

// The depths of a circular pipe at 0, dx, 2 dx, ... upstream of its outlet
// (`count` of them), by dE / dxi = Sf - S0 (xi the distance upstream, E the
// specific energy with the profile's energy coefficient 1.1) integrated from
// the outlet depth y0 in depth steps of 1e-5 D, the friction slope at each
// step's mean depth. The depth moves towards the normal depth yn and stays
// there once it would cross it.
std::vector<double> integratedProfile(double D, double Q, double S0, double k, double y0, double yn, double dx,
                                      std::size_t count) {
    const auto energy = [&](double y) {
        const double V = Q / testing::circleAt(D, y).A;
        return y + 1.1 * V * V / engine::kTwoG;
    };
    const auto frictionAt = [&](double y) {
        const testing::CircleAt c = testing::circleAt(D, y);
        return lawFrictionSlope(Q / c.A, c.A / c.P, k);
    };
    const double dy = (y0 < yn ? 1 : -1) * 1e-5 * D;
    std::vector<double> depth{y0};
    double xi = 0, y = y0;
    while (depth.size() < count) {
        const double y2 = y + dy;
        // Just above a critical depth found to a Froude number within 1 %
        // the energy may still fall: those steps take no distance.
        const double step = std::max(0.0, (energy(y2) - energy(y)) / (frictionAt(y + dy / 2) - S0));
        const bool crosses = (dy > 0) == (y2 > yn);
        if (crosses || y2 >= D) {
            while (depth.size() < count) depth.push_back(crosses ? yn : y);
            break;
        }
        while (depth.size() < count && xi + step >= static_cast<double>(depth.size()) * dx) {
            const double t = (static_cast<double>(depth.size()) * dx - xi) / step;
            depth.push_back(y + t * dy);
        }
        xi += step;
        y = y2;
    }
    return depth;
}

struct IntegrationCase {
    const char* name;
    double D, slope, length;
    double flow;  // m3/s, of a pipe without capacity (no slope)
    double share; // the flow of a sloping pipe, as a share of its capacity
    double raise; // outlet depth over the normal depth; 0: a free outfall
};

void PrintTo(const IntegrationCase& c, std::ostream* os) { *os << c.name; }

class EnergyEquationTest : public BackwaterTest, public ::testing::WithParamInterface<IntegrationCase> {};

TEST_P(EnergyEquationTest, EverySegmentLiesWithinTwoPercentOfTheIntegratedProfile) {
    const IntegrationCase c = GetParam();
    model::PipeLayoutType p = testing::circularPipe(c.D, c.slope, 0.0015, c.length);
    p.UpZ = p.DwZ + c.slope * c.length;
    if (c.slope > 0) {
        loadWithNormalDepth(p, c.share);
    } else {
        // No capacity, no normal depth: the dispatch hands the pipe to the
        // profile, from a free outfall.
        load(p, c.flow);
        work.CalculatingHydraulics = true;
        engine::PipeHydraulics(work, 0, 0);
    }
    const double Q = water().Qw;
    const double yn = water().y_n;
    const double yc = engine::DownstreamBoundaryDepth(work, 0, 0);
    const double y0 = c.raise > 0 ? c.raise * yn : std::min(yn, yc);
    water().h0_Dw = pipe().DwZ + (c.raise > 0 ? y0 : 0.0);
    engine::BackwaterProfile(work, 0, 0);

    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    const std::vector<double> expected =
        integratedProfile(c.D, Q, c.slope, pipe().k_wet, y0, yn, flow().dx, seg.size());
    for (std::size_t k = 0; k <= n; ++k)
        EXPECT_NEAR(seg[n - k].yd, expected[k], 0.02 * expected[k]) << "segment " << n - k << ", " << k << " reaches up";
    EXPECT_FALSE(water().IsFlowingFull);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, EnergyEquationTest,
    ::testing::Values(
        // 3 l/s in a flat 300 mm pipe of 150 m falling freely at its outlet
        // (0.108 m at its upstream end by the energy equation).
        IntegrationCase{"Flat", 0.3, 0.0, 150, 0.003, 0, 0},
        // The same pipe rising 0.15 m towards its outlet.
        IntegrationCase{"Adverse", 0.3, -0.001, 150, 0.003, 0, 0},
        // Behind an outlet held 60 % above the normal depth.
        IntegrationCase{"M1", 0.5, 0.002, 400, 0, 0.3, 1.6},
        IntegrationCase{"M1Long", 0.8, 0.002, 900, 0, 0.1, 2.5},
        // A free outfall of a mild pipe: from the critical depth up to the
        // normal depth.
        IntegrationCase{"M2", 0.5, 0.002, 100, 0, 0.3, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// ---- Chambers ------------------------------------------------------------------------

TEST_F(BackwaterTest, ChamberSurfaceIsFlat) {
    model::PipeLayoutType p = testing::gravityPipe("RECT", 1.0, 2.0, 1.5, 0.01, 0.0015, 8.0);
    p.PipeType = std::string_view("C");
    load(p, 0.2);
    engine::PipeHydraulics(work, 0, 0);
    work.CalculatingHydraulics = true;
    water().h0_Dw = pipe().DwZ + 0.5;
    const double up = engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    ASSERT_GE(seg.size(), 3u);
    for (std::size_t i = 0; i <= n; ++i) {
        EXPECT_DOUBLE_EQ(seg[i].yd, 0.5) << "segment " << i;
        EXPECT_DOUBLE_EQ(seg[i].y, seg[n].y) << "segment " << i;
        EXPECT_DOUBLE_EQ(seg[i].Aw, 1.0) << "segment " << i;
    }
    EXPECT_DOUBLE_EQ(up, pipe().DwZ + 0.5);
    // The invert still follows the chamber's slope.
    EXPECT_NEAR(seg[0].PipeInvert - seg[n].PipeInvert, 0.01 * static_cast<double>(n) * flow().dx, 1e-12);
}

TEST_F(BackwaterTest, ChamberInTheJumpSearchTakesItsOwnReaerationEverywhere) {
    model::PipeLayoutType p = testing::gravityPipe("RECT", 1.0, 2.0, 1.5, 0.0, 0.0015, 8.0);
    p.PipeType = std::string_view("C");
    p.Chamber_KLa = 12.5;
    load(p, 0.2, 3);
    engine::PipeHydraulics(work, 0, 0);
    water().h0_Dw = pipe().DwZ + 0.5;
    work.FindHydJumps = true;
    engine::BackwaterProfile(work, 0, 0);
    for (const BWhydraulicType& g : segments()) EXPECT_EQ(g.KLa_O2, 12.5);
    for (std::uint32_t s = 0; s <= 3; ++s) EXPECT_EQ(flow(s).KLa_O2, 12.5) << "slot " << s;
}

// ---- No water ----------------------------------------------------------------------------

TEST_F(BackwaterTest, PipeWithoutWaterHasTheStillWaterProfile) {
    load(testing::circularPipe(0.5, 0.005), 0.0);
    engine::GasSpaceGeometry(work, 0, 0);
    flow().dt = 0.25;
    water().ResidenceTimeW = 9;
    gas().ResidenceTimeG = 9;
    work.CalculatingHydraulics = true;
    const double up = engine::BackwaterProfile(work, 0, 0);
    EXPECT_EQ(up, pipe().UpZ);
    for (const BWhydraulicType& g : segments()) {
        EXPECT_EQ(g.y, pipe().DwZ);
        EXPECT_EQ(g.Vw, 0.0);
        EXPECT_EQ(g.Aw, 0.0);
        EXPECT_EQ(g.dt, 0.25);
        EXPECT_EQ(g.Ag, gas().Ag);
        EXPECT_EQ(g.PeriC, gas().PeriC);
    }
    EXPECT_EQ(water().ResidenceTimeW, 0.0);
    EXPECT_EQ(gas().ResidenceTimeG, 0.0);
    EXPECT_EQ(water().VolWater, 0.0);
    EXPECT_FALSE(water().IsFlowingFull);
}

// ---- Segments ------------------------------------------------------------------------------

TEST(BackwaterSegments, CountIsTheNearestIntegerToLengthOverReachPlusOneInThirtyTwoBits) {
    EXPECT_EQ(engine::backwaterSegmentCount(50.0, 50.0 / 51), 52u);
    EXPECT_EQ(engine::backwaterSegmentCount(3.0, 1.0), 4u);
    EXPECT_EQ(engine::backwaterSegmentCount(3.5, 1.0), 4u); // 4.5 to the even neighbour
    EXPECT_EQ(engine::backwaterSegmentCount(2.5, 1.0), 4u); // 3.5 to the even neighbour
    EXPECT_EQ(engine::backwaterSegmentCount(70000.0, 1.0), 70001u);
    EXPECT_EQ(engine::backwaterSegmentCount(0.0, 0.0), 1u);
}

TEST_F(BackwaterTest, LongPipeInShortReachesHasMoreThanSixtyFiveThousandSegments) {
    load(testing::circularPipe(0.5, 0.001, 0.0015, 70000.0), 0.0);
    flow().dx = 1.0;
    engine::BackwaterProfile(work, 0, 0);
    EXPECT_EQ(model::BWsegmentCount, 70001u);
    EXPECT_EQ(segments().size(), 70001u);
}

// Reaches longer than half the pipe leave fewer than three segments; the end
// slopes and the outlet Froude number then use the segments there are.
TEST_F(BackwaterTest, PipeOfOneOrTwoSegmentsIsProfiledWithoutReadingBeyondThem) {
    for (const double length : {1.2, 0.4}) {
        load(testing::circularPipe(0.5, 0.005, 0.0015, length));
        water().Qw = 0.2 * pipe().Qfull;
        engine::PipeHydraulics(work, 0, 0);
        flow().dx = 1.0;
        water().h0_Dw = pipe().DwZ + 1.5 * water().y_n;
        water().HydJump = true;
        water().Fr_Dw = 2.0;
        work.CalculatingHydraulics = true;
        engine::BackwaterProfile(work, 0, 0);
        EXPECT_EQ(segments().size(), length > 1 ? 2u : 1u);
        work.CalculatingHydraulics = false;
        work.FindHydJumps = true;
        engine::BackwaterProfile(work, 0, 0);
        for (const BWhydraulicType& g : segments()) EXPECT_TRUE(std::isfinite(g.KLa_O2));
        EXPECT_TRUE(std::isfinite(water().Fr_Dw));
        work.FindHydJumps = false;
    }
}

// ---- Reaeration outside the hydraulics computation ------------------------------------------

TEST_F(BackwaterTest, EverySegmentGetsTheReaerationOfItsSurfaceSlope) {
    model::PipeLayoutType p = testing::circularPipe(0.5, 0.005, 0.0015, 3.0);
    loadWithNormalDepth(p, 0.3);
    flow().dx = 1.0; // four segments
    water().h0_Dw = pipe().DwZ + 1.8 * water().y_n;
    work.CalculatingHydraulics = false;
    engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    ASSERT_EQ(seg.size(), 4u);
    const auto expected = [&](std::size_t i, std::size_t a, std::size_t b) {
        const double ss = std::max(0.0, (seg[a].y - seg[b].y) / 2.0);
        const double fr = seg[i].Vw / std::sqrt(9.8 * seg[i].dm);
        return (1 + 0.2 * fr * fr) * 20.64 * std::pow(ss * seg[i].Vw, 0.375) / seg[i].dm;
    };
    EXPECT_NEAR(seg[0].KLa_O2, expected(0, 0, 2), 1e-9 * seg[0].KLa_O2);
    EXPECT_NEAR(seg[1].KLa_O2, expected(1, 0, 2), 1e-9 * seg[1].KLa_O2);
    EXPECT_NEAR(seg[2].KLa_O2, expected(2, 1, 3), 1e-9 * seg[2].KLa_O2);
    EXPECT_NEAR(seg[3].KLa_O2, expected(3, 1, 3), 1e-9 * seg[3].KLa_O2);
    EXPECT_GT(seg[0].KLa_O2, 0.0);
}

// ---- Critical depth -----------------------------------------------------------------------

struct CriticalCase {
    std::string shape;
    double width, height;
    double Q;
};

std::ostream& operator<<(std::ostream& os, const CriticalCase& c) {
    return os << c.shape << " " << c.width << "x" << c.height << " Q=" << c.Q;
}

class CriticalDepthTest : public OnePipeModel, public ::testing::WithParamInterface<CriticalCase> {};

TEST_P(CriticalDepthTest, SearchEndsWithinOneHundredthOfFroudeNumberOne) {
    const CriticalCase c = GetParam();
    const engine::SectionKind kind = engine::sectionKindOf(c.shape);
    load(kind == engine::SectionKind::Circular ? testing::circularPipe(c.width, 0.005)
                                               : testing::gravityPipe(c.shape, c.width, c.width, c.height, 0.005),
         c.Q);
    const double y = engine::DownstreamBoundaryDepth(work, 0, 0);
    ASSERT_GT(y, 0);
    ASSERT_LT(y, c.height);
    double A = 0, B = 0;
    if (kind == engine::SectionKind::Circular) {
        const testing::CircleAt at = testing::circleAt(c.width, y);
        A = at.A;
        B = at.B;
    } else {
        const double b = c.width - c.height / 2;
        B = b + 0.5 * y;
        A = (b + B) / 2 * y;
    }
    EXPECT_NEAR(froude(c.Q, A, B), 1.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Searches, CriticalDepthTest,
                         ::testing::Values(CriticalCase{"CIRC", 0.5, 0.5, 0.05}, CriticalCase{"CIRC", 0.3, 0.3, 0.002},
                                           CriticalCase{"CIRC", 1.2, 1.2, 1.0}, CriticalCase{"CIRC", 0.8, 0.8, 0.5},
                                           CriticalCase{"TRAPEZ", 1.5, 1.0, 0.3},
                                           CriticalCase{"TRAPEZ", 0.9, 1.2, 0.05},
                                           CriticalCase{"trapez", 3.0, 1.0, 2.0}));

struct RectangleCase {
    double width, height, Q;
};

class RectangleCriticalDepthTest : public OnePipeModel, public ::testing::WithParamInterface<RectangleCase> {};

// The rectangle's critical depth makes Q / (W y sqrt(g y)) = 1: y = (Q² / (g W²))^(1/3).
TEST_P(RectangleCriticalDepthTest, IsTheClosedForm) {
    const RectangleCase c = GetParam();
    load(testing::gravityPipe("RECT", c.width, c.width, c.height, 0.005), c.Q);
    const double y = engine::DownstreamBoundaryDepth(work, 0, 0);
    const double closed = std::cbrt(c.Q * c.Q / (engine::kGravity * c.width * c.width));
    ASSERT_LT(closed, c.height);
    EXPECT_NEAR(y, closed, 1e-9);
    EXPECT_NEAR(froude(c.Q, c.width * y, c.width), 1.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Widths, RectangleCriticalDepthTest,
                         ::testing::Values(RectangleCase{0.6, 1.0, 0.1}, RectangleCase{2.5, 1.5, 3.0},
                                           RectangleCase{1.7, 0.8, 0.02}));

TEST_F(OnePipeModel, CriticalDepthIsNeverAboveTheHeightAndZeroWithoutFlow) {
    load(testing::gravityPipe("RECT", 0.5, 0.5, 0.3, 0.005), 2.0);
    EXPECT_EQ(engine::DownstreamBoundaryDepth(work, 0, 0), 0.3);
    load(testing::circularPipe(0.3, 0.005), 5.0);
    EXPECT_EQ(engine::DownstreamBoundaryDepth(work, 0, 0), 0.3);
    load(testing::circularPipe(0.3, 0.005), 0.0);
    EXPECT_EQ(engine::DownstreamBoundaryDepth(work, 0, 0), 0.0);
}

TEST_F(OnePipeModel, CriticalDepthOfACustomCircleTableReachesFroudeNumberOne) {
    model::PipeShapes = {testing::circleTable(0.6)};
    model::PipeLayoutType p = testing::gravityPipe("Round", 0.6, 0.6, 0.6, 0.005);
    load(p, 0.08);
    const double y = engine::DownstreamBoundaryDepth(work, 0, 0);
    const engine::TableCut cut = engine::tableAt(engine::cutTable(model::PipeShapes[0]), y);
    EXPECT_NEAR(froude(0.08, cut.A, cut.B), 1.0, 0.01);
    const testing::CircleAt circle = testing::circleAt(0.6, y);
    EXPECT_NEAR(froude(0.08, circle.A, circle.B), 1.0, 0.02);
}

TEST_F(OnePipeModel, CriticalDepthAboveSedimentReachesFroudeNumberOneOnTheSectionAboveTheBed) {
    const double W = 1.0, H = 1.0, bed = 0.15, Q = 0.2;
    model::PipeSedShapes = {testing::rectangleAboveBed(W, H, bed)};
    model::PipeLayoutType p = testing::circularPipe(H, 0.005);
    p.PipeShape = std::string_view("RECT");
    p.SedimentDepth = bed;
    load(p, Q);
    const double y = engine::DownstreamBoundaryDepth(work, 0, 0);
    EXPECT_NEAR(froude(Q, W * (y - bed), W), 1.0, 0.01);
    // The free rectangle above the bed: its closed form, to the search's tolerance.
    EXPECT_NEAR(y - bed, std::cbrt(Q * Q / (engine::kGravity * W * W)), 0.01 * (y - bed));
}

TEST_F(BackwaterTest, ProfileOverSedimentTakesTheSectionAboveTheBed) {
    const double W = 1.2, H = 1.0, bed = 0.25;
    model::PipeSedShapes = {testing::rectangleAboveBed(W, H, bed)};
    model::PipeLayoutType p = testing::gravityPipe("CIRC", H, W, H, 0.003, 0.0015, 200);
    p.SedimentDepth = bed;
    p.Qfull = 0.9;
    p.Vwfull = 1.0;
    load(p, 0.25);
    engine::PipeHydraulics(work, 0, 0);
    const double yn = water().y_n;
    ASSERT_GT(yn, bed);
    work.CalculatingHydraulics = true;
    water().h0_Dw = pipe().DwZ + bed + 1.5 * (yn - bed);
    engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    for (const BWhydraulicType& g : seg) {
        EXPECT_NEAR(g.Aw, W * (g.yd - bed), 1e-9);
        EXPECT_NEAR(g.Br, W, 1e-12);
        EXPECT_NEAR(g.Ag, W * (H - bed) - g.Aw, 1e-9);
    }
    EXPECT_GT(seg.back().yd, seg.front().yd);
    EXPECT_EQ(model::RunWarningsCount, 0u);
}

// ---- Hydraulic jumps ----------------------------------------------------------------------

struct JumpFactorCase {
    double Fr, factor;
};

class JumpFactorTest : public OnePipeModel, public ::testing::WithParamInterface<JumpFactorCase> {};

TEST_P(JumpFactorTest, IsPiecewiseLinearThroughTheFourParameters) {
    EXPECT_NEAR(engine::hydJumpFactor(GetParam().Fr), GetParam().factor, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(DefaultParameters, JumpFactorTest,
                         ::testing::Values(JumpFactorCase{1.7, 5}, JumpFactorCase{2.1, 6.5}, JumpFactorCase{2.5, 8},
                                           JumpFactorCase{3.5, 11.5}, JumpFactorCase{4.5, 15},
                                           JumpFactorCase{6.75, 20}, JumpFactorCase{9, 25}, JumpFactorCase{14, 25},
                                           JumpFactorCase{1.2, 5}));

// A steep pipe whose outlet is held up: supercritical normal flow upstream, a
// jump to the subcritical backwater downstream.
TEST_F(BackwaterTest, JumpFromSupercriticalFlowIntoTheBackwaterRaisesTheReaerationWhereItEnds) {
    loadWithNormalDepth(testing::circularPipe(0.5, 0.05), 0.1);
    const double yn = water().y_n;
    ASSERT_GT(water().Vw / std::sqrt(engine::kGravity * water().Aw / water().Br), 1.7);
    water().h0_Dw = pipe().DwZ + 0.45;
    flow().KLa_O2 = 3.0;
    engine::BackwaterProfile(work, 0, 0); // the hydraulics computation
    ASSERT_NEAR(segments()[0].yd, yn, 0.01 * yn);

    work.CalculatingHydraulics = false;
    engine::BackwaterProfile(work, 0, 0); // the process pass, without the search
    const std::vector<BWhydraulicType> before = segments();
    work.FindHydJumps = true;
    engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    ASSERT_EQ(work.HydJumpList.size(), 1u);

    // The jump start: the largest Froude number above 1.7 with one below 1
    // within three segments downstream; the end: the largest fall to the next.
    double frMax = 0, largest = 0;
    std::size_t kJ = 0, kD = 0;
    for (std::size_t gap = 1; gap <= 3; ++gap)
        for (std::size_t k = 0; k + gap < n; ++k)
            if (seg[k].Fr > 1.7 && seg[k + gap].Fr < 1 && seg[k].Fr > frMax) frMax = seg[k].Fr, kJ = k;
    for (std::size_t k = 0; k < n; ++k)
        if (seg[k].Fr - seg[k + 1].Fr > largest) largest = seg[k].Fr - seg[k + 1].Fr, kD = k;
    ASSERT_GT(frMax, 1.7);
    for (std::size_t i = 0; i <= n; ++i) {
        EXPECT_NEAR(seg[i].Fr, seg[i].Vw / std::sqrt(engine::kGravity * seg[i].dm), 1e-12);
        if (i != kD) {
            EXPECT_EQ(seg[i].KLa_O2, before[i].KLa_O2) << "segment " << i;
        }
    }
    const double F = engine::hydJumpFactor(frMax);
    const double lj = std::max(0.0, (seg[n - 1].dm - seg[kJ].dm) * (7.6 - 0.1 * frMax));
    const double dX = work.lastDistanceStep;
    const double r = lj / dX;
    const double expected = dX > lj ? before[kJ].KLa_O2 * (F * r + 1 - r) : F * r * before[kJ].KLa_O2;
    EXPECT_DOUBLE_EQ(seg[kD].KLa_O2, std::min(expected, 1e6));
    EXPECT_GT(seg[kD].KLa_O2, before[kD].KLa_O2);

    const auto& row = work.HydJumpList[0];
    EXPECT_EQ(row[0], 0.0);
    EXPECT_NEAR(row[1], pipe().UpX + (pipe().DwX - pipe().UpX) * static_cast<double>(kD) / static_cast<double>(n),
                1e-9);
    EXPECT_EQ(row[2], 0.0);
}

TEST_F(BackwaterTest, JumpAtTheOutletRaisesTheReaerationOfTheLastReach) {
    loadWithNormalDepth(testing::circularPipe(0.5, 0.05), 0.1);
    water().h0_Dw = pipe().DwZ + water().y_n;
    engine::BackwaterProfile(work, 0, 0);
    const double frDw = water().Fr_Dw;
    ASSERT_GT(frDw, 1.73);
    water().HydJump = true;
    work.CalculatingHydraulics = false;
    engine::BackwaterProfile(work, 0, 0);
    const std::vector<BWhydraulicType> before = segments();
    work.FindHydJumps = true;
    engine::BackwaterProfile(work, 0, 0);
    const auto& seg = segments();
    const std::size_t n = seg.size() - 1;
    ASSERT_EQ(work.HydJumpList.size(), 1u);
    EXPECT_EQ(work.HydJumpList[0][1], pipe().DwX);
    EXPECT_EQ(work.HydJumpList[0][2], pipe().DwY);
    const double F = engine::hydJumpFactor(frDw);
    const double lj = seg[n].dm * (7.6 - 0.1 * frDw);
    const double r = lj / work.lastDistanceStep;
    const double k = before[n - 1].KLa_O2;
    const double expected = work.lastDistanceStep > lj ? k * (F * r + 1 - r) : F * r * k;
    EXPECT_DOUBLE_EQ(seg[n - 1].KLa_O2, std::min(expected, 1e6));
}

// ---- The march bound ----------------------------------------------------------------------

// A grossly overloaded horizontal pipe: the friction slope of the full section
// is so steep that the march would need hundreds of thousands of steps. The
// bound ends it, fills the segments not reached with its last state and warns.
TEST_F(BackwaterTest, MarchThatWouldNotEndInTimeStopsAtItsBoundWithAWarning) {
    load(testing::circularPipe(0.1, 0.0), 0.5);
    work.CalculatingHydraulics = true;
    engine::PipeHydraulics(work, 0, 0);
    ASSERT_EQ(model::RunWarningsCount, 1u);
    EXPECT_EQ(model::RunWarnings[0], "The backwater march of the pipe P1 in time step 1 reached its limit of 100000 "
                                     "iterations; the last value is used.");
    const auto& seg = segments();
    for (std::size_t i = 0; i + 1 < seg.size(); ++i) EXPECT_GE(seg[i].y, seg[i + 1].y) << "segment " << i;
    for (const BWhydraulicType& g : seg) EXPECT_TRUE(std::isfinite(g.y) && g.y < engine::kFullSectionDepth);
    EXPECT_TRUE(water().IsFlowingFull);
}

} // namespace
} // namespace corvane
