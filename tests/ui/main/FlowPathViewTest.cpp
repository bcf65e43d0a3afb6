// The flow path in the main window after a run of the fixture network (P1 to
// P9 through a fork at N5): the choice of its ends, the search with its
// summary and path chart, the picks on the path chart, the pipe-name file,
// and the commands that act on files or close the window while a run goes on.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>

#include <gtest/gtest.h>

#include "MainFormFixture.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

// Fixture in which every test starts after the fixture network is converted into a new project
// "Town" and run once. The scripted chooser answers the main form's file prompts, and the sink is
// emptied so that a test sees only its own messages.
class FlowPathView : public corvane::testing::MainFormWithBuilder {
protected:
    void SetUp() override {
        MainFormWithBuilder::SetUp();
        // The form takes its file names from `chooser`. TearDown unhooks it before the base class
        // resets the form.
        form->setFileChooser(&chooser);
        convertedProject();
        // The run fills PipeListBox. If no pipe is listed, the fatal assertion ends SetUp and
        // gtest skips the test body.
        form->RunBitBtn->click();
        ASSERT_GT(form->PipeListBox->count(), 0);
        // Drops the messages from the conversion and the run, so that later checks on `sink` count
        // only what the test itself causes.
        sink.clear();
    }
    void TearDown() override {
        form->setFileChooser(nullptr);
        MainFormWithBuilder::TearDown();
    }
    // Scans model::PipeLayout in order and returns the index of the first pipe with that name.
    // With no match it records a non-fatal failure and returns -1, so the test goes on and fails
    // at its next comparison.
    static std::int32_t pipeNamed(const char* name) {
        for (std::size_t p = 0; p < model::PipeLayout.size(); ++p)
            if (model::PipeLayout[p].PipeName.view() == name) return static_cast<std::int32_t>(p);
        ADD_FAILURE() << "no pipe " << name;
        return -1;
    }
    // Puts PipeListBox's current row on the row that map::focusRow gives for the named pipe. The
    // From and To buttons read that row.
    void select(const char* name) { form->PipeListBox->setCurrentRow(static_cast<int>(*map::focusRow(pipeNamed(name)))); }
    // Each button takes whatever row is current when it is clicked, so each select must come right
    // before its own button.
    void choose(const char* from, const char* to) {
        select(from);
        form->FromPipeBitBtn->click();
        select(to);
        form->ToPipeBitBtn->click();
    }
    // Turns the pipe indices in map::FlowPath into pipe names, in path order, so a whole path can
    // be compared in one expectation.
    std::vector<std::string> pathNames() const {
        std::vector<std::string> names;
        for (const auto p : map::FlowPath) names.push_back(model::PipeLayout[static_cast<std::size_t>(p)].PipeName.str());
        return names;
    }
};

// Searches P1 to P9 with the water-depth choice and the node profile on, then checks the summary,
// both chart titles, the marks, the wall points and the picks on them.
TEST_F(FlowPathView, ASearchShowsTheSummaryOnceAndThePathChart) {
    form->PageControlGraphs->setCurrentWidget(form->PhysicsTabSheet);
    form->RadioButton20->setChecked(true);
    form->ShowNodesProfileCheckBox->setChecked(true);
    choose("P1", "P9");
    EXPECT_EQ(form->FromPipeLabel->text(), QStringLiteral("From pipe P1"));
    EXPECT_EQ(form->ToPIpeLabel->text(), QStringLiteral("To pipe P9"));
    // The messages are checked right after the search, before anything else adds to the sink.
    form->FromToPipeCalcSpeedButton->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    ASSERT_TRUE(map::FlowPathShown);
    // Seven pipes from P1 to P9. P3 and P6 are not on the path, so the walk took one branch at the
    // fork.
    EXPECT_EQ(pathNames(), (std::vector<std::string>{"P1", "P2", "P4", "P5", "P7", "P8", "P9"}));
    EXPECT_TRUE(form->Chart1->title().startsWith(QStringLiteral("Path from: N1 to N10 Total residence time: ")));
    EXPECT_EQ(form->Chart2->title(), form->Chart1->title());
    // One mark per path pipe, 7 for this path.
    EXPECT_EQ(form->MarkPipesSeries->count(), 7);
    ASSERT_EQ(form->DataListBox->count(), 6);
    EXPECT_EQ(form->DataListBox->item(0)->text(), QStringLiteral("Start pipe: P1"));
    EXPECT_TRUE(form->Plotflowpathtofile1->isEnabled());

    // The path chart: a pair of wall points per path pipe labelled with its position, n + 1 node marks.
    const int n = static_cast<int>(map::FlowPath.size());
    // Worked example with n = 7: 14 wall points, where points 0 and 1 carry label "0", points 4
    // and 5 carry "2", and so on. The label k / 2 is the pipe's position in map::FlowPath.
    ASSERT_EQ(form->PipeWallBottomSeries->count(), 2 * n);
    for (int k = 0; k < 2 * n; ++k)
        EXPECT_EQ(form->PipeWallBottomSeries->label(k), QString::number(k / 2)) << k;
    // Seven pipes on a chain give eight node marks.
    EXPECT_EQ(form->NodesPosSeries->count(), n + 1);
    EXPECT_GT(form->AllFlowQualitySeries->count(), n);

    // Another refresh lists the selected pipe again; the chart stays the path's.
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_NE(form->DataListBox->item(0)->text(), QStringLiteral("Start pipe: P1"));
    EXPECT_EQ(form->PipeWallBottomSeries->count(), 2 * n);

    // A double-click on a wall point (either wall) selects that path pipe.
    form->PipeWallBottomSeriesDblClick(form->PipeWallTopSeries, 5); // labelled 2
    EXPECT_EQ(map::PickedPipe, pipeNamed("P4"));
    EXPECT_EQ(form->PipeListBox->currentRow(), static_cast<int>(*map::focusRow(pipeNamed("P4"))));
    // Outside the path's labels nothing happens.
    form->PipeWallBottomSeriesDblClick(form->PipeWallBottomSeries, 99);
    EXPECT_EQ(map::PickedPipe, pipeNamed("P4"));
}

// Writes the path chart's profile and checks its frame: the title line, the caption line, then one
// tab-separated row per point of AllFlowQualitySeries.
TEST_F(FlowPathView, TheProfileFileHoldsTheChartsPointsWithTheirWalls) {
    form->PageControlGraphs->setCurrentWidget(form->PhysicsTabSheet);
    form->RadioButton20->setChecked(true);
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    // The answer has no extension, and the file is read back as "profile.txt".
    chooser.answers.push_back(dir.file("profile"));
    form->Plotpipeprofiletofile1->trigger();
    const std::string text = base::readWholeFile(dir.file("profile.txt"));
    std::vector<std::string> lines;
    // Splits on CRLF. Every line, the last included, must end in CRLF, or the assertion stops the
    // test.
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    // Two header lines come before the data rows, so the line count is the series' point count +
    // 2.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(form->AllFlowQualitySeries->count()) + 2);
    EXPECT_EQ(QString::fromStdString(lines[0]), form->Chart1->title());
    EXPECT_EQ(lines[1], "Water depth in pipe [m]");
    for (std::size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '\t'), 5) << lines[i];
}

// The file holds one pipe name per line in path order. A name given without an extension gets
// ".txt", and one with an extension is kept as given.
TEST_F(FlowPathView, ThePipeNameFileHoldsTheNamesWithCRLF) {
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    chooser.answers.push_back(dir.file("names"));
    form->Plotflowpathtofile1->trigger();
    // Seven names, each ended by CRLF, the last included.
    EXPECT_EQ(base::readWholeFile(dir.file("names.txt")), "P1\r\nP2\r\nP4\r\nP5\r\nP7\r\nP8\r\nP9\r\n");
    chooser.answers.push_back(dir.file("names.dat"));
    form->Plotflowpathtofile1->trigger();
    // "names.dat" already has an extension, so nothing is appended and no "names.dat.txt" appears.
    EXPECT_TRUE(base::fileExists(dir.file("names.dat")));
    EXPECT_FALSE(base::fileExists(dir.file("names.dat.txt")));
}

// Covers three ways to lose a path: a search against the flow, the same pipe chosen as both ends,
// and opening a project.
TEST_F(FlowPathView, AFailedSearchOrTheSamePipeTwiceLeavesNoPathToWrite) {
    // P9 to P1 runs against the flow, so the search fails with exactly one message.
    choose("P9", "P1");
    form->FromToPipeCalcSpeedButton->click();
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "No flow path exists between these two pipes");
    EXPECT_FALSE(map::FlowPathShown);
    // The failed walk leaves its pipes in map::FlowPath, yet nothing is shown and nothing can be
    // written.
    EXPECT_FALSE(map::FlowPath.empty()); // the walk tried
    EXPECT_FALSE(form->Plotflowpathtofile1->isEnabled());

    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    ASSERT_TRUE(form->Plotflowpathtofile1->isEnabled());
    // The same pipe chosen as From and then as To clears both ends, the marks, the labels (down to
    // their bare prefixes) and the map title.
    select("P5");
    form->FromPipeBitBtn->click();
    form->ToPipeBitBtn->click();
    EXPECT_EQ(map::FlowPathFromPipe, -1);
    EXPECT_EQ(map::FlowPathToPipe, -1);
    EXPECT_FALSE(map::FlowPathShown);
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);
    EXPECT_EQ(form->FromPipeLabel->text(), QStringLiteral("From pipe "));
    EXPECT_EQ(form->ToPIpeLabel->text(), QStringLiteral("To pipe "));
    EXPECT_EQ(form->Chart2->title(), QString());
    EXPECT_FALSE(form->Plotflowpathtofile1->isEnabled());

    // Opening a project forgets the path and the chosen pipes.
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    // Reopening the project clears the path, the shown flag and the chosen start pipe, and
    // disables the path file command.
    form->showOpenedProject();
    EXPECT_TRUE(map::FlowPath.empty());
    EXPECT_FALSE(map::FlowPathShown);
    EXPECT_EQ(map::FlowPathFromPipe, -1);
    EXPECT_FALSE(form->Plotflowpathtofile1->isEnabled());
}

// Starts a run and asks to close from inside it. The run must be stopped, and the window must
// close only after the run returns.
TEST_F(FlowPathView, ClosingDuringARunStopsItAndClosesAfterIt) {
    form->show();
    bool lockedDuringRun = false;
    // A zero-delay timer fires only when events are processed. Here that happens inside the run
    // started at 183, where the lambda checks that the four commands are locked and then asks to
    // close.
    QTimer::singleShot(0, form.get(), [this, &lockedDuringRun] {
        lockedDuringRun = !form->Exit1->isEnabled() && !form->SavePoPnBitBtn->isEnabled() &&
                          !form->Loadahydrauliccalculation1->isEnabled() && !form->RunBitBtn->isEnabled();
        form->close();
    });
    form->RunBitBtn->click();
    EXPECT_TRUE(lockedDuringRun);
    EXPECT_TRUE(model::RunAborted);
    // The click has returned, but the close is only carried out when events are next processed at
    // 188.
    EXPECT_TRUE(form->isVisible()); // not under the run
    // Exit is enabled again once the run is over.
    EXPECT_TRUE(form->Exit1->isEnabled());
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());
}

// Saves the run's hydraulics under a new name, loads them back, saves the project's modifications,
// and runs again. The label always follows the hydraulics last in use.
TEST_F(FlowPathView, LoadingAHydraulicCalculationNamesItInTheLabel) {
    // The project had no hydraulics files when the program started; the run
    // wrote both, and the next start offers to save them.
    EXPECT_FALSE(form->Saveahydrauliccalculation1->isEnabled());
    // The second start reads the same folder, where the first run wrote both hydraulics files, so
    // Save is now enabled.
    restart();
    form->setFileChooser(&chooser);
    ASSERT_TRUE(form->Saveahydrauliccalculation1->isEnabled());
    form->RunBitBtn->click();
    ASSERT_GT(form->PipeListBox->count(), 0);
    // Saving under "run2.wHy" also writes "run2.gHy" beside it.
    chooser.answers.push_back(dir.file("run2.wHy"));
    form->Saveahydrauliccalculation1->trigger();
    EXPECT_TRUE(base::fileExists(dir.file("run2.gHy")));
    chooser.answers.push_back(dir.file("run2.wHy"));
    // Loading asks for the .wHy name, and the label shows its stem "run2" without the extension.
    form->Loadahydrauliccalculation1->trigger();
    EXPECT_EQ(form->HydNameLabel->text(), QStringLiteral("Hydraulic file: run2"));
    EXPECT_EQ(chooser.requests.back().title, "Load a hydraulic calculation (loads both *.wHy and *.gHy)");
    EXPECT_TRUE(sink.entries().empty());

    // "Save modifications before run" writes the network as it is in memory
    // (the start states carry the compositions of the run, which every run
    // draws anew) and leaves the next run to compute the hydraulics.
    const auto& r = model::ProjectSetupRecord;
    // Snapshot of the network file before the save, for a byte-for-byte comparison at 217.
    const std::string net = base::readWholeFile(r.NetworkRecordFile.utf8());
    form->SavePoPnBitBtn->click();
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(base::readWholeFile(r.NetworkRecordFile.utf8()), net);
    // The stamp is zero both in memory and in the project file on disk. The following run is
    // checked to compute the hydraulics again.
    EXPECT_EQ(r.HydraulicsStamp, 0);
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(model::CurrentProjectRecord.ProjectFile.utf8())
                  .HydraulicsStamp,
              0);

    // The next run computes the hydraulics under the project's own names; the
    // label names them, not the calculation loaded before.
    form->RunBitBtn->click();
    // After that run the label names the project's own "Town_hydraulics" again, not "run2".
    EXPECT_EQ(form->HydNameLabel->text(), QStringLiteral("Hydraulic file: Town_hydraulics"));
}

// Checks the ini commands through the hooks set on the form, the buttons with no selected row, and
// the label set by "Load or build a project file".
TEST_F(FlowPathView, TheIniItemsGoThroughTheirHookAndNoSelectedRowChoosesNothing) {
    // The export item stays disabled until setIniFileCommands supplies the hooks.
    EXPECT_FALSE(form->ExportparamtersToINIfile->isEnabled()); // nothing to call yet
    std::vector<std::string> exported, imported;
    // Given in order: save filter, save title, load filter, load title, export hook, import hook.
    // The titles are checked against the chooser's requests at 238 and 241.
    form->setIniFileCommands({"Save (*.ini)|*.ini", "Save title", "Load (*.ini)|*.ini", "Load title",
                              [&](const std::string& f, base::MessageSink&) { exported.push_back(f); return true; },
                              [&](const std::string& f, base::MessageSink&) { imported.push_back(f); return true; }});
    ASSERT_TRUE(form->ExportparamtersToINIfile->isEnabled());
    // The name "set1" reaches the export hook unchanged. The check at 242 shows no ".ini" is
    // added.
    chooser.answers.push_back(dir.file("set1"));
    form->ExportparamtersToINIfile->trigger();
    EXPECT_EQ(chooser.requests.back().title, "Save title");
    // A cancelled prompt never calls the import hook.
    chooser.answers.push_back(std::nullopt); // cancelled
    form->ImportparametersFromINIfile->trigger();
    EXPECT_EQ(chooser.requests.back().title, "Load title");
    EXPECT_EQ(exported, std::vector<std::string>{dir.file("set1")});
    EXPECT_TRUE(imported.empty());

    // With no selected row, both buttons leave the ends at -1, and the search then does nothing
    // and reports nothing.
    form->PipeListBox->setCurrentRow(-1);
    form->FromPipeBitBtn->click();
    form->ToPipeBitBtn->click();
    EXPECT_EQ(map::FlowPathFromPipe, -1);
    EXPECT_EQ(map::FlowPathToPipe, -1);
    form->FromToPipeCalcSpeedButton->click();
    EXPECT_TRUE(map::FlowPath.empty());
    EXPECT_TRUE(sink.entries().empty());

    // "Load or build a project file" labels the output by the project's flow variation.
    form->PipeOutputGroupLabel->setText(QString());
    form->Buildinputfile1->trigger();
    EXPECT_EQ(form->PipeOutputGroupLabel->text(), QStringLiteral("Output variation along the length of pipe"));
}

// Adds a nitrate dosing point on P4 and searches again to get its callouts, then checks that the
// dosing list selects that pipe.
TEST_F(FlowPathView, CalloutMarksFollowTheirSwitchesAndTheDosingListSelectsItsPipe) {
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    // The same path with no dosing points and DosingShown off draws no callouts.
    EXPECT_EQ(form->PipeProfileCalloutsSeries->count(), 0); // both switched off
    // A single dosing point on pipe P4 with one NO3 value.
    model::DosingPoints.assign(1, model::DosingType{});
    model::DosingPoints[0].n = static_cast<std::uint32_t>(pipeNamed("P4"));
    model::DosingPoints[0].NO3 = {1};
    form->DosingShown = true;
    form->FromToPipeCalcSpeedButton->click();
    // With DosingShown on, the second search draws four callouts, and the one at index 2 is
    // labelled "Nitrate".
    ASSERT_EQ(form->PipeProfileCalloutsSeries->count(), 4);
    EXPECT_EQ(form->PipeProfileCalloutsSeries->label(2), QStringLiteral("Nitrate"));

    // The overview lists the one dosed pipe. Clicking its row picks P4 and moves PipeListBox to
    // P4's row.
    form->FillDosingOverview();
    ASSERT_EQ(form->DosePipeListBox->count(), 1);
    form->DosePipeListBox->setCurrentRow(0);
    form->DosePipeListBoxClick(form->DosePipeListBox);
    EXPECT_EQ(map::PickedPipe, pipeNamed("P4"));
    EXPECT_EQ(form->PipeListBox->currentRow(), static_cast<int>(*map::focusRow(pipeNamed("P4"))));
    model::DosingPoints.clear();
}

using FlowVariationView = corvane::testing::MainFormWithBuilder;

// Builds "Town" with FlowVarCheckBox checked before the flow conversion, unlike convertedProject,
// so the run has 24 hourly steps.
TEST_F(FlowVariationView, OverTimeTheChartShowsTheStepsAndThePathsAirDisplacement) {
    chooser.answers.push_back(dir.file("Town"));
    builder->ProjectCreateBitBtn->click();
    builder->FlowVarCheckBox->setChecked(true);
    // Copies each fixture into the test folder without its directory, so "links/links.txt" becomes
    // "links.txt" and "flow/diurnal24.txt" becomes "diurnal24.txt".
    for (const char* f : {"links/links.txt", "flow/diurnal24.txt"})
        base::writeFileAtomic(dir.file(std::string(f).substr(std::string(f).find('/') + 1)),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
    chooser.answers.push_back(dir.file("links.txt"));
    builder->ConvertLinkBitBtn->click();
    chooser.answers.push_back(dir.file("diurnal24.txt"));
    builder->ConvertFlowBitBtn->click();
    ASSERT_TRUE(model::ProjectSetupRecord.FlowVariation);
    // Both are set in the live parameter record before the run reads them.
    model::ParSetRecord.DiurnalSimShow = 0;
    model::ParSetRecord.IniHours = 0;
    form->RunBitBtn->click();
    ASSERT_GT(form->PipeListBox->count(), 0);

    form->PageControlGraphs->setCurrentWidget(form->PhysicsTabSheet);
    // RadioButton17 (water flow) over time gives one point per step, 24 in all, plotted against a
    // time axis with markers.
    form->RadioButton17->setChecked(true);
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_EQ(form->AllFlowQualitySeries->count(), 24);
    EXPECT_EQ(form->Chart1->bottomAxis().title(), QStringLiteral("Time [h]"));
    EXPECT_TRUE(form->AllFlowQualitySeries->pointerVisible());

    // The water depth over time: horizontal walls.
    form->RadioButton20->setChecked(true);
    form->PipeListBoxClick(form->PipeListBox);
    // Over time, the depth wall is two points at the same height.
    ASSERT_EQ(form->PipeWallBottomSeries->count(), 2);
    EXPECT_EQ(form->PipeWallBottomSeries->y(0), form->PipeWallBottomSeries->y(1));

    // The air displacement summed over a path, titled by its end nodes.
    form->PipeListBox->setCurrentRow(static_cast<int>(*map::focusRow(0)));
    form->FromPipeBitBtn->click();
    std::int32_t last = 0;
    for (std::size_t p = 0; p < model::PipeLayout.size(); ++p)
        if (model::PipeLayout[p].PipeName.view() == "P9") last = static_cast<std::int32_t>(p);
    form->PipeListBox->setCurrentRow(static_cast<int>(*map::focusRow(last)));
    form->ToPipeBitBtn->click();
    form->FromToPipeCalcSpeedButton->click();
    ASSERT_TRUE(map::FlowPathShown);
    // RadioButton56 sums the air displacement over the path's pipes, and the title names the end
    // nodes N1 and N10.
    form->RadioButton56->setChecked(true);
    form->PipeListBoxClick(form->PipeListBox);
    EXPECT_EQ(form->AllFlowQualitySeries->count(), 24);
    EXPECT_EQ(form->Chart1->title(), QStringLiteral("From N1 to N10"));
}

} // namespace

// The map's title names the path's end nodes: it goes with the path when
// another project is opened or another network converted, also after a run.
TEST_F(FlowPathView, AnotherProjectOrNetworkTakesThePathsTitleOffTheMap) {
    // Makes a path, then checks that converting another network clears it and its title, and that
    // creating another project and running it leaves no title or marks behind.
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    ASSERT_TRUE(form->Chart2->title().startsWith(QStringLiteral("Path from: N1 to N10")));

    // Another network converted into the project.
    chooser.answers.push_back(dir.file("links.txt"));
    // Converting links.txt again (the copy left by the fixture) clears the map title and the path
    // at once.
    builder->ConvertLinkBitBtn->click();
    EXPECT_EQ(form->Chart2->title(), QString());
    EXPECT_TRUE(map::FlowPath.empty());

    // Back to a path, then another project, converted and run once.
    convertedProject();
    form->RunBitBtn->click();
    choose("P1", "P9");
    form->FromToPipeCalcSpeedButton->click();
    ASSERT_FALSE(form->Chart2->title().isEmpty());
    chooser.answers.push_back(dir.file("Other"));
    // Creating "Other" takes the title off before anything is converted into it.
    builder->ProjectCreateBitBtn->click();
    EXPECT_EQ(form->Chart2->title(), QString());
    for (const char* f : {"links.txt", "flow.txt"})
        base::writeFileAtomic(dir.file(f), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/pipeview/" + f));
    chooser.answers.push_back(dir.file("links.txt"));
    builder->ConvertLinkBitBtn->click();
    chooser.answers.push_back(dir.file("flow.txt"));
    builder->ConvertFlowBitBtn->click();
    // Only the messages from this run are checked, and the run must leave the map with no title
    // and no marks.
    sink.clear();
    form->RunBitBtn->click();
    for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
    EXPECT_EQ(form->Chart2->title(), QString());
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);
}
