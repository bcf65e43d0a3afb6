// "Write an air flow file" from the loaded arrays: both forms, the step
// labels, the separator, and the refusals that write nothing.
#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/Globals.h"
#include "support/TempDir.h"
#include "ventilation/AirFlowFile.h"
#include "ventilation/NodeVents.h"

namespace corvane::ventilation {
namespace {

class AirFlowFile : public ::testing::Test {
protected:
    // Saves the global project record so TearDown can put it back, then makes three pipes named P1
    // to P3; the rows take these names as asset IDs, so pipe index 1 is written as P2.
    void SetUp() override {
        saved = model::ProjectSetupRecord;
        model::PipeLayout.assign(3, {});
        for (int p = 0; p < 3; ++p) model::PipeLayout[static_cast<std::size_t>(p)].PipeName.assign("P" + std::to_string(p + 1));
    }
    void TearDown() override {
        model::ProjectSetupRecord = saved;
        // Empties the loaded arrays as well, so loads made by one test never reach the next.
        model::PipeLoadedPar.assign(0, 0);
    }
    // Sets the record for three pipes and sizes the loaded array as 3 pipes by steps + 1 entries;
    // every entry starts unloaded.
    void sized(std::uint32_t steps, bool variation, double hours) {
        auto& r = model::ProjectSetupRecord;
        r.nPipes = 3;
        r.nSteps = steps;
        r.FlowVariation = variation;
        r.TimeStepHours = hours;
        model::PipeLoadedPar.assign(3, steps + 1);
    }
    // Marks one entry as loaded with flow q and fixed pressures of 101325 and 101324.5 Pa, which
    // the expected rows show to four decimals.
    void load(std::size_t p, std::size_t j, double q) {
        auto& e = model::PipeLoadedPar[p][j];
        e.BKQg = q;
        e.BKpUp = 101325;
        e.BKpDw = 101324.5;
        e.BKQgLoaded = true;
    }
    // The time function always returns "T", so the returned message is the same on every run.
    std::string write(char sep, int first) { return WriteCVairFlowFile(dir.file("air.txt"), sep, first, [] { return std::string("T"); }); }
    std::string text() { return base::readWholeFile(dir.file("air.txt")); }

    testing::TempDir dir;
    model::ProjectSetupRecordT saved;
};

TEST_F(AirFlowFile, SteadyFormInBothSeparators) {
    sized(1, false, 1);
    load(1, 0, 0.123456789);
    EXPECT_EQ(write('.', 0), "air.txt was written at T");
    // Only P2 was loaded, so only its row is written: the flow has eight decimals (0.123456789
    // rounds to 0.12345679) and the pressures have four.
    EXPECT_EQ(text(), "Asset ID\tAir flow\tUpstr node pressure\tDownstr node pressure\r\nUnits:\tm3/s\tPa\tPa\r\n"
                      "P2\t0.12345679\t101325.0000\t101324.5000\r\n");
    write(',', 0);
    // Only the decimal marks change with ','; tabs still separate the cells.
    EXPECT_EQ(text().substr(text().find("P2")), "P2\t0,12345679\t101325,0000\t101324,5000\r\n");
}

TEST_F(AirFlowFile, StepLabelsCountFromTheFirstShownStepInHours) {
    sized(24, true, 1);
    for (std::size_t j = 0; j < 24; ++j) load(0, j, 0.5);
    write('.', 12);
    const std::string heading = text().substr(0, text().find("\r\n"));
    // With steps of one hour and a first shown step of 12, step 0 is labelled -12 and step 23 is
    // labelled 11; each label is followed by two empty heading cells, one for each pressure of
    // that step.
    EXPECT_EQ(heading.rfind("Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure\t-12\t\t\t-11\t\t\t", 0), 0u);
    EXPECT_NE(heading.find("\t11\t\t"), std::string::npos);
    EXPECT_EQ(heading.substr(heading.size() - 5), "\t11\t\t");
    // 96 steps of a quarter hour: labels a quarter hour apart.
    sized(96, true, 0.25);
    for (std::size_t j = 0; j < 96; ++j) load(2, j, 1);
    write(',', 4);
    // With quarter-hour steps and 4 as the first shown step, step 0 is labelled -1, step 1 -0,75
    // and step 2 -0,5, with the comma separator.
    EXPECT_EQ(text().rfind("Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure\t-1\t\t\t-0,75\t\t\t-0,5\t", 0), 0u);
    const std::string row = text().substr(text().find("P3"));
    // Three tabs come before the per-step cells and each of the 96 steps adds three more.
    EXPECT_EQ(std::count(row.begin(), row.end(), '\t'), 3 + 3 * 96);
}

TEST_F(AirFlowFile, RefusalsWriteNothing) {
    // With nothing loaded, the write throws VentInputError carrying kNoAirFlowDataMessage.
    model::PipeLoadedPar.assign(0, 0);
    try {
        write('.', 0);
        ADD_FAILURE();
    } catch (const VentInputError& e) {
        EXPECT_STREQ(e.what(), kNoAirFlowDataMessage);
    }
    sized(24, true, 1);
    for (std::size_t j = 0; j < 24; ++j) load(0, j, 0.5);
    // P1 is loaded at every step but P2 at only one, so the write is refused as partly loaded.
    load(1, 3, 0.5); // P2 at one step only
    try {
        write('.', 0);
        ADD_FAILURE();
    } catch (const VentInputError& e) {
        EXPECT_STREQ(e.what(), kPartlyLoadedMessage);
    }
    // Neither refusal leaves a file behind.
    EXPECT_FALSE(base::fileExists(dir.file("air.txt")));
}

} // namespace
} // namespace corvane::ventilation
