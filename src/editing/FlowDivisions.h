#pragma once
// The flow divisions of the loaded network: the water balance report of the
// last run, the network-wide check of the flow shares, the store of one
// pipe's share (the flow-divider dialog) and the automatic divisions from a
// preference per pipe type. Every change is in memory and counts as a value
// edit; the shares reach a file through the export of the modified network.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "map/MarkerLayers.h"

namespace corvane::editing {

// What the flow-balance window builds when it is shown: 0 the balance report,
// 1 the division check, 2 the division check that closes the window when it
// finds no error (set by the restriction conversion). Only "Flow balance"
// sets 0, so 2 stays in force for the check button until then.
extern std::uint8_t FlowBalanceMode;

// The groups of pipes leaving one node: pipes with the same UpNodeIDno, each
// group in pipe index order, the groups in the order of their lowest pipe.
struct UpNodeGroups {
    std::vector<std::vector<std::int32_t>> groups;
    std::vector<std::uint32_t> groupOfPipe; // [P] index into groups
};
UpNodeGroups upNodeGroups();
// The group of one pipe (itself included), in index order; empty when the
// pipe does not exist.
std::vector<std::int32_t> pipesSharingUpNode(std::int32_t pipe);

// The two tolerances of a group's sum of shares, bounds included: the
// network-wide check accepts [0.9999, 1.0001], the editors [0.99999999, 1.00000001].
bool divisionSumValid(double sum);
bool editedSumValid(double sum);
// The sum of the stored shares (FlowQdivider) of the pipes.
double shareSum(const std::vector<std::int32_t>& pipes);

// ---- The balance report ------------------------------------------------------------------
// The report of the last run, one string per memo line (UTF-8, TAB separated
// values, `sep` the decimal separator). Sizes FlowEnteringNetwork to the step
// count and fills it with the inflow entering the network (node inflows times
// FlowFactor, m3/s). A node counts as a loss node when its water in and out
// (engine::nodeWaterInOut) differ by more than the tolerance of the flow-loss
// marks in some step.
std::vector<std::string> flowBalanceReport(char sep);

// ---- The division check ------------------------------------------------------------------
struct DivisionCheck {
    std::vector<std::string> lines;        // the memo text
    std::vector<map::MarkItem> arrows;     // the groups in error: magenta for the reported pipe, red for the rest
    bool errorsFound = false;
};
inline constexpr map::Rgb kReportedDivisionColour = map::rgb(255, 0, 255);
inline constexpr map::Rgb kDivisionMemberColour = map::rgb(255, 0, 0);
inline constexpr const char* kNoDivisionErrors = "No flow division errors were encountered";
// Clears CalcDone of every pipe, then lists every group whose shares lie
// outside [0.9999, 1.0001] once (for its lowest-index pipe) and sets CalcDone
// of its pipes.
DivisionCheck checkFlowDivisionValid(char sep);

// ---- One pipe's share ----------------------------------------------------------------
inline constexpr const char* kDialogSumWarning =
    "The sum of the flow divisions did not give 1. Please correct this, otherwise the flow mass balance will not fit";
// Sets the pipe's share and FlowDividerLoaded, and the same in its start state
// of every time step; a value edit.
void setPipeShare(std::int32_t pipe, double share);
// Stores the typed text as the pipe's share. Text that is not a number (in the
// system's notation, `sep`) stores nothing and returns the message naming it.
std::optional<std::string> storePipeShare(std::int32_t pipe, const std::string& text, char sep);

// ---- The automatic divisions ----------------------------------------------------------
// One pipe type of the network with its preference: 0 equal split, 1 normally
// closed. The type text is held whole, as the pipes carry it.
struct AutoDivideType {
    std::string PipeTypeLong;
    std::uint8_t PrefDivider = 0;
};
// The distinct pipe types in the order of first occurrence, every preference 0.
std::vector<AutoDivideType> autoDivideTypes();
// For every group that holds a divider pipe of a normally closed type: the
// closed members get share 0 and the open members (preference 0) share 1/open;
// without an open member every member gets 1/members. Only the shares set get
// FlowDividerLoaded; every other group keeps its shares and flags. A group
// whose sum then falls outside the editors' tolerance is reported through
// `sink`. Returns the number of groups set.
std::size_t autoFindDivisions(const std::vector<AutoDivideType>& types, base::MessageSink& sink);

} // namespace corvane::editing
