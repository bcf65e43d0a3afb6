#pragma once
// What the conversions of the user's input files share beyond the text
// conventions of InputText.h: choosing the file (or the stored one on a
// reload), bringing the converted network and flow into memory first, the
// lookup of the pipes that leave each node, and the texts of the flow logs.
//
// A conversion follows one pattern (see FlowConversion.cpp and
// MatterConversion.cpp):
//   1. it checks what it needs and loads it through the loaders (a load that
//      fails stops the command with the loader's message);
//   2. it chooses the file (chooseInputFile) and starts its display;
//   3. it opens a ConversionTransaction, changes the model in memory, stages
//      every file it writes (the converted flow file through
//      stageStartStateFile), clears the load flags it invalidates and commits;
//   4. a reader that fails returns false after its message: the transaction
//      rolls back and the project is as it was, on disk and in memory.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/FixedLists.h"
#include "project/BuilderUi.h"

namespace corvane::project {

class ConversionTransaction;

// The file a conversion converts: with `reload` the stored name (no dialog);
// otherwise the open dialog, preset with `filter`, `title` and the stored
// name. Nothing when the dialog was cancelled or no file is stored.
std::optional<std::string> chooseInputFile(BuilderUi& ui, bool reload, const std::string& storedName,
                                           std::string filter, std::string title);
// The same with the folder the dialog opens in (otherwise the stored file's).
std::optional<std::string> chooseInputFile(BuilderUi& ui, bool reload, const std::string& storedName,
                                           std::string filter, std::string title, std::string folder);

// What a conversion needs in memory, after the attempt to load it.
enum class Needed {
    Loaded,  // in memory (loaded before, or loaded now)
    Missing, // no converted file: the command shows its own message
    Failed,  // the loader failed and has shown its message
};

// Loads the converted network when none is loaded and its ".net" file exists
// (with `withDosing`, the dosing plan after it). Failed, with the message,
// while the network's structure is edited in memory: nothing may be converted
// over it.
Needed ensureNetworkLoaded(base::MessageSink& sink, LoaderUi& ui, bool withDosing);
inline Needed ensureNetworkLoaded(BuilderUi& ui, bool withDosing) { return ensureNetworkLoaded(ui, ui, withDosing); }
// Loads the converted flow when none is loaded and its ".flw" file exists.
Needed ensureFlowLoaded(base::MessageSink& sink, LoaderUi& ui);
inline Needed ensureFlowLoaded(BuilderUi& ui) { return ensureFlowLoaded(ui, ui); }
// Loads the node table (".nof") and the node states (".nov") when the
// records in memory do not fit the loaded network and the files exist.
Needed ensureNodesLoaded(base::MessageSink& sink, LoaderUi& ui);

// The opening of a conversion that needs the converted network and flow:
// when the flow-variation box differs from the project's setting it is set
// back and the user may abort; then the network (with `withDosing` the
// dosing plan too) and the flow are loaded when they are not in memory, a
// missing one answered with the command's own message. `flowWasLoaded`, when
// given, learns whether the flow was in memory before. Nothing when the
// conversion goes on, otherwise how the command ends.
struct NeededInputs {
    bool withDosing = false;
    std::string_view networkMissing; // the message when no network is converted
    std::string_view flowMissing;    // the message when no flow is converted
};
std::optional<ConversionResult> loadNetworkAndFlow(BuilderUi& ui, bool flowVariationChecked,
                                                   const NeededInputs& needs, bool* flowWasLoaded = nullptr);

// Whether the node records in memory belong to the loaded network: NodeFixed
// holds nNodes records, NodeVaried nNodes rows of nSteps states (when
// `withStates`), and every pipe's end nodes carry the names the pipe gives
// them. Records of another project opened before, or of another time axis,
// do not fit.
bool nodeRecordsFitNetwork(bool withStates);

// The pipes that start at each node, by the node's name compared without
// regard to letter case (A-Z), each list in pipe order.
class PipesLeavingNodes {
public:
    // From the UpNodeName of PipeLayout[0 .. nPipes).
    PipesLeavingNodes();
    // The pipes leaving the node of this name (any letter case), or none.
    const std::vector<std::uint32_t>& of(std::string_view nodeName) const;

private:
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_pipes;
};

// The flow logs (".pf1", ".pf2"): the lines of FlowInfoLog and FlowProblemLog.
std::string flowInfoLogText();
std::string flowProblemLogText();
// Stages both logs under the names the project record holds.
void stageFlowLogs(ConversionTransaction& tx);

// Which lines of a log file readLogBack takes.
enum class LogLines {
    NonEmpty, // the lines that hold text
    All,      // every line, empty ones included
};
// The lines an earlier conversion wrote to a log file: when the file `path`
// exists, `list` becomes exactly its lines (by `which`); otherwise it keeps
// its lines. For a conversion that adds lines to a log it does not own.
void readLogBack(const std::string& path, const model::MessageList& list, LogLines which = LogLines::NonEmpty);
// Stages the log `path` as it stands on disk followed by the lines `first` ..
// `count` - 1 of `lines`: the lines a conversion added to a list whose earlier
// lines are in the file already (the list may hold fewer lines than the file
// when the program started after they were written). Nothing without a name.
void stageAppendedLog(ConversionTransaction& tx, const std::string& path, const std::vector<std::string>& lines,
                      std::uint32_t count, std::uint32_t first);
// Appends a line (Windows-1252, cut to 255 characters like every log line)
// unless one of the list's first `searched` lines (all by default) is the
// same; true when it was appended.
bool appendLogLineOnce(const model::MessageList& list, std::string_view cp1252Text,
                       std::size_t searched = static_cast<std::size_t>(-1));
// The same for a text given in UTF-8 (the refusal of a name, lostNameLine).
bool appendUtf8LogLineOnce(const model::MessageList& list, std::string_view utf8Text,
                           std::size_t searched = static_cast<std::size_t>(-1));

// The refusal of a file whose data rows name none of the network's `items`
// ("pipe", "node"): "The <kind> file <path> names no <item> of the network:
// none of its <rows> rows names one (the first names "<first>"). Is it the
// <kind> file of this network? The <kind> file was not converted and the
// project is as it was." `firstName` is in Windows-1252.
std::string noNetworkRowsMessage(std::string_view kind, const std::string& path, std::size_t rows,
                                 std::string_view firstName, std::string_view item);

// The message of a conversion that failed while writing its files.
std::string notConvertedMessage(const std::exception& e, std::string_view what);

} // namespace corvane::project
