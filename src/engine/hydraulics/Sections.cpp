/*
 * Turns a pipe's shape name, dimensions and optional cut tables into a PipeSection, answers
 * geometric questions about that section at a water depth, and computes the friction factor.
 * resolveSection picks the form, trying a sediment table first and then the shape kind, and fills
 * the full area, the full perimeter and the level from which the section counts as full.
 * WettedSection and SegmentGasSection read that PipeSection and reach the table form through
 * tableAt. fullSection applies the shape rules again without sediment. Table sections point into
 * the caller's table vectors, so those vectors must stay unchanged while a section is in use.
 */
#include "engine/hydraulics/Sections.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "engine/numerics/Numerics.h"

namespace corvane::engine {

SectionKind sectionKindOf(std::string_view pipeShape) {
    const std::string lower = base::asciiLower(pipeShape);
    // The empty text counts as circular, and any other unrecognised name, such as "circle", falls
    // to Custom.
    if (lower.empty() || lower == "circ") return SectionKind::Circular;
    if (lower == "rect") return SectionKind::Rectangular;
    if (lower == "trapez") return SectionKind::Trapezoidal;
    return SectionKind::Custom;
}

bool needsCustomSection(const model::PipeLayoutType& pipe) {
    // Only pipe type "G" reads a table; other types with a custom name become circles in
    // resolveSection and fullSection.
    return pipe.PipeType == std::string_view("G") && sectionKindOf(pipe.PipeShape.view()) == SectionKind::Custom;
}

// ---- Cut tables --------------------------------------------------------------------

bool usableTable(const model::PipeShapeType& shape) {
    // nCuts counts the cuts, so the top index is nCuts − 1; two cuts give one slice, and the upper
    // bound keeps every index inside the arrays.
    return shape.nCuts >= 2 && shape.nCuts <= shape.Aw.size();
}

CutTable cutTable(const model::PipeShapeType& shape) {
    return {&shape.Hw, &shape.Bw, &shape.Aw, &shape.Pw, static_cast<std::size_t>(shape.nCuts) - 1};
}

bool sedimentLeavesSection(double depth, double height) {
    // Example: height 2 and depth 1.9 leave 0.1, exactly 5% of 2, which passes; depth 1.95 leaves
    // 0.05 and fails.
    return height - depth >= kLeastFreeSectionShare * height;
}

bool sedimentTableLeavesSection(const model::PipeSedShapeType& shape) {
    // The clamp keeps top within the arrays even for an out-of-range nCuts.
    const std::size_t top = std::min<std::size_t>(shape.nCuts, shape.Aw.size() - 1);
    std::size_t bed = 0;
    while (bed + 1 < top && !(shape.Aw[bed + 1] > 0)) ++bed;
    // bed climbs past cuts whose next cut has no area (a NaN counts as none) and stops at top − 1
    // at the latest. Example: Hw 0, 0.3, 0.5, 1.0, Aw 0, 0, 0.1, 0.4 and nCuts 3 give bed 1,
    // leaving 0.7 of 1.0 free.
    return sedimentLeavesSection(shape.Hw[bed], shape.Hw[top]);
}

bool usableTable(const model::PipeSedShapeType& shape) {
    // Here nCuts is the top index, so 1 already means two cuts.
    return shape.nCuts >= 1 && shape.nCuts < shape.Aw.size() && sedimentTableLeavesSection(shape);
}

CutTable cutTable(const model::PipeSedShapeType& shape) {
    return {&shape.Hw, &shape.Bw, &shape.Aw, &shape.Pw, shape.nCuts};
}

TableCut tableAt(const CutTable& t, double y) {
    TableCut c;
    std::size_t k = 0;
    while (k + 1 < t.top && t.hw(k + 1) <= y) ++k;
    // The search stops at top − 1, so k + 1 is always a valid cut, and a y above the top cut
    // extrapolates in the last slice.
    c.k = k;
    c.d = y - t.hw(k);
    const double dh = t.hw(k + 1) - t.hw(k);
    if (dh > 0) {
        c.B = t.bw(k) + c.d * (t.bw(k + 1) - t.bw(k)) / dh;
        // The perimeter grows linearly from cut k to cut k + 1, in the lowest
        // slice as in every other: cut 0 holds the bottom width as its
        // perimeter, so the profile's perimeter meets cut 1 without a jump.
        c.P = t.pw(k) + c.d * (t.pw(k + 1) - t.pw(k)) / dh;
    } else {
        // Two cuts at one level: the slice has no height to interpolate over.
        c.B = t.bw(k);
        c.P = t.pw(k);
    }
    // The area adds the slice's trapezoid between widths bw(k) and B over the rise d. Example: hw
    // 0, 1, bw 2, 4, aw(0) 0 and y 0.5 give B 3 and A 0.5 × (3 + 2) / 2 = 1.25.
    c.A = t.aw(k) + c.d * (c.B + t.bw(k)) / 2;
    return c;
}

// ---- The section of a pipe ---------------------------------------------------------

namespace {

PipeSection circleOf(const model::PipeLayoutType& pipe) {
    PipeSection s;
    s.form = PipeSection::Form::Circle;
    s.Di = pipe.Di;
    s.Width = pipe.Width;
    s.Height = pipe.Height;
    s.top = pipe.Di;
    const double r = pipe.Di / 2;
    s.fullArea = kPi * (r * r);
    s.fullPerimeter = kPi * pipe.Di;
    return s;
}

PipeSection tableOf(const model::PipeLayoutType& pipe, const CutTable& table, double top, bool sediment) {
    PipeSection s;
    s.form = PipeSection::Form::Table;
    s.Di = pipe.Di;
    s.Width = pipe.Width;
    s.Height = pipe.Height;
    s.table = table;
    s.top = top;
    // The full values come from the top cut, whatever top level the caller passes.
    s.fullArea = table.aw(table.top);
    s.fullPerimeter = table.pw(table.top);
    s.sediment = sediment;
    return s;
}

} // namespace

ResolvedSection resolveSection(const model::PipeLayoutType& pipe,
                               const std::vector<model::PipeShapeType>& customTables,
                               const std::vector<model::PipeSedShapeType>& sedimentTables) {
    ResolvedSection r;
    if (pipe.SedimentDepth > 0) {
        if (pipe.SedShapeNo < sedimentTables.size() && usableTable(sedimentTables[pipe.SedShapeNo])) {
            const CutTable t = cutTable(sedimentTables[pipe.SedShapeNo]);
            // Sediment overrides the shape, and the full level is the top cut's Hw.
            r.section = tableOf(pipe, t, t.hw(t.top), true);
            return r;
        }
        // Without a usable sediment table the pipe falls through to its shape, with the reason
        // recorded.
        r.fallback = SectionFallback::MissingSedimentTable;
    }
    switch (sectionKindOf(pipe.PipeShape.view())) {
    case SectionKind::Circular: r.section = circleOf(pipe); break;
    case SectionKind::Rectangular: {
        PipeSection& s = r.section;
        s.form = PipeSection::Form::Rectangle;
        s.Di = pipe.Di;
        s.Width = pipe.Width;
        s.Height = pipe.Height;
        s.top = pipe.Height;
        s.fullArea = pipe.Height * pipe.Width;
        s.fullPerimeter = 2 * pipe.Height + 2 * pipe.Width;
        break;
    }
    case SectionKind::Trapezoidal: {
        PipeSection& s = r.section;
        s.form = PipeSection::Form::Trapezoid;
        s.Di = pipe.Di;
        s.Width = pipe.Width;
        s.Height = pipe.Height;
        // Each side leans out by a quarter of the height. Example: Width 3 and Height 2 give
        // bottom 2, area 5 and perimeter 2√4.25 + 5 ≈ 9.12.
        s.bottom = pipe.Width - 0.5 * pipe.Height;
        s.top = pipe.Height;
        s.fullArea = (pipe.Width + s.bottom) / 2 * pipe.Height;
        const double lean = 0.25 * pipe.Height;
        s.fullPerimeter = 2 * std::sqrt(pipe.Height * pipe.Height + lean * lean) + s.bottom + pipe.Width;
        break;
    }
    case SectionKind::Custom:
        // The network conversion builds custom tables for gravity pipes only;
        // another kind with a shape name of its own is taken as its circle.
        if (needsCustomSection(pipe) && pipe.ShapeNo < customTables.size() &&
            usableTable(customTables[pipe.ShapeNo])) {
            // A custom section counts as full at the pipe's Height, not at the table's top level.
            r.section = tableOf(pipe, cutTable(customTables[pipe.ShapeNo]), pipe.Height, false);
        } else {
            r.section = circleOf(pipe);
            // A sediment fallback already recorded is kept; a non-gravity custom name gives a
            // circle with no fallback.
            if (needsCustomSection(pipe) && r.fallback == SectionFallback::None)
                r.fallback = SectionFallback::MissingCustomTable;
        }
        break;
    }
    return r;
}

Wetted WettedSection(const PipeSection& s, double y) {
    // Written as !(y < top), so a NaN depth also returns the full section.
    if (!(y < s.top)) return {s.fullArea, s.fullPerimeter};
    Wetted w;
    switch (s.form) {
    case PipeSection::Form::Circle: {
        // theta is half the angle the water surface subtends at the centre. Example: y = Di/2
        // gives theta π/2, area π Di²/8 and perimeter π Di/2.
        const double theta = std::acos(1 - 2 * y / s.Di);
        w.A = s.Di * s.Di / 8 * (2 * theta - std::sin(2 * theta));
        w.P = theta * s.Di;
        break;
    }
    case PipeSection::Form::Rectangle:
        w.A = y * s.Width;
        // The bottom and the two walls are wetted, but the surface is not.
        w.P = 2 * y + s.Width;
        break;
    case PipeSection::Form::Trapezoid: {
        const double surface = s.bottom + 0.5 * y;
        w.A = (s.bottom + surface) / 2 * y;
        const double lean = 0.25 * y;
        w.P = 2 * std::sqrt(y * y + lean * lean) + s.bottom;
        break;
    }
    case PipeSection::Form::Table: {
        const TableCut c = tableAt(s.table, y);
        w.A = c.A;
        w.P = c.P;
        break;
    }
    }
    return w;
}

GasSide SegmentGasSection(const PipeSection& s, double y, double Aw, double PeriW) {
    GasSide g;
    // At or above the top, or for a NaN depth, all three values stay 0.
    if (!(y < s.top)) return g;
    switch (s.form) {
    case PipeSection::Form::Circle: {
        const double r = s.Di / 2;
        const double fromCentre = r - y;
        g.Br = 2 * std::sqrt(r * r - fromCentre * fromCentre);
        // The gas area and perimeter are the full circle's values minus the wetted values passed
        // in.
        g.Ag = kPi * (r * r) - Aw;
        g.PeriC = kPi * s.Di - PeriW;
        if (g.Br < 0 || g.Ag < 0 || g.PeriC < 0) g = GasSide{};
        break;
    }
    case PipeSection::Form::Rectangle:
        g.Br = s.Width;
        g.Ag = s.Width * s.Height - Aw;
        g.PeriC = 2 * s.Width + 2 * s.Height - PeriW;
        break;
    case PipeSection::Form::Trapezoid: {
        // The trapezoid's gas side comes from its own geometry between the surface and the roof,
        // and Aw and PeriW go unused.
        g.Br = s.bottom + 0.5 * y;
        const double above = s.Height - y;
        g.Ag = (g.Br + s.Width) / 2 * above;
        const double lean = 0.25 * above;
        g.PeriC = 2 * std::sqrt(above * above + lean * lean) + s.Width;
        break;
    }
    case PipeSection::Form::Table:
        g.Br = tableAt(s.table, y).B;
        g.Ag = s.fullArea - Aw;
        g.PeriC = s.fullPerimeter - PeriW;
        break;
    }
    return g;
}

FullSection fullSection(const model::PipeLayoutType& pipe, const std::vector<model::PipeShapeType>& customTables) {
    FullSection f;
    const auto circle = [&] {
        // kQuarterPi · Di² is the same π r² that circleOf computes.
        f.area = pipe.Di * pipe.Di * kQuarterPi;
        f.perimeter = pipe.Di * kPi;
    };
    switch (sectionKindOf(pipe.PipeShape.view())) {
    case SectionKind::Circular: circle(); break;
    case SectionKind::Rectangular:
        f.area = pipe.Width * pipe.Height;
        f.perimeter = 2 * pipe.Width + 2 * pipe.Height;
        break;
    case SectionKind::Trapezoidal: {
        const double b = pipe.Width - pipe.Height / 2;
        f.area = pipe.Height / 2 * (b + pipe.Width);
        // lean comes to Height/4, the side lean resolveSection uses.
        const double lean = (pipe.Width - b) / 2;
        f.perimeter = b + pipe.Width + 2 * std::sqrt(lean * lean + pipe.Height * pipe.Height);
        break;
    }
    case SectionKind::Custom:
        // Sediment is not consulted, so the full section always follows the shape.
        if (needsCustomSection(pipe) && pipe.ShapeNo < customTables.size() &&
            usableTable(customTables[pipe.ShapeNo])) {
            const CutTable t = cutTable(customTables[pipe.ShapeNo]);
            f.area = t.aw(t.top);
            f.perimeter = t.pw(t.top);
        } else {
            circle();
            // fromTable is false only for a gravity pipe with a missing or unusable table.
            f.fromTable = !needsCustomSection(pipe);
        }
        break;
    }
    return f;
}

// ---- The friction law ------------------------------------------------------------------

FrictionFactor colebrookFactor(double R, double k, double re, double tolerance, int maxSteps) {
    FrictionFactor f;
    double x = kSqrt2 / (8.1 * Power(R / k, 1.0 / 6.0));
    const double kOverR = k / R;
    for (int i = 0; i < maxSteps; ++i) {
        const double before = x;
        x = colebrookStep(kOverR, re, before);
        // A non-finite step returns at once with converged still true. A maxSteps of 0 or less
        // returns the start value with converged false.
        if (!std::isfinite(x) || std::abs(before - x) / x < tolerance) {
            f.x = x;
            return f;
        }
    }
    f.x = x;
    f.converged = false;
    return f;
}

} // namespace corvane::engine
