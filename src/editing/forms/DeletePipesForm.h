#pragma once
// "Delete pipes from the network": collects the pipes double-clicked on the
// map or in the pipe list while the delete mode is armed, marks them on the
// map, and deletes them all in one step.
#include <QDialog>
#include <cstdint>

class QLabel;
class QListWidget;
class QPushButton;

namespace corvane::ui {

class TCV_MainForm;

class TCV_DeletePipesForm : public QDialog {
    Q_OBJECT
public:
    // Takes the main window's pipe picks while DeletePipesMode is armed.
    explicit TCV_DeletePipesForm(TCV_MainForm* main);

    QLabel* SelectPipesLabel = nullptr;
    QListWidget* PipesToDeleteListBox = nullptr;
    QPushButton* DeletePipesInListBitBtn = nullptr; // "Delete the listed pipes"
    QPushButton* BitBtn1 = nullptr;                 // "Clear the delete listbox"

    void FormShow();
    void FormClose();
    void BitBtn1Click();
    // A pick on a pipe arrow, a row of PipeListBox or a marker of ModPipesSeries.
    void MakeListOfPipes(const QObject* Sender);
    void DeletePipesInListBitBtnClick();
    // After pipes were removed elsewhere (the split): the pipe lists and layers anew.
    void refreshAfterRemoval();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refillListBox();
    void addMarker(std::uint32_t pipe);
    TCV_MainForm* m_main;
};

extern TCV_DeletePipesForm* CV_DeletePipesForm;

} // namespace corvane::ui
