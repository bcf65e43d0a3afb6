#pragma once
// "General.dat": the one record in the working folder that remembers the last
// project, a spare string and Brisko's root folder.
#include <cstddef>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

namespace corvane::model {

struct CurrentProjectRecord {
    base::ShortStr<255> ProjectFile; // path of the current project file; the project is set while not empty
    base::ShortStr<255> Spare;
    base::ShortStr<255> BKRootDir;   // Brisko's root folder

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(CurrentProjectRecord) == 768);
static_assert(offsetof(CurrentProjectRecord, ProjectFile) == 0);
static_assert(offsetof(CurrentProjectRecord, Spare) == 256);
static_assert(offsetof(CurrentProjectRecord, BKRootDir) == 512);

// The type under another name, because the global record below takes its name.
using CurrentProjectRecordT = CurrentProjectRecord;

// The global record (one per process).
// A member of the live model data (see model/Globals.h), so that it is set
// aside and put back with the rest of the model.
extern CurrentProjectRecordT& CurrentProjectRecord;

// The file name of the record in the working folder.
inline constexpr const char* kGeneralFileName = "General.dat";

} // namespace corvane::model
