/*
 * Builds a new pipe between two network nodes picked on the map and appends it to the network.
 * Each end is taken either by pressing its button after a node is picked, or by pressing first and
 * then double-clicking a node, which the main window reports through the connectNodePicked hook.
 * Taking an end lists the pipes at that node in the grids widget. Once both ends are distinct
 * nodes, the chosen pipe's section seeds editing::EditBuffer, which the grid shows for adjustment.
 * Saving runs editing::CreateNewPipe and refreshes the main window's pipe lists and layers, while
 * showing and hiding switch map::ConnectNodesMode on and off.
 */
#include "editing/forms/ConnectNodesForm.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Cp1252.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/forms/EditMemory.h"
#include "editing/forms/PipeGridsWidget.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_ConnectNodesForm* CV_ConnectNodesForm = nullptr;

namespace {

// White repaints the map point of a taken node, lime marks the upstream end and sky blue the
// downstream end.
const QColor kWhite(255, 255, 255);
const QColor kLime(0, 255, 0);
const QColor kSkyBlue(166, 202, 240);

// The sign test comes first, so -1, the "not taken" value, fails here rather than being cast to a
// huge size_t.
bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < model::PipeLayout.size(); }
bool validNode(std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < model::NodeFixed.size(); }

// A push button owned by parent, with its caption read as UTF-8 and its object name set through
// named.
QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    return named(new QPushButton(QString::fromUtf8(caption), parent), name);
}

} // namespace

TCV_ConnectNodesForm::TCV_ConnectNodesForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("CV_ConnectNodesForm"));
    setWindowTitle(QStringLiteral("Connect nodes by a pipe"));
    keepOnScreen(this);
    // Non-modal, so the main window's map keeps taking the node picks this window waits for.
    setModal(false);
    resize(1258, 562);
    Grids = named(new PipeGridsWidget(this, main, false, QStringLiteral("Pipe joining the nodes")), "Grids");
    UpstrNodeBitBtn = button(this, "UpstrNodeBitBtn", "Upstr node ");
    DwstrNodeBitBtn = button(this, "DwstrNodeBitBtn", "Dwstr node");
    UpstrNodeLabel = named(new QLabel(QStringLiteral("Upstr node: "), this), "UpstrNodeLabel");
    DwstrNodeLabel = named(new QLabel(QStringLiteral("Dwstr node: "), this), "DwstrNodeLabel");
    RecalcSlopeBitBtn = button(this, "RecalcSlopeBitBtn", "Recalc new slope");
    RecalcUpZBitBtn = button(this, "RecalcUpZBitBtn", "Recalc upstream z");
    RecalcDwZBitBtn = button(this, "RecalcDwZBitBtn", "Recalc downstream z");
    SavePipeWithUpdateBitBtn = button(this, "SavePipeWithUpdateBitBtn", "Create the new pipe");
    ClearSelectionsBitBtn = button(this, "ClearSelectionsBitBtn", "Clear all selections");
    CloseBitBtn = button(this, "CloseBitBtn", "&Close");
    InstructionLabel = named(new QLabel(QStringLiteral(
                                            "Chose an upstream node, then chose an downstream node. If there are more "
                                            "than one pipe at the nodes,  chose which one to inherit the pipe geometry "
                                            "from. Modify as you see fit, then save with update"),
                                        this),
                             "InstructionLabel");
    InstructionLabel->setWordWrap(true);

    auto* nodes = new QGridLayout;
    nodes->addWidget(UpstrNodeBitBtn, 0, 0);
    nodes->addWidget(UpstrNodeLabel, 0, 1);
    nodes->addWidget(DwstrNodeBitBtn, 1, 0);
    nodes->addWidget(DwstrNodeLabel, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {RecalcSlopeBitBtn, RecalcUpZBitBtn, RecalcDwZBitBtn, SavePipeWithUpdateBitBtn,
                           ClearSelectionsBitBtn, CloseBitBtn})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InstructionLabel);
    layout->addLayout(nodes);
    // Stretch 1 gives the grids all the height the dialog gains when resized; the labels and
    // button rows keep their own heights.
    layout->addWidget(Grids, 1);
    layout->addLayout(buttons);

    connect(UpstrNodeBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::UpstrNodeBitBtnClick);
    connect(DwstrNodeBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::DwstrNodeBitBtnClick);
    connect(RecalcSlopeBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::RecalcSlopeBitBtnClick);
    connect(RecalcUpZBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::RecalcUpZBitBtnClick);
    connect(RecalcDwZBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::RecalcDwZBitBtnClick);
    connect(SavePipeWithUpdateBitBtn, &QPushButton::clicked, this,
            &TCV_ConnectNodesForm::SavePipeWithUpdateBitBtnClick);
    connect(ClearSelectionsBitBtn, &QPushButton::clicked, this, &TCV_ConnectNodesForm::ClearSelectionsBitBtnClick);
    // QDialog::close hides the window without a spontaneous event, so hideEvent runs FormClose for
    // this button too.
    connect(CloseBitBtn, &QPushButton::clicked, this, &QDialog::close);

    // The indices this window holds follow the removals of the other tools.
    editing::ToolNodeIndices.insert(editing::ToolNodeIndices.end(), {&ConnectUpNode, &ConnectDwNode});
    // The main window calls this after a node pick; nodePicked ignores the call unless this window
    // is visible and an end is armed.
    main->toolHooks().connectNodePicked = [this] { nodePicked(); };
}

TCV_ConnectNodesForm::~TCV_ConnectNodesForm() {
    // Both pointers are removed so that the other tools' removals no longer write into this object
    // once it is gone.
    std::erase_if(editing::ToolNodeIndices, [this](std::int32_t* n) { return n == &ConnectUpNode || n == &ConnectDwNode; });
    map::ConnectNodesMode = false;
}

void TCV_ConnectNodesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_ConnectNodesForm::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    // A minimised desktop hides the window without closing it.
    if (!event->spontaneous()) FormClose();
}

// Each show starts clean: the headings are rewritten, picks on the map are routed to this tool,
// and no end is taken.
void TCV_ConnectNodesForm::FormShow() {
    Grids->writeHeadings();
    map::ConnectNodesMode = true;
    ClearNewPipe();
}

// The taken end indices are kept here and are only reset by ClearNewPipe on the next show.
void TCV_ConnectNodesForm::FormClose() {
    map::ConnectNodesMode = false;
    Armed = ArmedEnd::None;
    m_main->XYcalloutsSeries->clear();
}

void TCV_ConnectNodesForm::showMessage(const std::string& text) { m_main->messageSink().error(base::cp1252ToUtf8(text)); }

// Resets both ends and every buffer field the grid reads from, so a save before any pick finds
// both ends invalid and creates nothing.
void TCV_ConnectNodesForm::ClearNewPipe() {
    ConnectUpNode = ConnectDwNode = -1;
    Armed = ArmedEnd::None;
    m_main->CheckBoxNet4->setChecked(true);
    m_main->ShowGraphThings(ClearSelectionsBitBtn);
    Grids->clearGrids();
    Grids->setKindItems(0, 0, 0);
    UpstrNodeLabel->setText(QStringLiteral("Upstr node: "));
    DwstrNodeLabel->setText(QStringLiteral("Dwstr node: "));
    auto& b = editing::EditBuffer;
    b.PipeName = "";
    b.UpNodeName = "";
    b.DwNodeName = "";
    b.PipeShape = "";
    b.PipeType = "";
    b.PipeID = b.UpNodeIDno = b.DwNodeIDno = -1;
    Grids->UpPipesListBox->clear();
    Grids->DwPipesListBox->clear();
    Grids->UpListPipes.clear();
    Grids->DwListPipes.clear();
}

// Rebuilds the callouts from scratch each time. For example, with ConnectUpNode 5 and
// ConnectDwNode -1, only one lime "Upstr" callout is placed, at node 5's X and Y.
void TCV_ConnectNodesForm::drawEndMarkers() {
    m_main->XYcalloutsSeries->clear();
    const struct {
        std::int32_t node;
        const char* label;
        QColor colour;
    } ends[] = {{ConnectUpNode, "Upstr", kLime}, {ConnectDwNode, "Dwstr", kSkyBlue}};
    for (const auto& e : ends)
        if (validNode(e.node)) {
            const auto& n = model::NodeFixed[static_cast<std::size_t>(e.node)];
            m_main->XYcalloutsSeries->addPoint(n.X, n.Y, QString::fromLatin1(e.label), e.colour);
        }
}

// The order matters: the end and its label are set first, then the markers and the pipe list. The
// new pipe is built only after listPipes has chosen a pipe at this node.
void TCV_ConnectNodesForm::takeNode(bool upstream) {
    // Without a node picked on the map the button does nothing.
    if (!validNode(map::SelectedNode)) return;
    (upstream ? ConnectUpNode : ConnectDwNode) = map::SelectedNode;
    const QString name = toQ(model::NodeFixed[static_cast<std::size_t>(map::SelectedNode)].Name.utf8());
    if (upstream)
        UpstrNodeLabel->setText(QStringLiteral("Upstr node: ") + name);
    else
        DwstrNodeLabel->setText(QStringLiteral("Dwstr node: ") + name);
    drawEndMarkers();
    listPipes(upstream);
    // When both ends are the same node, no pipe is built; the labels and markers still show the
    // choice.
    if (validNode(ConnectUpNode) && validNode(ConnectDwNode) && ConnectUpNode != ConnectDwNode) PopulateNewPipe();
    // The point index is checked against the series count before it is repainted, because it is
    // held apart from the series itself.
    if (map::SelectedNodePoint >= 0 && map::SelectedNodePoint < m_main->NodeSeries->count())
        m_main->NodeSeries->setItemColor(map::SelectedNodePoint, kWhite);
}

void TCV_ConnectNodesForm::UpstrNodeBitBtnClick() { pressEnd(true); }

void TCV_ConnectNodesForm::DwstrNodeBitBtnClick() { pressEnd(false); }

// A press takes the node picked on the map, unless none is picked or the one
// picked is already the other end: then the press arms its end, and the next
// node picked is taken for it. So both "pick, then press" and "press, then
// pick" fill the end whose button was pressed.
void TCV_ConnectNodesForm::pressEnd(bool upstream) {
    const std::int32_t other = upstream ? ConnectDwNode : ConnectUpNode;
    // Comparing with the other end keeps one node from filling both. For example, with
    // ConnectUpNode 7 and node 7 still selected, pressing Dwstr arms the downstream end instead of
    // taking 7 again.
    if (validNode(map::SelectedNode) && map::SelectedNode != other) {
        Armed = ArmedEnd::None;
        showArmed();
        takeNode(upstream);
        return;
    }
    Armed = upstream ? ArmedEnd::Up : ArmedEnd::Dw;
    showArmed();
}

// The end is disarmed before takeNode, so a later pick cannot fill it again. Unlike pressEnd, this
// does not compare the node with the other end; takeNode then skips building when both ends match.
void TCV_ConnectNodesForm::nodePicked() {
    if (!isVisible() || Armed == ArmedEnd::None || !validNode(map::SelectedNode)) return;
    const bool upstream = Armed == ArmedEnd::Up;
    Armed = ArmedEnd::None;
    showArmed();
    takeNode(upstream);
}

// The label of an armed end asks for the pick; the other shows its node.
void TCV_ConnectNodesForm::showArmed() {
    // An armed end shows the prompt, an end not taken shows only its caption, and otherwise the
    // caption is followed by the node's name.
    const auto text = [](const char* caption, std::int32_t node, bool armed) {
        if (armed) return QString::fromLatin1(caption) + QStringLiteral("double-click a node on the map");
        if (!validNode(node)) return QString::fromLatin1(caption);
        return QString::fromLatin1(caption) + toQ(model::NodeFixed[static_cast<std::size_t>(node)].Name.utf8());
    };
    UpstrNodeLabel->setText(text("Upstr node: ", ConnectUpNode, Armed == ArmedEnd::Up));
    DwstrNodeLabel->setText(text("Dwstr node: ", ConnectDwNode, Armed == ArmedEnd::Dw));
}

// Replaces the rows for one end with the pipes editing finds at that end's node, then lists their
// names. The first row becomes the chosen pipe and its grid is filled.
void TCV_ConnectNodesForm::listPipes(bool upstream) {
    QListWidget* list = upstream ? Grids->UpPipesListBox : Grids->DwPipesListBox;
    std::vector<std::int32_t>& rows = upstream ? Grids->UpListPipes : Grids->DwListPipes;
    rows = upstream ? editing::MakeUpListOfPipes(ConnectUpNode) : editing::MakeDwListOfPipes(ConnectDwNode);
    list->clear();
    for (const std::int32_t q : rows) list->addItem(toQ(model::PipeLayout[static_cast<std::size_t>(q)].PipeName.utf8()));
    if (rows.empty()) return; // the chosen pipe and its grid stay
    (upstream ? Grids->ChosenUpPipe : Grids->ChosenDwPipe) = rows.front();
    list->setCurrentRow(0);
    if (upstream)
        Grids->PopulateUpStrGrid(rows.front());
    else
        Grids->PopulateDwStrGrid(rows.front());
}

void TCV_ConnectNodesForm::MakeUpListOfPipes() { listPipes(true); }

void TCV_ConnectNodesForm::MakeDwListOfPipes() { listPipes(false); }

void TCV_ConnectNodesForm::UpPipesListBoxClick() { Grids->UpPipesListBoxClick(); }

void TCV_ConnectNodesForm::DwPipesListBoxClick() { Grids->DwPipesListBoxClick(); }

// Reads the chosen pipes left by listPipes, so it must run after both ends have been listed.
void TCV_ConnectNodesForm::PopulateNewPipe() {
    // The section of the pipe chosen at the upstream node, else at the downstream node.
    std::int32_t from = -1;
    // The list-empty tests matter because listPipes leaves ChosenUpPipe and ChosenDwPipe unchanged
    // for a node without pipes. Without them, a pipe from an earlier node could be used. With both
    // lists empty, -1 is passed on.
    if (!Grids->UpListPipes.empty() && validPipe(Grids->ChosenUpPipe))
        from = Grids->ChosenUpPipe;
    else if (!Grids->DwListPipes.empty() && validPipe(Grids->ChosenDwPipe))
        from = Grids->ChosenDwPipe;
    model::PipeLayoutType built;
    // On a refusal, EditBuffer and the grid keep their previous contents.
    if (auto refusal = editing::PopulateNewPipe(ConnectUpNode, ConnectDwNode, from, built)) return showMessage(*refusal);
    editing::EditBuffer = built;
    Grids->PopulatePipeStrGrid(built);
}

// Creates the pipe only when both ends are taken and loadInputsBeforeEdit agrees. If
// editWithinMemory fails, nothing is refreshed; in every other case the callouts are cleared and
// the pipe lists and layers are redrawn.
void TCV_ConnectNodesForm::SavePipeWithUpdateBitBtnClick() {
    if (validNode(ConnectUpNode) && validNode(ConnectDwNode) && m_main->loadInputsBeforeEdit()) {
        std::optional<std::string> refusal;
        std::vector<std::string> notes;
        if (!editWithinMemory(m_main->messageSink(), [&] {
                refusal = editing::CreateNewPipe(ConnectUpNode, ConnectDwNode, Grids->pipeCells(),
                                                 Grids->pipeKindItem(), &notes);
            }))
            return;
        if (refusal) showMessage(*refusal);
        // The problem lines of the values typed.
        std::string said;
        // Notes are joined with a blank line between them: {"a", "b"} becomes "a\n\nb", each
        // converted from CP1252.
        for (const std::string& line : notes) said += (said.empty() ? "" : "\n\n") + base::cp1252ToUtf8(line);
        if (!said.empty()) m_main->messageSink().inform(said);
    }
    m_main->XYcalloutsSeries->clear();
    // The wait cursor lasts to the end of the function, covering both the refill and the redraw.
    WaitCursor wait;
    m_main->RefillPipeLists();
    m_main->RedrawPipeLayers();
}

// Each recalc button hands the matching editing function to the grids widget, which applies it to
// its cells.
void TCV_ConnectNodesForm::RecalcSlopeBitBtnClick() { Grids->recalc(editing::recalcSlope); }

void TCV_ConnectNodesForm::RecalcUpZBitBtnClick() { Grids->recalc(editing::recalcUpZ); }

void TCV_ConnectNodesForm::RecalcDwZBitBtnClick() { Grids->recalc(editing::recalcDwZ); }

} // namespace corvane::ui
