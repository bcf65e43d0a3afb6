#include "engine/hydraulics/IterationBounds.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "model/Globals.h"

namespace corvane::engine {

std::string pipeNameForMessage(std::uint32_t pipe) {
    if (pipe < model::PipeLayout.size()) return model::PipeLayout[pipe].PipeName.utf8();
    return "number " + std::to_string(pipe);
}

std::string iterationBoundWarning(std::uint32_t pipe, std::uint32_t step, std::string_view what, std::size_t bound) {
    // Built in one buffer: a run may warn of every pipe step.
    const std::string name = pipeNameForMessage(pipe);
    const std::string stepText = std::to_string(static_cast<std::uint64_t>(step) + 1);
    const std::string boundText = std::to_string(bound);
    constexpr std::string_view kPipe = " of the pipe ", kStep = " in time step ", kLimit = " reached its limit of ",
                               kEnd = " iterations; the last value is used.";
    std::string line;
    line.reserve(4 + what.size() + kPipe.size() + name.size() + kStep.size() + stepText.size() + kLimit.size() +
                 boundText.size() + kEnd.size());
    line.append("The ").append(what).append(kPipe).append(name).append(kStep).append(stepText);
    line.append(kLimit).append(boundText).append(kEnd);
    return line;
}

void addRunWarning(std::string line) {
    const model::MessageList warnings = model::runWarnings();
    const std::uint32_t used =
        static_cast<std::uint32_t>(std::min<std::size_t>(warnings.count, warnings.lines.size()));
    auto& index = model::RunWarningIndex;
    const std::hash<std::string_view> hashOf;
    // A list cleared or cut since it was last indexed is indexed afresh; lines
    // appended by others since then are added to the index.
    if (model::RunWarningsIndexed > used) {
        index.clear();
        model::RunWarningsIndexed = 0;
    }
    for (; model::RunWarningsIndexed < used; ++model::RunWarningsIndexed)
        index.emplace(hashOf(warnings.lines[model::RunWarningsIndexed]), model::RunWarningsIndexed);
    const std::size_t hash = hashOf(line);
    const auto [first, last] = index.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (warnings.lines[it->second] == line) return;
    index.emplace(hash, warnings.count); // the position append gives it
    warnings.append(std::move(line));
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
