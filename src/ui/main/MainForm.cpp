/*
 * Builds and drives the main window: a menu bar, a left panel with project captions, pipe and data
 * lists and 59 result choices spread over four tab pages, chart pages with the map and network
 * tools, and a bottom bar with progress texts and run buttons. The constructor builds the widgets;
 * FormCreate then restores the last project and sets texts and start states, reading and resetting
 * globals in model:: and map::. Many commands open windows that the program hands in later through
 * setters. Each setter stores a std::function, adds or removes its menu item in m_builtCommands
 * and re-runs setCommandEnabled, which enables an item only when its own rule allows it and the
 * item is in that set. The project builder reaches the window only through the BuilderLink adapter
 * that builderLink() returns.
 */
#include "ui/main/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <utility>

#include "base/Numbers.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectDiskWatch.h"
#include "project/ProjectFiles.h"
#include "project/conversions/DosingOverview.h"
#include "map/MapColouring.h"
#include "map/MapLayers.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "map/PipeChart.h"
#include "map/PipeNameIndex.h"
#include "project/forms/BuildInputForm.h"
#include "project/forms/DialogFileChooser.h"
#include "ui/main/AboutForm.h"
#include "ui/main/RichTextForm.h"
#include "ui/main/RunWarningsWindow.h"
#include "ui/platform/PathLabel.h"
#include "ui/platform/WindowPlacement.h"
#include "ui/platform/Chart.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

// Global pointer to the main window; it starts null and no code in this file assigns it.
TCV_MainForm* CV_MainForm = nullptr;

namespace {

// The result choices on each page of PageControlGraphs, in page order.
const int kPhysicsChoices[] = {17, 19, 20, 32, 18, 37, 15, 16, 39, 48, 56};
// The four tables together name each number from 1 to 59 exactly once (11 + 21 + 14 + 13 choices).
// Because of this, fillPage fills every RadioButtonN member and every slot 1..59 of
// m_resultChoices, and FormCreate can call resultChoice(n) for every n without a null check. A
// number listed twice or left out would break that.
const int kQualityChoices[] = {1, 2, 3, 5, 30, 4, 6, 22, 21, 38, 26, 25, 24, 35, 44, 45, 47, 50, 57, 58, 59};
const int kCODChoices[] = {23, 10, 8, 9, 11, 12, 13, 29, 40, 51, 52, 53, 54, 55};
const int kChemicalsChoices[] = {28, 27, 31, 14, 33, 34, 7, 36, 41, 42, 43, 46, 49};

// Maps a result number n to its member through index n - 1, so kResultMembers[16] is
// &TCV_MainForm::RadioButton17. fillPage assigns through these pointers, which lets the named
// members and the button group share the same buttons.
QRadioButton* TCV_MainForm::*const kResultMembers[59] = {
    &TCV_MainForm::RadioButton1, &TCV_MainForm::RadioButton2, &TCV_MainForm::RadioButton3,
    &TCV_MainForm::RadioButton4, &TCV_MainForm::RadioButton5, &TCV_MainForm::RadioButton6,
    &TCV_MainForm::RadioButton7, &TCV_MainForm::RadioButton8, &TCV_MainForm::RadioButton9,
    &TCV_MainForm::RadioButton10, &TCV_MainForm::RadioButton11, &TCV_MainForm::RadioButton12,
    &TCV_MainForm::RadioButton13, &TCV_MainForm::RadioButton14, &TCV_MainForm::RadioButton15,
    &TCV_MainForm::RadioButton16, &TCV_MainForm::RadioButton17, &TCV_MainForm::RadioButton18,
    &TCV_MainForm::RadioButton19, &TCV_MainForm::RadioButton20, &TCV_MainForm::RadioButton21,
    &TCV_MainForm::RadioButton22, &TCV_MainForm::RadioButton23, &TCV_MainForm::RadioButton24,
    &TCV_MainForm::RadioButton25, &TCV_MainForm::RadioButton26, &TCV_MainForm::RadioButton27,
    &TCV_MainForm::RadioButton28, &TCV_MainForm::RadioButton29, &TCV_MainForm::RadioButton30,
    &TCV_MainForm::RadioButton31, &TCV_MainForm::RadioButton32, &TCV_MainForm::RadioButton33,
    &TCV_MainForm::RadioButton34, &TCV_MainForm::RadioButton35, &TCV_MainForm::RadioButton36,
    &TCV_MainForm::RadioButton37, &TCV_MainForm::RadioButton38, &TCV_MainForm::RadioButton39,
    &TCV_MainForm::RadioButton40, &TCV_MainForm::RadioButton41, &TCV_MainForm::RadioButton42,
    &TCV_MainForm::RadioButton43, &TCV_MainForm::RadioButton44, &TCV_MainForm::RadioButton45,
    &TCV_MainForm::RadioButton46, &TCV_MainForm::RadioButton47, &TCV_MainForm::RadioButton48,
    &TCV_MainForm::RadioButton49, &TCV_MainForm::RadioButton50, &TCV_MainForm::RadioButton51,
    &TCV_MainForm::RadioButton52, &TCV_MainForm::RadioButton53, &TCV_MainForm::RadioButton54,
    &TCV_MainForm::RadioButton55, &TCV_MainForm::RadioButton56, &TCV_MainForm::RadioButton57,
    &TCV_MainForm::RadioButton58, &TCV_MainForm::RadioButton59,
};

// The gases and air flows of the off-gas display, in group order.
const char* const kOffGasItems[6] = {
    "H2S (34.08 g/mol)",          "Methyl mercaptan (48.11 g/mol))", "Methane (16.04 g/mol)",
    "Tracer gas (## g/mol))",     "Air release [m3/d])",             "Air intake [m3/d])",
};

// Gives each widget an object name so that code and tests can find it by name; the label belongs
// to parent, which deletes it.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Same naming rule as makeLabel, for push buttons owned by parent.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// addTab appends the page, so the order of makePage calls sets the tab order. For example, Physics
// is the first page of PageControlGraphs and Chemicals the fourth.
QWidget* makePage(QTabWidget* tabs, const char* name, const QString& caption) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QString::fromLatin1(name));
    tabs->addTab(page, caption);
    return page;
}


// The date of the program's file in the system's short date format; empty
// when it cannot be read.
QString programFileDate() {
    // A missing file gives a default QDateTime, which is invalid, so both the missing-file case
    // and an unreadable date end in the empty string. The window title then shows "[Compile date:
    // ]".
    const QFileInfo info(QCoreApplication::applicationFilePath());
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    if (!modified.isValid()) return {};
    return QLocale::system().toString(modified.date(), QLocale::ShortFormat);
}

} // namespace

// An empty working folder falls back to the process's current directory. A null sink or chooser
// falls back to the member defaults, so m_sink and m_chooser are never null. m_defaultSink and
// m_defaultChooser are members and live as long as the window.
TCV_MainForm::TCV_MainForm(const std::string& workingFolder, base::MessageSink* sink, QWidget* parent)
    : QMainWindow(parent),
      m_workingFolder(workingFolder.empty() ? std::filesystem::current_path().string() : workingFolder),
      m_defaultSink(this), m_sink(sink ? sink : &m_defaultSink),
      m_defaultChooser(std::make_unique<DialogFileChooser>(this)), m_chooser(m_defaultChooser.get()) {
    setObjectName(QStringLiteral("CV_MainForm"));
    setWindowTitle(QStringLiteral("Corvane"));

    // buildMenu runs first because buildChartPages and FormCreate enable, disable and hide menu
    // items it creates, such as Plotpipeprofiletofile1 through PageControl1Change.
    buildMenu();
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("CentralPanel"));
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    auto* left = new QWidget(central);
    left->setObjectName(QStringLiteral("LeftPanel"));
    left->setFixedWidth(520);
    buildLeftPanel(left);
    top->addWidget(left);
    // buildChartPages creates PageControl1, and the next line adds it with stretch 1, so it takes
    // all width beyond the left panel's fixed 520 pixels.
    buildChartPages();
    top->addWidget(PageControl1, 1);
    outer->addLayout(top, 1);
    outer->addWidget(buildBottomBar());
    setCentralWidget(central);
    buildChartSeries();

    // FormCreate comes after the build calls because it writes captions, ranges and check states
    // into the widgets they create, and it calls PageControl1Change, which needs PageControl1 and
    // the menu.
    FormCreate();
    connectMapControls();
    connectPipeView();
    buildPathControls(PageATabSheet);
    connectPathControls();
    buildMarkerControls();
    m_runWarnings = new RunWarningsWindow(this);
    // Placed by FormCreate at its designed size; kept on the screen by the
    // frame the window system reports.
    keepOnScreen(this);
}

// Builds the five menus in order. The item lambda adds each action to the menu most recently
// opened by the menu lambda, through the captured `current`, so an item call before any menu call
// would use a null menu.
void TCV_MainForm::buildMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* current = nullptr;
    auto menu = [&](QMenu*& m, const char* name, const QString& caption) {
        m = bar->addMenu(caption);
        m->setObjectName(QString::fromLatin1(name));
        current = m;
    };
    auto item = [&](QAction*& a, const char* name, const QString& caption) {
        a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        current->addAction(a);
    };

    menu(File1, "File1", QStringLiteral("File"));
    item(RunModelOnce, "RunModelOnce", QStringLiteral("Run"));
    item(About1, "About1", QStringLiteral("About"));
    item(Exit1, "Exit1", QStringLiteral("Exit"));

    menu(Input1, "Input1", QStringLiteral("Input"));
    item(Buildinputfile1, "Buildinputfile1", QStringLiteral("Load or build a project file"));
    item(Wastewaterquality1, "Wastewaterquality1", QStringLiteral("Set model parameters"));
    item(Saveahydrauliccalculation1, "Saveahydrauliccalculation1", QStringLiteral("Save a hydraulic calculation"));
    item(Loadahydrauliccalculation1, "Loadahydrauliccalculation1", QStringLiteral("Load a hydraulic calculation"));

    menu(Output1, "Output1", QStringLiteral("Output"));
    item(Stochastic1, "Stochastic1", QStringLiteral("What to plot Stochastic"));
    item(Copytheselectedgraphtoclipboard1, "Copytheselectedgraphtoclipboard1",
         QStringLiteral("Copy the selected graph to clipboard"));
    item(Plotgraphtoenhancedmetafile1, "Plotgraphtoenhancedmetafile1", QStringLiteral("Plot graph to enhanced metafile"));
    item(Plotpipeprofiletofile1, "Plotpipeprofiletofile1", QStringLiteral("Plot the graph profile to a file"));
    item(QGISexport1, "QGISexport1", QStringLiteral("QGIS export"));
    item(Plotflowpathtofile1, "Plotflowpathtofile1", QStringLiteral("Write flow path (pipe names) to file"));
    item(Writeoutputtotextfile1, "Writeoutputtotextfile1", QStringLiteral("Write output to text file"));
    item(Writeflowpathdatatotextfile1, "Writeflowpathdatatotextfile1", QStringLiteral("Write flow path data to text file"));
    item(FindlengthsOfCharacteristics, "FindlengthsOfCharacteristics",
         QStringLiteral("Find lengths of pipes with certain characteristics"));
    item(Flowbalance, "Flowbalance", QStringLiteral("Flow balance"));

    menu(Tools1, "Tools1", QStringLiteral("Tools"));
    item(Setup1, "Setup1", QStringLiteral("Default network and flow settings"));
    item(Resetallgraphs1, "Resetallgraphs1", QStringLiteral("Reset all graphs"));
    item(ExportparamtersToINIfile, "ExportparamtersToINIfile", QStringLiteral("Save parameters to ini file"));
    item(ImportparametersFromINIfile, "ImportparametersFromINIfile", QStringLiteral("Load parameters from ini file"));
    item(Extractpartofnetwork1, "Extractpartofnetwork1", QStringLiteral("Extract part of network, change flow and quality"));
    item(Modifyupstreamflow1, "Modifyupstreamflow1", QStringLiteral("Modify upstream flow"));
    item(ModifyUpstreamQuality, "ModifyUpstreamQuality", QStringLiteral("Modify upstream quality"));
    item(Exportmodifiednetwork1, "Exportmodifiednetwork1", QStringLiteral("Export network, flow, restrictions, chemicals"));
    item(CorrosionScenarious, "CorrosionScenarious", QStringLiteral("Corrosion scenarios"));
    item(ViewNetworkFile, "ViewNetworkFile", QStringLiteral("View network file"));
    item(ViewFlowFile, "ViewFlowFile", QStringLiteral("View flow file"));
    item(ViewMatterFile, "ViewMatterFile", QStringLiteral("View matter file"));
    item(ViewDosingfile, "ViewDosingfile", QStringLiteral("View dosing file"));

    menu(Automatics1, "Automatics1", QStringLiteral("Automatics"));
    item(Autocalibratekeyconstants1, "Autocalibratekeyconstants1", QStringLiteral("Auto calibrate key constants"));
    item(Autocalibratechemicaldosing1, "Autocalibratechemicaldosing1", QStringLiteral("Auto calibrate chemical dosing"));
    item(Runbatchsimulations, "Runbatchsimulations", QStringLiteral("Run batch simulations"));

    // The commands the main window carries out itself. The others open a
    // window or call a command that the program hands in through a setter
    // (setParameterDialog, setQgisWindow, ...); each such item can be enabled
    // only once its setter has been given something to call, so a main window
    // without the program's other windows (a test of the window alone) offers
    // no command that would do nothing.
    m_builtCommands = {About1,
                       Exit1,
                       Buildinputfile1,
                       RunModelOnce,
                       Saveahydrauliccalculation1,
                       Loadahydrauliccalculation1,
                       ViewNetworkFile,
                       ViewFlowFile,
                       ViewMatterFile,
                       ViewDosingfile,
                       Copytheselectedgraphtoclipboard1,
                       Plotgraphtoenhancedmetafile1,
                       Plotpipeprofiletofile1,
                       Plotflowpathtofile1,
                       Resetallgraphs1};
    // Disables every item that is not in m_builtCommands. The setters below add their item to that
    // set once given a function, and setCommandEnabled keeps an item off for as long as it is not
    // in the set.
    for (QMenu* m : {File1, Input1, Output1, Tools1, Automatics1})
        for (QAction* a : m->actions())
            if (!m_builtCommands.count(a)) a->setEnabled(false);

    connect(About1, &QAction::triggered, this, &TCV_MainForm::About1Click);
    connect(Exit1, &QAction::triggered, this, &TCV_MainForm::Exit1Click);
    connect(Buildinputfile1, &QAction::triggered, this, &TCV_MainForm::Buildinputfile1Click);
    connect(Exportmodifiednetwork1, &QAction::triggered, this, &TCV_MainForm::Exportmodifiednetwork1Click);
    connect(Wastewaterquality1, &QAction::triggered, this, &TCV_MainForm::Wastewaterquality1Click);
    connect(Autocalibratekeyconstants1, &QAction::triggered, this, &TCV_MainForm::Autocalibratekeyconstants1Click);
    connect(ViewNetworkFile, &QAction::triggered, this, &TCV_MainForm::ViewNetworkFileClick);
    connect(ViewFlowFile, &QAction::triggered, this, &TCV_MainForm::ViewFlowFileClick);
    connect(ViewMatterFile, &QAction::triggered, this, &TCV_MainForm::ViewMatterFileClick);
    connect(ViewDosingfile, &QAction::triggered, this, &TCV_MainForm::ViewDosingfileClick);
    connect(Setup1, &QAction::triggered, this, &TCV_MainForm::Setup1Click);
    connect(Copytheselectedgraphtoclipboard1, &QAction::triggered, this,
            &TCV_MainForm::Copytheselectedgraphtoclipboard1Click);
    connect(Plotgraphtoenhancedmetafile1, &QAction::triggered, this, &TCV_MainForm::Plotgraphtoenhancedmetafile1Click);
    connect(Resetallgraphs1, &QAction::triggered, this, &TCV_MainForm::Resetallgraphs1Click);
    connect(RunModelOnce, &QAction::triggered, this, &TCV_MainForm::RunModelOnceClick);
    connect(Writeoutputtotextfile1, &QAction::triggered, this, &TCV_MainForm::Writeoutputtotextfile1Click);
    connect(QGISexport1, &QAction::triggered, this, &TCV_MainForm::QGISexport1Click);
    connect(Extractpartofnetwork1, &QAction::triggered, this, &TCV_MainForm::Extractpartofnetwork1Click);
    connect(Modifyupstreamflow1, &QAction::triggered, this, &TCV_MainForm::Modifyupstreamflow1Click);
    connect(ModifyUpstreamQuality, &QAction::triggered, this, &TCV_MainForm::ModifyUpstreamQualityClick);
    connect(Writeflowpathdatatotextfile1, &QAction::triggered, this, &TCV_MainForm::Writeflowpathdatatotextfile1Click);
}

// Fills the fixed-width left panel from top to bottom: the two path captions, the pipe list and
// data list (stretch 2 each), the output caption with the upstream/downstream box, the result
// pages (stretch 3) and the dosing row.
void TCV_MainForm::buildLeftPanel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Names of any length: elided in the middle, never widening the window.
    ProjectNameLabel = new PathLabel(QStringLiteral("Project:"), panel);
    ProjectNameLabel->setObjectName(QStringLiteral("ProjectNameLabel"));
    HydNameLabel = new PathLabel(QStringLiteral("Hydraulic file:"), panel);
    HydNameLabel->setObjectName(QStringLiteral("HydNameLabel"));
    layout->addWidget(ProjectNameLabel);
    layout->addWidget(HydNameLabel);

    PipeListBox = new QListWidget(panel);
    PipeListBox->setObjectName(QStringLiteral("PipeListBox"));
    // Three columns: the names flow down and on into the next column.
    PipeListBox->setFlow(QListView::TopToBottom);
    PipeListBox->setWrapping(true);
    PipeListBox->setResizeMode(QListView::Adjust);
    // Each cell is 166 pixels wide inside a 520-pixel panel, so three columns fit. Longer names
    // are cut to the cell.
    PipeListBox->setGridSize(QSize(166, 18));
    layout->addWidget(PipeListBox, 2);

    DataListBox = new QListWidget(panel);
    DataListBox->setObjectName(QStringLiteral("DataListBox"));
    layout->addWidget(DataListBox, 2);

    PipeOutputGroupLabel = makeLabel(panel, "PipeOutputGroupLabel", QString());
    UpDwCheckBox = new QCheckBox(QStringLiteral("If checked show upstream values else show downstream"), panel);
    UpDwCheckBox->setObjectName(QStringLiteral("UpDwCheckBox"));
    UpDwCheckBox->setChecked(true);
    layout->addWidget(PipeOutputGroupLabel);
    layout->addWidget(UpDwCheckBox);

    PageControlGraphs = new QTabWidget(panel);
    PageControlGraphs->setObjectName(QStringLiteral("PageControlGraphs"));
    PhysicsTabSheet = makePage(PageControlGraphs, "PhysicsTabSheet", QStringLiteral("Physics"));
    QualityTabSheet = makePage(PageControlGraphs, "QualityTabSheet", QStringLiteral("Quality"));
    CODTabSheet = makePage(PageControlGraphs, "CODTabSheet", QStringLiteral("COD"));
    ChemicalsTabSheet = makePage(PageControlGraphs, "ChemicalsTabSheet", QStringLiteral("Chemicals"));

    // One choice among all 59, whichever page it lies on.
    m_resultGroup = new QButtonGroup(this);
    m_resultGroup->setExclusive(true);
    // Lays out a page's choices in two columns, filled downward first. rows = (count + 1) / 2,
    // button k goes to row k % rows and column k / rows. For example, the 11 Physics choices give
    // rows = 6: choices 0 to 5 fill column 0 and choices 6 to 10 fill rows 0 to 4 of column 1. The
    // stretch row after the last row keeps the buttons at the top.
    auto fillPage = [this](QWidget* page, const int* choices, std::size_t count) {
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(4, 4, 4, 4);
        grid->setVerticalSpacing(2);
        const std::size_t rows = (count + 1) / 2;
        for (std::size_t k = 0; k < count; ++k) {
            const int n = choices[k];
            auto* button = new QRadioButton(page);
            button->setObjectName(QStringLiteral("RadioButton%1").arg(n));
            this->*kResultMembers[n - 1] = button;
            m_resultChoices[static_cast<std::size_t>(n)] = button;
            // The button's id in the group is its result number, so checkedId() on m_resultGroup
            // gives 1..59, or -1 while none is checked.
            m_resultGroup->addButton(button, n);
            grid->addWidget(button, static_cast<int>(k % rows), static_cast<int>(k / rows));
        }
        grid->setRowStretch(static_cast<int>(rows), 1);
    };
    fillPage(PhysicsTabSheet, kPhysicsChoices, std::size(kPhysicsChoices));
    fillPage(QualityTabSheet, kQualityChoices, std::size(kQualityChoices));
    fillPage(CODTabSheet, kCODChoices, std::size(kCODChoices));
    fillPage(ChemicalsTabSheet, kChemicalsChoices, std::size(kChemicalsChoices));
    // Result 17 is the first Physics choice and is chosen at start, so a result is always selected
    // after construction.
    RadioButton17->setChecked(true);
    layout->addWidget(PageControlGraphs, 3);

    auto* doseRow = new QHBoxLayout;
    DoseBitBtn = makeButton(panel, "DoseBitBtn", QStringLiteral("Dose to:"));
    DoseBitBtn->setEnabled(false); // until the dosing windows are set
    DosePipeListBox = new QListWidget(panel);
    DosePipeListBox->setObjectName(QStringLiteral("DosePipeListBox"));
    DosePipeListBox->setMaximumHeight(60);
    DosePipeLabel = makeLabel(panel, "DosePipeLabel", QString());
    auto* doseLeft = new QVBoxLayout;
    doseLeft->addWidget(DoseBitBtn);
    doseLeft->addWidget(DosePipeLabel);
    doseLeft->addStretch(1);
    doseRow->addLayout(doseLeft);
    doseRow->addWidget(DosePipeListBox, 1);
    layout->addLayout(doseRow);
}

// Builds the right-hand tab widget: "Flow and quality" holding Chart1, and "Network layout"
// holding the map Chart2 above the 250-pixel-high PageControl3 with its pages A, B, C and Debug.
void TCV_MainForm::buildChartPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    FlowQualityTabSheet = makePage(PageControl1, "FlowQualityTabSheet", QStringLiteral("Flow and quality"));
    NetworkLayoutTabSheet = makePage(PageControl1, "NetworkLayoutTabSheet", QStringLiteral("Network layout"));

    auto* flowLayout = new QVBoxLayout(FlowQualityTabSheet);
    Chart1 = new Chart(FlowQualityTabSheet);
    Chart1->setObjectName(QStringLiteral("Chart1"));
    flowLayout->addWidget(Chart1);

    auto* netLayout = new QVBoxLayout(NetworkLayoutTabSheet);
    Chart2 = new Chart(NetworkLayoutTabSheet);
    Chart2->setObjectName(QStringLiteral("Chart2"));
    // The map: a metre as long across as up, whatever the zoom.
    Chart2->setAspectRatio(1);
    Chart2->bottomAxis().setValueFormat(QStringLiteral("#,#00"));
    netLayout->addWidget(Chart2, 1);
    PageControl3 = new QTabWidget(NetworkLayoutTabSheet);
    PageControl3->setObjectName(QStringLiteral("PageControl3"));
    PageControl3->setFixedHeight(250);
    netLayout->addWidget(PageControl3);
    PageATabSheet = makePage(PageControl3, "PageATabSheet", QStringLiteral("Page A"));
    PageBTabSheet = makePage(PageControl3, "PageBTabSheet", QStringLiteral("Page B"));
    PageCTabSheet = makePage(PageControl3, "PageCTabSheet", QStringLiteral("Page C"));
    DebugTabSheet = makePage(PageControl3, "DebugTabSheet", QStringLiteral("Debug"));
    buildMapPages();

    // Pop-up menus of the two charts: a right click without dragging.
    for (Chart* chart : {Chart1, Chart2}) {
        auto* copy = new QAction(QStringLiteral("Copy graph to clipboard"), chart);
        copy->setObjectName(chart->objectName() + QStringLiteral("CopyGraphToClipboard"));
        connect(copy, &QAction::triggered, chart, [chart] { chart->copyToClipboard(); });
        auto* menu = new QMenu(chart);
        menu->setObjectName(chart->objectName() + QStringLiteral("PopupMenu"));
        menu->addAction(copy);
        connect(chart, &Chart::contextMenuRequested, menu,
                [chart, menu](QPointF pixel) { menu->popup(chart->mapToGlobal(pixel.toPoint())); });
    }

    // Debug: tools of the network editing.
    auto* debug = new QGridLayout(DebugTabSheet);
    SetNewRestrictionBitBtn = makeButton(DebugTabSheet, "SetNewRestrictionBitBtn", QStringLiteral("Change pipe flow restriction  "));
    AutoFindFlowRestrictionsBitBtn =
        makeButton(DebugTabSheet, "AutoFindFlowRestrictionsBitBtn", QStringLiteral("Auto-find flow restrictions     "));
    SavePoPnBitBtn = makeButton(DebugTabSheet, "SavePoPnBitBtn", QStringLiteral("Save modifications before run"));
    CheckFlowDivisionValidBitBtn =
        makeButton(DebugTabSheet, "CheckFlowDivisionValidBitBtn", QStringLiteral("Check validity of flow divisions"));
    EditNetLayoutBitBtn = makeButton(DebugTabSheet, "EditNetLayoutBitBtn", QStringLiteral("Edit, delete, connect network"));
    ShowCharacteristicsBitBtn = makeButton(DebugTabSheet, "ShowCharacteristicsBitBtn", QStringLiteral("Information on network"));
    TruncateBitBtn = makeButton(DebugTabSheet, "TruncateBitBtn", QStringLiteral("Truncate network"));
    // The grid order of the debug buttons follows this array: row k % 4, column k / 4. The seven
    // buttons therefore fill rows 0 to 3 of column 0 and rows 0 to 2 of column 1.
    QPushButton* const debugButtons[] = {SetNewRestrictionBitBtn, AutoFindFlowRestrictionsBitBtn, SavePoPnBitBtn,
                                         CheckFlowDivisionValidBitBtn, EditNetLayoutBitBtn, ShowCharacteristicsBitBtn,
                                         TruncateBitBtn};
    // Only four debug buttons are connected here. SavePoPn, restriction and flow-division buttons
    // get no handler in this file.
    connect(ShowCharacteristicsBitBtn, &QPushButton::clicked, this, &TCV_MainForm::ShowCharacteristicsBitBtnClick);
    connect(BriskoBitBtn, &QPushButton::clicked, this, &TCV_MainForm::BriskoBitBtnClick);
    connect(EditNetLayoutBitBtn, &QPushButton::clicked, this, &TCV_MainForm::EditNetLayoutBitBtnClick);
    connect(TruncateBitBtn, &QPushButton::clicked, this, &TCV_MainForm::TruncateBitBtnClick);
    int k = 0;
    for (QPushButton* button : debugButtons) {
        // Enabled by their setters once the program gives their windows.
        button->setEnabled(false);
        debug->addWidget(button, k % 4, k / 4);
        ++k;
    }
    // The individual networks and the node highlight.
    NetCheckBox = new QCheckBox(QStringLiteral("Show individual networks"), DebugTabSheet);
    NetCheckBox->setObjectName(QStringLiteral("NetCheckBox"));
    debug->addWidget(NetCheckBox, 0, 2);
    IndividualNetsCheckListBox = new QListWidget(DebugTabSheet);
    IndividualNetsCheckListBox->setObjectName(QStringLiteral("IndividualNetsCheckListBox"));
    // The networks list spans rows 0 to 4 of column 4. Column 3, which is empty and stretched,
    // separates it from the highlight controls in column 2.
    debug->addWidget(IndividualNetsCheckListBox, 0, 4, 5, 1);
    debug->addWidget(makeLabel(DebugTabSheet, "HighlightNodeLabel", QStringLiteral("Highlight a node on the map")), 1, 2);
    auto* nodeRow = new QHBoxLayout;
    nodeRow->addWidget(makeLabel(DebugTabSheet, "HighlightNodeNameLabel", QStringLiteral("Node name:")));
    HighlightNodeEdit = new QLineEdit(DebugTabSheet);
    HighlightNodeEdit->setObjectName(QStringLiteral("HighlightNodeEdit"));
    nodeRow->addWidget(HighlightNodeEdit);
    HighlightNodeBitBtn = makeButton(DebugTabSheet, "HighlightNodeBitBtn", QStringLiteral("Highlight node"));
    nodeRow->addWidget(HighlightNodeBitBtn);
    debug->addLayout(nodeRow, 2, 2);
    debug->setColumnStretch(3, 1);
    debug->setColumnStretch(4, 1);
    debug->setRowStretch(4, 1);
    BriskoBitBtn->setEnabled(false); // until the ventilation window is given (setBriskoWindow)

    // Connected here, after the tabs exist. Each change of the right-hand page re-runs
    // PageControl1Change, which shows or hides the profile-plot menu item.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TCV_MainForm::PageControl1Change);
}

// Returns the bottom bar: progress bar, status labels left-aligned, and the Abort, Run stochastic
// and Run once buttons pushed to the right by a stretch. The caller adds it under the main row.
QWidget* TCV_MainForm::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BottomBar"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    ProgressBar1->setFixedWidth(160);
    // The texts of the bar change with the run and the picks (phases, pipe and
    // node names of any length): none of them widens the window.
    const auto barLabel = [bar](const char* name, const QString& text) {
        auto* label = new PathLabel(text, bar);
        label->setObjectName(QString::fromLatin1(name));
        return label;
    };
    ProgressLabel = barLabel("ProgressLabel", QString());
    TimePassedLabel = barLabel("TimePassedLabel", QStringLiteral("Time passed: "));
    PipeNameLabel = barLabel("PipeNameLabel", QStringLiteral("Pipe name: "));
    UpStrNodeLabel = barLabel("UpStrNodeLabel", QStringLiteral("UpStr node: "));
    DwStrNodeLabel = barLabel("DwStrNodeLabel", QStringLiteral("DwStr node: "));
    NodePosSelectedLabel = barLabel("NodePosSelectedLabel", QStringLiteral("Node: "));
    // The node and position labels are hidden at start; other code shows them when there is
    // something to report.
    NodePosSelectedLabel->setVisible(false);
    xyPositionLabel = barLabel("xyPositionLabel", QString());
    xyPositionLabel->setVisible(false);
    AbortBitBtn = makeButton(bar, "AbortBitBtn", QStringLiteral("Abort"));
    RunStochasticBitBtn = makeButton(bar, "RunStochasticBitBtn", QStringLiteral("Run stochastic"));
    RunBitBtn = makeButton(bar, "RunBitBtn", QStringLiteral("Run once"));
    // Enabled once the program gives the stochastic-run window (setStochasticWindows).
    RunStochasticBitBtn->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{ProgressBar1, ProgressLabel, TimePassedLabel, PipeNameLabel,
                                                      UpStrNodeLabel, DwStrNodeLabel, NodePosSelectedLabel,
                                                      xyPositionLabel})
        layout->addWidget(w);
    layout->addStretch(1);
    layout->addWidget(AbortBitBtn);
    layout->addWidget(RunStochasticBitBtn);
    layout->addWidget(RunBitBtn);
    connect(AbortBitBtn, &QPushButton::clicked, this, &TCV_MainForm::AbortBitBtnClick);
    // RunBitBtnClick takes a sender argument, so a lambda passes the button itself instead of
    // connecting the member function directly.
    connect(RunBitBtn, &QPushButton::clicked, this, [this] { RunBitBtnClick(RunBitBtn); });
    return bar;
}

// The single gate for menu items. An item is on only when the caller's rule allows it and the item
// is in m_builtCommands. For example, setCommandEnabled(Setup1, true) leaves Setup1 off until
// setSettingsDialog has stored a non-empty function. After that it turns on, and storing an empty
// function turns it off again.
void TCV_MainForm::setCommandEnabled(QAction* item, bool ruleAllows) {
    item->setEnabled(ruleAllows && m_builtCommands.count(item) > 0);
}

// Caption of the pipe output group. A flow-variation project shows values over time at the
// downstream node; otherwise values are shown along the pipe.
void TCV_MainForm::showOutputGroupCaption(bool flowVariation) {
    PipeOutputGroupLabel->setText(flowVariation ? QStringLiteral("Output variation at downstream node over time")
                                                : QStringLiteral("Output variation along the length of pipe"));
}

// These calls use setEnabled directly rather than setCommandEnabled, because turning an item off
// needs no check of m_builtCommands.
void TCV_MainForm::disableResultCommands() {
    // The run command enables these.
    for (QAction* a : {Extractpartofnetwork1, Exportmodifiednetwork1, Modifyupstreamflow1, ModifyUpstreamQuality,
                       CorrosionScenarious})
        a->setEnabled(false);
    // The run and the calibration commands enable these; the flow-path search the two flow-path commands.
    for (QAction* a : {QGISexport1, Writeoutputtotextfile1, FindlengthsOfCharacteristics, Flowbalance,
                       Runbatchsimulations, Plotflowpathtofile1, Writeflowpathdatatotextfile1})
        a->setEnabled(false);
}

// Start-up sequence. It restores the last project, fits the window to the screen, fills the
// captions of the result choices, off-gas items and map variables, resets the display and tool
// globals, and sets enabling and visibility from the restored project and parameter records. It
// reads model::ProjectSetupRecord and model::ParSetRecord, so those records must be loaded by
// StartupRestore before the later steps.
void TCV_MainForm::FormCreate() {
    using model::ParSetRecord;
    using model::ProjectSetupRecord;

    // The window keeps its project in memory while another program may change
    // it on disk: it writes nothing over a change it has not read.
    project::watchProjectsOnDisk(true);
    // The last project, its project record and its parameter record.
    m_startup = project::StartupRestore(m_workingFolder, *m_sink);
    // With no project on disk the caption keeps its built text "Project:".
    if (m_startup.projectExists) ProjectNameLabel->setText(QStringLiteral("Project: ") + toQ(m_startup.projectName));
    setCommandEnabled(Saveahydrauliccalculation1, m_startup.hydraulicsCacheExists);

    // Runs before the later captions are set, so the window is placed using the size its widgets
    // have at this point.
    fitToScreen();

    HydNameLabel->setText(QStringLiteral("Hydraulic file: ") + toQ(m_startup.hydraulicsName));
    // Each result choice takes its caption from map::chartVariableCaption(n). The string_view is
    // copied into a QString with its explicit length, so it need not end in a null character.
    for (int n = 1; n <= 59; ++n) {
        const std::string_view caption = map::chartVariableCaption(n);
        resultChoice(n)->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    }
    PipeSedDepthUnitLabel->setText(toQ(ParSetRecord.UnitPipedimUnit.utf8()));

    // No network or flow is in memory before the first run or project load.
    model::NetworkLoaded = false;
    model::FlowLoaded = false;

    const bool flowVariation = ProjectSetupRecord.FlowVariation;
    showOutputGroupCaption(flowVariation);
    ActiveDeactive();

    // Result commands stay off until a run or calibration produces results, even when their
    // windows were already given.
    disableResultCommands();

    setCommandEnabled(Wastewaterquality1, m_startup.projectExists);
    // Shows 0.0001 with four decimals and the system separator, for example "0.0001", or "0,0001"
    // where the decimal separator is a comma.
    MinFlowPipeShowEdit->setText(QString::fromStdString(base::formatFixed(0.0001, 4, base::decimalSeparator())));

    setCommandEnabled(ViewNetworkFile, m_startup.networkFileExists);
    setCommandEnabled(ViewFlowFile, m_startup.flowFileExists);
    setCommandEnabled(ViewMatterFile, m_startup.matterFileExists);
    setCommandEnabled(ViewDosingfile, m_startup.dosingFileExists);

    PageControl3->setCurrentWidget(PageATabSheet);
    PageControl1->setCurrentWidget(NetworkLayoutTabSheet);
    PageControlGraphs->setCurrentWidget(PhysicsTabSheet);
    // Called directly so the profile-plot item matches the page just chosen, whether or not
    // setCurrentWidget emitted currentChanged.
    PageControl1Change();

    // Start values of the display and tool state.
    model::ValueDrawn = false;
    model::RunNumber = 0;
    // Clears the map, pick and search state and the pipe name index, so nothing from an earlier
    // session is shown or picked before the first load.
    map::resetMapState();
    map::resetPickState();
    editing::resetSearchState();
    map::PipeNameIndexList.clear();

    setWindowTitle(QStringLiteral("Corvane ") + versionText() + QStringLiteral("  [Compile date: ") + programFileDate() +
                   QStringLiteral("]"));
    // Replacing the items leaves none chosen.
    m_offGasGroup->setExclusive(false);
    for (int i = 0; i < 6; ++i) {
        QAbstractButton* button = m_offGasGroup->button(i);
        button->setText(QString::fromUtf8(kOffGasItems[i]));
        button->setChecked(false);
    }
    m_offGasGroup->setExclusive(true);

    CheckListBox1->clear();
    // Only the first map variable starts checked. Every entry is made user-checkable so the user
    // can change the selection.
    for (int i = 0; i < map::kMapVariableCount; ++i) {
        const std::string_view text = map::mapVariableText(i);
        auto* entry = new QListWidgetItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                                          CheckListBox1);
        entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
        entry->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    }

    // The time controls exist only for a flow-variation series.
    Label17->setVisible(flowVariation);
    TimeToShowSpinEdit->setVisible(flowVariation);
    Label24->setVisible(flowVariation);
    TimeShowSpinEdit->setVisible(flowVariation);
    if (flowVariation) {
        // A series shorter than the steps left out offers only step 0.
        const int maximum = map::timeControlMaximum(ProjectSetupRecord.nSteps, ParSetRecord.IniHours);
        // Both time spin boxes share the range 0..maximum. With no flow variation they stay hidden
        // and their ranges are left unchanged.
        TimeToShowSpinEdit->setRange(0, maximum);
        TimeShowSpinEdit->setRange(0, maximum);
    }
    // Runs in both cases, so the step labels match the spin boxes just shown or hidden.
    refreshTimeStepLabels();
}

// Returns null for n outside 1..59. Inside that range the slot is always filled by fillPage,
// because the four choice tables cover every number.
QRadioButton* TCV_MainForm::resultChoice(int n) const {
    return n >= 1 && n <= 59 ? m_resultChoices[static_cast<std::size_t>(n)] : nullptr;
}

// Returns the id (0 to 5) of the checked off-gas item, or -1 when none is checked, as after
// FormCreate.
int TCV_MainForm::offGasItemIndex() const { return m_offGasGroup->checkedId(); }

// Choices 15, 16, 35 and 36 stay visible but are disabled without flow variation. Choices 56 and
// 57 are hidden instead; 57 also needs DiurnalSimShow to equal 1.
void TCV_MainForm::ActiveDeactive() {
    const bool flowVariation = model::ProjectSetupRecord.FlowVariation;
    for (QRadioButton* b : {RadioButton15, RadioButton16, RadioButton35, RadioButton36}) b->setEnabled(flowVariation);
    RadioButton56->setVisible(flowVariation);
    RadioButton57->setVisible(flowVariation && model::ParSetRecord.DiurnalSimShow == 1);
}

// Only sets the shared flag; nothing here stops a run or clears the flag again.
void TCV_MainForm::AbortBitBtnClick() { model::RunAborted = true; }

// Passing an empty function removes Setup1 from the built commands, so the following call with
// rule true turns the item off rather than on.
void TCV_MainForm::setSettingsDialog(std::function<void()> showModal) {
    m_showSettingsDialog = std::move(showModal);
    if (m_showSettingsDialog)
        m_builtCommands.insert(Setup1);
    else
        m_builtCommands.erase(Setup1);
    setCommandEnabled(Setup1, true);
}

void TCV_MainForm::Setup1Click() {
    if (m_showSettingsDialog) m_showSettingsDialog();
}

// Copies the font sizes from the parameter record into the look used for the chart series. The
// off-gas size comes from the record's OutGasSeriesMarksFontSize field.
void TCV_MainForm::applyDisplaySettings() {
    const auto& r = model::ParSetRecord;
    m_seriesLook.NodeSeriesMarksFontSize = r.NodeSeriesMarksFontSize;
    m_seriesLook.PipeNameSeriesMarksFontSize = r.PipeNameSeriesMarksFontSize;
    m_seriesLook.AxisLableFontSize = r.AxisLableFontSize;
    m_seriesLook.AxisTitleFontSize = r.AxisTitleFontSize;
    m_seriesLook.OffGasSeriesMarksFontSize = r.OutGasSeriesMarksFontSize;
}

void TCV_MainForm::setH2S_Corr_SeriesColor(const QColor& colour) { m_seriesLook.H2S_Corr_SeriesColor = colour; }

void TCV_MainForm::setFlowVelShearSeriesColor(const QColor& colour) { m_seriesLook.FlowVelShearSeriesColor = colour; }

// Does nothing while the About window has not been created. Otherwise it opens modally and returns
// when it closes.
void TCV_MainForm::About1Click() {
    if (CV_AboutForm) CV_AboutForm->exec();
}

void TCV_MainForm::Exit1Click() { close(); }

// Opens the builder window without blocking, so the user can keep using the main window. The
// caption is the same text that showOutputGroupCaption would set for the current run mode.
void TCV_MainForm::Buildinputfile1Click() {
    if (!CV_BuildInputForm) return;
    CV_BuildInputForm->show();
    CV_BuildInputForm->raise();
    CV_BuildInputForm->activateWindow();
    PipeOutputGroupLabel->setText(model::ProjectSetupRecord.FlowVariation
                                      ? QStringLiteral("Output variation at downstream node over time")
                                      : QStringLiteral("Output variation along the length of pipe"));
}

// Enabled only while a project file is current, and only after a non-empty dialog function has
// been given.
void TCV_MainForm::setParameterDialog(std::function<void()> showModal) {
    m_showParameterDialog = std::move(showModal);
    if (m_showParameterDialog)
        m_builtCommands.insert(Wastewaterquality1);
    else
        m_builtCommands.erase(Wastewaterquality1);
    setCommandEnabled(Wastewaterquality1, !project::currentProjectFile().empty());
}

void TCV_MainForm::Wastewaterquality1Click() {
    if (m_showParameterDialog) m_showParameterDialog();
}

// Whether the output command is enabled is decided by refreshOutputCommand, which other code can
// call again when results appear or disappear.
void TCV_MainForm::setOutputDialog(std::function<void()> show) {
    m_showOutputDialog = std::move(show);
    if (m_showOutputDialog)
        m_builtCommands.insert(Writeoutputtotextfile1);
    else
        m_builtCommands.erase(Writeoutputtotextfile1);
    refreshOutputCommand();
}

void TCV_MainForm::refreshOutputCommand() { setCommandEnabled(Writeoutputtotextfile1, engine::resultsAvailable()); }

// These tool buttons are not menu items, so they are enabled directly from whether a function is
// stored, with no m_builtCommands check.
void TCV_MainForm::setCharacteristicsWindow(std::function<void()> show) {
    m_showCharacteristics = std::move(show);
    ShowCharacteristicsBitBtn->setEnabled(static_cast<bool>(m_showCharacteristics));
}

void TCV_MainForm::setTruncateWindow(std::function<void()> show) {
    m_showTruncate = std::move(show);
    TruncateBitBtn->setEnabled(static_cast<bool>(m_showTruncate));
}

void TCV_MainForm::TruncateBitBtnClick() {
    if (m_showTruncate) m_showTruncate();
}

void TCV_MainForm::setExportModifiedNetworkDialog(std::function<void()> showModal) {
    m_showExportModifiedNetwork = std::move(showModal);
    if (m_showExportModifiedNetwork)
        m_builtCommands.insert(Exportmodifiednetwork1);
    else
        m_builtCommands.erase(Exportmodifiednetwork1);
    // Enabled by the run command, as the upstream tools are.
    setCommandEnabled(Exportmodifiednetwork1, engine::resultsAvailable());
}

// Can only turn the export item on, when an edit is in progress or edits have not been exported.
// It never turns the item off.
void TCV_MainForm::enableExportOfEdits() {
    if (model::EditState != model::NetworkEditState::None || model::EditsNotExported)
        setCommandEnabled(Exportmodifiednetwork1, true);
}

void TCV_MainForm::Exportmodifiednetwork1Click() {
    if (m_showExportModifiedNetwork) m_showExportModifiedNetwork();
}

void TCV_MainForm::setBriskoWindow(std::function<void()> show) {
    m_showBrisko = std::move(show);
    BriskoBitBtn->setEnabled(static_cast<bool>(m_showBrisko));
}

void TCV_MainForm::BriskoBitBtnClick() {
    if (!m_showBrisko) return;
    // Needs at least one run in this session and results in memory. Otherwise the user is told to
    // run first and no window opens.
    if (model::RunNumber > 0 && engine::resultsAvailable()) m_showBrisko();
    else m_sink->inform("Run the project before exporting to Brisko");
}

void TCV_MainForm::setEditLayoutWindow(std::function<void()> show) {
    m_showEditLayout = std::move(show);
    EditNetLayoutBitBtn->setEnabled(static_cast<bool>(m_showEditLayout));
}

void TCV_MainForm::EditNetLayoutBitBtnClick() {
    if (m_showEditLayout) m_showEditLayout();
}

void TCV_MainForm::ShowCharacteristicsBitBtnClick() {
    // Does nothing while no network is loaded, even when the window has been given.
    if (m_showCharacteristics && model::NetworkLoaded) m_showCharacteristics();
}

// The rule is always true, so whether the item is enabled depends only on whether a non-empty
// function was given.
void TCV_MainForm::setAutoCalWindow(std::function<void()> show) {
    m_showAutoCal = std::move(show);
    if (m_showAutoCal)
        m_builtCommands.insert(Autocalibratekeyconstants1);
    else
        m_builtCommands.erase(Autocalibratekeyconstants1);
    setCommandEnabled(Autocalibratekeyconstants1, true);
}

void TCV_MainForm::Autocalibratekeyconstants1Click() {
    if (m_showAutoCal) m_showAutoCal();
}

void TCV_MainForm::setQgisWindow(std::function<void()> show) {
    m_showQgisWindow = std::move(show);
    if (m_showQgisWindow)
        m_builtCommands.insert(QGISexport1);
    else
        m_builtCommands.erase(QGISexport1);
    setCommandEnabled(QGISexport1, engine::resultsAvailable());
}

void TCV_MainForm::setUpstreamToolWindows(std::function<void()> extract, std::function<void()> modifyFlow,
                                          std::function<void()> modifyQuality) {
    m_showExtract = std::move(extract);
    m_showModifyFlow = std::move(modifyFlow);
    m_showModifyQuality = std::move(modifyQuality);
    // Each pair holds a menu item and a pointer to its stored function. *show tests the function
    // just assigned above, so the set membership and the enabled state follow each argument
    // separately. For example, an empty modifyFlow function leaves only Modifyupstreamflow1 off.
    for (auto [a, show] : {std::pair{Extractpartofnetwork1, &m_showExtract}, std::pair{Modifyupstreamflow1, &m_showModifyFlow},
                           std::pair{ModifyUpstreamQuality, &m_showModifyQuality}}) {
        if (*show)
            m_builtCommands.insert(a);
        else
            m_builtCommands.erase(a);
        setCommandEnabled(a, engine::resultsAvailable());
    }
}

void TCV_MainForm::Extractpartofnetwork1Click() {
    if (m_showExtract) m_showExtract();
}

void TCV_MainForm::Modifyupstreamflow1Click() {
    if (m_showModifyFlow) m_showModifyFlow();
}

void TCV_MainForm::ModifyUpstreamQualityClick() {
    if (m_showModifyQuality) m_showModifyQuality();
}

void TCV_MainForm::QGISexport1Click() {
    if (m_showQgisWindow) m_showQgisWindow();
}

void TCV_MainForm::Writeoutputtotextfile1Click() {
    if (m_showOutputDialog) m_showOutputDialog();
}

// enableFlowPathCommands decides the final enabled state, as the flow-path search does for the two
// flow-path items.
void TCV_MainForm::setFlowPathFileDialog(std::function<void()> showModal) {
    m_showFlowPathFileDialog = std::move(showModal);
    if (m_showFlowPathFileDialog)
        m_builtCommands.insert(Writeflowpathdatatotextfile1);
    else
        m_builtCommands.erase(Writeflowpathdatatotextfile1);
    enableFlowPathCommands();
}

void TCV_MainForm::Writeflowpathdatatotextfile1Click() {
    if (m_showFlowPathFileDialog) m_showFlowPathFileDialog();
}

// The main window's side of the project builder.
class TCV_MainForm::BuilderLink : public BuilderMainWindow {
public:
    // Keeps a reference to the window, so the link must not outlive it. builderLink() ensures this
    // by storing the link in a member of the window.
    explicit BuilderLink(TCV_MainForm& form) : m_form(form) {}

    void setProjectNameCaption(const std::string& text) override { m_form.ProjectNameLabel->setText(toQ(text)); }
    void setHydraulicsCaption(const std::string& text) override { m_form.HydNameLabel->setText(toQ(text)); }
    void setProgressText(const std::string& text) override { m_form.ProgressLabel->setText(toQ(text)); }
    // All enabling goes through setCommandEnabled, so the builder cannot enable an item whose
    // window was never given.
    void setParametersCommandEnabled(bool enabled) override {
        m_form.setCommandEnabled(m_form.Wastewaterquality1, enabled);
    }
    void setViewCommandsEnabled(bool network, bool flow, bool matter, bool dosing) override {
        m_form.setCommandEnabled(m_form.ViewNetworkFile, network);
        m_form.setCommandEnabled(m_form.ViewFlowFile, flow);
        m_form.setCommandEnabled(m_form.ViewMatterFile, matter);
        m_form.setCommandEnabled(m_form.ViewDosingfile, dosing);
    }
    void setViewNetworkFileEnabled(bool enabled) override { m_form.setCommandEnabled(m_form.ViewNetworkFile, enabled); }
    void setViewFlowFileEnabled(bool enabled) override { m_form.setCommandEnabled(m_form.ViewFlowFile, enabled); }
    void setViewMatterFileEnabled(bool enabled) override { m_form.setCommandEnabled(m_form.ViewMatterFile, enabled); }
    void setViewDosingFileEnabled(bool enabled) override { m_form.setCommandEnabled(m_form.ViewDosingfile, enabled); }
    void FillDosingOverview() override { m_form.FillDosingOverview(); }
    // The pipe list and the name index are cleared together, because the index describes the rows
    // of that list.
    void clearPipeList() override {
        m_form.PipeListBox->clear();
        map::PipeNameIndexList.clear();
    }
    // Shows or hides both time spin boxes with their labels. Unlike FormCreate, it changes only
    // the maximum, so the current minimum stays as set.
    void showTimeControls(bool visible, int maximum) override {
        // The project's run mode changed with it.
        m_form.showOutputGroupCaption(visible);
        m_form.Label17->setVisible(visible);
        m_form.TimeToShowSpinEdit->setVisible(visible);
        m_form.Label24->setVisible(visible);
        m_form.TimeShowSpinEdit->setVisible(visible);
        if (visible) {
            m_form.TimeToShowSpinEdit->setMaximum(maximum);
            m_form.TimeShowSpinEdit->setMaximum(maximum);
        }
        m_form.refreshTimeStepLabels();
    }
    // Same as showTimeControls, but only for the "time to show" control. The other spin box and
    // its label keep their current visibility.
    void showTimeToShowControl(bool visible, int maximum) override {
        m_form.showOutputGroupCaption(visible);
        m_form.Label17->setVisible(visible);
        m_form.TimeToShowSpinEdit->setVisible(visible);
        if (visible) m_form.TimeToShowSpinEdit->setMaximum(maximum);
        m_form.refreshTimeStepLabels();
    }
    void ActiveDeactive() override { m_form.ActiveDeactive(); }
    // Opens the text viewer without blocking and does not wait. TCV_MainForm::showTextFile below
    // uses exec() and blocks until the viewer closes. Both set model::ShownTextFile first, which
    // the viewer reads.
    void showTextFile(const std::string& path) override {
        model::ShownTextFile = path;
        if (!CV_RichTextForm) return;
        CV_RichTextForm->show();
        CV_RichTextForm->raise();
    }
    void showSettingsDialog() override { m_form.Setup1Click(); }
    void projectOpened() override { m_form.showOpenedProject(); }
    void networkConverted() override { m_form.showConvertedNetwork(); }

private:
    TCV_MainForm& m_form;
};

// Defined here, where BuilderLink is a complete type, as std::unique_ptr needs to destroy it.
TCV_MainForm::~TCV_MainForm() = default;

// Created on first use and kept for the window's lifetime, so every caller gets the same object
// and the returned reference stays valid while the window exists.
BuilderMainWindow& TCV_MainForm::builderLink() {
    if (!m_builderLink) m_builderLink = std::make_unique<BuilderLink>(*this);
    return *m_builderLink;
}

void TCV_MainForm::showTextFile(const std::string& path) {
    model::ShownTextFile = path;
    if (CV_RichTextForm) CV_RichTextForm->exec();
}

// Rebuilds the dosing list and DosedPipeIndexes together, so row i of DosePipeListBox belongs to
// the pipe DosedPipeIndexes[i]. Both are cleared first, so calling this again does not duplicate
// entries.
void TCV_MainForm::FillDosingOverview() {
    DosePipeListBox->clear();
    DosedPipeIndexes.clear();
    for (const project::DosingOverviewLine& line : project::dosingOverviewLines(base::decimalSeparator())) {
        DosePipeListBox->addItem(toQ(line.text));
        DosedPipeIndexes.push_back(line.pipe);
    }
}

// Each view command shows the file named in the project record, whatever its current state on
// disk.
void TCV_MainForm::ViewNetworkFileClick() { showTextFile(model::ProjectSetupRecord.NetworkFileName.utf8()); }
void TCV_MainForm::ViewFlowFileClick() { showTextFile(model::ProjectSetupRecord.FlowFileName.utf8()); }
void TCV_MainForm::ViewMatterFileClick() { showTextFile(model::ProjectSetupRecord.MatterFileName.utf8()); }
void TCV_MainForm::ViewDosingfileClick() { showTextFile(model::ProjectSetupRecord.DosingFileName.utf8()); }

void TCV_MainForm::fitToScreen() {
    // The designed outer size, but never beyond the screen's available area
    // and never with the menus off it; the window stays resizable.
    const QSize designed(1510, 930);
    // Without a primary screen the designed size is used as is, and the window is left wherever
    // the system places it.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        resize(designed);
        return;
    }
    // The frame is estimated before the window is shown; the constructor's keepOnScreen later
    // corrects the placement with the frame the window system reports.
    const QRect client =
        fitWindowToScreen(designed, screen->availableGeometry(), assumedWindowFrame(this), minimumSizeHint());
    placeClient(this, client);
}

// A null chooser restores the built-in dialog chooser, so m_chooser is never null.
void TCV_MainForm::setFileChooser(FileChooser* chooser) {
    m_chooser = chooser ? chooser : m_defaultChooser.get();
}

void TCV_MainForm::Copytheselectedgraphtoclipboard1Click() {
    (PageControl1->currentWidget() == FlowQualityTabSheet ? Chart1 : Chart2)->copyToClipboard();
}

// Saves Chart1 as SVG. The method returns without writing when the user cancels or when
// refuseOwnFile rejects the chosen path. Errors thrown while saving are reported through the
// message sink rather than passed on to the caller.
void TCV_MainForm::Plotgraphtoenhancedmetafile1Click() {
    project::FileDialogRequest request;
    request.filter = "SVG picture (*.svg)|*.svg";
    request.fileName = "Graph.svg";
    const auto chosen = m_chooser->chooseFileToSave(request);
    if (!chosen || project::refuseOwnFile(*chosen, *m_sink)) return;
    // The chart of the page "Flow and quality", whichever page is active.
    try {
        Chart1->saveSvg(*chosen);
    } catch (const std::exception& e) {
        m_sink->error(e.what());
    }
}

// The profile-plot item is shown only while the "Flow and quality" page is current, and hidden on
// the map page.
void TCV_MainForm::PageControl1Change() {
    Plotpipeprofiletofile1->setVisible(PageControl1->currentWidget() == FlowQualityTabSheet);
}

} // namespace corvane::ui
