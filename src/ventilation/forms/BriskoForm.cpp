/*
 * Builds and drives the "Brisko integration" window in three stacked panels. The top panel holds
 * air-flow nets, vent boundary values and parameters; the middle one folders, file names and run
 * commands; the bottom one the loading of Brisko output. Handlers collect text from grids and
 * widgets and pass it to ventilation functions, which do the checks and changes; guarded turns
 * their exceptions into sink errors, so a failed step leaves the window usable. The map series,
 * node tags and pick state are shared with the main window, which calls back into this window
 * through the tool hooks set in the constructor.
 */
#include "ventilation/forms/BriskoForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <filesystem>

#include "base/Errors.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParameterSetChange.h"
#include "project/ProjectFiles.h"
#include "project/forms/DialogFileChooser.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/QtText.h"
#include "ventilation/AirFlowNets.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/BriskoExport.h"
#include "ventilation/BriskoWindowSteps.h"
#include "ventilation/NodeVents.h"
#include "ventilation/forms/BKconfigureForm.h"
#include "ui/platform/WindowPlacement.h"
#include <QLocale>
#include <QTime>

namespace corvane::ui {

namespace {

using ventilation::BriskoFolder;

// Each factory creates a child widget with a UTF-8 caption and a Latin-1 object name, so the
// widget can be found again by name.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QLabel* label(QWidget* parent, const char* name, const char* caption) {
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}
QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption, bool checked) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    return c;
}
// Only lists created with multi allow extended selection; the others keep the single selection of
// a new QListWidget.
QListWidget* list(QWidget* parent, const char* name, bool multi) {
    auto* l = new QListWidget(parent);
    l->setObjectName(QString::fromLatin1(name));
    if (multi) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return l;
}
// Both headers are hidden; each grid carries its captions in column 0 instead.
QTableWidget* grid(QWidget* parent, const char* name, int rows, int columns) {
    auto* g = new QTableWidget(rows, columns, parent);
    g->setObjectName(QString::fromLatin1(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    return g;
}
// Buttons get ids 0, 1, … in the order of items, so checkedId is the item's index. A chosen index
// with no item leaves no button checked. The button group is named after the box plus "Buttons"
// and is found again by buttonsOf.
QGroupBox* radioGroup(QWidget* parent, const char* name, const char* caption, std::initializer_list<const char*> items,
                      int chosen) {
    auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
    g->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(g);
    auto* buttons = new QButtonGroup(g);
    buttons->setObjectName(QString::fromLatin1(name) + QStringLiteral("Buttons"));
    int i = 0;
    for (const char* item : items) {
        auto* r = new QRadioButton(QString::fromUtf8(item), g);
        buttons->addButton(r, i);
        layout->addWidget(r);
        if (i == chosen) r->setChecked(true);
        ++i;
    }
    return g;
}
// Each box made by radioGroup holds a single QButtonGroup, which findChild returns.
QButtonGroup* buttonsOf(const QGroupBox* group) { return group->findChild<QButtonGroup*>(); }

// Grows the grid when the row is past its end, so callers may write beyond the row count given at
// creation. setItem replaces the cell's earlier item.
void setCell(QTableWidget* g, int row, int column, const QString& text) {
    if (row >= g->rowCount()) g->setRowCount(row + 1);
    g->setItem(row, column, new QTableWidgetItem(text));
}
void setCaptions(QTableWidget* g, std::initializer_list<const char*> captions) {
    int row = 0;
    for (const char* c : captions) setCell(g, row++, 0, QString::fromUtf8(c));
}

// Unpacks a 0xRRGGBB value: red from bits 16-23, green from bits 8-15, blue from bits 0-7. For
// example, 0xFF8000 gives (255, 128, 0).
QColor colourOf(map::Rgb c) { return QColor(int(c >> 16 & 0xff), int(c >> 8 & 0xff), int(c & 0xff)); }

std::string folderTitle() { return "Select source folder"; }

// The request of one of the window's file dialogs.
project::FileDialogRequest dialogRequest(const std::string& folder, const std::string& title,
                                         const std::string& proposed, const std::string& filter, bool mustExist) {
    project::FileDialogRequest r;
    r.folder = folder;
    r.title = title;
    r.fileName = proposed;
    r.filter = filter;
    r.mustExist = mustExist;
    return r;
}

} // namespace

// -1 when no button of the group is checked.
int TCV_BriskoForm::itemIndex(const QGroupBox* group) { return buttonsOf(group)->checkedId(); }

// An item with no button, such as a stored mode of 2 in a two-button group, changes nothing and
// leaves the previous choice checked.
void TCV_BriskoForm::setItemIndex(QGroupBox* group, int item) {
    if (QAbstractButton* b = buttonsOf(group)->button(item)) b->setChecked(true);
}

// Builds the three panels, the timer, the folder and file choosers and the configure dialog, and
// connects every command. It also installs the main window's hooks into this window. The hooks
// capture this, which is why the destructor takes them back.
TCV_BriskoForm::TCV_BriskoForm(TCV_MainForm* mainForm, base::MessageSink* sink, QWidget* parent)
    : QDialog(parent), m_main(mainForm), m_sink(sink) {
    setObjectName(QStringLiteral("CV_BriskoForm"));
    setWindowTitle(QStringLiteral("Brisko integration"));
    // The window scrolls where the screen is smaller than its three panels.
    auto* root = new QVBoxLayout(scrolledContent(this));

    // Top panel.
    auto* top = new QWidget(this);
    auto* t = new QGridLayout(top);
    Label5 = label(top, "Label5", "Defining Brisko input parameters");
    AirFlowNetsBitBtn = button(top, "AirFlowNetsBitBtn", "Show nets");
    ClearAirFlowNetsBitBtn = button(top, "ClearAirFlowNetsBitBtn", "Un-mark");
    AirFlowNetsListBox = list(top, "AirFlowNetsListBox", true);
    ShowNodesRadioGroup = radioGroup(top, "ShowNodesRadioGroup", "Show nodes that can be edited",
                                     {"Show editable nodes", "Hide editable nodes"}, 0);
    AddBreakNodeBitBtn = button(top, "AddBreakNodeBitBtn", "Add a break node");
    BreakNodeListBox = list(top, "BreakNodeListBox", false);
    ClearBreaksBitBtn = button(top, "ClearBreaksBitBtn", "Clear all breaks");
    // Row 0 is the grid's title; rows 1-9 hold the nine defaults in the order of
    // airBoundaryDefaultsInGridOrder, which GenGasBoCoBitBtnClick reads back.
    VentilationDefaultStringGrid = grid(top, "VentilationDefaultStringGrid", 10, 2);
    // Both groups start on "Proportional" (index 1); SetDefaultGrid then sets them from
    // ParSetRecord's stored modes.
    NodesWithInflowRadioGroup =
        radioGroup(top, "NodesWithInflowRadioGroup", "Nodes with inflow", {"Fixed", "Proportional"}, 1);
    UpBoundaryGravRadioGroup =
        radioGroup(top, "UpBoundaryGravRadioGroup", "Upstream gravity mains", {"Fixed", "Proportional"}, 1);
    // Columns are ID, name and kSand. There are two rows until PopulatePipeDefRoughnessStrGrid
    // sets the row count to the number of materials.
    PipeDefRoughnessStringGrid = grid(top, "PipeDefRoughnessStringGrid", 2, 3);
    DefaultAirFlowBitBtn = button(top, "DefaultAirFlowBitBtn", "Reset to default air boundary values");
    GenGasBoCoBitBtn = button(top, "GenGasBoCoBitBtn", "Generate new boundary conditions");
    // Row 0 is the node title, row 1 its type, and rows 2-6 the five vent values that
    // SaveNodeDataBitBtnClick reads.
    NodeStringGrid = grid(top, "NodeStringGrid", 7, 2);
    SaveNodeDataBitBtn = button(top, "SaveNodeDataBitBtn", "Save node data");
    LinkStringGrid = grid(top, "LinkStringGrid", 2, 2);
    SavePipeDataBitBtn = button(top, "SavePipeDataBitBtn", "Save pipe data");
    // Row 0 is the title; rows 1-7 are the seven general parameters.
    ParametersStringGrid = grid(top, "ParametersStringGrid", 8, 2);
    ParameterDefaultBitBtn = button(top, "ParameterDefaultBitBtn", "Set default parameters");
    SaveGenParamBitBtn = button(top, "SaveGenParamBitBtn", "Save general parameters");
    auto* nodeFiles = new QGroupBox(QStringLiteral("Save and load Brisko related node data"), top);
    auto* nf = new QHBoxLayout(nodeFiles);
    SaveNodeFileBitBtn = button(nodeFiles, "SaveNodeFileBitBtn", "Save node file");
    OpenNodeFileBitBtn = button(nodeFiles, "OpenNodeFileBitBtn", "Load node file");
    nf->addWidget(SaveNodeFileBitBtn);
    nf->addWidget(OpenNodeFileBitBtn);
    TotVentALabel = label(top, "TotVentALabel", "Total vent area (upstream pipe nodes): ");
    BKconfigureBitBtn = button(top, "BKconfigureBitBtn", "Configure drops");
    t->addWidget(Label5, 0, 0, 1, 4);
    t->addWidget(AirFlowNetsBitBtn, 1, 0);
    t->addWidget(ClearAirFlowNetsBitBtn, 1, 1);
    t->addWidget(AirFlowNetsListBox, 2, 0, 3, 2);
    t->addWidget(ShowNodesRadioGroup, 5, 0, 1, 2);
    t->addWidget(AddBreakNodeBitBtn, 6, 0);
    t->addWidget(ClearBreaksBitBtn, 6, 1);
    t->addWidget(BreakNodeListBox, 7, 0, 1, 2);
    t->addWidget(TotVentALabel, 8, 0, 1, 2);
    t->addWidget(VentilationDefaultStringGrid, 1, 2, 4, 1);
    t->addWidget(NodesWithInflowRadioGroup, 5, 2);
    t->addWidget(UpBoundaryGravRadioGroup, 6, 2);
    t->addWidget(DefaultAirFlowBitBtn, 7, 2);
    t->addWidget(GenGasBoCoBitBtn, 8, 2);
    t->addWidget(PipeDefRoughnessStringGrid, 1, 3, 2, 1);
    t->addWidget(NodeStringGrid, 3, 3, 2, 1);
    t->addWidget(SaveNodeDataBitBtn, 5, 3);
    t->addWidget(LinkStringGrid, 6, 3);
    t->addWidget(SavePipeDataBitBtn, 7, 3);
    t->addWidget(ParametersStringGrid, 1, 4, 4, 1);
    t->addWidget(ParameterDefaultBitBtn, 5, 4);
    t->addWidget(SaveGenParamBitBtn, 6, 4);
    t->addWidget(nodeFiles, 7, 4);
    t->addWidget(BKconfigureBitBtn, 8, 4);
    root->addWidget(top);

    // Middle panel.
    auto* mid = new QWidget(this);
    auto* m = new QGridLayout(mid);
    Label6 = label(mid, "Label6", "Run Brisko");
    BKrootDirectoryButton = button(mid, "BKrootDirectoryButton", "Brisko root directory");
    BKrootDirectoryLabel = label(mid, "BKrootDirectoryLabel", "");
    BKinputDirectoryBitBtn = button(mid, "BKinputDirectoryBitBtn", "Brisko input directory");
    BKinputDirectoryLabel = label(mid, "BKinputDirectoryLabel", "");
    BKoutputDirectoryBitBtn = button(mid, "BKoutputDirectoryBitBtn", "Brisko output directory");
    BKoutputDirectoryLabel = label(mid, "BKoutputDirectoryLabel", "");
    BKlocalDirectoryBitBtn = button(mid, "BKlocalDirectoryBitBtn", "Local Brisko directory");
    BKlocalDirectoryLabel = label(mid, "BKlocalDirectoryLabel", "");
    ChangeBKinputFNButton = button(mid, "ChangeBKinputFNButton", "Change Brisko input file name");
    BKinputFileLabel = label(mid, "BKinputFileLabel", "Chose a Brisko input file");
    ChangeBKoutputFNButton = button(mid, "ChangeBKoutputFNButton", "Change Brisko output file name");
    BKoutputFileLabel = label(mid, "BKoutputFileLabel", "Chose a Brisko output file");
    UseBashCheckBox = checkBox(mid, "UseBashCheckBox", "Use cloud computing (bash)", false);
    LogBriskoOutputCheckBox = checkBox(mid, "LogBriskoOutputCheckBox", "Write Brisko log to file", false);
    LogFileNameLabel = label(mid, "LogFileNameLabel", "Log files are written to the Brisko root directory");
    DownScaleCheckBox = checkBox(mid, "DownScaleCheckBox", "Downscale data", false);
    DownScaleEdit = new QLineEdit(QStringLiteral("2"), mid);
    DownScaleEdit->setObjectName(QStringLiteral("DownScaleEdit"));
    BKrunBitBtn = button(mid, "BKrunBitBtn", "Run selected nets");
    ExportNetBitBtn = button(mid, "ExportNetBitBtn", "Export network, no run");
    Memo1 = new QPlainTextEdit(mid);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ClearMemo1BitBtn = button(mid, "ClearMemo1BitBtn", "Clear memo box");
    BKinListBox = list(mid, "BKinListBox", true);
    RunSelectedOutputFilesBitBtn = button(mid, "RunSelectedOutputFilesBitBtn", "Run selected output files");
    RunSelectedShowOnlyProjCheckBox =
        checkBox(mid, "RunSelectedShowOnlyProjCheckBox", "Show only project output files", true);
    RunSelectedShowOnlyDiurnalCheckBox =
        checkBox(mid, "RunSelectedShowOnlyDiurnalCheckBox", "Show only diurnal output files", true);
    RunSelectedShowAlsoDiurnalCheckBox =
        checkBox(mid, "RunSelectedShowAlsoDiurnalCheckBox", "Show also diurnal output files", false);
    TimeVarPanel = new QGroupBox(QStringLiteral("Run diurnal variations "), mid);
    TimeVarPanel->setObjectName(QStringLiteral("TimeVarPanel"));
    {
        auto* tv = new QHBoxLayout(TimeVarPanel);
        FromTimeSpinEdit = new QSpinBox(TimeVarPanel);
        FromTimeSpinEdit->setObjectName(QStringLiteral("FromTimeSpinEdit"));
        ToTimeSpinEdit = new QSpinBox(TimeVarPanel);
        ToTimeSpinEdit->setObjectName(QStringLiteral("ToTimeSpinEdit"));
        for (QSpinBox* s : {FromTimeSpinEdit, ToTimeSpinEdit}) s->setRange(INT_MIN, INT_MAX); // no limits
        tv->addWidget(new QLabel(QStringLiteral("From timestep"), TimeVarPanel));
        tv->addWidget(FromTimeSpinEdit);
        tv->addWidget(new QLabel(QStringLiteral("to timestep"), TimeVarPanel));
        tv->addWidget(ToTimeSpinEdit);
    }
    int row = 0;
    m->addWidget(Label6, row++, 0, 1, 4);
    // Each pair puts a command in column 0 and its label or edit in column 1, one row each. row
    // counts on, so the bash and run buttons and the time panel land beneath the pairs.
    for (auto [b, l] : {std::pair<QWidget*, QWidget*>{BKrootDirectoryButton, BKrootDirectoryLabel},
                        {BKinputDirectoryBitBtn, BKinputDirectoryLabel},
                        {BKoutputDirectoryBitBtn, BKoutputDirectoryLabel},
                        {BKlocalDirectoryBitBtn, BKlocalDirectoryLabel},
                        {ChangeBKinputFNButton, BKinputFileLabel},
                        {ChangeBKoutputFNButton, BKoutputFileLabel},
                        {LogBriskoOutputCheckBox, LogFileNameLabel},
                        {DownScaleCheckBox, DownScaleEdit}}) {
        m->addWidget(b, row, 0);
        m->addWidget(l, row++, 1);
    }
    m->addWidget(UseBashCheckBox, row, 0);
    m->addWidget(BKrunBitBtn, row, 1);
    m->addWidget(ExportNetBitBtn, row++, 2);
    // The memo, the input list and their controls in columns 2 and 3 use fixed rows, independent
    // of row.
    m->addWidget(Memo1, 1, 2, 6, 1);
    m->addWidget(ClearMemo1BitBtn, 7, 2);
    m->addWidget(BKinListBox, 1, 3, 4, 1);
    m->addWidget(RunSelectedOutputFilesBitBtn, 5, 3);
    m->addWidget(RunSelectedShowOnlyProjCheckBox, 6, 3);
    m->addWidget(RunSelectedShowOnlyDiurnalCheckBox, 7, 3);
    m->addWidget(RunSelectedShowAlsoDiurnalCheckBox, 8, 3);
    m->addWidget(TimeVarPanel, row, 0, 1, 3);
    root->addWidget(mid);

    // Bottom panel.
    auto* bottom = new QWidget(this);
    auto* b = new QGridLayout(bottom);
    Label7 = label(bottom, "Label7", "Load Brisko data");
    GetBKoutputBitBtn = button(bottom, "GetBKoutputBitBtn", "Get Brisko output");
    WriteCVairFlowFileBitBtn = button(bottom, "WriteCVairFlowFileBitBtn", "Write an air flow file");
    Memo2 = new QPlainTextEdit(bottom);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    ClearMemo2BitBtn = button(bottom, "ClearMemo2BitBtn", "Clear memo box");
    BKoutListBox = list(bottom, "BKoutListBox", true);
    LoadOutputShowOnlyProj = checkBox(bottom, "LoadOutputShowOnlyProj", "Show only project output files", true);
    ShowOnlyDiurnalOutputCheckBox =
        checkBox(bottom, "ShowOnlyDiurnalOutputCheckBox", "Show only diurnal output files", true);
    ShowAlsoDiurnalOutputCheckBox =
        checkBox(bottom, "ShowAlsoDiurnalOutputCheckBox", "Show also diurnal output files", false);
    LoadAsTimeVarCheckBox = checkBox(bottom, "LoadAsTimeVarCheckBox", "Load as individual time steps", true);
    b->addWidget(Label7, 0, 0, 1, 3);
    b->addWidget(GetBKoutputBitBtn, 1, 0);
    b->addWidget(WriteCVairFlowFileBitBtn, 2, 0);
    b->addWidget(Memo2, 1, 1, 4, 1);
    b->addWidget(ClearMemo2BitBtn, 5, 1);
    b->addWidget(BKoutListBox, 1, 2, 4, 1);
    b->addWidget(LoadOutputShowOnlyProj, 5, 2);
    b->addWidget(ShowOnlyDiurnalOutputCheckBox, 6, 2);
    b->addWidget(ShowAlsoDiurnalOutputCheckBox, 7, 2);
    b->addWidget(LoadAsTimeVarCheckBox, 8, 2);
    root->addWidget(bottom);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer ticks once a second while it runs.
    Timer1->setInterval(1000);

    // The default pickers: the folder picker shows hidden items and follows no links.
    m_folderChooser = [this](const std::string& start, const std::string& title) -> std::optional<std::string> {
        // Returns nullopt when the dialog is cancelled or nothing is selected. Otherwise it
        // returns the first selected path in UTF-8.
        QFileDialog dialog(this, toQ(title), toQ(start));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        dialog.setFilter(QDir::AllDirs | QDir::Hidden | QDir::NoDotAndDotDot);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return fromQ(dialog.selectedFiles().front());
    };
    // The open and save dialogs are the program's file dialogs: their
    // filters ("Description (*.ext)|*.EXT") are converted as in every other
    // window, so that they list the folder's files of the kind.
    m_dialogs = std::make_unique<DialogFileChooser>(this);
    // Files to open go through the program's shared file dialog with mustExist set; m_saveChooser
    // below uses its save dialog with mustExist cleared.
    m_fileChooser = [this](const std::string& folder, const std::string& title, const std::string& proposed,
                           const std::string& filter) {
        return m_dialogs->chooseFileToOpen(dialogRequest(folder, title, proposed, filter, true));
    };

    connect(BKrootDirectoryButton, &QPushButton::clicked, this, &TCV_BriskoForm::BKrootDirectoryButtonClick);
    connect(BKinputDirectoryBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::BKinputDirectoryBitBtnClick);
    connect(BKoutputDirectoryBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::BKoutputDirectoryBitBtnClick);
    connect(BKlocalDirectoryBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::BKlocalDirectoryBitBtnClick);
    connect(ChangeBKinputFNButton, &QPushButton::clicked, this, &TCV_BriskoForm::ChangeBKinputFNButtonClick);
    connect(ChangeBKoutputFNButton, &QPushButton::clicked, this, &TCV_BriskoForm::ChangeBKoutputFNButtonClick);
    // Each filter box passes itself as Sender. Each list is rebuilt from the current state of all
    // its filter boxes, not only from the box clicked.
    for (QCheckBox* c : {RunSelectedShowOnlyProjCheckBox, RunSelectedShowOnlyDiurnalCheckBox,
                         RunSelectedShowAlsoDiurnalCheckBox})
        connect(c, &QCheckBox::clicked, this, [this, c] { UpdateInputList(c); });
    for (QCheckBox* c : {LoadOutputShowOnlyProj, ShowOnlyDiurnalOutputCheckBox, ShowAlsoDiurnalOutputCheckBox,
                         LoadAsTimeVarCheckBox})
        connect(c, &QCheckBox::clicked, this, [this, c] { UpdateOutputList(c); });
    connect(LogBriskoOutputCheckBox, &QCheckBox::clicked, this, &TCV_BriskoForm::LogBriskoOutputCheckBoxClick);
    connect(UseBashCheckBox, &QCheckBox::clicked, this, &TCV_BriskoForm::UseBashCheckBoxClick);
    // The clear buttons connect straight to the memo's clear slot, with no handler of this class.
    connect(ClearMemo1BitBtn, &QPushButton::clicked, Memo1, &QPlainTextEdit::clear);
    connect(ClearMemo2BitBtn, &QPushButton::clicked, Memo2, &QPlainTextEdit::clear);
    connect(ParameterDefaultBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::ParameterDefaultBitBtnClick);
    connect(AirFlowNetsBitBtn, &QPushButton::clicked, this, [this] { AirFlowNetsBitBtnClick(AirFlowNetsBitBtn); });
    connect(AirFlowNetsListBox, &QListWidget::itemSelectionChanged, this,
            [this] { AirFlowNetsListBoxClick(AirFlowNetsListBox); });
    // idClicked is emitted only for clicks, not for setChecked, so choosing the group's button
    // from code does not redraw the nodes.
    connect(buttonsOf(ShowNodesRadioGroup), &QButtonGroup::idClicked, this,
            [this] { ShowNodesRadioGroupClick(ShowNodesRadioGroup); });
    connect(AddBreakNodeBitBtn, &QPushButton::clicked, this, [this] { AddBreakNodeBitBtnClick(AddBreakNodeBitBtn); });
    connect(ClearBreaksBitBtn, &QPushButton::clicked, this, [this] { ClearBreaksBitBtnClick(ClearBreaksBitBtn); });
    connect(ClearAirFlowNetsBitBtn, &QPushButton::clicked, this,
            [this] { ClearAirFlowNetsBitBtnClick(ClearAirFlowNetsBitBtn); });

    connect(DefaultAirFlowBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::DefaultAirFlowBitBtnClick);
    connect(GenGasBoCoBitBtn, &QPushButton::clicked, this, [this] { GenGasBoCoBitBtnClick(GenGasBoCoBitBtn); });
    connect(SaveNodeDataBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::SaveNodeDataBitBtnClick);
    connect(SavePipeDataBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::SavePipeDataBitBtnClick);
    connect(SaveGenParamBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::SaveGenParamBitBtnClick);
    connect(SaveNodeFileBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::SaveNodeFileBitBtnClick);
    connect(OpenNodeFileBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::OpenNodeFileBitBtnClick);
    connect(ExportNetBitBtn, &QPushButton::clicked, this, [this] { ExportNetBitBtnClick(ExportNetBitBtn); });
    connect(BKconfigureBitBtn, &QPushButton::clicked, this, &TCV_BriskoForm::BKconfigureBitBtnClick);
    connectRunCommands();
    // Created once as a child of this window and kept, so its DropConfigs and check box survive
    // between showings and are destroyed with this window.
    m_configure = new TCV_BKconfigureForm(m_main, m_sink, this);
    m_configure->setWindowFlag(Qt::Window);
    m_saveChooser = [this](const std::string& folder, const std::string& title, const std::string& proposed,
                           const std::string& filter) {
        return m_dialogs->chooseFileToSave(dialogRequest(folder, title, proposed, filter, false));
    };

    // The main window's picks that reach this window.
    auto& hooks = m_main->toolHooks();
    // When the main window picks net `net`, exactly that row is selected with signals blocked. The
    // list click then runs once, with NetSeries as sender. A net with no row leaves nothing
    // selected.
    hooks.selectAirFlowNet = [this](int net) {
        {
            const QSignalBlocker block(AirFlowNetsListBox);
            AirFlowNetsListBox->clearSelection();
            if (QListWidgetItem* item = AirFlowNetsListBox->item(net)) {
                item->setSelected(true);
                AirFlowNetsListBox->setCurrentItem(item, QItemSelectionModel::Current);
            }
        }
        AirFlowNetsListBoxClick(m_main->NetSeries);
    };
    hooks.clearAirFlowNets = [this] { ClearAirFlowNetsBitBtnClick(m_main); };
    hooks.editNodeDataPopulate = [this](const QObject* sender) { EditNodeDataPopulate(sender); };
    // True unless the upstream-gravity group is on "Fixed" (index 0); with no button checked (-1)
    // it is also true.
    hooks.breakNodeVentProportional = [this] { return itemIndex(UpBoundaryGravRadioGroup) != 0; };
    // After the main window toggles a break node, the vent nodes are redrawn and the break mode is
    // flipped, its button's bold font following it. The break list is then refilled.
    hooks.breakNodeToggled = [this] {
        ShowNodesRadioGroupClick(m_main->BriskoNodesSeries);
        AddBreakNodeBitBtnClick(m_main->BriskoNodesSeries);
        fillBreakNodeList();
    };
}

// The window's global instance pointer, null at start.
TCV_BriskoForm* CV_BriskoForm = nullptr;

TCV_BriskoForm::~TCV_BriskoForm() {
    // A child of the main window goes with it, hooks and all; another owner
    // takes the hooks back.
    if (parentWidget() == m_main) return;
    // Each hook set in the constructor captures this, so each is cleared here, before the window
    // is gone.
    auto& hooks = m_main->toolHooks();
    hooks.selectAirFlowNet = nullptr;
    hooks.clearAirFlowNets = nullptr;
    hooks.breakNodeVentProportional = nullptr;
    hooks.breakNodeToggled = nullptr;
    hooks.editNodeDataPopulate = nullptr;
}

// Runs the step and returns true on success. On a std::exception it reports the message through
// the sink and returns false, so callers can stop before later steps. Exceptions not derived from
// std::exception pass through.
bool TCV_BriskoForm::guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        m_sink->error(e.what());
        return false;
    }
}

void TCV_BriskoForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows requested by the program refill the window; a restore from the window system
    // keeps what the user typed.
    if (!event->spontaneous()) FormShow();
}

void TCV_BriskoForm::closeEvent(QCloseEvent* event) {
    // FormClose runs before the base class handles the close.
    FormClose(this);
    QDialog::closeEvent(event);
}

void TCV_BriskoForm::showFolders() {
    const auto& r = model::ProjectSetupRecord;
    BKrootDirectoryLabel->setText(toQ(r.BKRootDir.utf8()));
    BKinputDirectoryLabel->setText(toQ(r.BKInputDir.utf8()));
    BKoutputDirectoryLabel->setText(toQ(r.BKOutputDir.utf8()));
    BKlocalDirectoryLabel->setText(toQ(r.BKLocalDir.utf8()));
}

// Rows 1-7 follow the order BKTimePeriod, BKPatmGround, BKPatmLastVent, BKTatm, BKRHatm, BKTsewer,
// BKRHsewer, the same order in which SaveGenParamBitBtnClick stores them.
void TCV_BriskoForm::showGeneralParameters() {
    const auto& r = model::ProjectSetupRecord;
    const char sep = base::decimalSeparator();
    int row = 1;
    for (const double v : {r.BKTimePeriod, r.BKPatmGround, r.BKPatmLastVent, r.BKTatm, r.BKRHatm, r.BKTsewer,
                           r.BKRHsewer})
        setCell(ParametersStringGrid, row++, 1, toQ(base::formatGeneral(v, sep)));
}

// briskoFormShow runs first. If it throws, the error is reported and nothing of the window is
// filled.
void TCV_BriskoForm::FormShow() {
    ventilation::BriskoShowOutcome shown;
    if (!guarded([&] { shown = ventilation::briskoFormShow(m_home); })) return;
    showFolders();
    VentilationDefaultStringGrid->setColumnWidth(0, 330);
    VentilationDefaultStringGrid->setColumnWidth(1, 70);
    setCaptions(VentilationDefaultStringGrid,
                {"Default boundary values for air flow", "Default area of orifices at nodes without inflows [m²]",
                 "a) Default area of orifices at nodes with inflows [m²]",
                 "b) Factor on flow to calc orifice area at nodes with inflows [-]",
                 "a) Upstr. gravity pipe bound. vent area: Headspace area [m²]",
                 "b) Upstr. gravity pipe bound. vent area: Headspace area factor [-]",
                 "Upstr. force main discharge boundary vent area [m²]", "Orifice loss coefficient (Cd) [-]",
                 "Default offset of vent elevations", "Atmospheric pressure above the vent [Pa]"});
    for (QTableWidget* g : {NodeStringGrid, LinkStringGrid, ParametersStringGrid}) {
        g->setColumnWidth(0, 280);
        g->setColumnWidth(1, 70);
    }
    setCaptions(NodeStringGrid,
                {"Node (double-click a node to chose)", "Node type",
                 "Highest elevation of top of pipes entering the node [m]", "Elevation of the vent [m]",
                 "Area of orifice at the vent [m²]", "Orifice loss coefficient (Cd) [-]",
                 "Atm. pressure above the node vent [Pa]"});
    setCaptions(LinkStringGrid,
                {"Pipe identifier (double-click a pipe to chose)", "Pipe dry surface sand-roughness [m]"});
    setCaptions(ParametersStringGrid,
                {"General parameters required for running Brisko", "Timeperiod [???]",
                 "Atm. pressure, ground level above network [Pa]", "Atm. pressure, ground at last vent [Pa]",
                 "Atm. temperature, ground level above network [°C]",
                 "Atm. relative humidity, ground level above network [%]", "Sewer air temperature [°C]",
                 "Sewer air relative humidity [%]"});
    // The stored values, not the defaults: what the user saved stays.
    showGeneralParameters();
    PipeDefRoughnessStringGrid->setColumnWidth(0, 70);
    PipeDefRoughnessStringGrid->setColumnWidth(1, 259);
    PipeDefRoughnessStringGrid->setColumnWidth(2, 70);
    SetDefaultGrid();
    // The material grid first, so that a first generation reads the network's materials.
    PopulatePipeDefRoughnessStrGrid();
    // Runs only after SetDefaultGrid and the material grid, because generation reads the cells
    // they fill.
    if (shown.ventsMissing) GenGasBoCoBitBtnClick(this);
    // The time-step range starts at IniHours and spans 24 steps; for example, IniHours 6 gives 6
    // to 30.
    FromTimeSpinEdit->setValue(model::ParSetRecord.IniHours);
    ToTimeSpinEdit->setValue(model::ParSetRecord.IniHours + 24);
    // With flow variation, the diurnal panel, the time-step loading box and both "only diurnal"
    // boxes are shown and checked. The "also diurnal" boxes are shown only without variation, and
    // their check is set to the same variation flag.
    const bool variation = model::ProjectSetupRecord.FlowVariation;
    TimeVarPanel->setVisible(variation);
    LoadAsTimeVarCheckBox->setVisible(variation);
    for (QCheckBox* c : {ShowOnlyDiurnalOutputCheckBox, RunSelectedShowOnlyDiurnalCheckBox}) {
        c->setVisible(variation);
        c->setChecked(variation);
    }
    for (QCheckBox* c : {ShowAlsoDiurnalOutputCheckBox, RunSelectedShowAlsoDiurnalCheckBox}) {
        c->setVisible(!variation);
        c->setChecked(variation);
    }
    LogFileNameLabel->setVisible(LogBriskoOutputCheckBox->isChecked());
    UpdateInputList(this);
    UpdateOutputList(this);
    UseBashCheckBox->setChecked(model::ParSetRecord.UseBash);
    // Applies the stored mode. Visibility follows it, its warnings are shown, and logging is
    // unchecked.
    UseBashCheckBoxClick();
}

// The map layers are cleared and redrawn even when briskoFormClose throws. Its memo line is
// appended only when it succeeded and has text.
void TCV_BriskoForm::FormClose(const QObject* Sender) {
    ventilation::BriskoCloseOutcome closed;
    const bool ok = guarded([&] { closed = ventilation::briskoFormClose(UseBashCheckBox->isChecked()); });
    m_main->NetSeries->clear();
    m_main->BriskoNodesSeries->clear();
    m_main->BriskoNodeTags.clear();
    m_main->ShowGraphThings(Sender);
    if (ok && !closed.memoLine.empty()) Memo1->appendPlainText(toQ(closed.memoLine));
}

// which is a BriskoFolder value passed as an int. The picker starts at the folder now stored for
// that kind; any value besides Root, Input and Output counts as Local. chooseBriskoFolder decides
// whether the choice is taken. Only then are the labels refreshed, and the output list only for
// the root or output folder.
void TCV_BriskoForm::chooseFolder(int which) {
    const auto folder = static_cast<BriskoFolder>(which);
    const auto& r = model::ProjectSetupRecord;
    const std::string start = folder == BriskoFolder::Root     ? r.BKRootDir.utf8()
                              : folder == BriskoFolder::Input  ? r.BKInputDir.utf8()
                              : folder == BriskoFolder::Output ? r.BKOutputDir.utf8()
                                                               : r.BKLocalDir.utf8();
    const std::optional<std::string> chosen = m_folderChooser(start, folderTitle());
    if (!chosen) return;
    bool taken = false;
    if (!guarded([&] { taken = ventilation::chooseBriskoFolder(folder, *chosen, *m_sink); }) || !taken) return;
    showFolders();
    if (folder == BriskoFolder::Root || folder == BriskoFolder::Output) UpdateOutputList(this);
}

void TCV_BriskoForm::BKrootDirectoryButtonClick() { chooseFolder(int(BriskoFolder::Root)); }
void TCV_BriskoForm::BKinputDirectoryBitBtnClick() { chooseFolder(int(BriskoFolder::Input)); }
void TCV_BriskoForm::BKoutputDirectoryBitBtnClick() { chooseFolder(int(BriskoFolder::Output)); }
void TCV_BriskoForm::BKlocalDirectoryBitBtnClick() { chooseFolder(int(BriskoFolder::Local)); }

// changedInputFileName gets the current name and the dialog's result, which may be empty. It
// returns an input and an output name, and both are stored and shown together.
void TCV_BriskoForm::ChangeBKinputFNButtonClick() {
    auto& r = model::ProjectSetupRecord;
    const auto chosen = m_fileChooser(r.BKInputDir.utf8(), "Change Brisko input file name", r.BKInputFileName.utf8(),
                                      "Brisko input file (*.txt)|*.TXT");
    const ventilation::BriskoFileNames names = ventilation::changedInputFileName(r.BKInputFileName.utf8(), chosen);
    r.BKInputFileName.assignUtf8(names.input);
    r.BKOutputFileName.assignUtf8(names.output);
    BKinputFileLabel->setText(toQ(r.BKInputFileName.utf8()));
    BKoutputFileLabel->setText(toQ(r.BKOutputFileName.utf8()));
}

void TCV_BriskoForm::ChangeBKoutputFNButtonClick() {
    auto& r = model::ProjectSetupRecord;
    const auto chosen = m_fileChooser(r.BKOutputDir.utf8(), "Change Brisko output file name",
                                      r.BKOutputFileName.utf8(), "Brisko output file (*.txt)|*.TXT");
    r.BKOutputFileName.assignUtf8(ventilation::changedOutputFileName(r.BKOutputFileName.utf8(), chosen));
    BKoutputFileLabel->setText(toQ(r.BKOutputFileName.utf8()));
}

// Both lists are filtered by the current project's name and FlowVariation; hideHydraulics is set
// only for the input list.
void TCV_BriskoForm::UpdateInputList(const QObject*) {
    ventilation::BriskoListFilter f;
    f.onlyProject = RunSelectedShowOnlyProjCheckBox->isChecked();
    f.onlyDiurnal = RunSelectedShowOnlyDiurnalCheckBox->isChecked();
    f.alsoDiurnal = RunSelectedShowAlsoDiurnalCheckBox->isChecked();
    f.flowVariation = model::ProjectSetupRecord.FlowVariation;
    f.hideHydraulics = true;
    BKinListBox->clear();
    for (const std::string& name :
         ventilation::briskoFileList(model::ProjectSetupRecord.BKInputDir.utf8(),
                                     ventilation::projectNameOf(project::currentProjectFile()), f))
        BKinListBox->addItem(toQ(name));
}

void TCV_BriskoForm::UpdateOutputList(const QObject*) {
    ventilation::BriskoListFilter f;
    f.onlyProject = LoadOutputShowOnlyProj->isChecked();
    f.onlyDiurnal = ShowOnlyDiurnalOutputCheckBox->isChecked();
    f.alsoDiurnal = ShowAlsoDiurnalOutputCheckBox->isChecked();
    f.flowVariation = model::ProjectSetupRecord.FlowVariation;
    BKoutListBox->clear();
    for (const std::string& name :
         ventilation::briskoFileList(model::ProjectSetupRecord.BKOutputDir.utf8(),
                                     ventilation::projectNameOf(project::currentProjectFile()), f))
        BKoutListBox->addItem(toQ(name));
}

void TCV_BriskoForm::LogBriskoOutputCheckBoxClick() { LogFileNameLabel->setVisible(LogBriskoOutputCheckBox->isChecked()); }

// local is true when bash is off. The local-folder controls are shown only then, and the log
// option only with bash. Every mode change unchecks logging and informs the user of each warning
// for the new mode.
void TCV_BriskoForm::UseBashCheckBoxClick() {
    const bool local = !UseBashCheckBox->isChecked();
    BKlocalDirectoryBitBtn->setVisible(local);
    BKlocalDirectoryLabel->setVisible(local);
    LogBriskoOutputCheckBox->setVisible(!local);
    for (const std::string& warning : ventilation::briskoModeWarnings(!local)) m_sink->inform(warning);
    LogBriskoOutputCheckBox->setChecked(false);
    LogFileNameLabel->setVisible(LogBriskoOutputCheckBox->isChecked());
}

// The grid is refilled from ProjectSetupRecord after the defaults are set there.
void TCV_BriskoForm::ParameterDefaultBitBtnClick() {
    model::SetVentilationDefaults();
    showGeneralParameters();
}

// One flag per list row in row order, so flag i belongs to net i.
std::vector<bool> TCV_BriskoForm::selectedNets() const {
    std::vector<bool> selected(static_cast<std::size_t>(AirFlowNetsListBox->count()), false);
    for (int i = 0; i < AirFlowNetsListBox->count(); ++i)
        selected[static_cast<std::size_t>(i)] = AirFlowNetsListBox->item(i)->isSelected();
    return selected;
}

// The net list and the main window's net controls are reset with signals blocked, so no handler
// runs on a stale list. showAirFlowNets then supplies one row per net with its size. Arrows are
// plotted with nothing yet selected, and the net layer takes the place of the gravity and
// force-main layers.
void TCV_BriskoForm::AirFlowNetsBitBtnClick(const QObject*) {
    {
        const QSignalBlocker block(AirFlowNetsListBox);
        AirFlowNetsListBox->clear();
    }
    {
        const QSignalBlocker block(m_main->NetCheckBox);
        m_main->NetCheckBox->setChecked(false);
    }
    m_main->IndividualNetsCheckListBox->clear();
    const ventilation::AirFlowNets nets = ventilation::showAirFlowNets();
    const char sep = base::decimalSeparator();
    {
        const QSignalBlocker block(AirFlowNetsListBox);
        for (std::size_t l = 0; l < nets.nets.size(); ++l)
            AirFlowNetsListBox->addItem(toQ(ventilation::airFlowNetText(nets.nets[l], nets.netSize[l], sep)));
    }
    PlotNetSeries(this);
    m_main->NetSeries->setActive(true);
    m_main->NetGravPipeSeries->setActive(false);
    m_main->NetForcePipeSeries->setActive(false);
}

void TCV_BriskoForm::PlotNetSeries(const QObject*) {
    ArrowSeries* series = m_main->NetSeries;
    series->clear();
    // The count is bounded by both arrays, so the span never reaches past the net map or past
    // PipeLayout.
    const std::size_t pipes = std::min(map::BriskoNetOfPipe.size(), model::PipeLayout.size());
    for (const ventilation::NetArrow& a :
         ventilation::netArrows(std::span(map::BriskoNetOfPipe.data(), pipes), selectedNets())) {
        const auto& p = model::PipeLayout[static_cast<std::size_t>(a.pipe)];
        series->addArrow(p.UpX, p.UpY, p.DwX, p.DwY, toQ(a.label), colourOf(a.colour));
    }
}

// Returns without plotting when no nets are computed. With one net selected, its default file
// names for step 0 are shown. With several, both labels say default names will be used. Flow
// variation overrides either case. With none selected, the labels keep their text. The total vent
// area is computed for the selected nets.
void TCV_BriskoForm::AirFlowNetsListBoxClick(const QObject*) {
    m_main->BriskoNodesSeries->clear();
    m_main->BriskoNodeTags.clear();
    if (map::BriskoNetOfPipe.empty()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PlotNetSeries(this);
    const std::vector<bool> selected = selectedNets();
    const auto count = std::count(selected.begin(), selected.end(), true);
    if (count > 0) ShowNodesRadioGroupClick(this);
    if (count == 1) {
        const auto net = static_cast<int>(std::find(selected.begin(), selected.end(), true) - selected.begin());
        const ventilation::BriskoFileNames names = ventilation::CreateBKinoutFileNames(net, 0);
        BKinputFileLabel->setText(toQ(names.input));
        BKoutputFileLabel->setText(toQ(names.output));
    } else if (count > 1) {
        BKinputFileLabel->setText(QStringLiteral("Multiple files are selected: Files receive default names"));
        BKoutputFileLabel->setText(BKinputFileLabel->text());
    }
    if (model::ProjectSetupRecord.FlowVariation) {
        BKinputFileLabel->setText(QStringLiteral("Diurnal flow: Files receive default names"));
        BKoutputFileLabel->setText(BKinputFileLabel->text());
    }
    map::BriskoNetLayerLive = true;
    {
        const QSignalBlocker block(m_main->NetCheckBox);
        m_main->NetCheckBox->setChecked(false);
    }
    m_main->IndividualNetsCheckListBox->clear();
    const std::size_t pipes = std::min(map::BriskoNetOfPipe.size(), model::PipeLayout.size());
    TotVentALabel->setText(toQ(ventilation::totalVentAreaText(
        ventilation::totalVentArea(std::span(map::BriskoNetOfPipe.data(), pipes), selected), base::decimalSeparator())));
    UpdateInputList(this);
    UpdateOutputList(this);
    QApplication::restoreOverrideCursor();
}

// Node points are drawn only while the group is on "Show" (index 0); on "Hide" the layer stays
// cleared. BriskoNodeTags gets one node number per point, in point order, so tag k belongs to
// point k.
void TCV_BriskoForm::ShowNodesRadioGroupClick(const QObject*) {
    if (map::BriskoNetOfPipe.empty()) return;
    PointSeries* series = m_main->BriskoNodesSeries;
    series->clear();
    m_main->BriskoNodeTags.clear();
    if (itemIndex(ShowNodesRadioGroup) != 0) return;
    const std::size_t pipes = std::min(map::BriskoNetOfPipe.size(), model::PipeLayout.size());
    for (const ventilation::VentNodePoint& p :
         ventilation::ventNodePoints(std::span(map::BriskoNetOfPipe.data(), pipes), selectedNets())) {
        series->addPoint(p.x, p.y, QString::number(p.node), colourOf(p.colour));
        m_main->BriskoNodeTags.push_back(p.node);
    }
}

// Each call flips break-node picking; the button's bold font shows that picking is on.
void TCV_BriskoForm::AddBreakNodeBitBtnClick(const QObject*) {
    map::BreakNodeMode = !map::BreakNodeMode;
    QFont font = AddBreakNodeBitBtn->font();
    font.setBold(map::BreakNodeMode);
    AddBreakNodeBitBtn->setFont(font);
}

void TCV_BriskoForm::fillBreakNodeList() {
    BreakNodeListBox->clear();
    for (const std::string& name : ventilation::breakNodeNames()) BreakNodeListBox->addItem(toQ(name));
}

// Clearing the breaks changes the nets, so they are recomputed and the vents regenerated from the
// grid.
void TCV_BriskoForm::ClearBreaksBitBtnClick(const QObject* Sender) {
    ventilation::clearAllBreaks();
    AirFlowNetsBitBtnClick(Sender);
    BreakNodeListBox->clear();
    GenGasBoCoBitBtnClick(Sender);
}

// Forgets the nets and clears every net layer. The gravity and force-main layers are made active
// again, since the net layer no longer covers them.
void TCV_BriskoForm::ClearAirFlowNetsBitBtnClick(const QObject*) {
    ventilation::forgetAirFlowNets();
    m_main->NetGravPipeSeries->setActive(true);
    m_main->NetForcePipeSeries->setActive(true);
    m_main->NetSeries->clear();
    m_main->BriskoNodesSeries->clear();
    m_main->BriskoNodeTags.clear();
    m_main->NegativeGasFlowSeries->clear();
    m_main->ZeroGasFlowSeries->clear();
    {
        const QSignalBlocker block(AirFlowNetsListBox);
        AirFlowNetsListBox->clear();
    }
    BreakNodeListBox->clear();
}

namespace {
// Empty for a cell that was never set.
std::string cellText(const QTableWidget* g, int row, int column) {
    const QTableWidgetItem* item = g->item(row, column);
    return item ? fromQ(item->text()) : std::string();
}
} // namespace

// Each default is formatted to width 15 with its own decimals; for example, row 7 (loss
// coefficient) gets 3 decimals and row 9 gets 2.
void TCV_BriskoForm::SetDefaultGrid() {
    const char sep = base::decimalSeparator();
    const auto values = ventilation::airBoundaryDefaultsInGridOrder();
    for (std::size_t r = 0; r < values.size(); ++r)
        setCell(VentilationDefaultStringGrid, static_cast<int>(r) + 1, 1,
                toQ(base::formatF(values[r], 15, ventilation::kAirBoundaryDecimals[r], sep)));
    setItemIndex(NodesWithInflowRadioGroup, model::ParSetRecord.VentInflowMode);
    setItemIndex(UpBoundaryGravRadioGroup, model::ParSetRecord.VentUpGravityMode);
}

void TCV_BriskoForm::DefaultAirFlowBitBtnClick() {
    {
        // Refused, the parameter set stays as it was, and the grid shows it.
        model::ParameterSetChange change;
        model::SetAirFlowDefaults();
        guarded([&] { change.store([] { project::writeParameterFile(); }); });
    }
    // Refilled after the change's scope ends, so the grid shows the parameter set as it stands
    // after the change, whether stored or refused.
    SetDefaultGrid();
}

// Gathers grid rows 1-9, both radio indexes and every material row with an ID.
// generateBoundaryConditions checks all of it before changing anything, so a bad cell leaves
// memory and files as they were.
void TCV_BriskoForm::GenGasBoCoBitBtnClick(const QObject* Sender) {
    ventilation::VentGenerationInput in;
    in.sep = base::decimalSeparator();
    for (int r = 1; r <= 9; ++r) in.defaults[static_cast<std::size_t>(r - 1)] = cellText(VentilationDefaultStringGrid, r, 1);
    in.inflowMode = itemIndex(NodesWithInflowRadioGroup);
    in.upGravityMode = itemIndex(UpBoundaryGravRadioGroup);
    // Rows never filled (no material listed yet) carry no material.
    for (int r = 0; r < PipeDefRoughnessStringGrid->rowCount(); ++r)
        if (!cellText(PipeDefRoughnessStringGrid, r, 0).empty()) in.materials.push_back({cellText(PipeDefRoughnessStringGrid, r, 0), cellText(PipeDefRoughnessStringGrid, r, 1),
                                cellText(PipeDefRoughnessStringGrid, r, 2)});
    if (!guarded([&] { ventilation::generateBoundaryConditions(in); })) return;
    // AirFlowNetsListBoxClick returns before setting the total vent area when no nets are
    // computed, so the label is set again here for every case.
    AirFlowNetsListBoxClick(Sender);
    const std::size_t pipes = std::min(map::BriskoNetOfPipe.size(), model::PipeLayout.size());
    TotVentALabel->setText(toQ(ventilation::totalVentAreaText(
        ventilation::totalVentArea(std::span(map::BriskoNetOfPipe.data(), pipes), selectedNets()), base::decimalSeparator())));
}

void TCV_BriskoForm::PopulatePipeDefRoughnessStrGrid() {
    const auto rows = ventilation::materialRows(base::decimalSeparator());
    // With no materials, the grid keeps its earlier rows and row count; otherwise it gets one row
    // per material.
    if (rows.empty()) return;
    PipeDefRoughnessStringGrid->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        setCell(PipeDefRoughnessStringGrid, static_cast<int>(r), 0, toQ(rows[r].id));
        setCell(PipeDefRoughnessStringGrid, static_cast<int>(r), 1, toQ(rows[r].name));
        setCell(PipeDefRoughnessStringGrid, static_cast<int>(r), 2, toQ(rows[r].kSand));
    }
}

void TCV_BriskoForm::EditNodeDataPopulate(const QObject*) {
    const std::int32_t node = map::PickedNode;
    // The picked node must lie below both nNodes and NodeFixed's size; otherwise the grid is left
    // as it is.
    if (node < 0 || static_cast<std::size_t>(node) >= std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size()))
        return;
    const auto v = ventilation::nodeGridValues(static_cast<std::size_t>(node), base::decimalSeparator());
    setCell(NodeStringGrid, 0, 0, toQ(v.title));
    setCell(NodeStringGrid, 1, 0, toQ(v.typeText));
    for (std::size_t r = 0; r < v.values.size(); ++r) setCell(NodeStringGrid, static_cast<int>(r) + 2, 1, toQ(v.values[r]));
}

// Rows 2-6 go in the order ZventMin, Zvent, Avent, Cdvent, Patm. storeNodeVent refuses a node that
// is not valid. On success the picked point is painted yellow when its index lies in the series.
void TCV_BriskoForm::SaveNodeDataBitBtnClick() {
    std::array<std::string, 5> cells;
    for (int r = 2; r <= 6; ++r) cells[static_cast<std::size_t>(r - 2)] = cellText(NodeStringGrid, r, 1);
    if (!guarded([&] { ventilation::storeNodeVent(map::PickedNode, cells, base::decimalSeparator()); })) return;
    const int point = map::PickedNodeValueIndex;
    if (point >= 0 && point < m_main->BriskoNodesSeries->count())
        m_main->BriskoNodesSeries->setItemColor(point, QColor(255, 255, 0));
}

void TCV_BriskoForm::SavePipeDataBitBtnClick() {
    guarded([&] { ventilation::storePipeRoughness(map::PickedPipe, cellText(LinkStringGrid, 1, 1), base::decimalSeparator()); });
}

// All seven cells are parsed before any field is assigned, so one bad cell leaves the record
// untouched; the error names its row, such as "general parameters, row 3". A failure to write the
// project file is reported, but memory keeps the new values.
void TCV_BriskoForm::SaveGenParamBitBtnClick() {
    std::array<double, 7> v{};
    const bool read = guarded([&] {
        for (int r = 1; r <= 7; ++r)
            v[static_cast<std::size_t>(r - 1)] = ventilation::ventCellNumber(
                cellText(ParametersStringGrid, r, 1), base::decimalSeparator(),
                "general parameters, row " + std::to_string(r));
    });
    if (!read) return;
    auto& rec = model::ProjectSetupRecord;
    rec.BKTimePeriod = v[0];
    rec.BKPatmGround = v[1];
    rec.BKPatmLastVent = v[2];
    rec.BKTatm = v[3];
    rec.BKRHatm = v[4];
    rec.BKTsewer = v[5];
    rec.BKRHsewer = v[6];
    guarded([] { project::writeProjectFile(); });
}

void TCV_BriskoForm::SaveNodeFileBitBtnClick() {
    // Proposes the project's name followed by "_GasNodeData.prn"; the dialog gets no start folder.
    const std::string proposed = ventilation::projectNameOf(model::CurrentProjectRecord.ProjectFile.utf8()) +
                                 ventilation::kNodeVentFileSuffix;
    const auto chosen = m_saveChooser("", "Save a node file", proposed, "Gas node data (*.prn)");
    if (!chosen) return;
    guarded([&] { ventilation::writeNodeVentFile(*chosen, base::decimalSeparator()); });
}

void TCV_BriskoForm::OpenNodeFileBitBtnClick() {
    const auto chosen = m_fileChooser("", "Open a node file", "", "Gas node data (*.prn)");
    if (!chosen) return;
    guarded([&] { ventilation::loadNodeVentFile(*chosen); });
}

// The request holds the selected nets as row indices, the time-step range, the down-scale setting,
// and the drops only when the configure dialog's box is checked. Questions are asked as yes/no
// confirmations through the sink. The window is disabled during the export and enabled again even
// after a failure, because guarded catches it. Memo lines are appended in either case. The input
// list is refreshed only after a complete export.
void TCV_BriskoForm::ExportNetBitBtnClick(const QObject*) {
    ventilation::BriskoExportRequest request;
    const std::vector<bool> selected = selectedNets();
    for (std::size_t i = 0; i < selected.size(); ++i)
        if (selected[i]) request.nets.push_back(static_cast<int>(i));
    request.fromStep = FromTimeSpinEdit->value();
    request.toStep = ToTimeSpinEdit->value();
    request.downScale = DownScaleCheckBox->isChecked();
    request.downScaleText = fromQ(DownScaleEdit->text());
    request.sep = base::decimalSeparator();
    request.addDrops = m_configure->DoDropsCheckBox->isChecked();
    if (request.addDrops) request.drops = m_configure->DropConfigs;
    request.confirm = [this](const std::string& question) {
        return m_sink->message(base::MsgKind::Confirmation, question, base::kMbYes | base::kMbNo) == base::kMbYes;
    };
    request.timeText = [] { return fromQ(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat)); };
    // No command of the window runs while the files are written.
    setEnabled(false);
    ventilation::BriskoExportResult result;
    const bool ok = guarded([&] { result = ventilation::exportBriskoNets(request); });
    setEnabled(true);
    for (const std::string& line : result.memoLines) Memo1->appendPlainText(toQ(line));
    if (ok && !result.stopped) UpdateInputList(this);
}

// The dialog is non-modal; show and raise bring it to the front over this window.
void TCV_BriskoForm::BKconfigureBitBtnClick() {
    m_configure->show();
    m_configure->raise();
}

} // namespace corvane::ui
