#pragma once
// NodeNameList's type: a sorted list of names compared without regard to case,
// in which a name already present in any mix of cases is not added again. A
// name's position is its node index, and node indexes are stored in the record
// files, so this one collation is used wherever the list is built: the
// Windows-1252 bytes with A-Z folded to lower case (no other letter folds, so
// the order never depends on the machine's locale), compared byte by byte.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvane::model {

class SortedNameList {
public:
    // Adds a Windows-1252 name; returns false when it was already present.
    bool add(std::string_view name);
    // The position of a name in sorted order, or -1.
    int indexOf(std::string_view name) const;
    // The name at a position in sorted order, as it was first added.
    const std::string& operator[](std::size_t index) const;
    std::size_t size() const { return m_names.size(); }
    bool empty() const { return m_names.empty(); }
    void clear();

    // The folded key that decides order and equality.
    static std::string foldCase(std::string_view name);

private:
    void sortIfNeeded() const;

    // Names are collected unsorted and sorted once when a position is first
    // asked for, so that building a list of n names costs n log n.
    mutable std::vector<std::string> m_names;
    mutable std::vector<std::string> m_keys;
    mutable std::unordered_map<std::string, std::size_t> m_position; // key -> position (valid when sorted)
    mutable bool m_sorted = true;
};

} // namespace corvane::model
