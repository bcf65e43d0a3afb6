#pragma once
// The warnings of a single run, all in one window: the main window shows it
// after "Run once" when the run gave warnings (full-flowing pipes, pipes
// without water, flow shares that make or lose water, negative
// concentrations, ...). The list is plain text the user can select and copy,
// one warning a line in the order the run gave them; "Copy" puts all of it on
// the clipboard. The window does not wait for an answer: the main window
// stays usable beside it.
#include <QDialog>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace corvane::ui {

class RunWarningsWindow : public QDialog {
public:
    explicit RunWarningsWindow(QWidget* parent = nullptr);

    QLabel* CountLabel = nullptr;             // "The run gave 3 warnings:"
    QPlainTextEdit* WarningsText = nullptr;   // one warning a line, read-only, selectable
    QPushButton* CopyBitBtn = nullptr;        // "Copy": the whole list to the clipboard
    QPushButton* CloseBitBtn = nullptr;       // "Close"

    // Shows `warnings`, one a line, and brings the window up; without any
    // warnings the window closes (a list of an earlier run is not left standing).
    void showWarnings(const std::vector<std::string>& warnings);
    // The list as shown: the warnings joined by line ends.
    static std::string listText(const std::vector<std::string>& warnings);
    void CopyBitBtnClick();
};

} // namespace corvane::ui
