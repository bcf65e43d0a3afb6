#pragma once
// The flow-divider dialog: edits the flow share of the pipe shown in the main
// window and of the other pipes leaving the same node. Switching to another
// pipe of the group, or OK, stores the typed share into the pipe shown
// before; closing checks that the group's stored shares add up to 1.
#include <QDialog>
#include <cstdint>
#include <vector>

#include "base/MessageSink.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_ModifyPipeForm : public QDialog {
    Q_OBJECT
public:
    // `mainForm` (the owner) and `sink` must outlive the dialog.
    TCV_ModifyPipeForm(TCV_MainForm* mainForm, base::MessageSink& sink);

    QLabel* PipeNameLabel = nullptr;
    QLabel* Label1 = nullptr; // "Set flow division"
    QLineEdit* NewFlowRestrictionEdit = nullptr;
    QLabel* Label2 = nullptr; // "Pipes between which flow is divided"
    QListWidget* DividingPipesListBox = nullptr;
    QListWidget* PipeTypeLongListBox = nullptr;
    QLabel* SumFlowDivLabel = nullptr;
    QPushButton* OKBitBtn = nullptr;

    // Shows the dialog modally, centred on its owner, for the main window's shown pipe.
    int showModal();

    void FormShow();
    void DividingPipesListBoxClick();
    void PipeTypeLongListBoxClick();
    void OKBitBtnClick();
    void FormClose();

    // The group of the dialog, in pipe index order.
    const std::vector<std::int32_t>& group() const { return m_group; }
    // For tests: runs once the dialog is shown, in its event loop.
    std::function<void(TCV_ModifyPipeForm&)> whenShown;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Stores the typed share into the dialog pipe; false after the message.
    bool storeEdit();
    void showPipe();

    TCV_MainForm* m_mainForm;
    base::MessageSink& m_sink;
    std::vector<std::int32_t> m_group;
    std::int32_t m_pipe = -1; // the dialog pipe
    int m_remembered = -1;    // the selected item remembered
};

// The one instance, created at start-up.
extern TCV_ModifyPipeForm* CV_ModifyPipeForm;

} // namespace corvane::ui
