/*
 * Builds, in the model globals, a straight chain of n pipes and n nodes with one one-hour step,
 * then marks the network loaded and records a completed run so the QGIS benchmarks see results.
 * makeNetwork must come before a benchmark and releaseNetwork after it, since both work on the
 * same process-wide arrays. preparedState builds a georeference transform from fixed text cells.
 */
#pragma once
// What the QGIS benchmarks share: a straight chain of N pipes and N nodes with
// a completed run recorded, and the prepared transform of a rotated grid.
#include <cstdint>
#include <string>

#include "engine/quality/ReachSteps.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunContext.h"
#include "gis/Georeference.h"
#include "model/Globals.h"

namespace benchsupport {

using namespace corvane;

inline void makeNetwork(std::uint32_t n, engine::RunContext& run) {
    auto& r = model::ProjectSetupRecord;
    r.nPipes = n;
    r.nNodes = n;
    r.nSteps = 1;
    r.TimeStepHours = 1;
    model::AllocateNetworkArrays();
    model::AllocatePipeStateArrays();
    model::NodeFixed.assign(n, model::NodeFixedType{});
    model::AllocateNodeVaried();
    model::GasWater.resize(n);
    engine::AllocateRunResults(run);
    // The types cycle every five pipes: pipes 3, 8, 13… get "P", pipes 4, 9… get "C", the rest
    // "G".
    const char* types[] = {"G", "G", "G", "P", "C"};
    for (std::uint32_t i = 0; i < n; ++i) {
        auto& p = model::PipeLayout[i];
        p.PipeName.assign("Pipe " + std::to_string(i));
        p.PipeType.assign(types[i % 5]);
        p.PipeMaterial.assign("Material " + std::to_string(i % 50));
        p.UpNodeIDno = static_cast<std::int32_t>(i);
        // No node n exists, so the last pipe ends at its own upstream node: for n = 3, pipe 2 runs
        // from node 2 to node 2.
        p.DwNodeIDno = static_cast<std::int32_t>(i + 1 < n ? i + 1 : i);
        // Pipe i runs from (3i, 2i) to (3i + 3, 2i + 2), so node i sits at the upstream end of
        // pipe i.
        p.UpX = 3.0 * i;
        p.UpY = 2.0 * i;
        p.DwX = 3.0 * (i + 1);
        p.DwY = 2.0 * (i + 1);
        auto& node = model::NodeFixed[i];
        node.Name.assign("Node " + std::to_string(i));
        node.X = p.UpX;
        node.Y = p.UpY;
        auto& nv = model::NodeVaried[i][0];
        // A value of -1 marks an empty slot; node 0 keeps no inflowing pipe, and every node has
        // pipe i leaving it.
        nv.QwToNodePipes.fill(-1);
        nv.QwFrNodePipes.fill(-1);
        if (i > 0) {
            nv.QwToNodePipes[0] = static_cast<std::int32_t>(i - 1);
            nv.nQwTo = 1;
        }
        nv.QwFrNodePipes[0] = static_cast<std::int32_t>(i);
        nv.nQwFr = 1;
    }
    model::NetworkLoaded = true;
    engine::recordCompletedRun();
}

inline void releaseNetwork() {
    model::releaseModelArrays();
    model::clearLastRunResults();
    model::NetworkLoaded = false;
}

inline gis::TransformState preparedState() {
    gis::GeoreferenceCells cells;
    cells.par = {"12", "6200000", "700000", "30", "1.0002", "6371000"};
    cells.nodes[0] = {"100", "50", "0", "0"};
    cells.nodes[1] = {"0", "0", "0", "0"};
    gis::TransformState state;
    // The cells are read as text with '.' as the decimal separator.
    gis::FindGenGISpar(cells, '.', state);
    return state;
}

} // namespace benchsupport
