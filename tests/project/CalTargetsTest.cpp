// The auto-calibration targets: their file of 432-byte records and the reset
// of the records.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/DoseCalRows.h"
#include "support/TempDir.h"

using namespace corvane;
using model::CalTarget;

namespace {

TEST(CalTargets, TheFileHoldsTheRecordsInOrder) {
    corvane::testing::TempDir dir;
    std::vector<CalTarget> targets(project::kMinCalTargetCount);
    targets[3].TargetInclude = true;
    targets[3].UpDwEndOfPipe = true;
    targets[3].TargetName = "P12";
    targets[3].TargetComment = "manhole 7";
    targets[3].TargetPweight = 2.5;
    targets[3].cTarget = {1, 2, 3, 4, 5, 6};
    targets[3].cActual[5] = 0.125;
    for (CalTarget& t : targets) {
        t.WhatToCal = 10;
        t.WhatToTarget = 2;
        t.FittingMethod = 1;
        t.CalExponent = 1.5;
    }
    project::writeCalTargetFile(dir.file("a.aca"), targets);
    EXPECT_EQ(base::fileSize(dir.file("a.aca")), 23 * 432);
    const std::string bytes = base::readWholeFile(dir.file("a.aca"));
    EXPECT_EQ(bytes.substr(3 * 432 + 2, 4), std::string("\x03P12", 4));
    const auto read = project::readCalTargetFile(dir.file("a.aca"));
    ASSERT_EQ(read.size(), 23u);
    EXPECT_TRUE(read[3].TargetInclude);
    EXPECT_TRUE(read[3].UpDwEndOfPipe);
    EXPECT_EQ(read[3].TargetName.str(), "P12");
    EXPECT_EQ(read[3].TargetComment.str(), "manhole 7");
    EXPECT_EQ(read[3].TargetPweight, 2.5);
    EXPECT_EQ(read[3].cTarget[4], 5);
    EXPECT_EQ(read[3].cActual[5], 0.125);
    EXPECT_EQ(read[0].WhatToCal, 10);
    EXPECT_EQ(read[0].CalExponent, 1.5);

    // A file cut inside a record, an empty file, a Boolean that is neither 0
    // nor 1 and a target kind beyond the six are refused.
    std::string badBoolean = bytes;
    badBoolean[432] = 2;
    std::string badKind = bytes;
    badKind[417] = 6;
    for (const std::string& wrong : {bytes.substr(0, 432 * 2 + 100), std::string(), badBoolean, badKind}) {
        base::writeFileAtomic(dir.file("b.aca"), wrong);
        EXPECT_THROW(project::readCalTargetFile(dir.file("b.aca")), base::FileError);
    }
    EXPECT_THROW(project::readCalTargetFile(dir.file("missing.aca")), base::FileError);
}

TEST(CalTargets, ClearingResetsTheTargetsButNotTheChoices) {
    model::CalTargets.assign(2, CalTarget{});
    CalTarget& t = model::CalTargets[1];
    t.TargetInclude = true;
    t.UpDwEndOfPipe = true;
    t.TargetName = "P1";
    t.TargetComment = "c";
    t.TargetPweight = 3;
    t.cTarget.fill(2);
    t.cActual.fill(4);
    t.WhatToCal = 5;
    t.WhatToTarget = 3;
    t.FittingMethod = 2;
    t.CalExponent = 2;
    project::ClearCalTargets();
    EXPECT_FALSE(t.TargetInclude);
    EXPECT_TRUE(t.UpDwEndOfPipe);
    EXPECT_TRUE(t.TargetName.empty());
    EXPECT_TRUE(t.TargetComment.empty());
    EXPECT_EQ(t.TargetPweight, 1);
    EXPECT_EQ(t.cTarget, (std::array<double, 6>{}));
    EXPECT_EQ(t.cActual, (std::array<double, 6>{}));
    EXPECT_EQ(t.WhatToCal, 5);
    EXPECT_EQ(t.WhatToTarget, 3);
    EXPECT_EQ(t.FittingMethod, 2);
    EXPECT_EQ(t.CalExponent, 2);
    EXPECT_EQ(model::CalTargets[0].TargetPweight, 1);
    model::CalTargets.clear();
}

// The project's calibration files are written where its record names them
// when that is in the project's folder or the project's own name by the
// naming rule (beside its network text file, wherever that lies); a record
// from elsewhere that names any other file outside the folder is not
// followed. A dataset the user chose is no file of the record.
TEST(CalTargets, TheProjectsCalibrationFilesAreWrittenUnderTheirOwnNamesOnly) {
    corvane::testing::TempDir dir, data, other;
    const std::string projectFile = dir.file("p.cvp");
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::ProjectSetupRecord.NetworkFileName.assignUtf8(data.file("links.txt"));
    base::writeSingleRecord(projectFile, model::ProjectSetupRecord);
    model::CurrentProjectRecord.ProjectFile.assignUtf8(projectFile);
    const std::string thesis = other.file("thesis.txt");
    const std::vector<CalTarget> targets(project::kMinCalTargetCount);
    project::ResetDoseCalRows();
    struct Case {
        std::string name;
        bool written;
    };
    // Only the names the naming rule gives beside the network text file, in
    // the project's folder as outside it.
    for (const Case& c : {Case{dir.file("p_AutoCalibration.aca"), false}, Case{dir.file("sub/targets.aca"), false},
                          Case{data.file("p_AutoCalibration.aca"), true}, Case{thesis, false}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(std::filesystem::path(c.name).parent_path());
        base::writeFileAtomic(thesis, "the thesis");
        model::ProjectSetupRecord.AutoCalFile.assignUtf8(c.name);
        model::ProjectSetupRecord.DoseCalFile.assignUtf8(c.name);
        for (const bool dose : {false, true}) {
            base::deleteFile(c.name);
            if (c.name == thesis) base::writeFileAtomic(thesis, "the thesis");
            try {
                if (dose)
                    project::writeDoseCalFile(c.name, project::DoseCalRows);
                else
                    project::writeCalTargetFile(c.name, targets);
                EXPECT_TRUE(c.written);
            } catch (const base::FileError& e) {
                EXPECT_FALSE(c.written) << e.what();
                EXPECT_EQ(e.path(), c.name);
                // (The record names the one file as both.)
                EXPECT_NE(e.reason().find("it is not the project's own (" + data.file("p_AutoCalibration.aca") + ")"),
                          std::string::npos)
                    << e.reason();
            }
            EXPECT_EQ(base::fileSize(c.name), c.written ? (dose ? 3120 : 23 * 432) : c.name == thesis ? 10 : -1);
        }
    }
    // The user's own dataset, chosen outside: written.
    project::writeDoseCalFile(other.file("mine.adc"), project::DoseCalRows);
    EXPECT_EQ(base::fileSize(other.file("mine.adc")), 3120);
    model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    model::CurrentProjectRecord = model::CurrentProjectRecordT{};
}

} // namespace
