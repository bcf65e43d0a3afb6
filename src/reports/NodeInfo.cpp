#include "reports/NodeInfo.h"

#include <algorithm>
#include <cmath>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"

namespace corvane::reports {

void TextGrid::resize(int rowCount, int columnCount) {
    rows = rowCount;
    columns = columnCount;
    cells.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), std::string());
}

std::string firstStepHourText(char sep) {
    const auto& r = model::ProjectSetupRecord;
    if (!r.FlowVariation) return {};
    return "hour " + base::formatFixed(r.FirstTimeHours, 2, sep);
}

std::string firstStepTitleSuffix(char sep) {
    const std::string hour = firstStepHourText(sep);
    return hour.empty() ? std::string() : " - " + hour + ", the first step of the flow variation";
}

namespace {

std::string fixed(double v, int decimals) {
    std::string s;
    base::appendF(s, v, 15, decimals, base::decimalSeparator());
    return s;
}

constexpr const char* kPipeHeadings[kPipeGridColumns] = {
    nullptr, "Qwater", "Qgas", "pH2S", "pMM", "pCH4", "pCO2", "pO2",
    "Dis. sulfide", "Methyl merc.", "Dis. methane", "Dis. oxygen", "pH", "Conc. corr."};
constexpr const char* kPipeUnits[kPipeGridColumns] = {
    "", "[m3/s]", "[m3/s]", "[ppm]", "[ppm]", "[ppm]", "[ppm]", "[ppm]",
    "[mg/L]", "[mg/L]", "[mg/L]", "[mg/L]", "[-]", "[mm/y]"};

void headPipeGrid(TextGrid& g, int dataRows, const char* title) {
    g.resize(dataRows + 2, kPipeGridColumns);
    g.at(0, 0) = title;
    for (int c = 1; c < kPipeGridColumns; ++c) g.at(0, c) = kPipeHeadings[c];
    for (int c = 0; c < kPipeGridColumns; ++c) g.at(1, c) = kPipeUnits[c];
}

// Row 0 of the node grids: the name as stored and "No. " with the index.
void headNodeGrid(TextGrid& g, int rows, const model::NodeFixedType& n, int node) {
    g.resize(rows, 2);
    g.at(0, 0) = n.Name.utf8();
    g.at(0, 1) = "No. " + std::to_string(node);
}

void setRow(TextGrid& g, int row, const char* label, double value, int decimals) {
    g.at(row, 0) = label;
    g.at(row, 1) = fixed(value, decimals);
}

// A pipe of a node's list, or -1 when the entry holds none (or a pipe the
// results do not cover).
int listedPipe(const std::array<std::int32_t, 21>& list, int count, int i, std::size_t pipes) {
    if (i >= count || i >= static_cast<int>(list.size())) return -1;
    const std::int32_t p = list[static_cast<std::size_t>(i)];
    return p >= 0 && static_cast<std::size_t>(p) < pipes ? p : -1;
}

// The state columns 3..13 of a pipe row, from the outlet or the inlet state.
template <class State>
void stateCells(TextGrid& g, int row, const State& s) {
    g.at(row, 3) = fixed(s.pH2Sg * 1e6, 2);
    g.at(row, 4) = fixed(s.pMMg * 1e6, 3);
    g.at(row, 5) = fixed(s.pCH4g * 1e6, 2);
    g.at(row, 6) = fixed(s.pCO2g * 1e6, 1);
    g.at(row, 7) = fixed(s.pO2g * 1e6, 0);
    g.at(row, 8) = fixed(s.SH2Sdisw, 2);
    g.at(row, 9) = fixed(s.SMM, 3);
    g.at(row, 10) = fixed(s.SCH4, 3);
    g.at(row, 11) = fixed(s.SO, 2);
    g.at(row, 12) = fixed(s.pH, 2);
    g.at(row, 13) = fixed(s.SurfaceCorrosion, 2);
}

// The pipe rows of one grid: the water list gives column 0 and 1, the air
// list columns 2..13 (from `state` of its pipe).
template <class StateOf>
void fillPipeGrid(TextGrid& g, const char* title, const std::array<std::int32_t, 21>& water, int nWater,
                  const std::array<std::int32_t, 21>& air, int nAir, StateOf state) {
    const std::size_t pipes = model::LastRunResults.pipes;
    const int rows = std::max(nWater, nAir);
    headPipeGrid(g, rows, title);
    for (int i = 0; i < rows; ++i) {
        const int r = i + 2;
        const int pw = listedPipe(water, nWater, i, pipes);
        const int pa = listedPipe(air, nAir, i, pipes);
        // A row that only the air list fills names the air pipe.
        const int named = pw >= 0 ? pw : pa;
        if (named >= 0) g.at(r, 0) = model::PipeLayout[static_cast<std::size_t>(named)].PipeName.utf8();
        g.at(r, 1) = pw >= 0 ? fixed(model::WaterHydraulics[static_cast<std::size_t>(pw)][0].Qw, 6) : "0";
        if (pa < 0) {
            for (int c = 2; c < kPipeGridColumns; ++c) g.at(r, c) = "0";
            continue;
        }
        const auto p = static_cast<std::size_t>(pa);
        g.at(r, 2) = fixed(model::GasHydraulics[p][0].Qg, 6);
        stateCells(g, r, state(p));
    }
}

void fillWithResults(NodeInfo& info, const model::NodeFixedType& n) {
    const auto node = static_cast<std::size_t>(info.node);
    const model::NodeVariedType& v = model::NodeVaried[node][0];

    // StringGrid3: volumes and flows.
    TextGrid& g3 = info.grids[2];
    const int rows3 = 7 + (n.BKloaded ? 1 : 0) + (v.GooseQg > 0 ? 1 : 0);
    headNodeGrid(g3, rows3, n, info.node);
    setRow(g3, 1, "Node total volume [m3]", n.Vtot, 3);
    setRow(g3, 2, "Node water volume [m3]", v.Vwat, 3);
    setRow(g3, 3, "Node air volume [m3]", n.Vtot - v.Vwat, 3);
    setRow(g3, 4, "Water intake [m3/s]", v.QwIntake, 6);
    setRow(g3, 5, "Air intake [m3/s]", v.QgIntake, 6);
    // No water leaving the node (the network's outlet): no residence time.
    const double residence = v.Vwat / v.QwFrNode / 3600;
    g3.at(6, 0) = "Water residence time [h]";
    g3.at(6, 1) = v.QwFrNode != 0 && std::isfinite(residence) ? fixed(residence, 6) : "-";
    int row = 7;
    if (n.BKloaded) setRow(g3, row++, "Air pressure [Pa]", v.BK_p, 2);
    if (v.GooseQg > 0) setRow(g3, row, "Gooseneck Qair [m3]", v.GooseQg, 3);

    // StringGrid4 .. StringGrid6: gases, dissolved matter, oxygen transfer.
    TextGrid& g4 = info.grids[3];
    headNodeGrid(g4, kNodeGridRows, n, info.node);
    setRow(g4, 1, "H2S gas [ppm]", v.pH2Sg * 1e6, 2);
    setRow(g4, 2, "Methyl Merc. gas [ppm]", v.pMMg * 1e6, 3);
    setRow(g4, 3, "CO2 gas [ppm]", v.pCO2g * 1e6, 1);
    setRow(g4, 4, "O2 gas [ppm]", v.pO2g * 1e6, 0);
    setRow(g4, 5, "Methane gas [ppm]", v.pCH4g * 1e6, 2);
    setRow(g4, 6, "Tracer gas [ppm]", v.pTracerg * 1e6, 2);
    setRow(g4, 7, "Conc. corrosion [mm/y]", v.SurfaceCorrosion, 2);
    TextGrid& g5 = info.grids[4];
    headNodeGrid(g5, kNodeGridRows, n, info.node);
    const double cod = v.XHw + v.XHsulf + v.XHferm + v.XMA + v.XMH + v.XSf + v.XSm + v.XSs + v.XSi + v.SA + v.SF + v.SH2;
    setRow(g5, 1, "Dis. sulfide [mg/L]", v.SH2Sdisw, 2);
    setRow(g5, 2, "Methyl Merc. [mg/L]", v.SMM, 3);
    setRow(g5, 3, "Total COD [mg/L]", cod, 1);
    setRow(g5, 4, "Dis. oxygen [mg/L]", v.SO, 2);
    setRow(g5, 5, "Dis. methane [mg/L]", v.SCH4, 3);
    setRow(g5, 6, "Dis. tracer [ppm]", v.STracer, 2);
    setRow(g5, 7, "pH [-]", v.pH, 2);
    TextGrid& g6 = info.grids[5];
    headNodeGrid(g6, kNodeGridRows, n, info.node);
    setRow(g6, 1, "Transfered O2 [kg/d]", v.O2Transfered, 2);
    setRow(g6, 2, "Node KLa [1/d]", v.NodeKLa, 2);

    // The pipe grids: entering pipes with their outlet states, leaving pipes
    // with their inlet states.
    fillPipeGrid(info.grids[0], "Pipes entering node", v.QwToNodePipes, v.nQwTo, v.QgToNodePipes, v.nQgTo,
                 [](std::size_t p) -> const model::VarParEndType& { return model::VarParEnd[p][0]; });
    fillPipeGrid(info.grids[1], "Pipes exiting node", v.QwFrNodePipes, v.nQwFr, v.QgFrNodePipes, v.nQgFr,
                 [](std::size_t p) -> const model::VarParCstartPlotType& { return model::VarParCstartPlot[p][0]; });
}

} // namespace

int findNodeIndex(const std::string& foldedName) {
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    auto matches = [&](std::size_t i) {
        return model::SortedNameList::foldCase(model::NodeFixed[i].Name.view()) == foldedName;
    };
    // The name index: a name's position is its node index.
    const int k = model::NodeNameList.indexOf(foldedName);
    if (k >= 0 && static_cast<std::size_t>(k) < nodes && matches(static_cast<std::size_t>(k))) {
        // The index holds each name once; the table may still hold it earlier
        // when it was edited since. Only names found by the index are checked
        // this way, so the usual pick costs no scan.
        return k;
    }
    for (std::size_t i = 0; i < nodes; ++i)
        if (matches(i)) return static_cast<int>(i);
    return -1;
}

NodeInfo buildNodeInfo(const std::string& foldedName) {
    NodeInfo info;
    headPipeGrid(info.grids[0], 0, "Pipes entering node");
    headPipeGrid(info.grids[1], 0, "Pipes exiting node");
    for (int k = 3; k < 6; ++k) info.grids[k].resize(kNodeGridRows, 2);
    info.node = findNodeIndex(foldedName);
    if (info.node < 0) {
        info.state = NodeInfoState::NotFound;
        TextGrid& g3 = info.grids[2];
        g3.resize(1, 2);
        g3.at(0, 0) = base::cp1252ToUtf8(foldedName);
        g3.at(0, 1) = "not found";
        return info;
    }
    const model::NodeFixedType& n = model::NodeFixed[static_cast<std::size_t>(info.node)];
    // A node past the run's nodes (created on the map since) or a model
    // without results of the loaded project has nothing at step 0.
    if (!engine::resultsAvailable() || static_cast<std::uint32_t>(info.node) >= model::LastRunResults.nodes) {
        info.state = NodeInfoState::NoResults;
        TextGrid& g3 = info.grids[2];
        headNodeGrid(g3, 3, n, info.node);
        setRow(g3, 1, "Node total volume [m3]", n.Vtot, 3);
        g3.at(2, 0) = "no results";
        return info;
    }
    info.state = NodeInfoState::Filled;
    fillWithResults(info, n);
    return info;
}

} // namespace corvane::reports
