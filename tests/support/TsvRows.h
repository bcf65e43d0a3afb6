#pragma once
// The TSV dumps of cvtool read back in tests: a line's cells, and a dump as
// rows of cells named by its header line.
#include <cstddef>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace corvane::testing {

// The tab-separated cells of one line; a trailing tab ends in an empty cell.
inline std::vector<std::string> tsvCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream in(line);
    while (std::getline(in, cell, '\t')) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.emplace_back();
    return cells;
}

// The lines of a text file with CR LF line ends, without them.
inline std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> out;
    for (std::size_t s = 0; s < text.size();) {
        const std::size_t e = text.find("\r\n", s);
        if (e == std::string::npos) {
            out.push_back(text.substr(s));
            break;
        }
        out.push_back(text.substr(s, e - s));
        s = e + 2;
    }
    return out;
}

// A dump as rows of named cells.
inline std::vector<std::map<std::string, std::string>> tsvRows(const std::string& tsv) {
    std::istringstream in(tsv);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> columns = tsvCells(line);
    std::vector<std::map<std::string, std::string>> rows;
    while (std::getline(in, line)) {
        const auto cells = tsvCells(line);
        std::map<std::string, std::string> row;
        for (std::size_t k = 0; k < columns.size() && k < cells.size(); ++k) row[columns[k]] = cells[k];
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace corvane::testing
