// The dose-calibration rows: their defaults and their file of 15 records.
#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/RecordFields.h"
#include "project/DoseCalRows.h"
#include "support/TempDir.h"

using namespace corvane;
using project::DoseCalRow;

namespace {

// Zero-filling the rows and changing row 4 first shows that ResetDoseCalRows sets every field of
// every row. A row left at zero would fail on StepFactor 0.25, for example.
TEST(DoseCalRows, ResetGivesEveryRowTheDefaultsOfTheTable) {
    project::DoseCalRows.fill(DoseCalRow{}); // all bytes 0, as at program start
    project::DoseCalRows[4].InjectAmount = 12;
    project::ResetDoseCalRows();
    // field, default text as the field table prints it
    const std::pair<const char*, const char*> defaults[] = {
        {"InjectionPipeName", ""}, {"TargetPipeName", ""},  {"DoseInclude", "false"}, {"TargetAtUpstream", "false"},
        {"InjectionPipeNo", "-1"}, {"TargetPipeNo", "-1"},  {"StepFactor", "0.25"},   {"LastDoseDirection", "0"},
        {"DoseDirection", "0"},    {"MaxSulfideTarget", "0.05"}, {"MinChemTarget", "0"}, {"MaxChemTarget", "1"},
        {"InjectAmount", "0"},     {"QwInjection", "0"},    {"ChemActual", "0"},      {"SulfideActual", "0.1"},
        {"ChemicalNo", "0"},       {"AmountUnitNo", "0"},   {"ScaleBy", "1"},
    };
    const auto fields = model::fieldsOf<DoseCalRow>();
    // The field table must list the 19 defaults in this same order, because names and texts are
    // compared by position.
    ASSERT_EQ(fields.size(), std::size(defaults));
    for (std::size_t r = 0; r < project::kDoseCalRowCount; ++r)
        for (std::size_t f = 0; f < fields.size(); ++f) {
            EXPECT_EQ(fields[f].name, defaults[f].first);
            EXPECT_EQ(model::formatField(fields[f], &project::DoseCalRows[r]), defaults[f].second)
                << "row " << r << " " << fields[f].name;
        }
}

// 3120 bytes is 15 records of 208 bytes each.
TEST(DoseCalRows, TheFileHoldsExactlyFifteenRows) {
    corvane::testing::TempDir dir;
    project::ResetDoseCalRows();
    // Row 14 is the last row. Giving it values other than the defaults shows that the last record
    // is written and read back.
    project::DoseCalRows[14].InjectionPipeName.assign("P12");
    project::DoseCalRows[14].ChemicalNo = 7;
    project::writeDoseCalFile(dir.file("a.adc"), project::DoseCalRows);
    EXPECT_EQ(base::fileSize(dir.file("a.adc")), 3120);
    const auto rows = project::readDoseCalFile(dir.file("a.adc"));
    EXPECT_EQ(rows[14].InjectionPipeName.str(), "P12");
    EXPECT_EQ(rows[14].ChemicalNo, 7);
    EXPECT_EQ(rows[0].StepFactor, 0.25);

    const std::string bytes = base::readWholeFile(dir.file("a.adc"));
    std::string damaged = bytes;
    damaged[102] = 2; // DoseInclude of row 0 is neither 0 nor 1
    // There are three bad inputs: 14 records (2912 bytes), 16 records (3328 bytes), and a flag
    // byte inside the first record that is neither 0 nor 1. Each must make readDoseCalFile throw
    // FileError.
    for (const std::string& wrong : {bytes.substr(0, 14 * 208), bytes + bytes.substr(0, 208), damaged}) {
        base::writeFileAtomic(dir.file("b.adc"), wrong);
        EXPECT_THROW(project::readDoseCalFile(dir.file("b.adc")), base::FileError);
    }
}

} // namespace
