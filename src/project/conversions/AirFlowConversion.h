#pragma once
// The air-flow file and its conversion ("Convert air flow file").
//
// The air-flow file gives, per pipe, the air flow (or the air velocity) in the
// pipe's gas space and the air pressures at its upstream and downstream
// nodes, once for the whole run or per time step. The ventilation model
// writes its results in this form, and a user may prepare one by hand. Its
// columns are positional: the pipe name, then the air flow and the two
// pressures; with flow variation these three are averages that are not read,
// and one group of three cells per time step follows, headed by the step's
// time in hours. A units row (line 2, its first cell containing "units")
// names the unit of the flow cells: a flow unit or a velocity unit, which
// decides whether the cells are air flows or air velocities; a file without
// one (or with a word that is no unit) stores neither. Pressures are stored as
// read (Pa). The values go to the pipes' loaded air-flow records
// (PipeLoadedPar), which tell the engine to take a pipe's air flow from there
// instead of computing it; cells that are empty or no number keep what the
// records held.
//
// The conversion starts from the project's "GasFlow.pix", so that what the
// file does not give keeps the values of the last conversion or of the
// ventilation read-back, and writes "GasFlow.pix", the pipes (".net"), the
// flow logs (".pf1", ".pf2": their lines as they stand followed by the new
// ones) and the project file, whose HydraulicsStamp is 0 so that the next run
// recomputes the hydraulics. The factor of the unit (UnitsAirFlow, its label
// UnitSpareUnit, and UnitsGasP for a pressure unit written "pa") is kept in
// the parameter set and written to the parameter file with the others, so
// that the node file, which takes it for goose-neck air flows without a unit,
// reads the same whether or not the program was started anew after this
// conversion. A file whose step times cannot be read,
// or a file that cannot be read or written, leaves the project as it was, on
// disk and in memory.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "project/BuilderUi.h"

namespace corvane::project {

inline constexpr std::string_view kNetworkBeforeAirFlowMessage =
    "A network file must be defined and existing before loading a file containing concentrations of compounds";
inline constexpr std::string_view kFlowBeforeAirFlowMessage =
    "A flow file must be defined and existing before loading a file containing concentrations of compounds";
inline constexpr std::string_view kAirFlowStepTimeMessage =
    "The temporal steps given in the gas flow data file must be real values. Please correct the indata file and "
    "try again.";
inline constexpr std::string_view kUnequalAirFlowIntervalsMessage =
    "There must be the same interval between all time steps, and as in the flow file. The time interval is set to: ";

// What the flow cells of an air-flow file hold.
enum class AirFlowKind { None, Flow, Velocity };

// One unit word of the units row: the lower-cased word, the factor to m3/s or
// m/s, the kind of the flow cells and the label kept in the parameter set.
struct AirFlowUnit {
    std::string_view word;
    double factor;
    AirFlowKind kind;
    std::string_view label;
};
std::span<const AirFlowUnit> airFlowUnits();
// The unit whose word equals the lower-cased `unitCell` as a whole, or none.
const AirFlowUnit* airFlowUnitOf(std::string_view unitCell);

// The information line of a pipe the network does not hold; `line` counts the
// pipe lines from 1 (the header and the units row are not counted).
std::string airFlowPipeNotInNetworkLine(std::string_view name, std::size_t line);

// ReadGasFlowFile: reads the file named by AirFlowFileName into PipeLoadedPar
// (sized [nPipes][nSteps + 1]), with information lines to FlowInfoLog and
// messages to `sink`; sets UnitsAirFlow, UnitSpareUnit and possibly UnitsGasP
// from the units row, and HydraulicsStamp to 0. False, after its message and
// before it changes anything, when a step time of the header is no number.
// An error of the file system propagates as base::FileError.
bool ReadGasFlowFile(base::MessageSink& sink);

// The command (TCV_BuildInputForm.ConvertGasFlowBitBtnClick).
// `flowVariationChecked` is the state of "Run flow variations"; when it
// differs from the project it is set back (LoaderUi::flowVariationLoaded) and
// a warning asks whether to go on. With `reload` the file named by
// AirFlowFileName is converted without a file dialog.
ConversionResult ConvertGasFlowFile(BuilderUi& ui, bool reload, bool flowVariationChecked);

} // namespace corvane::project
