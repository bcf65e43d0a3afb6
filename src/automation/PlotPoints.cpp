/*
 * Holds the name and decimal tables of the steady-mode and flow-variation quantities, and the file
 * and list-line work on output points. Reading goes through readPoints, which caps the count at
 * 65,535, and the flow-variation reader also rejects a WhereAreWe above 1. Writing first runs
 * checkPointFile against the point file the project record names, then writes under an
 * OpenProjectLock. The list lines and the outside-network check look pipes up in
 * model::PipeLayout, so their result depends on the network loaded at the time of the call.
 */
#include "automation/PlotPoints.h"

#include <limits>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"

namespace corvane::automation {

namespace {

// Steady-mode names in parameter-number order: element k belongs to a point's Parameter[k] and
// goes into slot k of FillStoParameterNames, so this order has to match kStoDecimals and the
// parameter numbering used elsewhere.
constexpr std::array<const char*, kStoParameterCount> kStoNames = {
    "Concrete corrosion rate [mm/year]",
    "H2S in the sewer gas phase [ppm]",
    "Dissolved sulfide in the water phase [gS/m3]",
    "Iron Sulfide in the water phase [gS/m3]",
    "Oxygen in the water phase [gO2/m3]",
    "Sulfate in the water phase [gS/m3]",
    "Nitrate+Nitrite in the water phase [gN/m3]",
    "SA in the water phase [gCOD/m3]",
    "SF in the water phase [gCOD/m3]",
    "XBw in the gas phase [gCOD/m3]",
    "XSf in the gas phase [gCOD/m3]",
    "XSm in the gas phase [gCOD/m3]",
    "XSs in the gas phase [gCOD/m3]",
    "Ferrous Hydroxide in the water phase [gFe/m3]",
    "Ferric Hydroxide in the water phase [gFe/m3]",
    "Off-gas in upstream manhole [m3/s]",
    "H2S concentration in off-gas [ppm]",
    "pH of the wastewater [-]",
    "Carbonates concentration [mole/L]",
    "Total COD [gCOD/m3]",
    "Flow [m3/s]",
    "Tracer in the water phase [g/m3]",
    "Tracer in the gas phase [ppm]",
    "Oxygen in the gas phase [ppm]",
    "CO2 in the gas phase [ppm]",
    "Methyl mercaptan in the gas phase [ppm]",
    "Methane in the water phase [gCH4/m3]",
    "Methane in the gas phase [ppm]",
};

// Decimals per steady-mode parameter, indexed like kStoNames; stoDecimals reads it with at(), so
// an index of 28 or more throws std::out_of_range.
constexpr std::array<int, kStoParameterCount> kStoDecimals = {2, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3,
                                                              3, 5, 3, 3, 6, 3, 6, 3, 3, 0, 1, 3, 3, 1};

// Each entry holds the check-list label, the title written into the output file and its decimals;
// entry k belongs to Parameter[k] and to the letter 'a' + k in fvarPointLine.
const std::array<FvarParameterText, kFvarParameterCount> kFvar = {{
    {"a) Concrete corrosion rate [mm/year]", "Concrete corrosion rate [mm/year]", 2},
    {"b) H2S in the sewer gas phase [ppm]", "H2S in the sewer gas phase [ppm]", 2},
    {"c) Dissolved sulfide in the water phase [gS/m3]", "Dissolved sulfide in the water phase [g/m3]", 2},
    {"d) Iron Sulfide in the water phase [gS/m3]", "Iron Sulfide in the water phase [gS/m3]", 2},
    {"e) Total sulfide in the water phase [gS/m3]", "Total sulfide in the water phase [gS/m3]", 2},
    {"f) Oxygen in the water phase [g/m3", "Oxygen in the water phase [g/m3]", 2},
    {"g) Sulfate in the water phase [g/m3]", "Sulfate in the water phase [gS/m3]", 2},
    {"h) Nitrate+nitrite in the water phase [g/m3]", "Nitrate+nitrite in the water phase [g/m3]", 2},
    {"i) SA in the water phase [g/m3]", "SA in the water phase [g/m3]", 2},
    {"j) SF in the water phase [g/m3]", "SF in the water phase [g/m3]", 2},
    {"k) XBw in the water phase [g/m3]", "XBw in the water phase [g/m3]", 2},
    {"l) XSf in the water phase [g/m3]", "XSf in the water phase [g/m3]", 2},
    {"m) XSm in the water phase [g/m3]", "XSm in the water phase [g/m3]", 2},
    {"n) XSs in the water phase [g/m3]", "XSs in the water phase [g/m3]", 2},
    {"o) Ferrous Iron in the water phase [gFe/m3]", "FeOH2 in the water phase [gFe/m3]", 2},
    {"p) Ferric Iron in the water phase [gFe/m3]", "FeOH3 in the water phase [gFe/m3]", 2},
    {"q) Off-gas from upstream manhole [m3/s]", "Off-gas from upstream manhole [m3/s]", 6},
    {"r) H2S concentration in off-gas from upstream node [ppm]",
     "H2S concentration in off-gas from upstream node [ppm]", 2},
    {"s) Flow in the pipe [m3/s]", "Flow in the pipe [m3/s]", 6},
    {"t) Residence time of the plug [h]", "Residence time of the plug [days]", 2},
    {"u) pH [-]", "pH [-]", 2},
    {"v) Methane in the water phase [gCH4/m3]", "Methane in the water [gCH4/m3]", 3},
    {"x) Methane in the gas phase [ppm]", "Methane in the sewer air [ppm]", 2},
}};

// Reads every record, then refuses more than 65,535, the largest count a 16-bit counter holds;
// 70,000 records throw a FileError naming the path and the count.
template <class T>
std::vector<T> readPoints(const std::string& path) {
    auto points = base::readRecordFile<T>(path);
    if (points.size() > std::numeric_limits<std::uint16_t>::max())
        throw base::FileError(path, "holds " + std::to_string(points.size()) + " points, more than 65535");
    return points;
}

// Stops at the first set flag; an empty vector, or points whose flags are all false, give false.
template <class T>
bool ticked(const std::vector<T>& points) {
    for (const auto& p : points)
        for (const auto& b : p.Parameter)
            if (b) return true;
    return false;
}

// Falls back to "pipe N" when the number lies beyond the loaded layout, so a line can still be
// shown for such a point.
std::string pipeLabel(std::uint32_t pipe) {
    if (pipe < model::PipeLayout.size()) return model::PipeLayout[pipe].PipeName.utf8();
    return "pipe " + std::to_string(pipe);
}

template <class T>
std::string outside(const std::vector<T>& points, const std::string& file) {
    // The limit is the smaller of the layout size and nPipes, so a pipe must fit both; 40 layout
    // entries with nPipes 38 reject pipe 38. Only the first offending point is reported, numbered
    // from 1.
    const std::size_t pipes = std::min<std::size_t>(model::PipeLayout.size(), model::ProjectSetupRecord.nPipes);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].PipeNumber >= pipes)
            return "Output point " + std::to_string(i + 1) + " of " + file + " names pipe " +
                   std::to_string(points[i].PipeNumber) + ", beyond the " + std::to_string(pipes) +
                   " pipes of the network. Please clear the point and retry.";
    return {};
}

} // namespace

void FillStoParameterNames(StoParameterNamesType& names) {
    for (std::size_t k = 0; k < kStoParameterCount; ++k) names[k] = kStoNames[k];
}

int stoDecimals(std::size_t k) { return kStoDecimals.at(k); }

const std::array<FvarParameterText, kFvarParameterCount>& fvarParameters() { return kFvar; }

std::vector<model::PlotPointsSto> readStoPoints(const std::string& path) { return readPoints<model::PlotPointsSto>(path); }
// Each record's WhereAreWe must be 0 or 1; this message counts records from 0.
std::vector<model::PlotPointsFvar> readFvarPoints(const std::string& path) {
    auto points = readPoints<model::PlotPointsFvar>(path);
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].WhereAreWe > 1)
            throw base::FileError(path, "record " + std::to_string(i) + ": WhereAreWe is " +
                                            std::to_string(points[i].WhereAreWe) + ", not 0 or 1");
    return points;
}

namespace {

// The output-point file the project record names is written only when it is
// the project's own (OwnFiles.h); a file the user chose is the user's.
void checkPointFile(const std::string& path, const base::ShortStr<255>& field) {
    // Returns without checks when no project file is current, when the record names no file, or
    // when `path` is another file; only a write to the project's named point file goes through
    // checkOwnWrites.
    const std::string projectFile = project::currentProjectFile();
    if (projectFile.empty() || field.empty() || !project::sameFile(path, field.utf8())) return;
    project::checkOwnWrites({path}, model::ProjectSetupRecord, projectFile);
}

} // namespace

void writeStoPoints(const std::string& path, const std::vector<model::PlotPointsSto>& points, base::LinkAtName links) {
    checkPointFile(path, model::ProjectSetupRecord.StoPlotPointFile);
    // The lock lives until the function returns, so it is held for the whole write.
    const project::OpenProjectLock lock;
    base::writeRecordFile<model::PlotPointsSto>(path, points, links);
}
void writeFvarPoints(const std::string& path, const std::vector<model::PlotPointsFvar>& points) {
    checkPointFile(path, model::ProjectSetupRecord.FvarPlotPointFile);
    const project::OpenProjectLock lock;
    base::writeRecordFile<model::PlotPointsFvar>(path, points);
}

bool anyTicked(const std::vector<model::PlotPointsSto>& points) { return ticked(points); }
bool anyTicked(const std::vector<model::PlotPointsFvar>& points) { return ticked(points); }

// The position is rounded to whole metres with the locale's separator; an upstream-node point
// shows no position.
std::string stoPointLine(const model::PlotPointsSto& point) {
    std::string line = pipeLabel(point.PipeNumber);
    if (point.UpNode)
        line += "; Upstream Node. To plot: ";
    else
        line += "; Position: " + base::formatFixed(point.Position, 0, base::decimalSeparator()) + " m. To plot: ";
    for (std::size_t k = 0; k < kStoParameterCount; ++k)
        if (point.Parameter[k]) line += " P" + std::to_string(k) + "; ";
    return line;
}

std::string fvarPointLine(const model::PlotPointsFvar& point) {
    std::string line = pipeLabel(point.PipeNumber);
    // Any WhereAreWe other than 0 reads as the downstream end.
    line += point.WhereAreWe == 0 ? "; Upstream end, to plot" : "; Downstream end, to plot";
    for (std::size_t k = 0; k < kFvarParameterCount; ++k)
        if (point.Parameter[k]) {
            line += "; ";
            // Parameter k becomes the letter 'a' + k, so k = 2 gives "c".
            line += static_cast<char>('a' + k);
        }
    return line;
}

std::string stoPointsOutsideNetwork(const std::vector<model::PlotPointsSto>& points, const std::string& file) {
    return outside(points, file);
}
std::string fvarPointsOutsideNetwork(const std::vector<model::PlotPointsFvar>& points, const std::string& file) {
    return outside(points, file);
}

int pipeIndexByName(std::string_view name) {
    // Both sides go through the same foldCase, so "a7" finds "A7"; the scan runs upward from index
    // 0, so among duplicate names the lowest index wins, and an empty layout gives -1.
    const std::string key = model::SortedNameList::foldCase(name);
    for (std::size_t i = 0; i < model::PipeLayout.size(); ++i)
        if (model::SortedNameList::foldCase(model::PipeLayout[i].PipeName.utf8()) == key) return static_cast<int>(i);
    return -1;
}

} // namespace corvane::automation
