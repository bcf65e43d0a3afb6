#pragma once
// Finding the line of the network (link) text file that a pipe came from, by
// the rules of the link reader: line 1 is the header, the first non-empty
// line after it is the units row when its first cell contains "units" (case
// ignored), and a pipe is named in the header's name column. Lines the reader
// rejected (no name, no node names) name no pipe, and names the reader made
// unique with "(n)" find the n-th line of that name.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/Globals.h"

namespace corvane::editing {

struct NetworkLines {
    std::optional<std::size_t> units;  // index of the units row
    // The line index of each pipe of the model, nothing where no line names it.
    std::vector<std::optional<std::size_t>> pipeLine;
};
// `lines` are the file's lines (Windows-1252, as project::readInputLines gives them).
NetworkLines findNetworkLines(const std::vector<std::string>& lines, const std::vector<model::PipeLayoutType>& pipes);

} // namespace corvane::editing
