/*
 * Builds a non-modal truncation window. Its boundary and inside selection modes,
 * map::TruncBoundaryMode and map::TruncInsideMode, are armed one at a time. The main window's node
 * double-clicks reach MarkTruncNodes, EnableTruncating and DisableTruncating through hooks
 * installed by the constructor. The selection lives in editing:: and map:: globals, and is drawn
 * by recolouring points of the main window's NodeSeries. Truncating calls editing::truncateNetwork
 * and draws the enclosed pipes as arrows on MarkPipesSeries, which enables saving and exporting.
 * Showing the window rebuilds the truncation node-name list, and closing it clears every selection
 * and empties that list.
 */
#include "editing/forms/TruncateForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "editing/Extraction.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/Truncation.h"
#include "editing/TruncationExport.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/WaitCursor.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_TruncateForm* CV_TruncateForm = nullptr;

namespace {

// After a truncation, the pipe count is appended after a space. Clearing all selections restores
// this bare caption.
constexpr const char* kCountCaption = "Number of pipes in the isolated network:";

// The low byte becomes red, bits 8–15 green and bits 16–23 blue; for example 0x0000FF paints red.
QColor colourOf(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

// A bold button shows which selection mode is armed.
void setBold(QPushButton* button, bool bold) {
    QFont f = button->font();
    f.setBold(bold);
    button->setFont(f);
}

// Both sides of a comparison in pointOfNode go through this folding, so labels are converted to
// CP-1252 first.
std::string foldName(std::string_view cp1252) { return model::SortedNameList::foldCase(cp1252); }

} // namespace

TCV_TruncateForm::TCV_TruncateForm(TCV_MainForm& main, base::MessageSink& sink, FileChooser& chooser, QWidget* parent)
    : QDialog(parent), m_main(main), m_sink(sink), m_chooser(chooser) {
    setWindowTitle(QStringLiteral("Truncate network, flow, matter"));
    keepOnScreen(this);
    setModal(false);
    const auto button = [this](QPushButton*& b, const char* name, const char* caption) {
        b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
    };
    const auto label = [this](QLabel*& l, const char* name, const char* caption) {
        l = new QLabel(QString::fromUtf8(caption), this);
        l->setObjectName(QString::fromLatin1(name));
    };
    label(Label1, "Label1", "Select nodes which are the upstream and downstream boundaries of the truncation");
    button(TruncNetSelectBoundariesBitBtn, "TruncNetSelectBoundariesBitBtn", "Select boundary nodes enclosing the selection");
    label(Label3, "Label3", "Node size");
    NodeSizeSpinEdit = new QSpinBox(this);
    NodeSizeSpinEdit->setObjectName(QStringLiteral("NodeSizeSpinEdit"));
    // FormShow overwrites the value with the node series' pointer width. The value is applied as
    // the pointer size when boundary selection is clicked and when nodes are loaded.
    NodeSizeSpinEdit->setRange(1, 50);
    button(TruncNetSelectInsideNodeBitBtn, "TruncNetSelectInsideNodeBitBtn", "Select a node inside the selected boundary");
    button(ShowTruncatedNetBitBtn, "ShowTruncatedNetBitBtn", "Truncate the network");
    ColorBox1 = new QComboBox(this);
    ColorBox1->setObjectName(QStringLiteral("ColorBox1"));
    // Each entry carries its QColor as item data, which ShowTruncatedNetBitBtnClick reads with
    // currentData.
    for (const auto& [name, colour] : {std::pair{"Lime", QColor(0, 255, 0)}, std::pair{"Red", QColor(255, 0, 0)},
                                       std::pair{"Blue", QColor(0, 0, 255)}, std::pair{"Fuchsia", QColor(255, 0, 255)},
                                       std::pair{"Aqua", QColor(0, 255, 255)}, std::pair{"Yellow", QColor(255, 255, 0)},
                                       std::pair{"Black", QColor(0, 0, 0)}})
        ColorBox1->addItem(QString::fromLatin1(name), colour);
    label(Label2, "Label2", kCountCaption);
    button(ClearShownNetBitBtn, "ClearShownNetBitBtn", "Clear the shown network");
    button(ClearAllSelectionsBitBtn, "ClearAllSelectionsBitBtn", "Clear all selections and network");
    button(LoadTruncNodesBitBtn, "LoadTruncNodesBitBtn", "Load truncation nodes");
    button(SaveTruncNodesBitBtn, "SaveTruncNodesBitBtn", "Save truncation nodes");
    button(ExportTruncNetBitBtn, "ExportTruncNetBitBtn", "Export the truncated network");
    button(CloseBitBtn, "CloseBitBtn", "&Close");

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(TruncNetSelectBoundariesBitBtn, 1, 0);
    auto* size = new QHBoxLayout();
    size->addWidget(Label3);
    size->addWidget(NodeSizeSpinEdit);
    grid->addLayout(size, 1, 1);
    grid->addWidget(TruncNetSelectInsideNodeBitBtn, 2, 0);
    grid->addWidget(ShowTruncatedNetBitBtn, 3, 0);
    grid->addWidget(ColorBox1, 3, 1);
    grid->addWidget(Label2, 4, 0, 1, 2);
    grid->addWidget(ClearShownNetBitBtn, 5, 0);
    grid->addWidget(ClearAllSelectionsBitBtn, 5, 1);
    grid->addWidget(LoadTruncNodesBitBtn, 6, 0);
    grid->addWidget(SaveTruncNodesBitBtn, 6, 1);
    grid->addWidget(ExportTruncNetBitBtn, 7, 0);
    grid->addWidget(CloseBitBtn, 7, 1);

    // At the start, only boundary selection, loading and closing are enabled. Inside-node
    // selection is enabled once a mark succeeds or a file is loaded. The truncating group follows
    // the hooks or a load. Save and export become available after a truncation.
    TruncNetSelectInsideNodeBitBtn->setEnabled(false);
    setTruncatingEnabled(false);
    SaveTruncNodesBitBtn->setEnabled(false);
    ExportTruncNetBitBtn->setEnabled(false);

    connect(TruncNetSelectBoundariesBitBtn, &QPushButton::clicked, this,
            &TCV_TruncateForm::TruncNetSelectBoundariesBitBtnClick);
    connect(TruncNetSelectInsideNodeBitBtn, &QPushButton::clicked, this,
            &TCV_TruncateForm::TruncNetSelectInsideNodeBitBtnClick);
    connect(ShowTruncatedNetBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::ShowTruncatedNetBitBtnClick);
    connect(ClearShownNetBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::ClearShownNetBitBtnClick);
    connect(ClearAllSelectionsBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::ClearAllSelectionsBitBtnClick);
    connect(LoadTruncNodesBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::LoadTruncNodesBitBtnClick);
    connect(SaveTruncNodesBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::SaveTruncNodesBitBtnClick);
    connect(ExportTruncNetBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::ExportTruncNetBitBtnClick);
    connect(CloseBitBtn, &QPushButton::clicked, this, &TCV_TruncateForm::CloseBitBtnClick);

    // The hooks capture this, so the window must exist whenever the main window calls them.
    auto& hooks = m_main.toolHooks();
    hooks.markTruncNodes = [this] { MarkTruncNodes(); };
    hooks.enableTruncating = [this] { EnableTruncating(); };
    hooks.disableTruncating = [this] { DisableTruncating(); };
}

void TCV_TruncateForm::showModeless() {
    show();
    raise();
    activateWindow();
}

void TCV_TruncateForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_TruncateForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_TruncateForm::FormShow() {
    TruncNetSelectBoundariesBitBtn->setFocus();
    // Each show removes the callouts and pipe marks left on the main window and resets TruncShown
    // before selection starts again.
    m_main.XYcalloutsSeries->clear();
    m_main.MarkPipesSeries->clear();
    editing::TruncShown = false;
    NodeSizeSpinEdit->setValue(m_main.NodeSeries->pointerWidth());
    editing::buildTruncNodeNameList();
}

void TCV_TruncateForm::FormClose() {
    // Clearing first repaints the selected points and disables the dependent buttons, and only
    // then is the name list emptied.
    ClearAllSelectionsBitBtnClick();
    editing::TruncNodeNameList = {};
}

void TCV_TruncateForm::showNodes(const QObject* sender) {
    // The node layer is switched on and redrawn only when it is off, so repeated calls do no
    // redraw.
    if (!m_main.CheckBoxNet4->isChecked()) {
        m_main.CheckBoxNet4->setChecked(true);
        m_main.ShowGraphThings(sender);
    }
}

// Arms the mode of `own` (clearing the other's), or disarms it when armed:
// the two modes are never on together.
void TCV_TruncateForm::toggleMode(bool& own, QPushButton* ownButton, bool& other, QPushButton* otherButton) {
    // The nodes are made visible first, even when the click disarms the mode. For example, with
    // boundary mode armed, clicking the inside button arms inside mode and unbolds the boundary
    // button; a second click disarms inside mode and leaves both off.
    showNodes(ownButton);
    if (own) {
        own = false;
        setBold(ownButton, false);
    } else {
        setBold(ownButton, true);
        ownButton->setFocus();
        own = true;
        other = false;
        setBold(otherButton, false);
    }
}

void TCV_TruncateForm::TruncNetSelectBoundariesBitBtnClick() {
    // The spin box size is applied before toggling, so it takes effect on both arming and
    // disarming.
    m_main.NodeSeries->setPointerSize(NodeSizeSpinEdit->value(), NodeSizeSpinEdit->value());
    toggleMode(map::TruncBoundaryMode, TruncNetSelectBoundariesBitBtn, map::TruncInsideMode,
               TruncNetSelectInsideNodeBitBtn);
}

void TCV_TruncateForm::TruncNetSelectInsideNodeBitBtnClick() {
    toggleMode(map::TruncInsideMode, TruncNetSelectInsideNodeBitBtn, map::TruncBoundaryMode,
               TruncNetSelectBoundariesBitBtn);
}

void TCV_TruncateForm::paint(std::int32_t point, std::uint32_t bgr) {
    // Out-of-range points, including -1 for "no point", are ignored, so callers may pass
    // unresolved lookups straight in.
    if (point >= 0 && point < m_main.NodeSeries->count()) m_main.NodeSeries->setItemColor(point, colourOf(bgr));
}

std::int32_t TCV_TruncateForm::pointOfNode(std::int32_t node) const {
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeFixed.size()) return -1;
    const std::string name = foldName(model::NodeFixed[static_cast<std::size_t>(node)].Name.view());
    const PointSeries& s = *m_main.NodeSeries;
    // Linear scan that converts and folds every label. The first match wins, and -1 is returned
    // when no label matches or the node index is outside NodeFixed.
    for (int i = 0; i < s.count(); ++i)
        if (foldName(base::utf8ToCp1252(s.label(i).toStdString())) == name) return i;
    return -1;
}

std::int32_t TCV_TruncateForm::lastPointLabelled(const std::string& name) const {
    const PointSeries& s = *m_main.NodeSeries;
    // Scans from the end, so among duplicate labels the last one wins. The comparison is exact,
    // unlike pointOfNode.
    for (int i = s.count() - 1; i >= 0; --i)
        if (base::utf8ToCp1252(s.label(i).toStdString()) == name) return i;
    return -1;
}

void TCV_TruncateForm::MarkTruncNodes() {
    const std::int32_t point = map::TruncPickedPoint;
    // The picked point comes from map::TruncPickedPoint. An index outside the node series does
    // nothing.
    if (point < 0 || point >= m_main.NodeSeries->count()) return;
    const std::int32_t node = editing::truncNodeByName(base::utf8ToCp1252(m_main.NodeSeries->label(point).toStdString()));
    // A label that does not name a truncation node gives a warning, and nothing is painted.
    if (node < 0) {
        m_sink.warn("The node \"" + m_main.NodeSeries->label(point).toStdString() + "\" is not in the network.");
        return;
    }
    bool any = false;
    // editing::MarkTruncNodes returns point and colour pairs to repaint, using pointOfNode to turn
    // node indices into map points. It sets `any` when a mark was made, and that unlocks
    // inside-node selection.
    for (const auto& p : editing::MarkTruncNodes(node, point, [this](std::int32_t n) { return pointOfNode(n); }, &any))
        paint(p.point, p.colour);
    if (any) TruncNetSelectInsideNodeBitBtn->setEnabled(true);
}

void TCV_TruncateForm::setTruncatingEnabled(bool enabled) {
    // These five widgets are always enabled or disabled together.
    for (QWidget* w : std::initializer_list<QWidget*>{ShowTruncatedNetBitBtn, ColorBox1, Label2, ClearShownNetBitBtn,
                                                      ClearAllSelectionsBitBtn})
        w->setEnabled(enabled);
}

void TCV_TruncateForm::EnableTruncating() { setTruncatingEnabled(true); }
void TCV_TruncateForm::DisableTruncating() { setTruncatingEnabled(false); }

void TCV_TruncateForm::ShowTruncatedNetBitBtnClick() {
    // A valid inside point is required. Without one the click does nothing, and the modes stay
    // armed.
    if (map::TruncInsidePoint < 0 || map::TruncInsidePoint >= m_main.NodeSeries->count()) return;
    WaitCursor wait;
    setBold(TruncNetSelectBoundariesBitBtn, false);
    setBold(TruncNetSelectInsideNodeBitBtn, false);
    // Both modes are disarmed before truncating, so later double-clicks no longer change the
    // selection.
    map::TruncBoundaryMode = false;
    map::TruncInsideMode = false;
    const std::int32_t inside =
        editing::truncNodeByName(base::utf8ToCp1252(m_main.NodeSeries->label(map::TruncInsidePoint).toStdString()));
    // If the inside label names no truncation node, the method returns silently with the modes
    // already cleared.
    if (inside < 0) return;
    const std::size_t count = editing::truncateNetwork(inside);
    // Previous arrows are cleared, so each truncation replaces the last drawing instead of adding
    // to it.
    m_main.MarkPipesSeries->clear();
    const QColor colour = ColorBox1->currentData().value<QColor>();
    for (std::size_t p = 0; p < model::PipeLayout.size(); ++p) {
        if (!editing::PipeInTrunc[p]) continue;
        const auto& pipe = model::PipeLayout[p];
        // Each pipe flagged in PipeInTrunc is drawn from its upstream end to its downstream end in
        // the colour chosen in the combo box.
        m_main.MarkPipesSeries->addArrow(pipe.UpX, pipe.UpY, pipe.DwX, pipe.DwY, {}, colour);
    }
    ExportTruncNetBitBtn->setEnabled(true);
    SaveTruncNodesBitBtn->setEnabled(true);
    // For example, a count of 42 shows the caption followed by " 42".
    Label2->setText(QString::fromLatin1(kCountCaption) + QLatin1Char(' ') + QString::number(count));
}

// Only the drawn pipes go. The selections and button states stay.
void TCV_TruncateForm::ClearShownNetBitBtnClick() { m_main.MarkPipesSeries->clear(); }

void TCV_TruncateForm::ClearAllSelectionsBitBtnClick() {
    // The node layer is switched off and redrawn before the marks are cleared and the points
    // repainted.
    map::TruncBoundaryMode = false;
    setBold(TruncNetSelectBoundariesBitBtn, false);
    m_main.CheckBoxNet4->setChecked(false);
    m_main.ShowGraphThings(ClearAllSelectionsBitBtn);
    m_main.XYcalloutsSeries->clear();
    m_main.MarkPipesSeries->clear();
    // This runs before TruncInsidePoint is reset to -1 at the end, because it needs the current
    // inside point to repaint it.
    for (const auto& p : editing::clearTruncSelections(map::TruncInsidePoint)) paint(p.point, p.colour);
    TruncNetSelectInsideNodeBitBtn->setEnabled(false);
    setTruncatingEnabled(false);
    Label2->setText(QString::fromLatin1(kCountCaption));
    ExportTruncNetBitBtn->setEnabled(false);
    SaveTruncNodesBitBtn->setEnabled(false);
    map::TruncInsidePoint = -1;
}

std::optional<std::string> TCV_TruncateForm::chooseSave(const char* filter, const char* title,
                                                        const std::string& folder, const char* proposed) {
    project::FileDialogRequest request;
    request.filter = filter;
    request.title = title;
    request.folder = folder;
    request.fileName = proposed;
    // The guarded writer asks before it replaces a file: the dialog does not ask too.
    request.confirmOverwrite = false;
    std::optional<std::string> chosen = m_chooser.chooseFileToSave(request);
    // A cancelled dialog or an empty name both give nothing, and the caller then stops.
    if (!chosen || chosen->empty()) return std::nullopt;
    // The extension is forced to ".txt".
    // The guarded writer asks before it replaces an existing file.
    return std::filesystem::path(*chosen).replace_extension(".txt").string();
}

void TCV_TruncateForm::SaveTruncNodesBitBtnClick() {
    const auto path = chooseSave("Name of truncate nodes file (*.txt)|*.txt", "Save truncate nodes to file",
                                 editing::truncNetworkFolder(), editing::kTruncNodesName);
    if (!path) return;
    // The text is written as a single file, and the replace question is asked if it already
    // exists.
    editing::writeChosenFiles({{*path, editing::truncNodesText()}}, m_sink, editing::replaceQuestion, base::kMbYes);
}

void TCV_TruncateForm::LoadTruncNodesBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = "Select truncate nodes file (*.txt)|*.txt";
    request.title = "Select truncate nodes from file";
    request.folder = editing::truncNetworkFolder();
    const auto chosen = m_chooser.chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    // A missing file is reported as an error before reading, and the selection is left unchanged.
    if (!base::fileExists(*chosen)) {
        m_sink.message(base::MsgKind::Error, "The file " + *chosen + " does not exist.", base::kMbAbort, base::kMbAbort);
        return;
    }
    editing::TruncNodesFile file;
    // A read failure is reported from the exception text, and nothing on the map changes.
    try {
        file = editing::readTruncNodesFile(*chosen);
    } catch (const std::exception& e) {
        m_sink.error(e.what());
        return;
    }
    // The size is applied and the node layer shown before repainting, so the loaded marks are
    // visible.
    m_main.NodeSeries->setPointerSize(NodeSizeSpinEdit->value(), NodeSizeSpinEdit->value());
    showNodes(LoadTruncNodesBitBtn);
    // The loaded nodes replace the boundary and inside node chosen before.
    for (const std::int32_t p : editing::TruncBoundaryPoints) paint(p, editing::kTruncFreeColour);
    paint(map::TruncInsidePoint, editing::kTruncFreeColour);
    editing::TruncBoundaryNodes.clear();
    editing::TruncBoundaryPoints.clear();
    editing::TruncInsideNode = file.inside;
    // The inside point is found by its exact label. If no label matches, the point is -1 and is
    // not painted, but TruncInsideNode still holds the loaded node.
    map::TruncInsidePoint = file.inside < 0 ? -1 : lastPointLabelled(file.insideName);
    paint(map::TruncInsidePoint, editing::kTruncInsideColour);
    for (std::size_t i = 0; i < file.boundary.size(); ++i) {
        editing::TruncBoundaryNodes.push_back(file.boundary[i]);
        // Each boundary point is stored even when it is -1, so the point list stays the same
        // length as the node list.
        editing::TruncBoundaryPoints.push_back(lastPointLabelled(file.boundaryNames[i]));
        paint(editing::TruncBoundaryPoints.back(), editing::kTruncBoundaryColour);
    }
    // Problems found in the file are joined into one warning after the load has been applied. They
    // do not undo it.
    if (!file.problems.empty()) {
        std::string text;
        for (const auto& line : file.problems) text += (text.empty() ? "" : "\n") + line;
        m_sink.warn(text);
    }
    TruncNetSelectInsideNodeBitBtn->setEnabled(true);
    // Truncating is enabled only when the loaded inside node resolved to a point on the map.
    setTruncatingEnabled(map::TruncInsidePoint >= 0);
}

void TCV_TruncateForm::ExportTruncNetBitBtnClick() {
    editing::TruncExportPaths paths;
    // The three files are chosen in the order network, flow, matter. Cancelling any of them stops
    // before anything is written.
    const auto net = chooseSave("Name of truncated network file (*.txt)|*.txt", "Extract a truncated network file",
                                editing::truncNetworkFolder(), editing::kTruncNetworkName);
    if (!net) return;
    const auto flow = chooseSave("Name of truncated water flow file (*.txt)|*.txt",
                                 "Extract a truncated water flow file", editing::truncFlowFolder(),
                                 editing::kTruncFlowName);
    if (!flow) return;
    const auto matter = chooseSave("Name of truncated matter file (*.txt)|*.txt", "Extract a truncated matter file",
                                   editing::truncMatterFolder(), editing::kTruncMatterName);
    if (!matter) return;
    WaitCursor wait;
    // The wait cursor lasts for the whole export, which receives the three paths and the main
    // window's run context.
    editing::exportTruncation({*net, *flow, *matter}, m_main.runContext(), m_sink);
}

void TCV_TruncateForm::CloseBitBtnClick() { close(); }

} // namespace corvane::ui
