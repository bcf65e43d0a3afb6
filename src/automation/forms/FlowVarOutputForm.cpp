/*
 * Builds and drives the flow-variation output-point window: a sorted pipe list, an upstream or
 * downstream choice, a check list of quantities, and ListBox2, whose lines mirror the global
 * FvarPlotPoints. A non-spontaneous show makes sure a network is loaded, refills the pipe list,
 * clears the ticks and reloads the points from the project's plot-point file. Save appends a point
 * built from the current pipe, end and ticks, the Clear buttons remove one or all points, and OK
 * writes the in-memory list back to that file. Every edit goes through the shared helpers, so the
 * vector, its 16-bit count and ListBox2's lines stay in step.
 */
#include "automation/forms/FlowVarOutputForm.h"

#include <QGridLayout>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "automation/forms/PointWindowSupport.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_FlowVarOutputForm::TCV_FlowVarOutputForm(TCV_MainForm& mainForm, QWidget* parent)
    : QDialog(parent), m_main(mainForm) {
    setObjectName(QStringLiteral("FlowVarOutputForm"));
    setWindowTitle(QStringLiteral("Flow variation output"));
    keepOnScreen(this);
    setModal(false);
    auto* grid = new QGridLayout(this);
    Label1 = named(new QLabel(QStringLiteral("Chose pipes to plot data from"), this), "Label1");
    ListBox1 = named(new QListWidget(this), "ListBox1");
    ListBox1->setFlow(QListView::TopToBottom);
    ListBox1->setWrapping(true); // the names in columns
    GoToSelectedBitBtn = named(new QPushButton(QStringLiteral("Go to selected pipe"), this), "GoToSelectedBitBtn");
    RadioGroup1 = named(new QGroupBox(QStringLiteral("Plot upstream or downstream node"), this), "RadioGroup1");
    auto* radios = new QVBoxLayout(RadioGroup1);
    m_radio[0] = new QRadioButton(QStringLiteral("Plot data from upstream end of the pipe"), RadioGroup1);
    m_radio[1] = new QRadioButton(QStringLiteral("Plot data from downstream end of the pipe"), RadioGroup1);
    for (QRadioButton* b : m_radio) radios->addWidget(b);
    // Upstream is the default, so radioIndex() reads 0 until the downstream button is chosen.
    m_radio[0]->setChecked(true);
    CheckListBox1 = named(new QListWidget(this), "CheckListBox1");
    // One unticked line per parameter, in fvarParameters() order, so row k of the check list
    // stands for parameter k when tickedRows reads it.
    for (const auto& p : automation::fvarParameters()) addCheckLine(CheckListBox1, QString::fromUtf8(p.label));
    ListBox2 = named(new QListWidget(this), "ListBox2");
    SaveThisPlotButton = named(new QPushButton(QStringLiteral("Save this plot"), this), "SaveThisPlotButton");
    ClearThisPlotButton = named(new QPushButton(QStringLiteral("Clear this plot"), this), "ClearThisPlotButton");
    ClearAllPlotsButton = named(new QPushButton(QStringLiteral("Clear all plots"), this), "ClearAllPlotsButton");
    OKBitBtn = named(new QPushButton(QStringLiteral("OK"), this), "OKBitBtn");

    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(ListBox1, 1, 0, 1, 2);
    grid->addWidget(GoToSelectedBitBtn, 2, 0);
    grid->addWidget(RadioGroup1, 3, 0, 1, 2);
    // The check list spans rows 0 to 3 in columns 2 and 3, beside the pipe list and radio group.
    grid->addWidget(CheckListBox1, 0, 2, 4, 2);
    grid->addWidget(ListBox2, 4, 0, 1, 4);
    grid->addWidget(SaveThisPlotButton, 5, 0);
    grid->addWidget(ClearThisPlotButton, 5, 1);
    grid->addWidget(ClearAllPlotsButton, 5, 2);
    grid->addWidget(OKBitBtn, 5, 3);

    connect(SaveThisPlotButton, &QPushButton::clicked, this, &TCV_FlowVarOutputForm::SaveThisPlotButtonClick);
    connect(ClearThisPlotButton, &QPushButton::clicked, this, &TCV_FlowVarOutputForm::ClearThisPlotButtonClick);
    connect(ClearAllPlotsButton, &QPushButton::clicked, this, &TCV_FlowVarOutputForm::ClearAllPlotsButtonClick);
    connect(OKBitBtn, &QPushButton::clicked, this, &TCV_FlowVarOutputForm::OKBitBtnClick);
    connect(GoToSelectedBitBtn, &QPushButton::clicked, this, &TCV_FlowVarOutputForm::GoToSelectedBitBtnClick);
}

void TCV_FlowVarOutputForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; only an explicit show() refills, so selections and ticks survive those.
    if (!event->spontaneous()) FormShow();
}

// Any state other than the downstream button checked reads as 0, the upstream end.
int TCV_FlowVarOutputForm::radioIndex() const { return m_radio[1]->isChecked() ? 1 : 0; }

// Any index other than 1 selects the upstream end.
void TCV_FlowVarOutputForm::setRadioIndex(int index) { m_radio[index == 1 ? 1 : 0]->setChecked(true); }

void TCV_FlowVarOutputForm::FormShow() {
    // Without a network, nothing is cleared or refilled and the lists keep their previous lines.
    if (!networkForPointWindow(m_main)) return;
    ListBox1->clear();
    fillSortedPipeNames(ListBox1);
    // The ticks are reset on every show, so a new point starts with no quantities chosen.
    for (int k = 0; k < CheckListBox1->count(); ++k) CheckListBox1->item(k)->setCheckState(Qt::Unchecked);
    // Preselecting the first pipe gives Save a current item as soon as the list has any rows.
    if (ListBox1->count() > 0) ListBox1->setCurrentRow(0);
    ListBox2->clear();
    try {
        // The file replaces the in-memory list, and the count is its size narrowed to 16 bits.
        model::FvarPlotPoints = automation::readFvarPoints(model::ProjectSetupRecord.FvarPlotPointFile.utf8());
        model::FvarPlotPointCount = static_cast<std::uint16_t>(model::FvarPlotPoints.size());
    } catch (const base::FileError& e) {
        // On a read error the message goes to the main window and ListBox2 stays empty.
        m_main.messageSink().error(e.what());
        return;
    }
    for (const auto& p : model::FvarPlotPoints) ListBox2->addItem(toQ(automation::fvarPointLine(p)));
}

void TCV_FlowVarOutputForm::SaveThisPlotButtonClick() {
    const QListWidgetItem* item = ListBox1->currentItem();
    // No selected pipe, or a name the index does not know, saves nothing.
    if (!item) return;
    const int pipe = automation::pipeIndexByName(fromQ(item->text()));
    if (pipe < 0) return;
    // Reads the ticks of the first kFvarParameterCount rows; any rows beyond that are ignored.
    const auto ticks = tickedRows<automation::kFvarParameterCount>(CheckListBox1);
    // appendPoint first trims the vector to ListBox2's line count and refuses at 65,535 points, in
    // which case no line is added.
    if (!appendPoint(ListBox2, model::FvarPlotPoints, model::FvarPlotPointCount,
                     automation::makeFvarPoint(pipe, radioIndex(), ticks)))
        return;
    // The line is rendered from the stored point, so the new line and the vector's last entry
    // agree.
    ListBox2->addItem(toQ(automation::fvarPointLine(model::FvarPlotPoints.back())));
}

void TCV_FlowVarOutputForm::ClearThisPlotButtonClick() {
    removeSelectedPoint(ListBox2, model::FvarPlotPoints, model::FvarPlotPointCount);
}

void TCV_FlowVarOutputForm::ClearAllPlotsButtonClick() {
    removeAllPoints(ListBox2, model::FvarPlotPoints, model::FvarPlotPointCount);
}

void TCV_FlowVarOutputForm::OKBitBtnClick() {
    try {
        // OK only writes; the window stays open, and on a write error the points remain in memory.
        automation::writeFvarPoints(model::ProjectSetupRecord.FvarPlotPointFile.utf8(), model::FvarPlotPoints);
    } catch (const base::FileError& e) {
        m_main.messageSink().error(e.what());
    }
}

void TCV_FlowVarOutputForm::GoToSelectedBitBtnClick() {
    // This relies on both pipe lists being filled in the same sorted order, so a row of the main
    // list is the same pipe here.
    const int row = m_main.PipeListBox->currentRow();
    // No selection in the main list (row -1) or a row past this list's end clears the selection
    // here.
    if (row < 0 || row >= ListBox1->count()) {
        ListBox1->setCurrentRow(-1);
        return;
    }
    ListBox1->setCurrentRow(row);
}

} // namespace corvane::ui
