// The "truncate INSIDE BOUNDARY[,BOUNDARY...] DIR" operation of cvtool edit:
// runs the project when it has not been run, truncates the network at the
// named boundary nodes around the inside node as the truncation window does,
// prints the pipe count and writes "TruncNetwork.txt", "TruncWaterFlow.txt",
// "TruncMatter.txt" and "TruncNodes.txt" in DIR.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/Paths.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/TerminalEngineHost.h"
#include "editing/Extraction.h"
#include "editing/ModifiedNetworkExport.h"
#include "editing/Truncation.h"
#include "editing/TruncationExport.h"
#include "engine/quality/ResultsCheck.h"
#include "engine/quality/RunCommands.h"
#include "model/Globals.h"

namespace cvtool {

using namespace corvane;

namespace {

// The working state of the run the truncation exports from; it lives as long
// as cvtool, as the main window's does.
engine::RunContext truncationRunContext;
engine::RunContext& truncationRun() { return truncationRunContext; }

std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

std::int32_t nodeNamed(const std::string& name) {
    const std::int32_t node = editing::truncNodeByName(name);
    if (node < 0) throw std::runtime_error("no node named \"" + name + "\"");
    return node;
}

} // namespace

std::string editTruncateOperation(const std::vector<std::string>& words) {
    if (words.size() != 4) throw std::runtime_error("\"truncate\" needs INSIDE BOUNDARY[,BOUNDARY...] DIR");
    if (!engine::resultsAvailable()) {
        TerminalEngineHost host;
        host.RunStartTime = base::now();
        model::RunCount = 1;
        if (!engine::RunIt(truncationRun(), host) || model::RunAborted || host.errorShown)
            throw std::runtime_error("the run before the truncation failed");
    }
    editing::buildTruncNodeNameList();
    editing::TruncBoundaryNodes.clear();
    editing::TruncBoundaryPoints.clear();
    for (const std::string& name : splitAtCommas(words[2])) {
        const std::int32_t node = nodeNamed(name);
        // Nodes lying on a node already chosen came with it.
        if (std::find(editing::TruncBoundaryNodes.begin(), editing::TruncBoundaryNodes.end(), node) ==
            editing::TruncBoundaryNodes.end())
            editing::MarkTruncNodes(node, -1, [](std::int32_t) { return -1; });
    }
    const std::size_t pipes = editing::truncateNetwork(nodeNamed(words[1]));
    std::cout << "truncated network: " << pipes << " pipes\n";

    const std::string dir = std::filesystem::absolute(words[3]).lexically_normal().string();
    std::filesystem::create_directories(dir);
    base::RecordingMessageSink sink;
    const bool done = editing::exportTruncation({base::joinPath(dir, editing::kTruncNetworkName),
                                                 base::joinPath(dir, editing::kTruncFlowName),
                                                 base::joinPath(dir, editing::kTruncMatterName)},
                                                truncationRun(), sink);
    std::size_t told = 0;
    const auto tell = [&] {
        for (; told < sink.entries().size(); ++told) std::cerr << "message: " << sink.entries()[told].text << '\n';
    };
    tell();
    if (!done) throw std::runtime_error("the export of the truncated network failed");
    const bool nodesWritten = editing::writeChosenFiles(
        {{base::joinPath(dir, editing::kTruncNodesName), editing::truncNodesText()}}, sink, editing::replaceQuestion,
        base::kMbYes);
    // Why the nodes file was not written, or what was asked about it.
    tell();
    if (!nodesWritten) throw std::runtime_error("the truncation nodes were not written");
    return "exported the truncated network into " + dir;
}

} // namespace cvtool
