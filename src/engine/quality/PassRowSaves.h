#pragma once
// The rows one pipe of a pass over the pipe graph may write (PipeRows), as
// they stood before the pipe ran. When a pipe fails, the pipes after it in
// calculation order that other workers have already computed are put back
// from their saves, latest first, so that the model arrays stand as a pass on
// one thread leaves them. A save is dropped as soon as every pipe up to its
// own has run (nothing can then undo it), so that only the pipes a pass
// holds unsettled at a time cost memory.
#include <cstdint>
#include <vector>

#include "engine/quality/PipeGraph.h"
#include "engine/quality/RunContext.h"
#include "model/RunRecords.h"

namespace corvane::engine {

class SavedRows {
public:
    // The bytes a save of `rows` takes.
    static std::uint64_t bytesNeeded(const PipeRows& rows, const RunContext& run);

    // Copies the rows as the model arrays and the run's assigned-air marks
    // hold them now.
    void take(const PipeRows& rows, const RunContext& run);
    // Puts them back; the save stays as it is.
    void putBack(RunContext& run) const;
    // Drops the copy and frees its memory.
    void release();
    bool taken() const { return m_taken; }

private:
    bool m_taken = false;
    std::vector<std::uint32_t> m_pipes, m_nodes;
    std::vector<model::PipeResultsType> m_results;
    std::vector<double> m_refVelocity;
    std::vector<std::vector<model::GasWaterVar>> m_profiles;
    std::vector<unsigned char> m_marks;
    std::vector<model::PipeFlowParType> m_flowPar;
    std::vector<model::WaterHydraulicsType> m_water;
    std::vector<model::GasHydraulicsType> m_gas;
    std::vector<model::VarParEndType> m_outlet;
    std::vector<model::VarParCstartPlotType> m_inlet;
    std::vector<float> m_means; // WallShear and the five step means, row after row
    std::vector<model::NodeVariedType> m_nodeRows;
};

} // namespace corvane::engine
