#pragma once
// Full-flow capacity of the gravity pipes: the mean velocity Vwfull and the
// discharge Qfull of a pipe flowing just full under its own slope. They are the
// reference of the part-full hydraulics of the engine.
//
// The friction law is logarithmic in the hydraulic radius with a Reynolds term,
//     v = sqrt(2g R S) / x,   x = sqrt(2) / (6.4 - 2.45 ln(k/R + 4.7 / (Re x))),
// solved by fixed-point iteration from a Strickler start value. The four section
// kinds share the scheme and differ in geometry, tolerances and details.
//
// Every loop is bounded and every step checked for not-a-number: a section that
// does not settle within the bound gets the Strickler value of its start, and
// the pipe-level routines report it with one problem line.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/hydraulics/Sections.h"
#include "model/FixedLists.h"
#include "model/PipeRecords.h"
#include "model/TableRecords.h"

namespace corvane::project {

// The constants and section kinds of the water hydraulics, shared with the engine.
using engine::kGravity;
using engine::kKinematicViscosity;
using engine::kQuarterPi;
using engine::kTwoG;
using engine::SectionKind;
using engine::sectionKindOf;

// Bounds of the two loops. Ordinary sections settle in a handful of steps, so
// these never change a result that converges.
inline constexpr int kMaxInnerSteps = 500;
inline constexpr int kMaxOuterSteps = 500;

struct FullFlowResult {
    double Vwfull = 0;      // m/s
    double Qfull = 0;       // m3/s
    bool converged = true;  // false: the Strickler start value stands in
    int outerSteps = 0;     // outer steps taken (for the record and the tests)
};

// The geometry the iteration works on: full area A, hydraulic radius R of the
// iteration, and Rs, the radius of the Strickler start velocity.
struct SectionGeometry {
    double area = 0;
    double radius = 0;
    double startRadius = 0;
};

SectionGeometry circularGeometry(double di);
SectionGeometry rectangularGeometry(double width, double height);
// The trapezoid of width W (top) and height H with its sides leaning out by
// H/4 each: bottom width W - H/2; R over bottom and both sides (no top).
SectionGeometry trapezoidalGeometry(double width, double height);
// A custom section: area and perimeter at its last valid cut, start radius W/4.
// A section without cuts gives area and radius 0.
SectionGeometry customGeometry(const model::PipeShapeType& shape, double width);

// The four routines on plain numbers (slope S in m/m, roughness k in m).
FullFlowResult fullFlowCircular(double di, double slope, double k);
FullFlowResult fullFlowRectangular(double width, double height, double slope, double k);
FullFlowResult fullFlowTrapezoidal(double width, double height, double slope, double k);
FullFlowResult fullFlowCustom(const model::PipeShapeType& shape, double width, double slope, double k);

// The Strickler velocity 25.4 k^(-1/6) Rs^(2/3) S^(1/2) that starts the
// iteration and stands in for a section that does not settle.
double stricklerVelocity(double startRadius, double slope, double k);

// Pipe-level routines: store Vwfull and Qfull in the pipe and return Qfull. A
// section that does not settle is reported on `problems`.
double calcQfullCircular(model::PipeLayoutType& pipe, const model::MessageList& problems);
double calcQfullRectangular(model::PipeLayoutType& pipe, const model::MessageList& problems);
double calcQfullTrapezoidal(model::PipeLayoutType& pipe, const model::MessageList& problems);
// A pipe whose ShapeNo names no entry of `shapes`, or whose section has no area,
// gets 0 and a problem line.
double calcQfullCustomShape(model::PipeLayoutType& pipe, std::span<const model::PipeShapeType> shapes,
                            std::uint32_t shape, const model::MessageList& problems);

// The dispatch over all pipes, in index order: gravity pipes with a positive
// slope are computed by their section kind; then every pipe whose slope is not
// positive (any kind) gets Qfull = Vwfull = 0. Other pipes keep their values.
void calcFullFlowCapacity(std::span<model::PipeLayoutType> pipes, std::span<const model::PipeShapeType> shapes,
                          const model::MessageList& problems);

// The routines on the global model: PipeLayout, PipeShapes, NetworkProblemLog.
void CalcFullFlowCapacity();
double CalcQfullCircular(std::uint32_t pipe);
double CalcQfullRectangular(std::uint32_t pipe);
double CalcQfullTrapezoidal(std::uint32_t pipe);
double CalcQfullCustomShape(std::uint32_t pipe, std::uint32_t shape);

} // namespace corvane::project
