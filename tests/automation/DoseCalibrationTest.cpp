// The dosing calibration dialog's rows without the window: showing and
// saving (amount fallbacks, base in mM, excluded rows, all or nothing on a
// bad cell), the project's file and chosen datasets, the text export, the
// transfer into the dosing plan, and Auto-calibrate on the fixture project.
#include <gtest/gtest.h>

#include "DosingProjectSupport.h"
#include "automation/DoseCalibration.h"
#include "automation/DosingSetup.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"

using namespace corvane;
using automation::DoseCalForm;
using project::DoseCalRows;

namespace {

// Fixture over the global DoseCalRows: it resets them and shows them on a fresh form with '.' as
// the decimal separator, so each test starts from the default rows whatever an earlier test left
// behind.
class DoseCalRowsOnForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset must come before the show, or the form would show the rows a previous test
        // wrote into the globals.
        project::ResetDoseCalRows();
        automation::showDoseCalRows(form, '.');
    }
    // Resetting again keeps this suite's rows out of tests in other suites that share the same
    // globals.
    void TearDown() override { project::ResetDoseCalRows(); }

    // Fills grid row r + 1 as the user would.
    void fill(std::size_t r, const std::string& injection, const std::string& amount, int chemical, int unit = 0) {
        // Row 0 of cells is the header (cells[0][9] holds "Scaled"), so model row r lives in
        // cells[r + 1], while include, chemical and unit are indexed by r itself.
        auto& cells = form.cells[r + 1];
        cells[0] = injection;
        cells[1] = amount;
        // The target is "T" plus the injection name, so each row's target differs and can be
        // checked, e.g. P4 gives TP4.
        cells[2] = "T" + injection;
        // Columns 3 and 7 become MaxSulfideTarget 0.1 and MaxChemTarget 1.0 once the form is
        // taken, as the amounts test checks on row 3.
        cells[3] = "0.1";
        cells[5] = "0.0";
        cells[7] = "1.0";
        // Only included rows get the amount fallback, so fill always includes its row.
        form.include[r] = true;
        form.chemical[r] = chemical;
        form.unit[r] = unit;
    }

    corvane::testing::TempDir dir;
    DoseCalForm form;
    base::RecordingMessageSink sink;
};

TEST_F(DoseCalRowsOnForm, TheDefaultRowsShowEmptyAndWriteTheDefaultFile) {
    // Every default row shows as excluded, targeted downstream, chemical 0, with an empty amount
    // cell.
    for (std::size_t r = 0; r < project::kDoseCalRowCount; ++r) {
        EXPECT_FALSE(form.include[r]);
        EXPECT_TRUE(form.downstream[r]);
        EXPECT_EQ(form.chemical[r], 0);
        EXPECT_EQ(form.cells[r + 1][1], "");
    }
    EXPECT_EQ(form.cells[0][9], "Scaled");
    // The defaults written are the reviewed golden file: per row the
    // unresolved pipes (-1), StepFactor 0.25, 0.05 mg/L of sulfide, a chemical
    // range of 0 to 1, 0.1 of sulfide found, ScaleBy 1, all else 0.
    project::writeDoseCalFile(dir.file("defaults.adc"), DoseCalRows);
    // This is a byte-for-byte comparison with the fixture file, so any change to the defaults or
    // the file layout must also change that file.
    EXPECT_EQ(base::readWholeFile(dir.file("defaults.adc")),
              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/dosing/defaults.adc"));
    // Saving the untouched form keeps the defaults of every field the grid
    // does not show; its empty limit cells are 0.
    ASSERT_TRUE(automation::SaveDoseCalibrateData(form, dir.file("a.adc"), sink, '.'));
    // A save writes the same fixed size that the project file is rewritten to after an unreadable
    // read (see AnUnreadableProjectFileIsReportedResetAndRewritten).
    EXPECT_EQ(base::fileSize(dir.file("a.adc")), 3120);
    // Row 14 is one the form never filled: the fields the grid does not show keep their defaults,
    // and its empty limit cell is saved as 0.
    EXPECT_EQ(DoseCalRows[14].StepFactor, 0.25);
    EXPECT_EQ(DoseCalRows[14].ScaleBy, 1);
    EXPECT_EQ(DoseCalRows[14].MaxChemTarget, 0);
    EXPECT_TRUE(sink.entries().empty());
}

TEST_F(DoseCalRowsOnForm, AmountsOfIncludedRowsFallBackToOne) {
    // An empty cell, a non-number and 0 all fall back to 1 and the cell is rewritten to "1", but
    // only the non-number raises a message.
    fill(0, "P1", "", 0);
    fill(1, "P2", "abc", 2);
    fill(2, "P3", "0", 1);
    fill(3, "P4", "2.5", 3);
    ASSERT_TRUE(automation::takeDoseCalForm(form, sink, '.'));
    EXPECT_EQ(DoseCalRows[0].InjectAmount, 1);
    EXPECT_EQ(form.cells[1][1], "1");
    EXPECT_EQ(DoseCalRows[1].InjectAmount, 1);
    EXPECT_EQ(form.cells[2][1], "1");
    EXPECT_EQ(DoseCalRows[2].InjectAmount, 1);
    EXPECT_EQ(DoseCalRows[3].InjectAmount, 2.5);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "abc is not a real number");
    // The other cells are taken too; form.downstream stays true from the defaults, so
    // TargetAtUpstream is false.
    EXPECT_EQ(DoseCalRows[3].InjectionPipeName.utf8(), "P4");
    EXPECT_EQ(DoseCalRows[3].TargetPipeName.utf8(), "TP4");
    EXPECT_EQ(DoseCalRows[3].MaxSulfideTarget, 0.1);
    EXPECT_EQ(DoseCalRows[3].MaxChemTarget, 1.0);
    EXPECT_FALSE(DoseCalRows[3].TargetAtUpstream);
}

TEST_F(DoseCalRowsOnForm, BaseIsHeldInMolesPerLitreAndAnExcludedRowKeepsItsAmount) {
    // Chemical 7 with unit 1 is base in mM: an entered 5 is held as 0.005 and shown back as 5 with
    // five decimals.
    fill(0, "P1", "5", 7, 1);
    fill(1, "P2", "5", 7, 1);
    form.scaleText = "2";
    ASSERT_TRUE(automation::takeDoseCalForm(form, sink, '.'));
    EXPECT_DOUBLE_EQ(DoseCalRows[0].InjectAmount, 0.005);
    automation::showDoseCalRows(form, '.');
    EXPECT_EQ(form.cells[1][1], "5.00000");
    EXPECT_EQ(form.scaleText, "2");
    // Excluded: the amount stays whatever the cell, over three saves.
    form.include[1] = false;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(automation::takeDoseCalForm(form, sink, '.'));
        automation::showDoseCalRows(form, '.');
    }
    EXPECT_DOUBLE_EQ(DoseCalRows[1].InjectAmount, 0.005);
    EXPECT_EQ(form.cells[2][1], "5.00000");
    EXPECT_EQ(DoseCalRows[1].ScaleBy, 2);
}

// The checks run before anything is taken. A bad limit cell or scale text leaves the amount
// fallback unrun, the file as it was and the global rows identical byte for byte.
TEST_F(DoseCalRowsOnForm, ABadLimitOrScaleStopsTheSaveWithNothingChanged) {
    fill(0, "P1", "3", 0);
    ASSERT_TRUE(automation::SaveDoseCalibrateData(form, dir.file("p.adc"), sink, '.'));
    const std::string saved = base::readWholeFile(dir.file("p.adc"));
    const auto rows = DoseCalRows;

    fill(1, "P2", "", 0);
    // The message counts rows and columns as the cells do: grid row 2 is model row 1.
    form.cells[2][5] = "x1";
    EXPECT_FALSE(automation::SaveDoseCalibrateData(form, dir.file("p.adc"), sink, '.'));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("Row 2, column 5"), std::string::npos);
    EXPECT_EQ(form.cells[2][1], ""); // the amount fallback did not run either
    form.cells[2][5] = "0";
    // With the limit cell fixed, the bad scale text alone must stop the save.
    form.scaleText = "two";
    EXPECT_FALSE(automation::SaveDoseCalibrateData(form, dir.file("p.adc"), sink, '.'));
    EXPECT_NE(sink.entries()[1].text.find("Scale result by"), std::string::npos);
    EXPECT_EQ(base::readWholeFile(dir.file("p.adc")), saved);
    // rows is the copy taken after the one good save, so memcmp proves that neither failed save
    // touched any field.
    EXPECT_EQ(std::memcmp(rows.data(), DoseCalRows.data(), sizeof(rows)), 0);
}

TEST_F(DoseCalRowsOnForm, AnIncludedRowWithoutChemicalOrUnitIsExcludedByName) {
    // A chemical of -1 or a unit of -1 on an included row drops the include flag (in the rows and
    // on the form) with one "Row N " message per row. The take still succeeds, and ChemicalNo
    // keeps -1.
    fill(0, "P1", "3", -1);
    fill(1, "P2", "3", 2, -1);
    fill(2, "P3", "3", 2, 1);
    ASSERT_TRUE(automation::takeDoseCalForm(form, sink, '.'));
    EXPECT_FALSE(DoseCalRows[0].DoseInclude);
    EXPECT_FALSE(DoseCalRows[1].DoseInclude);
    EXPECT_TRUE(DoseCalRows[2].DoseInclude);
    EXPECT_FALSE(form.include[0]);
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].text.rfind("Row 1 ", 0), 0u);
    EXPECT_EQ(sink.entries()[1].text.rfind("Row 2 ", 0), 0u);
    EXPECT_EQ(DoseCalRows[0].ChemicalNo, -1);
}

TEST_F(DoseCalRowsOnForm, AChosenDatasetIsReadButNeverWritten) {
    fill(0, "P1", "3", 0);
    ASSERT_TRUE(automation::takeDoseCalForm(form, sink, '.'));
    const auto rows = DoseCalRows;
    // A file of 3000 zero bytes and a missing file both fail with one message each and leave the
    // rows alone. Unlike the project file, a chosen dataset is never rewritten, so its size stays
    // 3000.
    base::writeFileAtomic(dir.file("bad.adc"), std::string(3000, '\0'));
    EXPECT_FALSE(automation::loadDoseCalDataset(dir.file("bad.adc"), sink));
    EXPECT_EQ(base::fileSize(dir.file("bad.adc")), 3000);
    EXPECT_FALSE(automation::loadDoseCalDataset(dir.file("none.adc"), sink));
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_NE(sink.entries()[0].text.find("bad.adc"), std::string::npos);
    EXPECT_EQ(std::memcmp(rows.data(), DoseCalRows.data(), sizeof(rows)), 0);

    project::writeDoseCalFile(dir.file("good.adc"), DoseCalRows);
    project::ResetDoseCalRows();
    ASSERT_TRUE(automation::loadDoseCalDataset(dir.file("good.adc"), sink));
    EXPECT_EQ(DoseCalRows[0].InjectionPipeName.utf8(), "P1");
    // The dataset name replaces an existing extension with .adc or adds .adc when there is none.
    EXPECT_EQ(automation::doseCalDatasetName(dir.file("x.txt")), dir.file("x.adc"));
    EXPECT_EQ(automation::doseCalDatasetName(dir.file("x")), dir.file("x.adc"));
}

// One value and the text exportNumberText must give for it.
struct ExportNumberCase {
    double value;
    const char* text;
};

TEST(DoseCalExportNumbers, AreGeneralWithThreeExponentDigitsBelowOneHundredThousandth) {
    // Up to 15 significant digits, plain down to 0.00001, and below that an exponent with three
    // digits; the separator argument replaces the '.'.
    const ExportNumberCase cases[] = {
        {0.25, "0.25"}, {1e-6, "1E-006"}, {0, "0"},       {0.00001, "0.00001"},
        {2.5e-7, "2.5E-007"}, {1234.5, "1234.5"}, {-0.5, "-0.5"}, {0.1234567890123456, "0.123456789012346"},
    };
    for (const auto& c : cases) EXPECT_EQ(automation::exportNumberText(c.value, '.'), c.text) << c.text;
    EXPECT_EQ(automation::exportNumberText(0.25, ','), "0,25");
}

// ---- On the fixture project ------------------------------------------------------------

class DoseCalOnProject : public corvane::testing::DosingProject {
protected:
    void SetUp() override {
        DosingProject::SetUp();
        // Reset after the project conversion, so the rows begin at their defaults on the converted
        // project.
        project::ResetDoseCalRows();
    }
    // Writes an included row straight into the global rows, bypassing the form, with limits fixed
    // at 0.1 sulfide and 5 chemical.
    void row(std::size_t r, const char* injection, const char* target, std::int32_t chemical, std::int32_t unit,
             double amount) {
        project::DoseCalRow& x = DoseCalRows[r];
        x.DoseInclude = true;
        x.InjectionPipeName = injection;
        x.TargetPipeName = target;
        x.ChemicalNo = chemical;
        x.AmountUnitNo = unit;
        x.InjectAmount = amount;
        x.MaxSulfideTarget = 0.1;
        x.MaxChemTarget = 5;
    }
};

TEST_F(DoseCalOnProject, TheExportHasOneLinePerIncludedRow) {
    // Rows 0-2 are included; row 3 keeps its default exclusion and row 4 is excluded by hand, so
    // neither should appear in the export.
    row(0, "P1", "P2", 0, 0, 1e-6);
    row(1, "p2", "P4", 2, 1, 0.25);
    row(2, "P3", "P4", 7, 1, 0.005);
    DoseCalRows[1].TargetAtUpstream = true;
    row(4, "P5", "P6", 1, 0, 1);
    DoseCalRows[4].DoseInclude = false;
    for (auto& r : DoseCalRows) r.ScaleBy = 2;
    const std::string text = automation::doseCalExportText("2", '.');
    std::vector<std::string> lines;
    // Only text that ends in CRLF becomes a line, so four lines also shows that the header and
    // every row end with CRLF.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 4u);
    // The header's last tab field carries the scale text as passed in; each row prints its name as
    // given ("p2" stays lowercase), the stored amount (base as 0.005) and its unit word.
    EXPECT_EQ(lines[0].substr(lines[0].rfind('\t') + 1), "Scaled by 2");
    EXPECT_EQ(lines[1], "P1\tP2\tFe2\t1E-006\tg/s\t0\t0\t0.1\tDownstream node\t0.00000");
    EXPECT_EQ(lines[2], "p2\tP4\tNO3\t0.25\tg/m3\t0\t0\t0.1\tUpstream node\t0.50000");
    EXPECT_EQ(lines[3], "P3\tP4\tBase\t0.005\tmole/m3\t0\t0\t0.1\tDownstream node\t10.00000");
}

TEST_F(DoseCalOnProject, TransferSetsSeriesAndMeansAndKeepsTheOtherChemicals) {
    // convert(true) gives the 24 diurnal steps, which is why every series below has 24 values.
    convert(true);
    model::DosingType existing;
    existing.n = pipe("P3");
    for (int c = 0; c < automation::kDosingChemicalCount; ++c) automation::dosingSeries(existing, c).assign(24, 0.0);
    existing.O2.assign(24, 0.75);
    existing.O2Mean = 0.75;
    model::DosingPoints = {existing, existing};
    model::DosingPoints[1].O2.assign(24, 9.0);
    // "p3" and "P3" name the same pipe in different case; both doses land on the first of the two
    // P3 points. P99 is reported once, yet the transfer still returns true.
    row(0, "p3", "P4", 0, 1, 1.5);
    row(1, "P3", "P4", 2, 1, 2.5);
    row(2, "P99", "P4", 3, 0, 1);
    ASSERT_TRUE(automation::TransferDoseCalRows(host));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "The pipe P99 is not in the network");
    ASSERT_EQ(model::DosingPoints.size(), 2u);
    const model::DosingType& p = model::DosingPoints[0];
    EXPECT_TRUE(p.FlowProp);
    EXPECT_EQ(p.Fe2, std::vector<double>(24, 1.5));
    EXPECT_EQ(p.Fe2Mean, 1.5);
    EXPECT_EQ(p.NO3, std::vector<double>(24, 2.5));
    EXPECT_EQ(p.NO3Mean, 2.5);
    // O2 was not in any row, so the first point keeps its 0.75, and the second point is not
    // touched at all.
    EXPECT_EQ(p.O2, std::vector<double>(24, 0.75));
    EXPECT_EQ(model::DosingPoints[1].O2[0], 9.0);
    EXPECT_EQ(map::SelectedPipe, static_cast<std::int32_t>(pipe("P3")));
    EXPECT_TRUE(model::PipeResults[pipe("P3")].DosingUpstream);

    // The next run loads what the transfer wrote.
    model::DosingPoints.clear();
    // Reloading from the plan file gives the transferred NO3 back, so the transfer also wrote the
    // file.
    ASSERT_TRUE(project::LoadConvertedDosing(host));
    ASSERT_FALSE(model::DosingPoints.empty());
    EXPECT_EQ(model::DosingPoints[0].NO3[23], 2.5);
}

TEST_F(DoseCalOnProject, TransferWithoutANetworkIsRefused) {
    // Without a loaded network the transfer is refused with one message and no dosing point is
    // created.
    model::NetworkLoaded = false;
    row(0, "P3", "P4", 0, 1, 1.5);
    EXPECT_FALSE(automation::TransferDoseCalRows(host));
    ASSERT_EQ(host.messages().size(), 1u);
    EXPECT_EQ(host.messages()[0].text, "The model must have been run before the dosings from the autocalibration can "
                                       "be transfered to the model");
    EXPECT_TRUE(model::DosingPoints.empty());
}

TEST_F(DoseCalOnProject, AnUnreadableProjectFileIsReportedResetAndRewritten) {
    const std::string path = automation::projectDoseCalFile();
    ASSERT_FALSE(path.empty());
    // A five-byte project file cannot be read: loading still returns true, reports one message,
    // resets the rows (undoing row 0's include) and rewrites the file at full size.
    base::writeFileAtomic(path, "short");
    row(0, "P3", "P4", 0, 1, 1.5);
    EXPECT_TRUE(automation::loadProjectDoseCalFile(ui.sink));
    EXPECT_EQ(ui.sink.entries().size(), 1u);
    EXPECT_FALSE(DoseCalRows[0].DoseInclude);
    EXPECT_EQ(base::fileSize(path), 3120);
}

TEST_F(DoseCalOnProject, AutoCalibrateSeedsOnePointAndShowsTheRunsInTheGrid) {
    convert(true);
    project::ResetDoseCalRows();
    DoseCalForm form;
    automation::showDoseCalRows(form, '.');
    // Two included rows on P1, Fe2 0.5 and NO3 2 g/m3, both targeting P2; options.maxRuns caps the
    // calibration at three runs.
    for (std::size_t r = 0; r < 2; ++r) {
        auto& cells = form.cells[r + 1];
        cells[0] = "P1";
        cells[1] = r == 0 ? "0.5" : "2";
        cells[2] = "P2";
        cells[3] = "0.1";
        cells[5] = "0.0";
        cells[7] = "5.0";
        form.include[r] = true;
        form.chemical[r] = r == 0 ? 0 : 2;
        form.unit[r] = 1;
    }
    automation::DoseCalFormView view(form);
    engine::AutoDoseOptions options;
    options.maxRuns = 3;
    const auto result = automation::runDoseCalibration(run, host, form, view, '.', options);
    ASSERT_EQ(result.start, automation::DoseCalStart::Ran);
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    const model::DosingType& p = model::DosingPoints[0];
    EXPECT_EQ(p.n, pipe("P1"));
    ASSERT_EQ(p.Fe2.size(), 24u);
    ASSERT_EQ(p.NO3.size(), 24u);
    // Steps 1..23 keep the seeded doses; step 0 is the one the runs change.
    EXPECT_EQ(p.Fe2[23], 0.5);
    EXPECT_EQ(p.NO3[23], 2);
    for (std::size_t r = 0; r < 2; ++r) {
        // After the runs the grid shows the rows' amounts and actual sulfide and chemical, each
        // formatted by formatF(value, 12, 5, '.'); column 8 repeats column 6.
        EXPECT_EQ(form.cells[r + 1][1], base::formatF(DoseCalRows[r].InjectAmount, 12, 5, '.'));
        EXPECT_EQ(form.cells[r + 1][4], base::formatF(DoseCalRows[r].SulfideActual, 12, 5, '.'));
        EXPECT_EQ(form.cells[r + 1][6], base::formatF(DoseCalRows[r].ChemActual, 12, 5, '.'));
        EXPECT_EQ(form.cells[r + 1][8], form.cells[r + 1][6]);
    }
    // The project's file holds the rows as they stood before the runs.
    const auto saved = project::readDoseCalFile(automation::projectDoseCalFile());
    EXPECT_EQ(saved[0].InjectAmount, 0.5);
    EXPECT_EQ(saved[1].InjectAmount, 2);
}

} // namespace
