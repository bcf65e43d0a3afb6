// The words of cvtool edit for the pipe-building tools: join, reverse,
// edit-pipe, connect and smooth, each through the function its window calls.
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/ModelNames.h"
#include "editing/JoinAndConnect.h"
#include "editing/NetworkEdits.h"
#include "editing/UpstreamAndPath.h"
#include "map/PickState.h"
#include "model/Globals.h"

namespace cvtool {

namespace {

using namespace corvane;

// itemOfKind gives a negative item for a code it does not know, and that is turned into an error.
int kindItemOf(const std::string& code) {
    const int item = editing::itemOfKind(code);
    if (item < 0) throw std::runtime_error("kind \"" + code + "\" is none of G, P, C");
    return item;
}

// FIELD=VALUE words over the cells; "type=G|P|C" sets the kind item. The
// words are UTF-8 and the cells hold the record's Windows-1252, converted as
// the windows convert what is typed into their grids.
void applyFields(const std::vector<std::string>& words, std::size_t from, editing::PipeCells& cells, int& kindItem) {
    // For "length=12.5" the field is "length" and the value "12.5". Only the first '=' splits, so
    // a value may itself contain '='.
    for (std::size_t i = from; i < words.size(); ++i) {
        const auto eq = words[i].find('=');
        if (eq == std::string::npos) throw std::runtime_error("\"" + words[i] + "\" is no FIELD=VALUE");
        const std::string field = words[i].substr(0, eq), value = words[i].substr(eq + 1);
        // The field name is case-folded first, so "TYPE=P" also sets the kind.
        if (model::SortedNameList::foldCase(field) == "type")
            kindItem = kindItemOf(value);
        else if (!editing::setCell(cells, field, base::utf8ToCp1252(value)))
            throw std::runtime_error("unknown field \"" + field +
                                     "\" (upz, dwz, length, slope, shape, width, height, material, k, type)");
    }
}

// Turns a refusal from an editing function into an exception, so nothing after it in the operation
// runs.
void refuseOn(const std::optional<std::string>& refusal) {
    if (refusal) throw std::runtime_error(*refusal);
}

// The problem lines of typed values, on standard error.
void printNotes(const std::vector<std::string>& notes) {
    for (const std::string& line : notes) std::cerr << "problem: " << base::cp1252ToUtf8(line) << '\n';
}

// Join and connect append their pipe, so it is the last one in PipeLayout: with 40 pipes it is
// index 39.
std::string newPipeLine() {
    const auto& p = model::PipeLayout.back();
    return "appended pipe " + p.PipeName.utf8() + " (" + p.PipeType.str() + ", " + p.PipeTypeLong.utf8() +
           ") as index " + std::to_string(model::PipeLayout.size() - 1);
}

// The flow path's first branch at every fork.
struct FirstBranch : editing::ForkChooser {
    // Always the first branch, so the path is chosen without asking.
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>&) override { return 0; }
};
// Takes the search's marking and titles and draws nothing.
struct SilentDisplay : editing::SearchDisplay {
    void clearMarkedPipes() override {}
    void addMarkedPipe(std::int32_t, map::Rgb) override {}
    void setChartTitles(const std::string&) override {}
};

} // namespace

// Returns nothing when the word is none of its five, so the caller can try other operations.
std::optional<std::string> editJoinOperation(const std::vector<std::string>& words) {
    const std::string& word = words[0];
    if (word == "join") {
        if (words.size() < 3 || words.size() > 5) throw std::runtime_error("\"join\" needs UP DOWN [dwdw] [G|P|C]");
        std::uint8_t mode = 0;
        int kindItem = -1;
        // The optional words may come in either order: "dwdw" sets mode 1, and any other word must
        // be a kind code. A later kind code replaces an earlier one.
        for (std::size_t i = 3; i < words.size(); ++i) {
            if (words[i] == "dwdw")
                mode = 1;
            else
                kindItem = kindItemOf(words[i]);
        }
        std::vector<std::string> notes;
        // A refused join throws here, so its notes are never printed.
        refuseOn(editing::JoinPipes(requirePipe(words[1]), requirePipe(words[2]), mode, kindItem, &notes));
        printNotes(notes);
        return newPipeLine();
    }
    if (word == "reverse") {
        if (words.size() != 2) throw std::runtime_error("\"reverse\" needs PIPE");
        const std::int32_t p = requirePipe(words[1]);
        refuseOn(editing::SwapUpDwNodes(p));
        // The name is read after the swap, so the line shows the pipe's name as it is now.
        return "reversed pipe " + words[1] + ", now " + model::PipeLayout[static_cast<std::size_t>(p)].PipeName.utf8();
    }
    if (word == "edit-pipe") {
        if (words.size() < 2) throw std::runtime_error("\"edit-pipe\" needs PIPE [FIELD=VALUE...]");
        const std::int32_t p = requirePipe(words[1]);
        // The cells start from the pipe's current values, and only the fields named in the words
        // change.
        auto cells = editing::editCellsOf(model::PipeLayout[static_cast<std::size_t>(p)]);
        // The kind stays unless "type=" picks one, as in the window.
        int kindItem = -1;
        applyFields(words, 2, cells, kindItem);
        std::vector<std::string> notes;
        refuseOn(editing::SavePipeEdit(p, cells, kindItem, &notes));
        printNotes(notes);
        return "saved pipe " + words[1];
    }
    if (word == "connect") {
        if (words.size() < 3) throw std::runtime_error("\"connect\" needs UPNODE DWNODE [FIELD=VALUE...]");
        const std::int32_t up = requireNode(words[1]), dw = requireNode(words[2]);
        model::PipeLayoutType built;
        // The new pipe's default values come from the section source between the two nodes. A
        // refusal here stops the operation before the FIELD=VALUE words are read.
        refuseOn(editing::PopulateNewPipe(up, dw, editing::connectSectionSource(up, dw), built));
        auto cells = editing::editCellsOf(built);
        // The kind defaults to the built pipe's own kind until "type=" replaces it.
        int kindItem = editing::itemOfKind(built.PipeType.view());
        applyFields(words, 3, cells, kindItem);
        std::vector<std::string> notes;
        refuseOn(editing::CreateNewPipe(up, dw, cells, kindItem, &notes));
        printNotes(notes);
        return newPipeLine();
    }
    if (word == "smooth") {
        if (words.size() != 5) throw std::runtime_error("\"smooth\" needs FROMPIPE TOPIPE A B");
        long long a = 0, b = 0;
        // -1 is allowed for A and B. The INT32_MAX bound keeps the casts to int32 below exact.
        if (!base::parseInteger(words[3], a) || !base::parseInteger(words[4], b) || a < -1 || b < -1 ||
            a > INT32_MAX || b > INT32_MAX)
            throw std::runtime_error("\"smooth\": A and B are positions on the flow path");
        map::FlowPathFromPipe = requirePipe(words[1]);
        map::FlowPathToPipe = requirePipe(words[2]);
        // The old path is cleared so that a failed search leaves no stale path to smooth.
        map::FlowPath.clear();
        SilentDisplay display;
        FirstBranch forks;
        base::RecordingMessageSink sink;
        editing::FindPathWayAll(display, forks, sink);
        // When no path is shown, the first message the search recorded is given, or the standard
        // message if it recorded none.
        if (!map::FlowPathShown)
            throw std::runtime_error(sink.entries().empty() ? std::string(editing::kNoFlowPathMessage)
                                                            : sink.entries().front().text);
        refuseOn(editing::SmoothPipes(map::FlowPath, static_cast<std::int32_t>(a), static_cast<std::int32_t>(b)));
        // The count reported is B - A - 1: A=2 and B=6 give 3.
        return "smoothed " + std::to_string(b - a - 1) + " pipes of a flow path of " +
               std::to_string(map::FlowPath.size());
    }
    return std::nullopt;
}

} // namespace cvtool
