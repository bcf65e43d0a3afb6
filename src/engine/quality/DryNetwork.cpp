/*
 * Checks whether any pipe carries water in any step; warnOfDryNetwork asks noPipeCarriesWater and,
 * only when no pipe does, adds the text of dryNetworkWarning to the run warnings.
 */
#include "engine/quality/DryNetwork.h"

#include <algorithm>
#include <cstddef>

#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::engine {

bool noPipeCarriesWater() {
    // Counts only rows present in both the setup and WaterHydraulics, so a shorter table is never
    // read past its end.
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::WaterHydraulics.size());
    // An empty network is not reported as dry.
    if (pipes == 0) return false;
    const std::size_t steps = std::min<std::size_t>(model::ProjectSetupRecord.nSteps, model::WaterHydraulics.columns());
    for (std::size_t i = 0; i < pipes; ++i)
        for (std::size_t j = 0; j < steps; ++j)
            if (model::WaterHydraulics[i][j].Qw > 0) return false;
    return true;
}

std::string dryNetworkWarning() {
    const auto& s = model::ParSetRecord;
    // The velocity limits are formatted with base::decimalSeparator().
    return "No pipe of the network carries water in any time step of this run, so every result is 0. Check the "
           "converted flow file and the maximum water velocities of \"Default network and flow settings\" "
           "(gravity sewers " +
           base::formatGeneral(s.RestrictionGravitySewer, base::decimalSeparator()) + " m/s, force mains " +
           base::formatGeneral(s.RestrictionForceMain, base::decimalSeparator()) + " m/s).";
}

bool warnOfDryNetwork() {
    if (!noPipeCarriesWater()) return false;
    addRunWarning(dryNetworkWarning());
    return true;
}

} // namespace corvane::engine
