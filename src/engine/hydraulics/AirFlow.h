#pragma once
// The sewer air in the pipes: the air above the water of a partly filled pipe
// is dragged downstream by the moving water surface and held back by friction
// at the wall above the water line. For every pipe and time step this gives the
// air velocity and flow, the air's residence time in the pipe and the time at
// which the air reaches the outlet. Air flows and velocities loaded from the
// ventilation model, and the air flow of an added goose neck, take precedence
// over the computed values.
//
// The drag balance. The drag of the water surface on the air equals the
// friction at the wall above the water:
//   CDrag Br (Vw - vg)^2 = (lambda / 4) PeriC vg^2,
// with the water velocity Vw, the surface width Br, the air-space wall
// perimeter PeriC and the friction factor lambda of the air space (explicit
// Swamee-Jain formula at the Reynolds number vg R / nu of the hydraulic radius
// R = Ag / PeriC, with the hydraulic diameter 4 R in the formula). The root
// between 0 and Vw is taken in the form Vw / (1 + sqrt(1 - A)) with
// 1 - A = lambda PeriC / (4 CDrag Br), which stays defined where A is 0 and
// never loses digits to cancellation. The friction factor depends on vg, so
// the Reynolds number is iterated from 5000 until it changes by less than
// 0.1 %.
//
// Guards, where the formulas have no value:
// - no water velocity, no water surface (Br = 0), no wall above the water
//   (PeriC = 0), no air area or no drag coefficient: the air does not move
//   (vg = 0), and the iteration ends at once;
// - the Reynolds number is never taken below kMinAirReynolds: towards Re ~ 7
//   the friction formula's logarithm reaches 0 and the factor becomes
//   infinite, and an air velocity of 0 would divide by 0;
// - where the roughness is so large against the air space that the friction
//   formula's argument reaches 1, the friction is unbounded and the air does
//   not move.
#include <cstdint>
#include <functional>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::engine {

// The Reynolds number below which the friction formula of the air space is
// not evaluated (the number is raised to it).
inline constexpr double kMinAirReynolds = 10.0;
// The Reynolds number the drag-balance iteration starts from.
inline constexpr double kStartAirReynolds = 5000.0;
// Passes of the uniform-flow iteration. The Reynolds number it iterates never
// turns back (a larger number gives less friction, hence a faster air and a
// larger number), so it settles in a few passes; the bound only guards against
// an endless loop. Reaching it keeps the last velocity and adds a run warning.
inline constexpr int kMaxAirFlowPasses = 1000;
// The pass of the backwater iteration that takes the mean of the last two
// friction factors; it is also the last pass.
inline constexpr int kBackwaterAveragedPass = 100;

// Kinematic viscosity of air at temperature T (degrees C), m2/s.
double airKinematicViscosity(double T);

// Friction factor of the air space by the explicit Swamee-Jain formula
// (-2 log10(k / (3.7 Dh) + 5.74 / Re^0.9))^-2, with the Reynolds number raised
// to kMinAirReynolds and a negative roughness taken as 0. Returns +infinity
// where the logarithm's argument is 1 or more (unbounded friction), or where
// Dh is not positive.
double airFrictionFactor(double k, double Dh, double Re);

// The root of the drag balance between 0 and Vw: Vw / (1 + sqrt(lambda PeriC /
// (4 CDrag Br))). 0 when Vw, Br or CDrag is not positive or lambda is not
// finite.
double dragBalanceRoot(double Vw, double lambda, double PeriC, double Br, double CDrag);

// The air space and the water of one pipe step, and the constants of the air.
struct AirSpace {
    double Vw = 0;    // water velocity, m/s
    double Br = 0;    // water surface width, m
    double Ag = 0;    // air area, m2
    double PeriC = 0; // wall perimeter above the water, m
};
struct AirConstants {
    double k = 0;     // roughness of the wall above the water, m
    double CDrag = 0; // drag coefficient of the water surface on the air
    double nu = 0;    // kinematic viscosity of the air, m2/s
};

struct DragBalanceResult {
    double vg = 0;       // air velocity, m/s
    int passes = 0;      // passes made
    bool settled = true; // false: the pass bound was reached
};

// The air velocity of the uniform-flow iteration: from Re = 5000, lambda at Re,
// vg the root, Re' = max(vg R / nu, kMinAirReynolds); stop when |Re' - Re| <
// 0.001 Re', else Re = Re' and repeat, at most maxPasses passes. A velocity of
// 0 ends the iteration (there is nothing left to iterate).
DragBalanceResult dragBalanceAirVelocity(const AirSpace& space, const AirConstants& air,
                                         int maxPasses = kMaxAirFlowPasses);

// The air velocity of the backwater iteration: as above, but a velocity that
// comes out 0 or less is replaced by 5 % of the water velocity, and the pass
// with index averagedPass (counted from 0) uses the mean of its friction factor
// and the one before and ends the iteration.
double backwaterDragAirVelocity(const AirSpace& space, const AirConstants& air,
                                int averagedPass = kBackwaterAveragedPass);

// The air flow of one pipe step with the uniform-flow air space of the pipe:
// writes Qg, vg and ResidenceTimeG of GasHydraulics[pipe][step], TimeG of
// VarParEnd[pipe][step] (StepTime, the project record's CurrentTime, plus the
// residence time) and the end-of-series TimeG = 1e12 of VarParEnd[pipe][nSteps].
// - With water (Qw > 0) in a pipe not flowing full: vg by the drag balance with
//   the working kFric, CDrag and T; otherwise vg = 0. Qg = vg Ag.
// - Then, in this order: an added goose neck sets Qg = GooseNeckQg and
//   vg = Qg / Ag; a loaded ventilation-model flow sets Qg = BKQg and
//   vg = BKQg / Ag; a loaded ventilation-model velocity sets Qg = vg Ag with the
//   velocity as it stands, then vg = BKVg.
// - ResidenceTimeG = Length / vg when vg > 0, else 0.
// The caller calls it only where Ag of the step is positive (a velocity from a
// flow over an area of 0 is taken as 0), and sets StepTime to the start of the
// step. A pipe step without an entry in PipeLoadedPar has no loaded values and
// a goose-neck flow of 0. Throws std::out_of_range for a pipe or step outside
// the model arrays.
void PipeAirFlow(std::uint32_t pipe, std::uint32_t step);
// The same with the start of the step given instead of read from the project
// record (a pass that computes pipes side by side keeps a clock per pipe).
void PipeAirFlow(std::uint32_t pipe, std::uint32_t step, double stepTime);

// PipeAirFlow of every step of one pipe where Ag of the step is positive, on
// the pipe's own clock: 0 at its first step, plus the project record's
// TimeStepSec per step. Writes only the pipe's own rows (and its warnings).
void PipeAirFlows(std::uint32_t pipe);

// That clock after the last step: the project record's CurrentTime as a pass
// of PipeAirFlows over the pipes one after the other leaves it.
double airFlowClockAfterLastStep();

// The backwater profile of a pipe step (see BackwaterProfile): fills the model's
// BWsegments and BWsegmentCount and sets work.BWnoGasSpace.
using BackwaterProfileFunction = std::function<double(HydraulicsWork&, std::uint32_t, std::uint32_t)>;

// The air flow of every pipe step with backwater, recomputed with the mean air
// space of the backwater segments. For every pipe in index order and every
// step where HasBW is set, the pipe is not flowing full and Qw > 0:
// - the profile of the step is computed (`profile`), with StepTime set to the
//   step's start on the clock of the air-flow pass (0 at every pipe, plus
//   StepLength, the project record's TimeStepSec, per step), so that the outlet times the profile writes are
//   those of this step; StepTime is put back when the pass ends;
// - AgMean, PeriCMean and BrMean are the means over the segments (each term
//   divided by the segment count before it is added);
// - with PeriCMean > 0 and a gas area in every segment: Ag and PeriC of
//   GasHydraulics become the means, vg comes from the backwater iteration with
//   the wet-wall roughness k_wet, Qg = vg AgMean; a loaded ventilation-model
//   flow and velocity apply as in PipeAirFlow (a goose neck does not);
//   VarParEnd.Qg = Qg; every segment gets Vg = Qg / Ag of the segment, and
//   ResidenceTimeG is the sum of dx / Vg over the segments with Vg > 0;
// - otherwise Qg, vg, VarParEnd.Qg and Ag are 0.
// The pass writes no TimeG of its own: the profile's rewrite of the outlet
// times, on the step's own clock, gives TimeG the value PipeAirFlow gave it.
void BackwaterAirFlow(HydraulicsWork& work, const BackwaterProfileFunction& profile);

// BackwaterAirFlow of one pipe: its steps with backwater as above, on the
// pass's clock for the pipe. The clock is work.StepTime when the work keeps a
// pass clock of its own (passClock), else the project record's CurrentTime,
// which the call leaves at the start of the pipe's last backwater step. It
// writes only the pipe's own rows, the work's profile and its warnings, so
// that pipes may run side by side, each on a work of its own.
void BackwaterPipeAirFlow(HydraulicsWork& work, const BackwaterProfileFunction& profile, std::uint32_t pipe);

// Whether BackwaterPipeAirFlow computes a profile for the pipe (some step has
// backwater, water and is not flowing full).
bool hasBackwaterAirFlow(std::uint32_t pipe);

} // namespace corvane::engine
