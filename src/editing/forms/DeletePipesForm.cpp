/*
 * Collects pipes to delete into the shared list editing::PipesToDelete, then deletes them all in
 * one step. The main window reports each pick through the deletePipesMakeListOfPipes hook. A pick
 * on a pipe arrow or a row of the pipe list adds that pipe and places a labelled marker at its
 * midpoint. A pick on one of those markers takes its pipe off the list again. Deleting runs
 * editing::DeletePipesInList and redraws the main window, and closing clears map::DeletePipesMode
 * and the markers.
 */
#include "editing/forms/DeletePipesForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/LayoutEdits.h"
#include "editing/forms/EditMemory.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "ui/main/MainForm.h"
#include "ui/platform/ChartSeries.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_DeletePipesForm* CV_DeletePipesForm = nullptr;

TCV_DeletePipesForm::TCV_DeletePipesForm(TCV_MainForm* main) : QDialog(main), m_main(main) {
    setObjectName(QStringLiteral("CV_DeletePipesForm"));
    setWindowTitle(QStringLiteral("Delete pipes from the network"));
    keepOnScreen(this);
    setModal(false);
    resize(430, 264);
    auto* layout = new QVBoxLayout(this);
    SelectPipesLabel = new QLabel(QStringLiteral("Double-click on a pipe to add it to the delete list"), this);
    SelectPipesLabel->setObjectName(QStringLiteral("SelectPipesLabel"));
    PipesToDeleteListBox = new QListWidget(this);
    PipesToDeleteListBox->setObjectName(QStringLiteral("PipesToDeleteListBox"));
    DeletePipesInListBitBtn = new QPushButton(QStringLiteral("Delete the listed pipes"), this);
    DeletePipesInListBitBtn->setObjectName(QStringLiteral("DeletePipesInListBitBtn"));
    BitBtn1 = new QPushButton(QStringLiteral("Clear the delete listbox"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The label, list and buttons stack top to bottom in this order.
    for (QWidget* w : std::initializer_list<QWidget*>{SelectPipesLabel, PipesToDeleteListBox, DeletePipesInListBitBtn, BitBtn1})
        layout->addWidget(w);
    connect(DeletePipesInListBitBtn, &QPushButton::clicked, this, &TCV_DeletePipesForm::DeletePipesInListBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_DeletePipesForm::BitBtn1Click);
    main->toolHooks().deletePipesMakeListOfPipes = [this](const QObject* sender) { MakeListOfPipes(sender); };
}

void TCV_DeletePipesForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TCV_DeletePipesForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

// The markers are cleared but the list is rebuilt from PipesToDelete, so listed pipes survive a
// close and reopen while their markers do not.
void TCV_DeletePipesForm::FormShow() {
    m_main->ModPipesSeries->clear();
    refillListBox();
}

void TCV_DeletePipesForm::FormClose() {
    map::DeletePipesMode = false;
    m_main->ModPipesSeries->clear();
}

// Clears the shared list and its count along with the visible list and the markers, so that all
// three agree.
void TCV_DeletePipesForm::BitBtn1Click() {
    PipesToDeleteListBox->clear();
    editing::PipesToDelete.clear();
    editing::PipesToDeleteCount = 0;
    m_main->ModPipesSeries->clear();
}

void TCV_DeletePipesForm::refillListBox() {
    PipesToDeleteListBox->clear();
    // Entries whose index lies past the end of PipeLayout are left out of the view.
    for (const auto& d : editing::PipesToDelete)
        if (d.n < model::PipeLayout.size()) PipesToDeleteListBox->addItem(toQ(model::PipeLayout[d.n].PipeName.utf8()));
}

// The label carries the pipe index, which MakeListOfPipes reads back when the marker is picked.
// For example, pipe 3 from (0,0) to (10,4) gets the marker "3" at (5,2).
void TCV_DeletePipesForm::addMarker(std::uint32_t pipe) {
    const auto& l = model::PipeLayout[pipe];
    m_main->ModPipesSeries->addPoint((l.UpX + l.DwX) / 2, (l.UpY + l.DwY) / 2, QString::number(pipe));
}

// A marker pick removes its pipe. Any other sender adds one: a pipe-list row, or the picked pipe
// together with the arrow index the map recorded for the layer it came from.
void TCV_DeletePipesForm::MakeListOfPipes(const QObject* Sender) {
    TCV_MainForm& w = *m_main;
    if (Sender == w.ModPipesSeries) {
        const int marker = map::PickedModPipePoint;
        if (marker < 0 || marker >= w.ModPipesSeries->count()) return;
        bool ok = false;
        const uint q = w.ModPipesSeries->label(marker).toUInt(&ok);
        // The marker and the list are only changed when the label parses and removeFromDeleteList
        // reports the pipe was found.
        if (ok && editing::removeFromDeleteList(q) >= 0) {
            w.ModPipesSeries->removeItem(marker);
            refillListBox();
        }
        return;
    }
    editing::DeletePipesList entry;
    if (Sender == w.PipeListBox) {
        const auto pipe = w.selectedListPipe();
        if (!pipe) return;
        entry.n = static_cast<std::uint32_t>(*pipe);
    } else {
        if (map::PickedPipe < 0 || static_cast<std::size_t>(map::PickedPipe) >= model::PipeLayout.size()) return;
        entry.n = static_cast<std::uint32_t>(map::PickedPipe);
        if (Sender == w.NetGravPipeSeries) entry.NetGravPSvalueindex = map::PickedArrowIndex;
        if (Sender == w.NetForcePipeSeries) entry.NetForcePSvalueindex = map::PickedForceArrowIndex;
        if (Sender == w.NetChamberSeries) entry.NetChamberPSvalueindex = map::PickedChamberArrowIndex;
    }
    // A pipe picked again stays listed once.
    if (!editing::addToDeleteList(entry)) return;
    PipesToDeleteListBox->addItem(toQ(model::PipeLayout[entry.n].PipeName.utf8()));
    addMarker(entry.n);
}

// On a refusal, the list, the markers and the window all stay as they were. On success, close also
// runs closeEvent and so FormClose.
void TCV_DeletePipesForm::DeletePipesInListBitBtnClick() {
    std::optional<std::string> refusal;
    if (!editWithinMemory(m_main->messageSink(), [&] { refusal = editing::DeletePipesInList(); })) return;
    if (refusal) {
        m_main->messageSink().inform(*refusal);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    refreshAfterRemoval();
    QApplication::restoreOverrideCursor();
    PipesToDeleteListBox->clear();
    m_main->ModPipesSeries->clear();
    close();
}

// The delete list is refilled last, so entries whose indices now fall past the end of PipeLayout
// drop out of the view.
void TCV_DeletePipesForm::refreshAfterRemoval() {
    TCV_MainForm& w = *m_main;
    w.fillPipeList(w.emptyPipeList());
    w.PipeListBoxClick(this);
    w.RedrawPipeLayers();
    w.ShowGraphThings(this);
    refillListBox();
}

} // namespace corvane::ui
