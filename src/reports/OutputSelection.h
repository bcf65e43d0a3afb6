#pragma once
// The choices of the output dialog that reach the model: which pipes get a
// row (PipeResults[].CalcDone) and which nodes (NodeFixed[].DoneIt), and the
// pipes a pipe-name file names.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::reports {

// CalcDone of every pipe := chosen[pipe] (false past its end); DoneIt of
// every node := false, then true for the nodes named by the ends of the
// chosen pipes, found by name without regard to case in the node table.
void markChosenPipes(const std::vector<bool>& chosen);

// Finds the rows of a list of names (Windows-1252) by a name compared
// without regard to case, by an index built once.
class NameRows {
public:
    explicit NameRows(const std::vector<std::string>& names);
    // The rows whose name equals `name` without regard to case.
    const std::vector<std::size_t>* rowsOf(std::string_view name) const;
    std::size_t size() const { return m_size; }

private:
    std::unordered_map<std::string, std::vector<std::size_t>> m_rows;
    std::size_t m_size = 0;
};

// The rows ticked by a pipe-name file: every line taken whole (its line end
// dropped, nothing trimmed), empty lines skipped, each line that names a row
// ticks it. `fileBytes` is read as UTF-8 when valid, else Windows-1252.
std::vector<bool> rowsNamedInFile(std::string_view fileBytes, const NameRows& rows);

} // namespace corvane::reports
