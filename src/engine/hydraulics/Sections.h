#pragma once
// The cross-sections of the pipes and the friction law of the water
// hydraulics: which section a pipe has, its wetted area, perimeter and surface
// width at a depth, its free (gas) side, the full section, and the
// logarithmic friction factor.
//
// A pipe's section is one of four forms: a circle of diameter Di, a rectangle
// Width x Height, a trapezoid of top width Width and height Height whose sides
// lean out by 1/4 per unit of height, and a table of cuts (a custom section or
// the section left above sediment). Depths are measured from the pipe invert.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/PipeRecords.h"
#include "model/TableRecords.h"

namespace corvane::engine {

// ---- Constants of the water hydraulics ------------------------------------------

inline constexpr double kGravity = 9.802;                  // m/s2
inline constexpr double kTwoG = 19.604;                    // 2g as the formulas write it
inline constexpr double kKinematicViscosity = 1.3e-6;      // water, m2/s
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kQuarterPi = 0.7853981633974483;   // area factor of the circle
inline constexpr double kSqrt2 = 1.4142135623730951;
// The y_n of a section flowing full (no free surface), and of a gravity pipe
// without a normal depth (no full-flow capacity).
inline constexpr double kFullSectionDepth = 1'000'000;

// ---- The kind of section named by a pipe's shape ----------------------------------

enum class SectionKind { Circular, Rectangular, Trapezoidal, Custom };

// "circ", "rect" and "trapez" in any letter case, and the empty text, are the
// built-in sections (the empty text is circular); any other text names a
// custom section table.
SectionKind sectionKindOf(std::string_view pipeShape);

// Whether a pipe takes its section from a custom table: a gravity pipe ("G")
// whose shape names no built-in section. This one rule decides where the
// network conversion builds a table, which pipes the loaders require to name
// one, and which pipes the hydraulics read from one; every other pipe whose
// shape names no built-in section (a chamber, a force main) is its circle.
bool needsCustomSection(const model::PipeLayoutType& pipe);

// ---- Cut tables --------------------------------------------------------------------

// A table of cuts 0 … top, each with its level above the invert (Hw), surface
// width (Bw), wetted area (Aw) and wetted perimeter (Pw); the top cut is the
// full section. Within a slice the surface width grows linearly with the level.
struct CutTable {
    const std::array<double, 101>* Hw = nullptr;
    const std::array<double, 101>* Bw = nullptr;
    const std::array<double, 101>* Aw = nullptr;
    const std::array<double, 101>* Pw = nullptr;
    std::size_t top = 0;

    double hw(std::size_t k) const { return (*Hw)[k]; }
    double bw(std::size_t k) const { return (*Bw)[k]; }
    double aw(std::size_t k) const { return (*Aw)[k]; }
    double pw(std::size_t k) const { return (*Pw)[k]; }
};

// A custom section: cuts 0 … nCuts − 1. Usable when it has at least two cuts.
bool usableTable(const model::PipeShapeType& shape);
CutTable cutTable(const model::PipeShapeType& shape);
// The least part of a section's height that a sediment bed must leave free:
// above it the strip left gives velocities of tens to thousands of m/s, and a
// bed at the top leaves no section at all. A bed of `depth` in a section of
// `height` leaves enough when height - depth >= kLeastFreeSectionShare x height.
inline constexpr double kLeastFreeSectionShare = 0.05;
bool sedimentLeavesSection(double depth, double height);

// A section above sediment: cuts 0 … nCuts (nCuts is the top cut's index).
// Usable when it has at least two cuts and its bed (the level of the last of
// the cuts without area from cut 0 up) leaves enough of the section free
// (sedimentLeavesSection): a table of an older conversion may not.
bool usableTable(const model::PipeSedShapeType& shape);
// Whether the bed of a section above sediment leaves enough of it free.
bool sedimentTableLeavesSection(const model::PipeSedShapeType& shape);
CutTable cutTable(const model::PipeSedShapeType& shape);

// The table at a level y below its top: k is the last cut with Hw[k] <= y
// (searched upward from cut 0), d = y − Hw[k] the rise above it, B, A and P
// the surface width, area and wetted perimeter, interpolated in the slice.
struct TableCut {
    std::size_t k = 0;
    double d = 0;
    double B = 0;
    double A = 0;
    double P = 0;
};
TableCut tableAt(const CutTable& table, double y);

// ---- The section of a pipe ---------------------------------------------------------

struct PipeSection {
    enum class Form { Circle, Rectangle, Trapezoid, Table };
    Form form = Form::Circle;
    double Di = 0;
    double Width = 0;
    double Height = 0;
    double bottom = 0;        // trapezoid: bottom width Width − Height/2
    double top = 0;           // the level from which the section counts as full
    double fullArea = 0;      // area and wetted perimeter at or above the top
    double fullPerimeter = 0;
    CutTable table;           // Form::Table
    bool sediment = false;    // the table is the section left above sediment
};

// Why a pipe's section is not the one its shape and sediment name.
enum class SectionFallback {
    None,
    MissingCustomTable,   // a custom shape without a usable table: computed as the circle of Di
    MissingSedimentTable, // sediment without a usable sediment table: computed without sediment
};

struct ResolvedSection {
    PipeSection section;
    SectionFallback fallback = SectionFallback::None;
};

// The section of a pipe for the backwater profile and the critical depth: a
// sediment depth above 0 selects the sediment table whatever the shape;
// otherwise the shape decides. `customTables` and `sedimentTables` are the
// model's PipeShapes and PipeSedShapes; a table section refers into them, so
// they must outlive it.
ResolvedSection resolveSection(const model::PipeLayoutType& pipe,
                               const std::vector<model::PipeShapeType>& customTables,
                               const std::vector<model::PipeSedShapeType>& sedimentTables);

// Wetted area and perimeter at depth y (the full section at or above the top).
struct Wetted {
    double A = 0;
    double P = 0;
};
Wetted WettedSection(const PipeSection& section, double y);

// The free side of a segment at depth y, from its area and wetted perimeter:
// surface width, gas area and gas-side perimeter; all 0 at or above the top.
struct GasSide {
    double Br = 0;
    double Ag = 0;
    double PeriC = 0;
};
GasSide SegmentGasSection(const PipeSection& section, double y, double Aw, double PeriW);

// The whole section of a pipe flowing full: its area and perimeter. A circle
// of Di, the rectangle and trapezoid of Width and Height, and a gravity pipe's
// custom table at its top cut; a pipe of another kind with a custom shape name
// has no table and is taken as the circle of Di.
struct FullSection {
    double area = 0;
    double perimeter = 0;
    bool fromTable = true; // false: a custom gravity pipe without a usable table (circle of Di)
};
FullSection fullSection(const model::PipeLayoutType& pipe, const std::vector<model::PipeShapeType>& customTables);

// ---- The friction law ------------------------------------------------------------------

// One step of the friction-factor iteration:
//   x = sqrt(2) / (6.4 − 2.45 ln(k/R + 4.7 / (Re x)))
inline double colebrookStep(double kOverR, double re, double x) {
    return kSqrt2 / (6.4 - 2.45 * std::log(kOverR + 4.7 / (re * x)));
}

// The friction factor x at hydraulic radius R, roughness k and Reynolds number
// Re: from the start sqrt(2) / (8.1 (R/k)^(1/6)), iterated until
// |x_before − x| / x < tolerance, at most `maxSteps` steps. A value that is not
// a number ends the iteration at once (the arithmetic failure stays raised).
struct FrictionFactor {
    double x = 0;
    bool converged = true; // false: the step bound was reached; x is the last iterate
};
FrictionFactor colebrookFactor(double R, double k, double re, double tolerance, int maxSteps);

} // namespace corvane::engine
