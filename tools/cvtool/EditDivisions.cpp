// The flow-division words of cvtool edit: "balance" (the water balance report
// of a run, running the project first when it has no results), "check-divisions"
// (the network-wide check of the shares), "share PIPE VALUE" (the flow-divider
// dialog's typed value and OK) and "auto-divide TYPE[,TYPE...]" (the automatic
// divisions with those pipe types normally closed).
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/ModelNames.h"
#include "cvtool/TerminalEngineHost.h"
#include "editing/FlowDivisions.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunCommands.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"

namespace cvtool {

using namespace corvane;

namespace {

// The lines are joined with newlines and no newline at the end. An empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
    return text;
}

void printMessages(const base::RecordingMessageSink& sink) {
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
}

} // namespace

std::string editDivisionOperation(const std::string& op, const std::vector<std::string>& words) {
    const std::string& word = words[0];
    const char sep = base::decimalSeparator();
    if (word == "balance") {
        if (words.size() != 1) throw std::runtime_error("\"balance\" takes no arguments");
        // The project is run only when it has no results. A positive RunCount is kept, and zero or
        // a negative value becomes 1.
        if (!engine::resultsAvailable()) {
            engine::RunContext run;
            TerminalEngineHost host;
            if (model::RunCount <= 0) model::RunCount = 1;
            host.RunStartTime = base::now();
            if (!engine::RunIt(run, host) || model::RunAborted || host.errorShown)
                throw std::runtime_error("the run for the balance report failed");
        }
        // The report is always made in mode 0, whatever mode an earlier operation left.
        editing::FlowBalanceMode = 0;
        return joined(editing::flowBalanceReport(sep));
    }
    if (word == "check-divisions") {
        if (words.size() != 1) throw std::runtime_error("\"check-divisions\" takes no arguments");
        const editing::DivisionCheck check = editing::checkFlowDivisionValid(sep);
        std::string text = joined(check.lines);
        // Each arrow's tag is a pipe index. The reported-division colour prints as magenta and any
        // other colour as red.
        for (const auto& a : check.arrows)
            text += "\nmarked " + model::PipeLayout[static_cast<std::size_t>(a.tag)].PipeName.utf8() +
                    (a.colour == editing::kReportedDivisionColour ? " magenta" : " red");
        return text;
    }
    if (word == "share") {
        if (words.size() != 3) throw std::runtime_error("\"share\" needs PIPE VALUE");
        const std::int32_t pipe = pipeNamed(words[1]);
        if (pipe < 0) throw std::runtime_error("no pipe named \"" + words[1] + "\"");
        // The value goes in as typed, read with the local separator, as the dialog's field is
        // read. A refusal text becomes the error.
        if (auto refusal = editing::storePipeShare(pipe, words[2], sep)) throw std::runtime_error(*refusal);
        // The sum covers every pipe sharing this pipe's upper node. An invalid sum only prints the
        // dialog's warning; the stored share stays.
        const double sum = editing::shareSum(editing::pipesSharingUpNode(pipe));
        if (!editing::editedSumValid(sum)) std::cerr << "message: " << editing::kDialogSumWarning << '\n';
        return "share of " + words[1] + ": " + base::formatGeneral(model::PipeLayout[static_cast<std::size_t>(pipe)].FlowQdivider, sep) +
               ", sum of flow division: " + base::formatGeneral(sum, sep);
    }
    if (word == "auto-divide") {
        // The type texts may hold blanks: everything after the word, split at commas.
        const std::size_t start = op.find("auto-divide") + std::string("auto-divide").size();
        std::vector<std::string> closed;
        std::istringstream list(op.substr(start));
        for (std::string item; std::getline(list, item, ',');) {
            const auto first = item.find_first_not_of(" \t");
            const auto last = item.find_last_not_of(" \t");
            // Blanks around each item are trimmed and empty items are skipped. The items are
            // converted to Windows-1252 so they can be compared with the types' names.
            if (first != std::string::npos) closed.push_back(base::utf8ToCp1252(item.substr(first, last - first + 1)));
        }
        if (closed.empty()) throw std::runtime_error("\"auto-divide\" needs TYPE[,TYPE...]");
        std::vector<editing::AutoDivideType> types = editing::autoDivideTypes();
        for (const std::string& c : closed) {
            bool found = false;
            for (auto& t : types)
                if (t.PipeTypeLong == c) found = true, t.PrefDivider = 1;
            if (!found) throw std::runtime_error("no pipe has the type \"" + base::cp1252ToUtf8(c) + "\"");
        }
        base::RecordingMessageSink sink;
        // autoFindDivisions returns the number of nodes whose divisions it set, and its messages
        // are printed before the result line.
        const std::size_t groups = editing::autoFindDivisions(types, sink);
        printMessages(sink);
        return "set the flow divisions of " + std::to_string(groups) + " nodes";
    }
    throw std::runtime_error("unknown operation \"" + word + "\"");
}

bool isDivisionOperation(const std::string& word) {
    // These are the four words that editDivisionOperation takes; apply sends any other word
    // elsewhere.
    return word == "balance" || word == "check-divisions" || word == "share" || word == "auto-divide";
}

} // namespace cvtool
