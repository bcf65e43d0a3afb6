/*
 * Maps each model pipe to the network text line it was read from. findNetworkLines takes the
 * column positions from the header, groups the accepted data lines (those with a name and both
 * node cells) by folded name in file order, then gives each pipe the one line of its name or, for
 * a name ending in "(n)", the n-th line of the base name.
 */
#include "editing/NetworkLines.h"

#include <unordered_map>

#include "project/InputText.h"
#include "project/LinkReader.h"

namespace corvane::editing {

namespace {

using model::SortedNameList;

// Positions count from 1. Position 0, or one beyond the row's cells, gives an empty string, which
// the caller reads as a missing cell.
std::string cellAt(const std::vector<std::string>& cells, std::size_t position) {
    if (position == 0 || position > cells.size()) return {};
    return std::string(project::cutTo(cells[position - 1], project::kCellCapacity));
}

// "name(n)" -> name and n; nothing for a name without such a suffix.
std::optional<std::pair<std::string, std::size_t>> suffixOf(const std::string& name) {
    if (name.size() < 4 || name.back() != ')') return std::nullopt;
    const std::size_t open = name.rfind('(');
    if (open == std::string::npos || open + 2 >= name.size()) return std::nullopt;
    std::size_t n = 0;
    for (std::size_t i = open + 1; i + 1 < name.size(); ++i) {
        // Stops on a non-digit, and stops before n can overflow. For example, "Main(12)" gives
        // "Main" and 12.
        if (name[i] < '0' || name[i] > '9' || n > 100000000) return std::nullopt;
        n = n * 10 + static_cast<std::size_t>(name[i] - '0');
    }
    if (n == 0) return std::nullopt;
    return std::make_pair(name.substr(0, open), n);
}

} // namespace

NetworkLines findNetworkLines(const std::vector<std::string>& lines, const std::vector<model::PipeLayoutType>& pipes) {
    NetworkLines found;
    found.pipeLine.assign(pipes.size(), std::nullopt);
    if (lines.empty()) return found;
    const auto columns = project::findLinkColumns(project::headerCells(lines[0]));
    const std::size_t nameColumn = columns[project::LinkColumn::Asset];
    const std::size_t upColumn = columns[project::LinkColumn::UpNode];
    const std::size_t dwColumn = columns[project::LinkColumn::DwNode];

    // The lines of each name (folded), in file order.
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    // Only the first non-empty data line may be the units row; a later line with a units cell is
    // read as a pipe line.
    bool unitsExamined = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::vector<std::string> cells = project::splitCells(project::replaceCommas(lines[i]));
        if (!unitsExamined) {
            unitsExamined = true;
            if (project::isUnitsRowCell(cellAt(cells, 1))) {
                found.units = i;
                continue;
            }
        }
        const std::string name = cellAt(cells, nameColumn);
        if (name.empty() || cellAt(cells, upColumn).empty() || cellAt(cells, dwColumn).empty()) continue;
        byName[SortedNameList::foldCase(name)].push_back(i);
    }

    for (std::size_t p = 0; p < pipes.size(); ++p) {
        const std::string name(pipes[p].PipeName.view());
        // A name found on exactly one line takes that line; a name found on several lines matches
        // none of them directly.
        if (const auto it = byName.find(SortedNameList::foldCase(name)); it != byName.end() && it->second.size() == 1) {
            found.pipeLine[p] = it->second.front();
            continue;
        }
        // A name made unique by the reader: the n-th line of its name.
        if (const auto suffixed = suffixOf(name)) {
            const auto it = byName.find(SortedNameList::foldCase(suffixed->first));
            if (it != byName.end() && it->second.size() >= suffixed->second && it->second.size() > 1)
                found.pipeLine[p] = it->second[suffixed->second - 1];
        }
    }
    return found;
}

} // namespace corvane::editing
