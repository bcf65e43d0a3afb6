#pragma once
// The dosing calibration dialog without its window: what the dialog shows of
// the 15 rows of DoseCalRows (the grid, the ticks, the combos and the scale
// edit), taking it back into the rows and the files, the automatic dosing as
// the dialog starts it, the transfer of the calibrated doses into the dosing
// plan and the text export.
//
// Taking the dialog into the rows is all or nothing: every limit cell and the
// scale edit are read before a row changes, and a cell that is no number
// stops the save with the cell named, the rows and the file unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "automation/AutoDose.h"
#include "base/MessageSink.h"
#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"
#include "project/DoseCalRows.h"

namespace corvane::automation {

inline constexpr int kDoseCalGridColumns = 10;
inline constexpr int kDoseCalGridRows = 16; // row 0 holds the headings

// The chemicals of the calibration, by ChemicalNo 0..7.
extern const std::array<std::string_view, 8> kDoseCalChemicalTexts; // combo texts
extern const std::array<std::string_view, 8> kDoseCalExportTexts;   // export texts
extern const std::array<std::string_view, kDoseCalGridColumns> kDoseCalHeadings;

// The unit combo's two texts for a chemical: "g/s", "mg/L"; base "mol/s", "mol/m3".
std::array<std::string_view, 2> doseCalUnitTexts(std::int32_t chemical);

// What the dialog holds: cells[row][column] of StringGrid1 (UTF-8), per row
// r its Include and Downstream ticks and the item indexes of its chemical and
// unit combos (-1: none chosen), and the scale edit's text.
struct DoseCalForm {
    std::array<std::array<std::string, kDoseCalGridColumns>, kDoseCalGridRows> cells{};
    std::array<bool, project::kDoseCalRowCount> include{};
    std::array<bool, project::kDoseCalRowCount> downstream{};
    std::array<int, project::kDoseCalRowCount> chemical{};
    std::array<int, project::kDoseCalRowCount> unit{};
    std::string scaleText = "1";
};

// FormShow: the rows of DoseCalRows into the form. A row that is included or
// names a pipe fills its grid row (amounts and limits fixed with 5 decimals,
// base amounts × 1000, columns 4, 6, 8, 9 empty) and its ticks; any other row
// is emptied, Include unticked and Downstream ticked. The scale edit gets
// ScaleBy in the shortest general form when a row was filled.
void showDoseCalRows(DoseCalForm& form, char sep);

// The form's dose cells after an automatic dosing run, as the run shows them.
class DoseCalFormView : public engine::AutoDoseView {
public:
    explicit DoseCalFormView(DoseCalForm& form) : m_form(form) {}
    void setGridCell(int column, int row, const std::string& text) override;

private:
    DoseCalForm& m_form;
};

// SaveDoseCalibrateData without the file: the form into DoseCalRows. An
// included row without a chemical or unit is excluded (Include unticked)
// with a message naming it; an included row's empty amount becomes "1", an
// amount that is no number gives the message "<text> is not a real number"
// and 1, an amount of 0 becomes 1, base amounts are divided by 1000; an empty
// limit cell is 0. False, with a message naming the cell and nothing
// changed, when a limit cell or the scale edit is no number.
bool takeDoseCalForm(DoseCalForm& form, base::MessageSink& sink, char sep);

// takeDoseCalForm, then the 15 rows written whole to `path` (a symbolic link
// there refused or followed by `links`: project::writeDoseCalFile). False
// after a message when the form or the file fails (then no file is written).
bool SaveDoseCalibrateData(DoseCalForm& form, const std::string& path, base::MessageSink& sink, char sep,
                           base::LinkAtName links = base::LinkAtName::Refuse);

// The project's dosing-calibration file (ProjectSetupRecord.DoseCalFile).
std::string projectDoseCalFile();

// LoadDaFile of the project's file: nothing when it does not exist (false);
// its 15 rows replace DoseCalRows; a file that cannot be read as 15 rows is
// reported, the rows are reset to their defaults and the file is rewritten
// with them (only the project's own file by its naming rule, beside its
// network text file wherever that lies: any other the record names is left
// as it is, and the message says so).
bool loadProjectDoseCalFile(base::MessageSink& sink);

// LoadDaFile of a chosen dataset: its 15 rows replace DoseCalRows. A file
// that does not exist or cannot be read is reported; the rows stay as they
// were and the file is never written.
bool loadDoseCalDataset(const std::string& path, base::MessageSink& sink);

// "Save dataset": the chosen name with its extension replaced by ".adc".
std::string doseCalDatasetName(const std::string& chosen);

// The export "InjectIterate.txt" of the included rows (CR LF lines, TAB
// fields); `scaleText` is the scale edit as typed.
std::string doseCalExportText(const std::string& scaleText, char sep);
// General form with up to 15 digits: fixed from 0.00001 up, scientific with
// at least three exponent digits below ("1E-006").
std::string exportNumberText(double value, char sep);

// "Transfer data": every included row's InjectAmount into every step and the
// mean of its chemical's series at the first dosing point of its injection
// pipe (new when there is none), FlowProp from AmountUnitNo, the pipe marked
// as dosed; SelectedPipe becomes the last injection pipe transferred. A row
// whose pipe is not in the network is skipped with "The pipe <name> is not in
// the network". Without a loaded network the command is refused with its
// message. Then the dosing file and the pipe file are rewritten. False when
// the command was refused or the file could not be written.
bool TransferDoseCalRows(base::MessageSink& sink);

// "Auto-calibrate" as the dialog runs it: RunNumber := 0, the parameter file
// read again, InitialiseRun, the network, flow and dosing plan loaded, the
// form saved into the project's file, the rows' pipes resolved and the plan
// seeded (PrepareDoseCalRows), RunStartTime, and the automatic dosing with
// the form as its view. The form's Include ticks follow the rows that were
// excluded. Nothing runs when a step before fails (its message given).
enum class DoseCalStart { NotStarted, Ran };
struct DoseCalRunResult {
    DoseCalStart start = DoseCalStart::NotStarted;
    engine::AutoDoseOutcome outcome = engine::AutoDoseOutcome::NoRows;
};
DoseCalRunResult runDoseCalibration(engine::RunContext& run, engine::EngineHost& host, DoseCalForm& form,
                                    engine::AutoDoseView& view, char sep, const engine::AutoDoseOptions& options = {});

} // namespace corvane::automation
