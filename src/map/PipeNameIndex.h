#pragma once
// PipeNameIndexList: one entry per pipe, the pipe's name, a TAB and its index
// in PipeLayout in decimal, sorted as the pipe list shows the names (the names
// compared without regard to case, A-Z folded as the node table folds them;
// the index orders entries of equal names). Row i of the pipe list and entry
// i name the same pipe.
//
// Besides the entries it keeps the two lookups the view and the picks need,
// built once with the list: the pipe of each row (the entry's text after its
// TAB, read as the view reads it) and the row of each pipe, so that a pick
// finds its row without walking the list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::map {

class PipeNameIndex {
public:
    // The entries of every pipe of the network (PipeLayout up to the
    // project's pipe count), sorted.
    void rebuild();
    // Takes the entries given, sorted as they are (for lists built elsewhere).
    void assign(std::vector<std::string> entries);
    void clear();

    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    // The entry of a row: name TAB index, Windows-1252.
    const std::string& operator[](std::size_t row) const { return m_entries.at(row); }
    // The name part of a row's entry.
    std::string name(std::size_t row) const;
    // The pipe of a row; nothing when the row does not exist or its entry
    // names no pipe of the network.
    std::optional<std::size_t> pipeOfRow(std::size_t row) const;
    // The first row whose entry carries `pipe`; nothing when none does.
    std::optional<std::size_t> rowOfPipe(std::int64_t pipe) const;

private:
    void index();

    std::vector<std::string> m_entries;
    std::vector<std::int64_t> m_pipeOfRow;  // -1: the entry carries no pipe of the network
    std::vector<std::int64_t> m_rowOfPipe;  // -1: no row carries the pipe
};

extern PipeNameIndex PipeNameIndexList;

// The index text of an entry as the view reads it: within its first 60
// characters, everything after the first TAB.
std::string entryIndexText(const std::string& entry);
// That text read as a decimal integer; nothing when it is none.
std::optional<std::int64_t> entryPipeIndex(const std::string& entry);

// The row the focus command selects for `pipe`: the row that carries it, or,
// when none does, the last row the walk would examine (the row of the
// project's pipe count minus 1, or the last row when the list is shorter);
// nothing while the list is empty (before the first run).
std::optional<std::size_t> focusRow(std::int64_t pipe);

} // namespace corvane::map
