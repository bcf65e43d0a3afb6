#pragma once
// Whole runs for the tests: a project in a temporary folder, built from
// fixture text files by the cvtool conversions, its parameters set through a
// parameter text file as a user sets them, run by "cvtool run", and the model
// arrays read back from the TSV files of --dump.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/RunRecords.h"
#include "model/ProjectSetupRecord.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

namespace corvane::testing {

inline std::string fixturePath(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error(path + ": cannot be written");
}

inline std::vector<std::string> splitCells(std::string_view line, char separator = '\t') {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = line.find(separator, start);
        cells.emplace_back(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return cells;
}

inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A TSV dump: its header and its rows of cells.
class Table {
public:
    static Table parse(const std::string& text) {
        Table t;
        const auto lines = splitLines(text);
        if (lines.empty()) return t;
        t.m_header = splitCells(lines[0]);
        for (std::size_t k = 1; k < lines.size(); ++k)
            if (!lines[k].empty()) t.m_rows.push_back(splitCells(lines[k]));
        return t;
    }
    static Table read(const std::string& path) { return parse(readText(path)); }

    const std::vector<std::string>& header() const { return m_header; }
    std::size_t size() const { return m_rows.size(); }
    const std::vector<std::string>& row(std::size_t r) const { return m_rows.at(r); }

    std::size_t column(std::string_view name) const {
        for (std::size_t c = 0; c < m_header.size(); ++c)
            if (m_header[c] == name) return c;
        throw std::out_of_range("no column " + std::string(name));
    }
    const std::string& text(std::size_t r, std::string_view name) const { return m_rows.at(r).at(column(name)); }
    double number(std::size_t r, std::string_view name) const { return std::stod(text(r, name)); }
    bool flag(std::size_t r, std::string_view name) const { return text(r, name) == "true"; }

    // The row of pipe (or node) `index` and step `step`.
    std::size_t find(long index, long step) const {
        for (std::size_t r = 0; r < m_rows.size(); ++r)
            if (std::stol(m_rows[r][0]) == index && std::stol(m_rows[r][2]) == step) return r;
        throw std::out_of_range("no row " + std::to_string(index) + "/" + std::to_string(step));
    }
    double at(long index, long step, std::string_view name) const { return number(find(index, step), name); }
    // The index of the row named `name` (column "name"), any step.
    long indexOf(std::string_view name) const {
        for (const auto& r : m_rows)
            if (r.at(1) == name) return std::stol(r[0]);
        throw std::out_of_range("no row named " + std::string(name));
    }

private:
    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};

// A project in its own temporary folder. The input files are copied into the
// folder before they are converted, since the conversions write their record
// files beside the text file.
class ProjectRun {
public:
    ProjectRun() { expectTool({"new", project()}, "new"); }

    const std::string& folder() const { return m_dir.path(); }
    std::string project() const { return m_dir.file("p.cvp"); }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    // Copies `path` into the folder under its own name; returns the copy.
    std::string copyIn(const std::string& path) {
        const std::string copy = m_dir.file(std::filesystem::path(path).filename().string());
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        return copy;
    }
    std::string writeIn(const std::string& name, const std::string& text) {
        writeText(m_dir.file(name), text);
        return m_dir.file(name);
    }

    // "cvtool convert KIND" of the file at `path` (copied in first).
    void convert(const std::string& kind, const std::string& path, bool variation = false) {
        std::vector<std::string> args{"convert", kind, project(), copyIn(path)};
        if (variation) args.push_back("--variation");
        expectTool(args, "convert " + kind);
    }

    // Sets parameter entries (their stored value) and settings by key, as a
    // user who edits the exported parameter text file and imports it.
    void setParameters(const std::map<std::string, std::string>& values) {
        const std::string ini = m_dir.file("parameters.txt");
        expectTool({"params", "export", "--project", project(), ini}, "params export");
        std::map<std::string, bool> used;
        std::string text;
        for (const std::string& line : splitLines(readText(ini))) {
            auto cells = splitCells(line);
            const std::string key = cells[0].rfind("ini=", 0) == 0 ? cells[0].substr(4) : std::string();
            const auto it = values.find(key);
            if (it != values.end() && (cells.size() == 2 || cells.size() >= 8)) {
                cells[cells.size() == 2 ? 1 : 3] = it->second;
                used[key] = true;
            }
            std::string joined;
            for (std::size_t c = 0; c < cells.size(); ++c) joined += (c ? "\t" : "") + cells[c];
            text += joined + "\r\n";
        }
        for (const auto& [key, value] : values)
            if (!used[key]) throw std::runtime_error("no parameter line " + key);
        writeText(ini, text);
        expectTool({"params", "import", ini, "--project", project()}, "params import");
    }

    // Changes the project's parameter file directly, for settings that the
    // parameter text file does not carry (the tracer record).
    void editParameterFile(const std::function<void(model::ParSetRecordT&)>& edit) {
        const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(project());
        const std::string par = record.ParFileName.utf8();
        auto parSet = base::readSingleRecord<model::ParSetRecordT>(par);
        edit(parSet);
        base::writeSingleRecord(par, parSet);
    }

    // Air flows read back from the ventilation model, as a converted air-flow
    // file gives them: `flow` (m3/s, positive downstream) loaded for pipe
    // `pipeName` in step `step`, written into the project's air-flow file.
    void loadAirFlow(const std::string& pipeName, std::size_t step, double flow) {
        loadAirFlows({{pipeName, step, flow}});
    }

    // Air flows of pipes and steps, m3/s, loaded as the ventilation model's
    // (one read and one write of the air-flow file for all of them).
    struct AirFlow {
        std::string pipe;
        std::size_t step;
        double flow;
    };
    void loadAirFlows(const std::vector<AirFlow>& flows) {
        const auto record = base::readSingleRecord<model::ProjectSetupRecordT>(project());
        const Table pipes = Table::parse(runCvtool({"dump", "net", record.NetworkRecordFile.utf8()}).out);
        std::map<std::string, std::size_t> rowOf;
        for (std::size_t r = 0; r < pipes.size(); ++r) rowOf.emplace(pipes.text(r, "PipeName"), r);
        const std::string file = record.GasFlowRecordFile.utf8();
        auto loaded = base::readRecordFile<model::PipeLoadedParType>(file);
        const std::size_t slots = std::size_t{record.nSteps} + 1;
        for (const AirFlow& f : flows) {
            const auto found = rowOf.find(f.pipe);
            if (found == rowOf.end()) throw std::runtime_error("no pipe " + f.pipe);
            if (loaded.size() != pipes.size() * slots || f.step >= slots) throw std::runtime_error(file + ": no such entry");
            auto& e = loaded[found->second * slots + f.step];
            e.BKQg = f.flow;
            e.BKQgLoaded = true;
        }
        base::writeRecordFile(file, std::span<const model::PipeLoadedParType>(loaded));
    }

    // "cvtool run" writing the dumps `kinds` as KIND.tsv in the folder, with
    // `options` added to the command.
    ToolRun run(const std::vector<std::string>& kinds = {}, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args{"run", project(), "--seed", "1"};
        args.insert(args.end(), options.begin(), options.end());
        for (const auto& k : kinds) {
            args.insert(args.end(), {"--dump", k, dumpFile(k)});
        }
        return runCvtool(args);
    }
    std::string dumpFile(const std::string& kind) const { return m_dir.file(kind + ".tsv"); }
    Table dump(const std::string& kind) const { return Table::read(dumpFile(kind)); }

private:
    void expectTool(const std::vector<std::string>& args, const std::string& what) {
        const ToolRun r = runCvtool(args);
        if (r.code != 0) throw std::runtime_error("cvtool " + what + " failed (" + std::to_string(r.code) + "): " + r.err);
    }

    TempDir m_dir;
};

// The phase labels a run printed.
inline std::vector<std::string> phases(const ToolRun& r) {
    std::vector<std::string> out;
    for (const auto& line : splitLines(r.err))
        if (line.rfind("phase: ", 0) == 0) out.push_back(line.substr(7));
    return out;
}

inline bool contains(const std::vector<std::string>& list, std::string_view item) {
    for (const auto& s : list)
        if (s == item) return true;
    return false;
}

} // namespace corvane::testing
