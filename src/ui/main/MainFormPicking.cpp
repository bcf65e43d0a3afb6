// The map as the pointing device: pipe and node picks handed to the pipe view
// and to the armed tools, double-clicks on the empty map, the position
// read-out with its copies, and the individual networks.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "editing/NetworkEdits.h"
#include "map/IndividualNets.h"
#include "map/MapLayers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "project/NetworkConversion.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

namespace {

// White marks an unselected node point, red the node picked for editing, aqua the truncation
// inside point and lime the drawn pipes of the checked nets.
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kAqua(0, 255, 255);
const QColor kLime(0, 255, 0);

// The lower-case text of a point label as the node names are compared: the
// first 50 Windows-1252 characters, A-Z folded.
std::string lowerLabel(const QString& label) {
    // The 50 are counted after conversion to Windows-1252; for example "Pump_A" gives "pump_a".
    return model::SortedNameList::foldCase(base::utf8ToCp1252(fromQ(label)).substr(0, 50));
}

bool validNode(std::int32_t node) { return node >= 0 && static_cast<std::size_t>(node) < model::NodeFixed.size(); }

} // namespace

std::optional<int> TCV_MainForm::labelledPipe(const QString& label) {
    bool ok = false;
    // Surrounding whitespace is trimmed, so " 12 " gives 12; a negative number such as "-1" is
    // accepted, and callers check the range before they index.
    const int pipe = label.trimmed().toInt(&ok);
    if (ok) return pipe;
    // Non-numeric text is reported with the label quoted and gives nothing.
    m_sink->error("'" + fromQ(label) + "' is not a valid integer value");
    return std::nullopt;
}

void TCV_MainForm::chart2DoubleClicked(QPointF pixel) {
    // The pickable layers from the top down; the first with an item under the pointer takes the pick.
    struct Pickable {
        ChartSeries* series;
        std::function<void(int)> pick;
    };
    // The order of this array is the pick priority.
    const Pickable layers[] = {
        {LoadedNodesSeries, [this](int i) { LoadedNodesSeriesDblClick(i); }},
        {BriskoNodesSeries, [this](int i) { BriskoNodesSeriesDblClick(i); }},
        {NodeCalloutsSeries, [this](int i) { NodeCalloutsSeriesDblClick(i); }},
        {NodeSeries, [this](int i) { NodeSeriesDblClick(i); }},
        {ModPipesSeries, [this](int i) { ModPipesSeriesDblClick(i); }},
        {NetSeries, [this](int i) { NetSeriesDblClick(i); }},
        {NetChamberSeries, [this, pixel](int i) { NetChamberSeriesDblClick(i, pixel); }},
        {NetForcePipeSeries, [this, pixel](int i) { NetForcePipeSeriesDblClick(i, pixel); }},
        {NetGravPipeSeries, [this, pixel](int i) { NetGravPipeSeriesDblClick(i, pixel); }},
    };
    for (const Pickable& layer : layers) {
        if (!layer.series->isActive()) continue;
        // The ventilation node layers take picks only while the ventilation window asks for them.
        if ((layer.series == BriskoNodesSeries || layer.series == NodeCalloutsSeries) && !map::BriskoNodeLayerLive)
            continue;
        if (const auto index = Chart2->hitTest(*layer.series, pixel)) {
            layer.pick(*index);
            // Only the first layer with a hit handles the pick.
            break;
        }
    }
    // Runs after any pick, so the node-creation, node-moving and off-gas circle modes act on the
    // same double-click.
    Chart2DblClick(Chart2, pixel);
}

// ---- Pipe picks ------------------------------------------------------------------------------

void TCV_MainForm::NetGravPipeSeriesDblClick(int ValueIndex, QPointF pixel) {
    // Each pipe layer records its hit point index in a global of its own.
    pipePicked(NetGravPipeSeries, ValueIndex, map::PickedArrowIndex, pixel);
}

void TCV_MainForm::NetForcePipeSeriesDblClick(int ValueIndex, QPointF pixel) {
    pipePicked(NetForcePipeSeries, ValueIndex, map::PickedForceArrowIndex, pixel);
}

void TCV_MainForm::NetChamberSeriesDblClick(int ValueIndex, QPointF pixel) {
    pipePicked(NetChamberSeries, ValueIndex, map::PickedChamberArrowIndex, pixel);
}

void TCV_MainForm::pipePicked(ArrowSeries* series, int index, std::int32_t& arrowIndex, QPointF pixel) {
    // The pipe is read from the arrow's label; an unreadable label stops the pick, and the error
    // is reported.
    const auto pipe = labelledPipe(series->label(index));
    if (!pipe) return;
    map::PickedPipe = *pipe;
    arrowIndex = index;
    // The pipe view is focused first; each tool whose mode is on then receives the series,
    // independently of the others.
    FocusClickedPipeSBClick(series);
    // Then the armed tools, each on its own.
    const ToolHooks& h = m_toolHooks;
    if (map::DeletePipesMode && h.deletePipesMakeListOfPipes) h.deletePipesMakeListOfPipes(series);
    if (map::EditPipeMode && h.editAPipeMakeListOfPipes) h.editAPipeMakeListOfPipes(series);
    if (map::InsertSplitNodeMode) {
        // The insertion point is the double-click turned into map coordinates and stored in the
        // map cursor globals.
        const QPointF at = Chart2->pixelToData(pixel);
        map::MapCursorX = at.x();
        map::MapCursorY = at.y();
        if (h.insertNodeIntoPipe) h.insertNodeIntoPipe(series);
    }
    const bool known = *pipe >= 0 && static_cast<std::size_t>(*pipe) < model::PipeLayout.size();
    // Only this hook indexes PipeLayout, hence the range check.
    if (map::ChangePipeNodeMode && h.setPipeToModifyNode && known)
        h.setPipeToModifyNode(model::PipeLayout[static_cast<std::size_t>(*pipe)].PipeName.utf8());
    if (map::StoOutputShown && h.stochasticOutputPipeListBoxClick)
        h.stochasticOutputPipeListBoxClick(PipeListBox->currentRow());
}

void TCV_MainForm::NetSeriesDblClick(int ValueIndex) {
    const QString label = NetSeries->label(ValueIndex);
    // A label "3;120" gives pipe 120 and net 3; a label without ';' is read whole as the pipe.
    const qsizetype split = label.indexOf(QLatin1Char(';'));
    const auto pipe = labelledPipe(split < 0 ? label : label.mid(split + 1));
    if (!pipe) return;
    map::PickedPipe = *pipe;
    FocusClickedPipeSBClick(NetSeries);
    if (map::BriskoNetLayerLive && m_toolHooks.selectAirFlowNet) {
        bool ok = false;
        // With no ';' the text before it is empty and toInt fails, so no net is selected; the
        // labels drawn by NetCheckBoxClick, such as "120", take this path.
        const int net = label.left(std::max<qsizetype>(split, 0)).trimmed().toInt(&ok);
        if (ok) m_toolHooks.selectAirFlowNet(net);
    }
    if (m_toolHooks.showLinkPipe && *pipe >= 0 && static_cast<std::size_t>(*pipe) < model::PipeLayout.size()) {
        const auto& l = model::PipeLayout[static_cast<std::size_t>(*pipe)];
        // The hook receives the pipe's name and its k_dry value.
        m_toolHooks.showLinkPipe(l.PipeName.utf8(), l.k_dry);
    }
}

void TCV_MainForm::ModPipesSeriesDblClick(int ValueIndex) {
    // Stored before the delete hook runs, so that the hook can find the marker that was
    // double-clicked.
    map::PickedModPipePoint = ValueIndex;
    if (map::DeletePipesMode && m_toolHooks.deletePipesMakeListOfPipes)
        m_toolHooks.deletePipesMakeListOfPipes(ModPipesSeries);
    // The delete tool may have taken the marker away with its pipe.
    if (ValueIndex >= ModPipesSeries->count()) return;
    const auto pipe = labelledPipe(ModPipesSeries->label(ValueIndex));
    if (!pipe) return;
    map::PickedPipe = *pipe;
    FocusClickedPipeSBClick(ModPipesSeries);
}

// ---- Node picks ------------------------------------------------------------------------------

void TCV_MainForm::NodeSeriesDblClick(int ValueIndex) {
    using namespace map;
    const ToolHooks& h = m_toolHooks;
    auto recolour = [this](std::int32_t point, const QColor& colour) {
        if (point >= 0 && point < NodeSeries->count()) NodeSeries->setItemColor(point, colour);
    };
    // The earlier selection turns white on every node pick, including a pick that only shows node
    // information.
    recolour(SelectedNodePoint, kWhite);
    const std::string name = lowerLabel(NodeSeries->label(ValueIndex));
    const bool editing = ConnectNodesMode || DeleteNodeMode || MoveNodeMode || ChangePipeNodeMode;
    const bool deleting = DeleteNodeMode;
    if (editing) {
        SelectedNodeName = name;
        SelectedNode = -1;
        // Linear search by folded name; the first match wins, and SelectedNode stays -1 when none
        // matches.
        for (std::size_t i = 0; i < model::NodeFixed.size(); ++i)
            if (model::SortedNameList::foldCase(model::NodeFixed[i].Name.view()) == name) {
                SelectedNode = static_cast<std::int32_t>(i);
                break;
            }
        // The point turns red and becomes the selection that is whitened on the next pick.
        recolour(ValueIndex, kRed);
        SelectedNodePoint = ValueIndex;
    }
    if (deleting) {
        bool used = false;
        for (std::size_t p = 0; p < mapPipeCount() && !used; ++p) {
            const auto& l = model::PipeLayout[p];
            used = model::SortedNameList::foldCase(l.UpNodeName.view()) == name ||
                   model::SortedNameList::foldCase(l.DwNodeName.view()) == name;
        }
        // A node that pipes still use is kept.
        if (!used && h.deleteNodes) h.deleteNodes();
    }
    // Called, and delete mode switched off, after every node pick, whether or not a node was
    // deleted.
    if (h.deleteNodeModeEnded) h.deleteNodeModeEnded();
    DeleteNodeMode = false;
    // Empty when no node matched; outside the editing modes SelectedNode keeps its value from an
    // earlier pick.
    const std::string nodeName = validNode(SelectedNode) ? model::NodeFixed[static_cast<std::size_t>(SelectedNode)].Name.utf8()
                                                         : std::string();
    if (MoveNodeMode) {
        if (h.setMoveNode) h.setMoveNode(nodeName);
        // MoveNodePicked lets the next double-click on the empty map place this node.
        MoveNodePicked = true;
    }
    if (ConnectNodesMode && h.connectNodePicked) h.connectNodePicked();
    if (ChangePipeNodeMode) {
        if (h.setNodeToModifyPipe) h.setNodeToModifyPipe(nodeName);
        if (validNode(SelectedNode)) {
            const auto& n = model::NodeFixed[static_cast<std::size_t>(SelectedNode)];
            XYcalloutsSeries->addPoint(n.X, n.Y, QStringLiteral("To move"), QColor(240, 255, 255));
        }
    }
    if (TruncBoundaryMode) {
        TruncPickedPoint = ValueIndex;
        if (h.markTruncNodes) h.markTruncNodes();
    }
    if (TruncInsideMode) {
        recolour(TruncInsidePoint, kWhite);
        // A second pick of the same point clears it: with TruncInsidePoint 5, picking 5 sets -1
        // and disables truncating, while picking 7 marks 7 aqua and enables it.
        if (ValueIndex == TruncInsidePoint) {
            TruncInsidePoint = -1;
            if (h.disableTruncating) h.disableTruncating();
        } else {
            TruncInsidePoint = ValueIndex;
            recolour(ValueIndex, kAqua);
            if (h.enableTruncating) h.enableTruncating();
        }
    }
    // Only a pick outside every editing and truncation mode shows node information.
    if (!(editing || TruncBoundaryMode || TruncInsideMode)) {
        InfoNodeName = name;
        if (h.showNodeInformation) h.showNodeInformation();
    }
}

void TCV_MainForm::NodesPosSeriesDblClick(int ValueIndex) {
    const auto& path = map::FlowPath;
    // Point k is the upstream node of path pipe k, and the point after the last pipe is the
    // downstream node of the last one; with three pipes, point 3 names path[2]'s downstream node,
    // and a negative index counts as 0.
    const auto k = static_cast<std::size_t>(std::max(ValueIndex, 0));
    auto pipeAt = [](std::int32_t q) -> const model::PipeLayoutType* {
        return q >= 0 && static_cast<std::size_t>(q) < model::PipeLayout.size() ? &model::PipeLayout[static_cast<std::size_t>(q)]
                                                                               : nullptr;
    };
    const model::PipeLayoutType* pipe = nullptr;
    QString node;
    if (k < path.size() && (pipe = pipeAt(path[k])))
        node = toQ(pipe->UpNodeName.utf8());
    else if (k >= 1 && k - 1 < path.size() && (pipe = pipeAt(path[k - 1])))
        node = toQ(pipe->DwNodeName.utf8());
    // With no matching pipe the label keeps its text.
    if (!pipe) return;
    NodePosSelectedLabel->setText(QStringLiteral("Node: ") + node);
    NodePosSelectedLabel->setVisible(true);
}

// ---- Clicks and double-clicks on the map --------------------------------------------------

void TCV_MainForm::Chart2Click(QPointF pixel) {
    const QPointF at = Chart2->pixelToData(pixel);
    map::XYPositionX = at.x();
    map::XYPositionY = at.y();
    const char sep = base::decimalSeparator();
    const char thousands = project::thousandsSeparator();
    // One decimal with thousands separators.
    xyPositionLabel->setText(QStringLiteral("(x,y) (") + toQ(project::formatThousands(at.x(), 1, sep, thousands)) +
                             QStringLiteral(", ") + toQ(project::formatThousands(at.y(), 1, sep, thousands)) +
                             QStringLiteral(")"));
    xyPositionLabel->setVisible(true);
}

void TCV_MainForm::Chart2DblClick(const QObject* Sender, QPointF pixel) {
    using namespace map;
    const QPointF at = Chart2->pixelToData(pixel);
    if (CreateNodeMode) {
        {
            // The blocker keeps the check box's own handler from running; ShowGraphThings then
            // redraws the layers.
            const QSignalBlocker block(CheckBoxNet4);
            CheckBoxNet4->setChecked(true);
        }
        ShowGraphThings(Sender);
        MapClickX = at.x();
        MapClickY = at.y();
        // When loading fails, the creation mode stays on for another try.
        if (!loadInputsBeforeEdit()) return;
        const std::string name = m_toolHooks.newNodeName ? m_toolHooks.newNodeName() : std::string();
        // A name the code page cannot hold would lose characters and could
        // become another node's name.
        if (!base::heldByCp1252(name)) {
            m_sink->warn("The node name \"" + name +
                         "\" has characters that the code page Windows-1252 cannot hold; choose another name");
            return;
        }
        // The shared node append gives the node a fresh ID and its NodeVaried
        // row, and refuses a name that is empty or already taken.
        if (auto refusal = editing::AppendNode(base::utf8ToCp1252(name), MapClickX, MapClickY)) {
            m_sink->warn(*refusal);
            return;
        }
        // The new node is the last entry, since AppendNode has just added it.
        const auto& node = model::NodeFixed.back();
        NodeSeries->addPoint(node.X, node.Y, toQ(node.Name.utf8()));
        if (m_toolHooks.createNodeModeEnded) m_toolHooks.createNodeModeEnded();
        CreateNodeMode = false;
    }
    if (MoveNodeMode && MoveNodePicked) {
        MapClickX = at.x();
        MapClickY = at.y();
        // The coordinates are written before the move hook runs, and only for a valid node.
        if (validNode(SelectedNode)) {
            auto& node = model::NodeFixed[static_cast<std::size_t>(SelectedNode)];
            node.X = MapClickX;
            node.Y = MapClickY;
        }
        if (m_toolHooks.moveNode) m_toolHooks.moveNode(Sender);
    }
    if (OffGasCircleMode) {
        MapClickX = at.x();
        MapClickY = at.y();
        if (m_toolHooks.calcAccumulatedOffGas) m_toolHooks.calcAccumulatedOffGas(Sender);
    }
}

// ---- The position's copies --------------------------------------------------------------------

void TCV_MainForm::copyXYPosition(bool csv) {
    // From the map's pop-up: the position where it was opened; from the
    // label's pop-up: the position the label shows.
    if (m_popupOnMap) {
        const QPointF at = Chart2->pixelToData(m_popupPixel);
        map::XYPositionX = at.x();
        map::XYPositionY = at.y();
    }
    const char sep = base::decimalSeparator();
    std::string between = "\t";
    // The CSV separator avoids the decimal separator: ';' with a decimal comma, ',' with a decimal
    // point and nothing otherwise; for example with ',' the copy reads "12,50;7,00".
    if (csv) between = sep == ',' ? ";" : sep == '.' ? "," : "";
    QApplication::clipboard()->setText(toQ(base::formatFixed(map::XYPositionX, 2, sep) + between +
                                           base::formatFixed(map::XYPositionY, 2, sep)));
}

void TCV_MainForm::CopyXYpositionToClipTABClick() { copyXYPosition(false); }

void TCV_MainForm::CopyXYpositionToClipCSVClick() { copyXYPosition(true); }

// ---- Individual networks ------------------------------------------------------------------------

void TCV_MainForm::NetCheckBoxClick() {
    using namespace map;
    // Built once while the arrays are empty, and again when they hold the
    // ventilation window's air-flow nets (its list of nets is then empty).
    if ((BriskoNetOfPipe.empty() || IndividualNetsCheckListBox->count() == 0) && mapPipeCount() > 0) {
        IndividualNets nets = findIndividualNets();
        BriskoNetOfPipe = std::move(nets.netOfPipe);
        BriskoNetPipes = std::move(nets.nets);
        // Signals are blocked while the list is refilled, so the rows trigger no handler.
        const QSignalBlocker block(IndividualNetsCheckListBox);
        IndividualNetsCheckListBox->clear();
        for (const NetPipeCount& net : BriskoNetPipes) {
            auto* row = new QListWidgetItem(toQ(individualNetText(net)), IndividualNetsCheckListBox);
            row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
            // Every net starts checked, and row 0, the first net, becomes the current one.
            row->setCheckState(Qt::Checked);
        }
        IndividualNetsCheckListBox->setCurrentRow(0);
    }
    if (!BriskoNetOfPipe.empty()) {
        NetSeries->clear();
        const int selected = IndividualNetsCheckListBox->currentRow();
        // The smaller count is used, so that neither the pipe layout nor the net table is read
        // past its end.
        const std::size_t pipes = std::min(mapPipeCount(), BriskoNetOfPipe.size());
        for (std::size_t p = 0; p < pipes; ++p) {
            const std::int32_t net = BriskoNetOfPipe[p];
            // The net number is used as the row, so the rows must stay in the order of
            // BriskoNetPipes; a pipe whose row is missing or unchecked is not drawn.
            const QListWidgetItem* row = IndividualNetsCheckListBox->item(net);
            if (!row || row->checkState() != Qt::Checked) continue;
            const auto& l = model::PipeLayout[p];
            // The label is the bare pipe index; the current net is drawn red and the others lime.
            NetSeries->addArrow(l.UpX, l.UpY, l.DwX, l.DwY, QString::number(p), net == selected ? kRed : kLime);
        }
    }
    const bool shown = NetCheckBox->isChecked();
    NetSeries->setActive(shown);
    // The net view replaces the gravity and force pipe layers while it is shown.
    NetGravPipeSeries->setActive(!shown && CheckBoxNet1->isChecked());
    NetForcePipeSeries->setActive(!shown && CheckBoxNet2->isChecked());
    // Showing the nets here switches off the ventilation window's net picks.
    if (shown) BriskoNetLayerLive = false;
}

} // namespace corvane::ui
