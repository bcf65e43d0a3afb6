// cvtool edit: loads a project's converted network and applies edit
// operations through the functions the editing windows call, one line each.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalUi.h"
#include "editing/NetworkEdits.h"
#include "model/Globals.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {

bool loadBeforeEditsForExport();
std::string editExportOperation(const std::vector<std::string>& words);
std::string editTruncateOperation(const std::vector<std::string>& words);

namespace {

using namespace corvane;

constexpr const char* kEditUsage = "edit PROJECT.cvp [--op \"WORD ARGS\"]... [--check]";

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::int32_t pipeNamed(const std::string& name) {
    const std::string folded = model::SortedNameList::foldCase(name);
    for (std::size_t i = 0; i < model::PipeLayout.size(); ++i)
        if (model::SortedNameList::foldCase(model::PipeLayout[i].PipeName.view()) == folded)
            return static_cast<std::int32_t>(i);
    return -1;
}

double number(const std::string& text, const std::string& op) {
    std::size_t used = 0;
    double value = 0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != text.size()) throw std::runtime_error("\"" + op + "\": \"" + text + "\" is not a number");
    return value;
}

// Applies one operation; returns the line it prints, throws with the refusal.
std::string apply(const std::string& op) {
    const auto words = wordsOf(op);
    if (words.empty()) throw std::runtime_error("empty operation");
    const std::string& word = words[0];
    if (word == "delete") {
        if (words.size() < 2) throw std::runtime_error("\"delete\" needs pipe names");
        editing::PipesToDelete.clear();
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::int32_t pipe = pipeNamed(words[i]);
            if (pipe < 0) throw std::runtime_error("no pipe named \"" + words[i] + "\"");
            editing::PipesToDelete.push_back({static_cast<std::uint32_t>(pipe), -1, -1, -1, false});
        }
        editing::PipesToDeleteCount = static_cast<std::uint16_t>(editing::PipesToDelete.size());
        editing::RemoveListedPipes();
        return "deleted " + std::to_string(words.size() - 1) + " pipes, " + std::to_string(model::PipeLayout.size()) +
               " remain";
    }
    if (word == "create-node") {
        if (words.size() != 4) throw std::runtime_error("\"create-node\" needs NAME X Y");
        if (auto refusal = editing::AppendNode(words[1], number(words[2], op), number(words[3], op)))
            throw std::runtime_error(*refusal);
        return "created node " + words[1] + " with ID " + std::to_string(model::NodeFixed.back().ID);
    }
    if (word == "delete-node") {
        if (words.size() != 2) throw std::runtime_error("\"delete-node\" needs NAME");
        const std::int32_t node = editing::findNode(words[1]);
        if (node < 0) throw std::runtime_error("no node named \"" + words[1] + "\"");
        if (auto refusal = editing::RemoveNodeAt(node)) throw std::runtime_error(*refusal);
        return "deleted node " + words[1];
    }
    if (word == "export") return editExportOperation(words);
    if (word == "truncate") return editTruncateOperation(words);
    throw std::runtime_error("unknown operation \"" + word + "\"");
}

int runEdit(const Args& given) {
    Args args = given;
    std::vector<std::string> ops;
    for (std::string op; takeOption(args, "--op", op);) ops.push_back(op);
    const bool check = takeFlag(args, "--check");
    expectCount(args, 1, kEditUsage);
    TerminalBuilderUi ui;
    const std::string project = std::filesystem::absolute(args[0]).lexically_normal().string();
    if (project::openProjectFile(project, ui) != project::CommandResult::Done) return 1;
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    // The edits carry the node tables: they are loaded before the first edit,
    // so that no loader ever runs over an edited network.
    const auto& record = model::ProjectSetupRecord;
    const bool loaded =
        project::Loadconvertednetwork(sink, loaderUi) &&
        (!base::fileExists(record.NodeFixedRecordFile.utf8()) || project::LoadNodeFixedFile(sink, loaderUi)) &&
        (!base::fileExists(record.NodeVariedRecordFile.utf8()) || project::LoadNodeVariedFile(sink, loaderUi));
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (!loaded) return 1;
    const bool exports = std::any_of(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("export", 0) == 0; });
    if (exports && !loadBeforeEditsForExport()) return 1;
    editing::resetEditState();
    for (const std::string& op : ops) {
        try {
            std::cout << apply(op) << '\n';
        } catch (const std::exception& e) {
            std::cerr << "edit: " << e.what() << '\n';
            return 1;
        }
        if (check) {
            const auto problems = editing::checkNetworkInvariants(model::liveModel());
            for (const auto& p : problems) std::cerr << "invariant: " << p << '\n';
            if (!problems.empty()) return 1;
            std::cout << "check: ok\n";
        }
    }
    return 0;
}

const CommandRegistration kEdit({"edit", kEditUsage,
                                 "loads the project's network and applies edit operations in memory: "
                                 "delete PIPE..., create-node NAME X Y, delete-node NAME, export DIR [include], "
                                 "truncate INSIDE BOUNDARY[,BOUNDARY...] DIR",
                                 runEdit});

} // namespace
} // namespace cvtool
