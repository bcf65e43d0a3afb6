/*
 * A non-modal dialog for finding pipes by criteria, material, kind and several network checks, and
 * marking them on the main form's map. The constructor builds every widget, fills the grids with
 * captions and default limits, and connects each button to its handler through one table. Each
 * handler reads text from the grids or edits, parses numbers with the current decimal separator,
 * calls a reports function, and draws the returned marks into ModiPipesSeries, XYcalloutsSeries or
 * MarkPipesSeries on the main form. These three series are shared by several handlers, so each new
 * search clears the series it draws into and replaces whatever another check drew there. Showing
 * the dialog rebuilds the material list and resizes the criteria grid for the pipe-age setting,
 * and closing it clears all marks and restores the pipe series. Errors go to the main form's
 * message sink, and the search is then dropped.
 */
#include "reports/forms/ShowCharacteristicsForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "parameters/settings/SetupMaterials.h"
#include "project/ProjectFiles.h"
#include "reports/NodeInfo.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Starts null; nothing in this file assigns or reads it.
TCV_ShowCharacteristicsForm* CV_ShowCharacteristicsForm = nullptr;

namespace {

// Height pairs chosen by FormShow from the pipe-age flag. The grid shows 14 rows with ages and 11
// without. Both the grid and the left panel grow by the same 76 pixels (354 - 278 and 613 - 537)
// for the three extra rows.
constexpr int kLeftPanelWithAges = 613, kLeftPanelWithoutAges = 537;
constexpr int kGridWithAges = 354, kGridWithoutAges = 278;
constexpr int kFormWithAges = 647, kFormWithoutAges = 639;

// Unpacks a 0xRRGGBB value: bits 16–23 give red, bits 8–15 give green and bits 0–7 give blue. For
// example, 0x336699 becomes (51, 102, 153).
QColor toColour(reports::Rgb c) { return QColor(static_cast<int>(c >> 16 & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff)); }
// Hands the three 0–255 channels to map::rgb to build the stored reports::Rgb value.
reports::Rgb fromColour(const QColor& c) {
    return map::rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

// Appends one arrow per mark, from (x0, y0) to (x1, y1), with its label and colour. Nothing is
// cleared here, so callers clear the series first when the new marks must replace old ones.
void draw(ArrowSeries* series, const std::vector<reports::Mark>& marks) {
    for (const reports::Mark& m : marks) series->addArrow(m.x0, m.y0, m.x1, m.y1, toQ(m.label), toColour(m.colour));
}
// Points use only x0 and y0 of each mark; x1 and y1 are ignored.
void draw(PointSeries* series, const std::vector<reports::Mark>& marks) {
    for (const reports::Mark& m : marks) series->addPoint(m.x0, m.y0, toQ(m.label), toColour(m.colour));
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
QLabel* label(QWidget* parent, const char* name, const QString& caption) {
    auto* l = new QLabel(caption, parent);
    // A null name keeps Qt's default empty object name. It is used for the static captions that no
    // code looks up again.
    if (name) l->setObjectName(QString::fromLatin1(name));
    return l;
}
QLineEdit* edit(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}
// A cell that was never set has no item, so it reads as an empty string rather than dereferencing
// null.
QString cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}
// Reuses the cell's item when there is one. Otherwise it creates an item, which the table takes
// ownership of through setItem.
void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

} // namespace

// The clock and colour chooser are held as members, so the search, save and colour handlers reach
// the time and the dialog only through them.
TCV_ShowCharacteristicsForm::TCV_ShowCharacteristicsForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm), m_clock([] { return base::now(); }) {
    setObjectName(QStringLiteral("CV_ShowCharacteristicsForm"));
    setWindowTitle(QStringLiteral("Show pipes with specific characteristics"));
    setModal(false);
    m_chooseColour = [this](const QColor& current) -> std::optional<QColor> {
        const QColor c = QColorDialog::getColor(current, this);
        // QColorDialog returns an invalid colour on cancel. Mapping that to nullopt lets the
        // colour handlers keep the old colour.
        if (!c.isValid()) return std::nullopt;
        return c;
    };
    // The window scrolls where the screen is smaller than its panels.
    auto* top = new QHBoxLayout(scrolledContent(this));

    // ---- Left panel: the search ----
    LeftPanel = new QWidget(this);
    LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* left = new QVBoxLayout(LeftPanel);
    PipeTypeCheckListBox = new QListWidget(LeftPanel);
    PipeTypeCheckListBox->setObjectName(QStringLiteral("PipeTypeCheckListBox"));
    left->addWidget(PipeTypeCheckListBox);
    // Columns are caption, "from" and "to", and row 0 holds the column headers. FormShow later
    // cuts or grows the row count to 11 or 14.
    CharStringGrid = new QTableWidget(static_cast<int>(reports::kCriteriaRows), 3, LeftPanel);
    CharStringGrid->setObjectName(QStringLiteral("CharStringGrid"));
    CharStringGrid->horizontalHeader()->hide();
    CharStringGrid->verticalHeader()->hide();
    left->addWidget(CharStringGrid);
    PipeMaterialCheckListBox = new QListWidget(LeftPanel);
    PipeMaterialCheckListBox->setObjectName(QStringLiteral("PipeMaterialCheckListBox"));
    left->addWidget(PipeMaterialCheckListBox);
    AndOrRadioGroup = new QGroupBox(QStringLiteral("Showing pressure in pipes"), LeftPanel);
    AndOrRadioGroup->setObjectName(QStringLiteral("AndOrRadioGroup"));
    auto* radios = new QVBoxLayout(AndOrRadioGroup);
    // These radios are created without a parent and are reparented to the group box when added to
    // its layout. Only AndOrBothRadio is read later, as SearchOptions::bothMode.
    AndOrEitherRadio = new QRadioButton(QStringLiteral("Criteria must be met in either upstr. or downstr. node"));
    AndOrBothRadio = new QRadioButton(QStringLiteral("Criteria must be met in both upstr. and downstr. node"));
    AndOrEitherRadio->setChecked(true);
    radios->addWidget(AndOrEitherRadio);
    radios->addWidget(AndOrBothRadio);
    left->addWidget(AndOrRadioGroup);
    ShowPipesBitBtn = button(LeftPanel, "ShowPipesBitBtn", QStringLiteral("Show pipes with the characteristics"));
    SavePipesBitBtn = button(LeftPanel, "SavePipesBitBtn", QStringLiteral("Save pipes with the characteristics"));
    ShowMaterialsBitBtn = button(LeftPanel, "ShowMaterialsBitBtn", QStringLiteral("Show materials"));
    ClearBitBtn = button(LeftPanel, "ClearBitBtn", QStringLiteral("Clear all"));
    ClearCharStrGridBitBtn = button(LeftPanel, "ClearCharStrGridBitBtn", QStringLiteral("Clear grid"));
    ClearCeckBoxesBitBtn = button(LeftPanel, "ClearCeckBoxesBitBtn", QStringLiteral("Clear checkboxes"));
    // This captionless narrow button opens the colour chooser for CharacteristicsColour, the
    // colour of the criteria search marks.
    SpeedButton1 = button(LeftPanel, "SpeedButton1", QString());
    SpeedButton1->setFixedWidth(24);
    nPipeLabel = label(LeftPanel, "nPipeLabel", QStringLiteral("Number of selected pipes: "));
    LPipeLabel = label(LeftPanel, "LPipeLabel", QStringLiteral("Length of selected pipes: "));
    auto* showRow = new QHBoxLayout;
    showRow->addWidget(ShowPipesBitBtn);
    showRow->addWidget(SpeedButton1);
    left->addLayout(showRow);
    for (QWidget* w : std::initializer_list<QWidget*>{SavePipesBitBtn, ShowMaterialsBitBtn, ClearBitBtn,
                                                      ClearCharStrGridBitBtn, ClearCeckBoxesBitBtn, nPipeLabel,
                                                      LPipeLabel})
        left->addWidget(w);
    // The palette option sits in view below the grid's controls.
    PressurePalletCheckBox = new QCheckBox(QStringLiteral("Pressure pallet"), LeftPanel);
    PressurePalletCheckBox->setObjectName(QStringLiteral("PressurePalletCheckBox"));
    left->addWidget(PressurePalletCheckBox);
    top->addWidget(LeftPanel);

    // ---- Right: highlights and checks ----
    auto* right = new QGridLayout;
    top->addLayout(right);
    auto* nodeBox = new QGroupBox(QStringLiteral("Highlight a node on the map"), this);
    auto* nodeLayout = new QHBoxLayout(nodeBox);
    nodeLayout->addWidget(label(nodeBox, nullptr, QStringLiteral("Node name:")));
    HighlightNodeEdit = edit(nodeBox, "HighlightNodeEdit", QString());
    HighlightNodeBitBtn = button(nodeBox, "HighlightNodeBitBtn", QStringLiteral("Highlight node"));
    UnMarkBitBtn = button(nodeBox, "UnMarkBitBtn", QStringLiteral("Un-mark"));
    for (QWidget* w : std::initializer_list<QWidget*>{HighlightNodeEdit, HighlightNodeBitBtn, UnMarkBitBtn})
        nodeLayout->addWidget(w);
    right->addWidget(nodeBox, 0, 0);

    auto* pointBox = new QGroupBox(QStringLiteral("Highlight a point on the map"), this);
    auto* pointLayout = new QHBoxLayout(pointBox);
    HighlightStringGrid = new QTableWidget(2, 2, pointBox);
    HighlightStringGrid->setObjectName(QStringLiteral("HighlightStringGrid"));
    HighlightStringGrid->horizontalHeader()->hide();
    HighlightStringGrid->verticalHeader()->hide();
    HighlightXYBitBtn = button(pointBox, "HighlightXYBitBtn", QStringLiteral("Highlight [x,y]"));
    ClearHighlightXYBitBtn = button(pointBox, "ClearHighlightXYBitBtn", QStringLiteral("Un-mark"));
    for (QWidget* w : std::initializer_list<QWidget*>{HighlightStringGrid, HighlightXYBitBtn, ClearHighlightXYBitBtn})
        pointLayout->addWidget(w);
    right->addWidget(pointBox, 1, 0);

    auto* lossBox = new QGroupBox(QStringLiteral("Show locations were water is lost"), this);
    auto* lossLayout = new QVBoxLayout(lossBox);
    auto* lossText = label(lossBox, nullptr,
                           QStringLiteral("Flow can be lost from the network when there are errors or when flow rates "
                                          "exceed restrictions"));
    lossText->setWordWrap(true);
    ShowFlowLossBitBtn = button(lossBox, "ShowFlowLossBitBtn", QStringLiteral("Show losses"));
    UnMarkLossesBitBtn = button(lossBox, "UnMarkLossesBitBtn", QStringLiteral("Un-mark"));
    for (QWidget* w : std::initializer_list<QWidget*>{lossText, ShowFlowLossBitBtn, UnMarkLossesBitBtn})
        lossLayout->addWidget(w);
    right->addWidget(lossBox, 2, 0);

    auto* slowBox = new QGroupBox(QStringLiteral("Show pipes with very slow flow"), this);
    auto* slowLayout = new QGridLayout(slowBox);
    slowLayout->addWidget(label(slowBox, nullptr, QStringLiteral("Calculation time above")), 0, 0);
    CalcTimeEdit = edit(slowBox, "CalcTimeEdit", QString());
    slowLayout->addWidget(CalcTimeEdit, 0, 1);
    slowLayout->addWidget(label(slowBox, nullptr, QStringLiteral("s")), 0, 2);
    IncSlowFMCheckBox = new QCheckBox(QStringLiteral("Include force mains"), slowBox);
    IncSlowFMCheckBox->setObjectName(QStringLiteral("IncSlowFMCheckBox"));
    slowLayout->addWidget(IncSlowFMCheckBox, 1, 0, 1, 3);
    ShowPipesLowFlowBitBtn = button(slowBox, "ShowPipesLowFlowBitBtn", QStringLiteral("Show slow pipes"));
    UnMarkSlowFlowBitBtn = button(slowBox, "UnMarkSlowFlowBitBtn", QStringLiteral("Un-mark"));
    slowLayout->addWidget(ShowPipesLowFlowBitBtn, 2, 0);
    slowLayout->addWidget(UnMarkSlowFlowBitBtn, 2, 1);
    ListBox1 = new QListWidget(slowBox);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    slowLayout->addWidget(ListBox1, 3, 0, 1, 3);
    // The slow-flow box spans grid rows 0–2 of column 1, beside the three highlight boxes in
    // column 0.
    right->addWidget(slowBox, 0, 1, 3, 1);

    auto* stepBox = new QGroupBox(QStringLiteral("Show invert discontinuities"), this);
    auto* stepLayout = new QGridLayout(stepBox);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("Show discontinued step-up in elevations of pipes")),
                          0, 0, 1, 3);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("Step-up more than")), 1, 0);
    StepUpHEdit = edit(stepBox, "StepUpHEdit", QString());
    stepLayout->addWidget(StepUpHEdit, 1, 1);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("m")), 1, 2);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("Show discontinued step-dw in elevations of pipes")),
                          2, 0, 1, 3);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("Step-dw more than")), 3, 0);
    StepDwHEdit = edit(stepBox, "StepDwHEdit", QString());
    stepLayout->addWidget(StepDwHEdit, 3, 1);
    stepLayout->addWidget(label(stepBox, nullptr, QStringLiteral("m")), 3, 2);
    ShowStepUpsBitBtn = button(stepBox, "ShowStepUpsBitBtn", QStringLiteral("Show step-up's"));
    ShowStepDwsBitBtn = button(stepBox, "ShowStepDwsBitBtn", QStringLiteral("Show step-dw's"));
    ClearGraphicsBitBtn = button(stepBox, "ClearGraphicsBitBtn", QStringLiteral("Clear graphics"));
    NoUpDwLabel = label(stepBox, "NoUpDwLabel", QStringLiteral("Number of step-up or step-dw:"));
    stepLayout->addWidget(ShowStepUpsBitBtn, 4, 0);
    stepLayout->addWidget(ShowStepDwsBitBtn, 4, 1);
    stepLayout->addWidget(ClearGraphicsBitBtn, 4, 2);
    stepLayout->addWidget(NoUpDwLabel, 5, 0, 1, 3);
    right->addWidget(stepBox, 3, 0);

    auto* decreaseBox = new QGroupBox(QStringLiteral("Show pipes where diameter decreases downstream"), this);
    auto* decreaseLayout = new QGridLayout(decreaseBox);
    DecreaseBitBtn = button(decreaseBox, "DecreaseBitBtn", QStringLiteral("Show decreses"));
    nIncLabel = label(decreaseBox, "nIncLabel", QString());
    DecreaseEdit = edit(decreaseBox, "DecreaseEdit", QString());
    decreaseLayout->addWidget(DecreaseBitBtn, 0, 0);
    decreaseLayout->addWidget(nIncLabel, 0, 1);
    decreaseLayout->addWidget(label(decreaseBox, nullptr, QStringLiteral("Pipes height decrease by a factor \u2265")), 1,
                              0);
    decreaseLayout->addWidget(DecreaseEdit, 1, 1);
    right->addWidget(decreaseBox, 4, 0);

    auto* badBox = new QGroupBox(this);
    auto* badLayout = new QGridLayout(badBox);
    BitBtn1 = button(badBox, "BitBtn1", QStringLiteral("Mark pipes"));
    SpeedButton4 = button(badBox, "SpeedButton4", QString());
    SpeedButton4->setFixedWidth(24);
    BitBtn2 = button(badBox, "BitBtn2", QStringLiteral("Clear graph"));
    // Columns are label, limit and unit. BitBtn1Click reads only column 1, row by row.
    BadPipesStringGrid = new QTableWidget(5, 3, badBox);
    BadPipesStringGrid->setObjectName(QStringLiteral("BadPipesStringGrid"));
    BadPipesStringGrid->horizontalHeader()->hide();
    BadPipesStringGrid->verticalHeader()->hide();
    BadPipesStringGrid->setColumnWidth(0, 100);
    BadPipesStringGrid->setColumnWidth(1, 50);
    BadPipesStringGrid->setColumnWidth(2, 50);
    // The fixed width is the three column widths plus 6 pixels of frame, so no horizontal scroll
    // bar appears.
    BadPipesStringGrid->setFixedWidth(100 + 50 + 50 + 6);
    Label10 = label(badBox, "Label10", QStringLiteral("# pipes found"));
    badLayout->addWidget(BitBtn1, 0, 0);
    badLayout->addWidget(SpeedButton4, 0, 1);
    badLayout->addWidget(BitBtn2, 0, 2);
    badLayout->addWidget(BadPipesStringGrid, 1, 0, 1, 3);
    badLayout->addWidget(Label10, 2, 0, 1, 3);
    // The bad-pipes box spans rows 3–4 of column 1. The circular-flow box below spans both columns
    // in row 5.
    right->addWidget(badBox, 3, 1, 2, 1);

    auto* circBox = new QGroupBox(QStringLiteral("Find circular flow paths"), this);
    auto* circLayout = new QVBoxLayout(circBox);
    auto* circText = label(circBox, nullptr,
                           QStringLiteral("Sometimes a network has circular flow paths, which make it impossible to "
                                          "calculate flow and processes. If such are in the network you were warned "
                                          "during loading of the network. Click the botton to identify them"));
    circText->setWordWrap(true);
    CircRefBitBtn = button(circBox, "CircRefBitBtn", QStringLiteral("Circular flow paths"));
    UnMarkCircFlowBitBtn = button(circBox, "UnMarkCircFlowBitBtn", QStringLiteral("Un-mark"));
    for (QWidget* w : std::initializer_list<QWidget*>{circText, CircRefBitBtn, UnMarkCircFlowBitBtn})
        circLayout->addWidget(w);
    right->addWidget(circBox, 5, 0, 1, 2);

    // ---- FormCreate ----
    CharStringGrid->setColumnWidth(0, 160);
    setCell(CharStringGrid, 0, 1, QStringLiteral("from"));
    setCell(CharStringGrid, 0, 2, QStringLiteral("to"));
    // Captions fill rows 1 to kCriteriaRows-1. Row 0 already holds "from" and "to" in columns 1
    // and 2.
    for (std::size_t r = 1; r < reports::kCriteriaRows; ++r)
        setCell(CharStringGrid, static_cast<int>(r), 0, QString::fromUtf8(reports::kCriteriaCaptions[r]));
    CharStringGrid->setFixedWidth(CharStringGrid->columnWidth(0) + CharStringGrid->columnWidth(1) +
                                  CharStringGrid->columnWidth(2) + 6);
    PipeTypeCheckListBox->clear();
    // The four kinds are added in a fixed order. tickedKinds reads items 0–3 by index, so this
    // order is the order of SearchOptions::kinds.
    for (const char* kind : {"Gravity pipes", "Force mains", "Chambers", "Treatment"}) {
        auto* item = new QListWidgetItem(QString::fromLatin1(kind), PipeTypeCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    setCell(HighlightStringGrid, 0, 0, QStringLiteral("x-coordinate"));
    setCell(HighlightStringGrid, 0, 1, QStringLiteral("y-coordinate"));
    StepUpHEdit->setText(QStringLiteral("1"));
    StepDwHEdit->setText(QStringLiteral("1"));
    CalcTimeEdit->setText(QStringLiteral("0.1"));
    // The default 0.9 is written with the same decimal separator that DecreaseBitBtnClick parses
    // with.
    DecreaseEdit->setText(toQ(base::formatGeneral(0.9, base::decimalSeparator())));
    // Default limits for slope, velocity, corrosion, sulfide and H2S gas. They are read from
    // column 1 in this row order and passed to badPipes in the same order.
    const char* badRows[5][3] = {{"Slope <", "0", "m/m"},
                                 {"Velocity <", "0.025", "m/s"},
                                 {"Corrosion >", "0", "mm/y"},
                                 {"Sulfide >", "0.5", "mg/L"},
                                 {"H2S-gas >", "0", "ppm"}};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) setCell(BadPipesStringGrid, r, c, QString::fromLatin1(badRows[r][c]));

    using F = TCV_ShowCharacteristicsForm;
    // UnMarkBitBtn shares the x,y clear handler, so un-marking a node also empties the coordinate
    // grid. BitBtn2 shares ClearGraphicsBitBtnClick with the invert-step box.
    const std::pair<QPushButton*, void (F::*)()> handlers[] = {
        {ShowPipesBitBtn, &F::ShowPipesBitBtnClick},
        {SavePipesBitBtn, &F::SavePipesBitBtnClick},
        {ShowMaterialsBitBtn, &F::ShowMaterialsBitBtnClick},
        {ClearBitBtn, &F::ClearBitBtnClick},
        {ClearCharStrGridBitBtn, &F::ClearCharStrGridBitBtnClick},
        {ClearCeckBoxesBitBtn, &F::ClearCeckBoxesBitBtnClick},
        {SpeedButton1, &F::SpeedButton1Click},
        {HighlightNodeBitBtn, &F::HighlightNodeBitBtnClick},
        {UnMarkBitBtn, &F::ClearHighlightXYBitBtnClick},
        {HighlightXYBitBtn, &F::HighlightXYBitBtnClick},
        {ClearHighlightXYBitBtn, &F::ClearHighlightXYBitBtnClick},
        {ShowFlowLossBitBtn, &F::ShowFlowLossBitBtnClick},
        {UnMarkLossesBitBtn, &F::UnMarkLossesBitBtnClick},
        {ShowPipesLowFlowBitBtn, &F::ShowPipesLowFlowBitBtnClick},
        {UnMarkSlowFlowBitBtn, &F::UnMarkSlowFlowBitBtnClick},
        {ShowStepUpsBitBtn, &F::ShowStepUpsBitBtnClick},
        {ShowStepDwsBitBtn, &F::ShowStepDwsBitBtnClick},
        {ClearGraphicsBitBtn, &F::ClearGraphicsBitBtnClick},
        {BitBtn2, &F::ClearGraphicsBitBtnClick},
        {DecreaseBitBtn, &F::DecreaseBitBtnClick},
        {BitBtn1, &F::BitBtn1Click},
        {SpeedButton4, &F::SpeedButton4Click},
        {CircRefBitBtn, &F::CircRefBitBtnClick},
        {UnMarkCircFlowBitBtn, &F::UnMarkCircFlowBitBtnClick},
    };
    for (const auto& [b, handler] : handlers) connect(b, &QPushButton::clicked, this, handler);
}

// Every handler reports its errors through this path to the main form's message sink.
void TCV_ShowCharacteristicsForm::error(const std::string& text) { m_mainForm->messageSink().error(text); }

bool TCV_ShowCharacteristicsForm::pipeAgeFlag() const { return model::ProjectSetupRecord.PipeAgeGiven; }

// Reads the "from" and "to" columns of rows 1 to kCriteriaRows-1 into cells[r][0] and cells[r][1].
// Rows beyond the current row count stay default. Without pipe ages the grid has 11 rows, so rows
// 11 and up stay default.
reports::CriteriaCells TCV_ShowCharacteristicsForm::criteriaCells() const {
    reports::CriteriaCells cells;
    for (std::size_t r = 1; r < reports::kCriteriaRows; ++r)
        for (int c = 0; c < 2; ++c)
            if (static_cast<int>(r) < CharStringGrid->rowCount())
                cells[r][static_cast<std::size_t>(c)] = fromQ(cell(CharStringGrid, static_cast<int>(r), c + 1));
    return cells;
}

// Relies on the four kind items added in the constructor; the list is never cleared after that.
std::array<bool, 4> TCV_ShowCharacteristicsForm::tickedKinds() const {
    std::array<bool, 4> kinds{};
    for (int k = 0; k < 4; ++k)
        kinds[static_cast<std::size_t>(k)] = PipeTypeCheckListBox->item(k)->checkState() == Qt::Checked;
    return kinds;
}

void TCV_ShowCharacteristicsForm::showSelection(std::size_t count, double length) {
    nPipeLabel->setText(toQ(reports::selectedCountText(count)));
    LPipeLabel->setText(toQ(reports::selectedLengthText(length)));
}

// FormShow runs before the base show event, so the material list, grid rows and sizes are rebuilt
// every time the dialog opens, not once at creation.
void TCV_ShowCharacteristicsForm::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// FormClose runs on every close, so all map marks and the criteria entries are gone before the
// dialog can be shown again.
void TCV_ShowCharacteristicsForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_ShowCharacteristicsForm::FormShow() {
    setWindowTitle(QStringLiteral("Show pipes with specific characteristics") +
                   toQ(reports::firstStepTitleSuffix(base::decimalSeparator())));
    // The material list is rebuilt unchecked on each show, so ticks from an earlier visit are
    // lost. Names come in CP1252 and are shown as UTF-8; ShowMaterialsBitBtnClick converts them
    // back.
    PipeMaterialCheckListBox->clear();
    for (const std::string& material : reports::networkMaterials()) {
        auto* item = new QListWidgetItem(toQ(base::cp1252ToUtf8(material)), PipeMaterialCheckListBox);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    const bool ages = pipeAgeFlag();
    // Rows dropped without the flag come back empty with it.
    CharStringGrid->setRowCount(ages ? 14 : 11);
    // The material list gets the same height as the criteria grid, so the two stay level in the
    // left panel.
    CharStringGrid->setFixedHeight(ages ? kGridWithAges : kGridWithoutAges);
    PipeMaterialCheckListBox->setFixedHeight(ages ? kGridWithAges : kGridWithoutAges);
    LeftPanel->setMinimumHeight(ages ? kLeftPanelWithAges : kLeftPanelWithoutAges);
    // Takes the larger of the fixed form height and the layout's size hint, so the content is
    // never cut below what the layout needs.
    resize(width(), std::max(ages ? kFormWithAges : kFormWithoutAges, sizeHint().height()));
    // Only rows 11 and up need their captions again. Rows 1–10 are never dropped and keep the
    // captions set in the constructor.
    for (std::size_t r = 11; r < static_cast<std::size_t>(CharStringGrid->rowCount()); ++r)
        setCell(CharStringGrid, static_cast<int>(r), 0, QString::fromUtf8(reports::kCriteriaCaptions[r]));
}

void TCV_ShowCharacteristicsForm::FormClose() {
    // Turns off the map's Brisko-net display and reactivates both pipe series before the
    // mark-clearing handlers run.
    map::BriskoNetsShown = false;
    m_mainForm->NetForcePipeSeries->setActive(true);
    m_mainForm->NetGravPipeSeries->setActive(true);
    map::BriskoNetOfPipe.clear();
    ClearHighlightXYBitBtnClick();
    // This also clears MarkPipesSeries, which removes the circular-flow marks, since both checks
    // draw into that series.
    UnMarkSlowFlowBitBtnClick();
    UnMarkLossesBitBtnClick();
    ClearGraphicsBitBtnClick();
    ClearCharStrGridBitBtnClick();
    m_mainForm->H2S_Corr_Series->clear();
}

void TCV_ShowCharacteristicsForm::ShowPipesBitBtnClick() {
    // The series is cleared before the criteria are read, so a criteria error leaves the map with
    // no search marks.
    m_mainForm->ModiPipesSeries->clear();
    reports::SearchOptions options;
    try {
        options.criteria = reports::readCriteria(criteriaCells(), reports::CriteriaUse::Search, pipeAgeFlag(),
                                                 base::decimalSeparator());
    } catch (const reports::CriteriaError& e) {
        error(e.what());
        return;
    }
    options.kinds = tickedKinds();
    options.bothMode = AndOrBothRadio->isChecked();
    options.pipeAgeFlag = pipeAgeFlag();
    options.now = m_clock();
    // With pipe ages given and the remaining-life row filled, the materials setup opens first when
    // WallLossToFailureList does not hold. The search still runs afterwards.
    if (options.pipeAgeFlag && options.criteria.rows[reports::kRemainingLifeRow].filled &&
        !model::WallLossToFailureList)
        settings::showSetupOnMaterials();
    try {
        // findPipes throws NoRunResultsError when no run results exist. The message is shown and
        // the selection labels keep their earlier text.
        const reports::PipeSelection found = reports::findPipes(options);
        draw(m_mainForm->ModiPipesSeries,
             reports::selectionMarks(found, options, PressurePalletCheckBox->isChecked(), CharacteristicsColour));
        showSelection(found.pipes.size(), found.length);
    } catch (const reports::NoRunResultsError& e) {
        error(e.what());
    }
}

void TCV_ShowCharacteristicsForm::SavePipesBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = "Save pipes to text file (*.txt)|*.txt";
    request.title = "Save selected pipes to file";
    // Proposes the folder of the network file, converted from CP1252 to UTF-8 before it is treated
    // as a path.
    request.folder =
        std::filesystem::path(base::cp1252ToUtf8(model::ProjectSetupRecord.NetworkFileName.view())).parent_path().string();
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    if (!chosen) return;
    std::string path = *chosen;
    // ".txt" is appended only when the name has no extension at all. For example, "pipes" becomes
    // "pipes.txt", while "pipes.csv" is kept as is.
    if (std::filesystem::path(path).extension().empty()) path += ".txt";
    // Any message from project::ownFileRefusal stops the save before the table is written.
    if (const auto refusal = project::ownFileRefusal(path)) {
        error(*refusal);
        return;
    }
    try {
        // The criteria are read again from the grid here, so a save reflects the grid's current
        // text, not the last shown search.
        reports::savePipeTable(path, criteriaCells(), tickedKinds(), pipeAgeFlag(), m_clock(), base::decimalSeparator());
    } catch (const reports::CriteriaError& e) {
        error(e.what());
    } catch (const reports::NoRunResultsError& e) {
        error(e.what());
    } catch (const base::FileError& e) {
        error(e.what());
    }
}

void TCV_ShowCharacteristicsForm::ShowMaterialsBitBtnClick() {
    m_mainForm->ModiPipesSeries->clear();
    std::vector<std::string> materials;
    // Only ticked materials are collected, converted back to CP1252 to match the network's
    // material strings.
    for (int i = 0; i < PipeMaterialCheckListBox->count(); ++i)
        if (PipeMaterialCheckListBox->item(i)->checkState() == Qt::Checked)
            materials.push_back(base::utf8ToCp1252(fromQ(PipeMaterialCheckListBox->item(i)->text())));
    const reports::PipeSelection found = reports::materialPipes(materials, tickedKinds());
    draw(m_mainForm->ModiPipesSeries, reports::pipeArrows(found.pipes, CharacteristicsColour, true));
    showSelection(found.pipes.size(), found.length);
}

void TCV_ShowCharacteristicsForm::HighlightNodeBitBtnClick() {
    // The node callout replaces any x,y highlight or flow-loss marks, because all three draw into
    // XYcalloutsSeries.
    m_mainForm->XYcalloutsSeries->clear();
    draw(m_mainForm->XYcalloutsSeries, reports::nodeHighlight(fromQ(HighlightNodeEdit->text())));
}

void TCV_ShowCharacteristicsForm::HighlightXYBitBtnClick() {
    reports::Mark point;
    // Reads row 1, because row 0 holds the captions. On a parse failure the existing callouts are
    // left as they were.
    if (!reports::pointHighlight(fromQ(cell(HighlightStringGrid, 1, 0)), fromQ(cell(HighlightStringGrid, 1, 1)),
                                 base::decimalSeparator(), point)) {
        error("The data in the grid must be numerical values");
        return;
    }
    m_mainForm->XYcalloutsSeries->clear();
    draw(m_mainForm->XYcalloutsSeries, {point});
}

void TCV_ShowCharacteristicsForm::ClearHighlightXYBitBtnClick() {
    m_mainForm->XYcalloutsSeries->clear();
    // Empties the entered coordinates but keeps the captions in row 0.
    setCell(HighlightStringGrid, 1, 0, QString());
    setCell(HighlightStringGrid, 1, 1, QString());
}

// Both clear buttons empty ModiPipesSeries. That one series holds the criteria, material,
// invert-step, decrease and bad-pipe marks.
void TCV_ShowCharacteristicsForm::ClearBitBtnClick() { m_mainForm->ModiPipesSeries->clear(); }
void TCV_ShowCharacteristicsForm::ClearGraphicsBitBtnClick() { m_mainForm->ModiPipesSeries->clear(); }

void TCV_ShowCharacteristicsForm::ClearCharStrGridBitBtnClick() {
    // Starts at row 1 so the "from" and "to" headers survive, and touches only columns 1 and 2, so
    // the captions stay.
    for (int r = 1; r < CharStringGrid->rowCount(); ++r) {
        setCell(CharStringGrid, r, 1, QString());
        setCell(CharStringGrid, r, 2, QString());
    }
}

// Unticks materials only; the pipe-kind list keeps its ticks.
void TCV_ShowCharacteristicsForm::ClearCeckBoxesBitBtnClick() {
    for (int i = 0; i < PipeMaterialCheckListBox->count(); ++i)
        PipeMaterialCheckListBox->item(i)->setCheckState(Qt::Unchecked);
}

void TCV_ShowCharacteristicsForm::SpeedButton1Click() {
    // A new colour is used only by the next criteria or material search. Marks already drawn keep
    // their colour.
    if (const auto c = m_chooseColour(toColour(CharacteristicsColour))) CharacteristicsColour = fromColour(*c);
}

void TCV_ShowCharacteristicsForm::SpeedButton4Click() {
    if (const auto c = m_chooseColour(toColour(BadPipesColour))) BadPipesColour = fromColour(*c);
}

void TCV_ShowCharacteristicsForm::ShowFlowLossBitBtnClick() {
    m_mainForm->XYcalloutsSeries->clear();
    try {
        // flowLossMarks throws NoRunResultsError without run results. The callouts were already
        // cleared, so the map is then left empty.
        draw(m_mainForm->XYcalloutsSeries, reports::flowLossMarks(base::decimalSeparator()));
    } catch (const reports::NoRunResultsError& e) {
        error(e.what());
    }
}

void TCV_ShowCharacteristicsForm::UnMarkLossesBitBtnClick() { m_mainForm->XYcalloutsSeries->clear(); }

void TCV_ShowCharacteristicsForm::ShowPipesLowFlowBitBtnClick() {
    // The list and marks are cleared first, so an invalid time or missing results leaves nothing
    // from an earlier slow-flow search.
    m_mainForm->MarkPipesSeries->clear();
    ListBox1->clear();
    const std::string text = fromQ(CalcTimeEdit->text());
    double seconds = 0;
    if (!base::parseNumber(text, base::decimalSeparator(), seconds)) {
        error("'" + text + "' is not a valid floating point value");
        return;
    }
    try {
        // The threshold is in seconds, as the edit's caption reads, and the force-main tick
        // decides whether force mains are included. The returned lines fill ListBox1.
        const reports::SlowPipes slow =
            reports::slowPipes(seconds, IncSlowFMCheckBox->isChecked(), map::MarkPipesColour, base::decimalSeparator());
        draw(m_mainForm->MarkPipesSeries, slow.marks);
        for (const std::string& line : slow.lines) ListBox1->addItem(toQ(line));
    } catch (const reports::NoRunResultsError& e) {
        error(e.what());
    }
}

void TCV_ShowCharacteristicsForm::UnMarkSlowFlowBitBtnClick() {
    m_mainForm->MarkPipesSeries->clear();
    ListBox1->clear();
}

void TCV_ShowCharacteristicsForm::showInvertSteps(bool stepUp) {
    QLineEdit* heightEdit = stepUp ? StepUpHEdit : StepDwHEdit;
    double h = 1;
    // Invalid height text does not stop the check. It falls back to 1 and writes "1" back to the
    // edit; for example, "abc" becomes a 1 m threshold.
    if (!base::parseNumber(fromQ(heightEdit->text()), base::decimalSeparator(), h)) {
        h = 1;
        heightEdit->setText(QStringLiteral("1"));
    }
    m_mainForm->ModiPipesSeries->clear();
    const reports::CheckMarks steps = reports::invertSteps(stepUp, h);
    draw(m_mainForm->ModiPipesSeries, steps.marks);
    // The label names the direction just searched and its count, replacing the combined caption
    // set in the constructor.
    NoUpDwLabel->setText(toQ((stepUp ? "Number of step-up: " : "Number of step-dw: ") + std::to_string(steps.count)));
}

void TCV_ShowCharacteristicsForm::ShowStepUpsBitBtnClick() { showInvertSteps(true); }
void TCV_ShowCharacteristicsForm::ShowStepDwsBitBtnClick() { showInvertSteps(false); }

void TCV_ShowCharacteristicsForm::DecreaseBitBtnClick() {
    // The factor is read and kept valid; every decrease of height is marked.
    double factor = 0;
    // Invalid factor text is replaced in the edit by 0.9, written with the current decimal
    // separator.
    if (!base::parseNumber(fromQ(DecreaseEdit->text()), base::decimalSeparator(), factor))
        DecreaseEdit->setText(toQ(base::formatGeneral(0.9, base::decimalSeparator())));
    m_mainForm->ModiPipesSeries->clear();
    const reports::CheckMarks chokes = reports::heightDecreases();
    draw(m_mainForm->ModiPipesSeries, chokes.marks);
    nIncLabel->setText(toQ("Number of chokes: " + std::to_string(chokes.count)));
}

void TCV_ShowCharacteristicsForm::BitBtn1Click() {
    m_mainForm->ModiPipesSeries->clear();
    std::array<double, 5> limits{};
    for (int r = 0; r < 5; ++r) {
        const std::string text = fromQ(cell(BadPipesStringGrid, r, 1));
        // The first invalid limit stops the check with a message after the series was already
        // cleared. Later rows are not read.
        if (!base::parseNumber(text, base::decimalSeparator(), limits[static_cast<std::size_t>(r)])) {
            error("'" + text + "' is not a valid floating point value");
            return;
        }
    }
    try {
        const reports::CheckMarks bad =
            reports::badPipes({limits[0], limits[1], limits[2], limits[3], limits[4]}, BadPipesColour);
        draw(m_mainForm->ModiPipesSeries, bad.marks);
        Label10->setText(toQ(std::to_string(bad.count) + " pipes found"));
    } catch (const reports::NoRunResultsError& e) {
        error(e.what());
    }
}

void TCV_ShowCharacteristicsForm::CircRefBitBtnClick() {
    // Adds marks without clearing first. They are removed by the circular-flow or slow-flow
    // un-mark, or by a new slow-flow search, all of which clear MarkPipesSeries.
    draw(m_mainForm->MarkPipesSeries, reports::circularFlowCheck().marks);
}

void TCV_ShowCharacteristicsForm::UnMarkCircFlowBitBtnClick() { m_mainForm->MarkPipesSeries->clear(); }

} // namespace corvane::ui
