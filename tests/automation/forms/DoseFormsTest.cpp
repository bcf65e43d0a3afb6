// The dose dialog and the dosing calibration dialog offscreen on the fixture
// project, driven through their named controls: a dose reaches both lists,
// a click on a line shows its unit and value, base renames the unit buttons,
// "Clear all dosing" empties both lists; the calibration dialog shows the
// project's rows after a restart, its Auto-calibrate fills the grid with the
// values of cvtool's autodose, Transfer makes them the plan of the next run,
// and "Save dataset" writes a ".adc" in place of the chosen extension.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "automation/DoseCalibration.h"
#include "automation/forms/DoseCalibrateForm.h"
#include "automation/forms/DoseForm.h"
#include "project/ProjectFiles.h"
#include "base/Paths.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "ui/main/MainFormFixture.h"

namespace corvane::ui {
namespace {

class DoseWindows : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->setFileChooser(&chooser);
        convertedProject();
        for (auto& e : model::ParSetRecord.Entries) e.Distribution = "Fixed";
        project::writeParameterFile();
        clearAllDosing = [this] { builder->ClearDosingBitBtnClick(); };
    }
    void TearDown() override {
        project::ResetDoseCalRows();
        MainFormWithBuilder::TearDown();
    }
    static std::uint32_t pipe(std::string_view name) {
        for (std::uint32_t k = 0; k < model::PipeLayout.size(); ++k)
            if (model::PipeLayout[k].PipeName.view() == name) return k;
        ADD_FAILURE() << "no pipe " << name;
        return 0;
    }
    static std::vector<std::string> texts(const QListWidget* list) {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    static std::string cell(const TCV_DoseCalibrateForm& d, int row, int column) {
        const QTableWidgetItem* item = d.StringGrid1->item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
    static void setCell(TCV_DoseCalibrateForm& d, int row, int column, const char* text) {
        if (!d.StringGrid1->item(row, column)) d.StringGrid1->setItem(row, column, new QTableWidgetItem);
        d.StringGrid1->item(row, column)->setText(QString::fromLatin1(text));
    }
    std::function<void()> clearAllDosing;
};

TEST_F(DoseWindows, TheDoseDialogSetsADoseShowsItAndClearsAll) {
    TCV_DoseForm dose(sink, [this] { form->FillDosingOverview(); }, clearAllDosing, form.get());
    form->setDosingWindows([&] { dose.showModal(); }, [] {});
    map::SelectedPipe = model::PipeLayout[pipe("P3")].PipeID;
    bool shown = false;
    dose.whenShown = [&](TCV_DoseForm& d) {
        shown = true;
        EXPECT_EQ(d.PipeForDosingLabel->text(), QStringLiteral("P3"));
        d.ChemicalRadioButtons[2]->click();
        d.m3RadioButton->setChecked(true);
        d.DosingChemEdit->setText(QStringLiteral("2"));
        d.DoseBitBt->click();
        EXPECT_EQ(texts(d.ListBox1), std::vector<std::string>{"P3 receives 2 g/m3 of NO3-N"});
        EXPECT_EQ(texts(form->DosePipeListBox), std::vector<std::string>{"P3 receives 2.00000 g/m3 of NO3-N"});
        EXPECT_EQ(form->DosedPipeIndexes, std::vector<std::uint32_t>{pipe("P3")});

        // Base renames the unit buttons and finds no line.
        d.ChemicalRadioButtons[7]->click();
        EXPECT_EQ(d.sRadioButton->text(), QStringLiteral("mole/s"));
        EXPECT_EQ(d.m3RadioButton->text(), QStringLiteral("mole/m3 (mM)"));
        EXPECT_EQ(d.DosingChemEdit->text(), QString());
        // A click on the nitrate line chooses its chemical and unit.
        d.sRadioButton->setChecked(true);
        d.ListBox1->setCurrentRow(0);
        d.ListBox1Click();
        EXPECT_TRUE(d.ChemicalRadioButtons[2]->isChecked());
        EXPECT_TRUE(d.m3RadioButton->isChecked());
        EXPECT_EQ(d.sRadioButton->text(), QStringLiteral("g/s"));
        EXPECT_EQ(d.DosingChemEdit->text(), QStringLiteral("2.000"));
        // Magnesium hydroxide runs the same handler.
        d.ChemicalRadioButtons[6]->click();
        EXPECT_EQ(d.DosingChemEdit->text(), QString());
        EXPECT_EQ(d.ListBox1->currentRow(), -1);

        d.ClearDosingBitBtn->click();
        EXPECT_TRUE(texts(d.ListBox1).empty());
        EXPECT_TRUE(texts(form->DosePipeListBox).empty());
        EXPECT_TRUE(model::ProjectSetupRecord.DosingPlanFile.empty());
        d.BitBtn1->click();
    };
    ASSERT_TRUE(form->DoseBitBtn->isEnabled());
    form->DoseBitBtn->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;

    // Without a network the button shows nothing.
    shown = false;
    model::NetworkLoaded = false;
    form->DoseBitBtn->click();
    EXPECT_FALSE(shown);
}

// On a 1366 × 768 screen and on the test's own, the "Include" and
// "Downstream" ticks of each row stand beside that row's two combo boxes.
TEST_F(DoseWindows, TheTicksOfARowStandBesideItsComboBoxes) {
    TCV_DoseCalibrateForm d(*form, clearAllDosing);
    d.show();
    for (int round = 0; round < 3; ++round) QApplication::processEvents();
    ASSERT_EQ(d.CheckListBox1->count(), static_cast<int>(project::kDoseCalRowCount));
    const auto middleOf = [&d](QWidget* w, const QRect& r) { return w->mapTo(&d, r.center()).y(); };
    for (int row = 0; row < d.CheckListBox1->count(); ++row) {
        SCOPED_TRACE(row);
        QComboBox* chemical = d.ComboBoxes[static_cast<std::size_t>(2 * row)];
        QComboBox* unit = d.ComboBoxes[static_cast<std::size_t>(2 * row + 1)];
        const int comboMiddle = middleOf(chemical, chemical->rect());
        EXPECT_EQ(middleOf(unit, unit->rect()), comboMiddle);
        for (QListWidget* list : {d.CheckListBox1, d.CheckListBox2}) {
            const QRect item = list->visualItemRect(list->item(row));
            ASSERT_FALSE(item.isEmpty()) << list->objectName().toStdString();
            EXPECT_TRUE(list->viewport()->rect().contains(item)) << list->objectName().toStdString() << " row hidden";
            EXPECT_NEAR(middleOf(list->viewport(), item), comboMiddle, 3) << list->objectName().toStdString();
        }
    }
}

TEST_F(DoseWindows, TheCalibrationDialogShowsTheProjectsRowsAfterARestart) {
    std::array<project::DoseCalRow, project::kDoseCalRowCount> rows;
    rows.fill(project::defaultDoseCalRow());
    rows[2].DoseInclude = true;
    rows[2].InjectionPipeName = "P1";
    rows[2].TargetPipeName = "P2";
    rows[2].ChemicalNo = 7;
    rows[2].AmountUnitNo = 1;
    rows[2].InjectAmount = 0.005;
    rows[2].TargetAtUpstream = true;
    project::writeDoseCalFile(automation::projectDoseCalFile(), rows);
    project::DoseCalRows = {}; // a restart: every byte 0

    TCV_DoseCalibrateForm d(*form, clearAllDosing);
    d.show();
    EXPECT_EQ(cell(d, 3, 0), "P1");
    EXPECT_EQ(cell(d, 3, 1), "5.00000");
    EXPECT_EQ(cell(d, 3, 2), "P2");
    EXPECT_EQ(cell(d, 3, 3), "0.05000");
    EXPECT_EQ(d.CheckListBox1->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(d.CheckListBox2->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(d.ComboBoxes[4]->currentText(), QStringLiteral("Strong base (as OH-)"));
    EXPECT_EQ(d.ComboBoxes[5]->currentText(), QStringLiteral("mol/m3"));
    EXPECT_EQ(cell(d, 1, 0), "");
    EXPECT_EQ(d.CheckListBox2->item(0)->checkState(), Qt::Checked);
    // Another chemical renames the unit combo and keeps its choice.
    d.ComboBoxes[4]->setCurrentIndex(2);
    EXPECT_EQ(d.ComboBoxes[5]->currentText(), QStringLiteral("mg/L"));

    // "Save dataset" of x.txt writes x.adc; an existing file is overwritten only after OK.
    chooser.answers.push_back(dir.file("x.txt"));
    d.SaveDatasetBitBtn->click();
    EXPECT_EQ(base::fileSize(dir.file("x.adc")), 3120);
    EXPECT_EQ(project::readDoseCalFile(dir.file("x.adc"))[2].ChemicalNo, 2);
    const std::string saved = base::readWholeFile(dir.file("x.adc"));
    setCell(d, 3, 1, "7");
    chooser.answers.push_back(dir.file("x.adc"));
    sink.script(base::kMbCancel);
    d.SaveDatasetBitBtn->click();
    EXPECT_EQ(base::readWholeFile(dir.file("x.adc")), saved);
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_EQ(sink.entries().back().text, "Are you sure you want to overwrite the existing data file?");

    // "Load latest data" returns to the project's file.
    d.LoadLatestDataButton->click();
    EXPECT_EQ(cell(d, 3, 1), "5.00000");
    d.close();
}

TEST_F(DoseWindows, AutoCalibrateFillsTheGridAsCvtoolAndTransferDosesTheNextRun) {
    TCV_DoseCalibrateForm d(*form, clearAllDosing);
    d.maxRuns = 3;
    d.show();
    for (int r = 1; r <= 2; ++r) {
        setCell(d, r, 0, "P1");
        setCell(d, r, 1, r == 1 ? "0.5" : "2");
        setCell(d, r, 2, "P2");
        setCell(d, r, 3, "0.1");
        setCell(d, r, 5, "0");
        setCell(d, r, 7, "5");
        d.CheckListBox1->item(r - 1)->setCheckState(Qt::Checked);
        d.ComboBoxes[static_cast<std::size_t>(2 * (r - 1))]->setCurrentIndex(r == 1 ? 0 : 2);
        d.ComboBoxes[static_cast<std::size_t>(2 * (r - 1) + 1)]->setCurrentIndex(1);
    }
    d.AutoCalBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    ASSERT_EQ(model::DosingPoints.size(), 1u);
    EXPECT_EQ(model::DosingPoints[0].Fe2.size(), model::ProjectSetupRecord.nSteps);
    EXPECT_EQ(model::DosingPoints[0].NO3.back(), 2);

    // cvtool's autodose on the rows the dialog saved gives the same values. It
    // runs on a copy of the project: its runs rewrite the project's files, and
    // the window writes nothing over a project another program changed.
    corvane::testing::TempDir copy;
    std::filesystem::copy(dir.path(), copy.path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    const corvane::testing::ToolRun r = corvane::testing::runCvtool(
        {"autodose", copy.file(base::fileNameOfPath(project::currentProjectFile())), "--max-runs", "3"});
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.err;
    for (int row = 1; row <= 2; ++row) {
        const std::string key = "\n" + std::to_string(row - 1) + "\tP1\tP2\t";
        const auto at = r.out.find(key);
        ASSERT_NE(at, std::string::npos) << r.out;
        std::istringstream in(r.out.substr(at + 1));
        std::string index, injection, target;
        double dose = 0, sulfide = 0, chemical = 0;
        in >> index >> injection >> target >> dose >> sulfide >> chemical;
        EXPECT_EQ(cell(d, row, 1), base::formatF(dose, 12, 5, '.'));
        EXPECT_EQ(cell(d, row, 4), base::formatF(sulfide, 12, 5, '.'));
        EXPECT_EQ(cell(d, row, 6), base::formatF(chemical, 12, 5, '.'));
        EXPECT_EQ(cell(d, row, 8), base::formatF(chemical, 12, 5, '.'));
        EXPECT_EQ(cell(d, row, 9), base::formatF(dose, 12, 5, '.'));
    }

    d.TransferBitBtn->click();
    ASSERT_EQ(texts(form->DosePipeListBox).size(), 2u);
    EXPECT_EQ(texts(form->DosePipeListBox)[0].rfind("P1 receives ", 0), 0u);
    const double iron = project::DoseCalRows[0].InjectAmount;
    form->RunBitBtnClick(form->RunBitBtn);
    EXPECT_GT(model::PipeResults[pipe("P1")].SumDosedFeII, 0);
    EXPECT_EQ(model::DosingPoints[0].Fe2[0], iron);

    // The export of the two included rows.
    chooser.answers.push_back(dir.file("InjectIterate.txt"));
    d.ExportDataBitBtn->click();
    const std::string exported = base::readWholeFile(dir.file("InjectIterate.txt"));
    EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3);
    d.close();
}

} // namespace
} // namespace corvane::ui
