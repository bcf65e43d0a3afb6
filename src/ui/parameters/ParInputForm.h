#pragma once
// The parameter dialog "Model parameters": 36 grids on 24 tabs, the preset and
// parameter-text-file buttons, the distribution popup, the tracer controls and
// the COD fraction tool. The window only moves texts between its controls and
// the dialog's logic (parameters::ParameterDialog) and calls one command per
// event.
#include <QDialog>
#include <QTableWidget>
#include <array>
#include <functional>
#include <memory>

#include "base/MessageSink.h"
#include "parameters/dialog/ParameterDialog.h"
#include "project/forms/BuildInputForm.h"
#include "ui/platform/QtMessageSink.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace corvane::ui {

// A string grid: a table whose cells are edited in place, with the editor
// shown as soon as a cell becomes current.
class StringGrid : public QTableWidget {
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
    // Takes an open editor's text into its cell and closes the editor.
    void commitEdit();
};

class TCV_ParInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TCV_ParInputForm(QWidget* parent = nullptr);
    ~TCV_ParInputForm() override;

    // Where messages go and who answers the file dialogs (nullptr: the
    // window's own message boxes and file dialogs).
    void setMessageSink(base::MessageSink* sink);
    void setFileChooser(FileChooser* chooser);

    // Refits the main window's pipe-dimension unit label after "Load INI
    // file" (the settings dialog's FitUnits); nothing when unset.
    std::function<void()> fitUnits;

    // The dialog's logic and the texts it shows.
    parameters::ParameterDialog& logic() { return *m_logic; }

    // StringGridn for n = 1..36.
    StringGrid* grid(parameters::GridNumber number) const;

    // ---- Controls ----
    QTabWidget* PageControl1 = nullptr;
    std::array<QWidget*, parameters::kTabCount> tabSheets{}; // in page order
    StringGrid* StringGrid1 = nullptr;
    StringGrid* StringGrid2 = nullptr;
    StringGrid* StringGrid3 = nullptr;
    StringGrid* StringGrid4 = nullptr;
    StringGrid* StringGrid5 = nullptr;
    StringGrid* StringGrid6 = nullptr;
    StringGrid* StringGrid7 = nullptr;
    StringGrid* StringGrid8 = nullptr;
    StringGrid* StringGrid9 = nullptr;
    StringGrid* StringGrid10 = nullptr;
    StringGrid* StringGrid11 = nullptr;
    StringGrid* StringGrid12 = nullptr;
    StringGrid* StringGrid13 = nullptr;
    StringGrid* StringGrid14 = nullptr;
    StringGrid* StringGrid15 = nullptr;
    StringGrid* StringGrid16 = nullptr;
    StringGrid* StringGrid17 = nullptr;
    StringGrid* StringGrid18 = nullptr;
    StringGrid* StringGrid19 = nullptr;
    StringGrid* StringGrid20 = nullptr;
    StringGrid* StringGrid21 = nullptr;
    StringGrid* StringGrid22 = nullptr;
    StringGrid* StringGrid23 = nullptr;
    StringGrid* StringGrid24 = nullptr;
    StringGrid* StringGrid25 = nullptr;
    StringGrid* StringGrid26 = nullptr;
    StringGrid* StringGrid27 = nullptr;
    StringGrid* StringGrid28 = nullptr;
    StringGrid* StringGrid29 = nullptr;
    StringGrid* StringGrid30 = nullptr;
    StringGrid* StringGrid31 = nullptr;
    StringGrid* StringGrid32 = nullptr;
    StringGrid* StringGrid33 = nullptr;
    StringGrid* StringGrid34 = nullptr;
    StringGrid* StringGrid35 = nullptr;
    StringGrid* StringGrid36 = nullptr;
    // Bottom panel.
    QPushButton* OKBitBtn = nullptr;
    QPushButton* FixBitBtn = nullptr;
    QPushButton* DefDistriBitBtn = nullptr;
    QPushButton* DistHintsBitBtn = nullptr;
    // Right panel.
    QLabel* IniLabel = nullptr;
    QPushButton* LoadIniFileBitBtn = nullptr;
    QPushButton* SaveIniFileBitBtn = nullptr;
    QLabel* PresetParLabel = nullptr;
    QPushButton* HighValuesBitBtn = nullptr;
    QPushButton* MediumHighValuesBitBtn = nullptr;
    QPushButton* MediumValuesBitBtn = nullptr;
    QPushButton* MediumLowValuesBitBtn = nullptr;
    QPushButton* LowValuesBitBtn = nullptr;
    QPushButton* DefaultBitBtn = nullptr;
    QWidget* CH4Panel = nullptr;
    QCheckBox* DoCH4CheckBox = nullptr;
    // Tabs.
    QCheckBox* DopHCheckBox = nullptr;
    QCheckBox* Override_kCorrCheckBox = nullptr;
    QLineEdit* Override_kCorrEdit = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* CODtotEdit = nullptr;
    QToolButton* ModCODSpeedButton = nullptr;
    QPushButton* CalcNewCODtotBitBtn = nullptr;
    QLabel* HydJumpLabel = nullptr;
    QComboBox* TracerComboBox = nullptr;
    QPushButton* LoadTracerFileBitBtn = nullptr;
    QGroupBox* HenrysUnitRadioGroup = nullptr;
    // The distribution popup.
    QMenu* DistributionPopupMenu = nullptr;
    QAction* Fixed = nullptr;
    QAction* Normal = nullptr;
    QAction* LogNormal = nullptr;
    QAction* Linear1 = nullptr;

    // ---- Handlers ----
    void FormShow();
    void UpdateThisForm();
    bool GetAllFdata();
    void OKBitBtnClick();
    void HighValuesBitBtnClick();
    void DefaultBitBtnClick();
    void LoadIniFileBitBtnClick();
    void SaveIniFileBitBtnClick();
    void FixBitBtnClick();
    void DefDistriBitBtnClick();
    void DistHintsBitBtnClick();
    void FixedClick();
    void NormalClick();
    void LogNormalClick();
    void Linear1Click();
    void StringGrid1Click();
    void StringGrid2Click();
    void StringGrid3Click();
    void StringGrid4Click();
    void StringGrid5Click();
    void StringGrid6Click();
    void StringGrid7Click();
    void StringGrid8Click();
    void StringGrid9Click();
    void StringGrid10Click();
    void StringGrid11Click();
    void StringGrid12Click();
    void StringGrid13Click();
    void StringGrid14Click();
    void StringGrid15Click();
    void StringGrid16Click();
    void StringGrid17Click();
    void StringGrid18Click();
    void StringGrid19Click();
    void StringGrid20Click();
    void StringGrid21Click();
    void StringGrid22Click();
    void StringGrid23Click();
    void StringGrid24Click();
    void StringGrid25Click();
    void StringGrid26Click();
    void StringGrid29Click();
    void StringGrid30Click();
    void StringGrid31Click();
    void StringGrid32Click();
    void StringGrid33Click();
    void LoadTracerFileBitBtnClick();
    void TracerComboBoxEnter();
    void TracerComboBoxChange(int index);
    void HenrysUnitRadioGroupClick(int index);
    void CalcNewCODtotBitBtnClick();
    void ModCODSpeedButtonClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ForwardingSink;
    void buildTabs();
    void buildRightPanel(QWidget* panel);
    void buildBottomPanel(QWidget* panel);
    StringGrid* makeGrid(parameters::GridNumber number, int left, int top);
    void connectGrid(StringGrid* grid, parameters::GridNumber number);
    // A grid's click handler: ActiveGridNo and, on the distribution column, the popup.
    void gridClick(StringGrid* grid, int handlerNo);
    void writeDistribution(std::string_view name);
    void commitEdits();
    void pullView();
    void pushView();
    void showCellError();

    std::unique_ptr<ForwardingSink> m_forward;
    std::unique_ptr<parameters::ParameterDialog> m_logic;
    QtMessageSink m_defaultSink;
    base::MessageSink* m_sink;
    std::unique_ptr<FileChooser> m_defaultChooser;
    FileChooser* m_chooser;
    QButtonGroup* m_henryGroup = nullptr;
    std::array<StringGrid*, parameters::kGridNumberCount + 1> m_grids{};
};

// The one instance, created at start-up.
extern TCV_ParInputForm* CV_ParInputForm;

} // namespace corvane::ui
