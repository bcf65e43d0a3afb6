#pragma once
// "Reload all data files": every conversion of the project run again, without
// file dialogs, from the text files the project record names.
//
// The network conversion empties every file name of the project record but
// the parameter file's, and the flow conversion those of the inputs that
// depend on the time axis; so the command keeps a copy of the record first.
// It then runs the network conversion when its text file exists, and for each
// further input, in a fixed order (flow, restrictions, matter, air flows,
// dosing, sediment, nodes, x,y callouts, node callouts, gas-equilibrium
// callouts), copies the input's text file name back into the record and runs
// its conversion when that file exists. An input whose file is missing is
// passed over and keeps its name in the record, as long as no conversion that
// runs before it drops what was converted from it (the network conversion
// drops every converted input, the flow conversion those that depend on the
// time axis): otherwise the reload does not start, says which files are
// missing, and the project stays as it was. A conversion that does not start
// (something it needs is missing, reported by its own message) is passed over.
//
// The reload is one command: when a conversion fails, the reload stops there
// after that conversion's message, and the project is put back as it was
// before the reload, on disk and in memory (ProjectSnapshot.h), however many
// conversions had written their files before. At its end the project file is
// written, so that it keeps the names restored for inputs that were passed
// over.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/BuilderUi.h"

namespace corvane::project {

// The conversions of the reload, in their order.
enum class ReloadStep {
    Network,
    Flow,
    Restrictions,
    Matter,
    AirFlow,
    Dosing,
    Sediment,
    Nodes,
    XYCallouts,
    NodeCallouts,
    GasEqCallouts,
};
inline constexpr std::size_t kReloadStepCount = 11;

// The step's name as cvtool and the messages say it ("network", "flow", ...).
std::string_view reloadStepName(ReloadStep step);

// The message of a reload that does not start because input files it would
// need are missing (each with its step).
std::string reloadMissingInputsMessage(const std::vector<std::pair<ReloadStep, std::string>>& missing);

// The message shown after the failing conversion's own.
std::string reloadStoppedMessage(ReloadStep step);

struct ReloadOutcome {
    // Converted when the reload ran to its end (even when no conversion
    // ran); Failed when a conversion failed, input files it would need are
    // missing, or the project could not be kept or written (the project is as
    // it was); NotStarted without a project or while a conversion runs.
    ConversionResult result = ConversionResult::NotStarted;
    std::vector<ReloadStep> converted; // the conversions that converted, in order
    std::optional<ReloadStep> failed;  // the conversion that failed (the first whose file is missing)
};

// The command (TCV_BuildInputForm.ReloadBitBtnClick). `flowVariationChecked`
// is the state of "Run flow variations", which the flow conversion uses; the
// later conversions see the box as the earlier ones left it.
ReloadOutcome ReloadAllDataFiles(BuilderUi& ui, bool flowVariationChecked);

} // namespace corvane::project
