/*
 * Builds the modeless dialog that chooses what the results table holds. It offers a wrapping check
 * list of the pipes, commands to tick all rows, go to the main window's selected pipe or tick the
 * pipes named in a text file, a pipes panel and a nodes panel of quantity check boxes, a separator
 * choice, a location choice, OK and Cancel. The constructor creates every quantity box with its
 * caption and its panel but places none. FormShow runs at each showing: it refills the rows, all
 * ticked, rebuilds the name lookup and positions the boxes from font metrics. OK copies the
 * choices into reports::OutputFlags and OutputAtDownstream, marks the ticked pipes and calls
 * WriteResultsTable; FlagsCleared empties the flags again however OK ends.
 */
#include "reports/forms/WriteOutputTxtFileForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "engine/quality/ResultsCheck.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_WriteOutputTxtFileForm* CV_WriteOutputTxtFileForm = nullptr;

namespace {

// The captions of the check boxes, by element.
const char* boxCaption(int n) {
    // Number 14, and any number outside 1..65, gets the empty caption.
    switch (n) {
    case 1: return "Dissolved sulfide in the water [mg-S/L]";
    case 2: return "H2S gas in the sewer air [ppm]";
    case 3: return "H2S gas entering nodes [ppm]";
    case 4: return "Gas loss/intake to/fromatmosphere at nodes [L/s]";
    case 5: return "Flow in the pipe [L/s]";
    case 6: return "Fraction of flow capacity in use (Q/Qfull) [-]";
    case 7: return "Pipe height [m]";
    case 8: return "Bottom shear stress of gravity pipes (tau) [N/m2]";
    case 9: return "Is the pipe the end of a separate pipe-system?";
    case 10: return "Is the pipe diverging at the upstream node?";
    case 11: return "Does the pipe have zero or negative slope?";
    case 12: return "Z from Z-formula";
    case 13: return "Maximum corrosion rate in the pipe [mm/y]";
    case 15: return "Upstream node ID and coordinates";
    case 16: return "Downstream node ID and coordinates";
    case 17: return "Conduit length";
    case 18: return "H2S-gas flux to atmosphere from nodes [gS/s]";
    case 19: return "Water depth [m]";
    case 20: return "Drop height at downstream end of pipe [m]";
    case 21: return "Average corrosion rate in the pipe [mm/y]";
    case 22: return "Pipe width [m]";
    case 23: return "Total sulfide in the water [mg-S/L]";
    case 24: return "Total COD in the water [mg/L]";
    case 25: return "Water velocity [m/s]";
    case 26: return "Gas velocity [m/s]";
    case 27: return "Gas flow [L/s]";
    case 28: return "Dissolved oxygen in the water [mg/L]";
    case 29: return "Nitrate (NO3) in the water [mg-N/L]";
    case 30: return "Nitrite (NO2) in the water [mg-N/L]";
    case 31: return "Ferrous Hydroxide, Fe(OH)2, [mg-Fe/L]";
    case 32: return "Methyl mercaptane in water [mg/L]";
    case 33: return "Methyl mercaptane in gas [ppm]";
    case 34: return "Sulfate in the water [mg-S/L]";
    case 35: return "Carbonate in the water [mM]";
    case 36: return "Ammonia+ammonium in the water [mM]";
    case 37: return "Amines in the water [mM]";
    case 38: return "Phosphate in the water [mM]";
    case 39: return "pH of the wastewater [-]";
    case 40: return "CO2 gas in sewer air [ppm]";
    case 41: return "Heterotrophic biomass in water, XH [mg COD/L]";
    case 42: return "Sulfide forming biomass in water, XHsulf [mg COD/L]";
    case 43: return "Fermentable substrates in water, SF [mg COD/L]";
    case 44: return "Fermentation products in water, SA [mg COD/L]";
    case 45: return "Hydrolysable substrate, fast, XSfast [mg COD/L]";
    case 46: return "Hydrolysable substrate, medium, XSmed [mg COD/L]";
    case 47: return "Hydrolysable substrate, slow, XSslow [mg COD/L]";
    case 48: return "Iron sulfide, FeS [mg-S/L]";
    case 49: return "Temperature of the water";
    case 50: return "Inert particulate COD, XSinert [mg COD/L]";
    case 51: return "Methyl mercaptan gas entering nodes [ppm]";
    case 52: return "Methyl mercaptan-gas flux to atmosphere from nodes [gS/s]";
    case 53: return "Tracer in the gas lost from nodes [ppm]";
    case 54: return "Tracer-gas flux to atmosphere from nodes [gS/s]";
    case 55: return "Tracer in the water [mg/L]";
    case 56: return "Conduit material";
    case 57: return "Tracer in the gas [ppm]";
    case 58: return "Ferric Hydroxide, Fe(OH)3, [mg-Fe/L]";
    case 59: return "Methane in the water [mgCH4/L]";
    case 60: return "Methane in the gas [ppm]";
    case 61: return "Fermenting biomass in water , XHferm [mg COD/L]";
    case 62: return "Methanogens, Acidotrophs in water, XMA [mg COD/L]";
    case 63: return "Methanogens, Hydrogeno. in water, XMH [mg COD/L]";
    case 64: return "Hydrogen in water, SH2 [mg COD/L]";
    case 65: return "Dissolved sulfide entering nodes [mg/L]";
    default: return "";
    }
}

// A linear search of kNodeFlags. True puts the box in the node panel, leaves it out of the pipe
// panel's select commands, and puts it under the node panel's select commands.
bool isNodeBox(int n) {
    for (const int k : reports::kNodeFlags)
        if (k == n) return true;
    return false;
}

// The two columns of each panel, box numbers in order.
constexpr int kPipeColumn1[] = {15, 16, 56, 17, 7, 22, 20, 9, 10, 11, 5, 6, 25, 19, 8, 26, 27, 13, 21, 12, 49, 1, 23, 32, 2, 33};
constexpr int kPipeColumn2[] = {28, 29, 30, 34, 39, 36, 35, 38, 37, 40, 24, 41, 42, 61, 62,
                                43, 44, 45, 46, 47, 50, 48, 31, 58, 55, 57, 59, 60, 63, 64};
constexpr int kNodeColumn1[] = {4, 3, 18, 51, 52};
constexpr int kNodeColumn2[] = {53, 54};

// Put into InfoLabel at each showing.
constexpr const char* kInfoText =
    "The created file consists of two parts: One for pipes and one for nodes. The reason for the division in two is "
    "that a node can have more than one pipe upstream and/or downstream. In such case e.g. the cast-off gas has to "
    "cover more than one pipe.";

// The hourglass for the length of a scope, restored on every way out.
class BusyCursor {
public:
    // Tying the override to an object's lifetime pairs each set with exactly one restore, on
    // normal exit, early return or exception.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted because a copy would restore the cursor a second time for a single set.
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// OutputFlags are set only while one OK command writes: cleared on every way out.
struct FlagsCleared {
    // Clears every entry, including entry 0, the separator flag, and the flags of numbers without
    // a box.
    ~FlagsCleared() { reports::OutputFlags.fill(false); }
};

// The label gets no layout; callers place it with move, like every child of the two panels.
QLabel* boldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

TCV_WriteOutputTxtFileForm::TCV_WriteOutputTxtFileForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm) {
    setWindowTitle(QStringLiteral("Write output to a text file"));
    setModal(false);
    auto* top = new QVBoxLayout(this);
    // The two panels of quantities scroll where the screen is smaller than
    // they are; the pipe list and the commands stay in view above and below.
    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("ScrollContent"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new ScreenScrollArea(this);
    scroll->setObjectName(QStringLiteral("ScrollArea"));
    scroll->setWidget(body);
    keepOnScreen(this, WindowPlace::Owner, true);

    auto* upper = new QHBoxLayout;
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    // Items run down a column and, with wrapping, continue in the next column to the right.
    CheckListBox1->setFlow(QListView::TopToBottom);
    CheckListBox1->setWrapping(true);
    CheckListBox1->setUniformItemSizes(true);
    CheckListBox1->setMinimumWidth(420);
    // Five rows high, in columns; the panels below take the height there is.
    CheckListBox1->setMinimumHeight(5 * CheckListBox1->fontMetrics().height() + 2 * CheckListBox1->frameWidth());
    CheckListBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    upper->addWidget(CheckListBox1, 1);

    auto* listButtons = new QVBoxLayout;
    // Creates the button, stores it into the member passed by reference, names it and adds it to
    // the given layout, so the connects below find the pointers set.
    const auto button = [this](QPushButton*& b, const char* name, const char* caption, QLayout* into) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        into->addWidget(b);
    };
    button(CheckAllBitBtn, "CheckAllBitBtn", "Check / uncheck all", listButtons);
    button(GoToSelectedBitBtn, "GoToSelectedBitBtn", "Go to selected pipe", listButtons);
    button(LoadPipesBitBtn, "LoadPipesBitBtn", "Load pipes", listButtons);
    listButtons->addStretch(1);
    upper->addLayout(listButtons);
    top->addLayout(upper);

    auto* panels = new QHBoxLayout;
    PipesPanel = new QFrame(this);
    PipesPanel->setObjectName(QStringLiteral("PipesPanel"));
    PipesPanel->setFrameShape(QFrame::StyledPanel);
    // The panels have no layout: children sit at fixed coordinates. The floor here is 560 by
    // 70+450+20 = 540 px, which FormShow may only raise.
    PipesPanel->setMinimumSize(560, 70 + 30 * 15 + 20);
    boldLabel(QStringLiteral("Data on pipes:"), PipesPanel)->move(12, 6);
    UpDwNodeRadioGroup = new QGroupBox(QStringLiteral("Location to export"), PipesPanel);
    UpDwNodeRadioGroup->setObjectName(QStringLiteral("UpDwNodeRadioGroup"));
    {
        auto* l = new QHBoxLayout(UpDwNodeRadioGroup);
        UpstreamNodesRadio = new QRadioButton(QStringLiteral("Upstream nodes"), UpDwNodeRadioGroup);
        DownstreamNodesRadio = new QRadioButton(QStringLiteral("Downstream nodes"), UpDwNodeRadioGroup);
        l->addWidget(UpstreamNodesRadio);
        l->addWidget(DownstreamNodesRadio);
        UpstreamNodesRadio->setChecked(true);
    }
    // The group starts at (140, 2) at 300 by 48 px, grown to its size hint where the captions need
    // more.
    UpDwNodeRadioGroup->setGeometry(QRect(QPoint(140, 2), QSize(300, 48).expandedTo(UpDwNodeRadioGroup->sizeHint())));
    SelectAllPipeBitBtn = new QPushButton(QStringLiteral("Select all"), PipesPanel);
    SelectAllPipeBitBtn->setObjectName(QStringLiteral("SelectAllPipeBitBtn"));
    // With a 300 px group the right edge is at x 439, so the buttons sit at 450. If the size hint
    // widens the group to 340 px, its right edge is 479 and the buttons move to 489.
    const int pipeButtonsLeft = std::max(450, UpDwNodeRadioGroup->geometry().right() + 10);
    SelectAllPipeBitBtn->move(pipeButtonsLeft, 4);
    unSelectAllPipeBitBtn = new QPushButton(QStringLiteral("Unselect all"), PipesPanel);
    unSelectAllPipeBitBtn->setObjectName(QStringLiteral("unSelectAllPipeBitBtn"));
    unSelectAllPipeBitBtn->move(pipeButtonsLeft, 34);

    NodePanel = new QFrame(this);
    NodePanel->setObjectName(QStringLiteral("NodePanel"));
    NodePanel->setFrameShape(QFrame::StyledPanel);
    // The node panel's floor is 560 by 25+90+40 = 155 px.
    NodePanel->setMinimumSize(560, 25 + 6 * 15 + 40);
    boldLabel(QStringLiteral("Data on nodes:"), NodePanel)->move(12, 4);
    SelectAllNodeBitBtn = new QPushButton(QStringLiteral("Select all"), NodePanel);
    SelectAllNodeBitBtn->setObjectName(QStringLiteral("SelectAllNodeBitBtn"));
    // Starting positions only; FormShow moves both node buttons again once the columns are known.
    SelectAllNodeBitBtn->move(450, 100);
    unSelectAllNodeBitBtn = new QPushButton(QStringLiteral("Unselect all"), NodePanel);
    unSelectAllNodeBitBtn->setObjectName(QStringLiteral("unSelectAllNodeBitBtn"));
    unSelectAllNodeBitBtn->move(450, 130);

    // Boxes start at 1 because flag 0 holds the separator choice. Numbers for which hasOutputBox
    // is false keep a null slot in m_boxes.
    for (int n = 1; n < static_cast<int>(reports::kOutputFlagCount); ++n) {
        if (!reports::hasOutputBox(n)) continue;
        auto* box = new QCheckBox(QString::fromUtf8(boxCaption(n)), isNodeBox(n) ? NodePanel : PipesPanel);
        // The number is padded to two digits, so box 5 is named "CheckBox05".
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n, 2, 10, QLatin1Char('0')));
        m_boxes[static_cast<std::size_t>(n)] = box;
    }
    auto* nodeSide = new QVBoxLayout;
    nodeSide->addWidget(NodePanel);
    auto* format = new QGroupBox(QStringLiteral("Data format"), this);
    {
        auto* l = new QVBoxLayout(format);
        RadioButton1 = new QRadioButton(QStringLiteral("TAB-separated"), format);
        RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
        RadioButton2 = new QRadioButton(QStringLiteral("Semicolon-separated"), format);
        RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
        // TAB is the default; OK stores this button's state as OutputFlags[0].
        RadioButton1->setChecked(true);
        l->addWidget(RadioButton1);
        l->addWidget(RadioButton2);
    }
    nodeSide->addWidget(format);
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    InfoLabel->setWordWrap(true);
    nodeSide->addWidget(InfoLabel);
    nodeSide->addStretch(1);
    panels->addWidget(PipesPanel);
    panels->addLayout(nodeSide);
    bodyLayout->addLayout(panels);
    // Stretch 1 gives the scrolling panels all the spare height, while the list row and the
    // command row keep theirs.
    top->addWidget(scroll, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    button(CancelBitBtn, "CancelBitBtn", "Cancel", bottom);
    button(OKBitBtn, "OKBitBtn", "OK", bottom);
    top->addLayout(bottom);

    connect(CheckAllBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::CheckAllBitBtnClick);
    connect(GoToSelectedBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::GoToSelectedBitBtnClick);
    connect(LoadPipesBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::LoadPipesBitBtnClick);
    connect(SelectAllPipeBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::SelectAllPipeBitBtnClick);
    connect(unSelectAllPipeBitBtn, &QPushButton::clicked, this,
            &TCV_WriteOutputTxtFileForm::unSelectAllPipeBitBtnClick);
    connect(SelectAllNodeBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::SelectAllNodeBitBtnClick);
    connect(unSelectAllNodeBitBtn, &QPushButton::clicked, this,
            &TCV_WriteOutputTxtFileForm::unSelectAllNodeBitBtnClick);
    connect(CancelBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::CancelBitBtnClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TCV_WriteOutputTxtFileForm::OKBitBtnClick);
}

TCV_WriteOutputTxtFileForm::~TCV_WriteOutputTxtFileForm() = default;

void TCV_WriteOutputTxtFileForm::showEvent(QShowEvent* event) {
    // The base handler runs first, then FormShow. It runs on every show event, including
    // spontaneous ones, so the rows are rebuilt and re-ticked each time.
    QDialog::showEvent(event);
    FormShow();
}

void TCV_WriteOutputTxtFileForm::FormShow() {
    InfoLabel->setText(QString::fromUtf8(kInfoText));
    InfoLabel->setFixedWidth(600);

    // The rows: every pipe name, sorted as the main window's pipe list sorts them.
    m_rows.rebuild();
    std::vector<std::string> names(m_rows.size());
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(m_rows.size()));
    for (std::size_t r = 0; r < m_rows.size(); ++r) {
        names[r] = m_rows.name(r);
        texts.push_back(toQ(base::cp1252ToUtf8(names[r])));
    }
    CheckListBox1->clear();
    CheckListBox1->addItems(texts);
    // The list was just cleared and refilled, so the new items need the user-checkable flag set
    // here. Later calls leave the flags alone.
    setRowStates([](std::size_t) { return true; }, true);
    // Built from the same order as the list, so the row numbers rowsNamedInFile returns address
    // the list rows.
    m_names = std::make_unique<reports::NameRows>(names);
    // Matches the all-ticked rows, so the first "Check / uncheck all" unticks them.
    m_checkAll = true;

    // The boxes follow one another 15 pixels apart, or as far apart as a box
    // is high where the font needs more; the second column starts 275 pixels
    // from the panel's edge, or beyond the widest box of the first.
    const int pitch = std::max({15, checkBox(1)->fontMetrics().height(),
                                style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, checkBox(1))});
    // Places each box of a column at x, from y0 down, pitch apart and as wide as its size hint.
    // For example, the 26 boxes of the first pipe column at pitch 15 from y 70 end with a top at
    // 70+25*15 = 445.
    const auto arrange = [this, pitch](const auto& column, int x, int y0) {
        int y = y0;
        for (const int n : column) {
            QCheckBox* box = checkBox(n);
            box->setGeometry(x, y, box->sizeHint().width(), pitch);
            y += pitch;
        }
    };
    // The second column starts at max(275, widest + 24). A widest box of 230 px gives 275; one of
    // 300 px gives 324.
    const auto secondColumn = [this](const auto& first) {
        int widest = 0;
        for (const int n : first) widest = std::max(widest, checkBox(n)->sizeHint().width());
        return std::max(275, 12 + widest + 12);
    };
    // Pipe columns start at y 70, below the panel label and the location group; node columns start
    // at y 25.
    arrange(kPipeColumn1, 12, 70);
    arrange(kPipeColumn2, secondColumn(kPipeColumn1), 70);
    arrange(kNodeColumn1, 12, 25);
    const int nodeColumn2 = secondColumn(kNodeColumn1);
    arrange(kNodeColumn2, nodeColumn2, 25);
    // Box 65 keeps its own place in the node panel, below the second column.
    checkBox(65)->setGeometry(nodeColumn2, 25 + 2 * pitch, checkBox(65)->sizeHint().width(), pitch);
    // For example, at pitch 15 the buttons go to y max(100, 85) = 100; at pitch 20 they go to y
    // 105. They never sit left of x 450 or of the second node column.
    SelectAllNodeBitBtn->move(std::max(450, nodeColumn2), std::max(100, 25 + 4 * pitch));
    unSelectAllNodeBitBtn->move(SelectAllNodeBitBtn->x(), SelectAllNodeBitBtn->y() + 30);
    // Each panel is as large as what it holds.
    for (QFrame* panel : {PipesPanel, NodePanel}) {
        // childrenRect spans every child, so the minimum reaches 12 px past the furthest box or
        // button. expandedTo only grows it, so the constructor's floors hold and sizes never
        // shrink between showings.
        const QRect used = panel->childrenRect();
        panel->setMinimumSize(panel->minimumSize().expandedTo(QSize(used.right() + 12, used.bottom() + 12)));
    }
}

void TCV_WriteOutputTxtFileForm::setRowStates(const std::function<bool(std::size_t)>& ticked, bool checkable) {
    // One change signal for the whole list instead of one per row.
    QAbstractItemModel* model = CheckListBox1->model();
    {
        // Blocking the model's signals turns one change signal per row into the single dataChanged
        // below, covering rows 0..count-1.
        const QSignalBlocker block(model);
        for (int r = 0; r < CheckListBox1->count(); ++r) {
            QListWidgetItem* item = CheckListBox1->item(r);
            if (checkable) item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(ticked(static_cast<std::size_t>(r)) ? Qt::Checked : Qt::Unchecked);
        }
    }
    // With no rows there is no valid index to send, so no signal is emitted.
    if (CheckListBox1->count() > 0)
        emit model->dataChanged(model->index(0, 0), model->index(CheckListBox1->count() - 1, 0));
}

void TCV_WriteOutputTxtFileForm::setAllRows(bool ticked) {
    setRowStates([ticked](std::size_t) { return ticked; });
}

void TCV_WriteOutputTxtFileForm::CheckAllBitBtnClick() {
    // Flips the state, so clicks alternate between ticking and unticking every row. Rows ticked by
    // "Load pipes" do not change which way the next click goes.
    m_checkAll = !m_checkAll;
    setAllRows(m_checkAll);
}

void TCV_WriteOutputTxtFileForm::GoToSelectedBitBtnClick() {
    if (!m_mainForm) return;
    // The main window's pipe list row is used as the same row here, which holds while both lists
    // keep m_rows' order. NoUpdate moves the current row and leaves the ticks and the selection as
    // they were. Out-of-range rows are ignored.
    const int row = m_mainForm->PipeListBox->currentRow();
    if (row >= 0 && row < CheckListBox1->count()) CheckListBox1->setCurrentRow(row, QItemSelectionModel::NoUpdate);
}

void TCV_WriteOutputTxtFileForm::LoadPipesBitBtnClick() {
    // m_names exists only after the first showing, so before then the command does nothing.
    if (!m_mainForm || !m_names) return;
    project::FileDialogRequest request;
    request.filter = "Load a file with pipenames (*.txt)|*.txt";
    request.title = "Load a file with pipenames";
    request.mustExist = true;
    const auto chosen = m_mainForm->fileChooser().chooseFileToOpen(request);
    if (!chosen) return;
    std::string bytes;
    try {
        bytes = base::readWholeFile(*chosen);
    } catch (const base::FileError& e) {
        m_mainForm->messageSink().error(e.what());
        return;
    }
    // One bool per row, for the names found in the file. Rows beyond the returned vector are
    // unticked by the test on the next line.
    const std::vector<bool> ticked = reports::rowsNamedInFile(bytes, *m_names);
    setRowStates([&ticked](std::size_t r) { return r < ticked.size() && ticked[r]; });
}

void TCV_WriteOutputTxtFileForm::setPipeBoxes(bool ticked) {
    // Pipe boxes are every created box whose number is not in kNodeFlags.
    for (int n = 1; n < static_cast<int>(reports::kOutputFlagCount); ++n)
        if (reports::hasOutputBox(n) && !isNodeBox(n)) checkBox(n)->setChecked(ticked);
}

void TCV_WriteOutputTxtFileForm::setNodeBoxes(bool ticked) {
    for (const int n : reports::kNodeFlags) checkBox(n)->setChecked(ticked);
}

void TCV_WriteOutputTxtFileForm::SelectAllPipeBitBtnClick() { setPipeBoxes(true); }
void TCV_WriteOutputTxtFileForm::unSelectAllPipeBitBtnClick() { setPipeBoxes(false); }
void TCV_WriteOutputTxtFileForm::SelectAllNodeBitBtnClick() { setNodeBoxes(true); }
void TCV_WriteOutputTxtFileForm::unSelectAllNodeBitBtnClick() { setNodeBoxes(false); }

void TCV_WriteOutputTxtFileForm::CancelBitBtnClick() { close(); }

void TCV_WriteOutputTxtFileForm::OKBitBtnClick() {
    // Declared first, so its destructor clears the flags on every return below, including the
    // early ones and after close().
    const FlagsCleared flagsCleared;
    if (!m_mainForm) return;
    base::MessageSink& sink = m_mainForm->messageSink();
    // The arrays may hold another project's results, or none, since the
    // dialog was shown: nothing is marked or written then.
    if (!engine::resultsAvailable()) {
        sink.warn(reports::NoResultsError().what());
        close();
        return;
    }
    for (int n = 1; n < static_cast<int>(reports::kOutputFlagCount); ++n)
        reports::OutputFlags[static_cast<std::size_t>(n)] = reports::hasOutputBox(n) && checkBox(n)->isChecked();
    reports::OutputFlags[0] = RadioButton1->isChecked();
    reports::OutputAtDownstream = DownstreamNodesRadio->isChecked();

    project::FileDialogRequest request;
    request.filter = "Text file (*.prn)|*.prn";
    const std::string network = model::ProjectSetupRecord.NetworkFileName.utf8();
    request.fileName = network.empty() ? std::string() : project::changeFileExt(network, ".prn");
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    // A cancelled file dialog or a refused own file skips the writing, but the dialog still closes
    // below.
    if (chosen && !project::refuseOwnFile(*chosen, sink)) {
        const BusyCursor busy;
        // Indexed by pipe, not by row. Rows with no pipe, or a pipe beyond nPipes, are skipped;
        // pipes without a ticked row stay false.
        std::vector<bool> ticked(model::ProjectSetupRecord.nPipes, false);
        for (int r = 0; r < CheckListBox1->count(); ++r) {
            const auto pipe = m_rows.pipeOfRow(static_cast<std::size_t>(r));
            if (pipe && *pipe < ticked.size())
                ticked[*pipe] = CheckListBox1->item(r)->checkState() == Qt::Checked;
        }
        reports::markChosenPipes(ticked);
        try {
            reports::WriteResultsTable(*chosen);
        } catch (const base::FileError& e) {
            // File errors get a fixed lead-in; any other std::exception is prefixed with the
            // chosen file name.
            sink.error(std::string("The results table was not written. ") + e.what());
        } catch (const std::exception& e) {
            sink.error(*chosen + ": " + e.what());
        }
    }
    // Closes after every path past the m_mainForm check, whether the write succeeded or failed.
    close();
}

} // namespace corvane::ui
