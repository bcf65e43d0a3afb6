/*
 * Computes the full-flow velocity and discharge of gravity pipes by fixed-point iteration on the
 * friction term x, started from a Strickler velocity. Each section kind builds a SectionGeometry
 * (area, iteration radius, start radius) and hands it with its Scheme to iterate. iterate
 * alternates an inner loop of engine::colebrookStep on x with an outer update of v until both
 * settle, or falls back to the Strickler value. The pipe-level calc routines store the result in
 * the pipe and log a problem line when the result did not converge. calcFullFlowCapacity
 * dispatches over the pipes by section kind, and the capitalised wrappers run the same on the
 * global PipeLayout, PipeShapes and network problem log.
 */
#include "project/FullFlowCapacity.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "model/Globals.h"

namespace corvane::project {

namespace {

using engine::kSqrt2;

// How the four routines differ in their loops.
struct Scheme {
    // With false the quotient keeps the sign of x, so a negative x gives a negative change, which
    // is below any positive tolerance.
    bool relativeOfDifference; // inner test |(x_old - x) / x| instead of |x_old - x| / x
    double innerTolerance;
    double outerTolerance;
    bool replaceNonPositive;   // an x <= 0 becomes 0.001
    bool restartInner;         // x starts again at x0 in every outer step
};

// Circular and custom use 1e-5 in both loops and replace a non-positive x. Rectangular and
// trapezoidal share one scheme. Only custom restarts x at x0 in each outer step.
constexpr Scheme kCircularScheme{true, 1e-5, 1e-5, true, false};
constexpr Scheme kRectangularScheme{false, 1e-3, 1e-4, false, false};
constexpr Scheme kTrapezoidalScheme{false, 1e-3, 1e-4, false, false};
constexpr Scheme kCustomScheme{true, 1e-5, 1e-5, true, true};

// False for NaN and for both infinities, so one test covers every guard below.
bool finite(double v) { return std::isfinite(v); }

// Log lines are composed in Windows-1252 (the names in the records), cut to
// 255 characters like every conversion message, and kept as UTF-8.
void appendLine(const model::MessageList& list, std::string_view cp1252) {
    // The cut comes before the conversion, so the 255 limit counts Windows-1252 bytes, one per
    // character, and no UTF-8 sequence is split.
    list.append(base::cp1252ToUtf8(cp1252.substr(0, std::min<std::size_t>(cp1252.size(), 255))));
}

// The fallback for a section whose loops do not settle: the Strickler start
// velocity, or 0 when even that is no number.
FullFlowResult fallback(const SectionGeometry& g, double vStart, int steps) {
    // Marked as not converged, with the steps taken. Only a finite, non-negative vStart and area
    // give Vwfull = vStart and Qfull = vStart * area. Otherwise both stay 0, which problemLine
    // reports as a capacity of zero.
    FullFlowResult r;
    r.converged = false;
    r.outerSteps = steps;
    if (finite(vStart) && finite(g.area) && vStart >= 0 && g.area >= 0) {
        r.Vwfull = vStart;
        r.Qfull = vStart * g.area;
    }
    return r;
}

FullFlowResult iterate(const Scheme& s, const SectionGeometry& g, double slope, double k) {
    const double R = g.radius;
    // Example: di = 1 m gives R = 0.25. With k = 0.001, R/k = 250, 250^(1/6) ≈ 2.51, and x0 ≈
    // 1.414 / 20.33 ≈ 0.0696.
    const double x0 = kSqrt2 / (8.1 * std::pow(R / k, 1.0 / 6.0));
    double v = stricklerVelocity(g.startRadius, slope, k);
    const double vStart = v;
    // Checked before any step; the negated comparisons also catch a NaN radius, roughness or
    // slope. Such input gets the fallback with 0 outer steps.
    if (!finite(x0) || !finite(v) || !(R > 0) || !(k > 0) || !(slope > 0)) return fallback(g, vStart, 0);

    double x = x0;
    for (int outer = 1; outer <= kMaxOuterSteps; ++outer) {
        const double vOld = v;
        // The Reynolds number uses the velocity of the previous outer step, so x and v are refined
        // in turn.
        const double re = v * R / kKinematicViscosity;
        // Without the restart, x carries over from the last outer step as the starting value of
        // the next inner loop.
        if (s.restartInner) x = x0;

        bool innerDone = false;
        for (int inner = 0; inner < kMaxInnerSteps; ++inner) {
            const double xOld = x;
            x = engine::colebrookStep(k / R, re, xOld);
            // The replacement comes before the finiteness check, so a non-positive x never reaches
            // the change test in these schemes.
            if (s.replaceNonPositive && x <= 0) x = 0.001;
            if (!finite(x)) return fallback(g, vStart, outer);
            const double change = s.relativeOfDifference ? std::abs((xOld - x) / x) : std::abs(xOld - x) / x;
            if (std::isnan(change)) return fallback(g, vStart, outer);
            if (change < s.innerTolerance) {
                innerDone = true;
                break;
            }
        }
        // An inner loop that does not settle ends the whole computation; the outer loop is not
        // continued.
        if (!innerDone) return fallback(g, vStart, outer);

        // Written as sqrt(2gRS / x^2), so the sign of x does not carry into v.
        v = std::sqrt(kTwoG * R * slope / (x * x));
        if (!finite(v)) return fallback(g, vStart, outer);
        // The outer change is relative to the new velocity.
        const double change = std::abs(vOld - v) / v;
        if (std::isnan(change)) return fallback(g, vStart, outer);
        if (change < s.outerTolerance) {
            FullFlowResult r;
            r.Vwfull = v;
            r.Qfull = v * g.area;
            r.outerSteps = outer;
            // Even a settled velocity falls back when the area makes Qfull overflow.
            if (!finite(r.Qfull)) return fallback(g, vStart, outer);
            return r;
        }
    }
    // Every outer step ran without settling.
    return fallback(g, vStart, kMaxOuterSteps);
}

// A positive Vwfull means the Strickler fallback was stored; otherwise zero was stored. The number
// uses the decimal separator that base reports.
std::string problemLine(const model::PipeLayoutType& pipe, const FullFlowResult& r) {
    const char sep = base::decimalSeparator();
    std::string line = "The full-flow capacity of the pipe " + pipe.PipeName.str() +
                       " could not be computed: the friction iteration did not settle. ";
    if (r.Vwfull > 0)
        line += "The Strickler estimate of " + base::formatFixed(r.Vwfull, 3, sep) + " m/s is used.";
    else
        line += "The capacity is set to zero.";
    return line;
}

// Both values are written even when not converged, so the fallback replaces whatever the pipe held
// before.
double store(model::PipeLayoutType& pipe, const FullFlowResult& r, const model::MessageList& problems) {
    pipe.Vwfull = r.Vwfull;
    pipe.Qfull = r.Qfull;
    if (!r.converged) appendLine(problems, problemLine(pipe, r));
    return r.Qfull;
}

} // namespace

double stricklerVelocity(double startRadius, double slope, double k) {
    // Example: Rs = 0.25, S = 0.01 and k = 0.001 give 25.4 · 3.162 · 0.397 · 0.1 ≈ 3.19 m/s.
    return 25.4 * std::pow(k, -1.0 / 6.0) * std::pow(startRadius, 2.0 / 3.0) * std::sqrt(slope);
}

SectionGeometry circularGeometry(double di) {
    SectionGeometry g;
    g.area = kQuarterPi * di * di;
    // For a full circle, area over perimeter is di/4; the same radius starts the Strickler value.
    g.radius = di / 4;
    g.startRadius = di / 4;
    return g;
}

SectionGeometry rectangularGeometry(double width, double height) {
    SectionGeometry g;
    g.area = height * width;
    // The perimeter includes the top (2H + 2W). Example: W = 2 and H = 1 give A = 2 and R = 2/6 ≈
    // 0.333.
    g.radius = height * width / (2 * height + 2 * width);
    g.startRadius = g.radius;
    return g;
}

SectionGeometry trapezoidalGeometry(double width, double height) {
    // Example: W = 2 and H = 1 give bottom 1.5, A = 1.75, side ≈ 1.031 and R ≈ 1.75 / 3.562 ≈
    // 0.491. The start radius uses the rectangle formula, 2/6 ≈ 0.333.
    const double bottom = width - height / 2;
    SectionGeometry g;
    g.area = height / 2 * (width + bottom);
    const double side = std::sqrt(height * height + ((width - bottom) / 2) * ((width - bottom) / 2));
    g.radius = g.area / (2 * side + bottom);
    g.startRadius = height * width / (2 * height + 2 * width);
    return g;
}

SectionGeometry customGeometry(const model::PipeShapeType& shape, double width) {
    SectionGeometry g;
    g.startRadius = width / 4;
    // No cuts, or more than the table holds, leaves area and radius at 0 while the start radius
    // stays W/4.
    if (shape.nCuts == 0 || shape.nCuts > model::kShapeCuts) return g;
    const std::size_t last = shape.nCuts - 1u;
    g.area = shape.Aw[last];
    // A non-positive perimeter gives radius 0, which the callers treat as no area.
    g.radius = shape.Pw[last] > 0 ? g.area / shape.Pw[last] : 0.0;
    return g;
}

FullFlowResult fullFlowCircular(double di, double slope, double k) {
    return iterate(kCircularScheme, circularGeometry(di), slope, k);
}

FullFlowResult fullFlowRectangular(double width, double height, double slope, double k) {
    return iterate(kRectangularScheme, rectangularGeometry(width, height), slope, k);
}

FullFlowResult fullFlowTrapezoidal(double width, double height, double slope, double k) {
    return iterate(kTrapezoidalScheme, trapezoidalGeometry(width, height), slope, k);
}

FullFlowResult fullFlowCustom(const model::PipeShapeType& shape, double width, double slope, double k) {
    const SectionGeometry g = customGeometry(shape, width);
    // Returns zeros with converged false and no Strickler fallback, since the iteration is never
    // entered.
    if (!(g.area > 0) || !(g.radius > 0)) {
        FullFlowResult r;
        r.converged = false;
        return r;
    }
    return iterate(kCustomScheme, g, slope, k);
}

double calcQfullCircular(model::PipeLayoutType& pipe, const model::MessageList& problems) {
    return store(pipe, fullFlowCircular(pipe.Di, pipe.Slope, pipe.k_wet), problems);
}

double calcQfullRectangular(model::PipeLayoutType& pipe, const model::MessageList& problems) {
    return store(pipe, fullFlowRectangular(pipe.Width, pipe.Height, pipe.Slope, pipe.k_wet), problems);
}

double calcQfullTrapezoidal(model::PipeLayoutType& pipe, const model::MessageList& problems) {
    return store(pipe, fullFlowTrapezoidal(pipe.Width, pipe.Height, pipe.Slope, pipe.k_wet), problems);
}

double calcQfullCustomShape(model::PipeLayoutType& pipe, std::span<const model::PipeShapeType> shapes,
                            std::uint32_t shape, const model::MessageList& problems) {
    // Out-of-range shape index: both values are zeroed and reported. Names are Windows-1252,
    // matching appendLine.
    if (shape >= shapes.size()) {
        pipe.Vwfull = 0;
        pipe.Qfull = 0;
        appendLine(problems, "The pipe " + pipe.PipeName.str() + " refers to the cross-section " + pipe.PipeShape.str() +
                        ", which has no table. Its full-flow capacity is set to zero.");
        return 0;
    }
    const model::PipeShapeType& section = shapes[shape];
    const SectionGeometry g = customGeometry(section, pipe.Width);
    // The geometry is checked here as well, so that this case gets its own message.
    // fullFlowCustom's identical guard then cannot trigger.
    if (!(g.area > 0) || !(g.radius > 0)) {
        pipe.Vwfull = 0;
        pipe.Qfull = 0;
        appendLine(problems, "The cross-section " + pipe.PipeShape.str() + " of the pipe " + pipe.PipeName.str() +
                        " has no area. Its full-flow capacity is set to zero.");
        return 0;
    }
    return store(pipe, fullFlowCustom(section, pipe.Width, pipe.Slope, pipe.k_wet), problems);
}

void calcFullFlowCapacity(std::span<model::PipeLayoutType> pipes, std::span<const model::PipeShapeType> shapes,
                          const model::MessageList& problems) {
    for (model::PipeLayoutType& pipe : pipes) {
        // Only type "G" pipes with a positive slope are computed; other kinds with a positive
        // slope keep their stored values.
        if (pipe.PipeType == std::string_view("G") && pipe.Slope > 0) {
            switch (sectionKindOf(pipe.PipeShape.view())) {
            case SectionKind::Circular: calcQfullCircular(pipe, problems); break;
            case SectionKind::Rectangular: calcQfullRectangular(pipe, problems); break;
            case SectionKind::Trapezoidal: calcQfullTrapezoidal(pipe, problems); break;
            case SectionKind::Custom: calcQfullCustomShape(pipe, shapes, pipe.ShapeNo, problems); break;
            }
        }
        // A slope that is not positive (a not-a-number slope included) leaves no
        // full-flow capacity, whatever the kind.
        if (!(pipe.Slope > 0)) {
            pipe.Qfull = 0;
            pipe.Vwfull = 0;
        }
    }
}

// Runs on the global model: PipeLayout, PipeShapes and the network problem log.
void CalcFullFlowCapacity() { calcFullFlowCapacity(model::PipeLayout, model::PipeShapes, model::networkProblems()); }

double CalcQfullCircular(std::uint32_t pipe) {
    return calcQfullCircular(model::PipeLayout.at(pipe), model::networkProblems());
}

double CalcQfullRectangular(std::uint32_t pipe) {
    return calcQfullRectangular(model::PipeLayout.at(pipe), model::networkProblems());
}

double CalcQfullTrapezoidal(std::uint32_t pipe) {
    return calcQfullTrapezoidal(model::PipeLayout.at(pipe), model::networkProblems());
}

// Takes the shape index from the caller, not from the pipe's ShapeNo as the dispatch does.
double CalcQfullCustomShape(std::uint32_t pipe, std::uint32_t shape) {
    return calcQfullCustomShape(model::PipeLayout.at(pipe), model::PipeShapes, shape, model::networkProblems());
}

} // namespace corvane::project
