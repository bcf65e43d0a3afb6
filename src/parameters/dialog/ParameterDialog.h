#pragma once
// The parameter dialog without its window: the refresh of the grids from the
// parameter set, the read-back of the edited cells into the parameter file,
// the presets and distribution switches, the tracer list and the Henry's
// constant units, and the COD fraction tool. The window keeps a ParInputView
// in step with its controls and calls one of these per event.
//
// What the dialog changes stays in a working copy of the parameter set until
// OK: a tracer choice, a Henry's-unit change and "Calculate new CODtotal"
// alter only the copy, so closing the dialog without OK leaves ParSetRecord
// as it was. OK reads every cell into a second copy first and changes the
// parameter set and its file only when every cell is a number; a refused cell
// is named (cellError()) and nothing changes. A cell the user did not change
// (its text is still the one the dialog wrote) keeps the stored value exactly;
// only a changed cell is read, so OK without an edit saves the parameter set
// byte for byte as it was. A changed number outside the range of its value
// (model/ValueRanges.h) is refused as a cell that is no number is. The commands that rebuild the
// parameter set (presets, distributions, the parameter text file) work on
// ParSetRecord itself, save it and refill the grids from it. A save that is
// refused or fails leaves ParSetRecord as it was before the command
// (model/ParameterSetChange.h), and the grids keep what they showed.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "model/ParSetRecord.h"
#include "model/ParameterSetChange.h"
#include "parameters/dialog/GridMap.h"
#include "parameters/dialog/ParInputView.h"

namespace corvane::parameters {

// The work slots: each row of a parameter grid has one slot of FF, filled with
// a whole copy of its entry by the refresh. GridStartSlots[g] is the slot of
// the last row of grid g (grid order, from 1); CODGridBaseSlot is the number of
// slots before the "Default COD" grid.
struct GridSlots {
    std::array<model::ParameterEntry, kSlotCapacity + 1> FF{};
    std::array<std::uint16_t, kParameterGridCount + 1> GridStartSlots{};
    std::uint8_t CODGridBaseSlot = 0;
};

// A cell or edit field whose text a command could not take.
struct CellError {
    std::string control;     // object name: "StringGrid5", "Override_kCorrEdit", "CODtotEdit"
    GridNumber grid;         // {0} for an edit field
    int column = 0;
    int row = 0;
    std::string text;
};

enum class Preset { High, MediumHigh, Medium, MediumLow, Low };

inline constexpr std::string_view kForeignCellsMessage =
    "The grids do not show this project's parameter file: it could not be read when the dialog opened. Nothing "
    "was saved. Close the dialog and open it again.";
inline constexpr std::string_view kCODSumZeroMessage =
    "The COD fractions in the grid add up to 0, so they cannot be scaled to a new total (division by zero). "
    "Nothing was changed.";
inline constexpr std::string_view kCODTotalNotPositiveMessage =
    "The new total COD must be larger than 0. Nothing was changed.";

class ParameterDialog {
public:
    explicit ParameterDialog(base::MessageSink& sink);
    ~ParameterDialog();
    ParameterDialog(const ParameterDialog&) = delete;
    ParameterDialog& operator=(const ParameterDialog&) = delete;

    ParInputView& view() { return m_view; }
    const ParInputView& view() const { return m_view; }
    const GridSlots& gridSlots() const { return *m_slots; }
    const model::ParSetRecordT& workingCopy() const { return *m_work; }

    // The number of the grid whose click handler ran last (0 before any).
    std::uint8_t ActiveGridNo = 0;

    // ---- Showing, refresh and OK ----

    // The showing of the window: the settings tables from the parameter set in
    // memory, then the project's parameter file read into ParSetRecord and the
    // refresh. A file that cannot be read is reported; the grids then keep
    // what they showed, and OK refuses to save them.
    bool show();
    // UpdateThisForm: every grid from the working copy, when the project's
    // parameter file exists; otherwise nothing changes.
    bool refresh();
    // GetAllFdata: every cell into the parameter set, which is then saved to
    // the parameter file. A new space step (entry 139) also zeroes the two
    // hydraulics-cache stamps and saves the project file. Nothing changes when
    // a cell is no number (cellError() names it), when the cells are not this
    // project's, or when a file cannot be written.
    bool readBack();
    // Whether the grids hold the last refresh of this project's parameter file.
    bool cellsBelongToProject() const;
    // Whether a command found the project changed on disk by another program
    // and showed the parameters again as they are now (the view is to be
    // pushed to the window); cleared by the call.
    bool takeShownAgain();
    const std::optional<CellError>& cellError() const { return m_cellError; }

    // ---- Commands that rebuild the parameter set ----

    // A potential preset: the general default, the settings defaults, the two
    // switches from the check boxes, then the preset; saved and refilled. The
    // units of the data files and the default pipe data are kept.
    bool applyPreset(Preset preset);
    // "General default": as a preset without the check boxes and the preset.
    bool generalDefault();
    // "Default distributions" and "Fix all parameters"; the parameter file
    // must exist.
    bool defaultDistributions();
    bool fixAllDistributions();
    // "Load INI file" after the file dialog: the import, then the refresh.
    // True when the parameter set was replaced (the caller refits the units).
    bool loadIniFile(const std::string& chosen);

    // ---- Tracers and Henry's constant ----

    // Reads the tracer file into Tracers and the combo box's list.
    bool loadTracerFile(const std::string& chosen);
    // Copies tracer `index` of Tracers into the working copy and the tracer grid.
    bool chooseTracer(int index);
    // The user picked Henry's unit `unit`: the Henry cell's number converted
    // from the stored unit into it.
    bool changeHenryUnit(int unit);

    // ---- The COD fraction tool ----

    // "Calculate new CODtotal": the 14 COD rows into the working copy and
    // their total into CODtotEdit.
    bool calculateCODtotal();
    // The proportional modification: every number of the 14 COD rows scaled
    // so that the values add up to the total in CODtotEdit.
    bool modifyCODfractions();

    // ---- The distribution popup ----

    struct Popup {
        bool open = false;
        std::array<bool, 4> marks{};
    };
    // A grid's click handler (numbered `handlerNo`) ran with the grid's
    // current cell at `column` holding `text`.
    Popup gridClick(int handlerNo, int column, std::string_view text);
    // A popup item: its name into the distribution cell of `row` of the grid
    // ActiveGridNo names, when the popup writes into that grid.
    bool writeDistribution(int row, std::string_view name);

private:
    class CellFailure;
    bool fail(const CellFailure& failure, std::string_view trailer);
    bool rebuildParameterSet(void (*build)(ParameterDialog&, Preset), Preset preset, bool mustExist);
    static void buildPreset(ParameterDialog& self, Preset preset);
    static void buildGeneralDefault(ParameterDialog& self, Preset preset);
    // Writes ParSetRecord, changed by `change`, to the project's parameter
    // file; refused or failed (reported), ParSetRecord is put back first.
    bool saveParameterSet(model::ParameterSetChange& change, bool mustExist);
    bool zeroHydraulicsStamps();
    // The project was changed on disk by another program: nothing was saved;
    // the user is told (`message`), the project read again and the dialog
    // shown again from it.
    void showAgainFromDisk(const std::string& message);
    void fillSettingsTables(const model::ParSetRecordT& record);
    void checkEntryRange(int entry, const model::ParameterEntry& slot, GridNumber grid, int row) const;
    void showCODTotal(double sum, int decimals);
    template <class Reader>
    std::array<std::array<double, 4>, kCODRows> codNumbers(const Reader& in) const;

    base::MessageSink& m_sink;
    ParInputView m_view;
    // The texts the dialog itself last wrote into each cell: a cell that
    // still holds its text was not edited, and OK keeps the value it was
    // written from, whole, instead of reading back the digits shown.
    ParInputView m_shown;
    double m_codTotal = 0; // the total CODtotEdit was last written from
    std::unique_ptr<GridSlots> m_slots;
    std::unique_ptr<model::ParSetRecordT> m_work;
    std::string m_cellsParFile; // the parameter file the grids were last filled from
    std::optional<CellError> m_cellError;
    bool m_shownAgain = false;
};

} // namespace corvane::parameters
