#include "engine/hydraulics/PipeHydraulics.h"

#include <algorithm>
#include <cmath>

#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/Sections.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

namespace {

using model::GasHydraulicsType;
using model::PipeLayoutType;
using model::WaterHydraulicsType;

// How the five normal-depth routines differ in their loop.
struct NormalDepthLoop {
    double lowFlowShare;     // below this share of Qfull the Strickler law
    double frictionTolerance;
    double velocityTolerance;
    bool sedimentStop;       // end after kSedimentNormalDepthPasses with the mean velocity
};

constexpr NormalDepthLoop kCircLoop{1e-4, 1e-5, 1e-5, false};
constexpr NormalDepthLoop kRectLoop{0.02, 1e-5, 1e-5, false};
constexpr NormalDepthLoop kTrapezLoop{0.02, 1e-4, 1e-4, false};
constexpr NormalDepthLoop kShapeLoop{0.02, 1e-5, 1e-5, false};
constexpr NormalDepthLoop kSedShapeLoop{0.02, 1e-5, 1e-5, true};

struct Records {
    const PipeLayoutType& pipe;
    WaterHydraulicsType& water;
    GasHydraulicsType& gas;
};

Records records(std::uint32_t pipe, std::uint32_t step) {
    return {model::PipeLayout.at(pipe), model::WaterHydraulics.at(pipe, step), model::GasHydraulics.at(pipe, step)};
}

// The velocity fixed point shared by the normal-depth routines. `geometry(A)`
// gives the wetted perimeter at the demanded area A (it may change A, as the
// table routines cap it) and keeps the depth it found. Returns the area of the
// last pass.
template <class Geometry>
double solveNormalDepth(std::uint32_t pipeIndex, std::uint32_t step, const NormalDepthLoop& loop,
                        Geometry&& geometry) {
    const Records r = records(pipeIndex, step);
    const PipeLayoutType& p = r.pipe;
    const double qw = r.water.Qw;
    const double share = qw / p.Qfull;
    const double stricklerFactor = 25.6 / Power(p.k_wet, 1.0 / 6.0);
    const double rootSlope = Power(p.Slope, 0.5);

    double c = p.Vwfull * std::sqrt(share);
    double area = 0;
    for (int pass = 1;; ++pass) {
        const double cPrev = c;
        area = qw / cPrev;
        const double perimeter = geometry(area);
        const double radius = area / perimeter;
        if (share < loop.lowFlowShare) {
            c = stricklerFactor * Power(radius, 0.6667) * rootSlope;
        } else {
            const double re = cPrev * radius / kKinematicViscosity;
            const FrictionFactor f = colebrookFactor(radius, p.k_wet, re, loop.frictionTolerance, kMaxFrictionSteps);
            if (!f.converged)
                addRunWarning(iterationBoundWarning(pipeIndex, step, "friction factor", kMaxFrictionSteps));
            c = f.x > 0 ? (std::sqrt(kTwoG * p.Slope * radius) / f.x + cPrev) / 2 : cPrev / 2;
        }
        if (!std::isfinite(c)) break; // the failure stays raised for the caller
        if (std::abs(cPrev - c) / c < loop.velocityTolerance) break;
        if (loop.sedimentStop && pass == kSedimentNormalDepthPasses) {
            c = (cPrev + c) / 2;
            break;
        }
        if (pass == kMaxNormalDepthPasses) {
            addRunWarning(iterationBoundWarning(pipeIndex, step, "normal depth", kMaxNormalDepthPasses));
            break;
        }
    }
    return area;
}

// The geometry of a cut table at a demanded area: the cut i above it, the
// rise h above cut i − 1 and the widening s of each side there, the wetted
// perimeter P.
struct TableDepth {
    std::size_t i = 0;
    double h = 0;
    double s = 0;
    double P = 0;
};

TableDepth tableDepth(const CutTable& t, double& area) {
    const std::size_t top = t.top;
    if (area > t.aw(top)) area = 0.9 * t.aw(top);
    TableDepth d;
    std::size_t i = 0;
    while (i < top && !(t.aw(i) >= area)) ++i;
    d.i = i;
    if (i == 0) {
        // Not above the first cut's area: there is no cut below to rise from,
        // so the depth is 0 with the first cut's width and perimeter.
        d.P = t.pw(0);
        return d;
    }
    const double dA = area - t.aw(i - 1);
    const double v = t.bw(i - 1);
    const double dB = t.bw(i) - t.bw(i - 1);
    if (dB != 0) {
        const double w = (t.hw(i) - t.hw(i - 1)) / (dB / 2);
        d.h = (std::sqrt(v * v + 4 * dA / w) - v) / (2 / w);
        d.s = d.h / w;
        d.P = t.pw(i - 1) + 2 * std::sqrt(d.s * d.s + d.h * d.h);
    } else {
        d.h = dA / v;
        d.s = 0;
        d.P = t.pw(i - 1) + 2 * d.h;
    }
    return d;
}

void normalDepthTable(std::uint32_t pipe, std::uint32_t step, const CutTable& t, const NormalDepthLoop& loop) {
    TableDepth last;
    const double area = solveNormalDepth(pipe, step, loop, [&](double& a) {
        last = tableDepth(t, a);
        return last.P;
    });
    const Records r = records(pipe, step);
    r.water.Aw = area;
    if (last.i == 0) {
        r.water.y_n = 0;
        r.water.Br = t.bw(0);
    } else {
        r.water.y_n = t.hw(last.i - 1) + last.h;
        r.water.Br = t.bw(last.i - 1) + 2 * last.s;
    }
    r.water.PeriW = last.P;
    r.gas.PeriC = t.pw(t.top) - r.water.PeriW;
    r.gas.Ag = t.aw(t.top) - r.water.Aw;
}

bool usableCustomTable(const PipeLayoutType& p) {
    return p.ShapeNo < model::PipeShapes.size() && usableTable(model::PipeShapes[p.ShapeNo]);
}

bool usableSedimentTable(const PipeLayoutType& p) {
    return p.SedShapeNo < model::PipeSedShapes.size() && usableTable(model::PipeSedShapes[p.SedShapeNo]);
}

// The normal-depth routine of the pipe's shape, without sediment.
void normalDepthByShape(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    switch (sectionKindOf(model::PipeLayout.at(pipe).PipeShape.view())) {
    case SectionKind::Circular: NormalDepthCirc(work, pipe, step); break;
    case SectionKind::Rectangular: NormalDepthRect(work, pipe, step); break;
    case SectionKind::Trapezoidal: NormalDepthTrapez(work, pipe, step); break;
    case SectionKind::Custom: NormalDepthShape(work, pipe, step); break;
    }
}

double positiveQuotient(double numerator, double divisor) { return divisor > 0 ? numerator / divisor : 0.0; }

} // namespace

void PipeHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const PipeLayoutType& p = r.pipe;
    const std::string_view type = p.PipeType.view();
    if (type == "G" && r.water.Qw > 0 && p.Qfull > r.water.Qw) GravityPipeHydraulics(work, pipe, step);
    if (p.Qfull == 0 && type == "G") {
        r.water.h0_Dw = p.DwZ;
        r.water.y_n = kFullSectionDepth;
        BackwaterProfile(work, pipe, step);
    }
    if (type == "P" || (r.water.Qw >= p.Qfull && p.Qfull > 0)) FullPipeHydraulics(work, pipe, step);
    if (type == "C") ChamberHydraulics(work, pipe, step);
}

void GravityPipeHydraulics(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    if (r.pipe.SedimentDepth > 0)
        NormalDepthSedShape(work, pipe, step);
    else
        normalDepthByShape(work, pipe, step);
    r.water.Vw = r.water.Qw > 0 ? positiveQuotient(r.water.Qw, r.water.Aw) : 0.0;
    r.water.ResidenceTimeW = positiveQuotient(r.pipe.Length, r.water.Vw);
}

void FullPipeHydraulics(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const PipeLayoutType& p = r.pipe;
    const FullSection full = fullSection(p, model::PipeShapes);
    if (!full.fromTable) warnSectionFallback(pipe, SectionFallback::MissingCustomTable);
    r.water.Aw = full.area;
    r.water.Vw = positiveQuotient(r.water.Qw, r.water.Aw);
    r.water.y_n = kFullSectionDepth;
    r.water.PeriW = full.perimeter;
    r.gas.vg = 0;
    r.gas.Ag = 0;
    r.gas.Qg = 0;
    r.water.Br = 0;
    r.water.ResidenceTimeW = positiveQuotient(p.Length, r.water.Vw);
    if (p.SedimentDepth > 0) {
        if (!usableSedimentTable(p)) {
            warnSectionFallback(pipe, SectionFallback::MissingSedimentTable);
            return;
        }
        const CutTable t = cutTable(model::PipeSedShapes[p.SedShapeNo]);
        r.water.Aw = t.aw(t.top);
        r.water.Vw = positiveQuotient(r.water.Qw, r.water.Aw);
        r.water.PeriW = t.pw(t.top);
        r.water.ResidenceTimeW = positiveQuotient(p.Length, r.water.Vw);
    }
}

void ChamberHydraulics(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const PipeLayoutType& p = r.pipe;
    const double y = p.ChamberYLoaded ? p.Chamber_y : model::DefaultChamberWaterDepth;
    r.water.y_n = y;
    r.water.Aw = p.Width * y;
    r.water.Br = p.Width;
    r.water.PeriW = p.Width + 2 * y;
    r.gas.PeriC = p.Width + 2 * (p.Height - y);
    r.gas.Ag = p.Width * (p.Height - y);
    r.water.Vw = positiveQuotient(r.water.Qw, r.water.Aw);
}

void NormalDepthCirc(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const double D = r.pipe.Di;
    // The half angle of the wetted arc, A = D²/8 (2θ − sin 2θ), by a relaxed
    // fixed point that each pass continues from where the last one stopped.
    double theta = kPi * r.water.Qw / r.pipe.Qfull;
    double thetaPrev = theta;
    const double area = solveNormalDepth(pipe, step, kCircLoop, [&](double& a) {
        for (int k = 1;; ++k) {
            const double mean = (thetaPrev + theta) / 2;
            thetaPrev = mean;
            theta = (8 * a / (D * D) + std::sin(2 * mean)) / 2;
            if (!std::isfinite(theta) || std::abs(theta - mean) < 1e-5) break;
            if (k == kMaxAngleSteps) {
                addRunWarning(iterationBoundWarning(pipe, step, "wetted angle", kMaxAngleSteps));
                break;
            }
        }
        return theta * D;
    });
    r.water.Aw = area;
    r.water.PeriW = theta * D;
    r.water.y_n = D / 2 * (1 - std::cos(theta));
    const double half = D / 2;
    const double fromCentre = half - r.water.y_n;
    r.water.Br = 2 * std::sqrt(std::max(0.0, half * half - fromCentre * fromCentre));
    r.gas.PeriC = (kPi - theta) * D;
    r.gas.Ag = D * D * kQuarterPi - area;
}

void NormalDepthRect(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const double W = r.pipe.Width;
    const double H = r.pipe.Height;
    double y = 0;
    const double area = solveNormalDepth(pipe, step, kRectLoop, [&](double& a) {
        y = a / W;
        return W + 2 * y;
    });
    r.water.Aw = area;
    r.water.y_n = y;
    r.water.Br = W;
    r.water.PeriW = W + 2 * y;
    r.gas.PeriC = W + 2 * (H - y);
    r.gas.Ag = W * (H - y);
}

void NormalDepthTrapez(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const double W = r.pipe.Width;
    const double H = r.pipe.Height;
    const double b = W - H / 2;
    // The depth follows the area one pass behind: each pass divides by the
    // mean width at the depth the record holds, then stores the new depth.
    // Without a bottom (a V channel, b = 0) that update would divide by zero
    // from a dry record and swing between y and 4A/y for ever after, so the
    // depth is taken from the area outright: A = y (b + y/4) solved for y.
    const double area = solveNormalDepth(pipe, step, kTrapezLoop, [&](double& a) {
        const double y = b > 0 ? 2 * a / (2 * b + 0.5 * r.water.y_n) : 2 * (std::sqrt(b * b + a) - b);
        r.water.y_n = y;
        const double lean = 0.25 * y;
        return b + 2 * std::sqrt(y * y + lean * lean);
    });
    const double y = r.water.y_n;
    r.water.Aw = area;
    r.water.Br = 2 * area / y - b;
    const double lean = 0.25 * y;
    r.water.PeriW = 2 * std::sqrt(y * y + lean * lean) + b;
    const double above = H - y;
    const double leanAbove = 0.25 * above;
    r.gas.PeriC = 2 * std::sqrt(above * above + leanAbove * leanAbove) + W;
    r.gas.Ag = (r.water.Br + W) * 0.5 * above;
}

void NormalDepthShape(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    const PipeLayoutType& p = model::PipeLayout.at(pipe);
    if (!usableCustomTable(p)) {
        warnSectionFallback(pipe, SectionFallback::MissingCustomTable);
        NormalDepthCirc(work, pipe, step);
        return;
    }
    normalDepthTable(pipe, step, cutTable(model::PipeShapes[p.ShapeNo]), kShapeLoop);
}

void NormalDepthSedShape(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    const PipeLayoutType& p = model::PipeLayout.at(pipe);
    if (!usableSedimentTable(p)) {
        warnSectionFallback(pipe, SectionFallback::MissingSedimentTable);
        normalDepthByShape(work, pipe, step);
        return;
    }
    normalDepthTable(pipe, step, cutTable(model::PipeSedShapes[p.SedShapeNo]), kSedShapeLoop);
}

void GasSpaceGeometry(HydraulicsWork&, std::uint32_t pipe, std::uint32_t step) {
    const Records r = records(pipe, step);
    const FullSection full = fullSection(r.pipe, model::PipeShapes);
    if (!full.fromTable) warnSectionFallback(pipe, SectionFallback::MissingCustomTable);
    r.gas.Ag = full.area;
    r.gas.PeriC = full.perimeter;
    if (r.pipe.PipeType == std::string_view("P")) {
        r.gas.Ag = 0;
        r.gas.PeriC = 0;
        r.gas.PeriCMean = 0;
    }
}

} // namespace corvane::engine
