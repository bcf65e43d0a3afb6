#pragma once
// The dialog "Default network and flow settings": the units of the user's
// data files, the defaults that fill missing pipe data, the velocity limits
// and the residence-time break-out, the display settings of the main window's
// map and charts, and the pipe materials with their wall loss to failure. Its
// handlers copy the controls into settings::SetupFields, call one function of
// the settings library and show the result.
#include <QColor>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/MessageSink.h"
#include "parameters/settings/SetupDialog.h"
#include "ui/platform/QtMessageSink.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QShowEvent;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace corvane::ui {

class TCV_MainForm;

class TCV_SetupForm : public QDialog {
    Q_OBJECT
public:
    // `mainForm` is the main window the dialog changes (nullptr: CV_MainForm).
    explicit TCV_SetupForm(TCV_MainForm* mainForm = nullptr, QWidget* parent = nullptr);
    ~TCV_SetupForm() override;

    // Where messages go (nullptr: the dialog's own message boxes).
    void setMessageSink(base::MessageSink* sink);
    // Who picks a colour from the current one; nothing: cancelled. Unset: the
    // colour dialog.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;
    void setColourChooser(ColourChooser chooser);

    // ---- Page control and bottom panel ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* UnitsTabSheet = nullptr;
    QWidget* DefaultsTabSheet = nullptr;
    QWidget* FlowSpecialTabSheet = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* ShowOnGraph = nullptr;
    QWidget* PipeMaterialsTabSheet = nullptr;
    QPushButton* OKBitBtn = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* ResetToFactoryBitBtn = nullptr;

    // ---- "Units of datafiles" ----
    QGroupBox* LengthRadioGroup = nullptr;
    QGroupBox* PipeDimRadioGroup = nullptr;
    QGroupBox* SpecialLinkDimRadioGroup = nullptr;
    QGroupBox* SlopeRadioGroup = nullptr;
    QGroupBox* LevelRadioGroup = nullptr;
    QGroupBox* XYpositionRadioGroup = nullptr;
    QGroupBox* FlowRadioGroup = nullptr;
    QGroupBox* RoughnessRadioGroup = nullptr;
    QPushButton* UnitsCorvanenativeButton = nullptr;
    QPushButton* UnitsInfowWorksNativeButton = nullptr;
    QPushButton* UnitsInfoWorksMGDButton = nullptr;
    QPushButton* UnitsMikeUrbanButton = nullptr;

    // ---- "Default network values" ----
    QLineEdit* PipeShapeDefaultEdit = nullptr;
    QLineEdit* PipeMaterialDefaultEdit = nullptr;
    QLineEdit* RoughnessDefaultEdit = nullptr;
    QLabel* RoughnessUnitLabel = nullptr;
    QLineEdit* RoughnessMaxEdit = nullptr;
    QLabel* Label21 = nullptr;
    QLineEdit* LowSlopeEdit = nullptr;
    QLabel* SlopeUnitLabel = nullptr;
    QLineEdit* OvFlwElevationEdit = nullptr;
    QLabel* ElevationUnitLabel = nullptr;
    QLineEdit* EqAlkDefaultEdit = nullptr;
    QLabel* EqAlkUnitLabel = nullptr;

    // ---- "Special flow conditions" ----
    QLineEdit* GravMaxEdit = nullptr;
    QLineEdit* ForceMaxEdit = nullptr;
    QLineEdit* BreakOutAfterResTimeEdit = nullptr;

    // ---- "Graph scaling" ----
    QCheckBox* ForceFixedScaleGraphCheckBox = nullptr;
    QLineEdit* YScaleMaxEdit = nullptr;
    QLineEdit* YScaleMinEdit = nullptr;
    QSpinBox* IniHoursSpinEdit = nullptr;
    QSpinBox* NodeSeriesMarksFontSizeSpinEdit = nullptr;
    QSpinBox* PipeNameSeriesMarksFontSizeSpinEdit = nullptr;
    QSpinBox* PipeFlowSeriesMarksFontSizeSpinEdit = nullptr;
    QSpinBox* PipeFlowSeriesMarksDecimalsSpinEdit = nullptr;
    QSpinBox* OutGasSeriesMarksFontSizeSpinEdit = nullptr;
    QSpinBox* OutGasSeriesMarksDecimalsSpinEdit = nullptr;
    QSpinBox* AxisLableFontSizeSpinEdit = nullptr;
    QSpinBox* AxisTitleFontSizeSpinEdit = nullptr;
    QSpinBox* xyCalloutsSpinEdit = nullptr;
    QComboBox* xyCalloutsComboBox = nullptr;
    QSpinBox* NodeCalloutsSpinEdit = nullptr;
    QComboBox* NodeCalloutsComboBox = nullptr;
    QSpinBox* GasEqCalloutsSpinEdit = nullptr;
    QComboBox* GasEqCalloutsComboBox = nullptr;
    QSpinBox* HydJumpSpinEdit = nullptr;
    QComboBox* HydJumpComboBox = nullptr;
    QLineEdit* MaxDistanceEdit = nullptr;
    QPushButton* ButtonColor1 = nullptr;
    QPushButton* ButtonColor2 = nullptr;

    // ---- "Show on graph" ----
    QGroupBox* DiurnalSimRadioGroup = nullptr;
    QLabel* DiurnalSimTimeStepLabel = nullptr;
    QSpinBox* DiurnalSimTimeStepSpinEdit = nullptr;
    QLineEdit* BWgraphThresholdEdit = nullptr;

    // ---- "Pipe materials" ----
    QListWidget* PipeMaterialCheckListBox = nullptr;
    QTableWidget* PMDStringGrid = nullptr;
    QPushButton* NewLossesBitBtn = nullptr;
    QLineEdit* LossToFailRatioEdit = nullptr;
    QLineEdit* LossToFailMaxEdit = nullptr;
    QLineEdit* PeakCorrFactorEdit = nullptr;
    QLineEdit* DefaultAgeEdit = nullptr;

    // The item chosen in one of the radio groups, -1 when none.
    int itemIndex(const QGroupBox* group) const;

    // ---- Handlers ----
    void FormCreate();
    void FormShow();
    void OKBitBtnClick();
    void BitBtn2Click();
    void ResetToFactoryBitBtnClick();
    void SlopeRadioGroupClick();
    void LevelRadioGroupClick();
    void RoughnessRadioGroupClick();
    void UnitsCorvanenativeButtonClick();
    void UnitsInfowWorksNativeButtonClick();
    void UnitsInfoWorksMGDButtonClick();
    void UnitsMikeUrbanButtonClick();
    void DiurnalSimRadioGroupClick();
    void ButtonColor1Click();
    void ButtonColor2Click();
    void NewLossesBitBtnClick();
    // Sets the main window's pipe-dimension unit caption to UnitPipedimUnit.
    void FitUnits();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUnitsTab();
    void buildDefaultsTab();
    void buildFlowSpecialTab();
    void buildGraphScalingTab();
    void buildShowOnGraphTab();
    void buildPipeMaterialsTab();
    QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption,
                          std::initializer_list<const char*> items);
    void setItemIndex(QGroupBox* group, int index);

    settings::SetupFields fieldsFromControls() const;
    void controlsFromFields(const settings::SetupFields& fields);
    std::vector<settings::MaterialRow> materialRows() const;
    void showWallLossRows();
    void applyPreset(settings::UnitPreset preset);
    void refreshColourButtons();
    void pickColour(QPushButton* button, bool chemicals);
    TCV_MainForm* mainForm() const;

    TCV_MainForm* m_mainForm;
    QtMessageSink m_defaultSink;
    base::MessageSink* m_sink;
    ColourChooser m_colourChooser;
    std::vector<std::pair<QGroupBox*, QButtonGroup*>> m_radioGroups;
    class MainWindowLink;
    std::unique_ptr<MainWindowLink> m_mainWindowLink;
};

// The one instance, created at start-up.
extern TCV_SetupForm* CV_SetupForm;

} // namespace corvane::ui
