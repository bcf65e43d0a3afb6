#pragma once
// The pipe materials of the loaded network as the settings dialog shows them
// (which are corrodible), the corrodibility and default alkalinity it gives the
// pipes, and WallLossToFailureList: the wall loss at which a corrodible pipe
// counts as failed, by material and size, read by the pipe-characteristics
// filter and the GIS export to turn corrosion rates into remaining life.
//
// Both lists hold "name=value" entries, sorted and compared without regard to
// case; an entry equal to one already there is not added, and the value of a
// name is that of the first entry in sorted order with that name. Because
// "Corrodible" sorts before "Inert", a material with pipes of both kinds reads
// as corrodible.
//
// The keys and values use the decimal separator of base::decimalSeparator(),
// so that the list and its readers agree.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/PipeRecords.h"
#include "model/SortedNameList.h"

namespace corvane::settings {

inline constexpr std::string_view kCorrodible = "Corrodible";
inline constexpr std::string_view kInert = "Inert";

// The value of `name` in a list of "name=value" entries: that of the first
// entry in sorted order whose name (the text before its first "=") equals
// `name` without regard to case. Nothing when no entry has that name.
std::optional<std::string> valueOf(const model::SortedNameList& list, std::string_view name);

// The key of a pipe in WallLossToFailureList, in Windows-1252: the material (at
// most 25 characters), "_", Width, the multiplication sign, Height (metres,
// fixed with 3 decimals) and " m", e.g. "Concrete_0.600×0.600 m".
std::string wallLossKey(const model::PipeLayoutType& pipe);

// The wall loss to failure of a pipe, mm: min(ratio × 1000 × (width + height)
// / 2, maxLoss), rounded to whole millimetres (halves to even).
double wallLossToFailure(double width, double height, double ratio, double maxLoss);

// Rebuilds WallLossToFailureList from the corrodible pipes of the network
// (their current Corrodible flags), with LossToFailRatio and LossToFailMax of
// ParSetRecord.
void buildWallLossToFailureList();

// A row of the materials check list: its text (UTF-8) and whether it is ticked.
struct MaterialRow {
    std::string text;
    bool checked = false;
    bool operator==(const MaterialRow&) const = default;
};

// A row of the wall-loss grid (UTF-8).
struct WallLossRow {
    std::string key;
    std::string value;
    bool operator==(const WallLossRow&) const = default;
};

// The dialog's opening step with a network loaded: rebuilds
// WallLossToFailureList and returns the check-list rows, one per entry of the
// materials' corrodibility list in sorted order, ticked when the material
// reads as corrodible.
std::vector<MaterialRow> showPipeMaterials();

// The grid rows of WallLossToFailureList in sorted order; none when it does
// not exist.
std::vector<WallLossRow> wallLossRows();

// The pipes as OK leaves them: each pipe is corrodible exactly when the rows
// make its material "Corrodible" (a material no row names makes it inert),
// and a corrodible pipe whose alkalinity did not come from the input file
// gets the default EqAlk of ParSetRecord. Works on a copy of the network's
// pipes; the caller writes and installs it.
std::vector<model::PipeLayoutType> pipesWithCorrodibility(const std::vector<MaterialRow>& rows);

// ---- For the readers of the list -------------------------------------------------------

// The wall loss to failure of a pipe as WallLossToFailureList holds it, mm.
// Nothing when the list does not exist, lacks the pipe's key, or its value is
// no number.
std::optional<double> wallLossToFailureOf(const model::PipeLayoutType& pipe);

// The wall loss to failure of a pipe, mm: its value in WallLossToFailureList,
// else (no list, or the pipe missing from it because the list holds corrodible
// pipes only and is not rebuilt when the network changes) the list's own rule
// with LossToFailRatio and LossToFailMax of ParSetRecord.
double pipeWallLossToFailure(const model::PipeLayoutType& pipe);

// The program installs how the settings dialog is shown modally.
void setSetupDialogShower(std::function<void()> showModal);

// For the readers of WallLossToFailureList: when the list does not exist yet,
// shows the settings dialog modally on its "Pipe materials" tab, whose opening
// builds the list, with OpenSetupOnMaterials set during the call. Returns
// whether the list exists afterwards.
bool showSetupOnMaterials();

} // namespace corvane::settings
