/*
 * Evaluates the empirical drop reaeration formula with the coefficient set chosen by the pipe's
 * drop configuration.
 */
#include "engine/hydraulics/DropTransferFactor.h"

#include <cmath>
#include <cstddef>

#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

double DropTransferFactor(double Hdrop, double Q, double Htail, std::uint32_t pipe) {
    // This lookup comes before the height test, so a pipe outside PipeLayout throws even when the
    // drop is too low to count.
    const std::size_t i = model::PipeLayout.at(pipe).DropConfigType;
    if (Hdrop < model::Drop_min || Hdrop <= 0.0) return 0.0;
    if (i >= model::Drop_Strength.size()) return 0.0;
    return protectedValue([&] {
        return std::exp(model::Drop_Strength[i] * Power(Hdrop, model::aHeight[i]) * Power(Q, model::aFlow[i]) *
                        Power(Htail, model::aTail[i]));
    });
}

} // namespace corvane::engine
