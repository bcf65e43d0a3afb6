#pragma once
// The searches over the pipe graph of the loaded network: the marking of a
// pipe and everything upstream of it, and the flow path between the main
// window's "From pipe" and "To pipe" with the reachability test it asks at
// every fork. They work on the model arrays alone; what they draw goes to a
// SearchDisplay (the map's MarkPipesSeries and the chart titles), what they
// ask to a base::MessageSink, and the choice at a fork to a ForkChooser (the
// fork dialog).
//
// Connectivity: pipe B is directly downstream of pipe A when A's DwNodeIDno
// equals B's UpNodeIDno; nothing else is used. PipeResults[].CalcDone is the
// shared work flag: after a marking it holds the marked set, after a path
// search the pipes the search excluded.
//
// A circular connection in the flow direction is left without end by a walk
// that follows it blindly; here a pipe enters a walk once, so a cycle is a
// dead end like any other, and every search ends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "map/MapState.h"

namespace corvane::editing {

// ---- Globals of the searches (one instance each, for the life of the program) ----
// The downstream candidates at the fork being decided, in ascending index
// order; the fork dialog's preview reads them.
extern std::vector<std::int32_t> FlowPathCandidates;
// Set by the fork dialog's cancel command.
extern bool FlowPathCancelled;
// MarkUpstreamPipes asks the user to confirm the count; true from start-up.
extern bool ConfirmMarking;

// The start values of the globals above.
void resetSearchState();

inline constexpr map::Rgb kForkPreviewColour = map::rgb(255, 0, 255); // magenta

inline constexpr const char* kNoFlowPathMessage = "No flow path exists between these two pipes";
inline constexpr const char* kPipeNotInNetworkMessage =
    "The pipe you choose is not in the network from which you want to extract pipes";

// Where the searches draw.
class SearchDisplay {
public:
    virtual ~SearchDisplay() = default;
    // MarkPipesSeries emptied.
    virtual void clearMarkedPipes() = 0;
    // One arrow from (UpX, UpY) to (DwX, DwY) of `pipe`, without label.
    virtual void addMarkedPipe(std::int32_t pipe, map::Rgb colour) = 0;
    // "Mark multiple upstream networks" is ticked.
    virtual bool markMultiple() const { return false; }
    // The title of both main charts after a path was found.
    virtual void setChartTitles(const std::string& title) = 0;
};

// The fork dialog: shown with the names of `listed` (pipe indices, the first
// one selected); returns the position in `listed` of the selected item when
// the dialog closes, or nothing when the path finding was cancelled.
class ForkChooser {
public:
    virtual ~ForkChooser() = default;
    virtual std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>& listed) = 0;
};

// Marks the pipe named `name` (ignoring case) and every pipe upstream of it
// in CalcDone, draws them in MarkPipesColour and, with ConfirmMarking, asks
// for the count. True tells the caller to proceed.
bool MarkUpstreamPipes(const std::string& name, SearchDisplay& display, base::MessageSink& sink);

// Whether FlowPathToPipe can be reached downstream of `start`. CalcDone marks
// the excluded pipes; it is not cleared here, and the pipes found to lead to a
// dead end are added to it.
bool FlowPathReaches(std::int32_t start);

// The flow path from FlowPathFromPipe to FlowPathToPipe (both must be pipes of
// the network; the caller has emptied FlowPath). Fills FlowPath, sets
// FlowPathShown on success, draws and titles; tells "No flow path exists
// between these two pipes" when there is none.
void FindPathWayAll(SearchDisplay& display, ForkChooser& chooser, base::MessageSink& sink);

// The fork dialog's preview of the candidate `candidate`: the path so far in
// MarkPipesColour, the candidate in magenta, FlowPathToPipe in MarkPipesColour.
void drawForkPreview(SearchDisplay& display, std::int32_t candidate);

// The title of a found path: "Path from: " + first UpNodeName + " to " + last
// DwNodeName + " Total residence time: " + the hours of step 0 + " hours".
std::string flowPathTitle(const std::vector<std::int32_t>& path, char decimalSeparator);

} // namespace corvane::editing
