// The target grid of the automatic calibration without its window: loading
// the project's target file, saving it back byte for byte, the row commands,
// and the text export and import (round trips, the target list, broken files).
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/CalTargets.h"
#include "automation/DoseCalibration.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "project/CalTargets.h"
#include "project/DoseCalRows.h"
#include "support/TempDir.h"

using namespace corvane;
using automation::CalTargetGrid;

namespace {

// Tests CalTargetGrid together with the global target records, without a window. loadCalTargets
// fills the grid and model::CalTargets from a target file, and makes 23 records when the file is
// missing or empty. SaveToAutCalFile checks every cell and the exponent before it writes anything.
// The row commands, export and import all act on the same grid and the same globals. SetUp and
// TearDown reset those globals so each test starts with no records, and the parameterised
// BrokenTargetFile suite reuses this fixture to show that a failed import leaves grid, records and
// file as they were.
class CalTargetGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The separator is fixed to '.' because expected texts such as "0.500", and the refusal of
        // "7,2", depend on it.
        base::setDecimalSeparator('.');
        // Loading and the row commands grow these globals (23 pipes after a load, 24 simulated
        // entries after addCalTargetRow), so a leftover from another test would change every count
        // checked below.
        model::CalTargets.clear();
        model::CalTargetCount = 0;
        model::AutoCalTargetPipes.clear();
        model::AutoCalSimulated.clear();
        // Only a path: no file exists there until a load makes one or a test writes it, which the
        // missing-file import test relies on.
        aca = dir.file("net_AutoCalibration.aca");
    }
    void TearDown() override {
        // Only the records and their count are reset here; the pipe and simulated lists are
        // cleared again by the next SetUp.
        model::CalTargets.clear();
        model::CalTargetCount = 0;
    }

    static model::CalTarget named(const std::string& name, double weight, double first) {
        model::CalTarget t;
        t.TargetInclude = true;
        t.UpDwEndOfPipe = true;
        t.TargetName = name;
        t.TargetComment = "c " + name;
        t.TargetPweight = weight;
        // With first = 1, cTarget runs 1, 1.125 … 1.625 and cActual runs 1, -0.5 … -6.5, so every
        // value is a multiple of 0.125 and fits the three decimals the grid shows without
        // rounding.
        for (std::size_t k = 0; k < 6; ++k) {
            t.cTarget[k] = first + 0.125 * static_cast<double>(k);
            t.cActual[k] = first - 1.5 * static_cast<double>(k);
        }
        t.WhatToCal = 12;
        t.WhatToTarget = 3;
        t.FittingMethod = 2;
        t.CalExponent = 1.5;
        return t;
    }

    corvane::testing::TempDir dir;
    std::string aca;
    // Records every message, and for questions the scripted answer, so tests can compare the exact
    // texts.
    base::RecordingMessageSink sink;
};

TEST_F(CalTargetGridTest, ANewProjectGetsTwentyThreeZeroRecordsWithExponentOne) {
    CalTargetGrid grid;
    grid.choices.whatToCal = 5;
    // A missing file is not an error: the load makes the file and returns true without a message.
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    const std::string bytes = base::readWholeFile(aca);
    ASSERT_EQ(bytes.size(), 23u * 432u);
    std::string expected(bytes.size(), '\0');
    const double one = 1.0;
    // The whole file is zero except one double 1.0 at byte 424, which lies in the first 432-byte
    // record; the grid shows it as exponent text "1.00".
    std::memcpy(expected.data() + 424, &one, sizeof one);
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(grid.choices.exponentText, "1.00");
    EXPECT_EQ(grid.choices.whatToCal, 5); // the choice groups are left as they are
    EXPECT_EQ(grid.rowCount(), 23u);
    EXPECT_EQ(model::CalTargetCount, 23);
    EXPECT_EQ(model::AutoCalTargetPipes.size(), 23u);
    EXPECT_TRUE(sink.entries().empty());
}

TEST_F(CalTargetGridTest, ASaveWithoutEditsGivesTheFileBackByteForByte) {
    std::vector<model::CalTarget> records(30);
    // Record i gets name "Pi" and first value 0.125 * i, so every field of each record differs
    // from its neighbours.
    for (std::size_t i = 0; i < records.size(); ++i) records[i] = named("P" + std::to_string(i), 0.5, 0.125 * static_cast<double>(i));
    records[4].UpDwEndOfPipe = false;
    records[9].TargetInclude = false;
    project::writeCalTargetFile(aca, records);
    const std::string before = base::readWholeFile(aca);

    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    ASSERT_EQ(grid.rowCount(), 30u);
    // cell() takes the column first and a row counted from 1; column 0 holds the record index from
    // 0, so row 30 shows "29".
    EXPECT_EQ(grid.cell(0, 30), "29");
    EXPECT_EQ(grid.cell(1, 5), "P4");
    EXPECT_EQ(grid.cell(3, 5), "0.500");
    EXPECT_EQ(grid.cell(6, 1), "0.125"); // cTarget 1 of row 0
    // row() counts from 0, unlike cell(): row(4) is the record shown in cell row 5.
    EXPECT_FALSE(grid.row(4).upstream);
    EXPECT_FALSE(grid.row(9).include);
    // The choices come from the records, in the order WhatToCal, WhatToTarget, FittingMethod and
    // exponent text, so 1.5 shows as "1.50".
    EXPECT_EQ(grid.choices, (automation::CalChoices{12, 3, 2, "1.50"}));

    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    // Identical bytes require that parsing the shown texts gives back every double and name
    // exactly.
    EXPECT_EQ(base::readWholeFile(aca), before);

    // Other choices reach every record and nothing else.
    grid.choices = {1, 4, 0, "3"};
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    const auto saved = project::readCalTargetFile(aca);
    ASSERT_EQ(saved.size(), 30u);
    for (std::size_t i = 0; i < saved.size(); ++i) {
        model::CalTarget expected = records[i];
        expected.WhatToCal = 1;
        expected.WhatToTarget = 4;
        expected.FittingMethod = 0;
        expected.CalExponent = 3;
        // memcmp compares the whole record, padding included, so any byte the save changed outside
        // the four choice fields fails here.
        EXPECT_EQ(std::memcmp(&saved[i], &expected, sizeof expected), 0) << "record " << i;
    }
    // The save also copies the choices into the model's auto-calibration globals.
    EXPECT_EQ(model::AutoCalWhatToCal, 1);
    EXPECT_EQ(model::AutoCalWhatToTarget, 4);
    EXPECT_EQ(model::AutoCalExponent, 3);
}

TEST_F(CalTargetGridTest, SavedCellsFollowTheirLimitsAndEmptyCellsGiveZero) {
    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    const std::string sixty(60, 'n');
    grid.setCell(1, 1, sixty);
    grid.setCell(2, 1, std::string(300, 'c'));
    // Value columns alternate from column 4: column 4+2k is cTarget[k] and 5+2k is cActual[k], so
    // column 7 is cActual[1] and column 10 is cTarget[3].
    grid.setCell(7, 1, "2.5");
    grid.setCell(1, 2, "Q\xc3\xa9"); // UTF-8 in the grid, Windows-1252 in the record
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    const auto saved = project::readCalTargetFile(aca);
    // The name is cut to 50 characters and the comment to 255 on save.
    EXPECT_EQ(saved[0].TargetName.str(), sixty.substr(0, 50));
    EXPECT_EQ(saved[0].TargetComment.str().size(), 255u);
    EXPECT_EQ(saved[0].TargetPweight, 0); // an empty weight cell
    EXPECT_EQ(saved[0].cActual[1], 2.5);
    // The two UTF-8 bytes of é become the single byte 0xE9 in the record.
    EXPECT_EQ(saved[1].TargetName.str(), "Q\xe9");
}

TEST_F(CalTargetGridTest, ABadCellChangesNeitherRecordsNorFile) {
    project::writeCalTargetFile(aca, std::vector<model::CalTarget>(23, named("A", 1, 1)));
    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    const std::string before = base::readWholeFile(aca);
    const auto records = model::CalTargets;
    // A valid edit comes first, so the checks below show that one bad cell stops the whole save,
    // the valid edit too.
    grid.setCell(1, 1, "changed");
    grid.setCell(10, 4, "7,2");
    EXPECT_FALSE(automation::SaveToAutCalFile(grid, aca, sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    // The message counts rows from 0, as column 0 does, so grid row 4 is reported as "Row 3";
    // column 10 is the column headed "pH".
    EXPECT_EQ(sink.entries()[0].text, "Row 3, column 10 (\"pH\"): \"7,2\" is no number. Nothing was saved.");
    EXPECT_EQ(base::readWholeFile(aca), before);
    // The global records are compared byte for byte too, so every cell must be checked before any
    // record is overwritten.
    EXPECT_EQ(std::memcmp(model::CalTargets.data(), records.data(), records.size() * sizeof(model::CalTarget)), 0);

    // A number beyond the range of a double is out of range, as every reader calls it.
    grid.setCell(10, 4, "1e400");
    EXPECT_FALSE(automation::SaveToAutCalFile(grid, aca, sink));
    EXPECT_EQ(sink.entries().back().text, "Row 3, column 10 (\"pH\"): \"1e400\" is out of range. Nothing was saved.");
    EXPECT_EQ(base::readWholeFile(aca), before);

    grid.setCell(10, 4, "7.2");
    grid.choices.exponentText = "two";
    // The exponent text is checked like a cell, with its own message and the same tail.
    EXPECT_FALSE(automation::SaveToAutCalFile(grid, aca, sink));
    EXPECT_EQ(sink.entries().back().text, "The exponent \"two\" is no number. Nothing was saved.");
    grid.choices.exponentText = "-1e999";
    EXPECT_FALSE(automation::SaveToAutCalFile(grid, aca, sink));
    EXPECT_EQ(sink.entries().back().text, "The exponent \"-1e999\" is out of range. Nothing was saved.");
    // Four refused saves in a row still leave the file's bytes unchanged.
    EXPECT_EQ(base::readWholeFile(aca), before);
}

TEST_F(CalTargetGridTest, UnreadableAndShortFilesAreHandledWhenShown) {
    CalTargetGrid grid;
    // An empty file counts as unreadable: 23 cleared records replace it.
    base::writeFileAtomic(aca, "");
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    auto records = project::readCalTargetFile(aca);
    ASSERT_EQ(records.size(), 23u);
    for (const auto& t : records) {
        EXPECT_TRUE(t.TargetName.empty());
        // Unlike the file made for a missing path, where only one double is nonzero, these cleared
        // records carry a weight of 1.0.
        EXPECT_EQ(t.TargetPweight, 1.0);
    }
    // A file of five records shows 23 rows, the rest empty records.
    project::writeCalTargetFile(aca, std::vector<model::CalTarget>(5, named("B", 2, 0)));
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    EXPECT_EQ(grid.rowCount(), 23u);
    EXPECT_EQ(grid.cell(1, 5), "B");
    // Row 6 is record 5, the first record added to pad the five read from the file.
    EXPECT_EQ(grid.cell(1, 6), "");
    EXPECT_TRUE(model::CalTargets[5].TargetName.empty());
    // Padding a short file shows no message.
    EXPECT_TRUE(sink.entries().empty());
}

TEST_F(CalTargetGridTest, ShowingAnotherProjectLeavesNoTargetOfTheLastOne) {
    project::writeCalTargetFile(aca, std::vector<model::CalTarget>(23, named("Old", 1, 1)));
    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    ASSERT_EQ(grid.cell(1, 23), "Old");

    // A project without a target file, and one whose records are unnamed.
    const std::string other = dir.file("other_AutoCalibration.aca");
    // A load of a path with no file leaves every name cell empty, not holding the last project's
    // names.
    ASSERT_TRUE(automation::loadCalTargets(grid, other, sink));
    for (std::size_t r = 1; r <= grid.rowCount(); ++r) EXPECT_EQ(grid.cell(1, r), "") << r;
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, other, sink));
    // Saving the grid then writes no old name into the new project's file.
    for (const auto& t : project::readCalTargetFile(other)) EXPECT_TRUE(t.TargetName.empty());

    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    const std::string third = dir.file("third_AutoCalibration.aca");
    // Twenty-three default-constructed records: named and included in no row.
    project::writeCalTargetFile(third, std::vector<model::CalTarget>(23));
    ASSERT_TRUE(automation::loadCalTargets(grid, third, sink));
    EXPECT_EQ(grid.cell(1, 1), "");
    // The include tick follows the new records, not the last grid, whose "Old" rows were all
    // ticked.
    EXPECT_FALSE(grid.row(0).include);
}

TEST_F(CalTargetGridTest, RowCommands) {
    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    // The new row is numbered 23 in column 0, and CalTargetCount and AutoCalSimulated grow to 24.
    ASSERT_TRUE(automation::addCalTargetRow(grid));
    EXPECT_EQ(grid.cell(0, 24), "23");
    EXPECT_EQ(model::CalTargetCount, 24);
    EXPECT_EQ(model::AutoCalSimulated.size(), 24u);
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    EXPECT_EQ(project::readCalTargetFile(aca).size(), 24u);

    // currentRow counts from 1 like cell(): 3 is cell row 3 and row(2).
    grid.currentRow = 3;
    automation::selectCalTargetPipe(grid, "");
    EXPECT_EQ(grid.row(2), CalTargetGrid().row(2)); // no pipe selected: nothing changes
    // Selecting a pipe names the current row, sets its weight to "1" and ticks include and
    // upstream.
    automation::selectCalTargetPipe(grid, "P12");
    EXPECT_EQ(grid.cell(1, 3), "P12");
    EXPECT_EQ(grid.cell(3, 3), "1");
    EXPECT_TRUE(grid.row(2).include);
    EXPECT_TRUE(grid.row(2).upstream);

    // Clear asks only when told to; Cancel keeps everything.
    grid.choices = {4, 2, 1, "3"};
    // The scripted answer is given to the next question; with Cancel, clearCalTargets returns
    // false and changes nothing.
    sink.script(base::kMbCancel);
    EXPECT_FALSE(automation::clearCalTargets(grid, aca, sink, true));
    EXPECT_EQ(sink.entries().back().text, automation::kClearQuestion);
    EXPECT_EQ(sink.entries().back().answer, base::kMbCancel);
    EXPECT_EQ(grid.cell(1, 3), "P12");
    // With false no question is asked, so the sink still holds only the earlier entry.
    ASSERT_TRUE(automation::clearCalTargets(grid, aca, sink, false));
    EXPECT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(grid.cell(1, 3), "");
    // The numbers in column 0 stay after clearing.
    EXPECT_EQ(grid.cell(0, 3), "2");
    EXPECT_FALSE(grid.row(2).include);
    EXPECT_TRUE(grid.row(2).upstream); // the pipe-end ticks stay
    // Clearing zeroes what to calibrate and what to target but keeps the fitting method and the
    // exponent text.
    EXPECT_EQ(grid.choices, (automation::CalChoices{0, 0, 1, "3"}));
    const auto cleared = project::readCalTargetFile(aca);
    ASSERT_EQ(cleared.size(), 24u);
    EXPECT_TRUE(cleared[2].TargetName.empty());
    // Cleared records are saved at once, with a weight of 1.0 like those that replace an empty
    // file.
    EXPECT_EQ(cleared[2].TargetPweight, 1.0);
}

// Fills rows 3 and 7 of a default grid; cell (c, r) of columns 3 to 15 holds r*100+c followed by
// ".5", so row 3 column 3 is "303.5". Only row 3 is included and only row 7 is ticked upstream.
CalTargetGrid gridNamedInRows3And7() {
    CalTargetGrid grid;
    grid.choices = {8, 5, 1, "2.5"};
    for (const std::size_t r : {3u, 7u}) {
        grid.setCell(1, r, "P" + std::to_string(r));
        grid.setCell(2, r, "note " + std::to_string(r));
        for (int c = 3; c < 16; ++c) grid.setCell(c, r, std::to_string(r * 100 + static_cast<std::size_t>(c)) + ".5");
    }
    grid.row(2).include = true;
    grid.row(6).upstream = true;
    return grid;
}

TEST_F(CalTargetGridTest, TheExportWritesSixLinesAndOneLinePerNamedRow) {
    // One line per named row, "Yes" or "No" from the include tick; the upstream tick of row 7 is
    // not written. Every line ends in CRLF, and the header and data lines end with a tab.
    const std::string text = automation::calTargetExportText(gridNamedInRows3And7());
    EXPECT_EQ(text, "Export of calibration data\r\n"
                    "What to calibrate\t8\r\n"
                    "What to target\t5\r\n"
                    "How to minimize\t1\r\n"
                    "Exponent of mean distance when minimizing square error\t2.5\r\n"
                    "\tPipe/node name\tComments\tWeight\tTot.Sulfi.\tSimulated\tDis.Sulfi.\tSimulated\tH2S gas\t"
                    "Simulated\tpH\tSimulated\tCor.depth\tMean sim.\tCor.depth\tMax sim.\t\r\n"
                    "Yes\tP3\tnote 3\t303.5\t304.5\t305.5\t306.5\t307.5\t308.5\t309.5\t310.5\t311.5\t312.5\t313.5\t"
                    "314.5\t315.5\t\r\n"
                    "No\tP7\tnote 7\t703.5\t704.5\t705.5\t706.5\t707.5\t708.5\t709.5\t710.5\t711.5\t712.5\t713.5\t"
                    "714.5\t715.5\t\r\n");
    // As the three cases show, an upper-case ".TXT" does not count, while a name already holding a
    // lower-case ".txt" is kept as it is.
    EXPECT_EQ(automation::calExportFileName("targets"), "targets.txt");
    EXPECT_EQ(automation::calExportFileName("targets.TXT"), "targets.TXT.txt");
    EXPECT_EQ(automation::calExportFileName("targets.txt.old"), "targets.txt.old");
}

TEST_F(CalTargetGridTest, AnExportImportedRestoresTheRowsPackedFromRowOne) {
    const CalTargetGrid source = gridNamedInRows3And7();
    const std::string file = dir.file("export.txt");
    ASSERT_TRUE(automation::exportCalTargets(source, file, sink));

    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    // Ticked before the import to show that the import leaves the upstream ticks alone.
    grid.row(1).upstream = true;
    ASSERT_TRUE(automation::importCalTargets(grid, file, aca, sink));
    EXPECT_EQ(grid.rowCount(), 23u);
    EXPECT_EQ(grid.choices, source.choices);
    for (int c = 1; c < 16; ++c) {
        // Rows 3 and 7 of the source come back as rows 1 and 2; the gaps between named rows are
        // not kept.
        EXPECT_EQ(grid.cell(c, 1), source.cell(c, 3)) << c;
        EXPECT_EQ(grid.cell(c, 2), source.cell(c, 7)) << c;
        EXPECT_EQ(grid.cell(c, 3), "") << c;
    }
    EXPECT_TRUE(grid.row(0).include);
    EXPECT_FALSE(grid.row(1).include);
    EXPECT_TRUE(grid.row(1).upstream); // the text carries no pipe end: the row keeps its tick
    EXPECT_TRUE(sink.entries().empty());

    // 18 data lines load into 18 rows and five empty ones.
    CalTargetGrid many;
    // A default grid with 18 named rows, all of them unticked.
    for (std::size_t r = 1; r <= 18; ++r) many.setCell(1, r, "N" + std::to_string(r));
    ASSERT_TRUE(automation::exportCalTargets(many, file, sink));
    ASSERT_TRUE(automation::importCalTargets(grid, file, aca, sink));
    // The row counts seen here (2 or 18 data lines give 23 rows, 30 give 35) match the larger of
    // 23 and the data lines plus five.
    EXPECT_EQ(grid.rowCount(), 23u);
    EXPECT_EQ(grid.cell(1, 18), "N18");
    EXPECT_EQ(grid.cell(1, 19), "");
    many.resize(30);
    for (std::size_t r = 19; r <= 30; ++r) many.setCell(1, r, "N" + std::to_string(r));
    ASSERT_TRUE(automation::exportCalTargets(many, file, sink));
    ASSERT_TRUE(automation::importCalTargets(grid, file, aca, sink));
    // The import also sets CalTargetCount to the new row count.
    EXPECT_EQ(grid.rowCount(), 35u);
    EXPECT_EQ(model::CalTargetCount, 35);
}

// A row whose name the code page of the records cannot hold ("КН1" and
// "ПН1" would both be saved as "??1") is disregarded with a line naming the
// file, the line and the name, in one warning; the other rows load, packed.
TEST_F(CalTargetGridTest, ARowWhoseNameTheCodePageCannotHoldIsDisregarded) {
    const std::string file = dir.file("list.txt");
    base::writeFileAtomic(file, "Name\tComment\n"
                                "yes\tКН1\ta\t1\n"
                                "yes\tP1\tb\t2\n"
                                "ПН1\tc\t3\n"
                                "Qé\td\t4\n");
    CalTargetGrid grid;
    // Disregarded lines do not make the import fail.
    ASSERT_TRUE(automation::importCalTargets(grid, file, aca, sink));
    EXPECT_EQ(grid.cell(1, 1), "P1");
    EXPECT_EQ(grid.cell(3, 1), "2");
    EXPECT_TRUE(grid.row(0).include);
    EXPECT_EQ(grid.cell(1, 2), "Qé"); // the code page holds it
    EXPECT_EQ(grid.cell(1, 3), "");
    // Both disregarded names go into one warning, joined by a newline.
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
    const std::string tail = " has characters that the code page Windows-1252 cannot hold; the line is disregarded, "
                             "so that no two names become one.";
    EXPECT_EQ(sink.entries()[0].text, "The name \"КН1\" in line 2 of the calibration target file \"list.txt\"" +
                                          tail + "\nThe name \"ПН1\" in line 4 of the calibration target file "
                                          "\"list.txt\"" + tail);
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    EXPECT_EQ(model::CalTargets[0].TargetName.str(), "P1");
    // "Qé" is stored as "Q" followed by the single byte 0xE9.
    EXPECT_EQ(model::CalTargets[1].TargetName.str(), "Q\xe9");
}

TEST_F(CalTargetGridTest, ATargetListFillsTheTargetColumns) {
    const std::string file = dir.file("list.txt");
    // A line may start with a flag word (TRUE, yes, no, False here), followed by name, comment,
    // weight and the target values; a first field that is not a flag is taken as the name. Lines
    // may end in LF, CRLF or nothing.
    base::writeFileAtomic(file, "Name\tComment\n"
                                "TRUE\tP1\tc\t2\t0.5\t0.4\t300\t7.2\t1\t2\n"
                                "P2\tno flag\n"
                                "no\tP3\n"
                                "yes\tP4\r\n"
                                "False\tP5");
    CalTargetGrid grid;
    grid.choices = {3, 2, 1, "2"};
    ASSERT_TRUE(automation::importCalTargets(grid, file, aca, sink));
    ASSERT_EQ(grid.rowCount(), 23u);
    const std::vector<std::pair<int, std::string>> cells{{1, "P1"},  {2, "c"},    {3, "2"},   {4, "0.5"}, {6, "0.4"},
                                                         {8, "300"}, {10, "7.2"}, {12, "1"},  {14, "2"},  {5, ""},
                                                         {7, ""},    {15, ""}};
    // Values after the weight fill only target columns 4, 6, 8, 10, 12 and 14; the simulated
    // columns 5, 7 and 15 stay empty.
    for (const auto& [column, text] : cells) EXPECT_EQ(grid.cell(column, 1), text) << column;
    EXPECT_TRUE(grid.row(0).include);
    EXPECT_EQ(grid.cell(1, 2), "P2");
    EXPECT_EQ(grid.cell(2, 2), "no flag");
    // A line without a flag, like "P2", is not included.
    EXPECT_FALSE(grid.row(1).include);
    EXPECT_FALSE(grid.row(2).include);
    EXPECT_TRUE(grid.row(3).include);
    EXPECT_EQ(grid.cell(1, 5), "P5");
    EXPECT_EQ(grid.cell(1, 6), "");
    EXPECT_EQ(grid.choices, (automation::CalChoices{0, 0, 1, "2"})); // a list carries no choices
    ASSERT_TRUE(automation::SaveToAutCalFile(grid, aca, sink));
    // The 7.2 from column 10 is saved as cTarget[3].
    EXPECT_EQ(project::readCalTargetFile(aca)[0].cTarget[3], 7.2);
}

// name becomes the test's suffix, text the file's contents, and message the part of the error
// between the path and the fixed tail.
struct BrokenFile {
    const char* name;
    std::string text;
    std::string message;
};

class BrokenTargetFile : public CalTargetGridTest, public ::testing::WithParamInterface<BrokenFile> {};

TEST_P(BrokenTargetFile, ChangesNeitherGridNorTargetFile) {
    project::writeCalTargetFile(aca, std::vector<model::CalTarget>(23, named("Kept", 1, 1)));
    CalTargetGrid grid;
    ASSERT_TRUE(automation::loadCalTargets(grid, aca, sink));
    // A copy kept so every row and the choices can be compared after the failed import.
    const CalTargetGrid before = grid;
    const std::string bytes = base::readWholeFile(aca);
    const std::string file = dir.file("broken.txt");
    base::writeFileAtomic(file, GetParam().text);
    EXPECT_FALSE(automation::importCalTargets(grid, file, aca, sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    // Every refusal has the form path, ": ", the case's message, then the same closing sentence.
    EXPECT_EQ(sink.entries()[0].text, file + ": " + GetParam().message + ". The calibration targets were not changed.");
    EXPECT_EQ(base::readWholeFile(aca), bytes);
    ASSERT_EQ(grid.rowCount(), before.rowCount());
    for (std::size_t i = 0; i < grid.rowCount(); ++i) EXPECT_EQ(grid.row(i), before.row(i));
    EXPECT_EQ(grid.choices, before.choices);
}

// The broken exports below begin with the title line that calTargetExportText writes.
const std::string kExportHead = "Export of calibration data\r\n";

INSTANTIATE_TEST_SUITE_P(
    Import, BrokenTargetFile,
    ::testing::Values(
        BrokenFile{"NoInteger", kExportHead + "What to calibrate\t1\r\nWhat to target\tx\r\nHow to minimize\t0\r\n",
                   "line 3, field 2: \"x\" is not a whole number"},
        BrokenFile{"NoField", kExportHead + "What to calibrate\r\n", "line 2, field 2: \"\" is not a whole number"},
        BrokenFile{"TooShort", kExportHead + "What to calibrate\t1\r\nWhat to target\t1\r\n",
                   "line 4, field 2: \"\" is not a whole number"},
        BrokenFile{"OutOfRange", kExportHead + "What to calibrate\t17\r\n",
                   "line 2, field 2: 17 is not one of the items 0 to 16"},
        BrokenFile{"TooManyLines", "Name\n" + std::string(65536, '\n'),
                   "holds 65536 data lines; the grid takes at most 65535"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CalTargetGridTest, ImportingAMissingFileShowsItsName) {
    CalTargetGrid grid;
    grid.setCell(1, 1, "kept");
    const std::string file = dir.file("nothere.txt");
    EXPECT_FALSE(automation::importCalTargets(grid, file, aca, sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    // The message holds the full path given, not only the file name.
    EXPECT_EQ(sink.entries()[0].text, "The file " + file + " does not exist");
    EXPECT_EQ(grid.cell(1, 1), "kept");
    // A failed import does not make the target file either.
    EXPECT_FALSE(base::fileExists(aca));
}

} // namespace

// With the network text file outside the project's folder, the project's own
// calibration files lie beside it, outside the folder: the missing target
// file is made when the dialog shows it, and an unreadable own
// dose-calibration file is written anew with the default rows. A file of any
// other name the record gives is left as it is.
TEST(CalibrationFilesBesideAnOutsideNetwork, TheOwnAreMadeAndRepairedAndNoOtherIs) {
    base::setDecimalSeparator('.');
    corvane::testing::TempDir projectDir, dataDir;
    auto& r = model::ProjectSetupRecord;
    // Not part of the fixture, so this test saves and later restores the project records it
    // changes.
    const auto savedRecord = r;
    const auto savedCurrent = model::CurrentProjectRecord;
    r = model::ProjectSetupRecordT{};
    model::CurrentProjectRecord.ProjectFile.assignUtf8(projectDir.file("p.cvp"));
    // The project file lies in projectDir and the network file in dataDir, so the project's own
    // calibration files are expected beside the network file.
    r.NetworkFileName.assignUtf8(dataDir.file("links.txt"));
    struct Case {
        std::string aca, adc;
        bool own;
    };
    // The own names are the project file's stem "p" with "_AutoCalibration.aca" and
    // "_AutoDoseCal.adc"; the other pair uses unrelated names.
    for (const Case& c : {Case{dataDir.file("p_AutoCalibration.aca"), dataDir.file("p_AutoDoseCal.adc"), true},
                          Case{dataDir.file("other.aca"), dataDir.file("other.adc"), false}}) {
        SCOPED_TRACE(c.aca);
        r.AutoCalFile.assignUtf8(c.aca);
        r.DoseCalFile.assignUtf8(c.adc);
        model::CalTargets.clear();
        model::CalTargetCount = 0;
        CalTargetGrid grid;
        base::RecordingMessageSink sink;
        ASSERT_TRUE(automation::loadCalTargets(grid, c.aca, sink));
        // Only the own missing file is made; a size of -1 means the other file still does not
        // exist, and that case leaves a message in the sink.
        EXPECT_EQ(base::fileSize(c.aca), c.own ? static_cast<std::int64_t>(23 * sizeof(model::CalTarget)) : -1);
        EXPECT_EQ(sink.entries().empty(), c.own) << (sink.entries().empty() ? "" : sink.entries()[0].text);

        // The 16 bytes of this text are not a valid dose-calibration file.
        base::writeFileAtomic(c.adc, "not fifteen rows");
        project::DoseCalRows[0].ScaleBy = 7;
        base::RecordingMessageSink doseSink;
        EXPECT_TRUE(automation::loadProjectDoseCalFile(doseSink));
        EXPECT_EQ(project::DoseCalRows[0].ScaleBy, 1.0) << "the rows are set to their defaults";
        // The own file is rewritten at 3120 bytes, while the other keeps its 16; in both cases the
        // rows in memory return to their defaults and one message names the file.
        EXPECT_EQ(base::fileSize(c.adc), c.own ? 3120 : 16);
        ASSERT_EQ(doseSink.entries().size(), 1u);
        EXPECT_NE(doseSink.entries()[0].text.find(c.adc), std::string::npos) << doseSink.entries()[0].text;
    }
    model::CalTargets.clear();
    model::CalTargetCount = 0;
    // Restores the dose rows and project records so later tests do not see this project.
    project::ResetDoseCalRows();
    r = savedRecord;
    model::CurrentProjectRecord = savedCurrent;
}
