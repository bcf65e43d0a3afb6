// The main window started in a prepared working folder: its caption, size,
// labels, result choices, map lists and which commands it offers.
#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "support/TempDir.h"
#include "ui/main/AboutForm.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"

using namespace corvane;
using corvane::testing::TempDir;

namespace {

// What a prepared folder holds.
struct Folder {
    // Without a project, prepare writes nothing, not even General.dat.
    bool project = false;       // General.dat names an existing project
    bool flowVariation = false; // 24 time steps with flow variation
    // Written into the project's parameter file. The cases use 1 and 0.
    int diurnalSimShow = 0;
    // Also writes the .gHy file, so both hydraulics files exist; otherwise only the .wHy is
    // written.
    bool bothCacheFiles = false;
};

// Writes "General.dat", the project "Harbour.cvp" with its network, flow and
// dosing text files (no matter file) and its parameter file "Harbour.par"
// (IniHours 12, pipe dimensions in "mm").
void prepare(const TempDir& dir, const Folder& f) {
    // An empty folder is the "EmptyFolder" start case.
    if (!f.project) return;
    const std::string projectPath = dir.file("Harbour.cvp");
    model::ProjectSetupRecordT project{};
    project.ParFileName.assignUtf8(dir.file("Harbour.par"));
    project.NetworkFileName.assignUtf8(dir.file("links.txt"));
    project.FlowFileName.assignUtf8(dir.file("flow.txt"));
    // The matter file is named but never written, and ViewMatterFile stays disabled in every case.
    project.MatterFileName.assignUtf8(dir.file("matter.txt"));
    project.DosingFileName.assignUtf8(dir.file("dosing.txt"));
    project.WaterHydFile.assignUtf8(dir.file("Harbour_hydraulics.wHy"));
    project.GasHydFile.assignUtf8(dir.file("Harbour_hydraulics.gHy"));
    // A flow-variation project has 24 steps, a steady one a single step.
    project.nSteps = f.flowVariation ? 24 : 1;
    project.FlowVariation = f.flowVariation;
    base::writeSingleRecord(projectPath, project);
    // Placeholder contents are written only so the files exist.
    for (const char* name : {"links.txt", "flow.txt", "dosing.txt", "Harbour_hydraulics.wHy"})
        base::writeFileAtomic(dir.file(name), "x\n");
    if (f.bothCacheFiles) base::writeFileAtomic(dir.file("Harbour_hydraulics.gHy"), "x");

    // The global record is reset, filled with factory values and then overridden. It keeps these
    // values after prepare returns.
    model::ParSetRecord = model::ParSetRecordT{};
    model::setFactoryParameterSet();
    model::ParSetRecord.IniHours = 12;
    model::ParSetRecord.UnitPipedimUnit.assign("mm");
    model::ParSetRecord.DiurnalSimShow = static_cast<std::uint8_t>(f.diurnalSimShow);
    base::writeSingleRecord(dir.file("Harbour.par"), model::ParSetRecord);

    // General.dat holds only the project file name, which the form reads when it is created.
    model::CurrentProjectRecordT general{};
    general.ProjectFile.assignUtf8(projectPath);
    base::writeSingleRecord(dir.file("General.dat"), general);
}

// Looks up a child by object name. When none is found it records a non-fatal failure naming the
// object and returns nullptr.
template <class T>
T* control(const QWidget& form, const char* name) {
    T* found = form.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The captions of the result choices as the pipe view shows them.
const std::map<int, const char*> kCaptions = {
    {1, "Concrete corrosion rate [mm/year]"}, {2, "H2S in the sewer air [ppm]"},
    {3, "Dissolved sulfides in the water [gS/m3]"}, {4, "Oxygen in the water [gO2/m3]"},
    {5, "Iron sulfides in the water [gS/m3]"}, {6, "Sulfate in the water [gS/m3]"},
    {7, "Nitrate+Nitrite in water [gN/m3]"}, {8, "SA in the water [gCOD/m3]"},
    {9, "SF in the water [gCOD/m3]"}, {10, "Heterotrophic biomass, XH [gCOD/m3]"},
    {11, "XSf in the water [gCOD/m3]"}, {12, "XSm in the water [gCOD/m3]"},
    {13, "XSs in the water [gCOD/m3]"}, {14, "Fe(OH)3+Fe(OH)2 in water [g/m3]"},
    {15, "Air intake at node [L/s]"}, {16, "H2S offgas at node [ppm]"},
    {17, "Water flow in pipe [L/s]"}, {18, "Air velocity in pipe [m/s]"},
    {19, "Water velocity in pipe [m/s]"}, {20, "Water depth in pipe [m]"},
    {21, "CO2 in air phase [ppm]"}, {22, "Carbonate in water phase [mM]"},
    {23, "Total COD [g/m3]"}, {24, "Wastewater pH [-]"},
    {25, "Wastewater methanethiol [g/m3]"}, {26, "Air phase methanethiol [ppm]"},
    {27, "Hydrogen peroxide [g/m3]"}, {28, "Hypochlorite [g/m3]"},
    {29, "Sulfate reducing biomass, XSII [gCOD/m3]"}, {30, "Total sulfides in the water [gS/m3]"},
    {31, "Iron sulfide (FeS) in water [gFe/m3]"}, {32, "Air flow in pipe [m3/s]"},
    {33, "Tracer in the water [g/m3]"}, {34, "Tracer in the air [ppm]"},
    {35, "Methyl merc. offgas at node [ppm]"}, {36, "Tracer offgas at node [ppm]"},
    {37, "Relative air pressure [Pa]"}, {38, "Air phase O2 [ppm]"},
    {39, "Bottom shear stress [Pa]"}, {40, "Fermenting biomass, XF [gCOD/m3]"},
    {41, "FeOH2 [gFe/m3]"}, {42, "FeOH3 [gFe/m3]"},
    {43, "Fe total [gFe/m3]"}, {44, "CH4 in water phase [gCH4/m3]"},
    {45, "CH4 in gas phase [ppm]"}, {46, "Iron to sulfide ration [mol/mol]"},
    {47, "Elemental sulfur [gS/m3]"}, {48, "Froude number [-]"},
    {49, "Magnesium hydroxide, Mg(OH)2 [g/m3]"}, {50, "Magnesium [gMg/m3]"},
    {51, "Dissolved hydrogen [gCOD/m3]"}, {52, "Dissolved methane [gCOD/m3]"},
    {53, "Aceto. methanogens, XMA [gCOD/m3]"}, {54, "Hydro. methanogens XMH [gCOD/m3]"},
    {55, "XSi in the water [gCOD/m3]"}, {56, "Air displacement [m3/s]"},
    {57, "Accumulated corrosion [µm/d]"}, {58, "Ammonium/ammonia [mol/L]"},
    {59, "Ammonia gas [ppm]"},
};

// The pages of PageControlGraphs and the choices on each.
const std::map<std::string, std::vector<int>> kPages = {
    {"PhysicsTabSheet", {17, 19, 20, 32, 18, 37, 15, 16, 39, 48, 56}},
    {"QualityTabSheet", {1, 2, 3, 5, 30, 4, 6, 22, 21, 38, 26, 25, 24, 35, 44, 45, 47, 50, 57, 58, 59}},
    {"CODTabSheet", {23, 10, 8, 9, 11, 12, 13, 29, 40, 51, 52, 53, 54, 55}},
    {"ChemicalsTabSheet", {28, 27, 31, 14, 33, 34, 7, 36, 41, 42, 43, 46, 49}},
};

// The menus in order: item object name and caption.
struct MenuItem {
    const char* name;
    const char* caption;
};
// Order matters: menus and items are compared with the menu bar by position.
const std::vector<std::pair<const char*, std::vector<MenuItem>>> kMenus = {
    {"File", {{"RunModelOnce", "Run"}, {"About1", "About"}, {"Exit1", "Exit"}}},
    {"Input",
     {{"Buildinputfile1", "Load or build a project file"},
      {"Wastewaterquality1", "Set model parameters"},
      {"Saveahydrauliccalculation1", "Save a hydraulic calculation"},
      {"Loadahydrauliccalculation1", "Load a hydraulic calculation"}}},
    {"Output",
     {{"Stochastic1", "What to plot Stochastic"},
      {"Copytheselectedgraphtoclipboard1", "Copy the selected graph to clipboard"},
      {"Plotgraphtoenhancedmetafile1", "Plot graph to enhanced metafile"},
      {"Plotpipeprofiletofile1", "Plot the graph profile to a file"},
      {"QGISexport1", "QGIS export"},
      {"Plotflowpathtofile1", "Write flow path (pipe names) to file"},
      {"Writeoutputtotextfile1", "Write output to text file"},
      {"Writeflowpathdatatotextfile1", "Write flow path data to text file"},
      {"FindlengthsOfCharacteristics", "Find lengths of pipes with certain characteristics"},
      {"Flowbalance", "Flow balance"}}},
    {"Tools",
     {{"Setup1", "Default network and flow settings"},
      {"Resetallgraphs1", "Reset all graphs"},
      {"ExportparamtersToINIfile", "Save parameters to ini file"},
      {"ImportparametersFromINIfile", "Load parameters from ini file"},
      {"Extractpartofnetwork1", "Extract part of network, change flow and quality"},
      {"Modifyupstreamflow1", "Modify upstream flow"},
      {"ModifyUpstreamQuality", "Modify upstream quality"},
      {"Exportmodifiednetwork1", "Export network, flow, restrictions, chemicals"},
      {"CorrosionScenarious", "Corrosion scenarios"},
      {"ViewNetworkFile", "View network file"},
      {"ViewFlowFile", "View flow file"},
      {"ViewMatterFile", "View matter file"},
      {"ViewDosingfile", "View dosing file"}}},
    {"Automatics",
     {{"Autocalibratekeyconstants1", "Auto calibrate key constants"},
      {"Autocalibratechemicaldosing1", "Auto calibrate chemical dosing"},
      {"Runbatchsimulations", "Run batch simulations"}}},
};

// One start of the main window and what it must show.
struct StartCase {
    const char* name;
    Folder folder;
    const char* projectLabel;
    const char* hydLabel;
    const char* unitLabel; // nullptr: the unit of the factory parameter set
    const char* outputGroupLabel;
    // Every menu item not named here must be disabled.
    std::vector<const char*> enabledItems; // every other menu item is disabled
    // True only in the two flow-variation cases.
    bool nodeChoices;                      // RadioButton15, 16, 35, 36 enabled
    bool displacementShown;                // RadioButton56
    bool accumulatedShown;                 // RadioButton57
    // Checked against both spin boxes, with their minimum 0. The labels Label17 and Label24 follow
    // the same visibility.
    int timeMaximum;                       // -1: the time controls are hidden; else the value showing the last step
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const char* const kAlong = "Output variation along the length of pipe";
const char* const kCopy = "Copytheselectedgraphtoclipboard1";
const char* const kMetafile = "Plotgraphtoenhancedmetafile1";
const char* const kReset = "Resetallgraphs1";
const char* const kLoadHydraulics = "Loadahydrauliccalculation1";
// Enabled at start-up when both hydraulics files of the project exist.
const char* const kSaveHydraulics = "Saveahydrauliccalculation1";
// The output-group label of a flow-variation project, in place of kAlong.
const char* const kOverTime = "Output variation at downstream node over time";

class MainFormStart : public ::testing::TestWithParam<StartCase> {};

// Builds a folder from the case's Folder, creates and shows the main window there, and checks what
// it shows against the case.
TEST_P(MainFormStart, ShowsTheRestoredProject) {
    const StartCase& c = GetParam();
    corvane::testing::qtApp();
    TempDir dir;
    prepare(dir, c.folder);
    base::RecordingMessageSink sink;
    // Set before construction, so the checks at 695 and 696 show that the form resets both.
    model::NetworkLoaded = true;
    model::RunNumber = 3;

    ui::TCV_MainForm form(dir.path(), &sink);
    form.show();
    // Lets the work queued by show() run before anything is read.
    QCoreApplication::processEvents();

    // A start in any of these folders reports nothing.
    EXPECT_TRUE(sink.entries().empty());
    // Version 2.707 with three decimals and the current separator, so "2.707" or "2,707". The
    // title puts two spaces before the bracket and adds the executable's last-modified date in the
    // system's short format.
    const QString version = QString::fromStdString(base::formatFixed(2.707, 3, base::decimalSeparator()));
    const QString date = QLocale::system().toString(
        QFileInfo(QCoreApplication::applicationFilePath()).lastModified().date(), QLocale::ShortFormat);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane ") + version + QStringLiteral("  [Compile date: ") + date +
                                      QStringLiteral("]"));
    // The designed outer size of 1510 x 930 at most (the fit to the screen: MapViewTest).
    EXPECT_LE(form.width(), 1510);
    EXPECT_LE(form.height(), 930);
    EXPECT_FALSE(model::NetworkLoaded);
    EXPECT_EQ(model::RunNumber, 0);

    EXPECT_EQ(control<QLabel>(form, "ProjectNameLabel")->text(), QString::fromUtf8(c.projectLabel));
    EXPECT_EQ(control<QLabel>(form, "HydNameLabel")->text(), QString::fromUtf8(c.hydLabel));
    // Without a parameter file the label shows the factory set's unit.
    std::string unit = c.unitLabel ? c.unitLabel : "";
    if (!c.unitLabel) {
        model::ParSetRecord = model::ParSetRecordT{};
        model::setFactoryParameterSet();
        unit = model::ParSetRecord.UnitPipedimUnit.utf8();
        EXPECT_FALSE(unit.empty());
    }
    EXPECT_EQ(control<QLabel>(form, "PipeSedDepthUnitLabel")->text().toStdString(), unit);
    EXPECT_EQ(control<QLabel>(form, "PipeOutputGroupLabel")->text(), QString::fromUtf8(c.outputGroupLabel));
    // The least flow shown is 0.0001, written with the current separator.
    EXPECT_EQ(control<QLineEdit>(form, "MinFlowPipeShowEdit")->text(),
              QString::fromStdString(std::string("0") + base::decimalSeparator() + "0001"));

    // The 59 result choices, each on its page, "Water flow in pipe" chosen.
    int total = 0;
    for (const auto& [page, choices] : kPages) {
        auto* sheet = control<QWidget>(form, page.c_str());
        ASSERT_NE(sheet, nullptr);
        for (int n : choices) {
            const std::string name = "RadioButton" + std::to_string(n);
            auto* button = control<QRadioButton>(form, name.c_str());
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QString::fromUtf8(kCaptions.at(n))) << name;
            EXPECT_TRUE(sheet->isAncestorOf(button)) << name << " on " << page;
            EXPECT_EQ(button->isChecked(), n == 17) << name;
            ++total;
        }
    }
    EXPECT_EQ(total, 59);
    // Four node choices, enabled only in the flow-variation cases.
    for (const char* n : {"RadioButton15", "RadioButton16", "RadioButton35", "RadioButton36"})
        EXPECT_EQ(control<QRadioButton>(form, n)->isEnabled(), c.nodeChoices) << n;
    // isHidden is used instead of isVisible, since a choice on a page that is not current is not
    // visible yet not hidden either.
    EXPECT_EQ(!control<QRadioButton>(form, "RadioButton56")->isHidden(), c.displacementShown);
    EXPECT_EQ(!control<QRadioButton>(form, "RadioButton57")->isHidden(), c.accumulatedShown);

    // Active pages.
    EXPECT_EQ(control<QTabWidget>(form, "PageControl1")->currentWidget()->objectName(), "NetworkLayoutTabSheet");
    EXPECT_EQ(control<QTabWidget>(form, "PageControl3")->currentWidget()->objectName(), "PageATabSheet");
    EXPECT_EQ(control<QTabWidget>(form, "PageControlGraphs")->currentWidget()->objectName(), "PhysicsTabSheet");

    // The map-variable list with "Show nothing" ticked, the off-gas group with nothing chosen.
    auto* list = control<QListWidget>(form, "CheckListBox1");
    // Thirty map variables: item 0 "Show nothing" is checked, and every other item is unchecked.
    ASSERT_EQ(list->count(), 30);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("--- Show nothing ---"));
    EXPECT_EQ(list->item(17)->text(), QString::fromUtf8("Magnesium hydr., Mg(OH)2 [g-Mg/m³]"));
    EXPECT_EQ(list->item(29)->text(), QStringLiteral("Methane gas [ppm]"));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(list->item(i)->checkState(), i == 0 ? Qt::Checked : Qt::Unchecked) << i;
    // Six off-gas buttons, none checked, so the form's index is -1.
    const auto offGas = control<QGroupBox>(form, "OffGasRadioGroup")->findChildren<QRadioButton*>();
    ASSERT_EQ(offGas.size(), 6);
    EXPECT_EQ(offGas[1]->text(), QStringLiteral("Methyl mercaptan (48.11 g/mol))"));
    for (const QRadioButton* b : offGas) EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(form.offGasItemIndex(), -1);

    // The time controls.
    for (const char* name : {"TimeToShowSpinEdit", "TimeShowSpinEdit"}) {
        auto* spin = control<QSpinBox>(form, name);
        EXPECT_EQ(!spin->isHidden(), c.timeMaximum >= 0) << name;
        if (c.timeMaximum >= 0) {
            EXPECT_EQ(spin->maximum(), c.timeMaximum) << name;
            EXPECT_EQ(spin->minimum(), 0) << name;
        }
    }
    EXPECT_EQ(!control<QLabel>(form, "Label17")->isHidden(), c.timeMaximum >= 0);
    EXPECT_EQ(!control<QLabel>(form, "Label24")->isHidden(), c.timeMaximum >= 0);

    // The menus: every item in its place, enabled only where expected.
    const QList<QAction*> menus = form.menuBar()->actions();
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(kMenus.size()));
    for (std::size_t m = 0; m < kMenus.size(); ++m) {
        EXPECT_EQ(menus[static_cast<qsizetype>(m)]->text(), QString::fromLatin1(kMenus[m].first));
        const QList<QAction*> items = menus[static_cast<qsizetype>(m)]->menu()->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(kMenus[m].second.size())) << kMenus[m].first;
        for (qsizetype k = 0; k < items.size(); ++k) {
            const MenuItem& expected = kMenus[m].second[static_cast<std::size_t>(k)];
            QAction* item = items[k];
            EXPECT_EQ(item->objectName(), QString::fromLatin1(expected.name));
            EXPECT_EQ(item->text(), QString::fromLatin1(expected.caption));
            bool enabled = false;
            // An item counts as enabled only if its object name appears in the case's list.
            for (const char* e : c.enabledItems) enabled = enabled || std::string(e) == expected.name;
            EXPECT_EQ(item->isEnabled(), enabled) << expected.name;
        }
    }
    // The profile command appears only with the pipe chart.
    auto* profile = control<QAction>(form, "Plotpipeprofiletofile1");
    EXPECT_FALSE(profile->isVisible());
    control<QTabWidget>(form, "PageControl1")->setCurrentIndex(0);
    EXPECT_TRUE(profile->isVisible());
}

// The Folder fields are given in order: project, flowVariation, diurnalSimShow, bothCacheFiles.
// Save is expected only where both cache files exist, and RadioButton57 only with diurnalSimShow
// 1. The last argument names each case after its `name`.
INSTANTIATE_TEST_SUITE_P(
    MainForm, MainFormStart,
    ::testing::Values(
        StartCase{"EmptyFolder", Folder{}, "Project:", "Hydraulic file: ", nullptr, kAlong,
                  {"About1", "Exit1", "Buildinputfile1", "RunModelOnce", kCopy, kMetafile, kReset, kLoadHydraulics}, false, false, false, -1},
        StartCase{"SteadyProject", Folder{true, false, 1, true}, "Project: Harbour",
                  "Hydraulic file: Harbour_hydraulics", "mm", kAlong,
                  {"About1", "Exit1", "Buildinputfile1", "RunModelOnce", "ViewNetworkFile", "ViewFlowFile", "ViewDosingfile", kCopy,
                   kMetafile, kReset, kLoadHydraulics, kSaveHydraulics},
                  false, false, false, -1},
        StartCase{"FlowVariationLengthProfile", Folder{true, true, 1, false}, "Project: Harbour",
                  "Hydraulic file: Harbour_hydraulics", "mm", kOverTime,
                  {"About1", "Exit1", "Buildinputfile1", "RunModelOnce", "ViewNetworkFile", "ViewFlowFile", "ViewDosingfile", kCopy,
                   kMetafile, kReset, kLoadHydraulics},
                  true, true, true, 11},
        StartCase{"FlowVariationDiurnalProfiles", Folder{true, true, 0, true}, "Project: Harbour",
                  "Hydraulic file: Harbour_hydraulics", "mm", kOverTime,
                  {"About1", "Exit1", "Buildinputfile1", "RunModelOnce", "ViewNetworkFile", "ViewFlowFile", "ViewDosingfile", kCopy,
                   kMetafile, kReset, kLoadHydraulics, kSaveHydraulics},
                  true, true, false, 11}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// The version and the least flow follow the system's decimal separator.
TEST(MainForm, NumbersUseTheSystemSeparator) {
    // Builds a form with ',' and then with '.', checking the least flow and the title's version
    // each time, and finally restores the separator in use before.
    corvane::testing::qtApp();
    const char saved = base::decimalSeparator();
    for (const char sep : {',', '.'}) {
        base::setDecimalSeparator(sep);
        TempDir dir;
        base::RecordingMessageSink sink;
        ui::TCV_MainForm form(dir.path(), &sink);
        // For example ',' gives "0,0001" and a title starting "Corvane 2,707  [".
        const std::string digits = std::string("0") + sep + "0001";
        EXPECT_EQ(control<QLineEdit>(form, "MinFlowPipeShowEdit")->text().toStdString(), digits);
        EXPECT_TRUE(form.windowTitle().startsWith(QString::fromStdString(std::string("Corvane 2") + sep + "707  [")))
            << form.windowTitle().toStdString();
    }
    base::setDecimalSeparator(saved);
}

// The view commands show the project's text file in the text window, the About
// command the About window; both wait for the window to close, which the test
// does from the event loop the window runs.
TEST(MainForm, ViewAndAboutCommandsShowTheirWindows) {
    // Each command waits until its window closes. A zero-delay timer fires inside that window's
    // event loop, checks the window and closes it, so trigger() returns.
    corvane::testing::qtApp();
    TempDir dir;
    prepare(dir, Folder{true, false, 0, false});
    // Real contents replace prepare's placeholders, so the text window can be checked line by
    // line.
    base::writeFileAtomic(dir.file("links.txt"), "Name\tUp\nP1\tN1\n");
    base::writeFileAtomic(dir.file("dosing.txt"), "Pipe\tFe2\n");
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    ui::TCV_RichTextForm text(&form);
    ui::TCV_AboutForm about(&form);
    // The commands open the windows these globals point to, and they are reset at 872, before the
    // windows go out of scope.
    ui::CV_RichTextForm = &text;
    ui::CV_AboutForm = &about;

    struct Case {
        const char* item;
        QWidget* window;
        std::string title;
        QString shown; // text of the box or the label
    };
    const Case cases[] = {
        {"ViewNetworkFile", &text, dir.file("links.txt"), QStringLiteral("Name\tUp\nP1\tN1\n")},
        {"ViewDosingfile", &text, dir.file("dosing.txt"), QStringLiteral("Pipe\tFe2\n")},
        {"About1", &about, "About this program", QStringLiteral("Curent version: Corvane ") + ui::versionText()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        bool seen = false;
        QTimer::singleShot(0, &form, [&] {
            seen = c.window->isVisible();
            EXPECT_EQ(c.window->windowTitle().toStdString(), c.title);
            if (c.window == &text) {
                EXPECT_EQ(text.RichEdit1->toPlainText(), c.shown);
            } else {
                EXPECT_EQ(about.Label10->text(), c.shown);
            }
            c.window->close();
        });
        control<QAction>(form, c.item)->trigger();
        // `seen` shows the window was open while the command waited, and the next check shows it
        // is closed once trigger() returns.
        EXPECT_TRUE(seen);
        EXPECT_FALSE(c.window->isVisible());
    }
    // The global keeps the last file viewed, which is the dosing file from the second case.
    EXPECT_EQ(model::ShownTextFile, dir.file("dosing.txt"));
    ui::CV_RichTextForm = nullptr;
    ui::CV_AboutForm = nullptr;

    form.show();
    // Exit hides the shown window.
    control<QAction>(form, "Exit1")->trigger();
    EXPECT_FALSE(form.isVisible());
}

// The Abort button only raises the stop flag.
TEST(MainForm, AbortSetsTheStopFlag) {
    // Creates a bare form, clicks Abort, and checks that only the global stop flag is raised.
    corvane::testing::qtApp();
    TempDir dir;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    // The global is cleared before the click and again afterwards, so no other test starts with it
    // raised.
    model::RunAborted = false;
    auto* abort = control<QPushButton>(form, "AbortBitBtn");
    ASSERT_TRUE(abort->isEnabled());
    abort->click();
    EXPECT_TRUE(model::RunAborted);
    model::RunAborted = false;
}

} // namespace
