/*
 * Edits the flow-division share of the pipe viewed on the map and shows the other pipes leaving
 * the same upstream node. FormShow fills two parallel lists, names and long pipe types, that are
 * kept on the same row. Moving to another row first stores the share typed for the current pipe
 * and refuses the move when that text is refused. OK stores and closes. done runs FormClose on
 * every close, which warns when the group's shares do not add up to a valid sum.
 */
#include "editing/forms/ModifyPipeForm.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Numbers.h"
#include "editing/FlowDivisions.h"
#include "map/MapState.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/NamedWidget.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_ModifyPipeForm* CV_ModifyPipeForm = nullptr;

namespace {

// Formats with the user's decimal separator, the same one storeEdit parses with.
QString general(double v) { return QString::fromStdString(base::formatGeneral(v, base::decimalSeparator())); }

// Returns null for -1 or any index beyond PipeLayout, so callers can treat "no pipe" as one case.
const model::PipeLayoutType* pipeAt(std::int32_t p) {
    return p >= 0 && static_cast<std::size_t>(p) < model::PipeLayout.size() ? &model::PipeLayout[static_cast<std::size_t>(p)]
                                                                            : nullptr;
}

} // namespace

TCV_ModifyPipeForm::TCV_ModifyPipeForm(TCV_MainForm* mainForm, base::MessageSink& sink)
    : QDialog(mainForm), m_mainForm(mainForm), m_sink(sink) {
    setObjectName(QStringLiteral("CV_ModifyPipeForm"));
    setWindowTitle(QStringLiteral("Modify the selected pipe"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    PipeNameLabel = named(new QLabel(QStringLiteral("Pipe name: "), this), "PipeNameLabel");
    QFont bold = PipeNameLabel->font();
    bold.setBold(true);
    PipeNameLabel->setFont(bold);
    Label1 = named(new QLabel(QStringLiteral("Set flow division"), this), "Label1");
    NewFlowRestrictionEdit = named(new QLineEdit(this), "NewFlowRestrictionEdit");
    Label2 = named(new QLabel(QStringLiteral("Pipes between which flow is divided"), this), "Label2");
    DividingPipesListBox = named(new QListWidget(this), "DividingPipesListBox");
    PipeTypeLongListBox = named(new QListWidget(this), "PipeTypeLongListBox");
    SumFlowDivLabel = named(new QLabel(QStringLiteral("Sum of flow division: "), this), "SumFlowDivLabel");
    OKBitBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBitBtn");
    OKBitBtn->setDefault(true);
    layout->addWidget(PipeNameLabel);
    auto* edit = new QHBoxLayout;
    edit->addWidget(Label1);
    edit->addWidget(NewFlowRestrictionEdit);
    layout->addLayout(edit);
    layout->addWidget(Label2);
    auto* lists = new QHBoxLayout;
    lists->addWidget(DividingPipesListBox);
    lists->addWidget(PipeTypeLongListBox);
    layout->addLayout(lists);
    layout->addWidget(SumFlowDivLabel);
    layout->addWidget(OKBitBtn);
    connect(DividingPipesListBox, &QListWidget::itemClicked, this, &TCV_ModifyPipeForm::DividingPipesListBoxClick);
    connect(PipeTypeLongListBox, &QListWidget::itemClicked, this, &TCV_ModifyPipeForm::PipeTypeLongListBoxClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TCV_ModifyPipeForm::OKBitBtnClick);
}

int TCV_ModifyPipeForm::showModal() {
    adjustSize();
    return exec();
}

void TCV_ModifyPipeForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as a restore from minimized, skip the rebuild so typed text is
    // not lost.
    if (event->spontaneous()) return;
    FormShow();
    // The zero-delay timer runs the hook after the event loop of exec has started, once the window
    // is on screen.
    if (whenShown) QTimer::singleShot(0, this, [this] { whenShown(*this); });
}

void TCV_ModifyPipeForm::showPipe() {
    const model::PipeLayoutType* pipe = pipeAt(m_pipe);
    PipeNameLabel->setText(QStringLiteral("Pipe name: ") + (pipe ? QString::fromStdString(pipe->PipeName.utf8()) : QString()));
    NewFlowRestrictionEdit->setText(pipe ? general(pipe->FlowQdivider) : QString());
    // The sum comes from the stored shares, so text typed but not yet stored is not counted.
    SumFlowDivLabel->setText(QStringLiteral("Sum of flow division: ") + general(editing::shareSum(m_group)));
}

void TCV_ModifyPipeForm::FormShow() {
    m_group.clear();
    DividingPipesListBox->clear();
    PipeTypeLongListBox->clear();
    m_pipe = map::ViewedPipe;
    // The group comes from the viewed pipe's upstream node. If the viewed pipe is not in it,
    // m_remembered stays -1 and no row is selected.
    m_group = editing::pipesSharingUpNode(m_pipe);
    for (const std::int32_t p : m_group) {
        const model::PipeLayoutType& pipe = model::PipeLayout[static_cast<std::size_t>(p)];
        DividingPipesListBox->addItem(QString::fromStdString(pipe.PipeName.utf8()));
        PipeTypeLongListBox->addItem(QString::fromStdString(pipe.PipeTypeLong.utf8()));
    }
    showPipe();
    m_remembered = -1;
    for (std::size_t k = 0; k < m_group.size(); ++k)
        if (m_group[k] == m_pipe) m_remembered = static_cast<int>(k);
    // setCurrentRow(-1) leaves both lists with no current row.
    DividingPipesListBox->setCurrentRow(m_remembered);
    PipeTypeLongListBox->setCurrentRow(m_remembered);
}

bool TCV_ModifyPipeForm::storeEdit() {
    // With no valid pipe there is nothing to store, which counts as success, so OK can still
    // close.
    if (pipeAt(m_pipe) == nullptr) return true;
    if (auto refusal = editing::storePipeShare(m_pipe, NewFlowRestrictionEdit->text().toStdString(),
                                               base::decimalSeparator())) {
        m_sink.error(*refusal);
        return false;
    }
    return true;
}

void TCV_ModifyPipeForm::DividingPipesListBoxClick() {
    const int row = DividingPipesListBox->currentRow();
    if (row < 0 || static_cast<std::size_t>(row) >= m_group.size()) return;
    // The share is stored only when the row changes. A click on the current row keeps the typed
    // text as it is.
    if (row != m_remembered && !storeEdit()) {
        // The typed text is no number: the switch does not happen.
        DividingPipesListBox->setCurrentRow(m_remembered);
        PipeTypeLongListBox->setCurrentRow(m_remembered);
        return;
    }
    m_remembered = row;
    m_pipe = m_group[static_cast<std::size_t>(row)];
    // The pick moves with the row, and the main window focuses the newly chosen pipe.
    map::PickedPipe = m_pipe;
    if (m_mainForm != nullptr) m_mainForm->FocusClickedPipeSBClick(this);
    showPipe();
    PipeTypeLongListBox->setCurrentRow(row);
}

void TCV_ModifyPipeForm::PipeTypeLongListBoxClick() {
    // Mirrors the row into the name list, then takes the same path as a click there, including the
    // store and a possible refusal.
    DividingPipesListBox->setCurrentRow(PipeTypeLongListBox->currentRow());
    DividingPipesListBoxClick();
}

void TCV_ModifyPipeForm::OKBitBtnClick() {
    // A refused text keeps the dialog open for correction.
    if (storeEdit()) accept();
}

void TCV_ModifyPipeForm::FormClose() {
    if (m_group.empty()) return;
    // The warning does not stop the close. A group emptied by FormShow finding no pipes gets no
    // check.
    if (!editing::editedSumValid(editing::shareSum(m_group))) m_sink.warn(editing::kDialogSumWarning);
}

// Every way of closing, accept, reject or the window's close, goes through done, so FormClose
// always runs. A reject does not store the typed share.
void TCV_ModifyPipeForm::done(int result) {
    FormClose();
    QDialog::done(result);
}

} // namespace corvane::ui
