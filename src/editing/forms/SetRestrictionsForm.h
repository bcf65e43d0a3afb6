#pragma once
// The automatic-divisions dialog: lists the pipe types of the network, each
// with a preference (equal split, or normally closed), and sets the flow
// shares of the groups that hold a divider pipe of a normally closed type.
// The preferences start at 0 every time the dialog opens.
#include <QDialog>
#include <vector>

#include "base/MessageSink.h"
#include "editing/FlowDivisions.h"
#include "project/BuilderUi.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace corvane::ui {

class TCV_SetRestrictionsForm : public QDialog {
    Q_OBJECT
public:
    // `sink` must outlive the dialog.
    TCV_SetRestrictionsForm(base::MessageSink& sink, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr; // "Pipe types in the network"
    QListWidget* ListBox1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioGroup1Item0 = nullptr; // equal split
    QRadioButton* RadioGroup1Item1 = nullptr; // normally closed
    QPushButton* AutoFindDivisionsBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Close"

    // Shows the dialog modally, centred on its owner.
    int showModal();

    void FormShow();
    void ListBox1Click();
    void RadioGroup1Click();
    void AutoFindDivisionsBitBtnClick();
    void BitBtn1Click();

    const std::vector<editing::AutoDivideType>& AutoDivideTypes() const { return m_types; }
    // For tests: runs once the dialog is shown, in its event loop.
    std::function<void(TCV_SetRestrictionsForm&)> whenShown;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int radioIndex() const;

    base::MessageSink& m_sink;
    project::HeadlessLoaderUi m_loaderUi;
    std::vector<editing::AutoDivideType> m_types; // lives while the dialog is open
};

// The one instance, created at start-up.
extern TCV_SetRestrictionsForm* CV_SetRestrictionsForm;

} // namespace corvane::ui
