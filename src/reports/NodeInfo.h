#pragma once
// The content of the node information window: the six grids of one node as
// text, at the first time step of the last run. The window copies the cells
// and sizes its grids from the row counts; nothing here knows of Qt.
#include <cstddef>
#include <string>
#include <vector>

namespace corvane::reports {

// A grid of text cells, row by row.
struct TextGrid {
    int rows = 0;
    int columns = 0;
    std::vector<std::string> cells; // rows × columns

    void resize(int rowCount, int columnCount);
    std::string& at(int row, int column) {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
    }
    const std::string& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)];
    }
};

// The node information window and the characteristics show the first time
// step of the last run. With a flow variation that is one hour of several:
// " - hour H, the first step of the flow variation" (H = FirstTimeHours with
// 2 decimals and `sep`), added to their titles; without one, empty.
std::string firstStepTitleSuffix(char sep);
// The hour of that step as the saved pipe table names it ("hour 6.00", with
// "."), or empty without a flow variation.
std::string firstStepHourText(char sep);

inline constexpr int kPipeGridColumns = 14;
inline constexpr int kPipeGridMaxShownRows = 6; // more rows scroll
inline constexpr int kNodeGridRows = 8;         // StringGrid4 .. StringGrid6

enum class NodeInfoState {
    Filled,    // a node with results at step 0
    NoResults, // the node exists but the model holds no results for it
    NotFound,  // no node has the name
};

// The six grids: grids[0] is StringGrid1 (pipes entering), grids[1]
// StringGrid2 (pipes leaving), grids[2] .. grids[5] StringGrid3 .. StringGrid6.
struct NodeInfo {
    NodeInfoState state = NodeInfoState::NotFound;
    int node = -1;
    TextGrid grids[6];
};

// The lowest node index whose case-folded name equals `foldedName`, or -1.
// Looks the name up in the node name index first and scans the node table
// only when the index does not know it (a node created on the map).
int findNodeIndex(const std::string& foldedName);

// Builds the grids for the node named `foldedName` (InfoNodeName).
NodeInfo buildNodeInfo(const std::string& foldedName);

// The pixel height of a grid of `rows` rows.
inline int gridHeight(int defaultRowHeight, int rows) { return (defaultRowHeight + 1) * rows + 3; }

} // namespace corvane::reports
