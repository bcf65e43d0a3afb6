#pragma once
// "Write an air flow file": the air flows and end pressures loaded back from
// Brisko, written in the form of the user's air-flow input file, so that the
// project builder's air-flow conversion reads them into a project.
#include <functional>
#include <string>

namespace corvane::ventilation {

inline constexpr const char* kNoAirFlowDataMessage = "No air flow data has been imported";
inline constexpr const char* kPartlyLoadedMessage =
    "All time steps must be loaded. Writing of the air flow file is aborted";

// The proposed name: the project file's name without folder and extension and
// " Air Flow.txt".
std::string proposedAirFlowFileName(const std::string& projectFile);

// Writes the file `path` whole (through a temporary file) from PipeLoadedPar:
// without flow variation one row per pipe loaded at step 0; with flow
// variation one row per pipe loaded at every step, the step j headed
// (j - firstShownStep) x the step length in hours. Numbers in fixed notation
// with `sep`: air flows with 8 decimals, pressures with 4. Refuses with
// VentInputError (nothing written) when nothing was loaded or a pipe is loaded
// at some steps only. Throws base::FileError when the file cannot be written.
// Returns the Memo2 line.
std::string WriteCVairFlowFile(const std::string& path, char sep, int firstShownStep,
                               const std::function<std::string()>& timeText);

} // namespace corvane::ventilation
