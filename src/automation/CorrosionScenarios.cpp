/*
 * Saves, lists and combines corrosion scenarios: one scenario is a binary .cos file that holds,
 * for each pipe in order, a 32-bit point count followed by that many 4-byte surface-corrosion
 * values. A table of ScenarioRow gives each listed file a start year, an end year and the months
 * per year it applies; listScenarioRows names the rows after the files, and loadGridText and
 * gridFileText move the three numbers to and from a text file. combineScenarios validates the
 * table and every file first, weights each file per pipe by its span in years times months over 12
 * (adjusted for a loaded pipe age), carries profiles onto each pipe's current points, and writes
 * the weighted mean into GasWater's SurfaceCorrosion.
 */
#include "automation/CorrosionScenarios.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/TextLines.h"
#include "base/Paths.h"
#include "model/Globals.h"

namespace corvane::automation {

// The byte layout of the .cos files is the native one, so only little-endian builds are allowed.
static_assert(std::endian::native == std::endian::little);

std::size_t profilePointCount(std::size_t pipe) {
    if (pipe >= model::GasWater.size()) return 0;
    const std::size_t cells = model::GasWater[pipe].size();
    if (cells == 0) return 0;
    const double dx = pipe < model::PipeFlowPar.size() && model::PipeFlowPar.columns() > 0
                          ? model::PipeFlowPar[pipe][0].dx
                          : 0.0;
    const double length = pipe < model::PipeLayout.size() ? model::PipeLayout[pipe].Length : 0.0;
    // A missing, zero, negative or non-finite dx or length gives a single point.
    if (!(dx > 0) || !std::isfinite(dx) || !(length >= 0) || !std::isfinite(length)) return 1;
    // The dx / 10 absorbs rounding: a length of 100 with dx 10 gives floor(101 / 10) + 1 = 11
    // points, and 99.9999 still gives 11; the count never exceeds the cells the pipe has.
    const double points = std::floor((length + dx / 10) / dx) + 1;
    return points >= static_cast<double>(cells) ? cells : static_cast<std::size_t>(points);
}

namespace {

std::size_t pipeCount() {
    // Pipes beyond the GasWater rows present are not counted even when nPipes says more.
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::GasWater.size());
}

// A count or a rate in its little-endian bytes.
template <class T>
void put(std::string& out, T v) {
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

bool hasCosExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    // The extension test ignores case, so "A.COS" is listed too.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".cos";
}

// A read scenario profile: a pipe's values times the scenario's weight.
using Profile = std::vector<float>;

// `values` (ns + 1 of them, spread evenly over the pipe) at `points` evenly
// spread points, by linear interpolation; a one-value profile is constant.
Profile carryOnto(const Profile& values, std::size_t points) {
    Profile out(points, 0.0f);
    if (values.empty() || points == 0) return out;
    const std::size_t ns = values.size() - 1;
    for (std::size_t k = 0; k < points; ++k) {
        if (ns == 0) {
            out[k] = values[0];
            continue;
        }
        // Position k of m = points - 1 intervals, in units of the profile's spacing.
        const double x = points == 1 ? 0.0 : static_cast<double>(k) * static_cast<double>(ns) /
                                                  static_cast<double>(points - 1);
        // Capping i at ns - 1 keeps values[i + 1] in range at the last point, where f then is 1:
        // with 3 values and 5 points, k = 4 gives x = 2, i = 1, f = 1, so values[2].
        const std::size_t i = std::min(static_cast<std::size_t>(x), ns - 1);
        const double f = x - static_cast<double>(i);
        out[k] = static_cast<float>(values[i] + (values[i + 1] - values[i]) * f);
    }
    return out;
}

bool readYear(const std::string& cell, int& year) {
    long long v = 0;
    std::string trimmed = cell;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // Only trailing spaces are trimmed; a leading space or a year outside 1..9999 is refused.
    if (!base::parseInteger(trimmed, v) || v < 1 || v > 9999) return false;
    year = static_cast<int>(v);
    return true;
}

} // namespace

std::string scenarioFileBytes() {
    std::string out;
    const std::size_t pipes = pipeCount();
    for (std::size_t p = 0; p < pipes; ++p) {
        const std::size_t n = profilePointCount(p);
        put(out, static_cast<std::int32_t>(n));
        // The values are the first n cells of the pipe, written as stored; combineScenarios reads
        // them back 4 bytes at a time.
        for (std::size_t k = 0; k < n; ++k) put(out, model::GasWater[p][k].SurfaceCorrosion);
    }
    return out;
}

std::string scenarioFileName(const std::string& path) { return base::hasExtension(path) ? path : path + ".cos"; }

std::string saveScenario(const std::string& path) {
    const std::string name = scenarioFileName(path);
    base::writeFileAtomic(name, scenarioFileBytes(), base::LinkAtName::Follow);
    return name;
}

std::vector<std::string> listScenarioFiles(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An empty folder means the current one; an unreadable folder gives an empty list through the
    // error_code.
    for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string name = e.path().filename().string();
        // Hidden files and, below, anything that is not a regular file are left out.
        if (name.empty() || name[0] == '.' || !hasCosExtension(name)) continue;
        std::error_code typeError;
        if (!e.is_regular_file(typeError)) continue;
        names.push_back(name);
    }
    // Sorting gives a stable order for the table and for the combination.
    std::sort(names.begin(), names.end());
    return names;
}

void listScenarioRows(const std::vector<std::string>& files, std::vector<ScenarioRow>& rows) {
    if (files.empty()) return;
    // Existing rows keep their years and months by position and only take the new names; rows
    // beyond the file count are dropped, while an empty list leaves the table untouched.
    rows.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) rows[i].name = files[i];
}

std::string gridFileText(const std::vector<ScenarioRow>& rows) {
    std::string out;
    for (const auto& r : rows) out += r.start + ' ' + r.end + ' ' + r.months + "\r\n";
    return out;
}

std::string loadGridText(const std::string& fileText, const std::string& fileName, std::vector<ScenarioRow>& rows) {
    // The rows are filled in a copy and handed back only when every number was read, so a bad file
    // changes nothing.
    std::vector<ScenarioRow> read = rows;
    std::size_t pos = 0;
    int line = 1;
    // The line ends by the rule every text the program reads is cut by.
    const std::string text = base::normalisedLineEnds(fileText);
    const auto lineEndAt = [&](std::size_t at) { return text[at] == '\n'; };
    // Blanks include line ends, so a row's three numbers may span several lines; the counter keeps
    // the line number for the message.
    const auto skipBlanks = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) {
            if (lineEndAt(pos)) ++line;
            ++pos;
        }
    };
    for (auto& row : read) {
        std::string* cells[3] = {&row.start, &row.end, &row.months};
        for (std::string* cell : cells) {
            skipBlanks();
            std::size_t end = pos;
            while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
            long long v = 0;
            if (end > pos && !base::parseInteger(std::string_view(text).substr(pos, end - pos), v))
                return fileName + ", line " + std::to_string(line) + ": \"" + text.substr(pos, end - pos) +
                       "\" is not a whole number";
            *cell = std::to_string(v); // a number missing at the end reads as 0
            pos = end;
        }
        // The rest of the line is skipped.
        const base::LineSpan rest = base::lineAt(text, pos);
        // The line count rises only when a line end really follows, not at the end of the text.
        if (rest.end < text.size()) ++line;
        pos = rest.next;
    }
    rows = read;
    return {};
}

CombineResult combineScenarios(const std::vector<ScenarioRow>& rows, const std::string& folder, char sep,
                               base::MessageSink& sink) {
    CombineResult result;
    const std::size_t n = rows.size();
    std::vector<double> S(n), E(n), M(n);
    for (std::size_t r = 0; r < n; ++r) {
        int ys = 0, ye = 0;
        if (!readYear(rows[r].start, ys) || !readYear(rows[r].end, ye)) {
            sink.error("The years \"" + rows[r].start + "\" and \"" + rows[r].end + "\" of the scenario " +
                       rows[r].name + " are not whole years from 1 to 9999");
            result.failedRow = static_cast<int>(r) + 1;
            return result;
        }
        // A decimal in the given separator is tried first, then one with '.', so "1.5" is read
        // even where the separator is ','.
        if (!base::parseNumber(rows[r].months, sep, M[r]) &&
            !(sep != '.' && base::parseNumber(rows[r].months, '.', M[r]))) {
            sink.error("The months per year \"" + rows[r].months + "\" of the scenario " + rows[r].name +
                       " are not a number");
            result.failedRow = static_cast<int>(r) + 1;
            return result;
        }
        S[r] = base::encodeDate(ys, 1, 1);
        E[r] = base::encodeDate(ye, 1, 1);
    }
    // Each check runs over all rows before the next check starts, and the first failing row is
    // reported 1-based in failedRow.
    const auto check = [&](auto fails, const char* message) {
        for (std::size_t r = 0; r < n; ++r)
            if (fails(r)) {
                sink.inform(message);
                result.failedRow = static_cast<int>(r) + 1;
                return false;
            }
        return true;
    };
    if (!check([&](std::size_t r) { return !(S[r] < E[r]); }, kStartBeforeEndMessage) ||
        !check([&](std::size_t r) { return M[r] > 12; }, kMaxMonthsMessage) ||
        !check([&](std::size_t r) { return M[r] < 0 || std::isnan(M[r]); }, kNegativeMonthsMessage))
        return result;
    double E0 = 999999999;
    // E0 is the earliest start of all rows; the scenario that starts there is the one a loaded
    // pipe age always overrides.
    for (std::size_t r = 0; r < n; ++r) E0 = std::min(E0, S[r]);

    const std::vector<std::string> files = listScenarioFiles(folder);
    if (files.empty()) {
        sink.inform("There is no corrosion scenario (*.cos) in " + folder);
        return result;
    }
    // A file saved after the table was listed has no period: combining
    // without it would silently leave it out.
    for (const auto& file : files)
        if (std::none_of(rows.begin(), rows.end(), [&](const ScenarioRow& x) { return x.name == file; })) {
            sink.inform("The corrosion scenario " + file + " has no row in the table. Open the window again to list "
                        "it and give it its years and months.");
            return result;
        }
    const std::size_t pipes = pipeCount();
    std::vector<double> W(pipes, 0.0);
    std::vector<std::vector<Profile>> D; // [scenario][pipe]
    for (const auto& file : files) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const ScenarioRow& x) { return x.name == file; });
        const std::size_t r = static_cast<std::size_t>(row - rows.begin());
        const std::string path = base::joinPath(folder, file);
        const std::string bytes = base::readWholeFile(path);
        std::vector<Profile> profiles(pipes);
        std::vector<double> weights(pipes, 0.0);
        std::size_t pos = 0;
        for (std::size_t p = 0; p < pipes; ++p) {
            std::int32_t count = 0;
            if (bytes.size() - pos < 4) {
                sink.error("The corrosion scenario " + path + " is short: it holds no block for pipe " +
                           model::PipeLayout[p].PipeName.utf8() + " (saved from another network?)");
                return result;
            }
            std::memcpy(&count, bytes.data() + pos, 4);
            pos += 4;
            // The count is compared with the whole floats left, never multiplied, so a large count
            // cannot overflow; a negative count is refused too.
            if (count < 0 || (bytes.size() - pos) / 4 < static_cast<std::size_t>(count)) {
                sink.error("The corrosion scenario " + path + " does not fit the network at pipe " +
                           model::PipeLayout[p].PipeName.utf8() + " (saved from another network?)");
                return result;
            }
            double start = S[r], end = E[r];
            const auto& layout = model::PipeLayout[p];
            if (layout.AgeLoaded) {
                // For a pipe with a loaded age, the earliest scenario starts at the age, a later
                // one only when the age falls after its start; when that start passes the end, the
                // end moves up so the weight becomes 0.
                if (S[r] == E0)
                    start = layout.Age;
                else if (layout.Age > S[r])
                    start = layout.Age;
                if (start > E[r]) end = start;
            }
            // With start and end 3652 apart and M = 6, w = 3652 / 365 * 6 / 12 ≈ 5.003; the values
            // are stored already multiplied by w.
            const double w = (end - start) / 365 * M[r] / 12;
            weights[p] = w;
            Profile& values = profiles[p];
            values.resize(static_cast<std::size_t>(count));
            for (auto& v : values) {
                float f = 0;
                std::memcpy(&f, bytes.data() + pos, 4);
                pos += 4;
                v = static_cast<float>(f * w);
            }
        }
        // Bytes left over after the last pipe mean the file holds more than this network, which is
        // refused like a short one.
        if (pos != bytes.size()) {
            sink.error("The corrosion scenario " + path + " is longer than the network needs (saved from another "
                       "network?)");
            return result;
        }
        // The weights are added only once the whole file has been read; every error before this
        // returns before GasWater is touched.
        for (std::size_t p = 0; p < pipes; ++p) W[p] += weights[p];
        D.push_back(std::move(profiles));
    }
    // Every profile onto the pipe's current points, then the weighted mean.
    for (std::size_t p = 0; p < pipes; ++p) {
        const std::size_t points = profilePointCount(p);
        for (auto& scenario : D)
            if (scenario[p].size() != points) scenario[p] = carryOnto(scenario[p], points);
        auto& row = model::GasWater[p];
        for (auto& cell : row) cell.SurfaceCorrosion = 0;
        // A pipe whose total weight is not positive keeps its cleared zeros.
        if (!(W[p] > 0)) continue;
        for (std::size_t k = 0; k < row.size(); ++k)
            for (const auto& scenario : D)
                if (k < scenario[p].size())
                    row[k].SurfaceCorrosion = static_cast<float>(row[k].SurfaceCorrosion + scenario[p][k] / W[p]);
    }
    result.combined = true;
    return result;
}

} // namespace corvane::automation
