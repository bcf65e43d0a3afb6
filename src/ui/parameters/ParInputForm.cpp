/*
 * Builds the model-parameter dialog and moves its texts to and from a parameters::ParameterDialog
 * that holds the logic. The constructor lays out a tab widget of scroll areas holding the numbered
 * StringGrids and other controls, a right panel of file and preset buttons, and a bottom panel.
 * Almost every command follows one order: commitEdits closes any open cell editor, pullView copies
 * every control into the logic's view, the logic acts, and pushView writes the view back. Messages
 * go through a forwarding sink to whichever sink is current, and file names come from a chooser
 * that can be replaced.
 */
#include "ui/parameters/ParInputForm.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/Globals.h"
#include "parameters/dialog/HenryUnits.h"
#include "parameters/dialog/IniFileCommands.h"
#include "project/ProjectDiskWatch.h"
#include "project/forms/DialogFileChooser.h"
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// This stays null until start-up assigns it.
TCV_ParInputForm* CV_ParInputForm = nullptr;

using parameters::GridNumber;

namespace {

// There are two overloads so that both std::string and std::string_view convert as UTF-8 with an
// explicit length.
QString toQ(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }
QString toQ(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// This is the reverse of toQ: the QString's UTF-8 bytes, copied with their length.
std::string fromQ(const QString& s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// The client area of the window, the right panel's width and the bottom panel's height.
constexpr int kClientWidth = 1084;
constexpr int kClientHeight = 817;
// These are the fixed width of the right panel and the fixed height of the bottom panel, set in
// the constructor.
constexpr int kRightPanelWidth = 151;
constexpr int kBottomPanelHeight = 41;

// Every row of every grid is as high as StringGrid1's row 0.
constexpr int kRowHeight = 32;
// One grid line is added per row when makeGrid sets a grid's height.
constexpr int kGridLineWidth = 1;

// The filter takes the form "description|pattern" and goes unchanged into the chooser's request.
constexpr std::string_view kTracerFileFilter = "Load a tracer file (*.txt)|*.txt";
constexpr std::string_view kTracerFileTitle = "Load a tracer file";

// Where each grid stands on its tab (left, top), by grid number.
struct GridPlace {
    int left;
    int top;
};
// The table is indexed directly by grid number, and entry 0 pads it so that index equals number.
// For example, grid 28 stands at (511, 294), beside grid 27 at (3, 294).
constexpr GridPlace kGridPlaces[parameters::kGridNumberCount + 1] = {
    {0, 0},                                                                  // unused
    {3, 3},   {3, 3},   {3, 3},   {3, 3},   {3, 3},   {3, 3},   {3, 3},     // 1-7
    {3, 232}, {3, 3},   {3, 3},   {3, 3},   {3, 400}, {3, 3},   {3, 3},     // 8-14
    {3, 414}, {3, 3},   {3, 3},   {3, 3},   {3, 25},  {3, 69},  {3, 34},    // 15-21
    {3, 50},  {3, 487}, {3, 334}, {3, 3},   {3, 240}, {3, 294}, {511, 294}, // 22-28
    {3, 3},   {3, 220}, {3, 435}, {3, 3},   {3, 3},   {3, 387}, {3, 3},     // 29-35
    {3, 346},                                                                // 36
};

struct GridColumns {
    std::vector<int> widths;
    // The first this many columns, like row 0, are read-only and get the button background.
    int fixedColumns;
    int widthExtra; // the grid's width is the sum of its column widths plus this
};

// The tracer, dissociation, solubility and efficiency grids have their own columns, and every
// other grid uses the seven-column layout. Default width: 500+100+4×60+100 = 940, plus 10 gives
// 950. Tracer grid: 262+150+100+6 = 518. makeGrid reads one width per column of the grid's shape,
// so the vector needs at least that many entries.
GridColumns columnsOf(GridNumber n) {
    if (n == parameters::kTracerGrid) return {{262, 150, 100}, 2, 6};
    if (n == parameters::kDissociationGrid) return {{260, 75, 75, 75}, 1, 8};
    if (n == parameters::kSolubilityGrid) return {{260, 100}, 1, 4};
    if (n == parameters::kEfficiencyGrid) return {{500, 100}, 1, 4};
    return {{500, 100, 60, 60, 60, 60, 100}, 2, 10};
}

// Unlike placeLabel, this gives no position and no word wrap.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A positive width makes the label wrap within that fixed width, and adjustSize then sets its
// height to the wrapped text. Without a width, the label takes its natural one-line size. Either
// way it is placed absolutely in its parent and stays out of any layout.
QLabel* placeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width = 0) {
    QLabel* label = makeLabel(parent, name, text);
    if (width > 0) {
        label->setWordWrap(true);
        label->setFixedWidth(width);
        label->adjustSize();
    } else {
        label->adjustSize();
    }
    label->move(left, top);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}


} // namespace

// ---- StringGrid ----------------------------------------------------------------------

void StringGrid::commitEdit() {
    // This is a no-op unless a cell editor is open.
    if (state() != QAbstractItemView::EditingState) return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        // The editor's text goes into the item before the editor closes. Without this, a cell
        // still being typed in would be missed by pullView.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---- The window ------------------------------------------------------------------------

// The logic's messages go to whatever sink the window has at the time.
class TCV_ParInputForm::ForwardingSink : public base::MessageSink {
public:
    // It keeps the address of the form's m_sink rather than the sink itself, so a later
    // setMessageSink also reaches the logic built before it.
    explicit ForwardingSink(base::MessageSink** target) : m_target(target) {}
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        // The target is looked up again on every message.
        return (*m_target)->message(kind, text, buttons, defaultButton);
    }

private:
    base::MessageSink** m_target;
};

// The logic is given the forwarding sink, never the current sink directly, so swapping sinks later
// needs no change in the logic.
TCV_ParInputForm::TCV_ParInputForm(QWidget* parent)
    : QDialog(parent), m_forward(std::make_unique<ForwardingSink>(&m_sink)),
      m_logic(std::make_unique<parameters::ParameterDialog>(*m_forward)), m_defaultSink(this), m_sink(&m_defaultSink),
      m_defaultChooser(std::make_unique<DialogFileChooser>(this)), m_chooser(m_defaultChooser.get()) {
    setObjectName(QStringLiteral("CV_ParInputForm"));
    setWindowTitle(QStringLiteral("Model parameters"));
    // Centred on the screen.
    keepOnScreen(this, WindowPlace::Screen);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Scroll buttons keep every tab reachable when the captions are wider than the window.
    PageControl1->setUsesScrollButtons(true);
    // Stretch factor 1 gives the tab widget all the width the fixed-width right panel leaves.
    top->addWidget(PageControl1, 1);
    auto* right = new QWidget(this);
    right->setObjectName(QStringLiteral("RightPanel"));
    right->setFixedWidth(kRightPanelWidth);
    buildRightPanel(right);
    top->addWidget(right);
    outer->addLayout(top, 1);
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setFixedHeight(kBottomPanelHeight);
    buildBottomPanel(bottom);
    outer->addWidget(bottom);

    DistributionPopupMenu = new QMenu(this);
    DistributionPopupMenu->setObjectName(QStringLiteral("DistributionPopupMenu"));
    // The two arrays pair each action member with its object name. The captions come from
    // kPopupItems in the same order.
    QAction** const items[] = {&Fixed, &Normal, &LogNormal, &Linear1};
    const char* const names[] = {"Fixed", "Normal", "LogNormal", "Linear1"};
    for (std::size_t i = 0; i < 4; ++i) {
        *items[i] = DistributionPopupMenu->addAction(toQ(parameters::kPopupItems[i]));
        (*items[i])->setObjectName(QString::fromLatin1(names[i]));
        (*items[i])->setCheckable(i < 3);
    }
    connect(Fixed, &QAction::triggered, this, &TCV_ParInputForm::FixedClick);
    connect(Normal, &QAction::triggered, this, &TCV_ParInputForm::NormalClick);
    connect(LogNormal, &QAction::triggered, this, &TCV_ParInputForm::LogNormalClick);
    connect(Linear1, &QAction::triggered, this, &TCV_ParInputForm::Linear1Click);

    // The tabs come after both panels, because the first pushView also needs DoCH4CheckBox, which
    // the right panel creates.
    buildTabs();

    resize(kClientWidth, kClientHeight);
    // Fills every control from the logic's view as it stands at construction.
    pushView();
}

// The destructor is defined here, where ForwardingSink is a complete type, as its unique_ptr
// requires.
TCV_ParInputForm::~TCV_ParInputForm() = default;

// A null sink restores the message-box sink.
void TCV_ParInputForm::setMessageSink(base::MessageSink* sink) { m_sink = sink ? sink : &m_defaultSink; }

// A null chooser restores the default dialog-based chooser.
void TCV_ParInputForm::setFileChooser(FileChooser* chooser) { m_chooser = chooser ? chooser : m_defaultChooser.get(); }

// Only numbers 1 to kGridNumberCount give a grid. Anything else, including 0, gives nullptr.
StringGrid* TCV_ParInputForm::grid(GridNumber number) const {
    if (number.value < 1 || number.value > parameters::kGridNumberCount) return nullptr;
    return m_grids[static_cast<std::size_t>(number.value)];
}

void TCV_ParInputForm::buildRightPanel(QWidget* panel) {
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 8, 4, 8);
    IniLabel = makeLabel(panel, "IniLabel", QStringLiteral("Load or save a file with all parameter settings"));
    IniLabel->setWordWrap(true);
    LoadIniFileBitBtn = makeButton(panel, "LoadIniFileBitBtn", QStringLiteral("Load INI file"));
    SaveIniFileBitBtn = makeButton(panel, "SaveIniFileBitBtn", QStringLiteral("Save INI file"));
    PresetParLabel = makeLabel(panel, "PresetParLabel",
                               QStringLiteral("Load default parameters. Hig, medium, and low refer to the potentilal "
                                              "for sulfide, odor, and corrosion"));
    PresetParLabel->setWordWrap(true);
    // The preset captions are padded to one width beside the glyph.
    const auto preset = [&](const char* name, const char* caption) {
        QPushButton* b = makeButton(panel, name, QString::fromLatin1(caption).leftJustified(11));
        b->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
        return b;
    };
    HighValuesBitBtn = preset("HighValuesBitBtn", "High");
    MediumHighValuesBitBtn = preset("MediumHighValuesBitBtn", "Medium high");
    MediumValuesBitBtn = preset("MediumValuesBitBtn", "Medium");
    MediumLowValuesBitBtn = preset("MediumLowValuesBitBtn", "Medium low");
    LowValuesBitBtn = preset("LowValuesBitBtn", "Low");
    DefaultBitBtn = makeButton(panel, "DefaultBitBtn", QStringLiteral("General default"));
    CH4Panel = new QWidget(panel);
    CH4Panel->setObjectName(QStringLiteral("CH4Panel"));
    auto* ch4 = new QVBoxLayout(CH4Panel);
    ch4->setContentsMargins(0, 0, 0, 0);
    DoCH4CheckBox = new QCheckBox(QStringLiteral("Include CH4 processes"), CH4Panel);
    DoCH4CheckBox->setObjectName(QStringLiteral("DoCH4CheckBox"));
    // Unchecked is only the starting state; pushView then sets it from the view's doCH4.
    DoCH4CheckBox->setChecked(false);
    ch4->addWidget(DoCH4CheckBox);

    layout->addWidget(IniLabel);
    layout->addWidget(LoadIniFileBitBtn);
    layout->addWidget(SaveIniFileBitBtn);
    layout->addSpacing(16);
    layout->addWidget(PresetParLabel);
    for (QPushButton* b : {HighValuesBitBtn, MediumHighValuesBitBtn, MediumValuesBitBtn, MediumLowValuesBitBtn,
                           LowValuesBitBtn, DefaultBitBtn})
        layout->addWidget(b);
    layout->addWidget(CH4Panel);
    layout->addStretch(1);

    connect(LoadIniFileBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::LoadIniFileBitBtnClick);
    connect(SaveIniFileBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::SaveIniFileBitBtnClick);
    // All five preset buttons share one handler, which tells them apart by sender(). "General
    // default" has its own handler.
    for (QPushButton* b : {HighValuesBitBtn, MediumHighValuesBitBtn, MediumValuesBitBtn, MediumLowValuesBitBtn,
                           LowValuesBitBtn})
        connect(b, &QPushButton::clicked, this, &TCV_ParInputForm::HighValuesBitBtnClick);
    connect(DefaultBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::DefaultBitBtnClick);
}

void TCV_ParInputForm::buildBottomPanel(QWidget* panel) {
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(8, 4, 8, 4);
    FixBitBtn = makeButton(panel, "FixBitBtn", QStringLiteral("Fix all parameters"));
    DefDistriBitBtn = makeButton(panel, "DefDistriBitBtn", QStringLiteral("Default distributions"));
    DistHintsBitBtn = makeButton(panel, "DistHintsBitBtn", QStringLiteral("Help on distributions"));
    OKBitBtn = makeButton(panel, "OKBitBtn", QStringLiteral("OK"));
    // As the dialog's default button, OK is also pressed by Enter.
    OKBitBtn->setDefault(true);
    layout->addWidget(FixBitBtn);
    layout->addWidget(DefDistriBitBtn);
    layout->addWidget(DistHintsBitBtn);
    layout->addStretch(1);
    layout->addWidget(OKBitBtn);
    connect(FixBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::FixBitBtnClick);
    connect(DefDistriBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::DefDistriBitBtnClick);
    connect(DistHintsBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::DistHintsBitBtnClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::OKBitBtnClick);
}

// The grid is created inside the content widget of its tab's scroll area and placed absolutely.
// tabSheets must already hold the pages, so buildTabs creates the tabs before any grid.
StringGrid* TCV_ParInputForm::makeGrid(GridNumber number, int left, int top) {
    QWidget* page = tabSheets[static_cast<std::size_t>(parameters::tabOfGrid(number))];
    QWidget* content = static_cast<QScrollArea*>(page)->widget();
    const parameters::GridShape shape = parameters::gridShape(number);
    const GridColumns cols = columnsOf(number);

    auto* g = new StringGrid(shape.rows, shape.columns, content);
    g->setObjectName(QStringLiteral("StringGrid%1").arg(number.value));
    g->horizontalHeader()->setVisible(false);
    g->verticalHeader()->setVisible(false);
    // Any trigger, such as a key press, a click or a double click, opens the cell editor.
    g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell shows its text on one line, cut at the cell's edge.
    g->setWordWrap(false);
    g->setTextElideMode(Qt::ElideNone);
    // The width starts from the extra margin and adds each column. The default grid reaches 950
    // this way.
    int width = cols.widthExtra;
    for (int c = 0; c < shape.columns; ++c) {
        g->setColumnWidth(c, cols.widths[static_cast<std::size_t>(c)]);
        width += cols.widths[static_cast<std::size_t>(c)];
    }
    for (int r = 0; r < shape.rows; ++r) g->setRowHeight(r, kRowHeight);
    const QBrush fixedBrush = palette().brush(QPalette::Button);
    // Every cell gets an item, so pullView and pushView can read item(r, c) without checking for
    // null. Cells in row 0 and in the fixed columns are only enabled, so they cannot be selected
    // or edited.
    for (int r = 0; r < shape.rows; ++r)
        for (int c = 0; c < shape.columns; ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || c < cols.fixedColumns) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(fixedBrush);
            }
            g->setItem(r, c, item);
        }
    // The height is rows × (row height + grid line) + 4. For example, 4 rows give (32+1)×4+4 =
    // 136.
    g->setFixedSize(width, (kRowHeight + kGridLineWidth) * shape.rows + 4);
    g->move(left, top);
    // The grid is stored under its own number, which lets grid(), commitEdits, pullView and
    // pushView find it.
    m_grids[static_cast<std::size_t>(number.value)] = g;
    return g;
}

void TCV_ParInputForm::buildTabs() {
    const auto& tabs = parameters::parameterTabs();
    // Each tab is a scroll area named after its controlName. The content lookup below finds pages
    // by that name, and tabSheets is filled in tab order to match tabOfGrid.
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        auto* page = new QScrollArea(PageControl1);
        page->setObjectName(toQ(tabs[i].controlName));
        page->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget(page);
        content->setObjectName(toQ(tabs[i].controlName) + QStringLiteral("Content"));
        page->setWidget(content);
        page->setWidgetResizable(true);
        PageControl1->addTab(page, toQ(tabs[i].caption));
        tabSheets[i] = page;
    }
    // The array is indexed by grid number, like kGridPlaces, and slot 0 is never used.
    StringGrid** const members[] = {
        nullptr,       &StringGrid1,  &StringGrid2,  &StringGrid3,  &StringGrid4,  &StringGrid5,  &StringGrid6,
        &StringGrid7,  &StringGrid8,  &StringGrid9,  &StringGrid10, &StringGrid11, &StringGrid12, &StringGrid13,
        &StringGrid14, &StringGrid15, &StringGrid16, &StringGrid17, &StringGrid18, &StringGrid19, &StringGrid20,
        &StringGrid21, &StringGrid22, &StringGrid23, &StringGrid24, &StringGrid25, &StringGrid26, &StringGrid27,
        &StringGrid28, &StringGrid29, &StringGrid30, &StringGrid31, &StringGrid32, &StringGrid33, &StringGrid34,
        &StringGrid35, &StringGrid36,
    };
    for (int n = 1; n <= parameters::kGridNumberCount; ++n) {
        const GridPlace place = kGridPlaces[n];
        *members[n] = makeGrid(GridNumber{n}, place.left, place.top);
        connectGrid(*members[n], GridNumber{n});
    }

    // Finds a tab's content widget by the page's object name and returns nullptr when no page has
    // that name.
    auto content = [&](const char* tab) {
        for (QWidget* page : tabSheets)
            if (page->objectName() == QLatin1String(tab)) return static_cast<QScrollArea*>(page)->widget();
        return static_cast<QWidget*>(nullptr);
    };

    // "Default COD": the COD fraction tool under the grid.
    QWidget* cod = content("wwCODcompDefault");
    // Label2 starts empty and pushView fills it from the view's codTotalCaption.
    Label2 = placeLabel(cod, "Label2", QString(), 3, 512);
    Label2->setFixedWidth(800);
    Label4 = placeLabel(cod, "Label4", QStringLiteral("Modify COD fractions proportionally to a new total COD value of"), 3,
                        546);
    CODtotEdit = new QLineEdit(cod);
    CODtotEdit->setObjectName(QStringLiteral("CODtotEdit"));
    // Each control in this row is placed from the one before it: the edit starts 8 pixels after
    // Label4's right edge, then "g/m3", then the apply button. The creation order is therefore
    // fixed.
    CODtotEdit->setGeometry(Label4->x() + Label4->width() + 8, 542, 90, 24);
    Label3 = placeLabel(cod, "Label3", QStringLiteral("g/m3"), CODtotEdit->x() + 96, 546);
    ModCODSpeedButton = new QToolButton(cod);
    ModCODSpeedButton->setObjectName(QStringLiteral("ModCODSpeedButton"));
    ModCODSpeedButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    ModCODSpeedButton->setGeometry(Label3->x() + 40, 540, 28, 28);
    CalcNewCODtotBitBtn = makeButton(cod, "CalcNewCODtotBitBtn", QStringLiteral("Calculate new CODtotal"));
    CalcNewCODtotBitBtn->adjustSize();
    CalcNewCODtotBitBtn->move(3, 580);
    connect(CalcNewCODtotBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::CalcNewCODtotBitBtnClick);
    connect(ModCODSpeedButton, &QToolButton::clicked, this, &TCV_ParInputForm::ModCODSpeedButtonClick);

    // "pH, buffers".
    QWidget* pH = content("pHBufferTabSheet");
    DopHCheckBox = new QCheckBox(
        QStringLiteral("If checked, calculate pH from buffer system. If not checked, then use fixed pH"), pH);
    DopHCheckBox->setObjectName(QStringLiteral("DopHCheckBox"));
    // Checked is only the starting state; pushView sets it from the view's dopH.
    DopHCheckBox->setChecked(true);
    DopHCheckBox->adjustSize();
    DopHCheckBox->move(3, 600);

    // "Sulfide ox. gas".
    QWidget* gas = content("SulfideOxidationTabSheet");
    Override_kCorrCheckBox =
        new QCheckBox(QStringLiteral("Override kCorr with the following constant value"), gas);
    Override_kCorrCheckBox->setObjectName(QStringLiteral("Override_kCorrCheckBox"));
    Override_kCorrCheckBox->setGeometry(3, 384, 255, 22);
    Override_kCorrEdit = new QLineEdit(QStringLiteral("1"), gas);
    Override_kCorrEdit->setObjectName(QStringLiteral("Override_kCorrEdit"));
    Override_kCorrEdit->setGeometry(262, 382, 80, 24);

    // "Drops", "Turbulences", "Structures".
    placeLabel(content("DropStructureTabSheet"), "Label5",
               QStringLiteral("The drop parameters: exp(a*Hdrop^aDrop*Q^aFlow*Htail^aTail)"), 3, 6);
    QWidget* turb = content("Turbulences");
    placeLabel(turb, "Label6",
               QStringLiteral("Reaeration is also calculated at bents in the pipe under the following conditions"), 3,
               25);
    placeLabel(turb, "Label7",
               QStringLiteral("They are calculated assuming that the minor loss at the bent equals a drop height"), 3,
               44);
    HydJumpLabel = placeLabel(turb, "HydJumpLabel",
                              QStringLiteral("Below Fr=1.7 no hydraulic jump. Between the values below: Linear "
                                             "interpolation between KLa-factors. Above Fr=9.0 the KLa-factor is "
                                             "constant"),
                              3, 221);
    placeLabel(content("StructuresTabSheet"), "Label8",
               QStringLiteral("Parameters for nodes and chambers, such as pump stations, and for backwater creaed by "
                              "weirs and diurnal flow restrictions"),
               3, 15);

    // "Tracers".
    QWidget* tracers = content("TracerTabSheet");
    placeLabel(tracers, "Label9", QStringLiteral("Tracer added into the upstream end of a pipe"), 3, 8);
    placeLabel(tracers, "Label10", QStringLiteral("The default tracer is ethanol (low volatile compound)"), 3, 28);
    TracerComboBox = new QComboBox(tracers);
    TracerComboBox->setObjectName(QStringLiteral("TracerComboBox"));
    TracerComboBox->setEditable(true);
    TracerComboBox->setInsertPolicy(QComboBox::NoInsert);
    // This placeholder text stays in the edit field while no tracer is chosen, because pushView
    // keeps the edit text when it refills the list.
    TracerComboBox->setEditText(QStringLiteral("- select a tracer from the tracer file -"));
    TracerComboBox->setGeometry(540, 50, 330, 26);
    // Both the combo box and its line edit are watched, because focus in an editable combo box may
    // land on either.
    TracerComboBox->installEventFilter(this);
    if (TracerComboBox->lineEdit()) TracerComboBox->lineEdit()->installEventFilter(this);
    LoadTracerFileBitBtn = makeButton(tracers, "LoadTracerFileBitBtn", QStringLiteral("Load a tracer file"));
    LoadTracerFileBitBtn->adjustSize();
    LoadTracerFileBitBtn->move(540, 82);
    placeLabel(tracers, "Label11",
               QStringLiteral("Common units for Henry's constants. Note that more units than given here are in use"),
               540, 122, 380);
    placeLabel(tracers, "Label12",
               QStringLiteral("In a number of references (e.g. NIST webbook), the unit is given as the inverse of the "
                              "unit used above. NIST uses for example mol/(kg bar). Note that 1 kg is roughly equal to "
                              "1 L of water and that 1 bar is roughly equal to 1 atm. To use NIST data, you hence use "
                              "the inverse of what is given in NIST and chose H'pc from the list above."),
               540, 160, 380);
    placeLabel(tracers, "Label13",
               QString::fromUtf8("For the temperature dependency, kappa (\u03BA), the data often is poor. But NIST "
                                 "webbook has a large number of such values, as do various publications which can be "
                                 "found on the web."),
               540, 272, 380);
    placeLabel(tracers, "Label14", QStringLiteral("Examples of literature where relevant data can be obtained:"), 540,
               332, 380);
    placeLabel(tracers, "Label15",
               QString::fromUtf8("Sander, R.: Compilation of Henry's law constants (version 5.0.0) for water as "
                                 "solvent, Atmos. Chem. Phys., 23, 10901\u201312440, 2023."),
               540, 352, 380);
    placeLabel(tracers, "Label16",
               QString::fromUtf8("Staudinger, J., Roberts, P. V.: A critical compilation of Henry's law constant "
                                 "temperature dependence relations for organic compounds in dilute aqueous solutions, "
                                 "Chemosphere, 44, 561\u2013576, 2001."),
               540, 402, 380);
    HenrysUnitRadioGroup = new QGroupBox(toQ(parameters::kHenryUnitGroupCaption), tracers);
    HenrysUnitRadioGroup->setObjectName(QStringLiteral("HenrysUnitRadioGroup"));
    // The group takes StringGrid22's width, so that grid has to be built first, as the grid loop
    // above ensures.
    HenrysUnitRadioGroup->setGeometry(3, 321, StringGrid22->width(), 164);
    auto* henryLayout = new QVBoxLayout(HenrysUnitRadioGroup);
    henryLayout->setContentsMargins(6, 2, 6, 2);
    henryLayout->setSpacing(0);
    // Button ids are the Henry unit indexes, the same numbers pullView and pushView exchange
    // through henryUnit.
    m_henryGroup = new QButtonGroup(this);
    for (int u = 0; u < parameters::kHenryUnitCount; ++u) {
        auto* b = new QRadioButton(toQ(parameters::henryUnits()[static_cast<std::size_t>(u)].item), HenrysUnitRadioGroup);
        b->setObjectName(QStringLiteral("HenrysUnitRadioGroupItem%1").arg(u));
        m_henryGroup->addButton(b, u);
        henryLayout->addWidget(b);
    }
    connect(LoadTracerFileBitBtn, &QPushButton::clicked, this, &TCV_ParInputForm::LoadTracerFileBitBtnClick);
    // activated comes only from a choice by the user, so pushView refilling the list does not
    // select a tracer.
    connect(TracerComboBox, &QComboBox::activated, this, &TCV_ParInputForm::TracerComboBoxChange);
    connect(m_henryGroup, &QButtonGroup::idClicked, this, &TCV_ParInputForm::HenrysUnitRadioGroupClick);

    // Every tab scrolls to what it holds.
    for (QWidget* page : tabSheets) {
        QWidget* c = static_cast<QScrollArea*>(page)->widget();
        const QRect used = c->childrenRect();
        c->setMinimumSize(used.right() + 8, used.bottom() + 8);
    }
}

// Maps the logic's click-handler number to a member handler through kHandlers. A grid without a
// handler gets no cellClicked connection, no property and no event filter.
void TCV_ParInputForm::connectGrid(StringGrid* g, GridNumber number) {
    using Handler = void (TCV_ParInputForm::*)();
    static constexpr Handler kHandlers[34] = {
        nullptr,
        &TCV_ParInputForm::StringGrid1Click,  &TCV_ParInputForm::StringGrid2Click,  &TCV_ParInputForm::StringGrid3Click,
        &TCV_ParInputForm::StringGrid4Click,  &TCV_ParInputForm::StringGrid5Click,  &TCV_ParInputForm::StringGrid6Click,
        &TCV_ParInputForm::StringGrid7Click,  &TCV_ParInputForm::StringGrid8Click,  &TCV_ParInputForm::StringGrid9Click,
        &TCV_ParInputForm::StringGrid10Click, &TCV_ParInputForm::StringGrid11Click, &TCV_ParInputForm::StringGrid12Click,
        &TCV_ParInputForm::StringGrid13Click, &TCV_ParInputForm::StringGrid14Click, &TCV_ParInputForm::StringGrid15Click,
        &TCV_ParInputForm::StringGrid16Click, &TCV_ParInputForm::StringGrid17Click, &TCV_ParInputForm::StringGrid18Click,
        &TCV_ParInputForm::StringGrid19Click, &TCV_ParInputForm::StringGrid20Click, &TCV_ParInputForm::StringGrid21Click,
        &TCV_ParInputForm::StringGrid22Click, &TCV_ParInputForm::StringGrid23Click, &TCV_ParInputForm::StringGrid24Click,
        &TCV_ParInputForm::StringGrid25Click, &TCV_ParInputForm::StringGrid26Click, nullptr,
        nullptr,                              &TCV_ParInputForm::StringGrid29Click, &TCV_ParInputForm::StringGrid30Click,
        &TCV_ParInputForm::StringGrid31Click, &TCV_ParInputForm::StringGrid32Click, &TCV_ParInputForm::StringGrid33Click,
    };
    if (const auto handler = parameters::clickHandlerOf(number)) {
        const Handler h = kHandlers[*handler];
        connect(g, &QTableWidget::cellClicked, this, h);
        // The stored handler number lets eventFilter run the same popup logic when the grid is
        // reached by keyboard.
        g->setProperty("clickHandler", *handler);
        g->installEventFilter(this);
    }
    // The right-button menu opens at the pressed point, mapped from viewport coordinates to screen
    // coordinates.
    if (parameters::hasRightButtonMenu(number)) {
        g->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(g, &QWidget::customContextMenuRequested, this,
                [this, g](const QPoint& pos) { DistributionPopupMenu->popup(g->viewport()->mapToGlobal(pos)); });
    }
}

// Only FocusIn is looked at, and the event is always passed on to QDialog::eventFilter, so focus
// still reaches the control.
bool TCV_ParInputForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that comes back from a popup, a dialog or another window is no arrival of the user's.
        const bool arrival = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::ShortcutFocusReason || reason == Qt::MouseFocusReason;
        // When the user arrives at the tracer box, TracerComboBoxEnter runs; it opens the tracer
        // file dialog if no tracers are loaded.
        if (arrival && (watched == TracerComboBox || (TracerComboBox && watched == TracerComboBox->lineEdit()))) {
            TracerComboBoxEnter();
        } else if (arrival && reason != Qt::MouseFocusReason) {
            // A click runs the handler through the grid's click itself.
            if (auto* g = qobject_cast<StringGrid*>(watched)) {
                const QVariant handler = g->property("clickHandler");
                // The stored number picks both the grid and the handler, as the StringGridNClick
                // members do.
                if (handler.isValid()) gridClick(grid(GridNumber{handler.toInt()}), handler.toInt());
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Moving texts between the controls and the logic ----------------------------------

void TCV_ParInputForm::commitEdits() {
    // Runs over every slot, and the null slot 0 is skipped.
    for (StringGrid* g : m_grids)
        if (g) g->commitEdit();
}

// Copies the text of every cell of every grid into the view. The view's cells are addressed
// (column, row) while the table's items are addressed (row, column).
void TCV_ParInputForm::pullView() {
    parameters::ParInputView& v = m_logic->view();
    for (int n = 1; n <= parameters::kGridNumberCount; ++n) {
        StringGrid* g = m_grids[static_cast<std::size_t>(n)];
        parameters::TextGrid& cells = v.grid(GridNumber{n});
        for (int r = 0; r < cells.rowCount(); ++r)
            for (int c = 0; c < cells.columnCount(); ++c) cells.cell(c, r) = fromQ(g->item(r, c)->text());
    }
    // When no unit button is checked this gives -1.
    v.henryUnit = m_henryGroup->checkedId();
    v.overrideKCorr = Override_kCorrCheckBox->isChecked();
    v.overrideKCorrText = fromQ(Override_kCorrEdit->text());
    v.doCH4 = DoCH4CheckBox->isChecked();
    v.dopH = DopHCheckBox->isChecked();
    v.codTotalText = fromQ(CODtotEdit->text());
}

// Writes the view into every control. A grid cell is only written when its text differs, which
// avoids item-change work for unchanged cells.
void TCV_ParInputForm::pushView() {
    const parameters::ParInputView& v = m_logic->view();
    for (int n = 1; n <= parameters::kGridNumberCount; ++n) {
        StringGrid* g = m_grids[static_cast<std::size_t>(n)];
        const parameters::TextGrid& cells = v.grid(GridNumber{n});
        for (int r = 0; r < cells.rowCount(); ++r)
            for (int c = 0; c < cells.columnCount(); ++c) {
                const QString text = toQ(cells.cell(c, r));
                QTableWidgetItem* item = g->item(r, c);
                if (item->text() != text) item->setText(text);
            }
    }
    // An id without a button, such as -1, leaves no unit checked. An exclusive group refuses to
    // uncheck its checked button, so exclusivity is briefly turned off.
    if (QAbstractButton* b = m_henryGroup->button(v.henryUnit)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = m_henryGroup->checkedButton()) {
        m_henryGroup->setExclusive(false);
        checked->setChecked(false);
        m_henryGroup->setExclusive(true);
    }
    Override_kCorrCheckBox->setChecked(v.overrideKCorr);
    Override_kCorrEdit->setText(toQ(v.overrideKCorrText));
    DoCH4CheckBox->setChecked(v.doCH4);
    DopHCheckBox->setChecked(v.dopH);
    Label2->setText(toQ(v.codTotalCaption));
    CODtotEdit->setText(toQ(v.codTotalText));

    // The tracer list is rebuilt only when the view's names differ from those shown. Signals are
    // blocked while it is cleared and refilled, no item is left selected, and the typed edit text
    // is kept.
    QStringList names;
    for (const std::string& name : v.tracerNames) names << toQ(name);
    QStringList shown;
    for (int i = 0; i < TracerComboBox->count(); ++i) shown << TracerComboBox->itemText(i);
    if (names != shown) {
        const QSignalBlocker block(TracerComboBox);
        const QString text = TracerComboBox->currentText();
        TracerComboBox->clear();
        TracerComboBox->addItems(names);
        TracerComboBox->setCurrentIndex(-1);
        TracerComboBox->setEditText(text);
    }
}

// Does nothing without an error. A grid error switches to that grid's tab and selects its cell.
// Any other error finds a line edit by its control name, opens the tab that contains it, and
// selects its text.
void TCV_ParInputForm::showCellError() {
    const auto& error = m_logic->cellError();
    if (!error) return;
    if (error->grid.value > 0) {
        PageControl1->setCurrentIndex(parameters::tabOfGrid(error->grid));
        StringGrid* g = grid(error->grid);
        g->setCurrentCell(error->row, error->column);
        // OtherFocusReason is not treated as an arrival by eventFilter, so focusing the grid here
        // opens no distribution popup.
        g->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* edit = findChild<QLineEdit*>(toQ(error->control))) {
        for (int i = 0; i < PageControl1->count(); ++i)
            if (PageControl1->widget(i)->isAncestorOf(edit)) PageControl1->setCurrentIndex(i);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
}

// ---- Showing, refresh and OK --------------------------------------------------------------

void TCV_ParInputForm::showEvent(QShowEvent* event) {
    // The form is filled before the base class shows it. Spontaneous shows, such as a restore from
    // minimised, leave typed edits in place.
    if (!event->spontaneous()) FormShow();
    QDialog::showEvent(event);
}

// Every non-spontaneous show starts on the first tab with the logic's current data.
void TCV_ParInputForm::FormShow() {
    setWindowTitle(QStringLiteral("Model parameters"));
    PageControl1->setCurrentIndex(0);
    m_logic->show();
    pushView();
}

// Follows the common order: commit, pull, let the logic refresh, push.
void TCV_ParInputForm::UpdateThisForm() {
    commitEdits();
    pullView();
    m_logic->refresh();
    pushView();
}

// Returns true only when the logic accepts the read-back. On failure the grids are refilled only
// if the logic asks for it, and the faulty cell or field gets focus. On success pushView shows the
// texts as the logic holds them after reading.
bool TCV_ParInputForm::GetAllFdata() {
    commitEdits();
    pullView();
    if (!m_logic->readBack()) {
        // The project was changed by another program: the grids show it as it is now.
        if (m_logic->takeShownAgain()) pushView();
        showCellError();
        return false;
    }
    pushView();
    return true;
}

void TCV_ParInputForm::OKBitBtnClick() {
    // The dialog stays open when nothing could be saved, so that no typed edit is lost.
    if (GetAllFdata()) accept();
}

// ---- Presets, distributions and the parameter text file ------------------------------------

void TCV_ParInputForm::HighValuesBitBtnClick() {
    // Only the five preset buttons map to a preset, and any other sender returns before the view
    // is touched. The Medium start value is always overwritten or unused.
    const QObject* pressed = sender();
    parameters::Preset preset = parameters::Preset::Medium;
    if (pressed == HighValuesBitBtn) preset = parameters::Preset::High;
    else if (pressed == MediumHighValuesBitBtn) preset = parameters::Preset::MediumHigh;
    else if (pressed == MediumValuesBitBtn) preset = parameters::Preset::Medium;
    else if (pressed == MediumLowValuesBitBtn) preset = parameters::Preset::MediumLow;
    else if (pressed == LowValuesBitBtn) preset = parameters::Preset::Low;
    else return;
    commitEdits();
    pullView();
    m_logic->applyPreset(preset);
    pushView();
}

// Follows the same commit, pull, act, push order for the general default set.
void TCV_ParInputForm::DefaultBitBtnClick() {
    commitEdits();
    pullView();
    m_logic->generalDefault();
    pushView();
}

// Follows the same order, applying fixAllDistributions.
void TCV_ParInputForm::FixBitBtnClick() {
    commitEdits();
    pullView();
    m_logic->fixAllDistributions();
    pushView();
}

// Follows the same order, applying defaultDistributions.
void TCV_ParInputForm::DefDistriBitBtnClick() {
    commitEdits();
    pullView();
    m_logic->defaultDistributions();
    pushView();
}

void TCV_ParInputForm::SaveIniFileBitBtnClick() {
    // The export reads the parameter file, so the dialog's edits go into it first.
    if (!GetAllFdata()) return;
    project::FileDialogRequest request;
    request.filter = std::string(parameters::kIniSaveFilter);
    request.title = std::string(parameters::kIniSaveTitle);
    const auto chosen = m_chooser->chooseFileToSave(request);
    if (!chosen) return;
    // The project change counter is read before the export, so a change detected during the export
    // can be seen afterwards.
    const std::uint64_t changes = project::projectChangesFound();
    // Stops on a successful export, or on a failure while the counter stayed the same. For
    // example, a counter of 5 before and 6 after a failed export goes on to show the project
    // again.
    if (parameters::exportParametersToIniFile(*chosen, *m_sink) || project::projectChangesFound() == changes) return;
    // The project was changed by another program and read again: the grids show it as it is now.
    m_logic->show();
    pushView();
}

void TCV_ParInputForm::LoadIniFileBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = std::string(parameters::kIniLoadFilter);
    request.title = std::string(parameters::kIniLoadTitle);
    const auto chosen = m_chooser->chooseFileToOpen(request);
    // A cancelled dialog changes nothing, the typed edits included.
    if (!chosen) return;
    // Edits are pulled only after a file was chosen. pushView runs even when loading fails, so the
    // controls show whatever the view then holds.
    commitEdits();
    pullView();
    const bool loaded = m_logic->loadIniFile(*chosen);
    pushView();
    // The imported set may carry another unit of pipe dimensions.
    if (loaded && fitUnits) fitUnits();
}

void TCV_ParInputForm::DistHintsBitBtnClick() {
    // Runs the help window modally and does nothing if it was never created.
    if (CV_HelpOnDistributionsForm) CV_HelpOnDistributionsForm->exec();
}

// ---- The distribution popup ---------------------------------------------------------------

void TCV_ParInputForm::gridClick(StringGrid* g, int handlerNo) {
    // With no current cell the row or column is -1, and an empty text goes to the logic.
    const int column = g->currentColumn();
    const int row = g->currentRow();
    const QTableWidgetItem* item = row >= 0 && column >= 0 ? g->item(row, column) : nullptr;
    const parameters::ParameterDialog::Popup popup =
        m_logic->gridClick(handlerNo, column, item ? fromQ(item->text()) : std::string());
    // The logic decides whether the popup opens and which distribution is marked. The popup opens
    // at the mouse pointer, also when the grid was reached by keyboard.
    if (!popup.open) return;
    Fixed->setChecked(popup.marks[0]);
    Normal->setChecked(popup.marks[1]);
    LogNormal->setChecked(popup.marks[2]);
    DistributionPopupMenu->popup(QCursor::pos());
}

void TCV_ParInputForm::writeDistribution(std::string_view name) {
    // The target grid comes from the logic's ActiveGridNo, and without one nothing is written. The
    // row is that grid's current row.
    const auto target = parameters::popupTarget(m_logic->ActiveGridNo);
    if (!target) return;
    commitEdits();
    pullView();
    // The controls are refreshed only when the logic reports that it wrote the distribution.
    if (m_logic->writeDistribution(grid(*target)->currentRow(), name)) pushView();
}

// Each menu item sends the distribution name the logic expects. Linear1 sends "Linear".
void TCV_ParInputForm::FixedClick() { writeDistribution("Fixed"); }
void TCV_ParInputForm::NormalClick() { writeDistribution("Normal"); }
void TCV_ParInputForm::LogNormalClick() { writeDistribution("LogNormal"); }
void TCV_ParInputForm::Linear1Click() { writeDistribution("Linear"); }

// Each StringGridNClick passes its own grid and the matching number to gridClick.
void TCV_ParInputForm::StringGrid1Click() { gridClick(StringGrid1, 1); }
void TCV_ParInputForm::StringGrid2Click() { gridClick(StringGrid2, 2); }
void TCV_ParInputForm::StringGrid3Click() { gridClick(StringGrid3, 3); }
void TCV_ParInputForm::StringGrid4Click() { gridClick(StringGrid4, 4); }
void TCV_ParInputForm::StringGrid5Click() { gridClick(StringGrid5, 5); }
void TCV_ParInputForm::StringGrid6Click() { gridClick(StringGrid6, 6); }
void TCV_ParInputForm::StringGrid7Click() { gridClick(StringGrid7, 7); }
void TCV_ParInputForm::StringGrid8Click() { gridClick(StringGrid8, 8); }
void TCV_ParInputForm::StringGrid9Click() { gridClick(StringGrid9, 9); }
void TCV_ParInputForm::StringGrid10Click() { gridClick(StringGrid10, 10); }
void TCV_ParInputForm::StringGrid11Click() { gridClick(StringGrid11, 11); }
void TCV_ParInputForm::StringGrid12Click() { gridClick(StringGrid12, 12); }
void TCV_ParInputForm::StringGrid13Click() { gridClick(StringGrid13, 13); }
void TCV_ParInputForm::StringGrid14Click() { gridClick(StringGrid14, 14); }
void TCV_ParInputForm::StringGrid15Click() { gridClick(StringGrid15, 15); }
void TCV_ParInputForm::StringGrid16Click() { gridClick(StringGrid16, 16); }
void TCV_ParInputForm::StringGrid17Click() { gridClick(StringGrid17, 17); }
void TCV_ParInputForm::StringGrid18Click() { gridClick(StringGrid18, 18); }
void TCV_ParInputForm::StringGrid19Click() { gridClick(StringGrid19, 19); }
void TCV_ParInputForm::StringGrid20Click() { gridClick(StringGrid20, 20); }
void TCV_ParInputForm::StringGrid21Click() { gridClick(StringGrid21, 21); }
void TCV_ParInputForm::StringGrid22Click() { gridClick(StringGrid22, 22); }
void TCV_ParInputForm::StringGrid23Click() { gridClick(StringGrid23, 23); }
void TCV_ParInputForm::StringGrid24Click() { gridClick(StringGrid24, 24); }
void TCV_ParInputForm::StringGrid25Click() { gridClick(StringGrid25, 25); }
void TCV_ParInputForm::StringGrid26Click() { gridClick(StringGrid26, 26); }
void TCV_ParInputForm::StringGrid29Click() { gridClick(StringGrid29, 29); }
void TCV_ParInputForm::StringGrid30Click() { gridClick(StringGrid30, 30); }
void TCV_ParInputForm::StringGrid31Click() { gridClick(StringGrid31, 31); }
void TCV_ParInputForm::StringGrid32Click() { gridClick(StringGrid32, 32); }
void TCV_ParInputForm::StringGrid33Click() { gridClick(StringGrid33, 33); }

// ---- Tracers and Henry's constant -------------------------------------------------------

void TCV_ParInputForm::LoadTracerFileBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = std::string(kTracerFileFilter);
    request.title = std::string(kTracerFileTitle);
    // A cancelled dialog returns before any edit is pulled.
    const auto chosen = m_chooser->chooseFileToOpen(request);
    if (!chosen) return;
    commitEdits();
    pullView();
    m_logic->loadTracerFile(*chosen);
    pushView();
}

void TCV_ParInputForm::TracerComboBoxEnter() {
    // Arriving at an empty tracer list offers the tracer file at once. Once tracers are loaded,
    // entering the box does nothing.
    if (model::Tracers.empty()) LoadTracerFileBitBtnClick();
}

// index is the chosen item's row. The controls are refreshed only when the logic accepts the
// choice.
void TCV_ParInputForm::TracerComboBoxChange(int index) {
    commitEdits();
    pullView();
    if (m_logic->chooseTracer(index)) pushView();
}

// index is the button id, which is the Henry unit index.
void TCV_ParInputForm::HenrysUnitRadioGroupClick(int index) {
    commitEdits();
    pullView();
    m_logic->changeHenryUnit(index);
    pushView();
}

// ---- The COD fraction tool --------------------------------------------------------------

void TCV_ParInputForm::CalcNewCODtotBitBtnClick() {
    // pushView runs before the error is shown, so the controls hold the logic's state when the
    // faulty cell or field gets focus.
    commitEdits();
    pullView();
    const bool done = m_logic->calculateCODtotal();
    pushView();
    if (!done) showCellError();
}

// This uses the same order as the total calculation: push first, then focus any field the logic
// reports as wrong.
void TCV_ParInputForm::ModCODSpeedButtonClick() {
    commitEdits();
    pullView();
    const bool done = m_logic->modifyCODfractions();
    pushView();
    if (!done) showCellError();
}

} // namespace corvane::ui
