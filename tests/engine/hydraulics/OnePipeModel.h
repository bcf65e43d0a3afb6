#pragma once
// A model of one pipe for the tests of the one-pipe hydraulics: the model
// arrays sized for one pipe and a few steps, the parameters the hydraulics read
// at their factory values, and the closed forms the results are checked
// against.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/hydraulics/Sections.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::testing {

// A gravity pipe of the given section, 50 m long, its invert falling by
// slope × length to a downstream invert at 10 m.
inline model::PipeLayoutType gravityPipe(const std::string& shape, double di, double width, double height,
                                         double slope, double k = 0.0015, double length = 50.0) {
    model::PipeLayoutType p{};
    p.PipeName = std::string_view("P1");
    p.PipeType = std::string_view("G");
    p.PipeShape = shape;
    p.Di = di;
    p.Width = width;
    p.Height = height;
    p.k_wet = k;
    p.Length = length;
    p.Slope = slope;
    p.DwZ = 10.0;
    p.UpZ = 10.0 + slope * length;
    p.UpX = 0;
    p.UpY = 0;
    p.DwX = length;
    p.DwY = 0;
    return p;
}

inline model::PipeLayoutType circularPipe(double di, double slope, double k = 0.0015, double length = 50.0) {
    return gravityPipe("CIRC", di, di, di, slope, k, length);
}

// The velocity of uniform flow by the logarithmic friction law at hydraulic
// radius R and slope S, solved to machine precision: v = sqrt(2g R S) / x with
// x from Re = v R / nu.
inline double frictionLawVelocity(double R, double S, double k) {
    double v = 1.0;
    for (int i = 0; i < 200; ++i) {
        double x = engine::kSqrt2 / (8.1 * std::pow(R / k, 1.0 / 6.0));
        const double re = v * R / engine::kKinematicViscosity;
        for (int j = 0; j < 200; ++j) x = engine::colebrookStep(k / R, re, x);
        const double next = std::sqrt(engine::kTwoG * R * S) / x;
        if (std::abs(next - v) <= 1e-15 * v) break;
        v = next;
    }
    return v;
}

// The Strickler velocity with the exponent the normal depth uses.
inline double stricklerVelocity(double R, double S, double k) {
    return 25.6 / std::pow(k, 1.0 / 6.0) * std::pow(R, 0.6667) * std::sqrt(S);
}

// Circle of diameter D at depth y: half angle, area, perimeter, surface width.
struct CircleAt {
    double theta, A, P, B;
};
inline CircleAt circleAt(double D, double y) {
    const double theta = std::acos(1 - 2 * y / D);
    const double A = D * D / 8 * (2 * theta - std::sin(2 * theta));
    const double B = 2 * std::sqrt(std::max(0.0, D * D / 4 - (D / 2 - y) * (D / 2 - y)));
    return {theta, A, theta * D, B};
}

// A custom table of a circle of diameter D in `cuts` equal slices, built as
// the network conversion builds its tables: areas and perimeters summed over
// trapezoidal slices, cut 0 holding its width as perimeter, the top cut adding
// its width to close the section.
inline model::PipeShapeType circleTable(double D, std::size_t cuts = 101) {
    model::PipeShapeType t{};
    t.nCuts = static_cast<std::uint16_t>(cuts);
    t.Height = D;
    t.Width = D;
    for (std::size_t k = 0; k < cuts; ++k) {
        const double y = D * static_cast<double>(k) / static_cast<double>(cuts - 1);
        t.Hw[k] = y;
        t.Bw[k] = circleAt(D, y).B;
    }
    t.Aw[0] = 0;
    t.Pw[0] = t.Bw[0];
    for (std::size_t k = 1; k < cuts; ++k) {
        const double dh = t.Hw[k] - t.Hw[k - 1];
        const double halfDb = (t.Bw[k] - t.Bw[k - 1]) / 2;
        t.Aw[k] = t.Aw[k - 1] + dh * (t.Bw[k] + t.Bw[k - 1]) / 2;
        t.Pw[k] = t.Pw[k - 1] + 2 * std::sqrt(halfDb * halfDb + dh * dh);
    }
    t.Pw[cuts - 1] += t.Bw[cuts - 1];
    return t;
}

// The section above a sediment bed at level `bed` in a width x height
// rectangle, as a sediment table of 100 slices from the invert: the cuts below
// the bed are empty, the bed's cut is as wide as the pipe, the top cut closes
// the section. `bed` must lie on a cut level (a multiple of height / 100).
inline model::PipeSedShapeType rectangleAboveBed(double width, double height, double bed) {
    model::PipeSedShapeType t{};
    t.nCuts = 100;
    t.Height = height;
    t.Width = width;
    for (std::size_t k = 0; k <= 100; ++k) {
        const double y = height * static_cast<double>(k) / 100;
        t.Hw[k] = y;
        if (y < bed - 1e-12) continue;
        t.Bw[k] = width;
        t.Aw[k] = width * (y - bed);
        t.Pw[k] = width + 2 * (y - bed);
    }
    t.Pw[100] += width;
    return t;
}

// The model holding one pipe for `steps` time steps (arrays of steps + 1
// slots), with the parameters the hydraulics read at their factory values.
class OnePipeModel : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset() {
        model::PipeLayout.clear();
        model::WaterHydraulics.clear();
        model::GasHydraulics.clear();
        model::PipeFlowPar.clear();
        model::VarParEnd.clear();
        model::PipeShapes.clear();
        model::PipeSedShapes.clear();
        model::BWsegments.clear();
        model::BWsegmentCount = 0;
        model::runWarnings().clear();
        model::ProjectSetupRecord.nPipes = 0;
        model::ProjectSetupRecord.nSteps = 0;
        model::ProjectSetupRecord.CurrentTime = 0;
        model::ParSetRecord.BWgraphThreshold = 1.5;
        model::DefaultChamberWaterDepth = 0.5;
        model::HydJump_1_7 = 5;
        model::HydJump_2_5 = 8;
        model::HydJump_4_5 = 15;
        model::HydJump_9_0 = 25;
        engine::clearArithmeticFlags();
    }

    // Puts the pipe into the model with its full-flow capacity by the friction
    // law (gravity pipes with a positive slope), the reach length of the run
    // preparation for a default reach of 1 m, and the inflow of step 0.
    static void load(model::PipeLayoutType p, double qw = 0, std::uint32_t steps = 1) {
        if (p.PipeType == std::string_view("G") && p.Slope > 0 && p.Qfull == 0) setCapacity(p);
        model::PipeLayout = {p};
        model::ProjectSetupRecord.nPipes = 1;
        model::ProjectSetupRecord.nSteps = steps;
        model::WaterHydraulics.assign(1, steps + 1);
        model::GasHydraulics.assign(1, steps + 1);
        model::PipeFlowPar.assign(1, steps + 1);
        model::VarParEnd.assign(1, steps + 1);
        for (auto& f : model::PipeFlowPar[0]) f.dx = reachLength(p.Length, 1.0);
        water().Qw = qw;
    }

    // The capacity of a circle, rectangle or trapezoid flowing just full (the
    // perimeters as the network conversion takes them).
    static void setCapacity(model::PipeLayoutType& p) {
        const engine::SectionKind kind = engine::sectionKindOf(p.PipeShape.view());
        double A = 0, R = 0;
        if (kind == engine::SectionKind::Rectangular) {
            A = p.Width * p.Height;
            R = A / (2 * p.Width + 2 * p.Height);
        } else if (kind == engine::SectionKind::Trapezoidal) {
            const double b = p.Width - p.Height / 2;
            A = p.Height / 2 * (p.Width + b);
            R = A / (2 * std::sqrt(p.Height * p.Height + p.Height * p.Height / 16) + b);
        } else {
            A = engine::kQuarterPi * p.Di * p.Di;
            R = p.Di / 4;
        }
        p.Vwfull = frictionLawVelocity(R, p.Slope, p.k_wet);
        p.Qfull = p.Vwfull * A;
    }

    // The reach length of the run preparation: L / (Trunc(L / dx) + 1).
    static double reachLength(double L, double dxDefault) { return L / (std::trunc(L / dxDefault) + 1); }

    static model::PipeLayoutType& pipe() { return model::PipeLayout[0]; }
    static model::WaterHydraulicsType& water(std::uint32_t step = 0) { return model::WaterHydraulics[0][step]; }
    static model::GasHydraulicsType& gas(std::uint32_t step = 0) { return model::GasHydraulics[0][step]; }
    static model::PipeFlowParType& flow(std::uint32_t step = 0) { return model::PipeFlowPar[0][step]; }

    engine::HydraulicsWork work;
};

} // namespace corvane::testing
