#pragma once
// The dose dialog "Dose chemicals to a pipe": a constant dose of one of ten
// chemicals at the inlet of the pipe shown in the main window, and "Clear all
// dosing". Modal; the main window's "Dose to:" shows it while a network is
// loaded.
#include <QDialog>
#include <array>
#include <functional>
#include <vector>

#include "automation/DosingSetup.h"
#include "base/MessageSink.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace corvane::ui {

class TCV_DoseForm : public QDialog {
    Q_OBJECT
public:
    // `fillDosingOverview` refills the main window's dosing list;
    // `clearAllDosing` runs the project builder's "Clear all dosing".
    TCV_DoseForm(base::MessageSink& sink, std::function<void()> fillDosingOverview,
                 std::function<void()> clearAllDosing, QWidget* parent = nullptr);

    QGroupBox* ChemicalGroupBox = nullptr; // "Chemical dose to water or air"
    // The ten chemical buttons in the order of the dosing series.
    std::array<QRadioButton*, automation::kDosingChemicalCount> ChemicalRadioButtons{};
    QGroupBox* UnitGroupBox = nullptr; // "Dose units"
    QRadioButton* sRadioButton = nullptr;
    QRadioButton* m3RadioButton = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* DosingChemEdit = nullptr;
    QPushButton* DoseBitBt = nullptr;
    QLabel* ToLabel = nullptr;
    QLabel* PipeForDosingLabel = nullptr;
    QPushButton* ClearDosingBitBtn = nullptr;
    QPushButton* BitBtn1 = nullptr; // "&Close"

    // Per line of ListBox1: its dosing point (index in DosingPoints) and chemical.
    struct DoseListLine {
        std::size_t point;
        int chemical;
    };
    std::vector<DoseListLine> DoseListLines;

    // Shows the dialog modally, centred on its owner.
    int showModal();

    void FormShow();
    void FillPipeDosingList();
    void DoseFe2RadioButtonClick();
    void ListBox1Click();
    void DoseBitBtClick();
    void ClearDosingBitBtnClick();
    void BitBtn1Click();

    // For tests: runs once the dialog is shown, in its event loop.
    std::function<void(TCV_DoseForm&)> whenShown;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int chosenChemical() const;

    base::MessageSink& m_sink;
    std::function<void()> m_fillDosingOverview;
    std::function<void()> m_clearAllDosing;
    QButtonGroup* m_chemicals = nullptr;
};

// The one instance, created at start-up.
extern TCV_DoseForm* CV_DoseForm;

} // namespace corvane::ui
