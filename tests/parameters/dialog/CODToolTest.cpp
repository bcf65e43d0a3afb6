// The COD fraction tool of the "Default COD" tab.
#include <cstring>

#include "DialogTestSupport.h"

using namespace corvane;
using namespace corvane::parameters;
using namespace corvane::parameters::testing;

namespace {

constexpr int kCOD = 11; // StringGrid11

} // namespace

// Gives the COD tests a helper that fills the fraction grid. The dialog is shown and the parameter
// file prepared by DialogTest.
class CODToolTest : public DialogTest {
protected:
    // Fractions 10, 20 and 70 in rows 1 to 3 and 0 in the other eleven,
    // with sd, min and max of 1, 2 and 3 times the value.
    void setFractions() {
        // Only the first three elements are set; the rest are null and are never read.
        const char* values[kCODRows] = {"10.000", "20.000", "70.000"};
        for (int row = 1; row <= kCODRows; ++row) {
            const double v = row <= 3 ? std::atof(values[row - 1]) : 0;
            // Column 2 gets three-decimal text. Columns 3 to 5 get std::to_string text with six
            // decimals, so later three-decimal values in those columns were rewritten by the
            // dialog.
            cell(kCOD, 2, row) = row <= 3 ? values[row - 1] : "0.000";
            cell(kCOD, 3, row) = std::to_string(v);
            cell(kCOD, 4, row) = std::to_string(2 * v);
            cell(kCOD, 5, row) = std::to_string(3 * v);
        }
    }
};

// The fractions sum to 100 and the new total is 200, so every number in a row doubles. Row 2's sd
// goes from 20 to 40, and row 3's max goes from 210 to 420.
TEST_F(CODToolTest, ModifyScalesEveryNumberOfTheRowsToTheNewTotal) {
    ASSERT_TRUE(dialog->show());
    setFractions();
    dialog->view().codTotalText = "200";
    const auto before = std::make_unique<ParSetRecordT>(model::ParSetRecord);
    ASSERT_TRUE(dialog->modifyCODfractions());
    EXPECT_EQ(cell(kCOD, 2, 1), "20.000");
    EXPECT_EQ(cell(kCOD, 2, 2), "40.000");
    EXPECT_EQ(cell(kCOD, 2, 3), "140.000");
    EXPECT_EQ(cell(kCOD, 3, 2), "40.000");
    EXPECT_EQ(cell(kCOD, 4, 2), "80.000");
    EXPECT_EQ(cell(kCOD, 5, 3), "420.000");
    EXPECT_EQ(cell(kCOD, 2, 4), "0.000");
    // The work slots hold the scaled rows; the parameter set is unchanged.
    const GridSlots& s = dialog->gridSlots();
    // Slot base + 3 holds row 3's scaled mean. The next grid's slots start right after the
    // kCODRows COD rows.
    EXPECT_EQ(s.FF[s.CODGridBaseSlot + 3u].Mean, 140.0);
    EXPECT_EQ(s.GridStartSlots[12], s.CODGridBaseSlot + kCODRows);
    // Modify changes only the grid and the work slots. The byte-for-byte compare proves the global
    // parameter set is untouched.
    EXPECT_EQ(std::memcmp(&model::ParSetRecord, before.get(), sizeof(ParSetRecordT)), 0);
    // OK saves them.
    ASSERT_TRUE(dialog->readBack());
    // Rows 1 and 3 are saved to entries 177 and 179.
    EXPECT_EQ(savedParameters()->Entries[177].Mean, 20.0);
    EXPECT_EQ(savedParameters()->Entries[179].Mean, 140.0);
    EXPECT_EQ(savedParameters()->Entries[179].Max, 420.0);
}

TEST_F(CODToolTest, ModifyRedrawsTheStoredDistributions) {
    ASSERT_TRUE(dialog->show());
    // The typed text is not stored, so after Modify the cell shows entry 177's stored distribution
    // again.
    cell(kCOD, 6, 1) = "LogNormal"; // typed, not confirmed
    dialog->view().codTotalText = "500";
    ASSERT_TRUE(dialog->modifyCODfractions());
    EXPECT_EQ(cell(kCOD, 6, 1), model::ParSetRecord.Entries[177].Distribution.utf8());
}

TEST_F(CODToolTest, ModifyRefusesAZeroSumAndATotalNotAboveZero) {
    ASSERT_TRUE(dialog->show());
    for (int row = 1; row <= kCODRows; ++row) cell(kCOD, 2, row) = "0.000";
    // 5 and -5 sum to zero, so no scaling factor exists and the tool refuses with a message. All
    // seven columns of every row must match the view shown before.
    cell(kCOD, 2, 1) = "5.000";
    cell(kCOD, 2, 2) = "-5.000";
    const ParInputView shown = dialog->view();
    dialog->view().codTotalText = "100";
    EXPECT_FALSE(dialog->modifyCODfractions());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, kCODSumZeroMessage);
    for (int row = 1; row <= kCODRows; ++row)
        for (int c = 0; c < 7; ++c) EXPECT_EQ(cell(kCOD, c, row), shown.grid(GridNumber{kCOD}).cell(c, row));

    setFractions();
    // Totals of 0 and below are refused with their own message, and row 3 keeps 70.000.
    for (const char* total : {"0", "-200"}) {
        sink.clear();
        dialog->view().codTotalText = total;
        EXPECT_FALSE(dialog->modifyCODfractions()) << total;
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].text, kCODTotalNotPositiveMessage);
        EXPECT_EQ(cell(kCOD, 2, 3), "70.000");
    }
    sink.clear();
    // Text that is not a number is reported against the total edit control.
    dialog->view().codTotalText = "many";
    EXPECT_FALSE(dialog->modifyCODfractions());
    EXPECT_EQ(dialog->cellError()->control, "CODtotEdit");
    // An empty cell in row 14 is reported by its row, and nothing is scaled.
    cell(kCOD, 5, 14) = "";
    dialog->view().codTotalText = "100";
    EXPECT_FALSE(dialog->modifyCODfractions());
    EXPECT_EQ(dialog->cellError()->row, 14);
    EXPECT_EQ(cell(kCOD, 2, 3), "70.000");
}

TEST_F(CODToolTest, CalculateTakesTheRowsIntoTheDialogsCopyAndShowsTheTotal) {
    ASSERT_TRUE(dialog->show());
    const std::string caption = dialog->view().codTotalCaption;
    setFractions();
    ASSERT_TRUE(dialog->calculateCODtotal());
    // The total is 10 + 20 + 70 = 100.
    EXPECT_EQ(dialog->view().codTotalText, "100.000");
    EXPECT_EQ(dialog->view().codTotalCaption, caption); // renewed only by the next refresh
    EXPECT_EQ(dialog->workingCopy().Entries[179].Mean, 70.0);
    // Row 3's max was written as 3 × 70 = 210. The entry's description is left as in the parameter
    // set.
    EXPECT_EQ(dialog->workingCopy().Entries[179].Max, 210.0);
    EXPECT_EQ(dialog->workingCopy().Entries[179].Description, model::ParSetRecord.Entries[179].Description);
    // ParSetRecord keeps its values until OK.
    EXPECT_NE(model::ParSetRecord.Entries[179].Mean, 70.0);

    // A bad cell changes nothing.
    cell(kCOD, 3, 7) = "?";
    // Row 1 is changed as well as the bad cell in row 7. Entry 177 still holding 10 shows the
    // failing call applied none of the rows.
    cell(kCOD, 2, 1) = "11.000";
    EXPECT_FALSE(dialog->calculateCODtotal());
    EXPECT_EQ(dialog->workingCopy().Entries[177].Mean, 10.0);
    EXPECT_EQ(dialog->cellError()->row, 7);
    EXPECT_EQ(dialog->view().codTotalText, "100.000");
}

TEST_F(CODToolTest, TheRowsAreFoundByTheBaseSlotNotByADescription) {
    // An earlier entry whose description mentions XHw must not be taken for the COD rows.
    model::ParSetRecord.Entries[71].Description.assign("Temperature of XHw growth");
    // Writing the record to the parameter file before show makes the dialog load the misleading
    // description.
    base::writeSingleRecord(parPath(), model::ParSetRecord);
    ASSERT_TRUE(dialog->show());
    setFractions();
    ASSERT_TRUE(dialog->calculateCODtotal());
    const auto& w = dialog->workingCopy();
    EXPECT_EQ(w.Entries[71].Mean, model::ParSetRecord.Entries[71].Mean);
    EXPECT_EQ(w.Entries[71].Description.str(), "Temperature of XHw growth");
    EXPECT_EQ(w.Entries[177].Mean, 10.0);
    // Entry 185 is row 9, set to 0 by setFractions.
    EXPECT_EQ(w.Entries[185].Mean, 0.0);
    // Every other entry is untouched.
    for (int k = 0; k < model::kParameterCount; ++k) {
        bool cod = false;
        // An entry belongs to the COD grid only if parameterGrid lists it. Every other entry must
        // match the parameter set byte for byte.
        for (int e : parameterGrid(kCODGridOrder).entries) cod = cod || e == k;
        if (!cod) {
            EXPECT_EQ(std::memcmp(&w.Entries[static_cast<std::size_t>(k)], &model::ParSetRecord.Entries[static_cast<std::size_t>(k)],
                                  sizeof(model::ParameterEntry)),
                      0)
                << k;
        }
    }
}
