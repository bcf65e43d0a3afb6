/*
 * Keeps the pipe name list as entries of name, TAB and pipe index, with tables from each row to
 * its pipe and from each pipe to its first row. rebuild fills the entries from PipeLayout in
 * case-folded order, and assign takes entries already made; both end in index(), which must run
 * again whenever the entries or the map's pipe count change. Lookups check their bounds against
 * the tables and the current pipe count. focusRow falls back to a bounded last row when a pipe has
 * none.
 */
#include "map/PipeNameIndex.h"

#include <algorithm>

#include "base/Numbers.h"
#include "map/MapLayers.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"

namespace corvane::map {

PipeNameIndex PipeNameIndexList;

void PipeNameIndex::rebuild() {
    const std::size_t n = mapPipeCount();
    struct Keyed {
        std::string key;
        std::string entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(n);
    for (std::size_t p = 0; p < n; ++p) {
        std::string entry = model::PipeLayout[p].PipeName.str() + '\t' + std::to_string(p);
        // The index text is compared as text: for two pipes both named P1 at indices 9 and 10, the
        // key ending in 10 sorts first, since '1' is below '9'.
        keyed.push_back({model::SortedNameList::foldCase(entry), std::move(entry)});
    }
    // The TAB sorts below every character of a name, so the folded entries
    // order by name first and by the index text among equal names.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    m_entries.clear();
    m_entries.reserve(n);
    for (Keyed& k : keyed) m_entries.push_back(std::move(k.entry));
    index();
}

void PipeNameIndex::assign(std::vector<std::string> entries) {
    m_entries = std::move(entries);
    index();
}

void PipeNameIndex::clear() {
    m_entries.clear();
    m_pipeOfRow.clear();
    m_rowOfPipe.clear();
}

void PipeNameIndex::index() {
    const std::size_t pipes = mapPipeCount();
    m_pipeOfRow.assign(m_entries.size(), -1);
    m_rowOfPipe.assign(pipes, -1);
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        const auto p = entryPipeIndex(m_entries[row]);
        // A row whose index text does not parse or names no current pipe keeps -1; a pipe listed
        // twice keeps its first row.
        if (!p || *p < 0 || static_cast<std::size_t>(*p) >= pipes) continue;
        m_pipeOfRow[row] = *p;
        auto& first = m_rowOfPipe[static_cast<std::size_t>(*p)];
        if (first < 0) first = static_cast<std::int64_t>(row);
    }
}

std::string PipeNameIndex::name(std::size_t row) const {
    const std::string& e = m_entries.at(row);
    return e.substr(0, e.find('\t'));
}

std::optional<std::size_t> PipeNameIndex::pipeOfRow(std::size_t row) const {
    if (row >= m_pipeOfRow.size() || m_pipeOfRow[row] < 0) return std::nullopt;
    // A network changed since the list was built (fewer pipes) is not read past its end.
    const auto p = static_cast<std::size_t>(m_pipeOfRow[row]);
    if (p >= mapPipeCount()) return std::nullopt;
    return p;
}

std::optional<std::size_t> PipeNameIndex::rowOfPipe(std::int64_t pipe) const {
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= m_rowOfPipe.size()) return std::nullopt;
    const std::int64_t row = m_rowOfPipe[static_cast<std::size_t>(pipe)];
    if (row < 0) return std::nullopt;
    return static_cast<std::size_t>(row);
}

std::string entryIndexText(const std::string& entry) {
    // Only the first 60 characters are read: the index is the text after the first TAB among them,
    // or the whole head when they hold no TAB.
    const std::string head = entry.substr(0, 60);
    const std::size_t tab = head.find('\t');
    return tab == std::string::npos ? head : head.substr(tab + 1);
}

std::optional<std::int64_t> entryPipeIndex(const std::string& entry) {
    long long v = 0;
    if (!base::parseInteger(entryIndexText(entry), v)) return std::nullopt;
    return static_cast<std::int64_t>(v);
}

std::optional<std::size_t> focusRow(std::int64_t pipe) {
    const PipeNameIndex& list = PipeNameIndexList;
    if (list.empty()) return std::nullopt;
    if (const auto row = list.rowOfPipe(pipe)) return row;
    const std::size_t pipes = model::ProjectSetupRecord.nPipes;
    // A pipe with no row falls back to the last row within nPipes: 50 rows and 40 pipes give row
    // 39, and nPipes 0 gives row 0; the empty check above keeps the minimum at 1 or more.
    const std::size_t last = std::min(list.size(), std::max<std::size_t>(pipes, 1)) - 1;
    return last;
}

} // namespace corvane::map
