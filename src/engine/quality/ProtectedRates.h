#pragma once
// Protected rates of the kinetics step, evaluated in groups.
//
// A protected rate that fails (a division by zero, an invalid operation, an
// overflow, or a result that is not finite) is 0, and nothing else changes.
// Asking the failure flags around every single rate would cost more than the
// rates themselves, so a group of rates is evaluated in one go and the flags
// are asked once: in the usual case nothing failed and the group is done.
// When something did fail, the flags are cleared and every rate of the group
// is evaluated again on its own through protectedValue, in the same order, so
// that exactly the failing ones become 0 and a rate that reads an earlier rate
// of the group sees its protected value. The rate expressions read the state
// and earlier rates only, so evaluating them twice gives the same values.
//
// A group must start with no failure pending: the kinetics step asks for that
// first (requireNoPendingFailure), so that an unprotected failure ends the step
// where it happened and is never mistaken for a failure of the group.
#include <cmath>

#include "engine/numerics/Numerics.h"

namespace corvane::engine {

// Throws ArithmeticFailure naming `where` when an unprotected expression has
// failed since the flags were last asked.
inline void requireNoPendingFailure(const char* where) {
    if (arithmeticFailed()) throw ArithmeticFailure(where);
}

// One protected rate: where it goes and how it is computed.
template <class F>
struct ProtectedRate {
    double& target;
    F expression;
};

template <class F>
ProtectedRate<F> protectedRate(double& target, F expression) {
    return {target, expression};
}

// The group's rates one by one, after a failure in the group.
template <class... F>
[[gnu::noinline, gnu::cold]] void evaluateEachProtected(ProtectedRate<F>... rates) {
    clearFailureFlags();
    ((rates.target = protectedValue(rates.expression)), ...);
}

// Evaluates the group's rates, in order; see the header comment. It is
// always expanded where it is called: a group passed to a function of its own
// would copy every rate's captured references on each call, which costs more
// than many of the rates.
template <class... F>
[[gnu::always_inline]] inline void evaluateProtected(ProtectedRate<F>... rates) {
    ((rates.target = rates.expression()), ...);
    if (!arithmeticFailed() && (std::isfinite(rates.target) && ...)) [[likely]]
        return;
    evaluateEachProtected(rates...);
}

} // namespace corvane::engine
