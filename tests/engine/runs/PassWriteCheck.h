#pragma once
// Runs a project on one thread and checks, after every pipe of the process
// pass, that the pipe changed no row of the model arrays outside the rows the
// parallel pass saves for it (processPassWrites): a row written outside them
// would not be put back when an earlier pipe fails, and could be written by
// another worker at the same time.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "engine/quality/PipeGraph.h"
#include "engine/quality/RecordingEngineHost.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "support/RecordingBuilderUi.h"

namespace corvane::testing {

class PassWriteCheckingHost : public engine::RecordingEngineHost {
public:
    const engine::RunContext* run = nullptr;
    std::vector<std::string> strays; // what a pipe wrote outside its rows
    std::size_t pipesChecked = 0;

    void setMainProgressText(const std::string& text) override {
        RecordingEngineHost::setMainProgressText(text);
        m_processing = text == "Calculating processes";
    }
    // Called once before the first pipe of the pass and once after each.
    void processPendingEvents() override {
        RecordingEngineHost::processPendingEvents();
        if (!m_processing || pipesChecked >= model::orderedPipeCount) return;
        Copy now = take();
        if (m_started) {
            compare(model::CalcOrder[pipesChecked], now);
            ++pipesChecked;
        }
        m_before = std::move(now);
        m_started = true;
    }

private:
    // Every array the pass writes, a row per pipe (or node) as bytes.
    struct Copy {
        std::vector<std::vector<std::vector<unsigned char>>> pipeArrays; // [array][pipe]
        std::vector<std::vector<unsigned char>> nodes;
    };

    template <class A>
    static std::vector<std::vector<unsigned char>> rowsOf(const A& a) {
        std::vector<std::vector<unsigned char>> rows(a.size());
        for (std::size_t r = 0; r < a.size(); ++r) {
            const auto row = a[r];
            rows[r].resize(row.size_bytes());
            if (!rows[r].empty()) std::memcpy(rows[r].data(), row.data(), rows[r].size());
        }
        return rows;
    }
    template <class T>
    static std::vector<std::vector<unsigned char>> entriesOf(const std::vector<T>& v) {
        std::vector<std::vector<unsigned char>> rows(v.size());
        for (std::size_t r = 0; r < v.size(); ++r) {
            const auto* b = reinterpret_cast<const unsigned char*>(&v[r]);
            rows[r].assign(b, b + sizeof(T));
        }
        return rows;
    }

    Copy take() const {
        Copy c;
        c.pipeArrays = {rowsOf(model::PipeFlowPar), rowsOf(model::WaterHydraulics), rowsOf(model::GasHydraulics),
                        rowsOf(model::VarParEnd),   rowsOf(model::VarParCstartPlot), rowsOf(model::WallShear),
                        rowsOf(model::StepCorrosionMax), rowsOf(model::StepCorrosionMean), rowsOf(model::StepVwMean),
                        rowsOf(model::StepVgMean),  rowsOf(model::StepDepthMean), entriesOf(model::PipeRefVelocity)};
        std::vector<std::vector<unsigned char>> results = entriesOf(model::PipeResults);
        for (auto& row : results) // the seconds a pipe took, which a later pipe never writes
            std::memset(row.data() + offsetof(model::PipeResultsType, CalcTime), 0, sizeof(model::PipeResultsType::CalcTime));
        c.pipeArrays.push_back(std::move(results));
        std::vector<std::vector<unsigned char>> profiles(model::GasWater.size()), marks(model::PipeLayout.size());
        for (std::size_t p = 0; p < profiles.size(); ++p) {
            const auto* b = reinterpret_cast<const unsigned char*>(model::GasWater[p].data());
            profiles[p].assign(b, b + model::GasWater[p].size() * sizeof(model::GasWaterVar));
        }
        const auto& air = run->assignedAir;
        for (std::size_t p = 0; p < marks.size() && air.steps > 0 && (p + 1) * air.steps <= air.marks.size(); ++p)
            marks[p].assign(air.marks.begin() + static_cast<std::ptrdiff_t>(p * air.steps),
                            air.marks.begin() + static_cast<std::ptrdiff_t>((p + 1) * air.steps));
        c.pipeArrays.push_back(std::move(profiles));
        c.pipeArrays.push_back(std::move(marks));
        c.nodes = rowsOf(model::NodeVaried);
        return c;
    }

    // Which rows of array a (in the order take() lists them) a pipe may
    // write: its own, but no WaterHydraulics; of the pipes above it the
    // outlet, the air flow, the flow parameters, the results and the marks.
    static constexpr const char* kNames[] = {"PipeFlowPar", "WaterHydraulics", "GasHydraulics", "VarParEnd",
                                             "VarParCstartPlot", "WallShear", "StepCorrosionMax", "StepCorrosionMean",
                                             "StepVwMean", "StepVgMean", "StepDepthMean", "PipeRefVelocity",
                                             "PipeResults", "GasWater", "assigned-air marks"};
    static bool upstreamMayWrite(std::size_t a) { return a == 0 || a == 2 || a == 3 || a == 12 || a == 14; }

    void compare(std::uint32_t pipe, const Copy& now) {
        const engine::PipeRows rows = engine::processPassWrites(pipe);
        const auto listed = [](const std::vector<std::uint32_t>& v, std::size_t r) {
            return std::find(v.begin(), v.end(), static_cast<std::uint32_t>(r)) != v.end();
        };
        const std::string name = model::PipeLayout[pipe].PipeName.utf8();
        for (std::size_t a = 0; a < now.pipeArrays.size(); ++a)
            for (std::size_t r = 0; r < now.pipeArrays[a].size(); ++r) {
                if (r < m_before.pipeArrays[a].size() && now.pipeArrays[a][r] == m_before.pipeArrays[a][r]) continue;
                const bool own = listed(rows.pipes, r) && a != 1;
                const bool upstream = listed(rows.upstream, r) && upstreamMayWrite(a);
                if (!own && !upstream)
                    strays.push_back(name + " wrote " + kNames[a] + " of pipe " + model::PipeLayout[r].PipeName.utf8());
            }
        for (std::size_t r = 0; r < now.nodes.size(); ++r)
            if (r >= m_before.nodes.size() || now.nodes[r] != m_before.nodes[r])
                if (!listed(rows.nodes, r)) strays.push_back(name + " wrote node " + std::to_string(r));
    }

    bool m_processing = false;
    bool m_started = false;
    Copy m_before;
};

// Opens `project` and runs it on one thread with the checking host; returns
// what its pipes wrote outside their rows, and counts the pipes checked.
inline std::vector<std::string> strayPassWrites(const std::string& project, std::size_t& pipesChecked) {
    RecordingBuilderUi ui;
    EXPECT_EQ(project::openProjectFile(project, ui), project::CommandResult::Done);
    model::RunCount = 1;
    engine::RunContext context;
    context.parallel.threads = 1;
    PassWriteCheckingHost host;
    host.run = &context;
    host.RunStartTime = base::now();
    engine::RunCommandOptions options;
    options.seed = 5;
    engine::RunIt(context, host, options);
    pipesChecked = host.pipesChecked;
    return host.strays;
}

} // namespace corvane::testing
