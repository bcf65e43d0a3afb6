#pragma once
// The pH of the water.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Sets the working pH (run.state.pH).
//
// With DopH of the parameter set off: pH := the stored value of the entry
// defaultpH; nothing else changes.
//
// With DopH on: finds the hydrogen-ion concentration at which the charge
// balance of the water is zero, starting from the working pH, and leaves the
// speciation of every acid-base system (MolH, MolOH, MolH2CO3 ... MolMg) in
// run.state. The search multiplies MolH by (1 + step): step starts at +-0.2
// against the sign of the balance and is halved and reversed whenever the
// balance changes sign, until it is below 1e-6. Needs run.state.Kw
// (TemperatureConstants) and the acid-base constants of the parameter set.
//
// A charge balance that is not a finite number (a state holding NaN or an
// infinity, a hydrogen-ion concentration that overflows or underflows to 0),
// and a search that has not ended after kMaxPHPasses passes, end the call
// with ArithmeticFailure; the species and MolH of the last pass are left.
// Realistic water ends within a few hundred passes.
void SolvePH(RunContext& run);

inline constexpr int kMaxPHPasses = 100000;

} // namespace corvane::engine
