/*
 * Serves the flow-path search's fork choice as a modal dialog. chooseBranch lists the names of the
 * given pipe indices and keeps the indices in m_listed, so a list row maps back to a pipe. Each
 * click redraws the preview through drawForkPreview. After exec, the answer depends on
 * editing::FlowPathCancelled, which only the cancel button sets here: when it is set there is no
 * branch, otherwise the current row is returned.
 */
#include "editing/forms/SelectFlowPathForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "model/Globals.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_SelectFlowPathForm* CV_SelectFlowPathForm = nullptr;

TCV_SelectFlowPathForm::TCV_SelectFlowPathForm(editing::SearchDisplay& display, QWidget* parent)
    : QDialog(parent), m_display(display) {
    setObjectName(QStringLiteral("CV_SelectFlowPathForm"));
    setWindowTitle(QStringLiteral("Select pipe for diverting flow"));
    keepOnScreen(this);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("Select the pipe along which the flowpath shall go"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DivertingPipesListBox = new QListWidget(this);
    DivertingPipesListBox->setObjectName(QStringLiteral("DivertingPipesListBox"));
    BitBtn1 = new QPushButton(QStringLiteral("Use selected path"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    CancelPathBitBtn = new QPushButton(QStringLiteral("Cancel path finding"), this);
    CancelPathBitBtn->setObjectName(QStringLiteral("CancelPathBitBtn"));
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, DivertingPipesListBox, BitBtn1, CancelPathBitBtn})
        layout->addWidget(w);
    connect(DivertingPipesListBox, &QListWidget::itemClicked, this, &TCV_SelectFlowPathForm::DivertingPipesListBoxClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_SelectFlowPathForm::BitBtn1Click);
    connect(CancelPathBitBtn, &QPushButton::clicked, this, &TCV_SelectFlowPathForm::CancelPathBitBtnClick);
}

// Each listed index is used directly in PipeLayout, so every index must be in range.
std::optional<std::size_t> TCV_SelectFlowPathForm::chooseBranch(const std::vector<std::int32_t>& listed) {
    m_listed = listed;
    DivertingPipesListBox->clear();
    for (const std::int32_t p : listed)
        DivertingPipesListBox->addItem(
            QString::fromStdString(model::PipeLayout[static_cast<std::size_t>(p)].PipeName.utf8()));
    // Row 0 is preselected, so accepting without a click returns 0. A missing row also maps to 0.
    DivertingPipesListBox->setCurrentRow(0);
    FormShow();
    // The zero-delay timer runs whenShown inside exec's event loop once the dialog is up.
    if (whenShown) QTimer::singleShot(0, this, [this] { whenShown(*this); });
    exec(); // closing by the frame acts like "Use selected path"
    if (editing::FlowPathCancelled) return std::nullopt;
    const int row = DivertingPipesListBox->currentRow();
    return static_cast<std::size_t>(row >= 0 ? row : 0);
}

// Draws the preview for the preselected row before exec starts.
void TCV_SelectFlowPathForm::FormShow() { DivertingPipesListBoxClick(); }

void TCV_SelectFlowPathForm::DivertingPipesListBoxClick() {
    const int row = DivertingPipesListBox->currentRow();
    const std::int32_t candidate =
        row >= 0 && static_cast<std::size_t>(row) < m_listed.size() ? m_listed[static_cast<std::size_t>(row)] : -1;
    editing::drawForkPreview(m_display, candidate);
}

void TCV_SelectFlowPathForm::BitBtn1Click() { accept(); }

// The flag is set before reject so that chooseBranch sees it once exec returns.
void TCV_SelectFlowPathForm::CancelPathBitBtnClick() {
    editing::FlowPathCancelled = true;
    reject();
}

} // namespace corvane::ui
