// The main window's pipe view: the pipe list and its name-and-index list, the
// data list of the selected pipe with its copy command, the pipe chart Chart1
// along the pipe, and the pipe labels of the bottom bar.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "map/PathChart.h"
#include "map/PipeChart.h"
#include "map/TimeSeries.h"
#include "map/PipeDataList.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/NetworkConversion.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// Passes the view's explicit length to Qt, so the text need not end in a null character.
QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Appends each point in order and keeps the points already there; callers clear the series first
// when they want only these points.
void addPoints(LineSeries* series, const std::vector<map::ChartPoint>& points) {
    for (const map::ChartPoint& p : points) series->addPoint(p.x, p.y);
}

} // namespace

// Every route into PipeListBoxClick passes its own widget as the sender: a row change, the
// direction box, and each chart-variable button from 1 to kChartVariableCount. A click on a
// variable button therefore redraws the whole pipe view, not only the chart.
void TCV_MainForm::connectPipeView() {
    // Any change of the current row redraws the view, which is why the refill methods below block
    // this list's signals while they clear and fill it.
    connect(PipeListBox, &QListWidget::currentRowChanged, this, [this] { PipeListBoxClick(PipeListBox); });
    connect(PipeListBox, &QListWidget::itemDoubleClicked, this, [this] { PipeListBoxDblClick(PipeListBox); });
    connect(UpDwCheckBox, &QCheckBox::clicked, this, [this] { PipeListBoxClick(UpDwCheckBox); });
    for (int n = 1; n <= map::kChartVariableCount; ++n) {
        QRadioButton* button = resultChoice(n);
        connect(button, &QRadioButton::clicked, this, [this, button] { PipeListBoxClick(button); });
    }

    // The menu and its action are children of DataListBox, so they are destroyed with it.
    DataListboxPopupMenu = new QMenu(DataListBox);
    DataListboxPopupMenu->setObjectName(QStringLiteral("DataListboxPopupMenu"));
    CopyFlow = new QAction(QStringLiteral("Copy value to clipboard"), DataListBox);
    CopyFlow->setObjectName(QStringLiteral("CopyFlow"));
    DataListboxPopupMenu->addAction(CopyFlow);
    DataListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt gives the request position in viewport coordinates for a list widget, so it is mapped
    // from the viewport, not from the list itself.
    connect(DataListBox, &QWidget::customContextMenuRequested, this,
            [this](QPoint at) { DataListboxPopupMenu->popup(DataListBox->viewport()->mapToGlobal(at)); });
    connect(CopyFlow, &QAction::triggered, this, &TCV_MainForm::CopyFlowClick);
    connect(DataListBox, &QListWidget::itemDoubleClicked, this, [this] { DataListBoxDblClick(DataListBox); });

    // The picks on the map and on the path chart, the position read-out and its copies.
    connect(Chart2, &Chart::doubleClicked, this, &TCV_MainForm::chart2DoubleClicked);
    connect(Chart2, &Chart::clicked, this, &TCV_MainForm::Chart2Click);
    // Only a double-click that hits a point of NodesPosSeries while that series is active acts; a
    // miss, or an inactive series, does nothing.
    connect(Chart1, &Chart::doubleClicked, this, [this](QPointF pixel) {
        if (const auto point = Chart1->hitTest(*NodesPosSeries, pixel); point && NodesPosSeries->isActive())
            NodesPosSeriesDblClick(*point);
    });
    CopyXYpositionToClipTAB = new QAction(QStringLiteral("Copy the xy-position to clipboard, TAB format"), Chart2);
    CopyXYpositionToClipTAB->setObjectName(QStringLiteral("CopyXYpositionToClipTAB"));
    CopyXYpositionToClipCSV = new QAction(QStringLiteral("Copy the xy-position to clipboard, CSV format"), Chart2);
    CopyXYpositionToClipCSV->setObjectName(QStringLiteral("CopyXYpositionToClipCSV"));
    connect(CopyXYpositionToClipTAB, &QAction::triggered, this, &TCV_MainForm::CopyXYpositionToClipTABClick);
    connect(CopyXYpositionToClipCSV, &QAction::triggered, this, &TCV_MainForm::CopyXYpositionToClipCSVClick);
    // If Chart2 has no child menu of that name, the two copy actions are reachable only through
    // the position label's menu.
    if (auto* mapMenu = Chart2->findChild<QMenu*>(QStringLiteral("Chart2PopupMenu"))) {
        mapMenu->addAction(CopyXYpositionToClipTAB);
        mapMenu->addAction(CopyXYpositionToClipCSV);
    }
    // Records where the map was right-clicked and marks the request as coming from the map; the
    // label's menu clears this mark, so the shared copy actions run after whichever request came
    // last.
    connect(Chart2, &Chart::contextMenuRequested, this, [this](QPointF pixel) {
        m_popupPixel = pixel;
        m_popupOnMap = true;
    });
    xyPositionPopupMenu = new QMenu(xyPositionLabel);
    xyPositionPopupMenu->setObjectName(QStringLiteral("xyPositionPopupMenu"));
    // Reuses the map's own copy-graph action when Chart2 has one, so both menus trigger the same
    // action.
    if (auto* copyMap = Chart2->findChild<QAction*>(QStringLiteral("Chart2CopyGraphToClipboard")))
        xyPositionPopupMenu->addAction(copyMap);
    xyPositionPopupMenu->addAction(CopyXYpositionToClipTAB);
    xyPositionPopupMenu->addAction(CopyXYpositionToClipCSV);
    xyPositionLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(xyPositionLabel, &QWidget::customContextMenuRequested, this, [this](QPoint at) {
        m_popupOnMap = false;
        xyPositionPopupMenu->popup(xyPositionLabel->mapToGlobal(at));
    });

    connect(NetCheckBox, &QCheckBox::clicked, this, &TCV_MainForm::NetCheckBoxClick);
    // A net ticked or unticked, or another net selected.
    connect(IndividualNetsCheckListBox, &QListWidget::itemChanged, this, &TCV_MainForm::NetCheckBoxClick);
    // Ticking a net, unticking it and moving the current row all end in NetCheckBoxClick, so one
    // change can call it more than once.
    connect(IndividualNetsCheckListBox, &QListWidget::currentRowChanged, this, &TCV_MainForm::NetCheckBoxClick);
}

// Returns the row selected before clearing, or -1 when none was. Signals are blocked so the
// clearing does not call PipeListBoxClick on an empty list; the name index is cleared with the
// widget so the two stay row-for-row.
int TCV_MainForm::emptyPipeList() {
    const int row = PipeListBox->currentRow();
    const QSignalBlocker block(PipeListBox);
    PipeListBox->clear();
    map::PipeNameIndexList.clear();
    return row;
}

// Rebuilds the name index and lists its names converted from cp1252. The remembered row is kept
// only if it still exists: 7 with 5 rows, or -1, falls back to row 0. With no rows nothing is
// selected. Because signals stay blocked, this never redraws; callers call PipeListBoxClick
// themselves.
void TCV_MainForm::fillPipeList(int rememberedRow) {
    map::PipeNameIndexList.rebuild();
    const QSignalBlocker block(PipeListBox);
    PipeListBox->clear();
    const std::size_t rows = map::PipeNameIndexList.size();
    for (std::size_t row = 0; row < rows; ++row)
        PipeListBox->addItem(toQ(base::cp1252ToUtf8(map::PipeNameIndexList.name(row))));
    if (rows == 0) return;
    const bool kept = rememberedRow >= 0 && static_cast<std::size_t>(rememberedRow) < rows;
    PipeListBox->setCurrentRow(kept ? rememberedRow : 0);
}

// The explicit click is needed because fillPipeList selects its row with signals blocked; a null
// sender is passed on to ShowGraphThings.
void TCV_MainForm::RefillPipeLists() {
    fillPipeList(emptyPipeList());
    PipeListBoxClick(nullptr);
    // The edit that changed the pipes may have cut the flow path.
    enableFlowPathCommands();
}

// Does nothing when no row is selected or the row's entry maps to no pipe. Otherwise it fills the
// data list, then draws the chart, then sets the shown and selected pipe, the map and the
// bottom-bar labels.
void TCV_MainForm::PipeListBoxClick(const QObject* Sender) {
    const int row = PipeListBox->currentRow();
    if (row < 0) return;
    // A row whose entry names no pipe of the network shows nothing.
    const auto pipe = map::PipeNameIndexList.pipeOfRow(static_cast<std::size_t>(row));
    if (!pipe) return;
    const std::size_t p = *pipe;
    const auto& l = model::PipeLayout[p];
    const char sep = base::decimalSeparator();

    // The data list: the pipe's lines, or once after a path search the path's summary.
    const map::PipeMeans means = map::pipeMeans(p);
    const bool tracer = RadioButton33->isChecked() || RadioButton34->isChecked();
    std::vector<map::DataLine> lines = map::pipeDataLines(p, means, {UpDwCheckBox->isChecked(), tracer, sep});
    // Where the chart beside the list shows no profile, the list says so.
    if (const auto notice = map::chartNotice(p)) lines.push_back({*notice, *notice});
    // The path summary replaces the pipe's lines only once; clearing the flag makes the next click
    // show the pipe's own lines again.
    if (map::FlowPathShown && map::FlowPathSummaryPending) {
        lines = map::flowPathSummaryLines(map::FlowPath, sep);
        map::FlowPathSummaryPending = false;
    }
    // The list rows and DataListValues are filled in step, index for index; CopyFlowClick relies
    // on this pairing.
    DataListBox->clear();
    map::DataListValues.clear();
    for (const map::DataLine& line : lines) {
        DataListBox->addItem(toQ(line.text));
        map::DataListValues.push_back(line.value);
    }

    drawPipeChart(p);

    // The tail: the pipe shown, the map, and the labels.
    map::ViewedPipe = static_cast<std::int32_t>(p);
    ShowGraphThings(Sender);
    // The index in the labels is the text of the list entry for this row, not the pipe's position
    // in PipeLayout.
    const QString index = toQ(base::cp1252ToUtf8(map::entryIndexText(map::PipeNameIndexList[static_cast<std::size_t>(row)])));
    map::SelectedPipe = static_cast<std::int32_t>(p);
    const QString name = toQ(l.PipeName.utf8());
    DosePipeLabel->setText(name + QStringLiteral(" (") + index + QStringLiteral(")"));
    PipeNameLabel->setText(QStringLiteral("Pipe name: ") + name + QStringLiteral(" (") + index + QStringLiteral(")"));
    UpStrNodeLabel->setText(QStringLiteral("UpStr node: ") + toQ(l.UpNodeName.utf8()) + QStringLiteral(" (") +
                            QString::number(l.UpNodeIDno) + QStringLiteral(")"));
    DwStrNodeLabel->setText(QStringLiteral("DwStr node: ") + toQ(l.DwNodeName.utf8()) + QStringLiteral(" (") +
                            QString::number(l.DwNodeIDno) + QStringLiteral(")"));
    const char thousands = project::thousandsSeparator();
    // Shows the pipe's midpoint with one decimal: UpX 100 and DwX 200 give 150.0, with the
    // locale's decimal and thousands separators.
    xyPositionLabel->setText(QStringLiteral("(x,y) (") +
                             toQ(project::formatThousands((l.UpX + l.DwX) / 2, 1, sep, thousands)) +
                             QStringLiteral(", ") +
                             toQ(project::formatThousands((l.UpY + l.DwY) / 2, 1, sep, thousands)) + QStringLiteral(")"));
    xyPositionLabel->setVisible(true);
}

// Clears the series, settles the chart variable, draws along the path, along the pipe or over
// time, then sets the left axis and the title.
void TCV_MainForm::drawPipeChart(std::size_t p) {
    for (ChartSeries* s : std::initializer_list<ChartSeries*>{AllFlowQualitySeries, NodeLevelsSeries,
                                                              NodeQualitySeries, NodesPosSeries})
        s->clear();

    // The variable: the checked button of the active sheet (the later one in
    // the sheet's order), else the one chosen before; exactly its button stays checked.
    const QWidget* page = PageControlGraphs->currentWidget();
    // Any page other than the three named sheets counts as the Physics sheet.
    const map::GraphSheet sheet = page == QualityTabSheet ? map::GraphSheet::Quality
                                  : page == CODTabSheet   ? map::GraphSheet::COD
                                  : page == ChemicalsTabSheet ? map::GraphSheet::Chemicals
                                                              : map::GraphSheet::Physics;
    map::ChartVariable = map::chooseChartVariable(
        sheet, [this](int n) { return resultChoice(n)->isChecked(); }, map::ChartVariable);
    const int variable = map::ChartVariable;
    Chart1->leftAxis().setTitle(fromUtf8(map::chartVariableCaption(variable)));
    // Only buttons whose state is wrong are changed, each with its signals blocked, so correcting
    // the buttons cannot start another redraw.
    for (int n = 1; n <= map::kChartVariableCount; ++n)
        if (resultChoice(n)->isChecked() != (n == variable)) {
            const QSignalBlocker block(resultChoice(n));
            resultChoice(n)->setChecked(n == variable);
        }

    PipeWallBottomSeries->clear();
    PipeWallTopSeries->clear();
    SedimentBedSeries->clear();
    NodePosSelectedLabel->setVisible(false);

    // Along the pipe or the shown flow path (profile mode), or over time.
    const bool profile = map::profileMode();
    // In profile mode a pipeDx of zero or less draws nothing into the main series, and the left
    // axis falls back to leftAxisScale.
    const bool hasCells = map::pipeDx(p) > 0;
    const bool path = map::FlowPathShown && !map::FlowPath.empty();
    std::optional<map::AxisScale> depthScale;
    // A shown, non-empty flow path takes precedence over the single pipe.
    if (profile && hasCells && path) {
        depthScale = drawPathChart(variable);
    } else if (profile && hasCells) {
        // For variable 20 the wall and bed series are filled, and their depth scale later replaces
        // the data-based left axis scale.
        if (variable == 20) {
            const map::PipeWalls walls = map::singlePipeWalls(p);
            addPoints(PipeWallBottomSeries, walls.bottom);
            addPoints(PipeWallTopSeries, walls.top);
            addPoints(SedimentBedSeries, walls.bed);
            depthScale = map::depthAxisScale(walls.yMin, walls.yMax);
        }
        Chart1->bottomAxis().setTitle(QStringLiteral("Position in pipe [m]"));
        addPoints(AllFlowQualitySeries, map::pipeProfile(p, variable, map::profileStep(), 0, false));
        AllFlowQualitySeries->setPointerVisible(false);
    }
    // In time mode drawTimeSeries runs whatever pipeDx or the path state is.
    if (!profile) depthScale = drawTimeSeries(p, variable);
    const bool flowVariation = model::ProjectSetupRecord.FlowVariation;
    // With flow variation, variable 56 replaces whatever the main series holds, in profile or time
    // mode, with the path's data when a path is shown, else the pipe's.
    if (flowVariation && variable == 56) {
        AllFlowQualitySeries->clear();
        addPoints(AllFlowQualitySeries, path ? map::pathAirDisplacement(map::FlowPath) : map::airDisplacement(p));
    }

    // The left axis.
    ChartAxis& left = Chart1->leftAxis();
    left.setValueFormat(QStringLiteral("#,##0.######"));
    // The scale is computed from the data range already plotted, so it must come after all series
    // are filled; a depth scale overrides it.
    map::AxisScale scale =
        map::leftAxisScale(left.dataMinimum(), left.dataMaximum(), variable, model::ParSetRecord);
    if (depthScale) scale = *depthScale;
    left.setRange(scale.minimum, scale.maximum);
    left.setIncrement(scale.increment);

    // The title: the pipe's, but a steady path keeps the search's.
    if (flowVariation || !path) Chart1->setTitle(toQ(map::pipeChartTitle(p, UpDwCheckBox->isChecked())));
    if (flowVariation && path && variable == 56) Chart1->setTitle(toQ(map::pathDisplacementTitle(map::FlowPath)));
}

// Fills the main, node, wall and bed series from one path chart. A depth scale is returned only
// when the chart reports walls; otherwise the caller keeps the data-based scale.
std::optional<map::AxisScale> TCV_MainForm::drawPathChart(int variable) {
    Chart1->bottomAxis().setTitle(QStringLiteral("Position in pipe [m]"));
    // A missing checkbox counts as unchecked.
    const bool showNodes = ShowNodesProfileCheckBox && ShowNodesProfileCheckBox->isChecked();
    const map::PathChart c =
        map::flowPathChart(map::FlowPath, variable, map::profileStep(), showNodes, map::ProfileNodeColour);
    addPoints(AllFlowQualitySeries, c.values);
    AllFlowQualitySeries->setPointerVisible(false);
    for (const map::ChartPoint& q : c.nodeValues) NodeQualitySeries->addPoint(q.x, q.y);
    // Red comes from bits 16 to 23, green from bits 8 to 15 and blue from bits 0 to 7: 0x336699
    // gives (51, 102, 153).
    const auto colour = [](map::Rgb rgb) {
        return QColor(static_cast<int>(rgb >> 16 & 0xff), static_cast<int>(rgb >> 8 & 0xff), static_cast<int>(rgb & 0xff));
    };
    // Each bar is drawn as a vertical arrow at x, from its high value down to its low value.
    for (const map::ChartBar& b : c.nodeLevels) NodeLevelsSeries->addArrow(b.x, b.high, b.x, b.low, {}, colour(b.colour));
    for (const map::ChartBar& b : c.nodeMarks) NodesPosSeries->addArrow(b.x, b.high, b.x, b.low, {}, colour(b.colour));
    NodePosSelectedLabel->setVisible(showNodes);
    for (const map::LabelledPoint& q : c.bottom) PipeWallBottomSeries->addPoint(q.x, q.y, toQ(q.label));
    addPoints(PipeWallTopSeries, c.top);
    for (const map::LabelledPoint& q : c.bed) SedimentBedSeries->addPoint(q.x, q.y, toQ(q.label));
    if (!c.walls) return std::nullopt;
    return map::depthAxisScale(c.yMin, c.yMax);
}

// The time chart keeps its point markers visible, unlike the profile charts. Only variable 20 adds
// wall series and returns a scale.
std::optional<map::AxisScale> TCV_MainForm::drawTimeSeries(std::size_t pipe, int variable) {
    const bool upstream = UpDwCheckBox->isChecked();
    Chart1->bottomAxis().setTitle(QStringLiteral("Time [h]"));
    addPoints(AllFlowQualitySeries, map::timeSeries(pipe, variable, upstream));
    AllFlowQualitySeries->setPointerVisible(true);
    if (variable != 20) return std::nullopt;
    const map::DepthOverTime d = map::depthOverTime(pipe, upstream);
    PipeWallBottomSeries->clear();
    PipeWallTopSeries->clear();
    addPoints(PipeWallBottomSeries, d.bottom);
    addPoints(PipeWallTopSeries, d.top);
    return d.scale;
}

// A row of -1, or one past the stored values, copies nothing.
void TCV_MainForm::CopyFlowClick() {
    const int row = DataListBox->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= map::DataListValues.size()) return;
    QApplication::clipboard()->setText(toQ(map::DataListValues[static_cast<std::size_t>(row)]));
}

// Acts only while BriskoNetsShown is set. Row 0 picks the upstream node and row 1 the downstream
// node of ViewedPipe; other rows, or a ViewedPipe outside PipeLayout, leave PickedNode unchanged.
// The hook runs whenever it is installed.
void TCV_MainForm::DataListBoxDblClick(const QObject* Sender) {
    if (!map::BriskoNetsShown) return;
    const int row = DataListBox->currentRow();
    if (map::ViewedPipe >= 0 && static_cast<std::size_t>(map::ViewedPipe) < model::PipeLayout.size()) {
        const auto& l = model::PipeLayout[static_cast<std::size_t>(map::ViewedPipe)];
        if (row == 0) map::PickedNode = l.UpNodeIDno;
        if (row == 1) map::PickedNode = l.DwNodeIDno;
    }
    if (m_toolHooks.editNodeDataPopulate) m_toolHooks.editNodeDataPopulate(Sender);
}

// Each hook runs only when its mode flag is set and the hook is installed; if both modes are on,
// both hooks run.
void TCV_MainForm::PipeListBoxDblClick(const QObject* Sender) {
    if (map::EditPipeMode && m_toolHooks.editAPipeMakeListOfPipes) m_toolHooks.editAPipeMakeListOfPipes(Sender);
    if (map::DeletePipesMode && m_toolHooks.deletePipesMakeListOfPipes) m_toolHooks.deletePipesMakeListOfPipes(Sender);
}

// The row is set with signals blocked, so the view is drawn once, by the explicit call, with this
// command's sender instead of the list's.
void TCV_MainForm::FocusClickedPipeSBClick(const QObject* Sender) {
    // Before the first run the list is empty and nothing is shown.
    const auto row = map::focusRow(map::PickedPipe);
    if (!row) return;
    {
        const QSignalBlocker block(PipeListBox);
        PipeListBox->setCurrentRow(static_cast<int>(*row));
    }
    PipeListBoxClick(Sender);
    showModifiedFlagsOfPickedPipe();
}

} // namespace corvane::ui
