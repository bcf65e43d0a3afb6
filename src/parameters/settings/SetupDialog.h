#pragma once
// The dialog of default network and flow settings without its window: the
// values its controls show for the settings tail of ParSetRecord, and what
// its OK, its factory reset and its "Find new pipe wall loss to failure" do
// with them. The window copies its controls into SetupFields and back, and
// calls one function here per command.
//
// OK checks every field that has no fallback before it changes anything: a
// field that is not a number refuses the whole OK, names the field, and leaves
// the record, the files and the pipes as they were. So does a number outside
// its range (model/ValueRanges.h): a velocity limit not above 0, a negative
// roughness, an overflow elevation beyond the band of plausible levels. Fields with a fallback
// take it with a message and OK goes on. When the parameter file cannot be
// written, the record in memory returns to what it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "model/ParSetRecord.h"
#include "parameters/settings/SetupMaterials.h"
#include "parameters/settings/SetupUnits.h"

namespace corvane::settings {

// The values of the dialog's controls, each named after its control. Texts
// are UTF-8 with the decimal separator of base::decimalSeparator().
struct SetupFields {
    // "Units of datafiles"
    UnitChoices units;
    // "Default network values"
    std::string PipeShapeDefaultEdit;
    std::string PipeMaterialDefaultEdit;
    std::string RoughnessDefaultEdit;
    std::string RoughnessMaxEdit;
    std::string LowSlopeEdit;
    std::string OvFlwElevationEdit;
    std::string EqAlkDefaultEdit;
    std::string SlopeUnitLabel;
    std::string RoughnessUnitLabel;
    std::string Label21; // the unit label of the maximum roughness
    std::string ElevationUnitLabel;
    // "Special flow conditions"
    std::string GravMaxEdit;
    std::string ForceMaxEdit;
    std::string BreakOutAfterResTimeEdit; // days
    // "Graph scaling"
    bool ForceFixedScaleGraphCheckBox = false;
    std::string YScaleMaxEdit;
    std::string YScaleMinEdit;
    int IniHoursSpinEdit = 0;
    int NodeSeriesMarksFontSizeSpinEdit = 0;
    int PipeNameSeriesMarksFontSizeSpinEdit = 0;
    int PipeFlowSeriesMarksFontSizeSpinEdit = 0;
    int PipeFlowSeriesMarksDecimalsSpinEdit = 0;
    int OutGasSeriesMarksFontSizeSpinEdit = 0;
    int OutGasSeriesMarksDecimalsSpinEdit = 0;
    int xyCalloutsSpinEdit = 0;
    int NodeCalloutsSpinEdit = 0;
    int GasEqCalloutsSpinEdit = 0;
    int HydJumpSpinEdit = 0;
    int AxisLableFontSizeSpinEdit = 0;
    int AxisTitleFontSizeSpinEdit = 0;
    // Marker shapes: 0 "Square" ... 4 "Donut"; -1 none chosen.
    int xyCalloutsComboBox = 0;
    int NodeCalloutsComboBox = 0;
    int GasEqCalloutsComboBox = 0;
    int HydJumpComboBox = 0;
    std::string MaxDistanceEdit;
    // "Show on graph"
    int DiurnalSimRadioGroup = 0;
    int DiurnalSimTimeStepSpinEdit = 0; // counted after the ignored initial steps
    std::string BWgraphThresholdEdit;
    // "Pipe materials"
    std::string LossToFailRatioEdit;
    std::string LossToFailMaxEdit;
    std::string PeakCorrFactorEdit;
    std::string DefaultAgeEdit; // the year
};

// The marker shapes of the four shape boxes, in item order.
inline constexpr const char* kMarkerShapes[5] = {"Square", "Circle", "Diamond", "Triangle", "Donut"};
// The spin range of the ignored initial time steps.
inline constexpr int kIniHoursMax = 100;

// The controls as the dialog's opening fills them from `record`; the unit
// groups show the stored choices and the four unit-dependent defaults are
// shown in them.
SetupFields setupFieldsOf(const model::ParSetRecordT& record);

// The click events of the slope, level and roughness groups: the group's new
// item, its label(s) and the stored value of its field(s) (from ParSetRecord,
// not from the edits) shown in the new unit.
void SlopeRadioGroupClick(SetupFields& fields, int slopeItem);
void LevelRadioGroupClick(SetupFields& fields, int levelItem);
void RoughnessRadioGroupClick(SetupFields& fields, int roughnessItem);

// A preset button: every group takes the preset's item; a slope, level or
// roughness group whose item changes runs its click event.
void applyUnitPreset(SetupFields& fields, UnitPreset preset);

// What OK changes on the main window.
class SetupMainWindow {
public:
    virtual ~SetupMainWindow() = default;
    // TCV_SetupForm.FitUnits: the pipe-dimension unit caption.
    virtual void FitUnits() = 0;
    // The font sizes of the map's and the chart's series from ParSetRecord.
    virtual void applyDisplaySettings() = 0;
    // TCV_MainForm.ActiveDeactive.
    virtual void ActiveDeactive() = 0;
};

enum class SetupOkResult {
    Applied, // taken and applied; the dialog closes
    Refused, // a field without a fallback is no number, or a number lies outside its range: nothing changed
    Failed,  // a file could not be written (reported)
};

struct SetupOkOutcome {
    SetupOkResult result = SetupOkResult::Applied;
    // The control of the refused field.
    std::string refusedControl;
    bool parameterFileWritten = false;
    bool pipeFileWritten = false;
};

// OK: takes every field into ParSetRecord in the dialog's order, writes the
// parameter file when it exists, applies the display settings, gives the
// pipes of a loaded network their corrodibility from `materialRows` and
// rewrites the converted network file, and refreshes the main window's
// result choices. Messages go to `sink`.
SetupOkOutcome takeSetupFields(const SetupFields& fields, const std::vector<MaterialRow>& materialRows,
                               SetupMainWindow& mainWindow, base::MessageSink& sink);

// "Reset all model parameters to factory defaults": the factory parameters
// and settings, then the parameter file rewritten (created when missing).
// Returns whether it was written. A write that is refused or fails is
// reported, and ParSetRecord is left as it was before the reset (the dialog
// then shows it again); without a project that names a parameter file the
// factory values stand in memory alone, as OK's values do without the file.
bool resetToFactoryDefaults(base::MessageSink& sink);

// "Find new pipe wall loss to failure": takes the two texts into
// LossToFailRatio and LossToFailMax (with their fallbacks and messages) and,
// with a network loaded, rebuilds WallLossToFailureList from the pipes'
// current corrodibility. Writes no file. Returns whether the list was rebuilt.
bool findNewWallLosses(const std::string& ratioText, const std::string& maxText, base::MessageSink& sink);

// ---- The messages --------------------------------------------------------------

inline constexpr std::string_view kNoParameterFileMessage = "Please create a project file before setting the parameters";
inline constexpr std::string_view kNoteUnits =
    "Note that a change of the above parameters only has effect after re-building the project. I.e. re-loading the "
    "network";
inline constexpr std::string_view kNoteFlowSpecial =
    "Note that a change of the above parameters only has effect after re-building the project. I.e. reloading a the "
    "network";
inline constexpr std::string_view kNoteIniHours =
    "Note that a change of the initial time steps to be ignored only has effect after re-building the project. I.e. "
    "reloading a the network";

} // namespace corvane::settings
