#pragma once
// The fork dialog of the flow-path search: lists the branches that reach the
// target pipe, previews the selected one in magenta on the map, and returns
// the choice ("Use selected path", or closing the window) or cancels the
// search ("Cancel path finding").
#include <QDialog>
#include <optional>
#include <vector>

#include "editing/UpstreamAndPath.h"

class QListWidget;
class QPushButton;
class QLabel;

namespace corvane::ui {

class TCV_SelectFlowPathForm : public QDialog, public editing::ForkChooser {
    Q_OBJECT
public:
    // `display`: where the preview is drawn (the main window's map layer).
    explicit TCV_SelectFlowPathForm(editing::SearchDisplay& display, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QListWidget* DivertingPipesListBox = nullptr;
    QPushButton* BitBtn1 = nullptr;               // "Use selected path"
    QPushButton* CancelPathBitBtn = nullptr;      // "Cancel path finding"

    // Shows the dialog modally with the names of `listed`, the first selected.
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>& listed) override;

    void FormShow();
    void DivertingPipesListBoxClick();
    void BitBtn1Click();
    void CancelPathBitBtnClick();

    // For tests: called once the dialog is shown, in place of the user.
    std::function<void(TCV_SelectFlowPathForm&)> whenShown;

private:
    editing::SearchDisplay& m_display;
    std::vector<std::int32_t> m_listed;
};

// The one instance.
extern TCV_SelectFlowPathForm* CV_SelectFlowPathForm;

} // namespace corvane::ui
