#include "engine/hydraulics/IterationBounds.h"

#include <algorithm>

#include "model/Globals.h"

namespace corvane::engine {

std::string pipeNameForMessage(std::uint32_t pipe) {
    if (pipe < model::PipeLayout.size()) return model::PipeLayout[pipe].PipeName.utf8();
    return "number " + std::to_string(pipe);
}

std::string iterationBoundWarning(std::uint32_t pipe, std::uint32_t step, std::string_view what, std::size_t bound) {
    std::string line = "The ";
    line += what;
    line += " of the pipe " + pipeNameForMessage(pipe) + " in time step " +
            std::to_string(static_cast<std::uint64_t>(step) + 1) + " reached its limit of " + std::to_string(bound) +
            " iterations; the last value is used.";
    return line;
}

void addRunWarning(const std::string& line) {
    const model::MessageList warnings = model::runWarnings();
    const std::uint32_t used =
        static_cast<std::uint32_t>(std::min<std::size_t>(warnings.count, warnings.lines.size()));
    // A list cleared or cut since it was last indexed is indexed afresh; lines
    // appended by others since then are added to the index.
    if (model::RunWarningsIndexed > used) {
        model::RunWarningIndex.clear();
        model::RunWarningsIndexed = 0;
    }
    for (; model::RunWarningsIndexed < used; ++model::RunWarningsIndexed)
        model::RunWarningIndex.insert(warnings.lines[model::RunWarningsIndexed]);
    if (!model::RunWarningIndex.insert(line).second) return;
    warnings.append(line);
    model::RunWarningsIndexed = warnings.count;
}

void warnSectionFallback(std::uint32_t pipe, SectionFallback fallback) {
    switch (fallback) {
    case SectionFallback::None: return;
    case SectionFallback::MissingCustomTable:
        addRunWarning("The cross-section table of the pipe " + pipeNameForMessage(pipe) +
                      " is missing; the pipe is computed as a circle of its diameter.");
        return;
    case SectionFallback::MissingSedimentTable:
        addRunWarning("The sediment cross-section table of the pipe " + pipeNameForMessage(pipe) +
                      " is missing; the pipe is computed without its sediment.");
        return;
    }
}

} // namespace corvane::engine
