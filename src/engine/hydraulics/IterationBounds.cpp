#include "engine/hydraulics/IterationBounds.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

// The buffer of the pipe the calling thread computes in a process pass that
// runs pipes side by side (RunWarningRedirect); null everywhere else.
thread_local RunWarningBuffer* t_warningBuffer = nullptr;
// The record of the calling thread's RunWarningRecording; null when none.
thread_local RunWarningRecording* t_warningRecord = nullptr;

} // namespace

RunWarningRecording::RunWarningRecording(RunWarningBuffer& record) : m_record(record), m_previous(t_warningRecord) {
    for (const RunWarningBuffer::Entry& e : record.entries) m_kept.insert(e.line);
    t_warningRecord = this;
}

RunWarningRecording::~RunWarningRecording() { t_warningRecord = m_previous; }

void RunWarningRecording::keep(const std::string& line, bool deduplicated) {
    const bool added = m_kept.insert(line).second;
    if (deduplicated && !added) return;
    m_record.entries.push_back({line, deduplicated});
}

RunWarningRedirect::RunWarningRedirect(RunWarningBuffer& buffer) : m_previous(t_warningBuffer) {
    t_warningBuffer = &buffer;
}

RunWarningRedirect::~RunWarningRedirect() { t_warningBuffer = m_previous; }

void RunWarningBuffer::replay() {
    for (Entry& e : entries) {
        if (e.deduplicated)
            addRunWarning(std::move(e.line));
        else
            appendRunWarning(std::move(e.line));
    }
    entries.clear();
}

void appendRunWarning(std::string line) {
    if (t_warningBuffer != nullptr) {
        t_warningBuffer->entries.push_back({std::move(line), false});
        return;
    }
    if (t_warningRecord != nullptr) t_warningRecord->keep(line, false);
    model::runWarnings().append(std::move(line));
}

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

namespace {

using Slots = std::vector<std::pair<std::size_t, std::uint32_t>>;

// The slot of `hash` in the run's warning index: the one holding the line
// equal to `line`, or the empty slot where it goes.
std::size_t slotOf(const Slots& slots, const std::vector<std::string>& lines, std::size_t hash,
                   std::string_view line) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    // At most half the slots are in use, so the probe meets an empty one.
    while (slots[i].second != model::kNoWarning) {
        if (slots[i].first == hash && lines[slots[i].second] == line) return i;
        i = (i + 1) & mask;
    }
    return i;
}

// Enters line `position` of hash `hash` (not yet in the index), doubling the
// table when it would be more than half full.
void enterWarning(const std::vector<std::string>& lines, std::size_t hash, std::uint32_t position) {
    Slots& slots = model::RunWarningIndex;
    const std::size_t entered = position + std::size_t{1};
    if (slots.size() < 2 * entered) {
        Slots bigger(std::max<std::size_t>(64, 2 * slots.size()), {0, model::kNoWarning});
        while (bigger.size() < 2 * entered) bigger.resize(2 * bigger.size(), {0, model::kNoWarning});
        const std::size_t mask = bigger.size() - 1;
        for (const auto& slot : slots) {
            if (slot.second == model::kNoWarning) continue;
            std::size_t i = slot.first & mask;
            while (bigger[i].second != model::kNoWarning) i = (i + 1) & mask;
            bigger[i] = slot;
        }
        slots.swap(bigger);
    }
    slots[slotOf(slots, lines, hash, lines[position])] = {hash, position};
}

} // namespace

void addRunWarning(std::string line) {
    if (t_warningBuffer != nullptr) {
        t_warningBuffer->entries.push_back({std::move(line), true});
        return;
    }
    // Kept even when the list holds the line already: the run that replays
    // the record may not have it there.
    if (t_warningRecord != nullptr) t_warningRecord->keep(line, true);
    const model::MessageList warnings = model::runWarnings();
    const std::uint32_t used =
        static_cast<std::uint32_t>(std::min<std::size_t>(warnings.count, warnings.lines.size()));
    const std::hash<std::string_view> hashOf;
    // A list cleared or cut since it was last indexed is indexed afresh; lines
    // appended by others since then are added to the index.
    if (model::RunWarningsIndexed > used) {
        model::RunWarningIndex.clear();
        model::RunWarningsIndexed = 0;
    }
    for (; model::RunWarningsIndexed < used; ++model::RunWarningsIndexed) {
        const std::string& earlier = warnings.lines[model::RunWarningsIndexed];
        const std::size_t hash = hashOf(earlier);
        if (!model::RunWarningIndex.empty() &&
            model::RunWarningIndex[slotOf(model::RunWarningIndex, warnings.lines, hash, earlier)].second !=
                model::kNoWarning)
            continue; // a line written twice past the de-duplication
        enterWarning(warnings.lines, hash, model::RunWarningsIndexed);
    }
    const std::size_t hash = hashOf(line);
    if (!model::RunWarningIndex.empty() &&
        model::RunWarningIndex[slotOf(model::RunWarningIndex, warnings.lines, hash, line)].second != model::kNoWarning)
        return;
    const std::uint32_t position = warnings.count; // the position append gives it
    warnings.append(std::move(line));
    enterWarning(warnings.lines, hash, position);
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
        if (pipe < model::PipeLayout.size() && model::PipeLayout[pipe].SedShapeNo < model::PipeSedShapes.size() &&
            !sedimentTableLeavesSection(model::PipeSedShapes[model::PipeLayout[pipe].SedShapeNo])) {
            addRunWarning("The sediment bed of the pipe " + pipeNameForMessage(pipe) + " leaves less than 5 % of its "
                          "section free; the pipe is computed without its sediment.");
            return;
        }
        addRunWarning("The sediment cross-section table of the pipe " + pipeNameForMessage(pipe) +
                      " is missing; the pipe is computed without its sediment.");
        return;
    }
}

} // namespace corvane::engine
