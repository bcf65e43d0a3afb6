/*
 * Shared steps of the input-file conversions: picking the file to convert, loading the converted
 * network, flow and node records into memory on demand, checking that node records match the
 * loaded pipes, indexing pipes by their upstream node, and building, reading back and staging the
 * flow logs. The ensure functions report Loaded, Missing or Failed, so a command can answer
 * Missing with its own text, and loadNetworkAndFlow chains them into a ConversionResult. The log
 * helpers work on model::MessageList and on texts staged in a ConversionTransaction, so nothing
 * reaches disk until the caller commits.
 */
#include "project/conversions/ConversionSupport.h"

#include <algorithm>
#include <exception>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/ConversionTransaction.h"
#include "project/InputText.h"
#include "project/ProjectFiles.h"
#include "project/conversions/MatterConversion.h"

namespace corvane::project {

std::optional<std::string> chooseInputFile(BuilderUi& ui, bool reload, const std::string& storedName,
                                           std::string filter, std::string title) {
    return chooseInputFile(ui, reload, storedName, std::move(filter), std::move(title), folderOfPath(storedName));
}

std::optional<std::string> chooseInputFile(BuilderUi& ui, bool reload, const std::string& storedName,
                                           std::string filter, std::string title, std::string folder) {
    // A reload never shows a dialog, so a project with no stored name cannot be reloaded and the
    // command does not start.
    if (reload) {
        if (storedName.empty()) return std::nullopt;
        return storedName;
    }
    FileDialogRequest request;
    request.filter = std::move(filter);
    request.title = std::move(title);
    request.folder = std::move(folder);
    request.fileName = storedName;
    request.mustExist = true;
    return ui.chooseFileToOpen(request);
}

namespace {

// A stored record name counts only when it is non-empty and its file is on disk; a name whose file
// has gone reads as Missing, not Failed.
bool fileNamed(const base::ShortStr<255>& name) { return !name.empty() && base::fileExists(name.utf8()); }

} // namespace

Needed ensureNetworkLoaded(base::MessageSink& sink, LoaderUi& ui, bool withDosing) {
    // A conversion over an edited structure would write files and a project
    // record for a network the project's files do not hold.
    if (model::structureEdited()) {
        sink.error(model::kStructureEditedMessage);
        return Needed::Failed;
    }
    // An already loaded network returns at once, so withDosing loads no dosing plan in that case.
    if (model::NetworkLoaded) return Needed::Loaded;
    if (!fileNamed(model::ProjectSetupRecord.NetworkRecordFile)) return Needed::Missing;
    if (!Loadconvertednetwork(sink, ui)) return Needed::Failed;
    if (withDosing && !LoadConvertedDosing(sink)) return Needed::Failed;
    // Checked again after the loaders report success: the result is Loaded only when NetworkLoaded
    // is actually set.
    return model::NetworkLoaded ? Needed::Loaded : Needed::Failed;
}

Needed ensureFlowLoaded(base::MessageSink& sink, LoaderUi& ui) {
    if (model::FlowLoaded) return Needed::Loaded;
    if (!fileNamed(model::ProjectSetupRecord.FlowRecordFile)) return Needed::Missing;
    if (!Loadconvertedflow(sink, ui)) return Needed::Failed;
    return model::FlowLoaded ? Needed::Loaded : Needed::Failed;
}

Needed ensureNodesLoaded(base::MessageSink& sink, LoaderUi& ui) {
    const auto& r = model::ProjectSetupRecord;
    // Fixed records that already fit are kept; only a mismatch forces the .nof file, and without
    // that file the nodes are Missing.
    if (!nodeRecordsFitNetwork(false)) {
        if (!fileNamed(r.NodeFixedRecordFile)) return Needed::Missing;
        if (!LoadNodeFixedFile(sink, ui)) return Needed::Failed;
    }
    // The state file is optional: when the states do not fit and no .nov file exists, the result
    // is still Loaded with whatever states memory holds.
    if (!nodeRecordsFitNetwork(true) && fileNamed(r.NodeVariedRecordFile) && !LoadNodeVariedFile(sink, ui))
        return Needed::Failed;
    return Needed::Loaded;
}

std::optional<ConversionResult> loadNetworkAndFlow(BuilderUi& ui, bool flowVariationChecked,
                                                   const NeededInputs& needs, bool* flowWasLoaded) {
    const auto& r = model::ProjectSetupRecord;
    // The box is compared as a bool with the stored FlowVariation; flowVariationLoaded puts it
    // back to the project's value before the user picks Abort or Ignore, and Ignore goes on with
    // the stored setting.
    if (flowVariationChecked != static_cast<bool>(r.FlowVariation)) {
        ui.flowVariationLoaded(r.FlowVariation);
        if (ui.message(base::MsgKind::Warning, std::string(kFlowVariationNotReloadedMessage),
                       base::kMbAbort | base::kMbIgnore) == base::kMbAbort)
            return ConversionResult::NotStarted;
    }
    switch (ensureNetworkLoaded(ui, needs.withDosing)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(needs.networkMissing)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    // Taken before the flow load below, since after it FlowLoaded is true on every path that goes
    // on.
    if (flowWasLoaded) *flowWasLoaded = model::FlowLoaded;
    switch (ensureFlowLoaded(ui)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(needs.flowMissing)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    return std::nullopt;
}

bool nodeRecordsFitNetwork(bool withStates) {
    const auto& r = model::ProjectSetupRecord;
    if (model::NodeFixed.size() != r.nNodes) return false;
    if (withStates && (model::NodeVaried.size() != r.nNodes || model::NodeVaried.columns() != r.nSteps)) return false;
    // Bounded by both nPipes and the layout size, so a layout shorter than the record's count is
    // never indexed past its end.
    const std::size_t pipes = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
    // An end node fits when its index lies inside NodeFixed and that record's name matches after
    // foldCase; for example UpNodeIDno 7 with UpNodeName "n12" fits a NodeFixed[7] named "N12",
    // while an index of -1 never fits.
    const auto named = [](std::int32_t node, const base::ShortStr<50>& name) {
        return node >= 0 && static_cast<std::size_t>(node) < model::NodeFixed.size() &&
               model::SortedNameList::foldCase(model::NodeFixed[static_cast<std::size_t>(node)].Name.view()) ==
                   model::SortedNameList::foldCase(name.view());
    };
    for (std::size_t p = 0; p < pipes; ++p) {
        const model::PipeLayoutType& pipe = model::PipeLayout[p];
        if (!named(pipe.UpNodeIDno, pipe.UpNodeName) || !named(pipe.DwNodeIDno, pipe.DwNodeName)) return false;
    }
    return true;
}

PipesLeavingNodes::PipesLeavingNodes() {
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    // operator[] creates a node's list at its first pipe, and ascending p keeps each list in pipe
    // order.
    for (std::uint32_t p = 0; p < pipes; ++p)
        m_pipes[model::SortedNameList::foldCase(model::PipeLayout[p].UpNodeName.view())].push_back(p);
}

const std::vector<std::uint32_t>& PipesLeavingNodes::of(std::string_view nodeName) const {
    // A static empty vector lets an unknown name return a reference that stays valid after the
    // call.
    static const std::vector<std::uint32_t> none;
    const auto it = m_pipes.find(model::SortedNameList::foldCase(nodeName));
    return it == m_pipes.end() ? none : it->second;
}

std::string flowInfoLogText() { return messageListText(model::FlowInfoLog, model::FlowInfoCount); }
std::string flowProblemLogText() { return messageListText(model::FlowProblemLog, model::FlowProblemCount); }

void stageFlowLogs(ConversionTransaction& tx) {
    const auto& r = model::ProjectSetupRecord;
    // Both logs are staged whole, replacing the files; stageAppendedLog below is the variant that
    // keeps what is on disk.
    tx.stage(r.FlowInfoLogFile.utf8(), flowInfoLogText());
    tx.stage(r.FlowProblemLogFile.utf8(), flowProblemLogText());
}

void readLogBack(const std::string& path, const model::MessageList& list, LogLines which) {
    // Without a name or a file the list is left as it is rather than emptied.
    if (path.empty() || !base::fileExists(path)) return;
    const std::vector<std::string> lines = splitTextLines(base::readWholeFile(path));
    // The list is cleared only after the file was read, so it ends with the file's lines: every
    // one with LogLines::All, otherwise only the non-empty ones.
    list.clear();
    for (const std::string& line : lines)
        if (which == LogLines::All || !line.empty()) list.append(line);
}

void stageAppendedLog(ConversionTransaction& tx, const std::string& path, const std::vector<std::string>& lines,
                      std::uint32_t count, std::uint32_t first) {
    if (path.empty()) return;
    // A missing file starts from empty text; a file whose last line has no line break gets a CRLF
    // first so the first added line does not join it.
    std::string text = base::fileExists(path) ? base::readWholeFile(path) : std::string();
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    // Lines run from first up to the smaller of count and lines.size(); for example first 3 and
    // count 5 add lines[3] and lines[4], while first >= count restages the file unchanged.
    for (std::uint32_t k = first; k < count && k < lines.size(); ++k) text += lines[k] + "\r\n";
    tx.stage(path, text);
}

bool appendLogLineOnce(const model::MessageList& list, std::string_view cp1252Text, std::size_t searched) {
    // The text is cut to 255 bytes while still in Windows-1252, where each byte is one character,
    // and converted to UTF-8 afterwards.
    return appendUtf8LogLineOnce(list, base::cp1252ToUtf8(cutTo(cp1252Text, 255)), searched);
}

bool appendUtf8LogLineOnce(const model::MessageList& list, std::string_view utf8Text, std::size_t searched) {
    const std::string line = utf8LogLine(utf8Text);
    // The duplicate search covers only min(count, lines.size(), searched) lines and compares the
    // text utf8LogLine formed, the same text that would be appended.
    const std::size_t count = std::min({static_cast<std::size_t>(list.count), list.lines.size(), searched});
    if (std::find(list.lines.begin(), list.lines.begin() + static_cast<std::ptrdiff_t>(count), line) !=
        list.lines.begin() + static_cast<std::ptrdiff_t>(count))
        return false;
    list.append(line);
    return true;
}

std::string noNetworkRowsMessage(std::string_view kind, const std::string& path, std::size_t rows,
                                 std::string_view firstName, std::string_view item) {
    const std::string k(kind);
    // Singular and plural differ: rows 1 gives "none of its 1 row names one", rows 3 gives "none
    // of its 3 rows names one".
    return "The " + k + " file " + path + " names no " + std::string(item) + " of the network: none of its " +
           std::to_string(rows) + (rows == 1 ? " row names one" : " rows names one") + " (the first names \"" +
           base::cp1252ToUtf8(firstName) + "\"). Is it the " + k + " file of this network? The " + k +
           " file was not converted and the project is as it was.";
}

std::string notConvertedMessage(const std::exception& e, std::string_view what) {
    return std::string(e.what()) + "\n\nThe " + std::string(what) + " was not converted and the project is as it was.";
}

} // namespace corvane::project
