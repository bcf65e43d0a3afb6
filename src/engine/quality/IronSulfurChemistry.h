#pragma once
// The iron, sulfide and oxidant chemistry of one sub-step of the kinetics
// step: iron sulfide precipitation, reduction of ferric iron, oxidation by
// oxygen, hydrogen peroxide and hypochlorite, and magnesium hydroxide
// dissolution. The kinetics step calls it from its water-phase balances, after
// the biomass and before the sulfide balance.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Applies the chemistry to run.state for a sub-step of `dt` days, in this
// order, each block only when its chemical is present:
//  1. ferrous iron precipitates sulfide as iron sulfide, down to the residual
//     sulfide of the iron-to-sulfur ratio and no further;
//  2. ferric iron is reduced by sulfide to ferrous iron and elemental sulfur;
//  3. oxygen oxidises iron sulfide (above the minimum oxygen and iron
//     sulfide) to ferric iron and elemental sulfur (rate rFeSoxO2);
//  4. hydrogen peroxide oxidises sulfide, iron sulfide, COD and methyl
//     mercaptan with yields interpolated between pH 7 and 9, releasing
//     oxygen; an exhausted peroxide clears itself and the rates that used it;
//  5. hypochlorite likewise, without oxygen;
//  6. magnesium hydroxide dissolves to the solubility product with the pH
//     solved in between (SolvePH), at most kMaxMagnesiumPasses passes;
//  7. ferric and ferrous iron, iron sulfide and dissolved sulfide are raised
//     to 0 where negative.
// `CODtot` is the oxidisable COD that the kinetics step passes (g COD/m3);
// the oxidant blocks take it as 0 when negative, and with a total of 0 every
// COD component's share of the oxidation is 0. The nine chemistry rates of
// run.rates keep their values where a block does not run.
//
// Failures are those of the kinetics step (unprotected: the failure flags
// are raised and the step ends); SolvePH may throw ArithmeticFailure.
void IronSulfurChemistry(RunContext& run, double CODtot, double dt);

// The passes of the magnesium hydroxide loop. Converging water ends within
// some tens of passes; at the bound (water whose dissolved magnesium never
// settles) the dissolved magnesium of the last pass stands.
inline constexpr int kMaxMagnesiumPasses = 1000;

} // namespace corvane::engine
