// The "export DIR [include]" operation of cvtool edit: writes the network in
// memory, with its edits, as "network.txt", "flow.txt", "restrictions.txt" and
// "dosing.txt" in DIR, as the export window's four exporters do.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/RecordingMessageSink.h"
#include "editing/ModifiedNetworkExport.h"
#include "project/BuilderUi.h"

namespace cvtool {

using namespace corvane;

std::string editExportOperation(const std::vector<std::string>& words) {
    if (words.size() < 2 || words.size() > 3 || (words.size() == 3 && words[2] != "include"))
        throw std::runtime_error("\"export\" needs DIR and optionally \"include\"");
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi ui;
    std::vector<std::string> written;
    const bool done = editing::exportToFolder(words[1], words.size() == 3, sink, ui, &written);
    for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
    if (!done) throw std::runtime_error("the export failed");
    return "exported " + std::to_string(written.size()) + " files";
}

} // namespace cvtool
