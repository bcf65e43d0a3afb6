#pragma once
// The targets of the automatic calibration: the project's target file
// ("_AutoCalibration.aca", named in the project record's AutoCalFile) is a
// headless sequence of CalTarget records, record i being target row i, never
// fewer than kMinCalTargetCount when the program writes it. It is always
// written whole.
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "model/RunRecords.h"

namespace corvane::project {

// The rows a target file and the target grid hold at least.
inline constexpr std::size_t kMinCalTargetCount = 23;

// Reads a target file; throws base::FileError naming the file when it
// cannot be read, is empty, is not a whole number of records, or holds a
// record that fails its checks.
std::vector<model::CalTarget> readCalTargetFile(const std::string& path);

// Writes `targets` in order as a target file (whole, atomically), under the
// open project's lock; throws base::FileError when it cannot (ProjectBusy
// when another command holds the project), or when the open project's record
// names `path` outside its folder and not by its naming rule
// (calibrationFileRefusal).
void writeCalTargetFile(const std::string& path, std::span<const model::CalTarget> targets);

// Resets every record of CalTargets: not included, no name or comment,
// weight 1, all target and simulated values 0. The pipe end and the stored
// choices of the dialog are left as they are.
void ClearCalTargets();

} // namespace corvane::project
