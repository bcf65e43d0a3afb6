// The whole program, its windows created and connected as the program runs
// them, offscreen: the enabled state of every menu item and every button of
// the main window at each step of two sessions on the example network of the
// walk-through, against the rules of the commands.
//
// Session one starts in an empty folder, opens the converted project in the
// project builder, runs it, finds a flow path, deletes a pipe off the path
// and then one of the path. Session two starts again in the same folder (the
// project is remembered and its hydraulics files exist) and presses "Run
// once" after the converted network file was removed, which refuses the run.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWindows.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditNetLayoutForm.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/ProjectDiskWatch.h"
#include "ui/platform/Chart.h"
#include "project/forms/BuildInputForm.h"
#include "support/RunCvtool.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"
#include "ui/main/TestApp.h"

using namespace corvane;

namespace {

// The steps after which the states are compared, in the order they happen.
enum Stage { kNoProject, kOpened, kRun, kPathFound, kEdited, kPathCut, kRestarted, kRefusedRun, kStages };
const char* const kStageNames[kStages] = {"start-up without a project",
                                          "the converted project opened in the builder",
                                          "Run once",
                                          "a flow path found",
                                          "a pipe off the path deleted",
                                          "a pipe of the path deleted",
                                          "start-up with the remembered project",
                                          "Run once refused (converted network file missing)"};

// One character a stage: '+' enabled, '-' disabled.
struct Rule {
    const char* control;
    const char* states;
};

// The rules of the commands. A button of the main window not named here is
// always enabled; every menu item is named here.
const Rule kRules[] = {
    //                                      start open run path edit cut restart refused
    {"RunModelOnce", /*                 */ "++++++++"},
    {"About1", /*                       */ "++++++++"},
    {"Exit1", /*                        */ "++++++++"},
    {"Buildinputfile1", /*              */ "++++++++"},
    // While the project file exists; the builder enables it on loading one.
    {"Wastewaterquality1", /*           */ "-+++++++"},
    // At start-up, when both hydraulics files of the project exist; nothing changes it later.
    {"Saveahydrauliccalculation1", /*   */ "------++"},
    {"Loadahydrauliccalculation1", /*   */ "++++++++"},
    {"Stochastic1", /*                  */ "++++++++"},
    {"Copytheselectedgraphtoclipboard1", "++++++++"},
    {"Plotgraphtoenhancedmetafile1", /* */ "++++++++"},
    {"Plotpipeprofiletofile1", /*       */ "++++++++"},
    // Enabled at the end of a run that got past loading its inputs.
    {"QGISexport1", /*                  */ "--++++--"},
    {"Writeoutputtotextfile1", /*       */ "--++++--"},
    {"FindlengthsOfCharacteristics", /**/ "--++++--"},
    {"Flowbalance", /*                  */ "--++++--"},
    {"Runbatchsimulations", /*          */ "--++++--"},
    // While a flow path of at least one pipe is selected.
    {"Plotflowpathtofile1", /*          */ "---++---"},
    {"Writeflowpathdatatotextfile1", /* */ "---++---"},
    {"Setup1", /*                       */ "++++++++"},
    {"Resetallgraphs1", /*              */ "++++++++"},
    {"ExportparamtersToINIfile", /*     */ "++++++++"},
    {"ImportparametersFromINIfile", /*  */ "++++++++"},
    // Enabled by the run command, also when it refuses to run.
    {"Extractpartofnetwork1", /*        */ "--++++-+"},
    {"Modifyupstreamflow1", /*          */ "--++++-+"},
    {"ModifyUpstreamQuality", /*        */ "--++++-+"},
    {"Exportmodifiednetwork1", /*       */ "--++++-+"},
    {"CorrosionScenarious", /*          */ "--++++-+"},
    // While the project's text file exists (the project has no dosing file).
    {"ViewNetworkFile", /*              */ "-+++++++"},
    {"ViewFlowFile", /*                 */ "-+++++++"},
    {"ViewMatterFile", /*               */ "-+++++++"},
    {"ViewDosingfile", /*               */ "--------"},
    {"Autocalibratekeyconstants1", /*   */ "++++++++"},
    {"Autocalibratechemicaldosing1", /* */ "++++++++"},
    // The buttons the rules name: always enabled ("Dose to:", "Information
    // on network" and "Brisko integration" act only under their condition).
    {"RunBitBtn", /*                    */ "++++++++"},
    {"RunStochasticBitBtn", /*          */ "++++++++"},
    {"AbortBitBtn", /*                  */ "++++++++"},
    {"DoseBitBtn", /*                   */ "++++++++"},
    {"BriskoBitBtn", /*                 */ "++++++++"},
    {"SetNewRestrictionBitBtn", /*      */ "++++++++"},
    {"AutoFindFlowRestrictionsBitBtn", "++++++++"},
    {"SavePoPnBitBtn", /*               */ "++++++++"},
    {"CheckFlowDivisionValidBitBtn", /* */ "++++++++"},
    {"EditNetLayoutBitBtn", /*          */ "++++++++"},
    {"ShowCharacteristicsBitBtn", /*    */ "++++++++"},
    {"TruncateBitBtn", /*               */ "++++++++"},
    // The node choices of the pipe view: only in flow-variation mode.
    {"RadioButton15", /*                */ "--------"},
    {"RadioButton16", /*                */ "--------"},
    {"RadioButton35", /*                */ "--------"},
    {"RadioButton36", /*                */ "--------"},
};

class CommandEnabling : public ::testing::Test {
protected:
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    corvane::testing::ScriptedChooser chooser;
    QTimer modalWatch;
    std::vector<std::string> modalDialogs;

    void SetUp() override {
        corvane::testing::qtApp();
        base::setDecimalSeparator('.');
        // No window may wait for an answer: a modal window that opens is
        // noted and closed.
        modalWatch.setInterval(20);
        QObject::connect(&modalWatch, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modalDialogs.push_back(modal->windowTitle().toStdString());
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                else modal->close();
            }
        });
        modalWatch.start();
        // The walk-through's example network with its average flows and
        // matter, converted into the project Town in the test's folder.
        for (const char* f : {"links.txt", "flow.txt", "matter.txt"})
            base::writeFileAtomic(dir.file(f),
                                  base::readWholeFile(std::string(CORVANE_FIXTURES) + "/pipeview/" + f));
        const std::string project = dir.file("Town.cvp");
        const std::vector<std::vector<std::string>> steps = {{"new", project},
                                                             {"convert", "network", project, dir.file("links.txt")},
                                                             {"convert", "flow", project, dir.file("flow.txt")},
                                                             {"convert", "matter", project, dir.file("matter.txt")}};
        for (const auto& args : steps) {
            const corvane::testing::ToolRun r = corvane::testing::runCvtool(args);
            ASSERT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
        }
    }
    void TearDown() override {
        stopProgram();
        modalWatch.stop();
        EXPECT_TRUE(modalDialogs.empty()) << "a modal window opened: " << modalDialogs.front();
    }

    // The program as a process starts it: a fresh model, every window.
    void startProgram() {
        model::liveModel() = model::ModelData{};
        editing::resetEditState();
        ui::createProgramWindows(dir.path(), &sink);
        ui::CV_MainForm->setFileChooser(&chooser);
        ui::CV_BuildInputForm->setMessageSink(&sink);
        ui::CV_BuildInputForm->setFileChooser(&chooser);
        ui::CV_MainForm->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ui::CV_MainForm));
    }
    void stopProgram() {
        if (!ui::CV_MainForm) return;
        ui::deleteProgramWindows();
        model::liveModel() = model::ModelData{};
        editing::resetEditState();
        map::PipeNameIndexList.clear();
        map::resetPickState();
        // The program started again is a new process: it has noted nothing
        // of its project on disk.
        project::forgetProjectOnDisk();
    }

    static ui::TCV_MainForm& form() { return *ui::CV_MainForm; }
    static const model::PipeLayoutType& pipeNamed(const char* name) {
        for (const auto& p : model::PipeLayout)
            if (p.PipeName.str() == name) return p;
        throw std::runtime_error(std::string("no pipe ") + name);
    }
    static void selectPipe(const char* name) {
        QListWidget* list = form().PipeListBox;
        const auto found = list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name;
        list->setCurrentItem(found.front());
    }

    // "Edit, delete, connect network", "Delete pipes", the pipe double-clicked
    // on the map, "Delete pipes in list".
    static void deletePipe(const char* name) {
        form().EditNetLayoutBitBtn->click();
        ASSERT_TRUE(ui::CV_EditNetLayoutForm->isVisible());
        ui::CV_EditNetLayoutForm->DeletePipeBitBtn->click();
        ASSERT_TRUE(ui::CV_DeletePipesForm->isVisible());
        form().PageControl1->setCurrentWidget(form().NetworkLayoutTabSheet);
        const model::PipeLayoutType& pipe = pipeNamed(name);
        const QPointF middle =
            form().Chart2->dataToPixel(QPointF((pipe.UpX + pipe.DwX) / 2, (pipe.UpY + pipe.DwY) / 2));
        QTest::mouseDClick(form().Chart2, Qt::LeftButton, {}, middle.toPoint());
        ASSERT_EQ(ui::CV_DeletePipesForm->PipesToDeleteListBox->count(), 1);
        const std::size_t pipes = model::PipeLayout.size();
        ui::CV_DeletePipesForm->DeletePipesInListBitBtn->click();
        ASSERT_EQ(model::PipeLayout.size(), pipes - 1);
    }

    // Every menu item and every button of the main window against its rule.
    static void expectStates(Stage stage) {
        SCOPED_TRACE(kStageNames[stage]);
        std::map<std::string, bool> expected;
        for (const Rule& r : kRules) expected[r.control] = r.states[stage] == '+';
        std::map<std::string, bool> seen;
        for (QAction* menu : form().menuBar()->actions()) {
            ASSERT_NE(menu->menu(), nullptr);
            for (QAction* item : menu->menu()->actions()) {
                if (item->isSeparator()) continue;
                const std::string name = item->objectName().toStdString();
                seen[name] = true;
                const auto rule = expected.find(name);
                if (rule == expected.end()) {
                    ADD_FAILURE() << "no rule for the menu item " << name;
                    continue;
                }
                // "Plot the graph profile to a file" is shown only on the page
                // "Flow and quality", every other item always; a hidden item
                // is a disabled one.
                const bool shown = item != form().Plotpipeprofiletofile1 ||
                                   form().PageControl1->currentWidget() == form().FlowQualityTabSheet;
                EXPECT_EQ(item->isVisible(), shown) << name;
                EXPECT_EQ(item->isEnabled(), rule->second && shown)
                    << name << " \"" << item->text().toStdString() << "\"";
            }
        }
        for (QAbstractButton* button : form().findChildren<QAbstractButton*>()) {
            if (button->window() != &form()) continue; // a button of another window
            if (qobject_cast<QTabBar*>(button->parentWidget())) continue; // the scroll arrows of a page control
            const std::string name = button->objectName().toStdString();
            const auto rule = expected.find(name);
            const bool isCommand = !qobject_cast<QCheckBox*>(button) && !qobject_cast<QRadioButton*>(button);
            if (rule == expected.end() && !isCommand) continue; // a choice, not a command
            seen[name] = true;
            const bool enabled = rule == expected.end() ? true : rule->second;
            EXPECT_EQ(button->isEnabled(), enabled) << name << " \"" << button->text().toStdString() << "\"";
        }
        for (const Rule& r : kRules) EXPECT_TRUE(seen.count(r.control)) << "no control " << r.control;
    }
};

TEST_F(CommandEnabling, EveryCommandFollowsItsRuleThroughTwoSessions) {
    // Session one: no "General.dat" in the working folder.
    ASSERT_FALSE(base::fileExists(dir.file("General.dat")));
    ASSERT_NO_FATAL_FAILURE(startProgram());
    expectStates(kNoProject);

    // "Load or build a project file", "Load a project", Close.
    form().Buildinputfile1->trigger();
    ASSERT_TRUE(ui::CV_BuildInputForm->isVisible());
    chooser.answers.push_back(dir.file("Town.cvp"));
    ui::CV_BuildInputForm->ProjectLoadBitBtn->click();
    ui::CV_BuildInputForm->CloseBitBtn->click();
    ASSERT_EQ(model::CurrentProjectRecord.ProjectFile.utf8(), dir.file("Town.cvp"));
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    expectStates(kOpened);

    form().RunBitBtn->click();
    ASSERT_EQ(form().PipeListBox->count(), 5);
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    expectStates(kRun);

    // The path from P1 to P3 through the rising main.
    selectPipe("P1");
    form().FromPipeBitBtn->click();
    selectPipe("P3");
    form().ToPipeBitBtn->click();
    form().FromToPipeCalcSpeedButton->click();
    EXPECT_EQ(map::FlowPath.size(), 4u);
    expectStates(kPathFound);

    // The side pipe S1 deleted: the path keeps its pipes.
    ASSERT_NO_FATAL_FAILURE(deletePipe("S1"));
    EXPECT_TRUE(model::structureEdited());
    EXPECT_EQ(map::FlowPath.size(), 4u);
    expectStates(kEdited);

    // P2 deleted: no path is left to write.
    ASSERT_NO_FATAL_FAILURE(deletePipe("P2"));
    EXPECT_TRUE(map::FlowPath.empty());
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    expectStates(kPathCut);

    // Session two: "General.dat" names the project, whose hydraulics files
    // the run of session one wrote.
    stopProgram();
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ASSERT_EQ(model::CurrentProjectRecord.ProjectFile.utf8(), dir.file("Town.cvp"));
    ASSERT_TRUE(base::fileExists(model::ProjectSetupRecord.WaterHydFile.utf8()));
    ASSERT_TRUE(base::fileExists(model::ProjectSetupRecord.GasHydFile.utf8()));
    expectStates(kRestarted);

    // The converted network file is gone, removed before the program read the
    // project: the run command refuses without a message (both text files
    // exist) and still enables its five items. (Removed while the window holds
    // the project, it is a change of another program, which the run command
    // reports before it reads the project again.)
    const std::string network = model::ProjectSetupRecord.NetworkRecordFile.utf8();
    stopProgram();
    std::filesystem::remove(network);
    ASSERT_NO_FATAL_FAILURE(startProgram());
    form().RunBitBtn->click();
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_EQ(form().PipeListBox->count(), 0);
    expectStates(kRefusedRun);
}

// The messages about edits that no export wrote name Tools, "Export network,
// flow, restrictions, chemicals": the item can be used whenever they are
// shown, also when the network was edited before any run.
TEST_F(CommandEnabling, TheExportTheEditMessagesNameCanBeUsedBeforeAnyRun) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    form().Buildinputfile1->trigger();
    chooser.answers.push_back(dir.file("Town.cvp"));
    ui::CV_BuildInputForm->ProjectLoadBitBtn->click();
    ui::CV_BuildInputForm->CloseBitBtn->click();
    ASSERT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    EXPECT_FALSE(form().Exportmodifiednetwork1->isEnabled()); // nothing to export yet, no run

    ASSERT_NO_FATAL_FAILURE(deletePipe("S1"));
    ASSERT_TRUE(model::editsNotExported());
    EXPECT_TRUE(form().Exportmodifiednetwork1->isEnabled());
    // The items the run enables stay as they were.
    EXPECT_FALSE(form().Extractpartofnetwork1->isEnabled());
    EXPECT_FALSE(form().QGISexport1->isEnabled());

    // Exit asks (No preselected: the program stays) and names the item, which can be used.
    form().Exit1->trigger();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].answer, base::kMbNo);
    EXPECT_NE(sink.entries()[0].text.find("\"Export network, flow, restrictions, chemicals\""), std::string::npos)
        << sink.entries()[0].text;
    EXPECT_EQ(form().Exportmodifiednetwork1->text(), QStringLiteral("Export network, flow, restrictions, chemicals"));
    EXPECT_TRUE(form().Exportmodifiednetwork1->isEnabled());
    EXPECT_TRUE(form().isVisible());
}

} // namespace
