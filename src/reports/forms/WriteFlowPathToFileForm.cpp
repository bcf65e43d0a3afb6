/*
 * Builds the modal dialog that chooses which flow-path quantities go into a text file and writes
 * them on command. The constructor creates one check box per quantity, fifteen to a column, and
 * keeps each at its own number in m_boxes. It then calls FormCreate, which ticks them all. The
 * write command runs in a fixed order: it needs the main form and a shown flow path, has
 * reports::checkFlowPathResults vet the path, asks for a .prn file, and refuses the program's own
 * files and overwrites the user does not confirm. Only then does it copy the ticks into a
 * FlowPathBoxes array and pass it with map::FlowPath to reports::writeFlowPathFile under a wait
 * cursor.
 */
#include "reports/forms/WriteFlowPathToFileForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "project/StartupRestore.h"
#include "project/forms/BuildInputForm.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"
#include "ui/platform/WindowPlacement.h"

namespace corvane::ui {

TCV_WriteFlowPathToFileForm* CV_WriteFlowPathToFileForm = nullptr;

TCV_WriteFlowPathToFileForm::TCV_WriteFlowPathToFileForm(TCV_MainForm* mainForm, QWidget* parent)
    : QDialog(parent), m_mainForm(mainForm) {
    setObjectName(QStringLiteral("CV_WriteFlowPathToFileForm"));
    setWindowTitle(QStringLiteral("Write flow path data to text file"));
    keepOnScreen(this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* boxes = new QGridLayout;
    // Box k goes to row (k-1)%15 and column (k-1)/15, so box 15 ends column 0 and box 16 opens
    // column 1 at row 0.
    constexpr int kPerColumn = 15;
    for (int k = 1; k <= reports::kFlowPathBoxCount; ++k) {
        auto* box = new QCheckBox(toQ(reports::flowPathBoxCaption(k)), this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(k));
        boxes->addWidget(box, (k - 1) % kPerColumn, (k - 1) / kPerColumn);
        // Boxes are stored at their own number k, so slot 0 of m_boxes stays nullptr and
        // checkBox(0) returns null.
        m_boxes[static_cast<std::size_t>(k)] = box;
    }
    layout->addLayout(boxes);
    auto* buttons = new QHBoxLayout;
    SelectAllPipeBitBtn = new QPushButton(QStringLiteral("Select all"), this);
    SelectAllPipeBitBtn->setObjectName(QStringLiteral("SelectAllPipeBitBtn"));
    unSelectAllPipeBitBtn = new QPushButton(QStringLiteral("Unselect all"), this);
    unSelectAllPipeBitBtn->setObjectName(QStringLiteral("unSelectAllPipeBitBtn"));
    WriteFlowPathToTextBitBtn = new QPushButton(QStringLiteral("Write flow path data to text file"), this);
    WriteFlowPathToTextBitBtn->setObjectName(QStringLiteral("WriteFlowPathToTextBitBtn"));
    WriteFlowPathToTextBitBtn->setAutoDefault(false);
    for (QPushButton* b : {SelectAllPipeBitBtn, unSelectAllPipeBitBtn, WriteFlowPathToTextBitBtn}) {
        // With no auto-default button, pressing Enter in the dialog triggers none of the three
        // buttons, so it cannot start a write by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(SelectAllPipeBitBtn, &QPushButton::clicked, this, &TCV_WriteFlowPathToFileForm::SelectAllPipeBitBtnClick);
    connect(unSelectAllPipeBitBtn, &QPushButton::clicked, this,
            &TCV_WriteFlowPathToFileForm::unSelectAllPipeBitBtnClick);
    connect(WriteFlowPathToTextBitBtn, &QPushButton::clicked, this,
            &TCV_WriteFlowPathToFileForm::WriteFlowPathToTextBitBtnClick);
    // Runs last, once every box exists, because setAll reaches all numbers 1..kFlowPathBoxCount
    // through checkBox.
    FormCreate();
}

void TCV_WriteFlowPathToFileForm::setAll(bool ticked) {
    for (int k = 1; k <= reports::kFlowPathBoxCount; ++k) checkBox(k)->setChecked(ticked);
}

void TCV_WriteFlowPathToFileForm::FormCreate() { setAll(true); }
void TCV_WriteFlowPathToFileForm::SelectAllPipeBitBtnClick() { setAll(true); }
void TCV_WriteFlowPathToFileForm::unSelectAllPipeBitBtnClick() { setAll(false); }

void TCV_WriteFlowPathToFileForm::WriteFlowPathToTextBitBtnClick() {
    // Without a main form or a shown flow path the command does nothing and shows no message.
    if (!m_mainForm || !map::FlowPathShown) return;
    base::MessageSink& sink = m_mainForm->messageSink();
    // Refused before a file is chosen: no results, no stored profiles, or a
    // path the results do not cover.
    try {
        // A refusal arrives as FlowPathRefused; its text is reported and the command ends before
        // any file dialog opens.
        reports::checkFlowPathResults(map::FlowPath);
    } catch (const reports::FlowPathRefused& e) {
        sink.error(e.what());
        return;
    }
    project::FileDialogRequest request;
    request.filter = "Text file (*.prn)|*.prn";
    const std::string network = model::ProjectSetupRecord.NetworkFileName.utf8();
    // The proposed name is the network file's name with its extension changed to .prn. It stays
    // empty when no network file is named.
    request.fileName = network.empty() ? std::string() : project::changeFileExt(network, ".prn");
    const auto chosen = m_mainForm->fileChooser().chooseFileToSave(request);
    if (!chosen) return;
    // The chosen name goes through flowPathFileName first, so the own-file and overwrite checks
    // below apply to the name that is actually written.
    const std::string file = reports::flowPathFileName(*chosen);
    if (project::refuseOwnFile(file, sink)) return;
    // The question defaults to No, and any answer other than Yes leaves the existing file
    // untouched.
    if (base::fileExists(file) &&
        sink.message(base::MsgKind::Confirmation, "Overwrite the existing file?", base::kMbYes | base::kMbNo,
                     base::kMbNo) != base::kMbYes)
        return;
    // Value-initialised, so entry 0 stays false; entries 1..kFlowPathBoxCount mirror the boxes by
    // number.
    reports::FlowPathBoxes boxes{};
    for (int k = 1; k <= reports::kFlowPathBoxCount; ++k) boxes[static_cast<std::size_t>(k)] = checkBox(k)->isChecked();
    // Each of the three outcomes below restores the cursor itself, pairing the one override set
    // here.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        reports::writeFlowPathFile(file, map::FlowPath, boxes);
        QApplication::restoreOverrideCursor();
    } catch (const base::FileError& e) {
        QApplication::restoreOverrideCursor();
        sink.error(std::string("The flow path data file was not written. ") + e.what());
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        sink.error(file + ": " + e.what());
    }
}

} // namespace corvane::ui
