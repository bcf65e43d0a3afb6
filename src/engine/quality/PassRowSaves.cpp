#include "engine/quality/PassRowSaves.h"

#include <algorithm>
#include <array>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

// The per-pipe float arrays of the step means, in the order they are saved.
std::array<model::PipeStepArray<float>*, 6> meanArrays() {
    return {&model::WallShear,  &model::StepCorrosionMax, &model::StepCorrosionMean,
            &model::StepVwMean, &model::StepVgMean,       &model::StepDepthMean};
}

// The rows of `array` listed in `rows` (those it has) appended to `out`.
template <class Array, class T>
void copyRows(const Array& array, const std::vector<std::uint32_t>& rows, std::vector<T>& out) {
    for (const std::uint32_t r : rows)
        if (r < array.size()) out.insert(out.end(), array[r].begin(), array[r].end());
}

// Puts back rows appended by copyRows from `in` at `offset`; returns the offset after them.
template <class Array, class T>
std::size_t putRows(Array& array, const std::vector<std::uint32_t>& rows, const std::vector<T>& in, std::size_t offset) {
    for (const std::uint32_t r : rows)
        if (r < array.size()) {
            auto row = array[r];
            std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(offset), row.size(), row.begin());
            offset += row.size();
        }
    return offset;
}

template <class Array>
std::uint64_t rowBytes(const Array& array, const std::vector<std::uint32_t>& rows) {
    std::uint64_t bytes = 0;
    for (const std::uint32_t r : rows)
        if (r < array.size()) bytes += array[r].size_bytes();
    return bytes;
}

} // namespace

std::uint64_t SavedRows::bytesNeeded(const PipeRows& rows, const RunContext& run) {
    const auto& p = rows.pipes;
    std::uint64_t bytes = sizeof(SavedRows) + (p.size() + rows.nodes.size()) * sizeof(std::uint32_t);
    bytes += rowBytes(model::PipeFlowPar, p) + rowBytes(model::WaterHydraulics, p) + rowBytes(model::GasHydraulics, p) +
             rowBytes(model::VarParEnd, p) + rowBytes(model::VarParCstartPlot, p) + rowBytes(model::NodeVaried, rows.nodes);
    for (const auto* a : meanArrays()) bytes += rowBytes(*a, p);
    for (const std::uint32_t q : p) {
        bytes += sizeof(model::PipeResultsType) + sizeof(double) + run.assignedAir.steps;
        if (q < model::GasWater.size()) bytes += model::GasWater[q].size() * sizeof(model::GasWaterVar);
    }
    return bytes;
}

void SavedRows::take(const PipeRows& rows, const RunContext& run) {
    release();
    m_pipes = rows.pipes;
    m_nodes = rows.nodes;
    const AssignedAirWork& air = run.assignedAir;
    for (const std::uint32_t q : m_pipes) {
        m_results.push_back(q < model::PipeResults.size() ? model::PipeResults[q] : model::PipeResultsType{});
        m_refVelocity.push_back(q < model::PipeRefVelocity.size() ? model::PipeRefVelocity[q] : 0.0);
        m_profiles.push_back(q < model::GasWater.size() ? model::GasWater[q] : std::vector<model::GasWaterVar>{});
        if (air.steps > 0 && (q + 1) * air.steps <= air.marks.size()) {
            const auto first = air.marks.begin() + static_cast<std::ptrdiff_t>(q * air.steps);
            m_marks.insert(m_marks.end(), first, first + static_cast<std::ptrdiff_t>(air.steps));
        }
    }
    copyRows(model::PipeFlowPar, m_pipes, m_flowPar);
    copyRows(model::WaterHydraulics, m_pipes, m_water);
    copyRows(model::GasHydraulics, m_pipes, m_gas);
    copyRows(model::VarParEnd, m_pipes, m_outlet);
    copyRows(model::VarParCstartPlot, m_pipes, m_inlet);
    for (const auto* a : meanArrays()) copyRows(*a, m_pipes, m_means);
    copyRows(model::NodeVaried, m_nodes, m_nodeRows);
    m_taken = true;
}

void SavedRows::putBack(RunContext& run) const {
    if (!m_taken) return;
    AssignedAirWork& air = run.assignedAir;
    std::size_t marks = 0;
    for (std::size_t i = 0; i < m_pipes.size(); ++i) {
        const std::uint32_t q = m_pipes[i];
        if (q < model::PipeResults.size()) model::PipeResults[q] = m_results[i];
        if (q < model::PipeRefVelocity.size()) model::PipeRefVelocity[q] = m_refVelocity[i];
        if (q < model::GasWater.size()) model::GasWater[q] = m_profiles[i];
        if (air.steps > 0 && (q + 1) * air.steps <= air.marks.size()) {
            std::copy_n(m_marks.begin() + static_cast<std::ptrdiff_t>(marks), air.steps,
                        air.marks.begin() + static_cast<std::ptrdiff_t>(q * air.steps));
            marks += air.steps;
        }
    }
    putRows(model::PipeFlowPar, m_pipes, m_flowPar, 0);
    putRows(model::WaterHydraulics, m_pipes, m_water, 0);
    putRows(model::GasHydraulics, m_pipes, m_gas, 0);
    putRows(model::VarParEnd, m_pipes, m_outlet, 0);
    putRows(model::VarParCstartPlot, m_pipes, m_inlet, 0);
    std::size_t offset = 0;
    for (auto* a : meanArrays()) offset = putRows(*a, m_pipes, m_means, offset);
    putRows(model::NodeVaried, m_nodes, m_nodeRows, 0);
}

void SavedRows::release() {
    *this = SavedRows{};
}

} // namespace corvane::engine
