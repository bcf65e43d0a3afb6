/*
 * Declares the dialog as a QDialog whose controls are public pointers, grouped into the left
 * panel, the highlights and the checks. Each button is paired with a public click handler, so its
 * action can also be run by calling the handler directly. Two replaceable hooks, a colour chooser
 * and a clock, stand in for the colour dialog and the current time. The two highlight colours are
 * plain public fields, and a global pointer at the end gives other code access to the instance.
 */
#pragma once
// "Show pipes with specific characteristics": the pipe search by criteria,
// the material display, the node and point highlights, the saved pipe table
// and the network checks. Modeless, one instance for the program's life; it
// draws only into the main window's marker series.
#include <QDialog>
#include <QColor>
#include <functional>
#include <optional>

#include "reports/PipeCharacteristics.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_ShowCharacteristicsForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_ShowCharacteristicsForm(TCV_MainForm* mainForm, QWidget* parent = nullptr);

    // The colour dialog of the two colour buttons (tests script it).
    using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;
    // The chooser receives the colour in use and returns either a new colour or no value; setting
    // a chooser replaces any earlier one.
    void setColourChooser(ColourChooser chooser) { m_chooseColour = std::move(chooser); }
    // The clock of the age and remaining life (tests fix it).
    void setClock(std::function<base::DateTime()> clock) { m_clock = std::move(clock); }

    // Left panel.
    QWidget* LeftPanel = nullptr;
    QListWidget* PipeTypeCheckListBox = nullptr;
    QTableWidget* CharStringGrid = nullptr;
    QListWidget* PipeMaterialCheckListBox = nullptr;
    QGroupBox* AndOrRadioGroup = nullptr;
    QRadioButton* AndOrEitherRadio = nullptr; // item 0
    QRadioButton* AndOrBothRadio = nullptr;   // item 1
    QCheckBox* PressurePalletCheckBox = nullptr;
    QPushButton* ShowPipesBitBtn = nullptr;
    QPushButton* SavePipesBitBtn = nullptr;
    QPushButton* ShowMaterialsBitBtn = nullptr;
    QPushButton* ClearBitBtn = nullptr;
    QPushButton* ClearCharStrGridBitBtn = nullptr;
    QPushButton* ClearCeckBoxesBitBtn = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QLabel* nPipeLabel = nullptr;
    QLabel* LPipeLabel = nullptr;
    // Highlights.
    QLineEdit* HighlightNodeEdit = nullptr;
    QPushButton* HighlightNodeBitBtn = nullptr;
    QPushButton* UnMarkBitBtn = nullptr;
    QTableWidget* HighlightStringGrid = nullptr;
    QPushButton* HighlightXYBitBtn = nullptr;
    QPushButton* ClearHighlightXYBitBtn = nullptr;
    // Checks.
    QPushButton* ShowFlowLossBitBtn = nullptr;
    QPushButton* UnMarkLossesBitBtn = nullptr;
    QLineEdit* CalcTimeEdit = nullptr;
    QCheckBox* IncSlowFMCheckBox = nullptr;
    QPushButton* ShowPipesLowFlowBitBtn = nullptr;
    QPushButton* UnMarkSlowFlowBitBtn = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLineEdit* StepUpHEdit = nullptr;
    QLineEdit* StepDwHEdit = nullptr;
    QPushButton* ShowStepUpsBitBtn = nullptr;
    QPushButton* ShowStepDwsBitBtn = nullptr;
    QPushButton* ClearGraphicsBitBtn = nullptr;
    QLabel* NoUpDwLabel = nullptr;
    QPushButton* DecreaseBitBtn = nullptr;
    QLabel* nIncLabel = nullptr;
    QLineEdit* DecreaseEdit = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QTableWidget* BadPipesStringGrid = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* CircRefBitBtn = nullptr;
    QPushButton* UnMarkCircFlowBitBtn = nullptr;

    // Both colours are held as reports::Rgb values built by map::rgb from red, green and blue
    // parts, while the chooser works in QColor.
    reports::Rgb CharacteristicsColour = map::rgb(128, 0, 128);
    reports::Rgb BadPipesColour = map::rgb(255, 0, 255);

    void FormShow();
    void FormClose();
    void ShowPipesBitBtnClick();
    void SavePipesBitBtnClick();
    void ShowMaterialsBitBtnClick();
    void HighlightNodeBitBtnClick();
    void HighlightXYBitBtnClick();
    void ClearHighlightXYBitBtnClick();
    void ClearBitBtnClick();
    void ClearGraphicsBitBtnClick();
    void ClearCharStrGridBitBtnClick();
    void ClearCeckBoxesBitBtnClick();
    void SpeedButton1Click();
    void SpeedButton4Click();
    void ShowFlowLossBitBtnClick();
    void UnMarkLossesBitBtnClick();
    void ShowPipesLowFlowBitBtnClick();
    void UnMarkSlowFlowBitBtnClick();
    void ShowStepUpsBitBtnClick();
    void ShowStepDwsBitBtnClick();
    void DecreaseBitBtnClick();
    void BitBtn1Click();
    void CircRefBitBtnClick();
    void UnMarkCircFlowBitBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Gathers the form's criteria state into reports::CriteriaCells for the search; it is const,
    // so reading it changes nothing on screen.
    reports::CriteriaCells criteriaCells() const;
    // Always exactly four flags, one per kind; the array size fixes that count.
    std::array<bool, 4> tickedKinds() const;
    bool pipeAgeFlag() const;
    // Takes the number of selected pipes and their total length, both counted by the caller.
    void showSelection(std::size_t count, double length);
    // One routine serves both step directions: true selects step-ups and false selects step-downs.
    void showInvertSteps(bool stepUp);
    void error(const std::string& text);

    // Raw pointer to the main form given to the constructor; the class declares no destructor, so
    // it does not free it.
    TCV_MainForm* m_mainForm;
    ColourChooser m_chooseColour;
    std::function<base::DateTime()> m_clock;
};

// Global pointer through which other code reaches the dialog.
extern TCV_ShowCharacteristicsForm* CV_ShowCharacteristicsForm;

} // namespace corvane::ui
