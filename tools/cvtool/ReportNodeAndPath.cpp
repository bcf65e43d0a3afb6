// "report node" and "report flowpath": run a project as "run" does, then
// print a node's information grids or write the flow-path data file.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "cvtool/ReportCommands.h"
#include "cvtool/RunCommand.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "reports/FlowPathFile.h"
#include "reports/NodeInfo.h"

namespace cvtool {

using namespace corvane;

namespace {

// These usages are for the part after "report": runReport strips the word "node" or "flowpath"
// before calling in, so args[0] here is the project file.
constexpr const char* kNodeUsage = "report node PROJECT.cvp NODE [run options: --runs N --seed S --dump KIND FILE]";
constexpr const char* kPathUsage = "report flowpath PROJECT.cvp OUT --path NAME,NAME... [--boxes 1,7,18|all] "
                                   "[run options: --runs N --seed S --dump KIND FILE]";

// Splits at every comma and keeps empty parts, so the result is never empty: "a,b" gives "a" and
// "b", "a," gives "a" and "", and "" gives one empty part.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// A box number is used directly as the index, so element 0 is never set. "all" sets every element
// after it, an empty text sets none, and "3,7" sets elements 3 and 7. A repeated number sets its
// element again.
reports::FlowPathBoxes parseBoxes(const std::string& text) {
    reports::FlowPathBoxes boxes{};
    if (text == "all") {
        boxes.fill(true);
        boxes[0] = false;
        return boxes;
    }
    if (text.empty()) return boxes;
    for (const std::string& part : splitCommas(text)) {
        long long k = 0;
        if (!base::parseInteger(part, k) || k < 1 || k > reports::kFlowPathBoxCount)
            throw UsageError("--boxes takes 'all', nothing, or box numbers 1..43 separated by commas");
        boxes[static_cast<std::size_t>(k)] = true;
    }
    return boxes;
}

// These are the bracketed labels printed before each of the six grids, in grid order.
const char* const kGridNames[6] = {"StringGrid1", "StringGrid2", "StringGrid3",
                                   "StringGrid4", "StringGrid5", "StringGrid6"};

} // namespace

// args[1] is the node name. It is taken out so that runAndDump gets only the project file and run
// options. The name is converted to CP1252 and case-folded before the lookup. The grids are
// printed even when no node matched, and in that case exit code 1 replaces the run's code.
int runReportNode(const Args& argsIn) {
    Args args = argsIn;
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kNodeUsage);
    const std::string node = args[1];
    args.erase(args.begin() + 1);
    const int code = runAndDump(args);
    const reports::NodeInfo info =
        reports::buildNodeInfo(model::SortedNameList::foldCase(base::utf8ToCp1252(node)));
    for (int k = 0; k < 6; ++k) {
        const reports::TextGrid& g = info.grids[k];
        std::cout << "[" << kGridNames[k] << "]\n";
        for (int r = 0; r < g.rows; ++r) {
            for (int c = 0; c < g.columns; ++c) std::cout << (c ? "\t" : "") << g.at(r, c);
            std::cout << "\n";
        }
    }
    if (info.state == reports::NodeInfoState::NotFound) {
        std::cerr << "message: no node is named " << node << "\n";
        return 1;
    }
    return code;
}

// --path is required and --boxes defaults to "all". Both are taken out before OUT at args[1] is
// removed, so they may stand anywhere in the arguments.
int runReportFlowPath(const Args& argsIn) {
    Args args = argsIn;
    std::string pathText, boxText = "all";
    if (!takeOption(args, "--path", pathText)) throw UsageError(std::string("usage: cvtool ") + kPathUsage);
    takeOption(args, "--boxes", boxText);
    const reports::FlowPathBoxes boxes = parseBoxes(boxText);
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kPathUsage);
    const std::string out = args[1];
    args.erase(args.begin() + 1);
    // The name it writes is checked before the run: a refusal costs no run.
    const int code = runAndDump(args, {reports::flowPathFileName(out)});

    // The path's pipes by name, in the order given.
    std::vector<std::int32_t> path;
    // Names are matched after the run, once opening the project has filled PipeLayout. The first
    // pipe whose folded name equals the key wins, and a name given twice adds that pipe twice. Any
    // name that matches no pipe ends the command with exit code 1 and writes no file.
    for (const std::string& name : splitCommas(pathText)) {
        const std::string key = model::SortedNameList::foldCase(base::utf8ToCp1252(name));
        std::int32_t found = -1;
        const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
        for (std::size_t i = 0; i < pipes && found < 0; ++i)
            if (model::SortedNameList::foldCase(model::PipeLayout[i].PipeName.view()) == key)
                found = static_cast<std::int32_t>(i);
        if (found < 0) {
            std::cerr << "message: no pipe is named " << name << "\n";
            return 1;
        }
        path.push_back(found);
    }
    // The name was checked before the run (runAndDump).
    try {
        // A FlowPathRefused is reported as a message with exit code 1; otherwise the run's own
        // code is returned.
        reports::writeFlowPathFile(reports::flowPathFileName(out), path, boxes);
    } catch (const reports::FlowPathRefused& e) {
        std::cerr << "message: " << e.what() << "\n";
        return 1;
    }
    return code;
}

} // namespace cvtool
