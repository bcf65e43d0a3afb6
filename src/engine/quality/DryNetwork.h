#pragma once
// A run in which no pipe carries water computes nothing worth reading: every
// pipe is dry in every step, and the results are all zero. The run says so in
// its warnings, with the settings that cause it most often.
#include <string>

namespace corvane::engine {

// True when the network has pipes and no pipe carries water (Qw above 0) in
// any time step of the hydraulics in WaterHydraulics.
bool noPipeCarriesWater();

// The run warning of such a run.
std::string dryNetworkWarning();

// Adds the warning to the run's warnings when no pipe carries water; true when it did.
bool warnOfDryNetwork();

} // namespace corvane::engine
