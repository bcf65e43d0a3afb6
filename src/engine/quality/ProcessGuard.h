#pragma once
// The failure rule of the process pass. The pipes are computed one after the
// other; an arithmetic failure that no protected rate absorbed (a division by
// zero, an invalid operation, an overflow), or any other exception, ends the
// pass at the pipe being computed: the user is told "The program terminated
// at pipe " and the pipe's name, the remaining pipes are not computed, and the
// run goes on after the pass.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "engine/numerics/Numerics.h"
#include "engine/quality/EngineHost.h"
#include "engine/quality/FaultRecord.h"
#include "model/PipeRecords.h"

namespace corvane::engine {

inline constexpr std::string_view kTerminationMessage = "The program terminated at pipe ";

// The message that ends a pass at `pipe`.
inline std::string terminationMessage(const model::PipeLayoutType& pipe) {
    return std::string(kTerminationMessage) + pipe.PipeName.utf8();
}

// Computes one pipe of the process pass: clears the failure flags, runs
// `work`, then checks them. Returns true when the pipe was computed; on a
// failure or an exception shows the termination message through `host` and
// returns false, and the caller ends the pass. `fault` starts the pipe empty
// and keeps, for an arithmetic failure, the check that found it and the
// flags it found (the notes of the pipe's computation are made into it).
template <class F>
bool computePipeGuarded(EngineHost& host, const model::PipeLayoutType& pipe, FaultRecord& fault, F&& work) {
    fault.startPipe();
    try {
        clearArithmeticFlags();
        work();
        checkArithmetic("process pass");
        return true;
    } catch (const ArithmeticFailure& failure) {
        fault.check = failure.where();
        fault.flags = failure.flags();
    } catch (...) {
    }
    clearArithmeticFlags();
    host.message(base::MsgKind::Error, terminationMessage(pipe), base::kMbOk);
    return false;
}

template <class F>
bool computePipeGuarded(EngineHost& host, const model::PipeLayoutType& pipe, F&& work) {
    FaultRecord fault;
    return computePipeGuarded(host, pipe, fault, std::forward<F>(work));
}

} // namespace corvane::engine
