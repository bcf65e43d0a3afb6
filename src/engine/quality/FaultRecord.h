#pragma once
// What the guard of a pass knows of an arithmetic failure that ended a pipe.
//
// The failure flags say that something failed, not what: they are asked only
// at the checks (the end of a sub-step, of a pipe), since asking them after
// every expression would cost more than the expressions. What failed is
// noted as it is computed instead: an unprotected quantity that comes out not
// a finite number (a division by zero gives an infinity, an invalid
// operation a NaN, an overflow an infinity) notes itself, at the cost of one
// comparison when it is finite. The first note of the pipe step is kept; the
// check that then ends the pipe adds itself and the flags it found.
//
// The record lives in the run context, so each worker of a pass on several
// threads has its own; the pass on one thread that computes the failing pipe
// last makes the record the run reports. Its texts are literals: nothing is
// allocated.
#include <cmath>

#include "engine/numerics/Numerics.h"

namespace corvane::engine {

struct FaultRecord {
    // The first quantity noted in the current pipe step (null: none), as
    // "computing <kind> <name>": its kind with its article ("the process
    // rate") and its name ("rMMox"); the value it got and the failure flags
    // raised by then.
    const char* kind = nullptr;
    const char* name = nullptr;
    double value = 0;
    int flagsAtNote = 0;
    // The check that ended the pipe on an arithmetic failure (null: the pipe
    // did not end so) and the failure flags it found raised.
    const char* check = nullptr;
    int flags = 0;

    // Set by the process pass at the start of every pipe step, and by the
    // guard at the start of every pipe.
    void startStep() noexcept {
        kind = nullptr;
        name = nullptr;
    }
    void startPipe() noexcept {
        startStep();
        check = nullptr;
        flags = 0;
    }
    // Whether the pipe ended on a failure of the arithmetic: a quantity came
    // out not finite, or a check found a failure flag raised.
    bool arithmeticEnd() const noexcept { return check != nullptr && (name != nullptr || flags != 0); }

    // Notes the quantity unless the step has a note: a value that is not
    // finite, or one that is no sound result (a count below 1).
    [[gnu::cold, gnu::noinline]] void note(double v, const char* k, const char* n) noexcept {
        if (name != nullptr) return;
        kind = k;
        name = n;
        value = v;
        flagsAtNote = raisedFlags() & kFailureFlags;
    }
};

// Notes `value`, the quantity `name` of the kind `kind` that an unprotected
// computation just gave, when it is not a finite number.
inline void noteIfNotFinite(FaultRecord& record, double value, const char* kind, const char* name) noexcept {
    if (!std::isfinite(value)) [[unlikely]]
        record.note(value, kind, name);
}

} // namespace corvane::engine
