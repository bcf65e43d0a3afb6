#pragma once
// The oxygen deficit ratio of water falling down a drop: the ratio of the
// oxygen deficit above the drop to the deficit below it, from an empirical
// formula whose coefficients depend on the kind of drop structure.
#include <cstdint>

namespace corvane::engine {

// The deficit ratio of a drop of height Hdrop (m) carrying the water flow Q
// (m3/s) into water of depth Htail (m), for the drop structure of `pipe`
// (DropConfigType 0 fall, 1 plunge, 2 vortex, 3 helix):
//   exp(Drop_Strength[i] Hdrop^aHeight[i] Q^aFlow[i] Htail^aTail[i]),
// with the working values of the coefficients and the engine's power rule.
// 0 when Hdrop is below the working Drop_min or not positive, and when the
// evaluation fails (a power of a negative base with a fractional exponent, a
// power of a zero flow with a negative exponent, an overflow) or the drop
// structure is none of the four. Throws std::out_of_range for a pipe outside
// the network.
double DropTransferFactor(double Hdrop, double Q, double Htail, std::uint32_t pipe);

} // namespace corvane::engine
