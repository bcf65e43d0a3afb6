#include "engine/quality/IronSulfurChemistry.h"

namespace corvane::engine {

// The place of the iron and oxidant chemistry in the sub-step; it changes
// nothing until that model is built in here.
void IronSulfurChemistry(RunContext& /*run*/, double /*CODtot*/, double /*dt*/) {}

} // namespace corvane::engine
