#pragma once
// The converted fixture project (FixtureProject.h) whose parameter set draws
// kFric and ModifyQ, so that the runs of a series or a batch differ.
#include <string>

#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "model/ParameterTable.h"
#include "support/FixtureProject.h"

namespace corvane::testing {

inline std::string convertDrawingFixtureProject(const TempDir& dir, const std::string& flowFixture = "flow/average.txt",
                                                bool variation = false) {
    const std::string project = convertFixtureProject(dir, flowFixture, variation);
    auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
    for (const char* key : {"kFric", "ModifyQ"})
        par.Entries[static_cast<std::size_t>(model::parameterIndex(key))].Distribution = "Normal";
    base::writeSingleRecord(dir.file("p.par"), par);
    return project;
}

} // namespace corvane::testing
