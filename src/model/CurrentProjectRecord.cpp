/*
 * Hands each of the record's three strings to the record check under its own field name.
 */
#include "model/CurrentProjectRecord.h"

#include "base/RecordFile.h"

namespace corvane::model {


void CurrentProjectRecordT::validate(base::RecordCheck& c) const {
    c.str(ProjectFile, "ProjectFile");
    c.str(Spare, "Spare");
    c.str(BKRootDir, "BKRootDir");
}

} // namespace corvane::model
