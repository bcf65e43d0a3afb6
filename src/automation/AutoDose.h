#pragma once
// The automatic dosing: chemical doses found against sulfide. Each included
// row of DoseCalRows pairs an injection pipe, where a chemical is dosed, with
// a target pipe, where dissolved sulfide must stay at or below MaxSulfideTarget
// and the chemical between MinChemTarget and MaxChemTarget.
//
// The command repeats complete network runs. After each run every row asks
// for more chemical (+1), less (-1) or no change (0), and its dose (element 0
// of the chemical's series at the injection pipe's dosing point) is
// multiplied by 1 + direction x StepFactor. StepFactor starts at 0.25 and is
// halved whenever the direction changes; four runs in a row with the same
// non-zero direction on a step below 0.1 set it back to 0.2. The command ends
// when no row wants a change, when the user aborts, or at the run limit.
//
// A dose of 0 never moves under a relative step, so a row whose dose is not
// above 0 is refused at the start with a message naming it (it takes no part,
// as an excluded row); a row whose chemical is not one of the eight, or whose
// pipes are not in the network, is refused the same way. The rows of a run
// cut short by an abort are not judged: the doses stay those of the last
// complete run.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"
#include "automation/TrialRun.h"
#include "model/TableRecords.h"
#include "project/DoseCalRows.h"

namespace corvane::engine {

// The dosing series of chemical `chemical` (0 Fe2, 1 Fe3, 2 NO3, 3 O2, 4 H2O2,
// 5 OCl, 6 MgOH2, 7 dBase) of a dosing point; nullptr for another number.
std::vector<double>* doseSeries(model::DosingType& point, std::int32_t chemical);

// The dosing point of the pipe: the first of DosingPoints that names it;
// nullptr when none does (or the index is below 0).
model::DosingType* injectionPoint(std::int32_t pipe);

// What a row reads at its target pipe after a run.
struct DoseTargetValues {
    double sulfide = 0;  // SH2Sdisw
    double chemical = 0; // the chemical's quantity (the pH for the strong base)
};

// Reads the row's target values at the chosen end of the target pipe in the
// first time step (upstream: the stored inlet state VarParCstartPlot;
// downstream: the outlet entry 0 of VarParEnd). The chemical's quantity is
// XFeOH2, XFeOH3, SNO3 + SNO2, SO, SH2O2, SOCl, XMgOH2 or the pH. A negative
// quantity (not the pH) is taken as 0 and written back as 0 into the stored
// result; for nitrate both SNO3 and SNO2 when their sum is negative.
DoseTargetValues readDoseTarget(const project::DoseCalRow& row);

// The direction a row asks for with sulfide `sulfide` and chemical `chemical`
// at its target: +1 when sulfide is above MaxSulfideTarget; +1 when the
// chemical is at or below MinChemTarget; -1 when it is above MaxChemTarget
// (each rule overriding the ones before); for nitrate, 0 when the chemical is
// below 1e-5 and sulfide below 0.9 x MaxSulfideTarget.
double doseDirection(const project::DoseCalRow& row, double sulfide, double chemical);

// The text of a value in the dosing grid: fixed-point with 5 decimals and at
// most 12 significant digits, the system's number format.
std::string doseGridText(double value);

// What the automatic dosing shows in its dialog; the dosing-calibration
// window implements it. A view that shows nothing is a valid view.
class AutoDoseView {
public:
    virtual ~AutoDoseView() = default;
    // StringGrid1: cell (column, row) := text. Row r + 1 shows dosing row r:
    // column 1 the dose used by the run just made, 4 the sulfide and 6 and 8
    // the chemical at the target, 9 the dose times ScaleBy (the dose columns
    // times 1000 for the strong base).
    virtual void setGridCell(int /*column*/, int /*row*/, const std::string& /*text*/) {}
};

inline constexpr int kDefaultDosingRunLimit = 200;

struct AutoDoseOptions {
    int maxRuns = kDefaultDosingRunLimit;
};

enum class AutoDoseOutcome {
    Settled,  // every included row met its limits (StopRun set)
    Aborted,  // RunAborted, or no run could be prepared
    RunLimit, // the run limit was reached before every row met its limits
    NoRows,   // no row could take part; nothing run
};

inline constexpr std::string_view kNoValidDoseRowsMessage =
    "There are no valid injection/target pipes combinations in the list given. Hence no autodosing is performed";

// The automatic dosing over the included rows of DoseCalRows. Expects what
// the dosing-calibration dialog does first: RunNumber := 0, the parameter
// file read, InitialiseRun, the network, flow and dosing plan loaded, the
// rows' pipes resolved and their doses seeded (PrepareDoseCalRows) and
// host.RunStartTime set. Leaves the rows' results and steps in DoseCalRows
// and the changed doses in DosingPoints.
AutoDoseOutcome AutoDose(EngineHost& host, AutoDoseView& view, TrialRun& trial,
                         const AutoDoseOptions& options = {});
// The same with the network run (DosingNetworkTrial).
AutoDoseOutcome AutoDose(RunContext& run, EngineHost& host, AutoDoseView& view,
                         const AutoDoseOptions& options = {});

// What the dosing-calibration dialog does with the rows before it starts the
// automatic dosing: every row's injection and target pipe resolved by name,
// without regard to case, into InjectionPipeNo and TargetPipeNo (a name that
// matches no pipe excludes the row, with the message "The injection pipe " or
// "The target pipe " + the name + " is not in the network database and hence
// excluded from the simulations" when the name is not empty); without an
// included row, kNoValidDoseRowsMessage and false. Otherwise every included
// row seeds the dosing plan: the dosing point of its injection pipe (the one
// the run doses, see injectionPoint), or a new one with all ten series of
// nSteps zeros and FlowProp from AmountUnitNo, gets InjectAmount in every
// step of the row's chemical series, and the pipe's DosingUpstream is set.
bool PrepareDoseCalRows(base::MessageSink& sink);

} // namespace corvane::engine
