// The project builder window driven through its named controls, offscreen,
// with scripted file dialogs and message boxes.
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/ConversionHooks.h"
#include "project/StartupRestore.h"
#include "project/forms/BuildInputForm.h"
#include "project/forms/DialogFileChooser.h"
#include "ui/platform/PathLabel.h"
#include "support/PrivateQtSettings.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::ui::TCV_BuildInputForm;

namespace {

// Builds the QApplication once, on the first call, and returns it to every later test; it is never
// deleted, so it outlives every form. argc and argv are static because QApplication keeps
// references to them for its whole life. usePrivateQtSettings runs inside the one-time
// initializer, so it runs once and before the application exists.
QApplication& qtApp() {
    static int argc = 1;
    static char arg0[] = "test_project_forms";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = [] {
        corvane::testing::usePrivateQtSettings();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Converts to std::string so a label's text can be compared with dir.file paths and literals in
// EXPECT_EQ and printed on failure.
std::string text(const QLabel* l) { return l->text().toStdString(); }

// Reads the ButtonText role of the button's own palette. The tests compare it with Qt::red,
// Qt::blue or the application's WindowText colour to see how the form marks a log button or a
// convert button.
QColor fontColour(const QPushButton* b) { return b->palette().color(QPalette::ButtonText); }

// The main window as the builder sees it.
struct MainWindowRecorder : ui::BuilderMainWindow {
    // Each field keeps the last value its override received. The optional fields stay empty until
    // the form calls the setter, so a test can tell "never called" from "called with false".
    std::string projectName, hydraulics, progress;
    std::optional<bool> parametersEnabled, viewNetworkEnabled, viewFlowEnabled, viewMatterEnabled, viewDosingEnabled;
    int dosingOverviews = 0;
    std::optional<std::pair<bool, int>> timeToShow;
    int pipeListCleared = 0;
    int activeDeactive = 0;
    std::vector<std::string> shownFiles;

    void setProjectNameCaption(const std::string& t) override { projectName = t; }
    void setHydraulicsCaption(const std::string& t) override { hydraulics = t; }
    void setProgressText(const std::string& t) override { progress = t; }
    void setParametersCommandEnabled(bool e) override { parametersEnabled = e; }
    // Only the network flag is kept, and it goes into the same field as setViewNetworkFileEnabled,
    // so viewNetworkEnabled holds whichever of the two calls ran last.
    void setViewCommandsEnabled(bool network, bool, bool, bool) override { viewNetworkEnabled = network; }
    void setViewNetworkFileEnabled(bool e) override { viewNetworkEnabled = e; }
    void setViewFlowFileEnabled(bool e) override { viewFlowEnabled = e; }
    void setViewMatterFileEnabled(bool e) override { viewMatterEnabled = e; }
    void setViewDosingFileEnabled(bool e) override { viewDosingEnabled = e; }
    // The counters only count calls. Tests read a counter before an action and compare it after,
    // as in dosingOverviews == overviews + 1.
    void FillDosingOverview() override { ++dosingOverviews; }
    void clearPipeList() override { ++pipeListCleared; }
    // Ignored; only showTimeToShowControl is recorded.
    void showTimeControls(bool, int) override {}
    void showTimeToShowControl(bool visible, int maximum) override { timeToShow = {visible, maximum}; }
    void ActiveDeactive() override { ++activeDeactive; }
    void showTextFile(const std::string& path) override { shownFiles.push_back(path); }
    void showSettingsDialog() override {}
    // Counts network conversions; the reload test expects exactly one more after one click of
    // "Reload all data files".
    void networkConverted() override { ++networkConversions; }
    int networkConversions = 0;
};

using corvane::testing::ScriptedChooser;

// Each test gets a fresh temporary folder, recorder, chooser, sink and form. The project state
// lives in model globals, which SetUp refreshes through StartupRestore.
class BuildInputForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Widgets need a QApplication, so it must exist before the form is made.
        qtApp();
        // StartupRestore reports to a throwaway sink, so none of its messages reach `sink`, which
        // several tests expect to be empty right after createProject.
        base::RecordingMessageSink quiet;
        project::StartupRestore(dir.path(), quiet);
        // The decimal separator is fixed to '.', so numbers in the fixtures are read the same on
        // every machine.
        base::setDecimalSeparator('.');
        // The form gets the recorder, the sink and the scripted chooser before it is shown. Its
        // messages then go to the recording sink and its file requests to the queued answers.
        form = std::make_unique<TCV_BuildInputForm>(&mainWindow);
        form->setMessageSink(&sink);
        form->setFileChooser(&chooser);
        form->show();
        // Every test can convert links.txt from the project's own folder; it is copied in from the
        // fixture folder.
        base::writeFileAtomic(dir.file("links.txt"),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
    }

    // The answer is queued before the click because the click runs the file request at once. The
    // project is named "p", and the form stores it as p.cvp, as the label check in the next test
    // shows.
    void createProject() {
        chooser.answers.push_back(dir.file("p"));
        form->ProjectCreateBitBtn->click();
    }
    // Queues the file for the file request that the click makes, then converts it.
    void convert(const std::string& linkFile) {
        chooser.answers.push_back(linkFile);
        form->ConvertLinkBitBtn->click();
    }

    // The end of a flow conversion of a fixture that names nodes the network
    // lacks: its one warning says so; it is then put aside.
    void takeLeftOutNotice() {
        // ASSERT so that a different count stops before entries()[0] is read; in a void helper it
        // returns only from the helper, and the calling test goes on.
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_NE(sink.entries()[0].text.find("of the flow file name"), std::string::npos) << sink.entries()[0].text;
        EXPECT_NE(sink.entries()[0].text.find("not in the network"), std::string::npos) << sink.entries()[0].text;
        // Clears the notice so the caller's later checks of sink.entries() start from nothing.
        sink.clear();
    }

    // Members are destroyed in reverse order, so the form, declared last, goes first, before the
    // sink, chooser and recorder it points to.
    corvane::testing::TempDir dir;
    MainWindowRecorder mainWindow;
    ScriptedChooser chooser;
    base::RecordingMessageSink sink;
    std::unique_ptr<TCV_BuildInputForm> form;
};

// Controls are found by their object names. Renaming an object breaks the lookup, and the captions
// are compared exactly.
TEST_F(BuildInputForm, HasEveryControlWithItsCaption) {
    EXPECT_EQ(form->windowTitle(), "Build a project");
    const std::pair<const char*, const char*> buttons[] = {
        {"ProjectCreateBitBtn", "Create a new project"},
        {"ProjectLoadBitBtn", "Load an existing project"},
        {"ReloadBitBtn", "Reload all data files"},
        {"ForceRecalcBitBtn", "Force hydraulic recalculation"},
        {"ParameterSetupBitBtn", "Default units and parameters"},
        {"ConvertLinkBitBtn", "Convert network file"},
        {"ConvertFlowBitBtn", "Convert flow file"},
        {"ConvertFlowRestrictionBitBtn", "Convert flow restrictions"},
        {"ClearDividersBitBtn", "Clear divisions"},
        {"ConvertGasFlowBitBtn", "Convert air flow file"},
        {"ConvertMatterBitBtn", "Convert matter file"},
        {"ConvertDosingBitBtn", "Convert chemicial dosing"},
        {"ClearDosingBitBtn", "Clear all dosing"},
        {"ConvertSedDataBitBtn", "Convert sediment data"},
        {"ConvertNodesBitBtn", "Convert node data"},
        {"ConvertXYcalloutsBitBtn", "Convert (x,y) callouts"},
        {"ConvertNodeCalloutsBitBtn", "Convert node callouts"},
        {"ConvertGasEqNodesBitBtn", "Convert gas eq. callouts"},
        {"InfoLogNetworkBitBtn", "Informations on conversion of"},
        {"ProblemLogNetworkBitBtn", "Problems by conversion of"},
        {"InfoLogFlowBitBtn", "Informations on conversion of"},
        {"ProblemLogFlowBitBtn", "Problems by conversion of"},
        {"CloseBitBtn", "Close"},
    };
    for (const auto& [name, caption] : buttons) {
        const auto* b = form->findChild<QPushButton*>(name);
        // ASSERT stops at the first missing button before its text is read through a null pointer.
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text().toStdString(), caption);
    }
    for (const char* name : {"Label12", "FileTxtNetworkNameLabel", "FileTxtWaterFlowNameLabel",
                             "FileTxtRestrictedNameLabel", "FileTxtGasFlowNameLabel", "FileTxtMatterNameLabel",
                             "FileTxtDosingNameLabel", "FileTxtSedDataLabel", "FileTxtNodesNameLabel",
                             "FileTxtXYcallouts", "FileTxtNodeCallouts", "FileTxtGasEqNodesLabel",
                             "LinksProblemsInfoLabel", "FlowProblemsInfoLabel", "TimeLabel", "ProcessLabel"})
        EXPECT_NE(form->findChild<QLabel*>(name), nullptr) << name;
    const auto* check = form->findChild<QCheckBox*>("FlowVarCheckBox");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->text(), "Run flow variations");
    EXPECT_EQ(check->toolTip(),
              "When the flow file is loaded, it is optional to load it as an average flow or as a flow variation "
              "pattern");
    // Timer1 ticks once a second and is off while nothing runs; the conversion tests check that it
    // is stopped again afterwards.
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_TRUE(form->ConvertDosingBitBtn->toolTip().startsWith("This file contains addition of chemicals"));
}

TEST_F(BuildInputForm, CreatesAProjectAndConvertsTheNetwork) {
    // Without a project nothing can be converted.
    EXPECT_FALSE(form->ConvertLinkBitBtn->isEnabled());
    // Creating gives no message, shows p.cvp in Label12, sets the main window's caption and clears
    // its pipe list once.
    createProject();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->Label12), dir.file("p.cvp"));
    EXPECT_EQ(mainWindow.projectName, "Project: p");
    EXPECT_EQ(mainWindow.parametersEnabled, std::optional<bool>(true));
    EXPECT_EQ(mainWindow.pipeListCleared, 1);
    EXPECT_TRUE(form->ConvertLinkBitBtn->isEnabled());
    // "Run flow variations" stays off until a network exists; it is on after the conversion below.
    EXPECT_FALSE(form->FlowVarCheckBox->isEnabled());

    convert(dir.file("links.txt"));
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtNetworkNameLabel), dir.file("links.txt"));
    EXPECT_EQ(text(form->LinksProblemsInfoLabel), dir.file("links.txt"));
    EXPECT_EQ(text(form->FileTxtWaterFlowNameLabel), "");
    EXPECT_EQ(text(form->ProcessLabel), "Processing: Finished loading network");
    EXPECT_TRUE(form->TimeLabel->text().startsWith("Time passed: "));
    EXPECT_FALSE(form->Timer1->isActive());
    // The fixture's problem log holds a line: its button is red, the others keep the window-text colour.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    // The network problem log has content, so its button's text is red; the other buttons keep
    // WindowText.
    EXPECT_EQ(fontColour(form->ProblemLogNetworkBitBtn), QColor(Qt::red));
    EXPECT_EQ(fontColour(form->InfoLogNetworkBitBtn), windowText);
    EXPECT_EQ(fontColour(form->ProblemLogFlowBitBtn), windowText);
    EXPECT_EQ(fontColour(form->ConvertLinkBitBtn), windowText);
    // A null override cursor shows that the form has put back any busy cursor it set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(form->FlowVarCheckBox->isEnabled());
    EXPECT_TRUE(form->ConvertFlowBitBtn->isEnabled());
    // With a network but no flow file, the matter, dosing, node and air flow buttons stay off. The
    // later tests see them on once a flow file is converted.
    for (const QPushButton* b : {form->ConvertMatterBitBtn, form->ConvertDosingBitBtn, form->ConvertNodesBitBtn,
                                 form->ConvertGasFlowBitBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (const QPushButton* b : {form->ReloadBitBtn, form->ConvertSedDataBitBtn, form->ConvertXYcalloutsBitBtn,
                                 form->ConvertNodeCalloutsBitBtn, form->ConvertGasEqNodesBitBtn})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(mainWindow.viewNetworkEnabled, std::optional<bool>(true));
    EXPECT_EQ(mainWindow.parametersEnabled, std::optional<bool>(true));
    EXPECT_EQ(mainWindow.progress, "");

    // The log buttons show the logs that exist.
    form->ProblemLogNetworkBitBtn->click();
    // There is no flow log yet, so only the network problem log p_links.pn2 is shown: the project
    // name "p" joined to the stem of links.txt.
    form->InfoLogFlowBitBtn->click(); // no flow log: nothing
    EXPECT_EQ(mainWindow.shownFiles, std::vector<std::string>{dir.file("p_links.pn2")});

    // Closing stores the flow file's age and the cache names.
    base::writeFileAtomic(dir.file("p_flows.flw"), "");
    // Stores a flow record file so that Close has a flow file whose age it can store.
    project::storeName(model::ProjectSetupRecord.FlowRecordFile, dir.file("p_flows.flw"));
    base::DateTime age = 0;
    // The age read here is what the stored record's FlowFileAge must equal after Close.
    ASSERT_TRUE(base::fileAge(dir.file("p_flows.flw"), age));
    // Close hides the form, calls ActiveDeactive once, sets the hydraulics caption and writes
    // p.cvp with the cache names derived from the project name.
    form->CloseBitBtn->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(mainWindow.activeDeactive, 1);
    EXPECT_EQ(mainWindow.hydraulics, "Hydraulic file: p_hydraulics");
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(stored.FlowFileAge, age);
    EXPECT_EQ(stored.WaterHydFile.utf8(), dir.file("p_hydraulics.wHy"));
    EXPECT_EQ(stored.GasHydFile.utf8(), dir.file("p_hydraulics.gHy"));
    // The links fixture yields 10 pipes; the node data test sees 11 after nodes are converted.
    EXPECT_EQ(stored.nPipes, 10u);
}

TEST_F(BuildInputForm, AFailedConversionKeepsTheLabelsAndTheProject) {
    createProject();
    convert(dir.file("links.txt"));
    // The record's bytes are kept so the failed conversion can be shown to leave p.cvp untouched.
    const std::string record = base::readWholeFile(dir.file("p.cvp"));
    base::writeFileAtomic(dir.file("broken.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/missing_width.txt"));
    convert(dir.file("broken.txt"));
    // Exactly one message: the reader's complaint. The labels, the red problem button and the
    // enabled convert button all stay as after the good conversion.
    ASSERT_EQ(sink.entries().size(), 1u); // the reader's message about the missing column
    EXPECT_EQ(text(form->FileTxtNetworkNameLabel), dir.file("links.txt"));
    EXPECT_EQ(fontColour(form->ProblemLogNetworkBitBtn), QColor(Qt::red));
    EXPECT_TRUE(form->ConvertLinkBitBtn->isEnabled());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), record);
    // No converted file for the broken input is left behind; a good conversion writes
    // p_<stem>.net, as p_fm.net in a later test shows.
    EXPECT_FALSE(base::fileExists(dir.file("p_broken.net")));
}

TEST_F(BuildInputForm, ConvertsAFlowFileAndAMatterFile) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"flow/diurnal24.txt", "flows.txt"}, {"matter/matter24.txt", "matter.txt"}})
        base::writeFileAtomic(dir.file(to), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
    createProject();
    convert(dir.file("links.txt"));
    EXPECT_FALSE(form->ConvertMatterBitBtn->isEnabled());

    // Ticked before the flow conversion so the diurnal file is taken as a flow variation.
    form->FlowVarCheckBox->setChecked(true);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    takeLeftOutNotice();
    EXPECT_EQ(text(form->FileTxtWaterFlowNameLabel), dir.file("flows.txt"));
    EXPECT_EQ(text(form->FlowProblemsInfoLabel), dir.file("flows.txt"));
    EXPECT_EQ(text(form->ProcessLabel), "Processing: Finished loading flowdata");
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The fixture has an invalid value: the flow problem log is red.
    EXPECT_EQ(fontColour(form->ProblemLogFlowBitBtn), QColor(Qt::red));
    EXPECT_EQ(fontColour(form->ConvertFlowBitBtn), QApplication::palette().color(QPalette::WindowText));
    EXPECT_TRUE(form->ConvertMatterBitBtn->isEnabled());
    EXPECT_TRUE(form->FlowVarCheckBox->isChecked());
    EXPECT_EQ(mainWindow.viewFlowEnabled, std::optional<bool>(true));
    // With 24 steps the last step is 23; the maximum shown is 23 minus IniHours, so with IniHours
    // 0 it would be 23.
    EXPECT_EQ(mainWindow.timeToShow, std::make_optional(std::make_pair(true, 23 - model::ParSetRecord.IniHours)));
    EXPECT_EQ(model::ProjectSetupRecord.nSteps, 24u);

    chooser.answers.push_back(dir.file("matter.txt"));
    form->ConvertMatterBitBtn->click();
    // The fixture's rows that the logs list are counted, and the log buttons show them.
    ASSERT_EQ(sink.entries().size(), 1u);
    // rfind with position 0 can only match at the start, so comparing with 0 checks that the
    // message starts with this text.
    EXPECT_EQ(sink.entries()[0].text.rfind("Of the 18 rows of the matter file, 1 row names a node at which no pipe", 0),
              0u)
        << sink.entries()[0].text;
    EXPECT_EQ(fontColour(form->ProblemLogFlowBitBtn), QColor(Qt::red));
    // The matter conversion also wrote information lines, so the information log button turns
    // blue.
    EXPECT_EQ(fontColour(form->InfoLogFlowBitBtn), QColor(Qt::blue));
    sink.clear();
    EXPECT_EQ(text(form->FileTxtMatterNameLabel), dir.file("matter.txt"));
    EXPECT_EQ(mainWindow.viewMatterEnabled, std::optional<bool>(true));
    EXPECT_EQ(fontColour(form->ConvertMatterBitBtn), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(stored.MatterFileName.utf8(), dir.file("matter.txt"));
    // The converted flow record file exists and is not empty.
    EXPECT_GT(base::fileSize(dir.file("p_flows.flw")), 0);

    // A flow file that cannot be read unticks "Run flow variations" and keeps the labels.
    base::writeFileAtomic(dir.file("broken.txt"), "Node\tAverage\t0\tone\r\n");
    // A matter file is converted, so the form first asks with Yes and No buttons about clearing
    // it, then refuses the unreadable file. The labels keep the earlier files, and the box is
    // unticked.
    chooser.answers.push_back(dir.file("broken.txt"));
    form->ConvertFlowBitBtn->click();
    // The question about the matter it would clear, then the refusal.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].buttons, base::kMbYes | base::kMbNo);
    EXPECT_FALSE(form->FlowVarCheckBox->isChecked());
    EXPECT_EQ(text(form->FileTxtWaterFlowNameLabel), dir.file("flows.txt"));
    EXPECT_EQ(text(form->FileTxtMatterNameLabel), dir.file("matter.txt"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BuildInputForm, ConvertsDosingAndRestrictionsAndClearsThem) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"restrictions/split.txt", "split.txt"},
             {"restrictions/flow3.txt", "flows.txt"},
             {"restrictions/restrictions3.txt", "restrictions.txt"},
             {"dosing/dosing3.txt", "dosing.txt"}})
        base::writeFileAtomic(dir.file(to), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
    createProject();
    // split.txt is converted as the network.
    convert(dir.file("split.txt"));
    // Dosing and restrictions need a flow file, but the two clear buttons are on already.
    for (const QPushButton* b : {form->ConvertDosingBitBtn, form->ConvertFlowRestrictionBitBtn})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (const QPushButton* b : {form->ClearDosingBitBtn, form->ClearDividersBitBtn})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    form->FlowVarCheckBox->setChecked(true);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    // ASSERT, since the rest of the test clicks these buttons.
    ASSERT_TRUE(form->ConvertDosingBitBtn->isEnabled());
    ASSERT_TRUE(form->ConvertFlowRestrictionBitBtn->isEnabled());
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);

    chooser.answers.push_back(dir.file("dosing.txt"));
    form->ConvertDosingBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtDosingNameLabel), dir.file("dosing.txt"));
    EXPECT_EQ(mainWindow.viewDosingEnabled, std::optional<bool>(true));
    EXPECT_EQ(fontColour(form->ConvertDosingBitBtn), windowText);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // p_DefaultDosing.dos is the converted dosing file; clearing the dosing deletes it and
    // rebuilds the main window's dosing overview once.
    EXPECT_TRUE(base::fileExists(dir.file("p_DefaultDosing.dos")));

    const int overviews = mainWindow.dosingOverviews;
    form->ClearDosingBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtDosingNameLabel), "");
    EXPECT_EQ(mainWindow.dosingOverviews, overviews + 1);
    EXPECT_FALSE(base::fileExists(dir.file("p_DefaultDosing.dos")));

    int checks = 0;
    // The hook counts calls to checkFlowDivisions; conversionHooks() returns a shared object, so
    // it is reset right after the click to keep the hook out of later tests.
    project::conversionHooks().checkFlowDivisions = [&] { ++checks; };
    chooser.answers.push_back(dir.file("restrictions.txt"));
    form->ConvertFlowRestrictionBitBtn->click();
    project::conversionHooks() = {};
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(text(form->FileTxtRestrictedNameLabel), dir.file("restrictions.txt"));
    EXPECT_EQ(text(form->ProcessLabel), "Processing: Finished reading flow restriction data");
    EXPECT_TRUE(form->TimeLabel->text().startsWith("Time passed: "));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(fontColour(form->ConvertFlowRestrictionBitBtn), windowText);
    // The restriction fixture's invalid operation went to the network problem log.
    EXPECT_EQ(fontColour(form->ProblemLogNetworkBitBtn), QColor(Qt::red)); // the invalid operation
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    form->ClearDividersBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    // Sums FlowDivider over the entries with j equal to 1 whose pipe starts at node N2. After the
    // divisions are cleared, the shares out of N2 must add up to 1 within 1e-12.
    double shares = 0;
    for (const auto& e : base::readRecordFile<model::VarParCstartType>(dir.file("p_flows.flw")))
        if (e.j == 1 && model::PipeLayout[e.i].UpNodeName.view() == "N2") shares += e.FlowDivider;
    EXPECT_NEAR(shares, 1.0, 1e-12);
}

TEST_F(BuildInputForm, ANewFlowFileAsksBeforeItClearsTheDosingAndShowsItGone) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"restrictions/split.txt", "split.txt"},
             {"restrictions/flow3.txt", "flows.txt"},
             {"dosing/dosing3.txt", "dosing.txt"}})
        base::writeFileAtomic(dir.file(to), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
    createProject();
    convert(dir.file("split.txt"));
    form->FlowVarCheckBox->setChecked(true);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    chooser.answers.push_back(dir.file("dosing.txt"));
    form->ConvertDosingBitBtn->click();
    ASSERT_EQ(text(form->FileTxtDosingNameLabel), dir.file("dosing.txt"));
    // The dosing must be in memory before the question can be about clearing it.
    ASSERT_FALSE(model::DosingPoints.empty());
    sink.clear();
    const int overviews = mainWindow.dosingOverviews;

    // "No": nothing converted, the dosing stays.
    sink.script(base::kMbNo);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    // The question names the dosing file by its file name only.
    EXPECT_EQ(sink.entries()[0].text,
              "A new flow file sets a new time axis, so converting it clears what was converted on the old one: the "
              "dosing file dosing.txt. These have to be converted again afterwards. Convert the flow file?");
    EXPECT_EQ(text(form->FileTxtDosingNameLabel), dir.file("dosing.txt"));
    EXPECT_FALSE(model::DosingPoints.empty());
    EXPECT_TRUE(base::fileExists(dir.file("p_DefaultDosing.dos")));

    // "Yes": the label is empty and the main window's dosing list is rebuilt without the doses.
    sink.clear();
    // Now Yes, and the flow file is converted over the old time axis.
    sink.script(base::kMbYes);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    // At least the question. The test does not fix how many messages the conversion adds after it.
    ASSERT_GE(sink.entries().size(), 1u);
    EXPECT_EQ(text(form->FileTxtDosingNameLabel), "");
    EXPECT_TRUE(model::DosingPoints.empty());
    EXPECT_EQ(mainWindow.dosingOverviews, overviews + 1);
    EXPECT_EQ(text(form->ProcessLabel), "Processing: Finished loading flowdata");
}

TEST_F(BuildInputForm, ConvertsNodeDataAndSedimentData) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"flow/average.txt", "average.txt"}, {"nodes/nodes.txt", "nodes.txt"}, {"sediment/sediment.txt", "sediment.txt"}})
        base::writeFileAtomic(dir.file(to), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
    createProject();
    convert(dir.file("links.txt"));
    EXPECT_FALSE(form->ConvertNodesBitBtn->isEnabled());
    EXPECT_TRUE(form->ConvertSedDataBitBtn->isEnabled());

    chooser.answers.push_back(dir.file("sediment.txt"));
    form->ConvertSedDataBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtSedDataLabel), dir.file("sediment.txt"));
    EXPECT_EQ(fontColour(form->ConvertSedDataBitBtn), QApplication::palette().color(QPalette::WindowText));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The sediment conversion writes the project record at once; the fixture gives 4 sediment
    // shapes.
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp")).nSedShapes, 4u);

    chooser.answers.push_back(dir.file("average.txt"));
    form->ConvertFlowBitBtn->click();
    takeLeftOutNotice();
    ASSERT_TRUE(form->ConvertNodesBitBtn->isEnabled());
    // Puts the network problem button back to the application palette, so that the red checked
    // below can only come from the node conversion, not from the earlier network conversion.
    form->ProblemLogNetworkBitBtn->setPalette(QApplication::palette());
    chooser.answers.push_back(dir.file("nodes.txt"));
    form->ConvertNodesBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtNodesNameLabel), dir.file("nodes.txt"));
    EXPECT_EQ(text(form->ProcessLabel), "Processing: Finished converting nodes");
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The fixture's rejected rows went to the network problem log.
    EXPECT_EQ(fontColour(form->ProblemLogNetworkBitBtn), QColor(Qt::red));
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(stored.NodeFileName.utf8(), dir.file("nodes.txt"));
    // One pipe more than after the network conversion alone.
    EXPECT_EQ(stored.nPipes, 11u);
}

TEST_F(BuildInputForm, ConvertsAirFlowsAndCalloutsAndReloadsEverything) {
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"flow/diurnal24.txt", "flows.txt"}, {"airflow/airflow24.txt", "air.txt"}, {"callouts/xy.txt", "xy.txt"},
             {"callouts/nodes.txt", "labels.txt"}, {"callouts/gaseq.txt", "gas.txt"}})
        base::writeFileAtomic(dir.file(to), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + from));
    createProject();
    convert(dir.file("links.txt"));
    form->FlowVarCheckBox->setChecked(true);
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    takeLeftOutNotice();
    ASSERT_TRUE(form->ConvertGasFlowBitBtn->isEnabled());
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);

    chooser.answers.push_back(dir.file("air.txt"));
    form->ConvertGasFlowBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->FileTxtGasFlowNameLabel), dir.file("air.txt"));
    // The information log holds lines: blue.
    EXPECT_EQ(fontColour(form->InfoLogFlowBitBtn), QColor(Qt::blue));
    EXPECT_EQ(fontColour(form->ConvertGasFlowBitBtn), windowText);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Each callout kind with its button and fixture file, converted in turn.
    const std::pair<QPushButton*, std::string> callouts[] = {{form->ConvertXYcalloutsBitBtn, "xy.txt"},
                                                             {form->ConvertNodeCalloutsBitBtn, "labels.txt"},
                                                             {form->ConvertGasEqNodesBitBtn, "gas.txt"}};
    for (const auto& [button, file] : callouts) {
        chooser.answers.push_back(dir.file(file));
        button->click();
        EXPECT_EQ(fontColour(button), windowText) << file;
    }
    // Two messages in all from the three callout conversions.
    EXPECT_EQ(sink.entries().size(), 2u); // the fixtures' bad x and bad colour
    EXPECT_EQ(text(form->FileTxtXYcallouts), dir.file("xy.txt"));
    EXPECT_EQ(text(form->FileTxtNodeCallouts), dir.file("labels.txt"));
    EXPECT_EQ(text(form->FileTxtGasEqNodesLabel), dir.file("gas.txt"));

    // "Reload all data files": no dialog, the same record files, the map shown anew.
    sink.clear();
    // A snapshot of every file in the project folder by name, to compare after the reload.
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        before[e.path().filename().string()] = base::readWholeFile(e.path().string());
    const int conversions = mainWindow.networkConversions;
    ASSERT_TRUE(form->ReloadBitBtn->isEnabled());
    form->ReloadBitBtn->click();
    // The reload uses the stored file names; no file answer was queued or taken.
    EXPECT_TRUE(chooser.answers.empty());
    EXPECT_EQ(sink.entries().size(), 3u); // the flow file's unknown node, the callouts' bad x and bad colour
    EXPECT_EQ(mainWindow.networkConversions, conversions + 1);
    for (const auto& [name, bytes] : before) {
        const std::string ext = std::filesystem::path(name).extension().string();
        // The log files are rewritten by the reload and are skipped; every other file must keep
        // its bytes.
        if (ext == ".pn1" || ext == ".pn2" || ext == ".pf1" || ext == ".pf2") continue;
        // EXPECT_TRUE on == keeps gtest from printing whole file contents when they differ.
        EXPECT_TRUE(base::readWholeFile(dir.file(name)) == bytes) << name << " changed";
    }
    EXPECT_EQ(text(form->FileTxtGasFlowNameLabel), dir.file("air.txt"));
    EXPECT_TRUE(form->FlowVarCheckBox->isChecked());
    EXPECT_TRUE(form->ConvertGasFlowBitBtn->isEnabled());
    EXPECT_TRUE(form->ReloadBitBtn->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// What the message box inside a running conversion found.
struct DuringConversion {
    // The echo is a plain function, so what it finds during the conversion reaches the test
    // through this global.
    TCV_BuildInputForm* form = nullptr;
    std::vector<bool> enabled;
    bool visibleAfterClose = false;
    int conversions = 0;
} g_during;

void inspectDuringConversion(const base::RecordingMessageSink::Entry&) {
    TCV_BuildInputForm* f = g_during.form;
    // Only the first message is inspected: after it, enabled is no longer empty and later messages
    // return at once.
    if (!f || !g_during.enabled.empty()) return;
    for (const QWidget* w : std::initializer_list<const QWidget*>{
             f->ProjectCreateBitBtn, f->ProjectLoadBitBtn, f->ConvertLinkBitBtn, f->ForceRecalcBitBtn,
             f->InfoLogNetworkBitBtn, f->CloseBitBtn, f->FlowVarCheckBox})
        g_during.enabled.push_back(w->isEnabled());
    // The slot is called directly, since click() on a disabled button does nothing; the form
    // itself must refuse a second conversion.
    f->ConvertLinkBitBtnClick(); // a second conversion cannot start inside the first
    // Closing during a conversion must not hide the window.
    f->close();                  // nor can the window close and write the project record
    g_during.visibleAfterClose = f->isVisible();
}

TEST_F(BuildInputForm, WhileAConversionRunsTheOtherCommandsAreOff) {
    createProject();
    // Force mains only: the conversion shows its plausibility messages while it still runs.
    base::writeFileAtomic(
        dir.file("fm.txt"),
        "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\tGradient\t"
        "Length\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
        "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n"
        "F1\tN1\tN2\tRising main\tPVC\tCircular\t200\t200\t200\t0.3\t-0.5\t100\t9.00\t9.50\t0\t0\t100\t0\r\n");
    // Reset so nothing from an earlier run of the global remains.
    g_during = {};
    g_during.form = form.get();
    // Every message the sink records now also runs inspectDuringConversion while the conversion is
    // still running.
    sink.setEcho(inspectDuringConversion);
    convert(dir.file("fm.txt"));
    // Cleared so no later test runs the echo or reaches a destroyed form through the global.
    sink.setEcho(nullptr);
    g_during.form = nullptr;

    ASSERT_FALSE(sink.entries().empty());
    // All seven controls were off while the message was shown.
    EXPECT_EQ(g_during.enabled, std::vector<bool>(7, false));
    EXPECT_TRUE(g_during.visibleAfterClose);
    // Only the one conversion ran: its file dialog was the only one asked.
    EXPECT_TRUE(chooser.answers.empty());
    // The first conversion still finished and wrote its network file, and afterwards the commands
    // are on again.
    EXPECT_TRUE(base::fileExists(dir.file("p_fm.net")));
    EXPECT_TRUE(form->ProjectCreateBitBtn->isEnabled());
    EXPECT_TRUE(form->CloseBitBtn->isEnabled());
}

TEST_F(BuildInputForm, ForcedRecalculationIsStoredWhenTheWindowCloses) {
    createProject();
    // A nonzero stamp; forcing a recalculation sets it to 0, and only the close writes that to
    // p.cvp.
    model::ProjectSetupRecord.HydraulicsStamp = 45000.25;
    form->ForceRecalcBitBtn->click();
    form->close();
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(stored.HydraulicsStamp, 0.0);
    // No flow file was converted, so the stored age is 0.
    EXPECT_EQ(stored.FlowFileAge, 0.0); // no converted flow file
    EXPECT_EQ(mainWindow.hydraulics, "Hydraulic file: p_hydraulics");
}

TEST_F(BuildInputForm, OpeningAProjectShowsItsFiles) {
    createProject();
    convert(dir.file("links.txt"));
    // Another project, then back to the first.
    chooser.answers.push_back(dir.file("q"));
    // A second project "q" shows no network file and turns the flow variation box off.
    form->ProjectCreateBitBtn->click();
    EXPECT_EQ(text(form->FileTxtNetworkNameLabel), "");
    EXPECT_FALSE(form->FlowVarCheckBox->isEnabled());

    chooser.answers.push_back(dir.file("p.cvp"));
    // Loading p.cvp brings back its network label, caption and the enabled box.
    form->ProjectLoadBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(text(form->Label12), dir.file("p.cvp"));
    EXPECT_EQ(text(form->FileTxtNetworkNameLabel), dir.file("links.txt"));
    EXPECT_EQ(mainWindow.projectName, "Project: p");
    EXPECT_TRUE(form->FlowVarCheckBox->isEnabled());
    EXPECT_EQ(mainWindow.viewNetworkEnabled, std::optional<bool>(true));
}

// Edits of the network that no export wrote are not thrown away by a new
// conversion of its text file without a question: "Reload all data files" and
// "Convert network file" ask as Exit and "Load an existing project" do, No
// preselected. No leaves the network in memory and the converted files as
// they were; Yes converts. An edit "Save modifications before run" wrote into
// the converted network file counts as well: the text file does not hold it.
TEST_F(BuildInputForm, ReconvertingTheNetworkAsksBeforeUnexportedEditsAreLost) {
    // Each edit kind with each command and each answer: 8 cases in all.
    enum class Edit { StructureInMemory, ValueSaved };
    struct Case {
        Edit edit;
        bool reload; // "Reload all data files", else "Convert network file"
        base::MsgButton answer;
    };
    const Case cases[] = {
        {Edit::StructureInMemory, true, base::kMbNo},  {Edit::StructureInMemory, true, base::kMbYes},
        {Edit::StructureInMemory, false, base::kMbNo}, {Edit::StructureInMemory, false, base::kMbYes},
        {Edit::ValueSaved, true, base::kMbNo},         {Edit::ValueSaved, true, base::kMbYes},
        {Edit::ValueSaved, false, base::kMbNo},        {Edit::ValueSaved, false, base::kMbYes},
    };
    constexpr double kEditedLength = 987.5;
    // n gives each case its own project, e1 to e8, so one case's files do not touch the next.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edit == Edit::ValueSaved ? "value saved" : "structure in memory") +
                     (c.reload ? ", reload" : ", convert") + (c.answer == base::kMbYes ? ", Yes" : ", No"));
        // The edit flags are globals that survive from the previous case, so they are reset first.
        model::EditState = model::NetworkEditState::None;
        model::EditsNotExported = false;
        chooser.answers.push_back(dir.file("e" + std::to_string(++n)));
        form->ProjectCreateBitBtn->click();
        convert(dir.file("links.txt"));
        sink.clear();
        ASSERT_FALSE(model::PipeLayout.empty());
        const std::string netFile = model::ProjectSetupRecord.NetworkRecordFile.utf8();
        // The converted bytes are what a Yes must restore.
        const std::string converted = base::readWholeFile(netFile);
        // The edit: a pipe's length, written into the converted network file
        // as "Save modifications before run" writes it, or held in memory
        // with the structure edited.
        model::PipeLayout[0].Length = kEditedLength;
        model::EditsNotExported = true;
        if (c.edit == Edit::ValueSaved) {
            // Writes the first nPipes entries of PipeLayout over the converted file, with the
            // changed length in the first.
            base::writeRecordFile<model::PipeLayoutType>(
                netFile, std::span<const model::PipeLayoutType>(model::PipeLayout.data(), model::ProjectSetupRecord.nPipes));
        } else {
            // The structure edit stays in memory only, so here the file still equals the converted
            // bytes.
            model::EditState = model::NetworkEditState::Structure;
        }
        // For a saved value this differs from `converted`; a No must leave these bytes.
        const std::string edited = base::readWholeFile(netFile);
        // The confirmation is answered with the case's button.
        sink.script(c.answer);
        if (c.reload) {
            form->ReloadBitBtn->click();
        } else {
            chooser.answers.push_back(dir.file("links.txt"));
            form->ConvertLinkBitBtn->click();
        }
        ASSERT_FALSE(sink.entries().empty());
        const auto& question = sink.entries().front();
        EXPECT_EQ(question.kind, base::MsgKind::Confirmation);
        EXPECT_EQ(question.buttons, base::kMbYes | base::kMbNo);
        // The question is built by the same function, with the command's name in it.
        EXPECT_EQ(question.text, project::unexportedEditsQuestion(c.reload ? "reload all data files"
                                                                            : "convert the network file"));
        if (c.answer == base::kMbNo) {
            EXPECT_EQ(sink.entries().size(), 1u);
            EXPECT_EQ(model::PipeLayout[0].Length, kEditedLength);
            EXPECT_TRUE(model::EditsNotExported);
            EXPECT_TRUE(base::readWholeFile(netFile) == edited);
            // Nothing else was asked: the file dialog of the conversion stays unused.
            if (!c.reload) {
                // With No the conversion asks for no file, so its queued answer is still there; it
                // is cleared so the next case's queue starts empty.
                EXPECT_EQ(chooser.answers.size(), 1u);
                chooser.answers.clear();
            }
        } else {
            // Yes converts links.txt again: the edited length is gone, the flags are cleared and
            // the file has its converted bytes again.
            EXPECT_NE(model::PipeLayout[0].Length, kEditedLength);
            EXPECT_EQ(model::EditState, model::NetworkEditState::None);
            EXPECT_FALSE(model::EditsNotExported);
            EXPECT_TRUE(base::readWholeFile(netFile) == converted);
            EXPECT_TRUE(chooser.answers.empty());
        }
    }
    // No edit: nothing is asked.
    sink.clear();
    // The last case ended with Yes, which cleared the flags, so the reload must ask no
    // confirmation.
    form->ReloadBitBtn->click();
    for (const auto& e : sink.entries()) EXPECT_NE(e.kind, base::MsgKind::Confirmation) << e.text;
}

// A command started by a window message that the reload lets through writes
// nothing while the reload holds the project: were it nested in the reload's
// lock, a reload that fails would put its snapshot back over it unseen.
TEST_F(BuildInputForm, AWriteStartedWhileAReloadRunsIsRefusedNotLostUnseen) {
    base::writeFileAtomic(dir.file("flows.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/flow/average.txt"));
    createProject();
    convert(dir.file("links.txt"));
    chooser.answers.push_back(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    sink.clear();
    // The parameter file's bytes before the reload, which must still be there afterwards.
    const std::string parFile = model::ProjectSetupRecord.ParFileName.utf8();
    const std::string saved = base::readWholeFile(parFile);
    // The flow file now stops the reload: its step time is no number.
    base::writeFileAtomic(dir.file("flows.txt"), "Node\tAverage\tabc\nN1\t1\t1\n");
    form->FlowVarCheckBox->setChecked(true);

    // A dialog's save (the settings dialog writes the parameter file so),
    // started by a message the reload's conversions let run.
    bool wrote = false;
    std::string refusal;
    // A zero-time single shot runs when events are next processed, which happens inside the
    // reload's conversions, not before the click.
    QTimer::singleShot(0, form.get(), [&] {
        // A changed entry, so a write that got through would change the file's bytes.
        model::ParSetRecord.Entries[71].Mean = 17.25;
        try {
            // The write is expected to throw while the reload holds the project; the message is
            // kept for the check below.
            project::writeParameterFile();
            wrote = true;
        } catch (const std::exception& e) {
            refusal = e.what();
        }
    });
    form->ReloadBitBtn->click();

    EXPECT_FALSE(wrote) << "written inside the reload's lock, then put back when the reload failed";
    EXPECT_NE(refusal.find("in use by another command of this window"), std::string::npos) << refusal;
    EXPECT_EQ(base::readWholeFile(parFile), saved);
    bool stopped = false;
    // Checks that the reload did fail at the flow file, as the test's point needs.
    for (const auto& e : sink.entries()) stopped = stopped || e.text.find("stopped at the flow file") != std::string::npos;
    EXPECT_TRUE(stopped) << "the reload did not fail as the test needs";
}

} // namespace

// ---- The window on small screens, long paths, its file dialogs ----------------------------

namespace corvane_placement {

using namespace corvane;

// The same fixture, under another name for the placement tests.
class BuilderOnScreen : public BuildInputForm {};

TEST_F(BuilderOnScreen, FitsTheScreenAndKeepsItsSizeWithALongPath) {
    // The available geometry leaves out the screen's panels.
    const QRect available = form->screen()->availableGeometry();
    // Placed within the screen's available area, Close and the last log row in view.
    EXPECT_TRUE(available.contains(form->geometry())) << available.width() << "x" << available.height();
    // Close's rectangle in the form's coordinates; it must lie inside the form.
    const QRect close(form->CloseBitBtn->mapTo(form.get(), QPoint(0, 0)), form->CloseBitBtn->size());
    EXPECT_TRUE(form->rect().contains(close));
    const QSize hintBefore = form->sizeHint();

    // A project whose path is 250 characters long.
    const std::string folder = dir.file(std::string(250 - dir.path().size() - 7, 'f'));
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/p.cvp";
    ASSERT_EQ(path.size(), 250u);
    chooser.answers.push_back(path);
    form->ProjectCreateBitBtn->click();
    ASSERT_EQ(text(form->Label12), path);
    // Lets the layout take the new label text into account before the sizes are read.
    QCoreApplication::processEvents();

    // The window asks for no more width than before, and fits 1366 x 768
    // with its frame (8 + 8 by 31 + 8 pixels) and a panel of 28 pixels.
    EXPECT_LE(form->sizeHint().width(), hintBefore.width());
    // The frame adds 8 + 8 = 16 pixels in width and 31 + 8 = 39 in height; the height must fit 768
    // less the 28-pixel panel, which is 740.
    EXPECT_LE(form->minimumSizeHint().width() + 16, 1366);
    EXPECT_LE(form->minimumSizeHint().height() + 39, 768 - 28);
    EXPECT_TRUE(available.contains(form->geometry()));
    // The path label shows the path elided in the middle, the whole path as its tooltip.
    auto* label = dynamic_cast<ui::PathLabel*>(form->Label12);
    ASSERT_NE(label, nullptr);
    EXPECT_NE(label->shownText(), label->text());
    // Elided in the middle: the start of the path and the file name stay visible.
    EXPECT_TRUE(label->shownText().startsWith(QString::fromStdString(path.substr(0, 3))));
    EXPECT_TRUE(label->shownText().endsWith(QStringLiteral("p.cvp")));
    EXPECT_EQ(label->effectiveToolTip().toStdString(), path);
}

TEST_F(BuilderOnScreen, TheFileDialogOpensInTheProjectsFolderAndClosesItsCompletionList) {
    const std::string folder = dir.file("Town");
    std::filesystem::create_directory(folder);
    base::writeFileAtomic(folder + "/links.txt", base::readWholeFile(dir.file("links.txt")));
    chooser.answers.push_back(folder + "/p");
    form->ProjectCreateBitBtn->click();
    // A null chooser makes the form use its own QFileDialog, OpenDialog1.
    form->setFileChooser(nullptr); // the window's own dialogs

    QString openedIn;
    bool completionShown = false;
    // Runs once the dialog's modal loop is processing events, reads where it opened, then closes
    // it.
    QTimer::singleShot(0, form.get(), [&] {
        QFileDialog* dialog = form->OpenDialog1;
        openedIn = dialog->directory().absolutePath();
        // The dialog's name field, found by its object name; without it no completion is tried and
        // the ASSERT below fails.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* completer = name ? name->completer() : nullptr;
        if (completer) {
            // The name typed so far, its completions listed as typing lists them.
            name->setText(QStringLiteral("lin"));
            // The folder's listing fills in over time, so the prefix and completion are retried
            // until the popup shows, for up to 60000 ms.
            completionShown = QTest::qWaitFor([&] {
                completer->setCompletionPrefix(openedIn + QStringLiteral("/lin"));
                if (completer->completionCount() > 0) completer->complete();
                return completer->popup()->isVisible();
            }, 60000);
        }
        dialog->reject();
    });
    form->ConvertLinkBitBtn->click();
    EXPECT_EQ(openedIn.toStdString(), folder);
    ASSERT_TRUE(completionShown) << "the typed name opened no completion list";
    auto* completer = form->OpenDialog1->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->completer();
    // Once the dialog is closed, its completion list must be hidden too.
    EXPECT_FALSE(completer->popup()->isVisible());
}

// The save dialog asks before an existing file is chosen unless the command
// asks itself: then the question comes once.
TEST_F(BuilderOnScreen, ASaveDialogLeavesTheOverwriteQuestionToACommandThatAsksItself) {
    // The chooser built on the form's own open and save dialogs.
    ui::DialogFileChooser dialogs(form.get(), form->OpenDialog1, form->SaveDialog1);
    for (const bool dialogAsks : {true, false}) {
        SCOPED_TRACE(dialogAsks);
        project::FileDialogRequest request;
        request.filter = "Export a new network file (*.txt)|*.txt";
        request.title = "Export a new network file";
        request.folder = dir.path();
        request.fileName = "links.txt"; // exists
        request.confirmOverwrite = dialogAsks;
        std::optional<bool> confirms;
        QTimer::singleShot(0, form.get(), [&] {
            // The save dialog that chooseFileToSave opened is the active modal widget; if none
            // opened, confirms stays empty.
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The dialog asks before overwriting unless DontConfirmOverwrite is set.
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            dialog->reject();
        });
        // The dialog was rejected, so no file is chosen.
        EXPECT_EQ(dialogs.chooseFileToSave(request), std::nullopt);
        ASSERT_TRUE(confirms.has_value()) << "the dialog did not open";
        EXPECT_EQ(*confirms, dialogAsks);
    }
}

// The window's own file dialog proposes the stored file of the dialog's kind,
// or no file: never the file chosen last in another dialog (the link file in
// the flow dialog, the flow file in the matter dialog).
TEST_F(BuilderOnScreen, EachFileDialogProposesAFileOfItsOwnKind) {
    base::writeFileAtomic(dir.file("flows.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/flow/average.txt"));
    createProject();
    form->setFileChooser(nullptr); // the window's own dialogs
    QFileDialog* dialog = form->OpenDialog1;
    // Looked up on each use; the dialog's children are found again each time.
    const auto nameField = [&] { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); };
    ASSERT_NE(nameField(), nullptr);
    // Accepts `path` in the dialog the next click opens.
    const auto acceptNext = [&](const std::string& path) {
        // path is captured by value, since the lambda runs after acceptNext has returned.
        QTimer::singleShot(0, form.get(), [&, path] {
            // Typed into the name field (which a selection does not fill while it has the focus).
            nameField()->setText(QString::fromStdString(path));
            // DirectConnection calls accept at once; if the dialog is still visible the name was
            // not taken, and reject ends its loop.
            QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
            if (dialog->isVisible()) dialog->reject(); // not accepted: the test fails below, it does not hang
        });
    };
    // The name the dialog that `button` opens proposes; the dialog is cancelled.
    const auto proposal = [&](QPushButton* button) {
        // Stays "<no dialog>" if the click opened no dialog, so the comparison fails with that
        // text.
        QString shown = QStringLiteral("<no dialog>");
        QTimer::singleShot(0, form.get(), [&] {
            shown = nameField()->text();
            dialog->reject();
        });
        button->click();
        return shown.toStdString();
    };

    acceptNext(dir.file("links.txt"));
    form->ConvertLinkBitBtn->click();
    ASSERT_EQ(model::ProjectSetupRecord.NetworkFileName.utf8(), dir.file("links.txt"));
    // The flow dialog proposes nothing, not the link file just chosen.
    EXPECT_EQ(proposal(form->ConvertFlowBitBtn), "");

    acceptNext(dir.file("flows.txt"));
    form->ConvertFlowBitBtn->click();
    ASSERT_EQ(model::ProjectSetupRecord.FlowFileName.utf8(), dir.file("flows.txt"));
    // Only the file's name is expected in the name field; the folder is not part of it.
    const struct {
        const char* button;
        const char* expected;
    } cases[] = {
        {"ConvertMatterBitBtn", ""},       {"ConvertNodesBitBtn", ""},        {"ConvertDosingBitBtn", ""},
        {"ConvertFlowRestrictionBitBtn", ""}, {"ConvertSedDataBitBtn", ""}, {"ConvertNodeCalloutsBitBtn", ""},
        {"ConvertFlowBitBtn", "flows.txt"}, // its own file
        {"ConvertLinkBitBtn", "links.txt"},
    };
    for (const auto& c : cases) {
        auto* button = form->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(proposal(button), c.expected) << c.button;
    }
}

} // namespace corvane_placement
