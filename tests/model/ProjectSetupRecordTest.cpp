// The project record's reset values, the ventilation defaults and the checked
// storing of paths.
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "model/CurrentProjectRecord.h"
#include "model/ProjectSetupRecord.h"
#include "FieldPattern.h"

using namespace corvane::model;
using corvane::testing::expectFields;
using corvane::testing::fillPattern;
using corvane::testing::kKept;
using corvane::testing::kZero;

namespace {

// SetUp fills the global project record with a pattern and gives it two known paths. It resets the
// current project record, sets its root directory, and snapshots the result in m_before, so each
// test compares against known non-reset values. TearDown clears both globals for later tests.
class ProjectRecord : public ::testing::Test {
protected:
    void SetUp() override {
        fillPattern(ProjectSetupRecord);
        ProjectSetupRecord.ParFileName = "/projects/a.par";
        ProjectSetupRecord.BKLocalDir = "/local/brisko";
        CurrentProjectRecord = CurrentProjectRecordT{};
        // Reset is expected to copy this root directory into ProjectSetupRecord.BKRootDir, as
        // resetValues lists.
        CurrentProjectRecord.BKRootDir = "/opt/brisko";
        m_before = ProjectSetupRecord;
    }
    void TearDown() override {
        ProjectSetupRecord = ProjectSetupRecordT{};
        CurrentProjectRecord = CurrentProjectRecordT{};
    }

    // The values every reset leaves, whatever clearAll says.
    std::map<std::string, std::string> resetValues() const {
        // Fields not listed are checked against the default argument passed to expectFields. In
        // the reset tests that is kZero. BKLocalDir must survive every reset.
        return {{"nSteps", "1"},           {"TimeStepSec", "3600"},   {"TimeStepHours", "1"},
                {"BKTimePeriod", "65"},    {"BKPatmGround", "101325"}, {"BKPatmLastVent", "101325"},
                {"BKTatm", "25"},          {"BKRHatm", "45"},         {"BKTsewer", "25"},
                {"BKRHsewer", "100"},      {"BKRootDir", "/opt/brisko"}, {"BKLocalDir", kKept},
                {"FlowVariation", "false"}, {"m_reserved10525", "false"}, {"RestrictionsConverted", "false"},
                {"PipeAgeGiven", "false"}};
    }

    ProjectSetupRecordT m_before;
};

TEST_F(ProjectRecord, ResetKeepingTheParameterFile) {
    ResetProjectRecord(false);
    auto expected = resetValues();
    // With false the parameter file name survives. With true it falls under the kZero default.
    expected["ParFileName"] = kKept;
    expectFields(ProjectSetupRecord, m_before, expected, kZero, "ResetProjectRecord(false)");
}

TEST_F(ProjectRecord, ResetClearingAll) {
    ResetProjectRecord(true);
    expectFields(ProjectSetupRecord, m_before, resetValues(), kZero, "ResetProjectRecord(true)");
}

TEST_F(ProjectRecord, EmptyingANameLeavesTheBytesBehindIt) {
    ResetProjectRecord(true);
    // Emptying a name only sets its length byte to 0. The first three character bytes still equal
    // the snapshot.
    EXPECT_EQ(ProjectSetupRecord.NetworkFileName.len, 0);
    EXPECT_EQ(std::string(ProjectSetupRecord.NetworkFileName.chars, 3),
              std::string(m_before.NetworkFileName.chars, 3));
}

TEST_F(ProjectRecord, VentilationDefaultsTouchNothingElse) {
    SetVentilationDefaults();
    // Here the default is kKept, so every field outside the seven ventilation values must equal
    // the snapshot.
    expectFields(ProjectSetupRecord, m_before,
                 {{"BKTimePeriod", "65"}, {"BKPatmGround", "101325"}, {"BKPatmLastVent", "101325"},
                  {"BKTatm", "25"}, {"BKRHatm", "45"}, {"BKTsewer", "25"}, {"BKRHsewer", "100"}},
                 kKept, "SetVentilationDefaults");
}

TEST(ProjectRecordPaths, PathsThatFitAreStored) {
    ProjectSetupRecordT r{};
    // error starts non-empty to show that a successful store clears it.
    std::string error = "stale";
    EXPECT_TRUE(setPath(r.NetworkFileName, "/data/net.txt", error));
    EXPECT_EQ(r.NetworkFileName.str(), "/data/net.txt");
    EXPECT_TRUE(error.empty());
    // One slash plus 254 characters is exactly 255, the longest path that fits.
    const std::string p255 = "/" + std::string(254, 'p');
    EXPECT_TRUE(setPath(r.NetworkFileName, p255, error));
    EXPECT_EQ(r.NetworkFileName.len, 255);
    // "Ø" is one Windows-1252 byte: 255 characters fit although the UTF-8 text is 256 bytes
    const std::string accented = "/" + std::string(253, 'q') + "\xC3\x98";
    EXPECT_TRUE(setPath(r.NetworkFileName, accented, error));
    EXPECT_EQ(r.NetworkFileName.utf8(), accented);
}

TEST(ProjectRecordPaths, APathThatWouldBeCutIsRefused) {
    ProjectSetupRecordT r{};
    r.FlowFileName = "/old/flow.txt";
    std::string error;
    const std::string p256 = "/" + std::string(255, 'p');
    // 256 characters do not fit. The call returns false, the old path stays, and the message names
    // both the limit 255 and the refused path.
    EXPECT_FALSE(setPath(r.FlowFileName, p256, error));
    EXPECT_EQ(r.FlowFileName.str(), "/old/flow.txt");
    EXPECT_NE(error.find("255"), std::string::npos) << error;
    EXPECT_NE(error.find(p256), std::string::npos) << error;
}

TEST(ProjectRecordPaths, APathTheCodePageCannotHoldIsRefused) {
    ProjectSetupRecordT r{};
    r.FlowFileName = "/old/flow.txt";
    std::string error;
    // Windows-1252 has no byte for this character, so the path is refused rather than stored with
    // a replacement.
    EXPECT_FALSE(setPath(r.FlowFileName, "/data/\xE6\xB0\xB4.txt", error)); // a CJK character
    EXPECT_EQ(r.FlowFileName.str(), "/old/flow.txt");
    EXPECT_FALSE(error.empty());
    // A lone 0xFF byte is not valid UTF-8, and it is refused the same way.
    EXPECT_FALSE(setPath(r.FlowFileName, "/data/\xFF.txt", error)); // not UTF-8
    EXPECT_EQ(r.FlowFileName.str(), "/old/flow.txt");
}

} // namespace
