#pragma once
// The run register "bkSentFileRecord.bks" in the Brisko root folder: one
// BriskoSentToCloudRecord (536 bytes) per Brisko input file written, with the
// time of its last start, the output file that came back and the down-scale
// used. Read whole and validated, written whole through a temporary file.
#include <functional>
#include <string>
#include <vector>

#include "model/TableRecords.h"

namespace corvane::ventilation {

using model::BriskoSentToCloudRecord;
using RunRegister = std::vector<BriskoSentToCloudRecord>;
// Whether a file exists (tests replace the file system).
using FileExists = std::function<bool(const std::string&)>;

inline constexpr const char* kRunRegisterFileName = "bkSentFileRecord.bks";

// rootDir + separator + "bkSentFileRecord.bks".
std::string runRegisterPath(const std::string& rootDir);

// Reads the register; throws base::FileError naming the file and the problem
// (a size that is no multiple of 536 bytes, a string longer than its field, a
// DoScaling other than 0 or 1).
RunRegister readRunRegister(const std::string& path);
void writeRunRegister(const std::string& path, const RunRegister& records);

// One read-change-write of the register at `path`, under an exclusive lock
// shared by every program instance (the lock file `path` + ".lock" beside
// it), so that two instances updating the register at once never lose each
// other's records: the register is read (empty when it does not exist),
// `change` applies the update and returns whether anything changed, and only
// then is the register written. Waits for another instance's update for at
// most kRegisterLockWaitMs, then throws base::FileError naming the lock.
inline constexpr int kRegisterLockWaitMs = 30000;
void updateRunRegister(const std::string& path, const std::function<bool(RunRegister&)>& change);

// Compaction when the window is shown. A record stays when its output has
// arrived and still exists and it is the last record naming that output file
// (names compared by their folded case), or when no output has arrived yet and
// its input file still exists (a Brisko run may outlast closing and reopening
// the window). The scale of a received file therefore always stays with it.
RunRegister compactedRunRegister(const RunRegister& records, const FileExists& exists);
// Pruning when the window is closed: a record stays while its input or its
// output file exists.
RunRegister prunedRunRegister(const RunRegister& records, const FileExists& exists);

// CompactSentRegister and the pruning of the close, on the register of
// `rootDir`; nothing happens when the register does not exist. The file is
// rewritten only when a record goes. Return the number of records dropped.
std::size_t CompactSentRegister(const std::string& rootDir);
std::size_t pruneSentRegister(const std::string& rootDir);

} // namespace corvane::ventilation
