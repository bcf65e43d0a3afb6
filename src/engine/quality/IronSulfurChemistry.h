#pragma once
// The iron, sulfide and oxidant chemistry of one sub-step of the kinetics
// step: iron sulfide precipitation, reduction of ferric iron, oxidation by
// oxygen, hydrogen peroxide and hypochlorite, and magnesium hydroxide
// dissolution. The kinetics step calls it from its water-phase balances, after
// the biomass and before the sulfide balance.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// Applies the chemistry to run.state for a sub-step of `dt` days. `CODtot` is
// the oxidisable COD that the kinetics step passes (g COD/m3). The chemistry
// itself comes with the iron and oxidant model; until then the call leaves
// the state as it is.
void IronSulfurChemistry(RunContext& run, double CODtot, double dt);

} // namespace corvane::engine
