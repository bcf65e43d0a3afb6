// The marker layers of the map (pages B and Debug), the small colour and
// threshold buttons of page A, and the sewer-air display of page C: each
// handler reads its controls, asks src/map for the layer's items and draws them.
#include <algorithm>
#include <functional>

#include <QCheckBox>
#include <QEvent>
#include <QColorDialog>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "map/MapLayers.h"
#include "map/MarkerLayers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "base/Cp1252.h"
#include "project/ProjectFiles.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// Unpacks a packed 24-bit colour with red in bits 16–23, green in bits 8–15 and blue in bits 0–7;
// any higher bits are masked off. For example, 0xFF8000 gives QColor(255, 128, 0).
QColor qColourOf(map::Rgb c) {
    return QColor(static_cast<int>(c >> 16 & 0xff), static_cast<int>(c >> 8 & 0xff), static_cast<int>(c & 0xff));
}
// Hands the 0–255 red, green and blue components to map::rgb. Alpha is dropped, so a translucent
// choice comes back fully opaque.
map::Rgb rgbOf(const QColor& c) {
    return map::rgb(static_cast<unsigned>(c.red()), static_cast<unsigned>(c.green()), static_cast<unsigned>(c.blue()));
}

// Names the widget and returns the same pointer, so each control can be created, named and stored
// in one expression.
template <class W>
W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
// The parent passed to the constructor owns the box and deletes it. The text is read as UTF-8 so
// captions such as "≥" survive.
QCheckBox* box(QWidget* parent, const char* name, const char* text, bool ticked = false) {
    auto* b = named(new QCheckBox(QString::fromUtf8(text), parent), name);
    b->setChecked(ticked);
    return b;
}
// Creates a named push button owned by `parent`, with a UTF-8 caption.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    return named(new QPushButton(QString::fromUtf8(text), parent), name);
}
// Creates a named label owned by `parent`, with UTF-8 text.
QLabel* label(QWidget* parent, const char* name, const char* text) {
    return named(new QLabel(QString::fromUtf8(text), parent), name);
}
// Every edit starts 60 pixels wide; callers that need more, such as n_selectedEdit, widen it after
// creation.
QLineEdit* edit(QWidget* parent, const char* name, const char* text) {
    auto* e = named(new QLineEdit(QString::fromUtf8(text), parent), name);
    e->setFixedWidth(60);
    return e;
}
// A small colour button beside a layer box.
QPushButton* colourButton(QWidget* parent, const char* name) {
    // The fixed width of 22 keeps the "…" button from stretching in its row.
    auto* b = named(new QPushButton(QStringLiteral("…"), parent), name);
    b->setFixedWidth(22);
    return b;
}

// Settings 1 to 4 pick a named shape. 0 and any other value fall to Rectangle, so a setting of 7
// also draws rectangles.
PointerShape shapeOf(std::uint8_t setting) {
    switch (setting) {
    case 1: return PointerShape::Circle;
    case 2: return PointerShape::Diamond;
    case 3: return PointerShape::Triangle;
    case 4: return PointerShape::Donut;
    default: return PointerShape::Rectangle;
    }
}

// Marker size, label distance (size + 2, kept by the chart's own spacing) and shape of a callout layer.
void styleCallouts(ChartSeries& s, std::int32_t size, std::uint8_t shape) {
    // Both axes get the same side. A size of 0 from the parameter record becomes 1, and 250
    // becomes 100.
    const int side = std::clamp(size, 1, 100);
    s.setPointerSize(side, side);
    s.setPointerShape(shapeOf(shape));
}

// Calls `entered` whenever its widget takes the focus.
class FocusInFilter : public QObject {
public:
    // The filter is parented to the watched object, so it is deleted together with that widget.
    FocusInFilter(QObject* parent, std::function<void()> entered) : QObject(parent), m_entered(std::move(entered)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Returning false lets the event continue, so the edit still takes the focus normally
        // after `m_entered` runs.
        if (e->type() == QEvent::FocusIn) m_entered();
        return false;
    }

private:
    std::function<void()> m_entered;
};

// A widget inside a scroll area at (row, column) of a page's grid: the page's
// added controls never widen the window.
QWidget* scrolledHost(QWidget* page, QGridLayout* grid, int row, int column, int rows, int columns) {
    // The grid holds the scroll area, not the host. With widgetResizable set, the host stretches
    // to the viewport and scroll bars appear only when its layout needs more room than the grid
    // cell gives.
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* host = new QWidget(scroll);
    scroll->setWidget(host);
    grid->addWidget(scroll, row, column, rows, columns);
    return host;
}

} // namespace

// ---- Building -----------------------------------------------------------------------------------

void TCV_MainForm::buildMarkerControls() {
    // These six series are created here. The other series the handlers use, such as
    // MarkPipesSeries, HydJumpSeries and EndNodeSeries, are not created in this method and must
    // exist before any handler below fires.
    NegativeGasFlowSeries = Chart2->addArrowSeries(QStringLiteral("NegativeGasFlowSeries"));
    NodeCalloutsSeries = Chart2->addPointSeries(QStringLiteral("NodeCalloutsSeries"));
    PumpStationSeries = Chart2->addPointSeries(QStringLiteral("PumpStationSeries"));
    FMdischargeSeries = Chart2->addPointSeries(QStringLiteral("FMdischargeSeries"));
    LoadedNodesSeries = Chart2->addPointSeries(QStringLiteral("LoadedNodesSeries"));
    LoadedNodesSeries->setPointerShape(PointerShape::Circle);
    BriskoNodesSeries = Chart2->addPointSeries(QStringLiteral("BriskoNodesSeries"));
    // Pump stations and force-main discharges always show their labels. Hiding these layers works
    // by clearing their points, not by switching the labels.
    for (PointSeries* s : {PumpStationSeries, FMdischargeSeries}) s->setLabelsVisible(true);

    // Page B: the marker layers.
    QWidget* pb = PageBTabSheet;
    // Page B's layout is used as a QGridLayout. The marker block goes into its row 2, spanning
    // four columns, inside a scroll area.
    auto* b = qobject_cast<QGridLayout*>(pb->layout());
    auto* grid = new QGridLayout(scrolledHost(pb, b, 2, 0, 1, 4));
    grid->setVerticalSpacing(1);
    // Each control is created on the page. It moves to the scrolled host when its row layout joins
    // `grid`, because a layout reparents its widgets to the widget it is installed on.
    MarkBitBtn = button(pb, "MarkBitBtn", "Mark upst. of");
    n_selectedEdit = edit(pb, "n_selectedEdit", "");
    n_selectedEdit->setFixedWidth(110);
    MarkMultipleCheckBox = box(pb, "MarkMultipleCheckBox", "Mark multiple upstream networks");
    SpeedButton6 = colourButton(pb, "SpeedButton6");
    UnMarkBitBtn = button(pb, "UnMarkBitBtn", "Un-mark");
    ShowFlowDiversionsCheckbox = box(pb, "ShowFlowDiversionsCheckbox", "Show flow divisions ≥");
    // The threshold cannot go below 2. It is set before the valueChanged connection below, so
    // setting it fires no redraw.
    FlowDivNoSpinEdit = named(new QSpinBox(pb), "FlowDivNoSpinEdit");
    FlowDivNoSpinEdit->setRange(2, 1000);
    FlowDivNoSpinEdit->setValue(2);
    ShowNodeCalloutsCheckBox = box(pb, "ShowNodeCalloutsCheckBox", "Node callouts");
    ShowNodeCalloutLabelCheckBox = box(pb, "ShowNodeCalloutLabelCheckBox", "Labels");
    ShowXYcalloutsCheckBox = box(pb, "ShowXYcalloutsCheckBox", "(x,y) callout locations");
    ShowXYcalloutLabelCheckBox = box(pb, "ShowXYcalloutLabelCheckBox", "Labels");
    ShowGasEqCalloutsCheckBox = box(pb, "ShowGasEqCalloutsCheckBox", "Gas equilibrium callouts");
    ShowChemDosingCheckBox = box(pb, "ShowChemDosingCheckBox", "Chemical dosing locations");
    ShowTypeOfChemCheckBox = box(pb, "ShowTypeOfChemCheckBox", "Type");
    ShowHydJumpsCheckBox = box(pb, "ShowHydJumpsCheckBox", "Show hydraulic jumps");
    SpeedButton7 = colourButton(pb, "SpeedButton7");
    ShowPumpStationsCheckBox = box(pb, "ShowPumpStationsCheckBox", "Show pump stations");
    SpeedButton8 = colourButton(pb, "SpeedButton8");
    ShowFMdischargesCheckBox = box(pb, "ShowFMdischargesCheckBox", "Show force main discharges");
    SpeedButton9 = colourButton(pb, "SpeedButton9");
    DischargeNodeCheckBox = box(pb, "DischargeNodeCheckBox", "Show all discharge points");
    DischargeNodeWithFlowCheckBox = box(pb, "DischargeNodeWithFlowCheckBox", "Show discharge points with flow");
    DischargeFlowAndNameCheckBox = box(pb, "DischargeFlowAndNameCheckBox", "Flow and names of discharges");
    CheckBoxNetDrops = box(pb, "CheckBoxNetDrops", "Show drops in the network");
    ShowDropHeightTextCheckBox = box(pb, "ShowDropHeightTextCheckBox", "Show height of step [m]");
    DropHeigthShowEdit = edit(pb, "DropHeigthShowEdit", "0");
    UpStepCheckBox = box(pb, "UpStepCheckBox", "Show upwards steps at nodes");
    Label13 = label(pb, "Label13", "n=0");
    LoadedNodesWithWCheckBox = box(pb, "LoadedNodesWithWCheckBox", "Show loaded nodes w. water");
    SpeedButton4 = colourButton(pb, "SpeedButton4");
    AllLoadedNodesCheckBox = box(pb, "AllLoadedNodesCheckBox", "Show all loaded nodes");
    SpeedButton5 = colourButton(pb, "SpeedButton5");
    // The trailing stretch packs each row's controls to the left instead of spreading them across
    // the cell.
    auto row = [](std::initializer_list<QWidget*> ws) {
        auto* h = new QHBoxLayout;
        h->setSpacing(2);
        for (QWidget* w : ws) h->addWidget(w);
        h->addStretch(1);
        return h;
    };
    // The three grid columns hold, in order: marking and callouts, then jumps, stations and
    // discharges, then drops and loaded nodes.
    grid->addLayout(row({MarkBitBtn, n_selectedEdit, SpeedButton6, UnMarkBitBtn}), 0, 0);
    grid->addLayout(row({MarkMultipleCheckBox}), 1, 0);
    grid->addLayout(row({ShowFlowDiversionsCheckbox, FlowDivNoSpinEdit}), 2, 0);
    grid->addLayout(row({ShowNodeCalloutsCheckBox, ShowNodeCalloutLabelCheckBox}), 3, 0);
    grid->addLayout(row({ShowXYcalloutsCheckBox, ShowXYcalloutLabelCheckBox}), 4, 0);
    grid->addLayout(row({ShowGasEqCalloutsCheckBox}), 5, 0);
    grid->addLayout(row({ShowChemDosingCheckBox, ShowTypeOfChemCheckBox}), 6, 0);
    grid->addLayout(row({ShowHydJumpsCheckBox, SpeedButton7}), 0, 1);
    grid->addLayout(row({ShowPumpStationsCheckBox, SpeedButton8}), 1, 1);
    grid->addLayout(row({ShowFMdischargesCheckBox, SpeedButton9}), 2, 1);
    grid->addLayout(row({DischargeNodeCheckBox}), 3, 1);
    grid->addLayout(row({DischargeNodeWithFlowCheckBox}), 4, 1);
    grid->addLayout(row({DischargeFlowAndNameCheckBox}), 5, 1);
    grid->addLayout(row({CheckBoxNetDrops, DropHeigthShowEdit}), 0, 2);
    grid->addLayout(row({ShowDropHeightTextCheckBox, Label13}), 1, 2);
    grid->addLayout(row({UpStepCheckBox}), 2, 2);
    grid->addLayout(row({LoadedNodesWithWCheckBox, SpeedButton4}), 3, 2);
    grid->addLayout(row({AllLoadedNodesCheckBox, SpeedButton5}), 4, 2);

    // Page A: the highlight's threshold direction and colour.
    SpeedButton3 = button(PageATabSheet, "SpeedButton3", "≥/≤");
    SpeedButton11 = colourButton(PageATabSheet, "SpeedButton11");
    // The threshold buttons are placed only when page A's layout is a grid. Otherwise they stay
    // unplaced but are still connected below.
    if (auto* a = qobject_cast<QGridLayout*>(PageATabSheet->layout()))
        a->addLayout(row({SpeedButton3, SpeedButton11}), 9, 3);

    // Page C: the scroll display and the accumulated off-gas.
    QWidget* pc = PageCTabSheet;
    auto* c = qobject_cast<QGridLayout*>(pc->layout());
    BKshowRadioGroup = named(new QGroupBox(QStringLiteral("What to show on trackbar"), pc), "BKshowRadioGroup");
    auto* bk = new QVBoxLayout(BKshowRadioGroup);
    bk->setSpacing(0);
    int k = 0;
    // k runs from 0 to 3 and gives the names BKshowRadioGroupItem0 to BKshowRadioGroupItem3 that
    // bkShowItem and setBkShowItem look up. The text order must match kUnits and the item numbers:
    // 0 nothing, 1 pressure, 2 air flow, 3 velocity.
    for (const char* text : {"Show nothing", "Pressure at nodes", "Air flow in pipes", "Air velocity in pipes"}) {
        auto* r = new QRadioButton(QString::fromUtf8(text), BKshowRadioGroup);
        r->setObjectName(QStringLiteral("BKshowRadioGroupItem%1").arg(k++));
        bk->addWidget(r);
        // `r` is captured so the handler receives the clicked button as its sender.
        connect(r, &QRadioButton::clicked, this, [this, r] { BKshowRadioGroupClick(r); });
    }
    // setChecked does not emit clicked, so this preselection runs no handler and draws nothing.
    setBkShowItem(0);
    pNodeScrollBar = named(new QScrollBar(Qt::Horizontal, pc), "pNodeScrollBar");
    // The bar's value, from -100 to 100, is handed to map::scrollDisplay together with ScrollRange
    // on each change.
    pNodeScrollBar->setRange(-100, 100);
    pNodeScrollBar->setValue(0);
    // The starting "10" matches the range BKshowRadioGroupClick sets for items 0 and 1.
    ScrollMinMaxEdit = edit(pc, "ScrollMinMaxEdit", "10");
    UnitLabel = label(pc, "UnitLabel", "-");
    SpeedButton1 = button(pc, "SpeedButton1", "<>");
    SpeedButton1->setToolTip(QStringLiteral("Changes wheter the view from 'pipes larger then' to 'pipes smaler then'"));
    // The box starts ticked. BKshowWithFlowCheckBoxClick toggles ScrollWithFlowOnly and then
    // writes the box from that flag, so the box follows the flag.
    BKshowWithFlowCheckBox = box(pc, "BKshowWithFlowCheckBox", "Show only pipes with flow", true);
    BKvalueLabel = label(pc, "BKvalueLabel", "");
    // OffGasAccBitBtnClick switches this width between 158 and 180 to show the circle mode.
    OffGasAccBitBtn = button(pc, "OffGasAccBitBtn", "Offgas radius:");
    OffGasAccBitBtn->setFixedWidth(158);
    OffGasDistanceEdit = edit(pc, "OffGasDistanceEdit", "100");
    BitBtn1 = button(pc, "BitBtn1", "Offgas over all the network");
    Label7 = label(pc, "Label7", "Acc. offgas air [m3/d]: ");
    Label8 = label(pc, "Label8", "Acc. offgas H2S [gS/d]: ");
    Label14 = label(pc, "Label14", "Acc. offgas MM [g/d]: ");
    Label18 = label(pc, "Label18", "Acc. offgas CH4 [g/d]: ");
    Label16 = label(pc, "Label16", "Acc. offgas tracer [g/d]: ");
    auto* air = new QVBoxLayout;
    air->setSpacing(1);
    air->addWidget(BKshowRadioGroup);
    air->addWidget(pNodeScrollBar);
    air->addLayout(row({label(pc, "ScrollRangeLabel", "Range to show ±"), ScrollMinMaxEdit, UnitLabel, SpeedButton1}));
    air->addWidget(BKshowWithFlowCheckBox);
    air->addWidget(BKvalueLabel);
    // The air display and the off-gas column sit side by side in one scrolled host at row 0,
    // column 5 of page C, spanning seven rows.
    auto* airAndOffGas = new QHBoxLayout(scrolledHost(pc, c, 0, 5, 7, 1));
    airAndOffGas->addLayout(air);
    auto* offGas = new QVBoxLayout;
    offGas->setSpacing(1);
    offGas->addLayout(row({OffGasAccBitBtn, OffGasDistanceEdit}));
    offGas->addWidget(BitBtn1);
    // This order (air, H2S, MM, CH4, tracer) must match the `labels` array in
    // CalcAccumulatedOffGas, which fills the labels by index.
    for (QLabel* l : {Label7, Label8, Label14, Label18, Label16}) offGas->addWidget(l);
    offGas->addStretch(1);
    airAndOffGas->addLayout(offGas);

    // Debug: parallel pipes and the modified pipes.
    QWidget* pd = DebugTabSheet;
    auto* d = qobject_cast<QGridLayout*>(pd->layout());
    ParallelPipesCheckBox = box(pd, "ParallelPipesCheckBox", "Parallel pipes in same routing");
    CounterCurrentPipesCheckBox = box(pd, "CounterCurrentPipesCheckBox", "Parallel, countercurrent pipes");
    UnMarkNodeBitBtn = button(pd, "UnMarkNodeBitBtn", "Un-mark");
    ShowModPipesBitBtn = button(pd, "ShowModPipesBitBtn", "Show modified pipes");
    auto* modGroup = named(new QGroupBox(QStringLiteral("Select modified pipes to show"), pd), "ModPipesGroupBox");
    auto* modGrid = new QGridLayout(modGroup);
    modGrid->setVerticalSpacing(0);
    // The order of these 14 entries is the index into ModBoxes. That index in turn selects the
    // flag in the array given to map::modifiedPipes and in the flags read back by
    // showModifiedFlagsOfPickedPipe.
    static constexpr const char* kModBoxNames[14][2] = {
        {"ModDiCheckBox", "Diameter"},  {"ModWidthCheckBox", "Width"},   {"ModHeightCheckBox", "Height"},
        {"ModSlopeCheckBox", "Slope"},  {"ModShapeCheckBox", "Shape"},   {"ModMaterialCheckBox", "Material"},
        {"ModRoughnessCheckBox", "Roughness"}, {"ModUpZCheckBox", "Up Z"}, {"ModUpXCheckBox", "Up X"},
        {"ModUpYCheckBox", "Up Y"},     {"ModDwZCheckBox", "Dw Z"},      {"ModDwXCheckBox", "Dw X"},
        {"ModDwYCheckBox", "Dw Y"},     {"ModEditedCheckBox", "Edited"}};
    // `i % 7` and `i / 7` fill two columns of seven. For example, index 8, "Up X", lands at row 1,
    // column 1.
    for (std::size_t i = 0; i < ModBoxes.size(); ++i) {
        ModBoxes[i] = box(modGroup, kModBoxNames[i][0], kModBoxNames[i][1], true);
        modGrid->addWidget(ModBoxes[i], static_cast<int>(i % 7), static_cast<int>(i / 7));
    }
    auto* debugMarks = new QVBoxLayout;
    debugMarks->setSpacing(1);
    debugMarks->addWidget(ParallelPipesCheckBox);
    debugMarks->addWidget(CounterCurrentPipesCheckBox);
    debugMarks->addLayout(row({ShowModPipesBitBtn, UnMarkNodeBitBtn}));
    // Like pages B and C, the debug controls sit in a scrolled host at column 5 of the page's
    // grid, here spanning five rows.
    auto* debugHost = new QHBoxLayout(scrolledHost(pd, d, 0, 5, 5, 1));
    debugHost->addLayout(debugMarks);
    debugHost->addWidget(modGroup);

    // Handlers.
    n_selectedEdit->installEventFilter(new FocusInFilter(n_selectedEdit, [this] { n_selectedEditEnter(); }));
    connect(MarkBitBtn, &QPushButton::clicked, this, &TCV_MainForm::MarkBitBtnClick);
    connect(UnMarkBitBtn, &QPushButton::clicked, this, &TCV_MainForm::UnMarkBitBtnClick);
    connect(ShowFlowDiversionsCheckbox, &QCheckBox::clicked, this, &TCV_MainForm::ShowFlowDiversionsCheckboxClick);
    // Changing the threshold reruns the divisions handler. While the box is ticked the layer is
    // redrawn at once; while unticked only the count tooltip is refreshed.
    connect(FlowDivNoSpinEdit, &QSpinBox::valueChanged, this, &TCV_MainForm::ShowFlowDiversionsCheckboxClick);
    connect(ShowNodeCalloutsCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowNodeCalloutsCheckBoxClick);
    connect(ShowNodeCalloutLabelCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowNodeCalloutLabelCheckBoxClick);
    connect(ShowXYcalloutsCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowXYcalloutsCheckBoxClick);
    connect(ShowXYcalloutLabelCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowXYcalloutLabelCheckBoxClick);
    connect(ShowGasEqCalloutsCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowGasEqCalloutsCheckBoxClick);
    connect(ShowChemDosingCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowChemDosingCheckBoxClick);
    // The "Type" box shares the dosing handler, so switching it redraws the dosing points with or
    // without the chemical type.
    connect(ShowTypeOfChemCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowChemDosingCheckBoxClick);
    connect(ShowHydJumpsCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowHydJumpsCheckBoxClick);
    connect(ShowPumpStationsCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowPumpStationsCheckBoxClick);
    connect(ShowFMdischargesCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ShowFMdischargesCheckBoxClick);
    connect(DischargeNodeCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::DischargeNodeCheckBoxClick);
    connect(DischargeNodeWithFlowCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::DischargeNodeWithFlowCheckBoxClick);
    connect(DischargeFlowAndNameCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::DischargeFlowAndNameCheckBoxClick);
    // Both the drops box and the height-text box pass themselves as sender. CheckBoxNetDropsClick
    // treats every sender other than UpStepCheckBox as the drops box.
    connect(CheckBoxNetDrops, &QCheckBox::clicked, this, [this] { CheckBoxNetDropsClick(CheckBoxNetDrops); });
    connect(ShowDropHeightTextCheckBox, &QCheckBox::clicked, this,
            [this] { CheckBoxNetDropsClick(ShowDropHeightTextCheckBox); });
    connect(UpStepCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::UpStepCheckBoxClick);
    connect(LoadedNodesWithWCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::LoadedNodesWithWCheckBoxClick);
    connect(AllLoadedNodesCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::AllLoadedNodesCheckBoxClick);
    connect(ParallelPipesCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::ParallelPipesCheckBoxClick);
    connect(CounterCurrentPipesCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::CounterCurrentPipesCheckBoxClick);
    connect(ShowModPipesBitBtn, &QPushButton::clicked, this, &TCV_MainForm::ShowModPipesBitBtnClick);
    connect(UnMarkNodeBitBtn, &QPushButton::clicked, this, &TCV_MainForm::UnMarkNodeBitBtnClick);
    connect(SpeedButton3, &QPushButton::clicked, this, &TCV_MainForm::SpeedButton3Click);
    connect(SpeedButton11, &QPushButton::clicked, this, &TCV_MainForm::SpeedButton11Click);
    // Only the mark colour button presets the dialog to its layer's current colour. The other
    // buttons open with the last accepted colour. No button redraws its layer; the new colour
    // shows at that layer's next redraw.
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { chooseLayerColour(map::MarkPipesColour, true); });
    connect(SpeedButton4, &QPushButton::clicked, this, [this] { chooseLayerColour(LayerColours.LoadedNodesWaterColour, false); });
    connect(SpeedButton5, &QPushButton::clicked, this, [this] { chooseLayerColour(LayerColours.LoadedNodesColour, false); });
    connect(SpeedButton7, &QPushButton::clicked, this, [this] { chooseLayerColour(LayerColours.HydJumpColour, false); });
    connect(SpeedButton8, &QPushButton::clicked, this, [this] { chooseLayerColour(LayerColours.PumpStationColour, false); });
    connect(SpeedButton9, &QPushButton::clicked, this, [this] { chooseLayerColour(LayerColours.FMdischargeColour, false); });
    connect(pNodeScrollBar, &QScrollBar::valueChanged, this, [this] { pNodeScrollBarChange(pNodeScrollBar); });
    connect(SpeedButton1, &QPushButton::clicked, this, &TCV_MainForm::SpeedButton1Click);
    connect(BKshowWithFlowCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::BKshowWithFlowCheckBoxClick);
    connect(OffGasAccBitBtn, &QPushButton::clicked, this, &TCV_MainForm::OffGasAccBitBtnClick);
    // BitBtn1 passes itself, which makes CalcAccumulatedOffGas sum the whole network instead of a
    // circle.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { CalcAccumulatedOffGas(BitBtn1); });
    addMapTrigger(MapTrigger::Highlight, SpeedButton3);
    addMapTrigger(MapTrigger::Highlight, SpeedButton11);
    // A hook already set elsewhere is kept; only an empty one gets this form's handler.
    if (!m_toolHooks.calcAccumulatedOffGas)
        m_toolHooks.calcAccumulatedOffGas = [this](const QObject* Sender) { CalcAccumulatedOffGas(Sender); };
    // The window's creation runs SpeedButton1 once: the display starts showing values below.
    SpeedButton1Click();
}

// ---- Helpers ------------------------------------------------------------------------------------

std::optional<QColor> TCV_MainForm::chooseColour(const QColor& current) {
    // An installed chooser replaces the dialog entirely and its result is returned as is. Without
    // one, a cancelled QColorDialog gives an invalid colour, which becomes nullopt.
    if (m_colourChooser) return m_colourChooser(current);
    const QColor chosen = QColorDialog::getColor(current, this);
    if (!chosen.isValid()) return std::nullopt;
    return chosen;
}

// `colour` is a reference into the layer's stored colour and is written only when a colour is
// accepted.
void TCV_MainForm::chooseLayerColour(map::Rgb& colour, bool presetToCurrent) {
    // The layer buttons share one dialog that opens with the colour it last had.
    const auto chosen = chooseColour(presetToCurrent ? qColourOf(colour) : m_lastDialogColour);
    if (!chosen) return;
    // The remembered dialog colour changes only on acceptance, so a cancel keeps the previous
    // preset.
    m_lastDialogColour = *chosen;
    colour = rgbOf(*chosen);
}

// Items are appended without clearing, so callers clear first. Arrow series use both end points,
// point series only (x0, y0). A series of neither kind receives nothing.
void TCV_MainForm::drawItems(ChartSeries& series, const std::vector<map::MarkItem>& items) {
    for (const auto& i : items) {
        if (auto* arrows = dynamic_cast<ArrowSeries*>(&series))
            arrows->addArrow(i.x0, i.y0, i.x1, i.y1, toQ(i.label), qColourOf(i.colour));
        else if (auto* points = dynamic_cast<PointSeries*>(&series))
            points->addPoint(i.x0, i.y0, toQ(i.label), qColourOf(i.colour));
    }
}

// ---- Page B -------------------------------------------------------------------------------------

void TCV_MainForm::n_selectedEditEnter() {
    // -1 or an index beyond PipeLayout leaves the edit's text unchanged.
    if (map::ViewedPipe >= 0 && static_cast<std::size_t>(map::ViewedPipe) < model::PipeLayout.size())
        n_selectedEdit->setText(toQ(model::PipeLayout[static_cast<std::size_t>(map::ViewedPipe)].PipeName.utf8()));
}

void TCV_MainForm::MarkBitBtnClick() {
    // The name is cut to 255 bytes of its UTF-8 form before searching.
    std::string name = fromQ(n_selectedEdit->text());
    if (name.size() > 255) name.resize(255);
    // When marking fails, the layer is left as it was.
    if (!editing::MarkUpstreamPipes(name, searchDisplay(), *m_sink)) return;
    // Unless "multiple" is ticked, earlier marks go first. Every pipe whose CalcDone flag is set
    // is then drawn, one arrow per pipe with an empty label.
    if (!MarkMultipleCheckBox->isChecked()) MarkPipesSeries->clear();
    // Bounded by both the map's pipe count and the result list, whichever is shorter.
    for (std::size_t p = 0; p < map::mapPipeCount() && p < model::PipeResults.size(); ++p)
        if (model::PipeResults[p].CalcDone) drawItems(*MarkPipesSeries, {map::pipeArrow(p, "", map::MarkPipesColour)});
}

// Un-marking also removes the off-gas circle. Resetting every CalcDone flag means the next mark
// starts from no marked pipes even with "multiple" ticked.
void TCV_MainForm::UnMarkBitBtnClick() {
    MarkPipesSeries->clear();
    OffGasRadiusSeries->clear();
    for (auto& r : model::PipeResults) r.CalcDone = false;
}

// MarkPipesSeries is shared with upstream marking, so showing or hiding divisions also removes any
// upstream marks.
void TCV_MainForm::ShowFlowDiversionsCheckboxClick() {
    MarkPipesSeries->clear();
    const int n = FlowDivNoSpinEdit->value();
    std::size_t count = 0;
    if (ShowFlowDiversionsCheckbox->isChecked()) {
        const auto d = map::flowDivisions(n);
        drawItems(*MarkPipesSeries, d.arrows);
        count = d.divisions;
    }
    // With the box unticked, count stays 0; at threshold 5 the tooltip reads "There were 0
    // divisions ≥ 5".
    FlowDivNoSpinEdit->setToolTip(QStringLiteral("There were %1 divisions ≥ %2").arg(count).arg(n));
}

void TCV_MainForm::ShowNodeCalloutsCheckBoxClick() {
    // When the labels box triggered the redraw, the shown state keeps its previous value instead
    // of reading the main box. The flag is reset at the end.
    if (!NodeCalloutLabelClick) NodeCalloutsShown = ShowNodeCalloutsCheckBox->isChecked();
    NodeCalloutsSeries->clear();
    NodeCalloutTags.clear();
    // Labels are hidden first, so when the conditions below fail the emptied layer shows no stale
    // labels.
    NodeCalloutsSeries->setLabelsVisible(false);
    const auto& r = model::ProjectSetupRecord;
    // Callouts are drawn only with a callout file named, a positive callout count and the layer
    // shown.
    if (!r.NodeCalloutRecordFile.view().empty() && r.nNodeCallouts > 0 && NodeCalloutsShown) {
        NodeCalloutsSeries->setLabelsVisible(ShowNodeCalloutLabelCheckBox->isChecked());
        styleCallouts(*NodeCalloutsSeries, model::ParSetRecord.NodeCalloutMarkSize, model::ParSetRecord.NodeCalloutMarkShape);
        std::string error;
        // A read error is reported through the sink, and the items returned are still drawn.
        const auto items = map::nodeCallouts(r.NodeCalloutRecordFile.utf8(), r.nNodeCallouts, error);
        if (!error.empty()) m_sink->error(error);
        drawItems(*NodeCalloutsSeries, items);
        // NodeCalloutTags[i] holds the node of point i, which NodeCalloutsSeriesDblClick uses.
        // This holds because drawItems adds exactly one point per item to a point series.
        for (const auto& i : items) NodeCalloutTags.push_back(i.tag);
    }
    NodeCalloutLabelClick = false;
}

void TCV_MainForm::ShowNodeCalloutLabelCheckBoxClick() {
    NodeCalloutLabelClick = true;
    ShowNodeCalloutsCheckBoxClick();
}

void TCV_MainForm::ShowXYcalloutsCheckBoxClick() {
    // Same pattern as node callouts: a click on the labels box keeps XYCalloutsShown as it was.
    if (!XYCalloutLabelClick) XYCalloutsShown = ShowXYcalloutsCheckBox->isChecked();
    XYcalloutsSeries->clear();
    // Labels are on and the style is applied even when nothing is then drawn.
    XYcalloutsSeries->setLabelsVisible(true);
    styleCallouts(*XYcalloutsSeries, model::ParSetRecord.xyCalloutMarkSize, model::ParSetRecord.xyCalloutMarkShape);
    const auto& r = model::ProjectSetupRecord;
    if (!r.XYCalloutRecordFile.view().empty() && r.nXYCallouts > 0 && XYCalloutsShown) {
        // The layer is cleared again after a successful load, right before drawing, so only the
        // freshly computed points remain.
        if (project::LoadConvertedXYcallouts(*m_sink)) {
            XYcalloutsSeries->clear();
            drawItems(*XYcalloutsSeries,
                      map::xyCalloutPoints(model::XYcallouts, r.nXYCallouts, ShowXYcalloutLabelCheckBox->isChecked(),
                                           map::MapExtent, model::ParSetRecord.MaxDistanceShowXY));
        } else {
            model::RunAborted = false; // a callout file that cannot be read stops no run
        }
    }
    XYCalloutLabelClick = false;
}

void TCV_MainForm::ShowXYcalloutLabelCheckBoxClick() {
    XYCalloutLabelClick = true;
    ShowXYcalloutsCheckBoxClick();
}

// Unlike the other callout layers, this one is cleared only when it is redrawn. When the
// conditions fail, the old points stay and are merely deactivated below.
void TCV_MainForm::ShowGasEqCalloutsCheckBoxClick() {
    GasEqCalloutsShown = ShowGasEqCalloutsCheckBox->isChecked();
    const auto& r = model::ProjectSetupRecord;
    if (!r.GasEqCalloutRecordFile.view().empty() && r.nGasEqCallouts > 0 && GasEqCalloutsShown) {
        GasEqCalloutSeries->clear();
        styleCallouts(*GasEqCalloutSeries, model::ParSetRecord.GasEqCalloutMarkSize,
                      model::ParSetRecord.GasEqCalloutMarkShape);
        // The equilibrium is evaluated from model::T and model::Rea_b and then labelled using the
        // locale's decimal separator.
        const auto eq = map::gasEquilibriumAt(model::T, model::Rea_b);
        drawItems(*GasEqCalloutSeries, map::gasEqCallouts(r.nGasEqCallouts, eq, base::decimalSeparator()));
    }
    GasEqCalloutSeries->setLabelsVisible(GasEqCalloutsShown);
    GasEqCalloutSeries->setActive(GasEqCalloutsShown);
}

void TCV_MainForm::ShowChemDosingCheckBoxClick() {
    DosingShown = ShowChemDosingCheckBox->isChecked();
    // The layer is cleared on every click, so unticking leaves it empty as well as inactive.
    DosingLocationsSeries->clear();
    if (!model::DosingPoints.empty() && DosingShown)
        drawItems(*DosingLocationsSeries, map::dosingPoints(ShowTypeOfChemCheckBox->isChecked()));
    DosingLocationsSeries->setLabelsVisible(DosingShown);
    DosingLocationsSeries->setActive(DosingShown);
}

void TCV_MainForm::ShowHydJumpsCheckBoxClick() {
    // Jumps are redrawn on every click whether or not the box is ticked; only the series' active
    // state follows the box.
    HydJumpSeries->setActive(ShowHydJumpsCheckBox->isChecked());
    HydJumpSeries->clear();
    const int side = std::clamp(model::ParSetRecord.HydJumpMarkSize, 1, 100);
    HydJumpSeries->setPointerSize(side, side);
    HydJumpSeries->setPointerShape(shapeOf(model::ParSetRecord.HydJumpMarkShape));
    HydJumpSeries->setLabelsVisible(false);
    drawItems(*HydJumpSeries,
              map::hydraulicJumps(m_run.hydraulics.HydJumpList, LayerColours.HydJumpColour, base::decimalSeparator()));
}

void TCV_MainForm::ShowPumpStationsCheckBoxClick() {
    PumpStationSeries->clear();
    // Unticking only clears the layer; the tooltip keeps the last count.
    if (!ShowPumpStationsCheckBox->isChecked()) return;
    const auto items = map::pumpStations(LayerColours.PumpStationColour);
    drawItems(*PumpStationSeries, items);
    // The tooltip counts the items drawn, one per pump station.
    ShowPumpStationsCheckBox->setToolTip(QStringLiteral("There are %1 pump stations in the network").arg(items.size()));
}

void TCV_MainForm::ShowFMdischargesCheckBoxClick() {
    FMdischargeSeries->clear();
    if (!ShowFMdischargesCheckBox->isChecked()) return;
    // Same pattern as pump stations: items come from map::forceMainDischarges in the chosen
    // colour, and their count goes to the tooltip.
    const auto items = map::forceMainDischarges(LayerColours.FMdischargeColour);
    drawItems(*FMdischargeSeries, items);
    ShowFMdischargesCheckBox->setToolTip(
        QStringLiteral("There are %1 force main discharges in the network").arg(items.size()));
}

// Both discharge boxes share EndNodeSeries. Each click replaces the other box's points, colours
// them with the series' own colour and sets the active state from the clicked box only.
void TCV_MainForm::DischargeNodeCheckBoxClick() {
    EndNodeSeries->clear();
    drawItems(*EndNodeSeries, map::dischargePoints(false, rgbOf(EndNodeSeries->color()), base::decimalSeparator()));
    EndNodeSeries->setActive(DischargeNodeCheckBox->isChecked());
}

// Like DischargeNodeCheckBoxClick, but asks only for discharge points that carry flow.
void TCV_MainForm::DischargeNodeWithFlowCheckBoxClick() {
    EndNodeSeries->clear();
    drawItems(*EndNodeSeries, map::dischargePoints(true, rgbOf(EndNodeSeries->color()), base::decimalSeparator()));
    EndNodeSeries->setActive(DischargeNodeWithFlowCheckBox->isChecked());
}

void TCV_MainForm::DischargeFlowAndNameCheckBoxClick() {
    // Only the label visibility changes; the points stay as the last discharge click drew them.
    EndNodeSeries->setLabelsVisible(DischargeFlowAndNameCheckBox->isChecked());
}

void TCV_MainForm::CheckBoxNetDropsClick(const QObject* Sender) {
    // Decides which box's state drives the drawing. The drops flag is true only when the drops box
    // is the sender and ticked, and likewise for upward steps.
    const QCheckBox* own = Sender == UpStepCheckBox ? UpStepCheckBox : CheckBoxNetDrops;
    const bool texts = ShowDropHeightTextCheckBox->isChecked();
    // An unreadable threshold skips the redraw entirely: the layers keep their old marks, and the
    // counter shows n=0.
    const auto h = map::readFieldNumber(fromQ(DropHeigthShowEdit->text()), base::decimalSeparator());
    std::size_t count = 0;
    if (h) {
        DropHeightSeries->clear();
        DropHeightTextSeries->clear();
        const auto marks = map::dropsAndSteps(own == CheckBoxNetDrops && CheckBoxNetDrops->isChecked(),
                                              own == UpStepCheckBox && UpStepCheckBox->isChecked(), *h,
                                              rgbOf(DropHeightSeries->color()), base::decimalSeparator());
        // Arrows mark the drops or steps. The height texts are drawn only when their box is
        // ticked.
        drawItems(*DropHeightSeries, marks.arrows);
        if (texts) drawItems(*DropHeightTextSeries, marks.texts);
        count = marks.arrows.size();
        DropHeightSeries->setActive(own->isChecked());
        // The text series shows labels only, without pointer markers.
        DropHeightTextSeries->setPointerVisible(false);
    }
    Label13->setText(QStringLiteral("n=%1").arg(count));
    DropHeightTextSeries->setLabelsVisible(texts);
}

void TCV_MainForm::UpStepCheckBoxClick() { CheckBoxNetDropsClick(UpStepCheckBox); }

namespace {

// One of the two loaded-node boxes: toggles its own layer and unticks the other.
void toggleLoadedNodes(TCV_MainForm& f, QCheckBox* own, bool& ownShown, QCheckBox* other, bool& otherShown,
                       bool water, map::Rgb colour) {
    // The flag is raised while the other box is unticked, so a handler reentered during that
    // change returns at once.
    if (f.LoadedNodesUpdating) return;
    f.LoadedNodesSeries->clear();
    // The toggle follows the stored flag, not the box, and the box is then set to match. For
    // example, with WaterNodesShown false, a click draws water-loaded nodes, sets the flag true,
    // and unticks "all" while setting LoadedNodesShown false. The two sets share
    // LoadedNodesSeries, so only one is shown at a time.
    if (ownShown) {
        ownShown = false;
    } else {
        // Points are added directly to the series, one per loaded node, with the node's label and
        // colour.
        for (const auto& i : map::loadedNodes(water, colour))
            f.LoadedNodesSeries->addPoint(i.x0, i.y0, toQ(i.label), qColourOf(i.colour));
        ownShown = true;
    }
    own->setChecked(ownShown);
    f.LoadedNodesUpdating = true;
    other->setChecked(false);
    f.LoadedNodesUpdating = false;
    otherShown = false;
}

} // namespace

void TCV_MainForm::LoadedNodesWithWCheckBoxClick() {
    toggleLoadedNodes(*this, LoadedNodesWithWCheckBox, WaterNodesShown, AllLoadedNodesCheckBox, LoadedNodesShown, true,
                      LayerColours.LoadedNodesWaterColour);
}

void TCV_MainForm::AllLoadedNodesCheckBoxClick() {
    toggleLoadedNodes(*this, AllLoadedNodesCheckBox, LoadedNodesShown, LoadedNodesWithWCheckBox, WaterNodesShown, false,
                      LayerColours.LoadedNodesColour);
}

// ---- Debug --------------------------------------------------------------------------------------

void TCV_MainForm::ParallelPipesCheckBoxClick() {
    // The two parallel-pipe views exclude each other. Ticking one unticks the other and runs its
    // handler, which clears its layers and returns because its box is now unticked.
    DoublePipeSeries->clear();
    if (!ParallelPipesCheckBox->isChecked()) return;
    if (CounterCurrentPipesCheckBox->isChecked()) {
        CounterCurrentPipesCheckBox->setChecked(false);
        CounterCurrentPipesCheckBoxClick();
    }
    // The parallel-pipe pairs are drawn as arrows only.
    drawItems(*DoublePipeSeries, map::pairMarks(false).arrows);
}

void TCV_MainForm::CounterCurrentPipesCheckBoxClick() {
    DoublePipeSeries->clear();
    // The countercurrent midpoints share XYcalloutsSeries with the (x,y) callouts, so this view
    // removes those callouts, and "Un-mark" clears both.
    XYcalloutsSeries->clear();
    if (!CounterCurrentPipesCheckBox->isChecked()) return;
    if (ParallelPipesCheckBox->isChecked()) {
        ParallelPipesCheckBox->setChecked(false);
        ParallelPipesCheckBoxClick();
    }
    const auto marks = map::pairMarks(true);
    drawItems(*DoublePipeSeries, marks.arrows);
    drawItems(*XYcalloutsSeries, marks.midpoints);
}

void TCV_MainForm::ShowModPipesBitBtnClick() {
    ModiPipesSeries->clear();
    // The button toggles. The first click draws pipes whose changes match the ticked filters read
    // at that moment; the second click only clears the layer and restores the caption.
    if (!ModPipesShown) {
        std::array<bool, map::kModBoxes> boxes{};
        for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i] = ModBoxes[i]->isChecked();
        drawItems(*ModiPipesSeries, map::modifiedPipes(boxes));
        ShowModPipesBitBtn->setText(QStringLiteral("Clear modified pipes"));
        ModPipesShown = true;
    } else {
        ShowModPipesBitBtn->setText(QStringLiteral("Show modified pipes"));
        ModPipesShown = false;
    }
}

void TCV_MainForm::showModifiedFlagsOfPickedPipe() {
    // Skipped while the modified pipes are hidden or no valid pipe is picked.
    if (!ModPipesShown || map::PickedPipe < 0 || static_cast<std::size_t>(map::PickedPipe) >= model::PipeLayout.size())
        return;
    // Flag i matches box i, so each box whose property the picked pipe changed is shown in bold.
    const auto flags = map::modifiedFlags(model::PipeLayout[static_cast<std::size_t>(map::PickedPipe)]);
    for (std::size_t i = 0; i < ModBoxes.size(); ++i) {
        QFont f = ModBoxes[i]->font();
        f.setBold(flags[i]);
        ModBoxes[i]->setFont(f);
    }
}

// Clears the midpoints of countercurrent pairs and any (x,y) callouts, which share this series.
void TCV_MainForm::UnMarkNodeBitBtnClick() { XYcalloutsSeries->clear(); }

// ---- Page A -------------------------------------------------------------------------------------

void TCV_MainForm::SpeedButton3Click() {
    // Flips between 1 and 0; any other stored value becomes 1. The map is then redrawn with this
    // button as sender.
    map::HighlightBelow = map::HighlightBelow == 1 ? 0 : 1;
    ShowGraphThings(SpeedButton3);
}

void TCV_MainForm::SpeedButton11Click() {
    // A cancelled dialog keeps the colour, but the map is redrawn anyway.
    if (const auto chosen = chooseColour(qColourOf(map::HighlightColour))) map::HighlightColour = rgbOf(*chosen);
    ShowGraphThings(SpeedButton11);
}

// ---- Page C -------------------------------------------------------------------------------------

int TCV_MainForm::bkShowItem() const {
    // Returns the index of the first checked button, or 0 when none is checked or a button cannot
    // be found.
    for (int i = 0; i < 4; ++i)
        if (auto* r = BKshowRadioGroup->findChild<QRadioButton*>(QStringLiteral("BKshowRadioGroupItem%1").arg(i));
            r && r->isChecked())
            return i;
    return 0;
}

void TCV_MainForm::setBkShowItem(int item) {
    if (auto* r = BKshowRadioGroup->findChild<QRadioButton*>(QStringLiteral("BKshowRadioGroupItem%1").arg(item)))
        r->setChecked(true);
}

void TCV_MainForm::BKshowRadioGroupClick(const QObject* Sender) {
    // Indexed by the item from bkShowItem, which only returns 0 to 3.
    static constexpr const char* kUnits[] = {"-", "Pa", "m³/s", "m/s"};
    const int item = bkShowItem();
    UnitLabel->setText(QString::fromUtf8(kUnits[item]));
    // Nothing and pressure get a range of 10, air flow and velocity get 1. The edit is rewritten
    // so the redraw below reads this value back.
    ScrollRange = item <= 1 ? 10 : 1;
    ScrollMinMaxEdit->setText(toQ(base::formatGeneral(ScrollRange, base::decimalSeparator())));
    // Choosing "Show nothing" also empties the tag list, so a later double-click on the node layer
    // finds no node.
    if (item == 0) {
        BriskoNodesSeries->clear();
        BriskoNodeTags.clear();
        NegativeGasFlowSeries->clear();
    }
    // The sender is passed on; the redraw itself does not use it.
    pNodeScrollBarChange(Sender);
}

void TCV_MainForm::pNodeScrollBarChange(const QObject*) {
    // All four scroll layers are emptied on every change before anything is drawn.
    NegativeGasFlowSeries->clear();
    BriskoNodesSeries->clear();
    BriskoNodeTags.clear();
    ZeroGasFlowSeries->clear();
    const std::string text = fromQ(ScrollMinMaxEdit->text());
    const auto range = map::readFieldNumber(text, base::decimalSeparator());
    // An unreadable range is reported and leaves the layers empty and ScrollRange unchanged.
    if (!range) {
        m_sink->error("'" + text + "' is not a valid floating point value");
        return;
    }
    ScrollRange = *range;
    const int item = bkShowItem();
    if (item == 0) return;
    // The bar value, range, direction and with-flow flag together choose which values are drawn,
    // with their own caption.
    const auto marks = map::scrollDisplay(item, pNodeScrollBar->value(), ScrollRange, ScrollShowBelow,
                                          ScrollWithFlowOnly, model::ProjectSetupRecord.BKPatmGround,
                                          base::decimalSeparator());
    // Pressures go to node points, and BriskoNodeTags[i] keeps point i's node for
    // BriskoNodesSeriesDblClick. Air flow and velocity go to NegativeGasFlowSeries as arrows.
    if (item == 1) {
        drawItems(*BriskoNodesSeries, marks.items);
        for (const auto& i : marks.items) BriskoNodeTags.push_back(i.tag);
    } else {
        drawItems(*NegativeGasFlowSeries, marks.items);
    }
    BKvalueLabel->setText(toQ(marks.caption));
}

void TCV_MainForm::SpeedButton1Click() {
    // The direction always flips, but the display is redrawn only once a run exists. The single
    // call at window creation flips the starting value.
    ScrollShowBelow = !ScrollShowBelow;
    if (model::RunNumber > 0) pNodeScrollBarChange(SpeedButton1);
}

void TCV_MainForm::BKshowWithFlowCheckBoxClick() {
    // The stored flag, not the click, decides the new state, and the box is then written from it.
    ScrollWithFlowOnly = !ScrollWithFlowOnly;
    BKshowWithFlowCheckBox->setChecked(ScrollWithFlowOnly);
    pNodeScrollBarChange(BKshowWithFlowCheckBox);
}

void TCV_MainForm::OffGasAccBitBtnClick() {
    // Bold text and the wider button show that circle mode is on. Leaving the mode removes the
    // drawn circle.
    map::OffGasCircleMode = !map::OffGasCircleMode;
    QFont f = OffGasAccBitBtn->font();
    f.setBold(map::OffGasCircleMode);
    OffGasAccBitBtn->setFont(f);
    OffGasAccBitBtn->setFixedWidth(map::OffGasCircleMode ? 180 : 158);
    if (!map::OffGasCircleMode) OffGasRadiusSeries->clear();
}

void TCV_MainForm::CalcAccumulatedOffGas(const QObject* Sender) {
    const auto& r = model::ProjectSetupRecord;
    // The step of the time control, kept within the computed steps as the bubbles do.
    map::MapTimeStep = map::mapTimeStep(TimeToShowSpinEdit->value(), model::ParSetRecord.IniHours,
                                        bool(r.FlowVariation), r.nSteps);
    const std::string text = fromQ(OffGasDistanceEdit->text());
    // An unreadable radius is reported, and the labels and circle are left unchanged.
    const auto radius = map::readFieldNumber(text, base::decimalSeparator());
    if (!radius) {
        m_sink->error("'" + text + "' is not a valid floating point value");
        return;
    }
    // Only BitBtn1 sums the whole network. Any other sender, including the tool hook's caller,
    // sums within the circle around the last map click.
    const bool whole = Sender == BitBtn1;
    const auto sums = map::accumulatedOffGas(map::MapTimeStep, map::MapClickX, map::MapClickY, *radius, whole,
                                             model::T, model::ParSetRecord.TracerMolarWeight);
    const auto captions = map::offGasCaptions(sums, base::decimalSeparator());
    QLabel* const labels[] = {Label7, Label8, Label14, Label18, Label16};
    // Caption i goes to label i in the order air, H2S, MM, CH4, tracer.
    for (std::size_t i = 0; i < captions.size(); ++i) labels[i]->setText(toQ(captions[i]));
    // The whole network leaves the circle on the map as it was.
    if (!whole) {
        OffGasRadiusSeries->clear();
        // The second bubble, of radius 1, marks the circle's centre.
        OffGasRadiusSeries->addBubble(map::MapClickX, map::MapClickY, *radius);
        OffGasRadiusSeries->addBubble(map::MapClickX, map::MapClickY, 1);
    }
}

// ---- Picks on the node layers -------------------------------------------------------------------

void TCV_MainForm::LoadedNodesSeriesDblClick(int ValueIndex) {
    // The node name is the point's label, turned into CP1252, case-folded for the sorted name
    // list, and cut to 50 bytes.
    if (ValueIndex < 0 || ValueIndex >= LoadedNodesSeries->count()) return;
    map::InfoNodeName = model::SortedNameList::foldCase(base::utf8ToCp1252(fromQ(LoadedNodesSeries->label(ValueIndex))));
    if (map::InfoNodeName.size() > 50) map::InfoNodeName.resize(50);
    // With no node-information hook set, the name is stored and nothing opens.
    if (m_toolHooks.showNodeInformation) m_toolHooks.showNodeInformation();
}

void TCV_MainForm::BriskoNodesSeriesDblClick(int ValueIndex) {
    if (!map::BriskoNodeLayerLive) return;
    // The node comes from the tag kept beside the point, never from its label,
    // which the scroll display fills with pressures.
    if (ValueIndex < 0 || static_cast<std::size_t>(ValueIndex) >= BriskoNodeTags.size()) return;
    // Out-of-range tags and nodes beyond NodeFixed are ignored before any pick state changes.
    const std::int32_t node = BriskoNodeTags[static_cast<std::size_t>(ValueIndex)];
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeFixed.size()) return;
    map::PickedNodeValueIndex = ValueIndex;
    map::PickedNode = node;
    if (map::BreakNodeMode) {
        // The ventilation window's "Upstream gravity mains" choice decides the
        // vent area; until that window exists the fixed area is taken.
        const bool proportional = m_toolHooks.breakNodeVentProportional && m_toolHooks.breakNodeVentProportional();
        // Without the ventilation hook, proportional is false. After the toggle, the hook is told
        // and no node edit opens.
        map::toggleBreakNode(node, proportional);
        if (m_toolHooks.breakNodeToggled) m_toolHooks.breakNodeToggled();
        return;
    }
    // Outside break-node mode, the picked node is handed to the node editor hook, when one is set.
    if (m_toolHooks.editNodeDataPopulate) m_toolHooks.editNodeDataPopulate(BriskoNodesSeries);
}

void TCV_MainForm::NodeCalloutsSeriesDblClick(int ValueIndex) {
    if (!map::BriskoNodeLayerLive) return;
    // The value index is recorded before the node is checked, so it changes even when no node gets
    // marked.
    if (ValueIndex < 0 || static_cast<std::size_t>(ValueIndex) >= NodeCalloutTags.size()) return;
    const std::int32_t node = NodeCalloutTags[static_cast<std::size_t>(ValueIndex)];
    map::PickedNodeValueIndex = ValueIndex;
    // The callout's own node is marked, when the node layer holds its point.
    if (node < 0 || node >= NodeSeries->count()) return;
    // The node's own point turns red; nothing resets it here.
    NodeSeries->setItemColor(node, QColor(255, 0, 0));
}

// ---- Chart reset --------------------------------------------------------------------------------

void TCV_MainForm::resetMarkerLayers() {
    // Only the shown flags and the modified-pipes caption are reset; the series and the check
    // boxes keep their contents.
    NodeCalloutsShown = false;
    DosingShown = false;
    GasEqCalloutsShown = false;
    ModPipesShown = false;
    ShowModPipesBitBtn->setText(QStringLiteral("Show modified pipes"));
}

} // namespace corvane::ui
