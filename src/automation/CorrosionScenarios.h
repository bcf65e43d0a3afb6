#pragma once
// Corrosion scenarios: the concrete corrosion rates of a run saved as a
// scenario file (".cos": per pipe a 32-bit count and that many singles), the
// table of scenarios with their years and months per year (".grd" text), and
// the combination of the scenarios into one rate profile per pipe, each
// scenario weighted by the time for which it applies.
#include <string>
#include <vector>

#include "base/MessageSink.h"

namespace corvane::automation {

// One row of the scenario grid, as its cells show it.
struct ScenarioRow {
    std::string name;   // the scenario file, without folder
    std::string start;  // "Start year [incl.]"
    std::string end;    // "End year [excl.]"
    std::string months; // "Months per year"
};

// The number of profile points of pipe p: the points k with k × dx not past
// the pipe's end (as the length statistics count them), within its row.
std::size_t profilePointCount(std::size_t pipe);

// The bytes of a scenario file of the current rates.
std::string scenarioFileBytes();
// The name a scenario chosen as `path` is written under: ".cos" appended to a
// name without extension.
std::string scenarioFileName(const std::string& path);
// Writes it under scenarioFileName(path); returns the name written. Throws
// base::FileError.
std::string saveScenario(const std::string& path);

// The scenario files of a folder: regular, not hidden, extension ".cos" in
// any case; sorted by name.
std::vector<std::string> listScenarioFiles(const std::string& folder);
// The grid after a listing: one row per file, the year and month cells kept
// by row position. No file: the rows unchanged.
void listScenarioRows(const std::vector<std::string>& files, std::vector<ScenarioRow>& rows);

// The ".grd" text of the rows: start, blank, end, blank, months; CR LF.
std::string gridFileText(const std::vector<ScenarioRow>& rows);
// Reads three whole numbers per row (blanks or line ends between them, the
// rest of the line skipped; a number missing at the end of the file is 0).
// A token that is not a whole number changes no row: the reason, naming file
// and line, is returned; empty on success.
std::string loadGridText(const std::string& text, const std::string& fileName, std::vector<ScenarioRow>& rows);

// The checks' messages.
inline constexpr const char* kStartBeforeEndMessage = "The scenario start year must be before the scenario end year";
inline constexpr const char* kMaxMonthsMessage = "There can maximum be 12 months per year";
inline constexpr const char* kNegativeMonthsMessage = "There cannot be negativemonths per year";

struct CombineResult {
    bool combined = false;
    int failedRow = -1; // the row of a failed check (grid row, from 1), for the cursor
};

// Combines the scenario files of `folder` that have a row into the
// SurfaceCorrosion of every pipe's profile. A profile of another length is
// carried onto the current points by linear interpolation along the pipe (a
// one-value profile is constant). Nothing changes when a cell is no number, a
// check fails, the folder holds no scenario file, a scenario file has no row
// (saved after the listing), or a file does not fit the network (short or
// long): the message goes to `sink`.
CombineResult combineScenarios(const std::vector<ScenarioRow>& rows, const std::string& folder, char sep,
                               base::MessageSink& sink);

} // namespace corvane::automation
