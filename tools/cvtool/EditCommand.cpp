// cvtool edit: loads a project's converted network and applies edit
// operations through the functions the editing windows call, one line each.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/ModelNames.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "base/Numbers.h"
#include "editing/LayoutEdits.h"
#include "editing/NetworkEdits.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"
#include "project/MainCommands.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {

// apply dispatches to these operations by their first word. editJoinOperation is tried for every
// word that the earlier branches do not take, and apply falls through when it returns nothing.
std::string editExportOperation(const std::vector<std::string>& words);
bool isDivisionOperation(const std::string& word);
std::string editDivisionOperation(const std::string& op, const std::vector<std::string>& words);
std::string editTruncateOperation(const std::vector<std::string>& words);
std::string editExtractOperation(const std::vector<std::string>& words);
std::optional<std::string> editJoinOperation(const std::vector<std::string>& words);

namespace {

using namespace corvane;

constexpr const char* kEditUsage = "edit PROJECT.cvp [--op \"WORD ARGS\"]... [--check]";

// Words are split at any whitespace and quotes are not honoured, so a name with blanks cannot be
// given as one word. auto-divide avoids this by rereading the operation's whole text.
std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The whole word must be read: "12abc" stops after 2 of 5 characters and is refused. An exception
// from stod, for bad text or a value out of range, sets used to 0 and is refused the same way.
double number(const std::string& text, const std::string& op) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size()) throw std::runtime_error("\"" + op + "\": \"" + text + "\" is not a number");
    // std::stod reads "nan" and "inf" too; no coordinate, level or speed is either.
    if (!std::isfinite(value)) throw std::runtime_error("\"" + op + "\": \"" + text + "\" is not a finite number");
    return value;
}

// The words of the layout-editing window: node moves and changes, force-main
// sizing, the flow-loss marks and splits. Nothing when the word is another.
std::optional<std::string> applyLayoutWord(const std::vector<std::string>& words, const std::string& op) {
    // apply has already refused an empty operation, so words[0] exists.
    const std::string& word = words[0];
    if (word == "move-node") {
        if (words.size() != 4) throw std::runtime_error("\"move-node\" needs NODE X Y");
        // Each editing call returns a refusal text or nothing. A refusal becomes the thrown error,
        // which ends the whole edit.
        if (auto refusal = editing::MoveNode(requireNode(words[1]), number(words[2], op), number(words[3], op)))
            throw std::runtime_error(*refusal);
        return "moved node " + words[1];
    }
    if (word == "change-node") {
        // keep-z counts only as a fifth word. It turns the last argument of DoModifyPipeNode to
        // false.
        const bool keepZ = words.size() == 5 && words[4] == "keep-z";
        // Exactly four words, or five ending in keep-z, are accepted. The size test
        // short-circuits, so words[3] is read only when it exists.
        if ((words.size() != 4 && !keepZ) || (words[3] != "up" && words[3] != "down"))
            throw std::runtime_error("\"change-node\" needs PIPE NODE up|down [keep-z]");
        if (auto refusal = editing::DoModifyPipeNode(requirePipe(words[1]), requireNode(words[2]), words[3] == "up", !keepZ))
            throw std::runtime_error(*refusal);
        return "pipe " + words[1] + " now " + (words[3] == "up" ? "starts" : "ends") + " at node " + words[2];
    }
    if (word == "size-force-mains") {
        if (words.size() != 2) throw std::runtime_error("\"size-force-mains\" needs V");
        editing::ForceMainSizing sizing;
        if (auto refusal = editing::sizeForceMains(number(words[1], op), sizing)) throw std::runtime_error(*refusal);
        // The sizing reports its problems in Windows-1252, so each line is converted to UTF-8 for
        // the terminal.
        for (const std::string& line : sizing.lines) std::cerr << "problem: " << base::cp1252ToUtf8(line) << '\n';
        return "sized " + std::to_string(sizing.sized) + " force mains, " + std::to_string(sizing.withoutFlow) +
               " without flow left unchanged";
    }
    if (word == "flow-loss") {
        if (words.size() != 1) throw std::runtime_error("\"flow-loss\" takes no arguments");
        std::string lines;
        const char sep = base::decimalSeparator();
        const auto marks = editing::flowLossMarks();
        // Each mark gives a line of node name, x, y and text, separated by tabs, with the numbers
        // in the local decimal separator. A final line counts the marks.
        for (const auto& mark : marks)
            lines += model::NodeFixed[static_cast<std::size_t>(mark.node)].Name.utf8() + "\t" +
                     base::formatGeneral(mark.x, sep) + "\t" + base::formatGeneral(mark.y, sep) + "\t" + mark.text +
                     "\n";
        return lines + "flow-loss marks: " + std::to_string(marks.size());
    }
    if (word == "split") {
        // PIPE needs at least one X Y pair after it, so the word count is even and at least 4.
        // "split P 1 2 3 4" gives two points.
        if (words.size() < 4 || words.size() % 2 != 0) throw std::runtime_error("\"split\" needs PIPE X Y [X Y...]");
        const std::int32_t pipe = requirePipe(words[1]);
        // The split list is emptied first so that nothing left from an earlier operation is split
        // again. All points are inserted before SplitPipes runs once.
        editing::PipesToSplit.clear();
        std::string names;
        for (std::size_t i = 2; i + 1 < words.size(); i += 2) {
            std::string name;
            if (auto refusal = editing::InsertNodeIntoPipe(pipe, number(words[i], op), number(words[i + 1], op),
                                                           editing::PipeLayer::None, -1, name))
                throw std::runtime_error(*refusal);
            names += " " + name;
        }
        editing::SplitPipes();
        return "split pipe " + words[1] + " at" + names + ", " + std::to_string(model::PipeLayout.size()) + " pipes";
    }
    return std::nullopt;
}

// Applies one operation; returns the line it prints, throws with the refusal.
std::string apply(const std::string& op) {
    const auto words = wordsOf(op);
    if (words.empty()) throw std::runtime_error("empty operation");
    const std::string& word = words[0];
    if (word == "delete") {
        if (words.size() < 2) throw std::runtime_error("\"delete\" needs pipe names");
        // Through the delete list, as the delete dialog fills it: a repeated name is listed once.
        editing::PipesToDelete.clear();
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::int32_t pipe = pipeNamed(words[i]);
            if (pipe < 0) throw std::runtime_error("no pipe named \"" + words[i] + "\"");
            editing::addToDeleteList({static_cast<std::uint32_t>(pipe), -1, -1, -1, false});
        }
        // The count is read before DeletePipesInList runs, so the message reports the listed
        // pipes, not what the list holds afterwards.
        const std::size_t listed = editing::PipesToDelete.size();
        if (auto refusal = editing::DeletePipesInList()) throw std::runtime_error(*refusal);
        return "deleted " + std::to_string(listed) + " pipes, " + std::to_string(model::PipeLayout.size()) + " remain";
    }
    // The layout words and the join words are tried before the remaining words. Each returns
    // nothing for a word that is not its own, and apply then goes on.
    if (auto line = applyLayoutWord(words, op)) return *line;
    if (auto line = editJoinOperation(words)) return *line;
    if (word == "create-node") {
        if (words.size() != 4) throw std::runtime_error("\"create-node\" needs NAME X Y");
        // As the map's create-node: a name the code page cannot hold could become another node's.
        if (!base::heldByCp1252(words[1]))
            throw std::runtime_error("The node name \"" + words[1] +
                                     "\" has characters that the code page Windows-1252 cannot hold; choose another "
                                     "name");
        // The name is converted to Windows-1252 only after the check above has shown that the
        // conversion loses nothing.
        if (auto refusal =
                editing::AppendNode(base::utf8ToCp1252(words[1]), number(words[2], op), number(words[3], op)))
            throw std::runtime_error(*refusal);
        // The new node is the last entry of NodeFixed, so its ID is read from back().
        return "created node " + words[1] + " with ID " + std::to_string(model::NodeFixed.back().ID);
    }
    if (word == "delete-node") {
        if (words.size() != 2) throw std::runtime_error("\"delete-node\" needs NAME");
        if (auto refusal = editing::DeleteNodes(requireNode(words[1]))) throw std::runtime_error(*refusal);
        return "deleted node " + words[1];
    }
    if (word == "run") {
        // "Run once" on the network as edited so far, as the main window's
        // run button runs it (edited values run directly); its phase lines
        // and warnings go to standard error.
        if (words.size() != 1) throw std::runtime_error("\"run\" takes no arguments");
        engine::RunContext run;
        TerminalEngineHost host;
        // The run is a single run and is timed from here, as one press of the run button.
        model::RunCount = 1;
        host.RunStartTime = base::now();
        const bool ran = engine::RunIt(run, host, engine::RunCommandOptions{});
        // Warnings are printed up to the recorded count, bounded by the vector's size so a count
        // larger than the vector cannot index past it.
        for (std::uint32_t k = 0; k < model::RunWarningsCount && k < model::RunWarnings.size(); ++k)
            std::cerr << "warning: " << model::RunWarnings[k] << '\n';
        // A false return, an aborted run or an error shown by the host all count as a run that did
        // not complete.
        if (!ran || model::RunAborted || host.errorShown) throw std::runtime_error("the run did not complete");
        return "ran";
    }
    if (word == "save") {
        // "Save modifications before run" on the network as edited so far.
        if (words.size() != 1) throw std::runtime_error("\"save\" takes no arguments");
        project::saveModificationsBeforeRun();
        return "saved";
    }
    if (word == "export") return editExportOperation(words);
    if (isDivisionOperation(word)) return editDivisionOperation(op, words);
    if (word == "truncate") return editTruncateOperation(words);
    if (word == "extract" || word == "modify-flow" || word == "modify-quality") return editExtractOperation(words);
    throw std::runtime_error("unknown operation \"" + word + "\"");
}

int runEdit(const Args& given) {
    Args args = given;
    std::vector<std::string> ops;
    // --op may be repeated. The operations are collected in the order given and applied in that
    // order.
    for (std::string op; takeOption(args, "--op", op);) ops.push_back(op);
    const bool check = takeFlag(args, "--check");
    expectCount(args, 1, kEditUsage);
    TerminalBuilderUi ui;
    const std::string project = std::filesystem::absolute(args[0]).lexically_normal().string();
    if (project::openProjectFile(project, ui) != project::CommandResult::Done) return 1;
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    // The loader's messages are recorded and printed before the result is tested, so the reasons
    // for a failed load still reach the terminal.
    const bool loaded = editing::loadInputsBeforeEdit(sink, loaderUi);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (!loaded) return 1;
    // The edit state is reset once after loading and before the check or any operation.
    editing::resetEditState();
    // Without operations the check is of the project as it was loaded.
    if (check && ops.empty()) {
        // Without a snapshot every end whose name differs from its node is reported.
        const auto problems = editing::checkNetworkInvariants(model::liveModel(), nullptr);
        for (const auto& p : problems) std::cerr << "invariant: " << p << '\n';
        if (!problems.empty()) return 1;
        std::cout << "check: ok\n";
    }
    for (const std::string& op : ops) {
        // Taken before each operation, so that the check tells the ends it
        // made differ from their nodes from those that differed already.
        const editing::EndNameAgreement agreed =
            check ? editing::snapshotEndNames(model::liveModel()) : editing::EndNameAgreement{};
        try {
            // The first failing operation ends the edit with exit 1, and the operations after it
            // are not applied. Edits stay in memory unless an earlier "save" operation wrote them.
            std::cout << apply(op) << '\n';
        } catch (const std::exception& e) {
            std::cerr << "edit: " << e.what() << '\n';
            return 1;
        }
        if (check) {
            const auto problems = editing::checkNetworkInvariants(model::liveModel(), &agreed);
            for (const auto& p : problems) std::cerr << "invariant: " << p << '\n';
            if (!problems.empty()) return 1;
            std::cout << "check: ok\n";
        }
    }
    return 0;
}

const CommandRegistration kEdit({"edit", kEditUsage,
                                 "loads the project's network and applies edit operations in memory: "
                                 "delete PIPE..., create-node NAME X Y, delete-node NAME, move-node NODE X Y, "
                                 "change-node PIPE NODE up|down [keep-z], size-force-mains V, flow-loss, "
                                 "split PIPE X Y [X Y...], export DIR [include], "
                                 "balance, check-divisions, share PIPE VALUE, auto-divide TYPE[,TYPE...], "
                                 "truncate INSIDE BOUNDARY[,BOUNDARY...] DIR, extract PIPE DIR, "
                                 "modify-flow PIPE FACTOR FILE, modify-quality PIPE FILE [ROW=VALUE...], "
                                 "join UP DOWN [dwdw] [G|P|C], reverse PIPE, "
                                 "edit-pipe PIPE FIELD=VALUE..., connect UPNODE DWNODE [FIELD=VALUE...], "
                                 "smooth FROMPIPE TOPIPE A B, save (as \"Save modifications before run\"), "
                                 "run (as \"Run once\" on the network as edited); --check checks the network's "
                                 "invariants after every operation, or once as loaded when there is none",
                                 runEdit});

} // namespace
} // namespace cvtool
