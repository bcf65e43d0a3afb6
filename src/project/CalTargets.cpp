/*
 * Reads, writes and resets the calibration targets. Reading refuses a file with no record; writing
 * checks calibrationFileRefusal before taking the project lock, then writes every record at once.
 */
#include "project/CalTargets.h"

#include "base/Errors.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"

namespace corvane::project {

std::vector<model::CalTarget> readCalTargetFile(const std::string& path) {
    std::vector<model::CalTarget> targets = base::readRecordFile<model::CalTarget>(path);
    if (targets.empty()) throw base::FileError(path, "holds no target");
    return targets;
}

void writeCalTargetFile(const std::string& path, std::span<const model::CalTarget> targets) {
    // The path is checked before the lock, so a refused path never takes it.
    if (const std::string refusal = calibrationFileRefusal(path); !refusal.empty())
        throw base::FileError(path, refusal);
    // The lock is held until the write returns or throws.
    const OpenProjectLock lock;
    base::writeRecordFile<model::CalTarget>(path, targets);
}

void ClearCalTargets() {
    for (model::CalTarget& t : model::CalTargets) {
        t.TargetInclude = false;
        t.TargetName.assign("");
        t.TargetComment.assign("");
        t.TargetPweight = 1.0;
        // fill zeroes every element of both arrays.
        t.cTarget.fill(0.0);
        t.cActual.fill(0.0);
    }
}

} // namespace corvane::project
