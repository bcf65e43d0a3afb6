/*
 * Runs a non-modal dialog for building the list of stochastic plot points: the user picks a pipe,
 * a position along it on the slider or its upstream node, and the parameters ticked in
 * CheckListBox1. Each point is saved into model::StoPlotPoints, which ListBox2 mirrors row for
 * row. FormShow fills the pipe and parameter lists, reloads the points from the project's
 * StoPlotPointFile and sets map::StoOutputShown, and FormClose clears that flag again. The add and
 * remove helpers get the list widget, the vector and model::StoPlotPointCount together. OK writes
 * the points back to the project file, offers a separate dataset copy, then closes.
 */
#include "automation/forms/StoOutputForm.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QShowEvent>
#include <QSignalBlocker>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/forms/BuildInputForm.h"
#include "automation/forms/PointWindowSupport.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

// The left columns 0..2 hold the pipe choice, the right columns 3..5 the parameter list, row 6 the
// saved points and row 7 the buttons.
TCV_StoOutputForm::TCV_StoOutputForm(TCV_MainForm& mainForm, QWidget* parent) : QDialog(parent), m_main(mainForm) {
    setObjectName(QStringLiteral("StoOutputForm"));
    setWindowTitle(QStringLiteral("Stochastic output, average flow conditions"));
    keepOnScreen(this);
    setModal(false);
    resize(1082, 712);
    auto* grid = new QGridLayout(this);
    ListboxLabel = named(new QLabel(QStringLiteral("Chose the pipes from which to plot stochastic output"), this), "ListboxLabel");
    PipeListBox = named(new QListWidget(this), "PipeListBox");
    PipeListBox->setFlow(QListView::TopToBottom);
    PipeListBox->setWrapping(true); // the names in columns
    ChosePipeBitBtn = named(new QPushButton(QStringLiteral("Chose the selected pipe"), this), "ChosePipeBitBtn");
    Label1 = named(new QLabel(QStringLiteral("Chose the position in the pipe from which to plot stochastic output"), this),
                   "Label1");
    TrackBar1 = named(new QSlider(Qt::Horizontal, this), "TrackBar1");
    // Both the slider's value and its maximum go to makeStoPoint and changeStoPoint, so a
    // different range changes what they receive.
    TrackBar1->setRange(0, 100);
    Label3 = named(new QLabel(QStringLiteral("0 m"), this), "Label3");
    // PipeListBoxClick replaces this text with the chosen pipe's length, while Label3 keeps "0 m",
    // so the two labels mark the slider's ends.
    Label4 = named(new QLabel(QStringLiteral("0 m"), this), "Label4");
    UpNodeOutCheckBox = named(new QCheckBox(QStringLiteral("Or chose the upstream node for the output"), this),
                              "UpNodeOutCheckBox");
    Label2 = named(new QLabel(QStringLiteral("Chose the parameters to plot as stochastic output from this pipe"), this),
                   "Label2");
    CheckListBox1 = named(new QListWidget(this), "CheckListBox1");
    ListBox2 = named(new QListWidget(this), "ListBox2");
    SaveButton = named(new QPushButton(QStringLiteral("Save this plot point"), this), "SaveButton");
    ClearAllPlotsButton = named(new QPushButton(QStringLiteral("Clear all plot points"), this), "ClearAllPlotsButton");
    ClearThisPlotButton = named(new QPushButton(QStringLiteral("Clear this plot point"), this), "ClearThisPlotButton");
    SaveSetBitBtn = named(new QPushButton(QStringLiteral("Save dataset"), this), "SaveSetBitBtn");
    LoadDatasetBitBtn = named(new QPushButton(QStringLiteral("Load dataset"), this), "LoadDatasetBitBtn");
    BitBtn1 = named(new QPushButton(QStringLiteral("OK"), this), "BitBtn1");

    grid->addWidget(ListboxLabel, 0, 0, 1, 3);
    grid->addWidget(PipeListBox, 1, 0, 1, 3);
    grid->addWidget(ChosePipeBitBtn, 2, 0);
    grid->addWidget(Label1, 3, 0, 1, 3);
    grid->addWidget(Label3, 4, 0);
    grid->addWidget(TrackBar1, 4, 1);
    grid->addWidget(Label4, 4, 2);
    grid->addWidget(UpNodeOutCheckBox, 5, 0, 1, 3);
    grid->addWidget(Label2, 0, 3, 1, 3);
    grid->addWidget(CheckListBox1, 1, 3, 5, 3);
    grid->addWidget(ListBox2, 6, 0, 1, 6);
    grid->addWidget(SaveButton, 7, 0);
    grid->addWidget(ClearThisPlotButton, 7, 1);
    grid->addWidget(ClearAllPlotsButton, 7, 2);
    grid->addWidget(SaveSetBitBtn, 7, 3);
    grid->addWidget(LoadDatasetBitBtn, 7, 4);
    grid->addWidget(BitBtn1, 7, 5);

    // currentRowChanged also fires on changes made in code, which is why FormShow blocks this
    // list's signals while refilling it.
    connect(PipeListBox, &QListWidget::currentRowChanged, this, &TCV_StoOutputForm::PipeListBoxClick);
    connect(ChosePipeBitBtn, &QPushButton::clicked, this, &TCV_StoOutputForm::ChosePipeBitBtnClick);
    connect(SaveButton, &QPushButton::clicked, this, &TCV_StoOutputForm::SaveButtonClick);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, &TCV_StoOutputForm::ListBox2DblClick);
    connect(ClearThisPlotButton, &QPushButton::clicked, this, &TCV_StoOutputForm::ClearThisPlotButtonClick);
    connect(ClearAllPlotsButton, &QPushButton::clicked, this, &TCV_StoOutputForm::ClearAllPlotsButtonClick);
    connect(SaveSetBitBtn, &QPushButton::clicked, this, &TCV_StoOutputForm::SaveSetBitBtnClick);
    connect(LoadDatasetBitBtn, &QPushButton::clicked, this, &TCV_StoOutputForm::LoadDatasetBitBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TCV_StoOutputForm::BitBtn1Click);
}

void TCV_StoOutputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Only an explicit show reloads, so re-exposing the window does not reread the file
    // over edits still held in memory.
    if (!event->spontaneous()) FormShow();
}

void TCV_StoOutputForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TCV_StoOutputForm::FormShow() {
    // With no network nothing is filled, and StoOutputShown keeps whatever value it had.
    if (!networkForPointWindow(m_main)) return;
    {
        // The blocker lasts to the closing brace, so clearing and refilling the pipe list run no
        // PipeListBoxClick on a half-built list.
        const QSignalBlocker block(PipeListBox);
        CheckListBox1->clear();
        ListBox2->clear();
        PipeListBox->clear();
        fillSortedPipeNames(PipeListBox);
    }
    automation::StoParameterNamesType parameterNames;
    automation::FillStoParameterNames(parameterNames);
    // Rows are numbered from P0 by index, and ticks() reads the ticked rows back by position, so
    // row order must follow parameterNames.
    for (std::size_t k = 0; k < parameterNames.size(); ++k)
        addCheckLine(CheckListBox1, toQ("P" + std::to_string(k) + ": " + parameterNames[k]));
    // The blocker is gone now, so this change of row emits currentRowChanged and Label4 gets the
    // first pipe's length.
    if (PipeListBox->count() > 0) PipeListBox->setCurrentRow(0);
    PipeListBoxClick();
    try {
        // The whole list is replaced, and the count is set from its size straight after. If
        // readStoPoints throws, the assignment never happens and the earlier in-memory points are
        // still listed below.
        model::StoPlotPoints = automation::readStoPoints(model::ProjectSetupRecord.StoPlotPointFile.utf8());
        model::StoPlotPointCount = static_cast<std::uint16_t>(model::StoPlotPoints.size());
    } catch (const base::FileError& e) {
        m_main.messageSink().error(e.what());
    }
    listPoints();
    // This is reached only after the lists are filled; the early return above skips it.
    map::StoOutputShown = true;
}

void TCV_StoOutputForm::FormClose() { map::StoOutputShown = false; }

// The current row's text is looked up by name. With no current row the result is -1, and every
// caller here treats a negative result as "no pipe".
int TCV_StoOutputForm::selectedPipe() const {
    const QListWidgetItem* item = PipeListBox->currentItem();
    if (!item) return -1;
    return automation::pipeIndexByName(fromQ(item->text()));
}

automation::StoTicks TCV_StoOutputForm::ticks() const {
    return tickedRows<automation::kStoParameterCount>(CheckListBox1);
}

// Rebuilt from the vector, so row k shows point k. ListBox2DblClick and the clear buttons rely on
// widget row and vector index matching.
void TCV_StoOutputForm::listPoints() {
    ListBox2->clear();
    for (const auto& p : model::StoPlotPoints) ListBox2->addItem(toQ(automation::stoPointLine(p)));
}

void TCV_StoOutputForm::PipeListBoxClick() {
    const int pipe = selectedPipe();
    if (pipe < 0) return;
    Label4->setText(toQ(automation::pipeLengthText(pipe)));
}

void TCV_StoOutputForm::selectPipeListRow(int row) {
    // The row is used as a plain index, not looked up by name, so a row from the main window
    // outside this list's range is ignored.
    if (row < 0 || row >= PipeListBox->count()) return;
    PipeListBox->setCurrentRow(row);
    // setCurrentRow emits no signal when the row is already current, so this direct call still
    // refreshes Label4 in that case.
    PipeListBoxClick();
}

void TCV_StoOutputForm::ChosePipeBitBtnClick() { selectPipeListRow(m_main.PipeListBox->currentRow()); }

void TCV_StoOutputForm::SaveButtonClick() {
    const int pipe = selectedPipe();
    if (pipe < 0) return;
    // When appendPoint returns false, nothing is added to the widget here.
    if (!appendPoint(ListBox2, model::StoPlotPoints, model::StoPlotPointCount,
                     automation::makeStoPoint(pipe, TrackBar1->value(), TrackBar1->maximum(),
                                              UpNodeOutCheckBox->isChecked(), ticks())))
        return;
    // The new point is at the back of the vector and is shown as the last row, keeping widget and
    // vector in step.
    ListBox2->addItem(toQ(automation::stoPointLine(model::StoPlotPoints.back())));
}

void TCV_StoOutputForm::ListBox2DblClick() {
    const int row = ListBox2->currentRow();
    const int pipe = selectedPipe();
    // A row past the vector's end is ignored, as are a missing row or pipe. The edited point takes
    // the pipe, slider and ticks chosen now, but not the upstream-node checkbox.
    if (row < 0 || pipe < 0 || static_cast<std::size_t>(row) >= model::StoPlotPoints.size()) return;
    auto& point = model::StoPlotPoints[static_cast<std::size_t>(row)];
    automation::changeStoPoint(point, pipe, TrackBar1->value(), TrackBar1->maximum(), ticks());
    // The line tells what the point holds, its kept upstream-node choice included.
    ListBox2->item(row)->setText(toQ(automation::stoPointLine(point)));
}

void TCV_StoOutputForm::ClearThisPlotButtonClick() {
    removeSelectedPoint(ListBox2, model::StoPlotPoints, model::StoPlotPointCount);
}

void TCV_StoOutputForm::ClearAllPlotsButtonClick() {
    removeAllPoints(ListBox2, model::StoPlotPoints, model::StoPlotPointCount);
}

void TCV_StoOutputForm::SaveSetBitBtnClick() {
    project::FileDialogRequest request;
    // This name is only proposed in the save dialog.
    request.fileName = "PlotPointsSTo.pls";
    request.filter = "Save dataset to file (*.pls)|*.pls";
    request.title = "Save dataset";
    const auto chosen = m_main.fileChooser().chooseFileToSave(request);
    // A cancelled dialog, an empty name or a refusal from refuseOwnFile ends the call without
    // writing anything.
    if (!chosen || chosen->empty() || project::refuseOwnFile(*chosen, m_main.messageSink())) return;
    try {
        // The name the user chose: a link there is the user's, and followed.
        automation::writeStoPoints(*chosen, model::StoPlotPoints, base::LinkAtName::Follow);
    } catch (const base::FileError& e) {
        // The error is reported, and the in-memory points stay as they were.
        m_main.messageSink().error(e.what());
    }
}

void TCV_StoOutputForm::LoadDatasetBitBtnClick() {
    project::FileDialogRequest request;
    request.filter = "Open dataset to file (*.pls)|*.pls";
    request.title = "Open dataset";
    // The open dialog is asked to accept only a file that already exists.
    request.mustExist = true;
    const auto chosen = m_main.fileChooser().chooseFileToOpen(request);
    if (!chosen || chosen->empty()) return;
    try {
        // A file that fails its checks leaves the list as it was.
        model::StoPlotPoints = automation::readStoPoints(*chosen);
        model::StoPlotPointCount = static_cast<std::uint16_t>(model::StoPlotPoints.size());
    } catch (const base::FileError& e) {
        m_main.messageSink().error(e.what());
        // Returning here skips listPoints, so the widget keeps showing the old points, which are
        // still in memory.
        return;
    }
    listPoints();
}

void TCV_StoOutputForm::BitBtn1Click() {
    try {
        // On failure the dialog stays open, and neither the dataset copy nor the close happens.
        automation::writeStoPoints(model::ProjectSetupRecord.StoPlotPointFile.utf8(), model::StoPlotPoints);
    } catch (const base::FileError& e) {
        m_main.messageSink().error(e.what());
        return;
    }
    // Once the project file is written, the user is also offered a dataset copy. The window closes
    // whether that dialog is cancelled or its write fails, because SaveSetBitBtnClick reports its
    // own errors.
    SaveSetBitBtnClick();
    // close() leads to closeEvent and FormClose, which clears StoOutputShown.
    close();
}

} // namespace corvane::ui
