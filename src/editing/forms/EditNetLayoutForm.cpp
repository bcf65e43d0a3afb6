/*
 * Builds the non-modal "Edit the layout of the network" window: a scrollable grid of titled
 * panels, one per layout tool, and a fixed bottom band with a note and an export button. Each
 * button does one of three things: it opens another window through a ToolWindows callback given to
 * setToolWindows, it toggles a map:: mode flag (shown by a bold caption), or it runs an editing::
 * operation at once and reports any refusal through the main window's message sink. The
 * constructor installs toolHooks on the main window, which calls them for double-clicks made while
 * a mode is armed and to fill the pick fields. The handlers share the map:: pick globals
 * (SelectedNode, SelectedNodePoint, PickedPipe) and the editing:: join and split state. After an
 * edit, the affected chart series are cleared before ShowGraphThings is called.
 */
#include "editing/forms/EditNetLayoutForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "editing/LayoutEdits.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditMemory.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// Global handle to the window; it starts null and nothing in this file sets it.
TCV_EditNetLayoutForm* CV_EditNetLayoutForm = nullptr;

namespace {

// Restores a node point's normal colour once its pick highlight is no longer needed.
const QColor kWhite(255, 255, 255);
// Colour of the callouts that ShowFlowLossBitBtnClick puts on the map.
const QColor kDeepPink(255, 20, 147);

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    // The object name is the member's name, so the widget can be found by name with Qt's
    // findChild.
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name, bool readOnly) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Read-only fields only show picks made on the map; the user cannot type into them.
    e->setReadOnly(readOnly);
    return e;
}

QLabel* wrapped(QWidget* parent, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

// A titled panel: the bold title line, then its descriptions.
QGroupBox* panel(QWidget* parent, const QString& title, std::initializer_list<QString> descriptions) {
    auto* box = new QGroupBox(parent);
    // Always a QVBoxLayout: callers add widgets through p->layout() and cast it back to
    // QVBoxLayout when they need addLayout.
    auto* layout = new QVBoxLayout(box);
    auto* heading = new QLabel(title, box);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    for (const QString& d : descriptions) layout->addWidget(wrapped(box, d));
    return box;
}

// A radio group with its items; the checked item's id is its position.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption, std::initializer_list<QString> items,
                      int checked, QButtonGroup*& group) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(box);
    // The group is parented to the box, so it lives as long as the box; the caller gets it back
    // through the reference parameter to read checkedId() later.
    group = new QButtonGroup(box);
    int id = 0;
    for (const QString& text : items) {
        auto* r = new QRadioButton(text, box);
        // Ids follow item order. For example, items {"Upstream", "Downstream"} with checked = 1
        // tick the second item, and checkedId() returns 1 until the user changes it.
        group->addButton(r, id);
        r->setChecked(id == checked);
        layout->addWidget(r);
        ++id;
    }
    return box;
}

// Guards every NodeFixed index taken from map::SelectedNode. -1 (no pick) fails the first test,
// and the cast to size_t happens only after n >= 0, so a negative value cannot wrap round into a
// huge index.
bool validNode(std::int32_t n) { return n >= 0 && static_cast<std::size_t>(n) < model::NodeFixed.size(); }

} // namespace

// deleteForm must not be null: DeletePipeBitBtnClick and SplitPipesBitBtnClick dereference it
// without a check.
TCV_EditNetLayoutForm::TCV_EditNetLayoutForm(TCV_MainForm* main, TCV_DeletePipesForm* deleteForm)
    : QDialog(main), m_main(main), m_deleteForm(deleteForm) {
    setObjectName(QStringLiteral("CV_EditNetLayoutForm"));
    setWindowTitle(QStringLiteral("Edit the layout of the network"));
    keepOnScreen(this);
    // Non-modal, so the user can keep double-clicking the main window's map while this window is
    // open.
    setModal(false);
    // The panels scroll when the screen is smaller than they need; the
    // bottom band with its note and the export button stays in view.
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea(this);
    // Lets the panels widget grow to the viewport's size and scroll only when the viewport is
    // smaller than the panels need.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panels = new QWidget(scroll);
    auto* grid = new QGridLayout(panels);

    QGroupBox* p = panel(this, QStringLiteral("Connect nodes with a pipe"), {QStringLiteral("Connect any two nodes by a pipe")});
    ConnectNodesBitBtn = button(p, "ConnectNodesBitBtn", QStringLiteral("Connect nodes with a pipe"));
    p->layout()->addWidget(ConnectNodesBitBtn);
    grid->addWidget(p, 0, 0);

    p = panel(this, QStringLiteral("Connect two pipes"),
              {QStringLiteral("Connect pipes by chosing an upstr and dwstr pipe. Then connect either dwstr to upstr node "
                              "or dwstr to o dwstr node")});
    UpstrPipeBitBtn = button(p, "UpstrPipeBitBtn", QStringLiteral("Upstr pipe"));
    UpstrPipeLabel = new QLabel(QStringLiteral("Upstr pipe"), p);
    UpstrPipeLabel->setObjectName(QStringLiteral("UpstrPipeLabel"));
    DwStrPipeBitBtn = button(p, "DwStrPipeBitBtn", QStringLiteral("Dwstr. pipe"));
    DwStrPipeLabel = new QLabel(QStringLiteral("Dwstr pipe"), p);
    DwStrPipeLabel->setObjectName(QStringLiteral("DwStrPipeLabel"));
    ConnectDwNodeUpNodeBitBtn = button(p, "ConnectDwNodeUpNodeBitBtn", QStringLiteral("Connect DwNode-UpNode"));
    ConnectDwNodeDwNodeBitBtn = button(p, "ConnectDwNodeDwNodeBitBtn", QStringLiteral("Connect DwNode-DwNode"));
    for (QWidget* w : std::initializer_list<QWidget*>{UpstrPipeBitBtn, UpstrPipeLabel, DwStrPipeBitBtn, DwStrPipeLabel,
                                                      ConnectDwNodeUpNodeBitBtn, ConnectDwNodeDwNodeBitBtn})
        p->layout()->addWidget(w);
    grid->addWidget(p, 1, 0);

    p = panel(this, QStringLiteral("Insert a node into a pipe"),
              {QStringLiteral("Double-click the pipe, hereby inserting a new nodes into it. Several nodes can be inserted "
                              "in several pipes. Then selected splitting of pipes")});
    InsertSplitNodesBitBtn = button(p, "InsertSplitNodesBitBtn", QStringLiteral("Insert nodes for splitting"));
    SplitNodeEdit = edit(p, "SplitNodeEdit", true);
    SplitPipesBitBtn = button(p, "SplitPipesBitBtn", QStringLiteral("Split pipes with new nodes"));
    for (QWidget* w : std::initializer_list<QWidget*>{InsertSplitNodesBitBtn, SplitNodeEdit, SplitPipesBitBtn})
        p->layout()->addWidget(w);
    // The arguments are row, column, row span and column span: this panel covers rows 0 and 1 of
    // column 1.
    grid->addWidget(p, 0, 1, 2, 1);

    p = panel(this, QStringLiteral("Create new nodes"),
              {QStringLiteral("Activate the function by clicking the button below. Then double-clicking on the map. The "
                              "nodes can then be connect by pipes")});
    CreateNodeBitBtn = button(p, "CreateNodeBitBtn", QStringLiteral("Create a node"));
    NewNodeEdit = edit(p, "NewNodeEdit", false);
    DeleteNodeBitBtn = button(p, "DeleteNodeBitBtn", QStringLiteral("Delete a node"));
    p->layout()->addWidget(CreateNodeBitBtn);
    p->layout()->addWidget(NewNodeEdit);
    p->layout()->addWidget(wrapped(p, QStringLiteral("Only nodes unatached to pipes can be deleted")));
    p->layout()->addWidget(DeleteNodeBitBtn);
    grid->addWidget(p, 2, 1, 2, 1);

    p = panel(this, QStringLiteral("Move a node"),
              {QStringLiteral("Double-click the node, hereby selecting it. Double-click canvas, hereby move it to")});
    MoveNodeBitBtn = button(p, "MoveNodeBitBtn", QStringLiteral("Move a node"));
    MoveNodeEdit = edit(p, "MoveNodeEdit", true);
    p->layout()->addWidget(MoveNodeBitBtn);
    p->layout()->addWidget(MoveNodeEdit);
    grid->addWidget(p, 3, 0);

    p = panel(this, QStringLiteral("Swap up-downstream pipe nodes"),
              {QStringLiteral("Use this when a pipe turns in the wrong direction. Most hydrodynamic models don't care "
                              "about this, but Corvane does, and such errors must hence be rectified")});
    SwapUpstrDwStrBitBtn = button(p, "SwapUpstrDwStrBitBtn", QStringLiteral("Swap up-dw nodes"));
    p->layout()->addWidget(SwapUpstrDwStrBitBtn);
    grid->addWidget(p, 0, 2);

    p = panel(this, QStringLiteral("Delete one or many pipes"),
              {QStringLiteral("Use this to select a series of pipes you want to delete from the network")});
    DeletePipeBitBtn = button(p, "DeletePipeBitBtn", QStringLiteral("Delete pipes"));
    p->layout()->addWidget(DeletePipeBitBtn);
    grid->addWidget(p, 1, 2);

    p = panel(this, QStringLiteral("Edit various aspects of a pipe"),
              {QStringLiteral("Use this to change pipe characteristics. You can copy information like from upstream and "
                              "downstream pipes")});
    EditPipeBitBtn = button(p, "EditPipeBitBtn", QStringLiteral("Edit a pipe"));
    p->layout()->addWidget(EditPipeBitBtn);
    grid->addWidget(p, 2, 2);

    p = panel(this, QStringLiteral("Smooth the pipe profile"),
              {QStringLiteral("Use this to smooth the pipe profile between some upstream and some downstream pipe"),
               QStringLiteral("You must first select a flow path, then smooth it on the pipe profile")});
    SmothProfileBitBtn = button(p, "SmothProfileBitBtn", QStringLiteral("Smoth pipe stretches"));
    p->layout()->addWidget(SmothProfileBitBtn);
    grid->addWidget(p, 3, 2);

    p = panel(this, QStringLiteral("Show locations were water is lost"),
              {QStringLiteral("Flow can be lost from the network when there are errors or when flow rates exceed "
                              "restrictions")});
    ShowFlowLossBitBtn = button(p, "ShowFlowLossBitBtn", QStringLiteral("Show losses"));
    ClearHighlightBitBtn = button(p, "ClearHighlightBitBtn", QStringLiteral("Un-mark"));
    p->layout()->addWidget(ShowFlowLossBitBtn);
    p->layout()->addWidget(ClearHighlightBitBtn);
    grid->addWidget(p, 0, 3);

    p = panel(this, QStringLiteral("Change a node of pipe"),
              {QStringLiteral("Set the upstr or dwstr node of a pipe to that of another pipe. "), QStringLiteral("Do this by:"),
               QStringLiteral("Double-click a pipe then double-click a node. The up/downstream elevation of the pipe is "
                              "set to the node elevation")});
    ChangePipeNodeBitBtn = button(p, "ChangePipeNodeBitBtn", QStringLiteral("Modify a pipe node"));
    // Defaults to the downstream node (id 1); DoModifyPipeNodeBitBtnClick treats id 0 as the
    // upstream node.
    UpDwNodeRadioGroup = radioGroup(p, "UpDwNodeRadioGroup", QStringLiteral("Which node to change"),
                                    {QStringLiteral("Upstream node of the pipe"), QStringLiteral("Downstream node of the pipe")},
                                    1, m_upDwNodeItems);
    // Defaults to id 0, which DoModifyPipeNodeBitBtnClick passes on as "take the new node's
    // elevation".
    ModZwhenChangeRadioGroup =
        radioGroup(p, "ModZwhenChangeRadioGroup", QStringLiteral("Modify node elevation"),
                   {QStringLiteral("Modify pipe node elevation to the new node"),
                    QStringLiteral("Keep the original node elevation of the pipe")},
                   0, m_modZItems);
    PipeToModifyNodeEdit = edit(p, "PipeToModifyNodeEdit", true);
    NodeToModifyPipeToEdit = edit(p, "NodeToModifyPipeToEdit", true);
    DoModifyPipeNodeBitBtn = button(p, "DoModifyPipeNodeBitBtn", QStringLiteral("Do the pipe / node change"));
    auto* pickRows = new QGridLayout;
    pickRows->addWidget(new QLabel(QStringLiteral("Pipe:"), p), 0, 0);
    pickRows->addWidget(PipeToModifyNodeEdit, 0, 1);
    pickRows->addWidget(new QLabel(QStringLiteral("Node:"), p), 1, 0);
    pickRows->addWidget(NodeToModifyPipeToEdit, 1, 1);
    p->layout()->addWidget(ChangePipeNodeBitBtn);
    p->layout()->addWidget(UpDwNodeRadioGroup);
    p->layout()->addWidget(ModZwhenChangeRadioGroup);
    // The cast is sound because panel() always gives the box a QVBoxLayout.
    static_cast<QVBoxLayout*>(p->layout())->addLayout(pickRows);
    p->layout()->addWidget(DoModifyPipeNodeBitBtn);
    grid->addWidget(p, 1, 3, 3, 1);

    p = panel(this, QStringLiteral("Modify not loaded force main diam."), {});
    ModForceMainDEdit = edit(p, "ModForceMainDEdit", false);
    // Default of 1 m/s; ModForceMainDBitBtnClick parses this text when the button is pressed.
    ModForceMainDEdit->setText(QStringLiteral("1"));
    ModForceMainDBitBtn = button(p, "ModForceMainDBitBtn", QStringLiteral("Modify"));
    auto* velocityRow = new QHBoxLayout;
    velocityRow->addWidget(new QLabel(QStringLiteral("Set flow velocity to: "), p));
    velocityRow->addWidget(ModForceMainDEdit);
    velocityRow->addWidget(new QLabel(QStringLiteral("m/s"), p));
    static_cast<QVBoxLayout*>(p->layout())->addLayout(velocityRow);
    p->layout()->addWidget(ModForceMainDBitBtn);
    grid->addWidget(p, 2, 0);

    // The bottom band.
    auto* band = new QWidget(this);
    // Without autoFillBackground the white palette colour would not be painted behind the band.
    band->setAutoFillBackground(true);
    QPalette white = band->palette();
    white.setColor(QPalette::Window, Qt::white);
    band->setPalette(white);
    auto* bandRow = new QHBoxLayout(band);
    auto* note = wrapped(band, QString::fromUtf8(editing::kEditLayoutNote));
    note->setObjectName(QStringLiteral("BottomNoteLabel"));
    note->setStyleSheet(QStringLiteral("color: maroon;"));
    ExportModNetBitBtn = button(band, "ExportModNetBitBtn", QStringLiteral("Export modified network"));
    bandRow->addWidget(note, 1);
    bandRow->addWidget(ExportModNetBitBtn);
    scroll->setWidget(panels);
    outer->addWidget(scroll, 1);
    outer->addWidget(band);
    resize(920, 533);

    connect(ConnectNodesBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ConnectNodesBitBtnClick);
    connect(UpstrPipeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::UpstrPipeBitBtnClick);
    connect(DwStrPipeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::DwStrPipeBitBtnClick);
    // Both join buttons share one handler, which tells the join kind from the Sender it is passed.
    connect(ConnectDwNodeUpNodeBitBtn, &QPushButton::clicked, this,
            [this] { ConnectDwNodeUpNodeBitBtnClick(ConnectDwNodeUpNodeBitBtn); });
    connect(ConnectDwNodeDwNodeBitBtn, &QPushButton::clicked, this,
            [this] { ConnectDwNodeUpNodeBitBtnClick(ConnectDwNodeDwNodeBitBtn); });
    connect(InsertSplitNodesBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::InsertSplitNodesBitBtnClick);
    connect(SplitPipesBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::SplitPipesBitBtnClick);
    connect(CreateNodeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::CreateNodeBitBtnClick);
    connect(DeleteNodeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::DeleteNodeBitBtnClick);
    connect(MoveNodeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::MoveNodeBitBtnClick);
    connect(SwapUpstrDwStrBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::SwapUpstrDwStrBitBtnClick);
    connect(DeletePipeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::DeletePipeBitBtnClick);
    connect(EditPipeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::EditPipeBitBtnClick);
    connect(SmothProfileBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::SmothProfileBitBtnClick);
    connect(ShowFlowLossBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ShowFlowLossBitBtnClick);
    connect(ClearHighlightBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ClearHighlightBitBtnClick);
    connect(ChangePipeNodeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ChangePipeNodeBitBtnClick);
    connect(DoModifyPipeNodeBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::DoModifyPipeNodeBitBtnClick);
    connect(ModForceMainDBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ModForceMainDBitBtnClick);
    connect(ExportModNetBitBtn, &QPushButton::clicked, this, &TCV_EditNetLayoutForm::ExportModNetBitBtnClick);
    // Starts with no callbacks, so every button tied to another window stays disabled until the
    // owner passes real ones.
    setToolWindows({});

    // The main window's double-clicks in the modes this window arms.
    auto& h = main->toolHooks();
    // The main window calls these hooks for double-clicks and picks made while this window's modes
    // are armed; each hook captures this.
    h.moveNode = [this](const QObject* sender) { MoveNode(sender); };
    h.deleteNodes = [this] { DeleteNodes(); };
    h.insertNodeIntoPipe = [this](const QObject* sender) { InsertNodeIntoPipe(sender); };
    // Besides showing the name, records where the picked node stood at that moment; MoveNode later
    // restores it there before asking for the move. A pick with an invalid SelectedNode leaves the
    // recorded position unchanged.
    h.setMoveNode = [this](const std::string& name) {
        MoveNodeEdit->setText(toQ(name));
        if (validNode(map::SelectedNode)) {
            const auto& n = model::NodeFixed[static_cast<std::size_t>(map::SelectedNode)];
            m_moveFromX = n.X;
            m_moveFromY = n.Y;
        }
    };
    h.setNodeToModifyPipe = [this](const std::string& name) { NodeToModifyPipeToEdit->setText(toQ(name)); };
    h.setPipeToModifyNode = [this](const std::string& name) { PipeToModifyNodeEdit->setText(toQ(name)); };
    h.newNodeName = [this] { return fromQ(NewNodeEdit->text()); };
    // When the main window ends a mode itself, the matching button loses its bold "armed" caption.
    h.createNodeModeEnded = [this] { armed(CreateNodeBitBtn, false); };
    h.deleteNodeModeEnded = [this] { armed(DeleteNodeBitBtn, false); };
}

// A std::function converts to true only when it holds a target, so each button is enabled exactly
// when its callback was given. Both join buttons depend on showJoin; buttons not listed here stay
// enabled whatever is passed.
void TCV_EditNetLayoutForm::setToolWindows(ToolWindows windows) {
    m_windows = std::move(windows);
    ConnectNodesBitBtn->setEnabled(static_cast<bool>(m_windows.showConnectNodes));
    ConnectDwNodeUpNodeBitBtn->setEnabled(static_cast<bool>(m_windows.showJoin));
    ConnectDwNodeDwNodeBitBtn->setEnabled(static_cast<bool>(m_windows.showJoin));
    SwapUpstrDwStrBitBtn->setEnabled(static_cast<bool>(m_windows.swapUpDwNodes));
    EditPipeBitBtn->setEnabled(static_cast<bool>(m_windows.showEditAPipe));
    SmothProfileBitBtn->setEnabled(static_cast<bool>(m_windows.showSmooth));
    ExportModNetBitBtn->setEnabled(static_cast<bool>(m_windows.showExportModNet));
}

void TCV_EditNetLayoutForm::closeEvent(QCloseEvent* event) {
    // Armed modes stay armed; the callouts go.
    m_main->XYcalloutsSeries->clear();
    QDialog::closeEvent(event);
}

// A bold caption is the only sign that a button's mode is armed, so every arm and disarm goes
// through here.
void TCV_EditNetLayoutForm::armed(QPushButton* b, bool on) {
    QFont f = b->font();
    f.setBold(on);
    b->setFont(f);
}

// The common toggle of a mode: arming ticks "Nodes" so that the nodes are drawn.
namespace {
// Flips the flag and returns its new value. Arming ticks the Nodes checkbox; disarming leaves it
// as it is. Example: false becomes true and the box is ticked; true becomes false and the box is
// untouched.
bool toggle(bool& mode, QCheckBox* nodes) {
    mode = !mode;
    if (mode) nodes->setChecked(true);
    return mode;
}
} // namespace

// ---- Other windows --------------------------------------------------------------------------

void TCV_EditNetLayoutForm::ConnectNodesBitBtnClick() {
    // Also checked here because the slot can be reached while no callback is set, even though the
    // button is then disabled.
    if (m_windows.showConnectNodes) m_windows.showConnectNodes();
}

void TCV_EditNetLayoutForm::chooseJoinPipe(bool upstream) {
    // An empty optional (no pipe selected in the list) ends the call without changing anything.
    const auto pipe = m_main->selectedListPipe();
    if (!pipe) return;
    // The index is used unchecked, so selectedListPipe must return a valid PipeLayout index.
    const auto& l = model::PipeLayout[static_cast<std::size_t>(*pipe)];
    (upstream ? editing::JoinUpstreamPipe : editing::JoinDownstreamPipe) = *pipe;
    if (upstream)
        UpstrPipeLabel->setText(QStringLiteral("From ") + toQ(l.PipeName.utf8()));
    else
        DwStrPipeLabel->setText(QStringLiteral(" to ") + toQ(l.PipeName.utf8()));
    // Cleared first, so only the pipe picked last is highlighted, even when the upstream and
    // downstream picks are both set.
    m_main->PipeSelectedSeries->clear();
    m_main->PipeSelectedSeries->addArrow(l.UpX, l.UpY, l.DwX, l.DwY);
}

void TCV_EditNetLayoutForm::UpstrPipeBitBtnClick() { chooseJoinPipe(true); }

void TCV_EditNetLayoutForm::DwStrPipeBitBtnClick() { chooseJoinPipe(false); }

void TCV_EditNetLayoutForm::ConnectDwNodeUpNodeBitBtnClick(const QObject* Sender) {
    // Without both choices the join would open on pipe 0 at both ends.
    if (auto missing = editing::joinChoiceMissing()) {
        m_main->messageSink().inform(*missing);
        return;
    }
    // 1 joins the downstream node to the other pipe's downstream node, 0 joins it to the upstream
    // node; the join window reads JoinMode.
    editing::JoinMode = Sender == ConnectDwNodeDwNodeBitBtn ? 1 : 0;
    if (m_windows.showJoin) m_windows.showJoin();
    // Only the labels and the highlight are reset here; the editing:: join picks keep their
    // values.
    UpstrPipeLabel->setText(QStringLiteral("From "));
    DwStrPipeLabel->setText(QStringLiteral(" to "));
    m_main->PipeSelectedSeries->clear();
}

void TCV_EditNetLayoutForm::SwapUpstrDwStrBitBtnClick() {
    if (m_windows.swapUpDwNodes) m_windows.swapUpDwNodes(SwapUpstrDwStrBitBtn);
}

void TCV_EditNetLayoutForm::DeletePipeBitBtnClick() {
    // The flag is only ever set here, never toggled back; it stays on while the delete window is
    // used.
    map::DeletePipesMode = true;
    m_deleteForm->show();
    m_deleteForm->raise();
}

void TCV_EditNetLayoutForm::EditPipeBitBtnClick() {
    if (m_windows.showEditAPipe) m_windows.showEditAPipe();
}

void TCV_EditNetLayoutForm::SmothProfileBitBtnClick() {
    if (m_windows.showSmooth) m_windows.showSmooth();
}

void TCV_EditNetLayoutForm::ExportModNetBitBtnClick() {
    if (m_windows.showExportModNet) m_windows.showExportModNet();
}

// ---- Mode toggles ----------------------------------------------------------------------------

void TCV_EditNetLayoutForm::CreateNodeBitBtnClick() {
    const bool on = toggle(map::CreateNodeMode, m_main->CheckBoxNet4);
    armed(CreateNodeBitBtn, on);
    // A name is proposed only when arming. The text is converted from CP1252, and newNodeName
    // later reads whatever the field holds, so the user may change it before double-clicking.
    if (on) NewNodeEdit->setText(toQ(base::cp1252ToUtf8(editing::proposeNewNodeName())));
    m_main->ShowGraphThings(CreateNodeBitBtn);
}

void TCV_EditNetLayoutForm::DeleteNodeBitBtnClick() {
    armed(DeleteNodeBitBtn, toggle(map::DeleteNodeMode, m_main->CheckBoxNet4));
    m_main->ShowGraphThings(DeleteNodeBitBtn);
}

void TCV_EditNetLayoutForm::MoveNodeBitBtnClick() {
    const bool on = toggle(map::MoveNodeMode, m_main->CheckBoxNet4);
    armed(MoveNodeBitBtn, on);
    // On disarm, the highlighted node goes back to white. The index is checked against the series,
    // because the series may have been cleared and refilled since the pick.
    if (!on && map::SelectedNodePoint >= 0 && map::SelectedNodePoint < m_main->NodeSeries->count())
        m_main->NodeSeries->setItemColor(map::SelectedNodePoint, kWhite);
    // Runs on both arm and disarm, so each move starts with no picked node and an empty field.
    MoveNodeEdit->clear();
    map::MoveNodePicked = false;
    m_main->ShowGraphThings(MoveNodeBitBtn);
}

void TCV_EditNetLayoutForm::ChangePipeNodeBitBtnClick() {
    const bool on = toggle(map::ChangePipeNodeMode, m_main->CheckBoxNet4);
    armed(ChangePipeNodeBitBtn, on);
    // The checkbox follows the mode: ticked while armed, unticked when disarmed.
    m_main->CheckBoxNet10->setChecked(on);
    if (on) {
        // Arming removes the old callouts, so only the marks of this change appear.
        m_main->XYcalloutsSeries->clear();
    } else if (map::SelectedNodePoint >= 0 && map::SelectedNodePoint < m_main->NodeSeries->count()) {
        m_main->NodeSeries->setItemColor(map::SelectedNodePoint, kWhite);
    }
    PipeToModifyNodeEdit->clear();
    NodeToModifyPipeToEdit->clear();
    m_main->ShowGraphThings(ChangePipeNodeBitBtn);
}

void TCV_EditNetLayoutForm::InsertSplitNodesBitBtnClick() {
    armed(InsertSplitNodesBitBtn, toggle(map::InsertSplitNodeMode, m_main->CheckBoxNet4));
    SplitNodeEdit->clear();
    m_main->ShowGraphThings(InsertSplitNodesBitBtn);
}

// ---- Node operations -----------------------------------------------------------------------

void TCV_EditNetLayoutForm::redrawNodesAndPipes() {
    // Only these four series are cleared before ShowGraphThings is called; the selection and
    // callout series keep their content.
    for (ChartSeries* s : std::initializer_list<ChartSeries*>{m_main->NetGravPipeSeries, m_main->NetForcePipeSeries,
                                                              m_main->NetChamberSeries, m_main->NodeSeries})
        s->clear();
    m_main->ShowGraphThings(this);
}

void TCV_EditNetLayoutForm::MoveNode(const QObject* Sender) {
    (void)Sender;
    const std::int32_t s = map::SelectedNode;
    if (validNode(s)) {
        // The main window has put the cursor into the node; the move itself decides.
        auto& n = model::NodeFixed[static_cast<std::size_t>(s)];
        const double x = n.X, y = n.Y;
        n.X = m_moveFromX;
        n.Y = m_moveFromY;
        // The wait cursor is set and restored around the call only; a refusal is shown after the
        // normal cursor is back.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto refusal = editing::MoveNode(s, x, y);
        QApplication::restoreOverrideCursor();
        if (refusal) m_main->messageSink().warn(*refusal);
        redrawNodesAndPipes();
    }
    // The mode ends after every double-click, even one with no valid node; the toggle also clears
    // the field and the highlight.
    if (map::MoveNodeMode) MoveNodeBitBtnClick();
}

void TCV_EditNetLayoutForm::DeleteNodes() {
    // A refusal leaves the drawing and the selection untouched.
    if (auto refusal = editing::DeleteNodes(map::SelectedNode)) {
        m_main->messageSink().warn(*refusal);
        return;
    }
    // -1 makes the later colour resets skip a point that no longer exists after the deletion.
    map::SelectedNodePoint = -1;
    m_main->NodeSeries->clear();
    m_main->ShowGraphThings(this);
}

void TCV_EditNetLayoutForm::DoModifyPipeNodeBitBtnClick() {
    // Only the checks happen on the field texts; the change itself uses map::PickedPipe and
    // map::SelectedNode.
    if (!map::ChangePipeNodeMode || PipeToModifyNodeEdit->text().isEmpty() || NodeToModifyPipeToEdit->text().isEmpty())
        return;
    // checkedId() 0 means the upstream node and "take the node's elevation", as the order of the
    // radio items gives.
    const bool upstream = m_upDwNodeItems->checkedId() == 0;
    const bool takeZ = m_modZItems->checkedId() == 0;
    if (auto refusal = editing::DoModifyPipeNode(map::PickedPipe, map::SelectedNode, upstream, takeZ)) {
        m_main->messageSink().warn(*refusal);
        return;
    }
    // The mode is ended directly, not through toggle(), so the Nodes checkbox is left as it is.
    armed(ChangePipeNodeBitBtn, false);
    map::ChangePipeNodeMode = false;
    if (map::SelectedNodePoint >= 0 && map::SelectedNodePoint < m_main->NodeSeries->count())
        m_main->NodeSeries->setItemColor(map::SelectedNodePoint, kWhite);
    PipeToModifyNodeEdit->clear();
    NodeToModifyPipeToEdit->clear();
    // The node series is not cleared: a pipe node change moves no node.
    for (ChartSeries* s : std::initializer_list<ChartSeries*>{m_main->NetGravPipeSeries, m_main->NetForcePipeSeries,
                                                              m_main->NetChamberSeries})
        s->clear();
    m_main->ShowGraphThings(DoModifyPipeNodeBitBtn);
    m_main->XYcalloutsSeries->clear();
    m_main->PipeSelectedSeries->clear();
    m_main->CheckBoxNet10->setChecked(false);
}

void TCV_EditNetLayoutForm::ShowFlowLossBitBtnClick() {
    // Cleared first, so pressing the button again does not stack the marks.
    m_main->XYcalloutsSeries->clear();
    for (const auto& mark : editing::flowLossMarks())
        m_main->XYcalloutsSeries->addPoint(mark.x, mark.y, toQ(mark.text), kDeepPink);
}

void TCV_EditNetLayoutForm::ClearHighlightBitBtnClick() { m_main->XYcalloutsSeries->clear(); }

void TCV_EditNetLayoutForm::ModForceMainDBitBtnClick() {
    double v = 0;
    // Parsed with the user's decimal separator; a text that is not a number stops the handler
    // before anything is sized.
    if (!base::parseNumber(fromQ(ModForceMainDEdit->text()), base::decimalSeparator(), v)) {
        m_main->messageSink().error("The diameter must be a floating type number");
        return;
    }
    editing::ForceMainSizing sizing;
    // The value is passed on as the velocity the label names, in m/s; a refusal text means nothing
    // was changed.
    if (auto refusal = editing::sizeForceMains(v, sizing)) {
        m_main->messageSink().error(*refusal);
        return;
    }
    // Each report line becomes its own warning, after conversion from CP1252.
    for (const std::string& line : sizing.lines) m_main->messageSink().warn(base::cp1252ToUtf8(line));
    // Example: withoutFlow = 3 gives "3 force mains carry no flow in the first time step and were
    // left unchanged".
    if (sizing.withoutFlow > 0)
        m_main->messageSink().inform(std::to_string(sizing.withoutFlow) +
                                     " force mains carry no flow in the first time step and were left unchanged");
}

// ---- Splitting -----------------------------------------------------------------------------

void TCV_EditNetLayoutForm::InsertNodeIntoPipe(const QObject* Sender) {
    editing::PipeLayer layer = editing::PipeLayer::None;
    std::int32_t arrow = -1;
    // The series that sent the double-click gives the layer, and each layer has its own picked
    // arrow index. Any other sender leaves None and -1, and editing::InsertNodeIntoPipe decides
    // what to do with them.
    if (Sender == m_main->NetGravPipeSeries) layer = editing::PipeLayer::Gravity, arrow = map::PickedArrowIndex;
    if (Sender == m_main->NetForcePipeSeries) layer = editing::PipeLayer::Force, arrow = map::PickedForceArrowIndex;
    if (Sender == m_main->NetChamberSeries) layer = editing::PipeLayer::Chamber, arrow = map::PickedChamberArrowIndex;
    std::string name;
    if (auto refusal = editing::InsertNodeIntoPipe(map::PickedPipe, map::MapCursorX, map::MapCursorY, layer, arrow, name)) {
        // The mode stays armed for another try.
        m_main->messageSink().warn(*refusal);
        return;
    }
    // On success the new node's name comes back through `name`, in CP1252.
    SplitNodeEdit->setText(toQ(base::cp1252ToUtf8(name)));
    // The last entry of NodeFixed is taken as the node just inserted, and only that point is added
    // to the drawing.
    const auto& node = model::NodeFixed.back();
    m_main->NodeSeries->addPoint(node.X, node.Y, toQ(node.Name.utf8()));
    // One node per arming: the mode ends after a successful insert, so each further node needs the
    // button again.
    armed(InsertSplitNodesBitBtn, false);
    map::InsertSplitNodeMode = false;
}

void TCV_EditNetLayoutForm::SplitPipesBitBtnClick() {
    // With no pending splits the button does nothing, not even the wait cursor.
    if (editing::PipesToSplit.empty()) return;
    {
        // The braces limit the wait cursor to the split and the refresh; it is gone before the
        // delete window closes.
        WaitCursor wait;
        // On std::bad_alloc the message is shown, the network is unchanged, and the refresh and
        // the clearing below are skipped.
        if (!editWithinMemory(m_main->messageSink(), [] { editing::SplitPipes(); })) return;
        // The delete window is refreshed after the split, before it is closed.
        m_deleteForm->refreshAfterRemoval();
    }
    m_deleteForm->close();
    SplitNodeEdit->clear();
}

} // namespace corvane::ui
