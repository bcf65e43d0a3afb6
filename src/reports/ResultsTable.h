#pragma once
// The results table of a run: a delimited text file with a pipe part (two
// title rows, then one row per marked pipe) and, when a node quantity is
// chosen, a node part (one row per marked node). The columns come from
// OutputFlags, the location of the water-quality columns from
// OutputAtDownstream, the pipe rows from PipeResults[].CalcDone and the node
// rows from NodeFixed[].DoneIt.
#include <array>
#include <stdexcept>
#include <string>

namespace corvane::reports {

inline constexpr std::size_t kOutputFlagCount = 66;

// Element 0: TAB (true) or ";" as the separator; elements 1..65 the columns
// (element 14 has no column). All false except while a table is written.
extern std::array<bool, kOutputFlagCount> OutputFlags;
// The water-quality columns at the downstream node (the pipe's outlet state)
// instead of the upstream node (its inlet state).
extern bool OutputAtDownstream;

// The node quantities of OutputFlags, in the order of their columns.
inline constexpr std::array<int, 8> kNodeFlags = {4, 3, 18, 51, 52, 53, 54, 65};
// The elements that have a check box: 1..65 without 14.
bool hasOutputBox(int element);

// Thrown by WriteResultsTable, before any file is touched, when the model
// holds no results of the loaded project.
class NoResultsError : public std::runtime_error {
public:
    NoResultsError();
};

// Writes the whole table to `path` (UTF-8, CR LF), streamed to a temporary
// file beside it and renamed over it at the end. Throws NoResultsError
// without engine::resultsAvailable(), base::FileError naming the file when it
// cannot be written (the old file is then left as it was).
void WriteResultsTable(const std::string& path);

// The Z value of pipe `pipe` at step `step` (32-bit, as the table writes it).
float zValue(std::size_t pipe, std::size_t step);

} // namespace corvane::reports
