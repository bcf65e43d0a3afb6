// The parameter window, driven offscreen through its named controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/ProjectFiles.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"
#include "ui/main/TestApp.h"
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/parameters/ParInputForm.h"

using namespace corvane;
using corvane::testing::TempDir;
using parameters::GridNumber;

namespace {

// A project "City" in `dir`: project file, factory parameter file and the
// "General.dat" that makes start-up open it.
void writeProject(const TempDir& dir) {
    // The project record starts zeroed and names only its parameter file and a hydraulics stamp.
    // It is stored as one record, the same way City.par and General.dat are.
    model::ProjectSetupRecordT project{};
    project.ParFileName.assignUtf8(dir.file("City.par"));
    project.HydraulicsStamp = 100;
    base::writeSingleRecord(dir.file("City.cvp"), project);
    // ParSetRecord is one record for the whole process, so it is reset before the factory values
    // are set. Otherwise values left by an earlier test would reach City.par.
    model::ParSetRecord = model::ParSetRecordT{};
    model::setFactoryParameterSet();
    base::writeSingleRecord(dir.file("City.par"), model::ParSetRecord);
    model::CurrentProjectRecordT general{};
    general.ProjectFile.assignUtf8(dir.file("City.cvp"));
    base::writeSingleRecord(dir.file("General.dat"), general);
}

using corvane::testing::ScriptedChooser;

// A project opened by the main window, with the parameter window on a
// recording sink and a scripted file chooser; "." as the decimal separator.
class ParInputFormTest : public ::testing::Test {
protected:
    // The order matters. The QApplication must exist before any widget. The separator is set and
    // the project written before the main window is built, because the main window opens the
    // project when it is constructed.
    void SetUp() override {
        corvane::testing::qtApp();
        m_sep = base::decimalSeparator();
        base::setDecimalSeparator('.');
        writeProject(dir);
        mainForm = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        // The main window is the parent of the parameter window and deletes it. That is why `form`
        // is a plain pointer and is never deleted here.
        form = new ui::TCV_ParInputForm(mainForm.get());
        form->setMessageSink(&sink);
        form->setFileChooser(&chooser);
        // Code that reaches the parameter window through the global pointer finds this instance,
        // which writes to the recording sink and uses the scripted chooser.
        ui::CV_ParInputForm = form;
        // The main window shows the dialog with exec(), which runs a nested event loop. The menu
        // trigger in openFromMenu therefore blocks until the window closes, and queued timers run
        // while it is open.
        mainForm->setParameterDialog([this] { form->exec(); });
        // Tracers is global state that the tracer tests fill, so it is cleared at both ends of
        // each test.
        model::Tracers.clear();
    }
    void TearDown() override {
        // The global pointer is cleared before the main window is reset, because that reset also
        // deletes the parameter window and would leave the global pointing at freed memory.
        ui::CV_ParInputForm = nullptr;
        mainForm.reset();
        base::setDecimalSeparator(m_sep);
        model::CurrentProjectRecord = model::CurrentProjectRecordT{};
        model::Tracers.clear();
    }
    // Each call reads City.par from disk again, so the test sees what was actually saved and not
    // the global record in memory.
    std::unique_ptr<model::ParSetRecordT> saved() const {
        return std::make_unique<model::ParSetRecordT>(base::readSingleRecord<model::ParSetRecordT>(dir.file("City.par")));
    }
    // Both helpers take grid, column and row, while item() takes row and column. For example,
    // text(25, 4, 3) reads row 3, column 4 of StringGrid25. The cell must already hold an item.
    QString text(int grid, int column, int row) const {
        return form->grid(GridNumber{grid})->item(row, column)->text();
    }
    void setText(int grid, int column, int row, const QString& t) {
        form->grid(GridNumber{grid})->item(row, column)->setText(t);
    }
    // Runs `inside` while the window is shown modally from the main window's
    // menu; a watchdog closes it should `inside` leave it open.
    void openFromMenu(const std::function<void()>& inside) {
        // The action is found by its object name. Asserting that it is enabled makes sure
        // trigger() really opens the window and the check on `ran` means something.
        QAction* item = mainForm->findChild<QAction*>(QStringLiteral("Wastewaterquality1"));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->isEnabled());
        bool ran = false;
        // A zero-delay timer fires only once the modal loop is running. `ran` therefore records
        // whether the window was visible when `inside` started.
        QTimer::singleShot(0, form, [&] {
            ran = form->isVisible();
            inside();
        });
        // The ten-second timer closes the window if `inside` left it open. trigger() then returns
        // and the visibility check fails, instead of the test hanging in the modal loop.
        QTimer::singleShot(10000, form, [this] { form->reject(); });
        item->trigger();
        EXPECT_TRUE(ran);
        EXPECT_FALSE(form->isVisible());
    }

    TempDir dir;
    base::RecordingMessageSink sink;
    ScriptedChooser chooser;
    std::unique_ptr<ui::TCV_MainForm> mainForm;
    ui::TCV_ParInputForm* form = nullptr; // owned by the main window

private:
    char m_sep = '.';
};

} // namespace

// OK in the window keeps every value the user did not change, byte for byte
// (0.08333 was saved as 0.083, 0.00015525 as 0.000155, 5e-5 as 0); a changed
// cell changes its one value.
TEST_F(ParInputFormTest, OkKeepsEveryValueNotChangedExactly) {
    // Each value needs more digits than the grid shows. If OK parsed the shown text back, 0.08333
    // would become 0.083 and the file would differ.
    auto& cod = model::ParSetRecord.Entries[178]; // shown with 3 decimals
    cod.Mean = 0.08333;
    cod.StDev = 0.00015525;
    cod.Min = 5e-5;
    // These are values with many digits in other fields of the record. A rewrite through any
    // displayed text would show up in the byte comparison below.
    model::ParSetRecord.Entries[71].Mean = 21.123456789;
    model::ParSetRecord.TracerDiffWater = 1.23456e-5;
    model::ParSetRecord.KspMgOH2 = 5.6123e-12;
    model::ParSetRecord.Override_kCorrValue = 0.12345;
    // Saved as the window saves it (a file written by another program is read again first).
    project::writeParameterFile();
    // This snapshot is the baseline for both checks: the untouched OK and the single edited cell.
    const std::string before = base::readWholeFile(dir.file("City.par"));
    openFromMenu([&] {
        EXPECT_EQ(text(11, 2, 2), QStringLiteral("0.083"));
        form->OKBitBtn->click();
    });
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_TRUE(base::readWholeFile(dir.file("City.par")) == before) << "a value not changed was rewritten";

    openFromMenu([&] {
        setText(11, 2, 2, QStringLiteral("0.5"));
        form->OKBitBtn->click();
    });
    // The expected record is the earlier file's raw bytes copied over a record, with only
    // Entries[178].Mean changed. The checks at 352 and 359 show that grid 11, row 2, column 2
    // displays and edits that value. The file must hold at least sizeof(ParSetRecordT) bytes.
    auto expected = std::make_unique<model::ParSetRecordT>(model::ParSetRecord);
    std::memcpy(static_cast<void*>(expected.get()), before.data(), sizeof(model::ParSetRecordT));
    expected->Entries[178].Mean = 0.5;
    // The whole record is compared, so any other field that OK rewrote makes this fail.
    EXPECT_EQ(std::memcmp(saved().get(), expected.get(), sizeof(model::ParSetRecordT)), 0);
}

TEST_F(ParInputFormTest, AnEditConfirmedWithOkIsShownAgainAndExported) {
    // The first open shows the first tab, where the factory temperature appears as "22.00". The
    // edit to "23.50" is saved as 23.5 in Entries[71].
    openFromMenu([&] {
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Model parameters"));
        EXPECT_EQ(form->PageControl1->currentIndex(), 0);
        EXPECT_EQ(text(1, 2, 1), QStringLiteral("22.00"));
        setText(1, 2, 1, QStringLiteral("23.50"));
        form->OKBitBtn->click();
    });
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(saved()->Entries[71].Mean, 23.5);

    QString shown;
    // The second open only reads the cell and closes with reject(). The value it shows therefore
    // comes from the saved file, not from a pending edit.
    openFromMenu([&] {
        shown = text(1, 2, 1);
        form->reject();
    });
    EXPECT_EQ(shown, QStringLiteral("23.50"));
    // The exported text of the saved record must carry the new temperature as a tab-separated
    // line.
    const std::string exported = exchange::writeParameterText(*saved(), '.');
    EXPECT_NE(exported.find("ini=T\tTemperature (T)\t°C\t23.5\t"), std::string::npos);
}

// OK after another program saved other parameters: nothing is saved over
// them, the user is told, and the window shows the parameters as they are now.
TEST_F(ParInputFormTest, OkAfterAnotherProgramSavedParametersShowsTheirsAndSavesNothing) {
    bool open = false;
    QString shown;
    // While the window is open, City.par is rewritten with 17.25 for the same entry. This stands
    // in for another program saving after the window read the file. OK must then refuse the typed
    // 23.50.
    openFromMenu([&] {
        setText(1, 2, 1, QStringLiteral("23.50"));
        auto theirs = saved();
        theirs->Entries[71].Mean = 17.25;
        base::writeSingleRecord(dir.file("City.par"), *theirs);
        form->OKBitBtn->click();
        open = form->isVisible();
        shown = text(1, 2, 1);
        form->reject();
    });
    // Refusing means the window stays open, shows the value now on disk, leaves the file as the
    // other program wrote it, and reports the change first.
    EXPECT_TRUE(open) << "the window closed as if it had saved";
    EXPECT_EQ(shown, QStringLiteral("17.25"));
    EXPECT_EQ(saved()->Entries[71].Mean, 17.25);
    ASSERT_FALSE(sink.entries().empty());
    EXPECT_NE(sink.entries().front().text.find("was changed by another program after this window read it"),
              std::string::npos)
        << sink.entries().front().text;
}

TEST_F(ParInputFormTest, ClosingWithoutOkSavesNothing) {
    const std::string before = base::readWholeFile(dir.file("City.par"));
    // Three kinds of change are made: a value cell, a tracer cell and a radio button. reject()
    // must drop all of them.
    openFromMenu([&] {
        setText(1, 2, 1, QStringLiteral("30.00"));
        form->StringGrid22->item(0, 0)->setText(QStringLiteral("ignored"));
        form->findChild<QRadioButton*>(QStringLiteral("HenrysUnitRadioGroupItem0"))->click();
        form->reject();
    });
    EXPECT_EQ(base::readWholeFile(dir.file("City.par")), before);
    // The click on the first Henry's-unit radio item does not reach the global record, whose unit
    // stays at 3.
    EXPECT_EQ(model::ParSetRecord.TracerHenrysConstUnit, 3);
}

TEST_F(ParInputFormTest, TheWindowHasItsTabsAndGrids) {
    form->show();
    const char* const tabs[24] = {"Default COD",    "Compounds",         "pH, buffers",
                                  "General",        "Bulk ww aerobic",   "Biofilm aerobic",
                                  "Sulfide form biofilm", "Sulfide form. ww + gen.", "Sulfide ox. aerobic",
                                  "Sulfide ox. anoxic", "Sulfide ox. gas", "Fermentation",
                                  "Bulk ww anoxic", "Biofilm anoxic",    "H2O2 Dosing",
                                  "HOCl- Dosing",   "Iron dosing",       "FeS ox.",
                                  "Drops",          "Turbulences",       "Structures",
                                  "Tracers",        "CH4 biofilm",       "CH4 bulk water"};
    ASSERT_EQ(form->PageControl1->count(), 24);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(form->PageControl1->tabText(i), QString::fromLatin1(tabs[i]));
    EXPECT_EQ(form->PageControl1->widget(0)->objectName(), QStringLiteral("wwCODcompDefault"));
    // The designed size, within the screen's available area.
    EXPECT_EQ(form->size(), QSize(1084, 817).boundedTo(corvane::testing::clientRoom(form)));

    // The shape of each of the 36 grids comes from gridShape. Its height is 33 pixels per row plus
    // 4; for example, 3 rows give 103. It must also sit inside the page that tabOfGrid names.
    for (int n = 1; n <= 36; ++n) {
        ui::StringGrid* g = form->findChild<ui::StringGrid*>(QStringLiteral("StringGrid%1").arg(n));
        ASSERT_NE(g, nullptr) << n;
        const auto shape = parameters::gridShape(GridNumber{n});
        EXPECT_EQ(g->rowCount(), shape.rows) << n;
        EXPECT_EQ(g->columnCount(), shape.columns) << n;
        EXPECT_EQ(g->height(), 33 * shape.rows + 4) << n;
        EXPECT_TRUE(form->PageControl1->widget(parameters::tabOfGrid(GridNumber{n}))->isAncestorOf(g)) << n;
    }
    EXPECT_EQ(form->StringGrid5->width(), 950);
    EXPECT_EQ(form->StringGrid22->width(), 518);
    EXPECT_EQ(form->StringGrid27->width(), 493);
    EXPECT_EQ(form->StringGrid5->pos(), QPoint(3, 3));
    EXPECT_EQ(form->StringGrid28->pos(), QPoint(511, 294));
    // Headers and fixed cells cannot be edited; values can.
    EXPECT_EQ(text(5, 6, 0), QStringLiteral("Destribution"));
    EXPECT_FALSE(form->StringGrid5->item(0, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(form->StringGrid5->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(form->StringGrid5->item(1, 2)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(text(22, 0, 1), QStringLiteral("Tracer molar weight"));
    EXPECT_EQ(text(27, 1, 0), QStringLiteral("pKa1)"));
    EXPECT_EQ(form->HenrysUnitRadioGroup->title(), QStringLiteral("Unit of the Herny's constant"));
    EXPECT_EQ(form->DoCH4CheckBox->text(), QStringLiteral("Include CH4 processes"));
    EXPECT_EQ(form->HighValuesBitBtn->text().trimmed(), QStringLiteral("High"));
    // The preset buttons' captions are padded to equal length, so only the trimmed text is "High".
    EXPECT_EQ(form->HighValuesBitBtn->text().size(), form->MediumHighValuesBitBtn->text().size());
    EXPECT_EQ(form->Label2->text().left(43), QStringLiteral("The total default COD in the wastewater is "));
    form->hide();
}

TEST_F(ParInputFormTest, ABadCellKeepsTheWindowOpenOnThatCell) {
    form->show();
    const std::string before = base::readWholeFile(dir.file("City.par"));
    // "four" in row 3, column 4 of grid 25 cannot be parsed. OK must then keep the window open and
    // report exactly one message naming the value and its tab.
    setText(25, 4, 3, QStringLiteral("four"));
    form->OKBitBtn->click();
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("'four' is not a valid floating point value"), std::string::npos);
    EXPECT_NE(sink.entries()[0].text.find("Iron dosing"), std::string::npos);
    // The window jumps to the tab and cell of the bad value and keeps the typed text, so the user
    // can correct it in place.
    EXPECT_EQ(form->PageControl1->tabText(form->PageControl1->currentIndex()), QStringLiteral("Iron dosing"));
    EXPECT_EQ(form->StringGrid25->currentRow(), 3);
    EXPECT_EQ(form->StringGrid25->currentColumn(), 4);
    EXPECT_EQ(text(25, 4, 3), QStringLiteral("four"));
    EXPECT_EQ(base::readWholeFile(dir.file("City.par")), before);
    // Once the cell holds a valid number, the same OK closes the window.
    setText(25, 4, 3, QStringLiteral("0.5"));
    form->OKBitBtn->click();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(ParInputFormTest, LoadIniFileRefitsTheUnitsOnlyWhenItLoaded) {
    int refits = 0;
    // The hook only counts calls, so the test can tell whether a load refitted the units.
    form->fitUnits = [&] { ++refits; };
    form->show();
    // Save: OK's read-back first, then the export under the chosen name.
    setText(1, 2, 1, QStringLiteral("24.00"));
    // The chooser answers queued requests in order. "set" has no extension, and the save adds
    // ".ini".
    chooser.answers.push_back(dir.file("set"));
    form->SaveIniFileBitBtn->click();
    ASSERT_TRUE(base::fileExists(dir.file("set.ini")));
    EXPECT_EQ(chooser.requests.back().title, "Save a parameter file for ini export");
    EXPECT_EQ(saved()->Entries[71].Mean, 24.0);

    setText(1, 2, 1, QStringLiteral("19.00"));
    // With no answer queued, the chooser cancels. The load then changes nothing and does not
    // refit.
    form->LoadIniFileBitBtn->click(); // cancelled: the typed edit stays
    EXPECT_EQ(refits, 0);
    EXPECT_EQ(text(1, 2, 1), QStringLiteral("19.00"));
    EXPECT_EQ(chooser.requests.back().filter, "Load a parameter file to ini import (*.ini)|*.ini");

    // The real load brings back the 24.00 saved into set.ini. It replaces the typed 19.00 and
    // refits once.
    chooser.answers.push_back(dir.file("set.ini"));
    form->LoadIniFileBitBtn->click();
    EXPECT_EQ(refits, 1);
    EXPECT_EQ(text(1, 2, 1), QStringLiteral("24.00"));
    EXPECT_TRUE(sink.entries().empty());
    form->hide();
}

TEST_F(ParInputFormTest, ThePopupSetsTheDistributionOfTheCurrentRow) {
    form->show();
    form->PageControl1->setCurrentIndex(4); // "Bulk ww aerobic"
    form->StringGrid5->setCurrentCell(2, 6);
    setText(5, 6, 2, QStringLiteral("Normal"));
    // The click handler opens the popup with the item that matches the cell text checked.
    form->StringGrid5Click();
    EXPECT_TRUE(form->DistributionPopupMenu->isVisible());
    EXPECT_TRUE(form->Normal->isChecked());
    EXPECT_FALSE(form->Fixed->isChecked());
    // The popup is hidden by hand because nothing in the test closes it. The LogNormal action then
    // writes its name into the current cell.
    form->DistributionPopupMenu->hide();
    form->LogNormal->trigger();
    EXPECT_EQ(text(5, 6, 2), QStringLiteral("LogNormal"));
    form->OKBitBtn->click();
    // Row 2 of grid 5 is saved as Entries[5], so the chosen distribution reaches the file.
    EXPECT_EQ(saved()->Entries[5].Distribution.str(), "LogNormal");
}

TEST_F(ParInputFormTest, PresetsAndTheMethaneBox) {
    form->show();
    form->DoCH4CheckBox->setChecked(true);
    // The presets save at once; saved() is read without OK. The Medium preset keeps the CH4 box as
    // the user set it.
    form->MediumValuesBitBtn->click();
    EXPECT_EQ(saved()->Entries[88].Mean, 0.5);
    EXPECT_TRUE(form->DoCH4CheckBox->isChecked());
    // Default clears DoCH4 both in the file and in the box. The two distribution buttons then set
    // column 6 to Normal or Fixed.
    form->DefaultBitBtn->click();
    EXPECT_FALSE(saved()->DoCH4);
    EXPECT_FALSE(form->DoCH4CheckBox->isChecked());
    form->DefDistriBitBtn->click();
    EXPECT_EQ(text(1, 6, 1), QStringLiteral("Normal"));
    form->FixBitBtn->click();
    EXPECT_EQ(text(1, 6, 1), QStringLiteral("Fixed"));
    form->hide();
}

TEST_F(ParInputFormTest, TracersHenryUnitsAndTheCODTool) {
    form->show();
    // The tracer file has two header lines, then one tab-separated row for SF6.
    base::writeFileAtomic(dir.file("tracers.txt"), "Name\nunit\nSF6\t150\t0\t2000\t146\t1e-5\t0.1\t0\t0\n");
    chooser.answers.push_back(dir.file("tracers.txt"));
    form->LoadTracerFileBitBtn->click();
    ASSERT_EQ(form->TracerComboBox->count(), 1);
    EXPECT_EQ(form->TracerComboBox->currentText(), QStringLiteral("- select a tracer from the tracer file -"));
    // Choosing entry 0 puts the tracer's name into grid 22 and checks the first Henry's-unit item.
    // Clicking the fourth item shows "atm" in row 2, column 1.
    form->TracerComboBoxChange(0);
    EXPECT_EQ(text(22, 0, 0), QStringLiteral("SF6"));
    EXPECT_TRUE(form->findChild<QRadioButton*>(QStringLiteral("HenrysUnitRadioGroupItem0"))->isChecked());
    form->findChild<QRadioButton*>(QStringLiteral("HenrysUnitRadioGroupItem3"))->click();
    EXPECT_EQ(text(22, 1, 2), QStringLiteral("atm"));

    // Rows 1 to 14 of the COD column are zeroed, then 10, 20 and 70 are set, for a total of 100.
    // Asking for a total of 200 doubles each row, so 70 becomes 140.000, and summing again gives
    // 200.000.
    for (int row = 1; row <= 14; ++row) setText(11, 2, row, QStringLiteral("0"));
    setText(11, 2, 1, QStringLiteral("10"));
    setText(11, 2, 2, QStringLiteral("20"));
    setText(11, 2, 3, QStringLiteral("70"));
    form->CODtotEdit->setText(QStringLiteral("200"));
    form->ModCODSpeedButton->click();
    EXPECT_EQ(text(11, 2, 3), QStringLiteral("140.000"));
    form->CalcNewCODtotBitBtn->click();
    EXPECT_EQ(form->CODtotEdit->text(), QStringLiteral("200.000"));
    // A total of -1 is refused with exactly one message and leaves the rows as they were.
    form->CODtotEdit->setText(QStringLiteral("-1"));
    form->ModCODSpeedButton->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, parameters::kCODTotalNotPositiveMessage);
    // OK saves the tracer name, and row 3 of grid 11 becomes Entries[179].Mean.
    form->OKBitBtn->click();
    EXPECT_EQ(saved()->TracerName.str(), "SF6");
    EXPECT_EQ(saved()->Entries[179].Mean, 140.0);
}

TEST_F(ParInputFormTest, HelpOnDistributions) {
    // The help window lives on the stack with the parameter window as its parent. The global
    // pointer lets the hints button find it.
    ui::TCV_HelpOnDistributionsForm help(form);
    ui::CV_HelpOnDistributionsForm = &help;
    form->show();
    bool seen = false;
    // This uses the same timer pattern as openFromMenu: check the modal window once it is shown,
    // close it with its button, with a ten-second watchdog.
    QTimer::singleShot(0, &help, [&] {
        seen = help.isVisible();
        EXPECT_EQ(help.windowTitle(), QStringLiteral("Some help on distributions"));
        EXPECT_TRUE(help.Label1->font().bold());
        EXPECT_TRUE(help.Label3->text().endsWith(QStringLiteral("Value = Min+(Max-Min)*Random")));
        help.BitBtn1->click();
    });
    QTimer::singleShot(10000, &help, [&] { help.reject(); });
    form->DistHintsBitBtn->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(help.isVisible());
    // The global is cleared before `help` goes out of scope, so it never points at a destroyed
    // window.
    ui::CV_HelpOnDistributionsForm = nullptr;
    form->hide();
}
