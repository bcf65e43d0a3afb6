/*
 * Carries the output dialog's choices into the model and reads pipe-name files. markChosenPipes
 * sets CalcDone on each pipe and DoneIt on the nodes at the ends of the chosen pipes. NameRows
 * folds every row name once into a hash index, and rowsNamedInFile looks up each line of a file in
 * that index.
 */
#include "reports/OutputSelection.h"

#include <algorithm>

#include "base/Cp1252.h"
#include "base/TextLines.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::reports {

void markChosenPipes(const std::vector<bool>& chosen) {
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeResults.size());
    for (std::size_t i = 0; i < model::PipeResults.size(); ++i)
        model::PipeResults[i].CalcDone = i < pipes && i < chosen.size() && chosen[i];
    // Every node is reset first, so only ends of pipes chosen in this call remain marked.
    for (model::NodeFixedType& node : model::NodeFixed) node.DoneIt = false;
    const auto mark = [](std::string_view name) {
        // Ends are found through the node name index. A name the index does not hold marks no
        // node.
        const int k = model::NodeNameList.indexOf(name);
        if (k >= 0 && static_cast<std::size_t>(k) < model::NodeFixed.size())
            model::NodeFixed[static_cast<std::size_t>(k)].DoneIt = true;
    };
    for (std::size_t i = 0; i < pipes && i < model::PipeLayout.size(); ++i) {
        if (!model::PipeResults[i].CalcDone) continue;
        mark(model::PipeLayout[i].UpNodeName.view());
        mark(model::PipeLayout[i].DwNodeName.view());
    }
}

NameRows::NameRows(const std::vector<std::string>& names) : m_size(names.size()) {
    m_rows.reserve(names.size());
    // Rows with names equal apart from case share one key, so a single name can tick several rows.
    for (std::size_t r = 0; r < names.size(); ++r) m_rows[model::SortedNameList::foldCase(names[r])].push_back(r);
}

const std::vector<std::size_t>* NameRows::rowsOf(std::string_view name) const {
    const auto it = m_rows.find(model::SortedNameList::foldCase(name));
    return it == m_rows.end() ? nullptr : &it->second;
}

std::vector<bool> rowsNamedInFile(std::string_view fileBytes, const NameRows& rows) {
    std::vector<bool> ticked(rows.size(), false);
    // Bytes are decoded to UTF-8 and then converted to Windows-1252, the same encoding as the
    // indexed names, before any comparison.
    const std::string text = base::utf8ToCp1252(base::decodeTextFile(fileBytes));
    const std::vector<std::string> lines = base::splitTextLines(text);
    for (const std::string_view line : lines) {
        if (line.empty()) continue;
        // Lines are compared whole, without trimming; a line with a trailing space matches no row.
        if (const auto* found = rows.rowsOf(line))
            for (const std::size_t r : *found) ticked[r] = true;
    }
    return ticked;
}

} // namespace corvane::reports
