/*
 * Keeps names unique under the folded key and hands out positions in key order. add appends the
 * name, its key and a provisional position, and marks the list unsorted. indexOf and operator[]
 * first call sortIfNeeded, which reorders names and keys together and rewrites every position.
 * clear leaves an empty list marked sorted.
 */
#include "model/SortedNameList.h"

#include <algorithm>
#include <numeric>

namespace corvane::model {

std::string SortedNameList::foldCase(std::string_view name) {
    // Byte-wise and independent of the locale: only A..Z fold, so the node
    // indexes stored in the record files never depend on the machine.
    std::string key(name);
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return key;
}

bool SortedNameList::add(std::string_view name) {
    std::string key = foldCase(name);
    // The stored position is just the append index. It is not valid until sortIfNeeded runs. A
    // duplicate key returns false and changes nothing.
    const auto [it, inserted] = m_position.try_emplace(std::move(key), m_names.size());
    if (!inserted) return false;
    m_names.emplace_back(name);
    m_keys.push_back(it->first);
    m_sorted = false;
    return true;
}

void SortedNameList::sortIfNeeded() const {
    if (m_sorted) return;
    std::vector<std::size_t> order(m_names.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Keys are unique, so std::sort never meets ties and its instability cannot affect the order.
    // std::string compares bytes as unsigned char, so Windows-1252 letters above 0x7F sort after
    // all ASCII.
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return m_keys[a] < m_keys[b]; });
    std::vector<std::string> names, keys;
    names.reserve(order.size());
    keys.reserve(order.size());
    // Names and keys move by the same permutation, so each name stays paired with its key. For
    // example, keys "b","a" give order 1,0.
    for (const std::size_t k : order) {
        names.push_back(std::move(m_names[k]));
        keys.push_back(std::move(m_keys[k]));
    }
    m_names = std::move(names);
    m_keys = std::move(keys);
    // Every entry is rewritten here, for example "a" becomes 0 and "b" becomes 1.
    for (std::size_t i = 0; i < m_keys.size(); ++i) m_position[m_keys[i]] = i;
    m_sorted = true;
}

int SortedNameList::indexOf(std::string_view name) const {
    sortIfNeeded();
    const auto it = m_position.find(foldCase(name));
    return it == m_position.end() ? -1 : static_cast<int>(it->second);
}

const std::string& SortedNameList::operator[](std::size_t index) const {
    sortIfNeeded();
    // at throws std::out_of_range for an index at or past size().
    return m_names.at(index);
}

void SortedNameList::clear() {
    m_names.clear();
    m_keys.clear();
    m_position.clear();
    // An empty list counts as sorted, so reads after clear skip sorting.
    m_sorted = true;
}

} // namespace corvane::model
