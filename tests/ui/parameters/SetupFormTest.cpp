// The settings dialog driven through its named controls, offscreen, beside a
// real main window: presets and defaults reaching the project's parameter
// file, colours and fonts reaching the main window's series, a refused field
// keeping the dialog open, and the pipe materials of a converted network.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/settings/SettingsTestSupport.h"
#include "support/TempDir.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/main/TestApp.h"
#include "ui/parameters/SetupForm.h"

using namespace corvane;
using namespace corvane::settingstest;
using model::ParSetRecord;
using ::testing::ElementsAre;

namespace {

// Drives the settings dialog through its named controls beside a real main window and checks what
// reaches the project's parameter file, the in-memory records and the main window. Each test gets
// a fresh temporary folder, a main window opened on it and, when asked, a project created through
// the recording builder. The dialog is created lazily by createDialog or openDialog, so a test can
// set globals such as OpenSetupOnMaterials or ParSetRecord fields before it exists. The control
// helper finds a child widget by object name and records a test failure naming the control when it
// is absent, returning null so the following call fails visibly. The materials fixture derives
// from the same fixture and adds a loaded network in its SetUp.
template <class T>
T* control(const QWidget& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Both overloads return the widget's text as UTF-8 so it compares directly with string literals.
std::string text(const QLineEdit* e) { return e->text().toStdString(); }
std::string text(const QLabel* l) { return l->text().toStdString(); }

class SetupForm : public ::testing::Test {
protected:
    void SetUp() override {
        // The Qt application has to exist before any widget is built, and the '.' separator makes
        // typed values such as "4.5" parse and format the same on every machine.
        corvane::testing::qtApp();
        base::setDecimalSeparator('.');
        // The main window starts in an empty folder, then a project is created.
        mainForm = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        // Cleared so the dialog opens on its units tab unless a test asks for the materials tab.
        model::OpenSetupOnMaterials = false;
    }
    void TearDown() override {
        // The dialog is destroyed before the main window it was created with, and the globals are
        // reset so the next test starts from the same state.
        form.reset();
        mainForm.reset();
        model::NetworkLoaded = false;
        model::OpenSetupOnMaterials = false;
    }

    void createProject() {
        // Creating the project gives ProjectSetupRecord a parameter file name, which parameterFile
        // and the OK button depend on.
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), builder), project::CommandResult::Done);
    }

    // The dialog as start-up creates it (its creation clears OpenSetupOnMaterials).
    void createDialog() {
        form = std::make_unique<ui::TCV_SetupForm>(mainForm.get());
        form->setMessageSink(&sink);
    }
    void openDialog() {
        // Reuses a dialog made earlier by createDialog, so show runs on the same instance whose
        // creation already consumed the materials flag.
        if (!form) createDialog();
        form->show();
    }

    model::ParSetRecordT parameterFile() const {
        // Reads what is on disk, not the in-memory ParSetRecord, so it shows only what OK or a
        // reset actually saved.
        return base::readSingleRecord<model::ParSetRecordT>(model::ProjectSetupRecord.ParFileName.utf8());
    }

    void click(const char* name) { control<QPushButton>(*form, name)->click(); }

    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    RecordingBuilderUi builder;
    std::unique_ptr<ui::TCV_MainForm> mainForm;
    std::unique_ptr<ui::TCV_SetupForm> form;
};

TEST_F(SetupForm, PresetAndDefaultReachTheProjectsParameterFile) {
    createProject();
    openDialog();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Default network and flow settings"));
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(), "UnitsTabSheet");
    EXPECT_EQ(text(control<QLineEdit>(*form, "GravMaxEdit")), "10");
    EXPECT_EQ(text(control<QLabel>(*form, "EqAlkUnitLabel")), "gCaCO3/gConcrete");

    click("UnitsInfoWorksMGDButton");
    // The preset also selects the fifth flow unit (index 4) in the radio group.
    EXPECT_EQ(form->itemIndex(control<QGroupBox>(*form, "FlowRadioGroup")), 4);
    EXPECT_EQ(text(control<QLabel>(*form, "SlopeUnitLabel")), "Percent [%]");
    EXPECT_EQ(text(control<QLabel>(*form, "ElevationUnitLabel")), "Feet [ft]");
    EXPECT_EQ(text(control<QLabel>(*form, "RoughnessUnitLabel")), "Manning n [ ]");
    EXPECT_EQ(text(control<QLabel>(*form, "Label21")), "Manning n [ ]");
    EXPECT_EQ(text(control<QLineEdit>(*form, "LowSlopeEdit")), "0.05");
    EXPECT_EQ(text(control<QLineEdit>(*form, "RoughnessDefaultEdit")), "0.0130651592388961");
    // Nothing is stored before OK.
    EXPECT_EQ(ParSetRecord.UnitNoFlow, 0);

    control<QLineEdit>(*form, "GravMaxEdit")->setText(QStringLiteral("4.5"));
    control<QLineEdit>(*form, "OvFlwElevationEdit")->setText(QStringLiteral("1"));
    control<QSpinBox>(*form, "NodeSeriesMarksFontSizeSpinEdit")->setValue(12);
    click("OKBitBtn");

    // An empty sink means no field was refused, which is why the dialog could close.
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_FALSE(form->isVisible());
    const model::ParSetRecordT onDisk = parameterFile();
    EXPECT_EQ(onDisk.UnitNoFlow, 4);
    EXPECT_EQ(onDisk.UnitNoRoughness, 3);
    EXPECT_EQ(onDisk.UnitsFlow, 0.043812636);
    EXPECT_EQ(onDisk.RestrictionGravitySewer, 4.5);
    // The elevation field is shown in feet after the preset, so the typed 1 is stored as 0.3048 in
    // metres.
    EXPECT_EQ(onDisk.DefaultOvFlwElevation, 0.3048);
    EXPECT_EQ(onDisk.NodeSeriesMarksFontSize, 12);
    // FitUnits and the fonts reached the main window.
    EXPECT_EQ(mainForm->PipeSedDepthUnitLabel->text(), QStringLiteral("in"));
    EXPECT_EQ(mainForm->seriesLook().NodeSeriesMarksFontSize, 12);

    // Opened again, the dialog shows what was stored.
    form->show();
    EXPECT_EQ(text(control<QLineEdit>(*form, "GravMaxEdit")), "4.5");
    EXPECT_EQ(text(control<QLineEdit>(*form, "OvFlwElevationEdit")), "1");
}

TEST_F(SetupForm, ColourButtonsSetTheMapSeriesAtOnce) {
    createProject();
    openDialog();
    std::vector<QColor> offered;
    std::optional<QColor> answer = QColor(Qt::darkMagenta);
    // The injected chooser replaces the colour dialog: it records the colour it is offered and
    // returns the test's answer, where an empty optional stands for a cancelled choice.
    form->setColourChooser([&](const QColor& current) {
        offered.push_back(current);
        return answer;
    });
    click("ButtonColor1");
    EXPECT_EQ(mainForm->seriesLook().H2S_Corr_SeriesColor, QColor(Qt::darkMagenta));
    // The second series is untouched by the first button, its colour still unset.
    EXPECT_FALSE(mainForm->seriesLook().FlowVelShearSeriesColor.isValid());
    answer = QColor(Qt::cyan);
    click("ButtonColor2");
    EXPECT_EQ(mainForm->seriesLook().FlowVelShearSeriesColor, QColor(Qt::cyan));
    // A cancelled choice changes nothing; the current colour was offered.
    answer.reset();
    click("ButtonColor1");
    EXPECT_EQ(mainForm->seriesLook().H2S_Corr_SeriesColor, QColor(Qt::darkMagenta));
    ASSERT_EQ(offered.size(), 3u);
    // The third call, the cancelled one, was offered the colour the first call had set.
    EXPECT_EQ(offered[2], QColor(Qt::darkMagenta));
    // Cancel does not undo a picked colour.
    click("BitBtn2");
    EXPECT_EQ(mainForm->seriesLook().H2S_Corr_SeriesColor, QColor(Qt::darkMagenta));
}

TEST_F(SetupForm, CancelTakesNothing) {
    createProject();
    // A byte copy of the in-memory record, so any change to any field by Cancel would show.
    const std::string before = bytesOf(ParSetRecord);
    openDialog();
    click("UnitsMikeUrbanButton");
    control<QLineEdit>(*form, "GravMaxEdit")->setText(QStringLiteral("2"));
    click("BitBtn2");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(bytesOf(ParSetRecord), before);
}

TEST_F(SetupForm, RefusedFieldKeepsTheDialogOpenOnItsTab) {
    createProject();
    const std::string fileBefore = base::readWholeFile(model::ProjectSetupRecord.ParFileName.utf8());
    openDialog();
    control<QLineEdit>(*form, "GravMaxEdit")->setText(QStringLiteral("7"));
    control<QLineEdit>(*form, "MaxDistanceEdit")->setText(QStringLiteral("1.5"));
    click("OKBitBtn");
    EXPECT_TRUE(form->isVisible());
    // OK switches to the tab holding the refused field, so the user sees what to mend.
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(), "TabSheet2");
    ASSERT_EQ(sink.entries().size(), 1u);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the given text.
    EXPECT_EQ(sink.entries()[0].text.rfind("'1.5' is not a valid integer value", 0), 0u);
    // The valid gravity value typed with it was not taken either: a refused field stops every
    // field from being stored, in memory and on disk.
    EXPECT_EQ(ParSetRecord.RestrictionGravitySewer, 10);
    EXPECT_EQ(base::readWholeFile(model::ProjectSetupRecord.ParFileName.utf8()), fileBefore);

    // Mended, OK goes through.
    control<QLineEdit>(*form, "MaxDistanceEdit")->setText(QStringLiteral("150"));
    click("OKBitBtn");
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(parameterFile().RestrictionGravitySewer, 7);
    EXPECT_EQ(parameterFile().MaxDistanceShowXY, 150);
}

TEST_F(SetupForm, UnitGroupClicksAndTheDiurnalChoice) {
    createProject();
    openDialog();
    control<QLineEdit>(*form, "LowSlopeEdit")->setText(QStringLiteral("typed"));
    // Choosing a slope unit replaces the typed text with the default in that unit, so "typed" is
    // gone.
    control<QRadioButton>(*form, "SlopeRadioGroupItem1")->click();
    EXPECT_EQ(text(control<QLineEdit>(*form, "LowSlopeEdit")), "0.05");
    EXPECT_EQ(text(control<QLabel>(*form, "SlopeUnitLabel")), "Percent [%]");
    control<QRadioButton>(*form, "RoughnessRadioGroupItem2")->click();
    EXPECT_EQ(text(control<QLineEdit>(*form, "RoughnessDefaultEdit")), "76.5394421694388");
    control<QRadioButton>(*form, "LevelRadioGroupItem1")->click();
    EXPECT_EQ(text(control<QLineEdit>(*form, "OvFlwElevationEdit")), "0.328083989501312");

    auto* step = control<QSpinBox>(*form, "DiurnalSimTimeStepSpinEdit");
    // The diurnal time step stays disabled, with its value of 12, until the diurnal simulation
    // choice enables it along with its label.
    EXPECT_FALSE(step->isEnabled());
    EXPECT_EQ(step->value(), 12);
    control<QRadioButton>(*form, "DiurnalSimRadioGroupItem1")->click();
    EXPECT_TRUE(step->isEnabled());
    EXPECT_TRUE(control<QLabel>(*form, "DiurnalSimTimeStepLabel")->isEnabled());

    auto* shapes = control<QComboBox>(*form, "HydJumpComboBox");
    ASSERT_EQ(shapes->count(), 5);
    EXPECT_EQ(shapes->itemText(4), QStringLiteral("Donut"));
    EXPECT_EQ(shapes->currentIndex(), 1);
}

TEST_F(SetupForm, FactoryResetRestoresAndSavesAndStaysOpen) {
    createProject();
    // Set before the dialog exists so it opens showing these values, which the reset must then
    // replace.
    ParSetRecord.RestrictionForceMain = 3;
    ParSetRecord.UnitNoSlope = 1;
    openDialog();
    EXPECT_EQ(text(control<QLineEdit>(*form, "ForceMaxEdit")), "3");
    // Leaves the units tab so the test can see that the reset returns to it.
    control<QTabWidget>(*form, "PageControl1")->setCurrentIndex(3);
    click("ResetToFactoryBitBtn");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(text(control<QLineEdit>(*form, "ForceMaxEdit")), "10");
    EXPECT_EQ(form->itemIndex(control<QGroupBox>(*form, "SlopeRadioGroup")), 0);
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(), "UnitsTabSheet");
    // The reset also saves at once, without OK, while the dialog stays open.
    EXPECT_EQ(parameterFile().RestrictionForceMain, 10);
}

TEST_F(SetupForm, MainWindowOffersTheDialogOnceItIsGiven) {
    auto* setup = control<QAction>(*mainForm, "Setup1");
    // The Setup1 action stays disabled until a callback is given, and is disabled again when it is
    // taken away.
    EXPECT_FALSE(setup->isEnabled());
    int shown = 0;
    mainForm->setSettingsDialog([&] { ++shown; });
    EXPECT_TRUE(setup->isEnabled());
    setup->trigger();
    // The menu action and the builder link both reach the same callback, hence two calls.
    mainForm->builderLink().showSettingsDialog();
    EXPECT_EQ(shown, 2);
    mainForm->setSettingsDialog(nullptr);
    EXPECT_FALSE(setup->isEnabled());
}

// ---- Pipe materials of a loaded network ----

class SetupFormMaterials : public SetupForm {
protected:
    void SetUp() override {
        SetupForm::SetUp();
        // Every test of this fixture starts with the fixture network converted into the project.
        loadFixtureNetwork(dir, builder);
    }
};

TEST_F(SetupFormMaterials, OpensOnMaterialsForTheReadersAndBuildsTheList) {
    // The flag is set before creation to check that creating the dialog clears it, then set again
    // so the following show opens on the materials tab.
    model::OpenSetupOnMaterials = true;
    createDialog();
    EXPECT_FALSE(model::OpenSetupOnMaterials); // cleared by the dialog's creation
    model::OpenSetupOnMaterials = true;
    openDialog();
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(), "PipeMaterialsTabSheet");
    auto* list = control<QListWidget>(*form, "PipeMaterialCheckListBox");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Concrete"));
    // Concrete starts checked and PVC unchecked in the fixture network, the check marking a
    // corrodible material.
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("PVC"));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);

    auto* grid = control<QTableWidget>(*form, "PMDStringGrid");
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Material and dimension [m]"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Loss till failure [mm]"));
    // One grid row per corrodible material size, with its wall loss until failure in the second
    // column.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->item(0, 0)->text(), QString::fromUtf8("Concrete_0.600×0.600 m"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("45"));
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("50"));
    ASSERT_TRUE(model::WallLossToFailureList.has_value());

    // Opened from the menu it shows the units.
    form->hide();
    // With the flag clear, the next show opens on the units tab as a menu opening does.
    model::OpenSetupOnMaterials = false;
    form->show();
    EXPECT_EQ(control<QTabWidget>(*form, "PageControl1")->currentWidget()->objectName(), "UnitsTabSheet");
}

TEST_F(SetupFormMaterials, NewWallLossesResizeTheGridToItsRows) {
    openDialog();
    auto* grid = control<QTableWidget>(*form, "PMDStringGrid");
    ASSERT_EQ(grid->rowCount(), 2);
    // Two more corrodible sizes since the dialog opened: the grid grows.
    model::PipeLayout[3].Corrodible = true;
    // The ratio typed here is stored in ParSetRecord by the rebuild button itself and changes the
    // computed losses, so the first row no longer shows 45.
    control<QLineEdit>(*form, "LossToFailRatioEdit")->setText(QStringLiteral("0.05"));
    click("NewLossesBitBtn");
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("30"));
    EXPECT_EQ(grid->item(2, 0)->text(), QString::fromUtf8("PVC_0.300×0.300 m"));
    EXPECT_EQ(ParSetRecord.LossToFailRatio, 0.05);
    // And shrinks when fewer are left, leaving no stale row behind.
    model::PipeLayout[3].Corrodible = false;
    model::PipeLayout[2].Corrodible = false;
    click("NewLossesBitBtn");
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QString::fromUtf8("Concrete_0.600×0.600 m"));
}

TEST_F(SetupFormMaterials, CheckedMaterialBecomesCorrodibleInTheNetworkFile) {
    openDialog();
    auto* list = control<QListWidget>(*form, "PipeMaterialCheckListBox");
    // Checking PVC makes every material corrodible, so after OK every pipe in the network record
    // file must be marked corrodible.
    list->item(1)->setCheckState(Qt::Checked);
    click("OKBitBtn");
    // On failure the recorded messages are printed to show which field refused.
    ASSERT_FALSE(form->isVisible()) << ::testing::PrintToString(texts(sink));
    const auto onDisk =
        base::readRecordFile<model::PipeLayoutType>(model::ProjectSetupRecord.NetworkRecordFile.utf8());
    ASSERT_EQ(onDisk.size(), 5u);
    for (const auto& p : onDisk) EXPECT_TRUE(p.Corrodible) << p.PipeName.str();
    EXPECT_EQ(onDisk[3].EqAlk, 0.2);
}

} // namespace
