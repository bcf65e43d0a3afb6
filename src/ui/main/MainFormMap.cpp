// The main window's network map: the map pages with their controls, the
// series of both charts, the map refresh ShowGraphThings, the map-variable
// list, the node highlight and the inflow nodes, and the map's share of the
// project builder (a new or converted network is drawn at once).
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "editing/NetworkEdits.h"
#include "map/MapColouring.h"
#include "map/MapLayers.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "model/ProjectSetupRecord.h"
#include "project/NetworkConversion.h"
#include "project/ProjectFiles.h"
#include "ui/main/MainForm.h"
#include "ui/main/RunWarningsWindow.h"
#include "ui/platform/Chart.h"
#include "ui/platform/PathLabel.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// Splits a packed 0xRRGGBB value into its channels: bits 16–23 are red, 8–15 green, 0–7 blue. For
// example, 0xFF8000 becomes (255, 128, 0).
QColor qColour(map::Rgb c) { return QColor(static_cast<int>(c >> 16 & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff)); }

// Each map control gets an object name as well as its caption. The parent owns it under Qt's
// parent-child ownership.
QCheckBox* makeBox(QWidget* parent, const char* name, const char* caption, bool ticked = false) {
    auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(ticked);
    return box;
}

QLineEdit* makeEdit(QWidget* parent, const char* name, const char* text, int width = 70) {
    auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaximumWidth(width);
    return edit;
}

QLabel* caption(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A caption whose text changes with the data (a time, a pipe name, a value):
// whatever it says, it never widens the page and with it the main window.
QLabel* dataCaption(QWidget* parent, const char* name, const char* text) {
    auto* label = new PathLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Draws pipe p from its upstream end (UpX, UpY) to its downstream end (DwX, DwY). p indexes
// model::PipeLayout directly, so callers pass an index below its size.
void addPipeArrow(ArrowSeries* s, std::size_t p, const QString& label = {}, const QColor& colour = {}) {
    const auto& r = model::PipeLayout[p];
    s->addArrow(r.UpX, r.UpY, r.DwX, r.DwY, label, colour);
}

void fillPipes(ArrowSeries* s, const std::vector<std::uint32_t>& pipes) {
    for (std::uint32_t p : pipes) addPipeArrow(s, p);
}

// The loaders' progress text goes to the main window's ProgressLabel.
class MapLoaderUi : public project::LoaderUi {
public:
    // The label is used on every progress update. It must outlive the loader, and each user here
    // keeps it only for the scope of one load.
    explicit MapLoaderUi(QLabel* progress) : m_progress(progress) {}
    // If a load leaves the busy cursor on, destroying this restores it, so the wait cursor never
    // outlives the scope.
    ~MapLoaderUi() override {
        if (m_busy) QApplication::restoreOverrideCursor();
    }
    void setMainProgressText(const std::string& text) override { m_progress->setText(toQ(text)); }
    void processPendingEvents() override {}
    void setBusyCursor(bool busy) override {
        // m_busy means at most one override cursor is pushed. Repeated calls with the same value
        // neither stack cursors nor pop someone else's.
        if (busy == m_busy) return;
        m_busy = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    void flowVariationLoaded(bool) override {}

private:
    QLabel* m_progress;
    bool m_busy = false;
};

} // namespace

// ---- Pages and series ------------------------------------------------------------------

void TCV_MainForm::buildMapPages() {
    // Page A: the network layers, the map variable and the highlight.
    auto* a = new QGridLayout(PageATabSheet);
    a->setContentsMargins(4, 4, 4, 4);
    a->setVerticalSpacing(1);
    QWidget* pa = PageATabSheet;
    CheckBoxNet1 = makeBox(pa, "CheckBoxNet1", "Gravity pipes", true);
    CheckBoxNet2 = makeBox(pa, "CheckBoxNet2", "Force mains", true);
    CheckBoxNet18 = makeBox(pa, "CheckBoxNet18", "Special structures", true);
    CheckBoxNet4 = makeBox(pa, "CheckBoxNet4", "Nodes");
    CheckBoxNet5 = makeBox(pa, "CheckBoxNet5", "Node names");
    CheckBoxNet8 = makeBox(pa, "CheckBoxNet8", "Pipe names");
    CheckBoxNet6 = makeBox(pa, "CheckBoxNet6", "Flow in pipes");
    CheckBoxNet7 = makeBox(pa, "CheckBoxNet7", "Indicate flow direction");
    CheckBoxNet14 = makeBox(pa, "CheckBoxNet14", "Pipes with backwater");
    CheckBoxNet15 = makeBox(pa, "CheckBoxNet15", "Pipes with negative slope");
    CheckBoxNet16 = makeBox(pa, "CheckBoxNet16", "Pipes which are flowing full");
    CheckBoxNet10 = makeBox(pa, "CheckBoxNet10", "Highlight chosen pipe");
    IncludeFMCheckBox = makeBox(pa, "IncludeFMCheckBox", "Include parametes for force mains");
    // Column 0 takes the eight layer boxes in rows 0–7. Column 1 starts again at row 0 with five
    // boxes, so row ends at 5. The time caption lands in row 5 and the spin box row in row 6.
    int row = 0;
    for (QCheckBox* box : {CheckBoxNet1, CheckBoxNet2, CheckBoxNet18, CheckBoxNet4, CheckBoxNet5, CheckBoxNet8,
                           CheckBoxNet6, CheckBoxNet7})
        a->addWidget(box, row++, 0);
    row = 0;
    for (QCheckBox* box : {CheckBoxNet14, CheckBoxNet15, CheckBoxNet16, CheckBoxNet10, IncludeFMCheckBox})
        a->addWidget(box, row++, 1);
    Label17 = caption(pa, "Label17", "Show parameters at time");
    TimeToShowSpinEdit = new QSpinBox(pa);
    TimeToShowSpinEdit->setObjectName(QStringLiteral("TimeToShowSpinEdit"));
    TimeToShowStepLabel = dataCaption(pa, "TimeToShowStepLabel", "");
    a->addWidget(Label17, row++, 1);
    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(TimeToShowSpinEdit);
    timeRow->addWidget(TimeToShowStepLabel);
    timeRow->addStretch(1);
    a->addLayout(timeRow, row++, 1);

    // The variable list sits in column 2 from row 1 and spans 8 rows. The threshold stack in
    // column 3 spans rows 0–8. Row 8 takes any extra height.
    a->addWidget(caption(pa, "CheckListBox1Label", "Parameters to show on the map"), 0, 2);
    CheckListBox1 = new QListWidget(pa);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    a->addWidget(CheckListBox1, 1, 2, 8, 1);

    PipeValue3Label = dataCaption(pa, "PipeValue3Label", "Show pipes ≥ then 2.50");
    PipeValue3ScrollBar = new QScrollBar(Qt::Horizontal, pa);
    PipeValue3ScrollBar->setObjectName(QStringLiteral("PipeValue3ScrollBar"));
    // The scroll bar gives a position from 0 to 100. rebuildHighlight turns it into a value
    // between the Lowest and Highest fields. The caption's starting text stays until the first
    // highlight rebuild rewrites it.
    PipeValue3ScrollBar->setRange(0, 100);
    PipeValue3ScrollBar->setValue(25);
    MinValueEdit = makeEdit(pa, "MinValueEdit", "0");
    MaxValueEdit = makeEdit(pa, "MaxValueEdit", "10");
    // An empty least flow is read as 0.001 by ShowGraphThings.
    MinFlowPipeShowEdit = makeEdit(pa, "MinFlowPipeShowEdit", "");
    auto* threshold = new QVBoxLayout;
    threshold->setSpacing(1);
    threshold->addWidget(PipeValue3Label);
    threshold->addWidget(PipeValue3ScrollBar);
    auto* range = new QGridLayout;
    range->setVerticalSpacing(1);
    range->addWidget(caption(pa, "MinValueLabel", "Lowest value to show"), 0, 0);
    range->addWidget(MinValueEdit, 0, 1);
    range->addWidget(caption(pa, "MaxValueLabel", "Highest value to show"), 1, 0);
    range->addWidget(MaxValueEdit, 1, 1);
    threshold->addLayout(range);
    QLabel* leastFlow = caption(pa, "MinFlowPipeShowLabel", "View only pipes with flows > # m3/s:");
    leastFlow->setWordWrap(true);
    threshold->addWidget(leastFlow);
    threshold->addWidget(MinFlowPipeShowEdit);
    threshold->addStretch(1);
    a->addLayout(threshold, 0, 3, 9, 1);
    CheckListBox1->setMinimumWidth(150);
    a->setColumnStretch(2, 2);
    a->setColumnStretch(3, 1);
    a->setRowStretch(8, 1);

    // Page B: sediments and the nodes with inflow.
    auto* b = new QGridLayout(PageBTabSheet);
    QWidget* pb = PageBTabSheet;
    CheckBoxNet17 = makeBox(pb, "CheckBoxNet17", "Pipe sediments >");
    PipeSedDepthEdit = makeEdit(pb, "PipeSedDepthEdit", "0");
    PipeSedDepthUnitLabel = caption(pb, "PipeSedDepthUnitLabel", "");
    b->addWidget(CheckBoxNet17, 0, 0);
    b->addWidget(PipeSedDepthEdit, 0, 1);
    b->addWidget(PipeSedDepthUnitLabel, 0, 2);
    InFlowNodesCheckBox = makeBox(pb, "InFlowNodesCheckBox", "Show nodes with inflow");
    InflowNodeNamesCheckBox = makeBox(pb, "InflowNodeNamesCheckBox", "Names");
    InflowNodeInflowCheckBox = makeBox(pb, "InflowNodeInflowCheckBox", "Inflow");
    b->addWidget(InFlowNodesCheckBox, 1, 0);
    b->addWidget(InflowNodeNamesCheckBox, 1, 1);
    b->addWidget(InflowNodeInflowCheckBox, 1, 2);
    b->setColumnStretch(3, 1);
    b->setRowStretch(2, 1);

    // Page C: the sewer air.
    auto* c = new QGridLayout(PageCTabSheet);
    QWidget* pc = PageCTabSheet;
    CheckBoxNet9 = makeBox(pc, "CheckBoxNet9", "Zero air flow (excl. force mains)");
    CheckBoxNet12 = makeBox(pc, "CheckBoxNet12", "Gas in and out at nodes");
    CheckBoxNet13 = makeBox(pc, "CheckBoxNet13", "Gas label [g/day]");
    // ShowGraphThings enables the gas label box only while "Gas in and out at nodes" is ticked.
    CheckBoxNet13->setEnabled(false);
    c->addWidget(CheckBoxNet9, 0, 0);
    c->addWidget(CheckBoxNet12, 1, 0);
    c->addWidget(CheckBoxNet13, 2, 0);
    OffGasRadioGroup = new QGroupBox(QStringLiteral("Gas in and out of nodes to show"), pc);
    OffGasRadioGroup->setObjectName(QStringLiteral("OffGasRadioGroup"));
    auto* offGasLayout = new QVBoxLayout(OffGasRadioGroup);
    offGasLayout->setSpacing(1);
    // The group makes the six radio buttons exclusive and gives them ids 0–5 in order.
    // ShowGraphThings switches the label caption to air units for items 4 and 5.
    m_offGasGroup = new QButtonGroup(this);
    m_offGasGroup->setExclusive(true);
    for (int i = 0; i < 6; ++i) {
        auto* button = new QRadioButton(OffGasRadioGroup);
        button->setObjectName(QStringLiteral("OffGasRadioGroupItem%1").arg(i));
        m_offGasGroup->addButton(button, i);
        offGasLayout->addWidget(button);
    }
    c->addWidget(OffGasRadioGroup, 0, 1, 6, 1);
    ScaleOffGasShowEdit = makeEdit(pc, "ScaleOffGasShowEdit", "1");
    MinOffGasShowEdit = makeEdit(pc, "MinOffGasShowEdit", "1");
    // A lowest of 1 and a highest of 0 are passed as text to map::readOffGasFields, which decides
    // what they mean.
    MaxOffGasShowEdit = makeEdit(pc, "MaxOffGasShowEdit", "0");
    c->addWidget(caption(pc, "ScaleOffGasLabel", "Relative off-gas circle size:"), 0, 2);
    c->addWidget(ScaleOffGasShowEdit, 0, 3);
    c->addWidget(caption(pc, "MinOffGasLabel", "Min flux to show"), 1, 2);
    c->addWidget(MinOffGasShowEdit, 1, 3);
    c->addWidget(caption(pc, "MaxOffGasLabel", "Max flux to show"), 2, 2);
    c->addWidget(MaxOffGasShowEdit, 2, 3);
    Label24 = caption(pc, "Label24", "Timestep to show");
    TimeShowSpinEdit = new QSpinBox(pc);
    TimeShowSpinEdit->setObjectName(QStringLiteral("TimeShowSpinEdit"));
    c->addWidget(Label24, 3, 2);
    c->addWidget(TimeShowSpinEdit, 3, 3);
    // The hour the step shows, under its spin box in the width of the
    // captions and fields above: a column of its own would widen the page,
    // and with it the main window, whenever the project has time steps.
    TimeShowStepLabel = dataCaption(pc, "TimeShowStepLabel", "");
    c->addWidget(TimeShowStepLabel, 4, 2, 1, 2);
    // The button is only created and placed here. Its handler is not connected in this file.
    BriskoBitBtn = new QPushButton(QStringLiteral("Brisko integration"), pc);
    BriskoBitBtn->setObjectName(QStringLiteral("BriskoBitBtn"));
    c->addWidget(BriskoBitBtn, 5, 2, 1, 2);
    c->setColumnStretch(4, 1);
    c->setRowStretch(6, 1);
}

void TCV_MainForm::buildChartSeries() {
    // The pipe chart.
    SedimentBedSeries = Chart1->addLineSeries(QStringLiteral("SedimentBedSeries"));
    // The pipe chart's series are drawn in the order they are added here, so the walls follow the
    // sediment bed and quality line.
    SedimentBedSeries->setColor(QColor(0x80, 0x80, 0x00)); // olive
    AllFlowQualitySeries = Chart1->addLineSeries(QStringLiteral("AllFlowQualitySeries"));
    AllFlowQualitySeries->setColor(QColor(0, 0, 128));
    AllFlowQualitySeries->setPointerShape(PointerShape::Circle);
    AllFlowQualitySeries->setPointerSize(2, 2);
    PipeWallBottomSeries = Chart1->addLineSeries(QStringLiteral("PipeWallBottomSeries"));
    PipeWallTopSeries = Chart1->addLineSeries(QStringLiteral("PipeWallTopSeries"));
    for (LineSeries* wall : {PipeWallBottomSeries, PipeWallTopSeries}) {
        wall->setColor(QColor(128, 128, 128));
        wall->setPenWidth(2);
    }
    PipeProfileCalloutsSeries = Chart1->addPointSeries(QStringLiteral("PipeProfileCalloutsSeries"));
    // The callouts use the top axis, so their positions follow its scale rather than the bottom
    // axis's scale.
    PipeProfileCalloutsSeries->setHorizontalAxis(HorizontalAxis::Top);
    PipeProfileCalloutsSeries->setPointerShape(PointerShape::Cross);
    PipeProfileCalloutsSeries->setColor(Qt::red);
    PipeProfileCalloutsSeries->setLabelsVisible(true);
    NodeLevelsSeries = Chart1->addArrowSeries(QStringLiteral("NodeLevelsSeries"));
    NodeLevelsSeries->setColor(QColor(0x40, 0x80, 0x80));
    NodeLevelsSeries->setPenWidth(2);
    // A head size of 0 draws the arrows as plain segments, which serve here as vertical level
    // marks.
    NodeLevelsSeries->setArrowHeadSize(0, 0);
    NodeQualitySeries = Chart1->addPointSeries(QStringLiteral("NodeQualitySeries"));
    NodeQualitySeries->setColor(Qt::red);
    NodeQualitySeries->setPointerShape(PointerShape::Cross);
    NodesPosSeries = Chart1->addArrowSeries(QStringLiteral("NodesPosSeries"));
    NodesPosSeries->setColor(QColor(0x80, 0x40, 0x00));
    NodesPosSeries->setPenWidth(2);
    NodesPosSeries->setPenStyle(Qt::DashLine);
    NodesPosSeries->setArrowHeadSize(0, 0);
    FlowVelShearSeries = Chart1->addLineSeries(QStringLiteral("FlowVelShearSeries"));

    // The map, in drawing order: pipes, pipe conditions, marks, bubbles, points.
    auto arrows = [this](const char* name, QColor colour, int pen, int head = 0) {
        ArrowSeries* s = Chart2->addArrowSeries(QString::fromLatin1(name));
        s->setColor(colour);
        s->setPenWidth(pen);
        s->setArrowHeadSize(head, head);
        return s;
    };
    auto points = [this](const char* name, QColor colour) {
        PointSeries* s = Chart2->addPointSeries(QString::fromLatin1(name));
        s->setColor(colour);
        return s;
    };
    NetGravPipeSeries = arrows("NetGravPipeSeries", QColor(0x00, 0x80, 0x00), 1);
    NetForcePipeSeries = arrows("NetForcePipeSeries", QColor(0x00, 0x40, 0x80), 1);
    NetChamberSeries = arrows("NetChamberSeries", QColor(0xFF, 0x80, 0x40), 2, 6);
    NetSeries = arrows("NetSeries", QColor(0x80, 0x80, 0x80), 2);
    BackWaterSeries = arrows("BackWaterSeries", QColor(0xFF, 0x80, 0x00), 3);
    NegativeSlopeSeries = arrows("NegativeSlopeSeries", QColor(0x00, 0x80, 0xFF), 3);
    FullFlowPipesSeries = arrows("FullFlowPipesSeries", QColor(0x80, 0x00, 0xFF), 3);
    SedimentDepthSeries = arrows("SedimentDepthSeries", QColor(0x80, 0x00, 0x80), 3);
    ZeroGasFlowSeries = arrows("ZeroGasFlowSeries", QColor(0xFF, 0x00, 0xFF), 2);
    // The highlight starts in map::HighlightColour. rebuildHighlight sets it again on each
    // rebuild, because choosing another map variable changes that colour.
    H2S_Corr_Series = arrows("H2S_Corr_Series", qColour(map::HighlightColour), 3);
    MarkPipesSeries = arrows("MarkPipesSeries", QColor(255, 0, 0), 3);
    ModiPipesSeries = arrows("ModiPipesSeries", QColor(255, 128, 0), 3);
    DoublePipeSeries = arrows("DoublePipeSeries", QColor(255, 0, 127), 3);
    DropHeightSeries = arrows("DropHeightSeries", QColor(0x80, 0x40, 0x00), 3);
    PipeSelectedSeries = arrows("PipeSelectedSeries", QColor(0xFF, 0x00, 0x80), 3);
    OffGasSeries = Chart2->addBubbleSeries(QStringLiteral("OffGasSeries"));
    OffGasSeries->setColor(QColor(0xFF, 0x80, 0xC0));
    // The bubbles are semi-transparent, so pipes and nodes beneath them stay visible.
    OffGasSeries->setTransparency(62);
    OffGasSeries->setLabelFrame(false);
    OffGasRadiusSeries = Chart2->addBubbleSeries(QStringLiteral("OffGasRadiusSeries"));
    OffGasRadiusSeries->setTransparency(70);
    NodeSeries = points("NodeSeries", Qt::white);
    NodeSeries->setPointerShape(PointerShape::Circle);
    NodeSeries->setPointerSize(3, 3);
    NodeSeries->setPointerBorderColor(QColor(96, 96, 96));
    PipeNameSeries = points("PipeNameSeries", Qt::black);
    PipeNameSeries->setPointerVisible(false);
    PipeFlowSeries = points("PipeFlowSeries", Qt::black);
    PipeFlowSeries->setPointerVisible(false);
    InflowNodeSeries = points("InflowNodeSeries", QColor(0x00, 0x80, 0xC0));
    InflowNodeSeries->setPointerShape(PointerShape::Diamond);
    InflowNodeSeries->setPointerSize(3, 3);
    InflowNodeSeries->setPointerBorderColor(Qt::red);
    EndNodeSeries = points("EndNodeSeries", QColor(0x00, 0x00, 0x80));
    DropHeightTextSeries = points("DropHeightTextSeries", Qt::black);
    DropHeightTextSeries->setPointerVisible(false);
    DosingLocationsSeries = points("DosingLocationsSeries", Qt::black);
    GasEqCalloutSeries = points("GasEqCalloutSeries", QColor(192, 192, 192));
    HydJumpSeries = points("HydJumpSeries", QColor(0, 255, 255));
    ModPipesSeries = points("ModPipesSeries", QColor(255, 0, 0));
    XYcalloutsSeries = points("XYcalloutsSeries", QColor(192, 192, 192));
    XYcalloutsSeries->setLabelsVisible(true);
    BorderLineC2Series = points("BorderLineC2Series", Qt::black);
    BorderLineC2Series->setPointerShape(PointerShape::Cross);
    BorderLineC2Series->setPointerSize(1, 1);
}

// Each control passes itself as Sender to ShowGraphThings. isTrigger then uses it to decide which
// layers are rebuilt, and other layers stay as they are. The variable list goes through
// CheckListBox1Click, which refreshes afterwards. The three inflow boxes bypass ShowGraphThings
// and rebuild only the inflow layer.
void TCV_MainForm::connectMapControls() {
    auto refreshOn = [this](QCheckBox* box) {
        connect(box, &QCheckBox::toggled, this, [this, box] { ShowGraphThings(box); });
    };
    for (QCheckBox* box : {CheckBoxNet1, CheckBoxNet2, CheckBoxNet4, CheckBoxNet5, CheckBoxNet6, CheckBoxNet7,
                           CheckBoxNet8, CheckBoxNet9, CheckBoxNet10, CheckBoxNet12, CheckBoxNet13, CheckBoxNet14,
                           CheckBoxNet15, CheckBoxNet16, CheckBoxNet17, CheckBoxNet18})
        refreshOn(box);
    // idClicked fires only on a user click. A button checked from code does not refresh the map.
    connect(m_offGasGroup, &QButtonGroup::idClicked, this, [this] { ShowGraphThings(OffGasRadioGroup); });
    for (QLineEdit* edit : {MinFlowPipeShowEdit, MaxValueEdit, MinValueEdit})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { ShowGraphThings(edit); });
    connect(PipeValue3ScrollBar, &QScrollBar::valueChanged, this, [this] { ShowGraphThings(PipeValue3ScrollBar); });
    connect(TimeShowSpinEdit, &QSpinBox::valueChanged, this, [this] { ShowGraphThings(TimeShowSpinEdit); });
    connect(TimeToShowSpinEdit, &QSpinBox::valueChanged, this, &TCV_MainForm::TimeToShowSpinEditChange);
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { CheckListBox1Click(CheckListBox1); });
    connect(IncludeFMCheckBox, &QCheckBox::toggled, this, &TCV_MainForm::IncludeFMCheckBoxClick);
    connect(HighlightNodeBitBtn, &QPushButton::clicked, this, &TCV_MainForm::HighlightNodeBitBtnClick);
    for (QCheckBox* box : {InFlowNodesCheckBox, InflowNodeNamesCheckBox, InflowNodeInflowCheckBox})
        connect(box, &QCheckBox::toggled, this, &TCV_MainForm::InFlowNodesCheckBoxClick);
}

// ---- Triggers ----------------------------------------------------------------------------

void TCV_MainForm::addMapTrigger(MapTrigger layer, const QObject* sender) {
    // A null sender is never added, so ShowGraphThings(nullptr) matches no added trigger either.
    if (sender) m_mapTriggers[static_cast<int>(layer)].insert(sender);
}

// A sender matches a layer in three ways: it is RunBitBtn, it is in the layer's fixed list below,
// or it was added with addMapTrigger. For example, PipeListBox rebuilds the chosen pipe and the
// condition layers but not the highlight.
bool TCV_MainForm::isTrigger(MapTrigger layer, const QObject* sender) const {
    if (!sender) return false;
    if (sender == RunBitBtn) return true; // the button "Run once" rebuilds every result layer
    switch (layer) {
    case MapTrigger::ArrowHeads:
        if (sender == CheckBoxNet7) return true;
        break;
    case MapTrigger::ChosenPipe:
        for (const QObject* o : std::initializer_list<const QObject*>{CheckBoxNet10, PipeListBox, NetGravPipeSeries,
                                                                      NetForcePipeSeries, NetChamberSeries,
                                                                      DosePipeListBox})
            if (sender == o) return true;
        break;
    case MapTrigger::ConditionLayers:
        if (sender == PipeListBox) return true;
        break;
    case MapTrigger::Highlight:
        for (const QObject* o : std::initializer_list<const QObject*>{PipeValue3ScrollBar, CheckListBox1, MinValueEdit,
                                                                      MaxValueEdit, MinFlowPipeShowEdit,
                                                                      TimeToShowSpinEdit, IncludeFMCheckBox})
            if (sender == o) return true;
        break;
    }
    return m_mapTriggers[static_cast<int>(layer)].count(sender) > 0;
}

// ---- The refresh -------------------------------------------------------------------------

void TCV_MainForm::fillPipeLayers() {
    // A pipe layer is filled only while it is empty, its box is ticked and NetCheckBox is not
    // ticked. Once filled, it keeps its arrows until something clears it, and unticking only hides
    // it through setActive.
    const bool individualNets = NetCheckBox->isChecked();
    auto pipeLayer = [&](ArrowSeries* s, QCheckBox* box, char kind) {
        if (s->isEmpty() && box->isChecked() && !individualNets) {
            // Chambers of a treatment get kTreatmentColour. Other chambers get a default QColor,
            // which leaves the series colour to the chart. Every arrow is labelled with its pipe
            // index.
            if (kind == 'C') {
                for (const map::ChamberArrow& a : map::chamberArrows())
                    addPipeArrow(s, a.pipe, QString::number(a.pipe),
                                 a.treatment ? qColour(map::kTreatmentColour) : QColor());
            } else {
                for (std::uint32_t p : map::pipesOfKind(kind)) addPipeArrow(s, p, QString::number(p));
            }
        }
        s->setActive(box->isChecked());
    };
    pipeLayer(NetGravPipeSeries, CheckBoxNet1, 'G');
    pipeLayer(NetForcePipeSeries, CheckBoxNet2, 'P');
    pipeLayer(NetChamberSeries, CheckBoxNet18, 'C');
}

// fillPipeLayers skips layers that are not empty, so after an edit the layers must be cleared
// first to show the new pipes.
void TCV_MainForm::RedrawPipeLayers() {
    for (ArrowSeries* s : {NetGravPipeSeries, NetForcePipeSeries, NetChamberSeries}) s->clear();
    // The labels stand at the pipes' middles and name pipes by index: a
    // deleted, added or moved pipe takes its labels with it.
    PipeNameSeries->clear();
    PipeFlowSeries->clear();
    fillPipeLayers();
    fillPipeLabels();
}

// The caption of each time spin box is rebuilt from the current project setup. It is hidden
// whenever its spin box is hidden, so a project without time steps shows no stray caption.
void TCV_MainForm::refreshTimeStepLabels() {
    const auto& r = model::ProjectSetupRecord;
    const int iniHours = model::ParSetRecord.IniHours;
    for (const auto& [spin, label] : {std::pair{TimeToShowSpinEdit, TimeToShowStepLabel},
                                      std::pair{TimeShowSpinEdit, TimeShowStepLabel}}) {
        label->setText(toQ(
            map::mapTimeStepCaption(spin->value(), iniHours, r.FlowVariation, r.nSteps, r.FirstTimeHours, r.TimeStepHours)));
        label->setVisible(!spin->isHidden());
    }
}

void TCV_MainForm::fillPipeLabels() {
    using model::ParSetRecord;
    using model::ProjectSetupRecord;
    // No layout or no mapped pipe means there is nothing to place labels on.
    if (model::PipeLayout.empty() || map::mapPipeCount() == 0) return;
    const auto& par = ParSetRecord;
    // Name labels are filled once while empty. Unticking the box only hides them, and
    // RedrawPipeLayers clears them.
    if (PipeNameSeries->isEmpty() && CheckBoxNet8->isChecked())
        for (const map::PipeLabel& l : map::pipeNameLabels()) PipeNameSeries->addPoint(l.x, l.y, toQ(l.text));
    PipeNameSeries->setPointerVisible(false);
    PipeNameSeries->setLabelsVisible(CheckBoxNet8->isChecked());
    // The flow labels show the step of "Show parameters at time", as the
    // colouring does; a label layer of another step is filled anew.
    const std::int32_t flowStep = map::mapTimeStep(TimeToShowSpinEdit->value(), par.IniHours,
                                                   ProjectSetupRecord.FlowVariation, ProjectSetupRecord.nSteps);
    // m_flowLabelStep is the step the flow labels were made for. For example, if the spin moves
    // from step 3 to step 4, the layer is cleared, refilled for step 4, and 4 is stored. With the
    // box unticked the layer is not refilled, and the next tick fills it for the step in force
    // then.
    if (flowStep != m_flowLabelStep) PipeFlowSeries->clear();
    if (PipeFlowSeries->isEmpty() && CheckBoxNet6->isChecked()) {
        for (const map::PipeLabel& l :
             map::pipeFlowLabels(par.PipeFlowSeriesMarksDecimals, base::decimalSeparator(), flowStep))
            PipeFlowSeries->addPoint(l.x, l.y, toQ(l.text));
        m_flowLabelStep = flowStep;
    }
    PipeFlowSeries->setPointerVisible(false);
    PipeFlowSeries->setLabelsVisible(CheckBoxNet6->isChecked());
}

// Sender names the control that caused the refresh, and a null Sender matches no trigger. Some
// layers are refilled only while empty or on every call, and others only when Sender is one of
// their triggers. The order matters: command and caption updates come before the early return, and
// the fit runs last.
void TCV_MainForm::ShowGraphThings(const QObject* Sender) {
    using model::ParSetRecord;
    using model::ProjectSetupRecord;
    // An edit of the network that cut the flow path left none to write.
    enableFlowPathCommands();
    // Every edit of the network ends in this refresh.
    enableExportOfEdits();
    refreshTimeStepLabels();
    // A conversion that replaced the network asks for a new fit.
    if (project::MapRescaleNeeded) {
        map::MapFitPending = true;
        project::MapRescaleNeeded = false;
    }
    const std::size_t pipes = map::mapPipeCount();
    // Without a network, the commands and time captions above are updated but no layer is touched.
    if (model::PipeLayout.empty() || pipes == 0) return;
    const char sep = base::decimalSeparator();
    const auto& par = ParSetRecord;

    // "Timestep to show" sets the global step. rebuildOffGas reads it, and rebuildHighlight swaps
    // it only for the length of its own call.
    map::MapTimeStep = map::mapTimeStep(TimeShowSpinEdit->value(), par.IniHours, ProjectSetupRecord.FlowVariation,
                                        ProjectSetupRecord.nSteps);

    // Fonts.
    NodeSeries->setLabelFontSize(par.NodeSeriesMarksFontSize);
    PipeNameSeries->setLabelFontSize(par.PipeNameSeriesMarksFontSize);
    for (ChartAxis* axis : {&Chart1->leftAxis(), &Chart1->bottomAxis()}) {
        axis->setLabelFontSize(par.AxisLableFontSize);
        axis->setTitleFontSize(par.AxisTitleFontSize);
    }

    fillPipeLayers();

    // Nodes and labels.
    if (NodeSeries->isEmpty() && (CheckBoxNet4->isChecked() || CheckBoxNet5->isChecked())) {
        const std::size_t nodes = map::mapNodeCount();
        for (std::size_t i = 0; i < nodes; ++i) {
            const auto& n = model::NodeFixed[i];
            NodeSeries->addPoint(n.X, n.Y, toQ(n.Name.utf8()));
        }
    }
    NodeSeries->setPointerVisible(CheckBoxNet4->isChecked());
    NodeSeries->setLabelsVisible(CheckBoxNet5->isChecked());
    fillPipeLabels();

    // Flow direction.
    if (isTrigger(MapTrigger::ArrowHeads, Sender)) {
        // Only the flow-direction box or RunBitBtn changes the heads: 5 shows direction, and 0
        // gives plain lines.
        const int head = CheckBoxNet7->isChecked() ? 5 : 0;
        NetGravPipeSeries->setArrowHeadSize(head, head);
        NetForcePipeSeries->setArrowHeadSize(head, head);
    }

    // The chosen pipe.
    if (!CheckBoxNet10->isChecked()) {
        PipeSelectedSeries->clear();
    } else if (isTrigger(MapTrigger::ChosenPipe, Sender)) {
        PipeSelectedSeries->clear();
        if (map::ViewedPipe >= 0 && static_cast<std::size_t>(map::ViewedPipe) < pipes)
            addPipeArrow(PipeSelectedSeries, static_cast<std::size_t>(map::ViewedPipe));
    }

    // Condition layers.
    auto conditionLayer = [&](QCheckBox* box, ArrowSeries* layer, auto pipesOf) {
        if (!box->isChecked()) {
            layer->clear();
        } else if (Sender == box || isTrigger(MapTrigger::ConditionLayers, Sender)) {
            layer->clear();
            fillPipes(layer, pipesOf());
        }
    };
    conditionLayer(CheckBoxNet14, BackWaterSeries, [] { return map::backwaterPipes(); });
    conditionLayer(CheckBoxNet15, NegativeSlopeSeries, [] { return map::negativeSlopePipes(); });
    conditionLayer(CheckBoxNet16, FullFlowPipesSeries, [] { return map::fullFlowPipes(); });
    conditionLayer(CheckBoxNet17, SedimentDepthSeries, [&] {
        const std::string text = fromQ(PipeSedDepthEdit->text());
        const auto depth = map::readFieldNumber(text, sep);
        if (!depth) {
            // A depth that cannot be read leaves the layer empty and the rest
            // of the refresh (and whoever called it) goes on.
            m_sink->error("'" + text + "' is not a valid floating point value");
            return std::vector<std::uint32_t>{};
        }
        // The typed depth is multiplied by par.UnitsPipedim before map::sedimentPipes compares it.
        return map::sedimentPipes(*depth * par.UnitsPipedim);
    });

    // The least flow of the highlight.
    const double leastFlow = map::readFieldNumber(fromQ(MinFlowPipeShowEdit->text()), sep).value_or(0.001);

    // Zero air flow, on every refresh.
    ZeroGasFlowSeries->clear();
    if (CheckBoxNet9->isChecked()) fillPipes(ZeroGasFlowSeries, map::zeroAirFlowPipes());

    if (isTrigger(MapTrigger::Highlight, Sender)) rebuildHighlight(leastFlow);

    const int gas = offGasItemIndex();
    // Items 4 and 5 show air in m3/day. Every other item shows gas in g/day.
    CheckBoxNet13->setText(gas == 4 || gas == 5 ? QStringLiteral("Air label [m3/day]")
                                                : QStringLiteral("Air label [g/day]"));
    // While the box is ticked, the bubbles are rebuilt on every refresh. Unticking keeps the old
    // bubbles and only hides them through setActive.
    if (CheckBoxNet12->isChecked()) rebuildOffGas();
    OffGasSeries->setActive(CheckBoxNet12->isChecked());
    CheckBoxNet13->setEnabled(CheckBoxNet12->isChecked());
    OffGasSeries->setLabelsVisible(CheckBoxNet13->isChecked());

    // The fit comes last, so the axes' data ranges include every layer filled above.
    fitMapToChart();
}

// The threshold and its caption are worked out before the early return. With no map variable (item
// 0) the caption still follows the scroll bar, but the layer stays empty. The fallbacks 0 and 10
// match the fields' starting texts.
void TCV_MainForm::rebuildHighlight(double leastFlow) {
    const char sep = base::decimalSeparator();
    H2S_Corr_Series->clear();
    H2S_Corr_Series->setActive(true);
    H2S_Corr_Series->setColor(qColour(map::HighlightColour));
    const double lo = map::readFieldNumber(fromQ(MinValueEdit->text()), sep).value_or(0);
    const double hi = map::readFieldNumber(fromQ(MaxValueEdit->text()), sep).value_or(10);
    const double t = map::thresholdValue(lo, hi, PipeValue3ScrollBar->value(), PipeValue3ScrollBar->maximum());
    const bool below = map::HighlightBelow == 1;
    PipeValue3Label->setText(toQ(map::thresholdLabel(t, map::thresholdDecimals(hi), below, sep)));
    const int item = map::MapVariable;
    if (item == 0) return;
    // In a flow variation the colouring shows the step of its own page's time
    // control ("Show parameters at time"), which is also what rebuilds it; the
    // rest of the map keeps the step of "Timestep to show".
    const auto& r = model::ProjectSetupRecord;
    // The global step is saved and put back after highlightPipes. Without that, rebuildOffGas,
    // which runs later in the same refresh, would use the highlight's step instead of "Timestep to
    // show".
    const std::int32_t mapStep = map::MapTimeStep;
    map::MapTimeStep =
        map::mapTimeStep(TimeToShowSpinEdit->value(), model::ParSetRecord.IniHours, r.FlowVariation, r.nSteps);
    fillPipes(H2S_Corr_Series,
              map::highlightPipes(item, map::thresholdInValueUnit(item, t), below, IncludeFMCheckBox->isChecked(),
                                  leastFlow));
    map::MapTimeStep = mapStep;
}

void TCV_MainForm::rebuildOffGas() {
    const auto& par = model::ParSetRecord;
    const char sep = base::decimalSeparator();
    OffGasSeries->clear();
    OffGasSeries->setLabelsVisible(false);
    OffGasSeries->setLabelFontSize(par.OutGasSeriesMarksFontSize);
    const std::string scaleText = fromQ(ScaleOffGasShowEdit->text());
    const map::OffGasFields fields = map::readOffGasFields(scaleText, fromQ(MinOffGasShowEdit->text()),
                                                           fromQ(MaxOffGasShowEdit->text()), sep);
    // A scale that is accepted forgets the last refused text. Typing the same bad value again
    // after a good one therefore warns again.
    if (!fields.scaleRefused) {
        m_refusedScaleText.clear();
    } else if (scaleText != m_refusedScaleText) {
        // Told once per typed value, not at every refresh.
        m_refusedScaleText = scaleText;
        m_sink->warn("The relative off-gas circle size must be above 0; the circles are drawn at size 1.");
    }
    const int item = offGasItemIndex();
    // A negative item means no bubbles are drawn, and the layer stays empty after the clear above.
    if (item < 0) return;
    OffGasSeries->setColor(qColour(map::offGasColour(item)));
    // The decimals from the settings are kept between 0 and 15. For example, 20 becomes 15 and -1
    // becomes 0, before each amount is formatted 12 wide.
    const int decimals = std::clamp(par.OutGasSeriesMarksDecimals, 0, 15);
    for (const map::OffGasBubble& b : map::offGasBubbles(item, map::MapTimeStep, fields, model::T,
                                                         par.TracerMolarWeight))
        OffGasSeries->addBubble(b.x, b.y, b.radius, toQ(base::formatF(b.amount, 12, decimals, sep)));
}

// This runs only while a fit is pending. map::fitToAspect gets both axes' data ranges, the last
// axis range and the chart's pixel size. The result sets the map extent and adds the corner
// crosses to BorderLineC2Series.
void TCV_MainForm::fitMapToChart() {
    if (!map::MapFitPending) return;
    const auto fit = map::fitToAspect(Chart2->bottomAxis().dataMinimum(), Chart2->bottomAxis().dataMaximum(),
                                      Chart2->leftAxis().dataMinimum(), Chart2->leftAxis().dataMaximum(),
                                      map::MapLastAxisRange, Chart2->width(), Chart2->height());
    // A chart that has no area yet (never shown) is fitted by a later refresh.
    if (!fit) return;
    map::MapExtent = fit->extent;
    for (const auto& corner : fit->corners) BorderLineC2Series->addPoint(corner[0], corner[1]);
    // Pending is cleared only after a fit succeeds, so one request is never applied twice.
    map::MapFitPending = false;
    map::MapLastAxisRange = fit->lastAxisRange;
}

// ---- The map's handlers -----------------------------------------------------------------

void TCV_MainForm::CheckListBox1Click(const QObject*) {
    // The flag, together with the signal blocker below, stops the tick rewrite from re-entering
    // this handler.
    if (m_choosingMapVariable) return;
    std::vector<bool> ticked(static_cast<std::size_t>(CheckListBox1->count()));
    for (int i = 0; i < CheckListBox1->count(); ++i)
        ticked[static_cast<std::size_t>(i)] = CheckListBox1->item(i)->checkState() == Qt::Checked;
    // map::chooseMapVariable gets the state of every tick and the current variable, and returns
    // the one variable to keep.
    map::MapVariable = static_cast<std::uint8_t>(map::chooseMapVariable(ticked, map::MapVariable));
    {
        // The list shows exactly one tick.
        m_choosingMapVariable = true;
        const QSignalBlocker block(CheckListBox1);
        for (int i = 0; i < CheckListBox1->count(); ++i)
            CheckListBox1->item(i)->setCheckState(i == map::MapVariable ? Qt::Checked : Qt::Unchecked);
        m_choosingMapVariable = false;
    }
    // The signals were blocked, so the list is repainted explicitly to show the new ticks.
    CheckListBox1->viewport()->update();
    const char sep = base::decimalSeparator();
    const map::MapVariableRange range =
        map::mapVariableRange(map::MapVariable, model::ParSetRecord, map::totalInflowLps());
    const QString low = toQ(map::rangeText(range.lowest, range.lowestDecimals, sep));
    // Setting a field triggers textChanged and with it a refresh, so each field is written only
    // when its text differs. With no highest in the range, the field keeps what the user typed.
    if (MinValueEdit->text() != low) MinValueEdit->setText(low);
    if (range.highest) {
        const QString high = toQ(map::rangeText(*range.highest, range.highestDecimals, sep));
        if (MaxValueEdit->text() != high) MaxValueEdit->setText(high);
    }
    // The colour is set after the fields, and the refresh below, sent by CheckListBox1, rebuilds
    // the highlight in it even when neither field changed.
    map::HighlightColour = map::mapVariableColour(map::MapVariable);
    ShowGraphThings(CheckListBox1);
}

void TCV_MainForm::IncludeFMCheckBoxClick() { ShowGraphThings(IncludeFMCheckBox); }

void TCV_MainForm::TimeToShowSpinEditChange() { ShowGraphThings(TimeToShowSpinEdit); }

void TCV_MainForm::HighlightNodeBitBtnClick() {
    // Every node whose name matches gets a callout labelled with the typed text in lower case. A
    // name that matches no node leaves the callouts empty.
    XYcalloutsSeries->clear();
    const QString typed = HighlightNodeEdit->text().toLower();
    for (std::uint32_t i : map::nodesNamed(fromQ(HighlightNodeEdit->text()))) {
        const auto& n = model::NodeFixed[i];
        XYcalloutsSeries->addPoint(n.X, n.Y, typed, QColor(0xFF, 0x14, 0x93));
    }
}

void TCV_MainForm::InFlowNodesCheckBoxClick() {
    const auto& r = model::ProjectSetupRecord;
    // The inflow layer uses the step of "Show parameters at time". The global keeps that step
    // until the next ShowGraphThings sets it from "Timestep to show".
    map::MapTimeStep =
        map::mapTimeStep(TimeToShowSpinEdit->value(), model::ParSetRecord.IniHours, r.FlowVariation, r.nSteps);
    const auto mode =
        map::inflowLabelMode(InflowNodeNamesCheckBox->isChecked(), InflowNodeInflowCheckBox->isChecked());
    InflowNodeSeries->clear();
    if (InFlowNodesCheckBox->isChecked())
        for (const map::InflowNode& n : map::inflowNodes(map::MapTimeStep, mode, base::decimalSeparator()))
            InflowNodeSeries->addPoint(n.x, n.y, toQ(n.label));
    InflowNodeSeries->setPointerVisible(InFlowNodesCheckBox->isChecked());
    // Labels show whenever names or inflow are ticked, even while the nodes layer itself is
    // unticked and empty.
    InflowNodeSeries->setLabelsVisible(mode != map::InflowLabelMode::None);
}

// ---- Resets and the project builder ------------------------------------------------------

void TCV_MainForm::resetChartSeries() {
    // The listed series are emptied. Series left out of the list, such as ZeroGasFlowSeries and
    // ModiPipesSeries, keep their points. Marking a fit as pending makes the next refresh fit the
    // map again.
    for (ChartSeries* s : std::initializer_list<ChartSeries*>{
             GasEqCalloutSeries, AllFlowQualitySeries, BackWaterSeries, BorderLineC2Series, DosingLocationsSeries,
             DoublePipeSeries, DropHeightTextSeries, DropHeightSeries, EndNodeSeries, FlowVelShearSeries,
             FullFlowPipesSeries, InflowNodeSeries, OffGasSeries, H2S_Corr_Series, MarkPipesSeries, ModPipesSeries,
             NegativeSlopeSeries, NetForcePipeSeries, NetGravPipeSeries, NetChamberSeries, NetSeries, NodeSeries,
             XYcalloutsSeries, OffGasRadiusSeries, PipeFlowSeries, PipeNameSeries, PipeProfileCalloutsSeries,
             PipeSelectedSeries, PipeWallBottomSeries, PipeWallTopSeries, SedimentDepthSeries, HydJumpSeries})
        s->clear();
    map::MapFitPending = true;
}

void TCV_MainForm::Resetallgraphs1Click() {
    AllFlowQualitySeries->clear();
    PipeWallBottomSeries->clear();
    PipeWallTopSeries->clear();
    // The refresh is sent by Resetallgraphs1, which matches no fixed trigger. Only layers refilled
    // while empty or on every call come back, unless it was added through addMapTrigger.
    ZeroGraphs();
    ShowGraphThings(Resetallgraphs1);
}

// Every layer of both charts goes: they showed another network.
void TCV_MainForm::clearMapLayers() {
    // Zoom is reset as well, so the next fit starts from the full data of the new network.
    for (Chart* chart : {Chart1, Chart2}) {
        for (ChartSeries* s : chart->allSeries()) s->clear();
        chart->resetZoom();
    }
    map::MapFitPending = true;
}

void TCV_MainForm::emptyProjectViews() {
    emptyPipeList();
    DataListBox->clear();
    map::forgetProjectPicks();
    editing::resetEditState(); // the tools' lists name pipes of the network left behind
    // Pipe 0 is the chosen pipe again, since the old index may name no pipe of the next network.
    map::ViewedPipe = 0;
    DosePipeLabel->clear();
    PipeNameLabel->setText(QStringLiteral("Pipe name: "));
    UpStrNodeLabel->setText(QStringLiteral("UpStr node: "));
    DwStrNodeLabel->setText(QStringLiteral("DwStr node: "));
    NodePosSelectedLabel->setVisible(false);
    xyPositionLabel->clear();
    xyPositionLabel->setVisible(false);
    ProgressLabel->clear();
    TimePassedLabel->setText(QStringLiteral("Time passed: "));
    Chart1->setTitle(QString());
    DosePipeListBox->clear();
    DosedPipeIndexes.clear();
    // The result commands go off because no shown view holds results any longer.
    disableResultCommands();
    // The warnings of a run of the network these views showed.
    if (m_runWarnings) m_runWarnings->showWarnings({});
}

void TCV_MainForm::showOpenedProject() {
    // Views, results and map layers are emptied before loading, so nothing from the old project
    // stays on screen if the load fails.
    emptyProjectViews();
    // The results in memory are those of the project left behind (the new
    // project's flows are loaded again before its first run).
    project::emptyResultArrays();
    clearMapLayers();
    forgetFlowPath();
    const auto& r = model::ProjectSetupRecord;
    const std::string net = r.NetworkRecordFile.utf8();
    bool loaded = false;
    // The network is loaded only when the setup counts pipes and names a network file that exists.
    // The loader's wait cursor ends with this block.
    if (r.nPipes > 0 && !net.empty() && base::fileExists(net)) {
        MapLoaderUi ui(ProgressLabel);
        loaded = project::Loadconvertednetwork(*m_sink, ui);
        const std::string nodes = r.NodeFixedRecordFile.utf8();
        // Thanks to short-circuiting, the node file is read only when it is named and exists. A
        // node file that is missing or fails leaves the pipes loaded but no nodes.
        if (loaded && (nodes.empty() || !base::fileExists(nodes) || !project::LoadNodeFixedFile(*m_sink, ui)))
            model::NodeFixed.clear();
    }
    if (!loaded) {
        // The network in memory belongs to the project left behind.
        project::emptyNetworkArrays();
        model::NodeFixed.clear();
        model::NodeVaried.clear();
        // DoseBitBtnClick checks this flag, so the dose window stays shut for a project without a
        // network.
        model::NetworkLoaded = false;
    }
    // The results in memory are of the project left behind.
    refreshOutputCommand();
    // A null sender rebuilds no triggered layer. The pipe layers are refilled because
    // clearMapLayers left them empty, and the map is fitted because clearMapLayers set a fit as
    // pending.
    ShowGraphThings(nullptr);
}

// This wraps the editing load with a MapLoaderUi, so its progress shows on ProgressLabel and any
// wait cursor it sets ends on return. It returns the editing load's result.
bool TCV_MainForm::loadInputsBeforeEdit() {
    MapLoaderUi ui(ProgressLabel);
    return editing::loadInputsBeforeEdit(*m_sink, ui);
}

// Unlike showOpenedProject, this keeps the network in memory, which is the converted one, and does
// not empty the result arrays.
void TCV_MainForm::showConvertedNetwork() {
    // The new network replaces the pipes every view showed.
    emptyProjectViews();
    clearMapLayers();
    forgetFlowPath(); // its pipes were those of the network replaced
    refreshOutputCommand();
    // The cleared pipe layers are filled again from the new network. The fit that clearMapLayers
    // requested runs at the end of this refresh.
    ShowGraphThings(nullptr);
}

} // namespace corvane::ui
