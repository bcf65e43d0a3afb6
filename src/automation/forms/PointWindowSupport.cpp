/*
 * Gives the point windows two shared steps: making sure a converted network is in memory, and
 * filling a list with the pipe names sorted as the main window's pipe list.
 */
#include "automation/forms/PointWindowSupport.h"

#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "ui/main/MainForm.h"
#include "ui/platform/QtText.h"

namespace corvane::ui {

bool networkForPointWindow(TCV_MainForm& mainForm) {
    engine::EngineHost& host = mainForm.runHost();
    const std::string network = model::ProjectSetupRecord.NetworkRecordFile.utf8();
    // Loads only when no network is in memory, a path is set and the file exists; NetworkLoaded
    // then decides the result.
    if (!model::NetworkLoaded && !network.empty() && base::fileExists(network)) project::Loadconvertednetwork(host, host);
    if (model::NetworkLoaded) return true;
    mainForm.messageSink().inform("A network file must be defined and existing before loading a flow file");
    return false;
}

void fillSortedPipeNames(QListWidget* list) {
    map::PipeNameIndex names;
    // Rebuilt on each call so the rows follow the network now loaded; each name is converted from
    // CP1252 to UTF-8.
    names.rebuild();
    for (std::size_t row = 0; row < names.size(); ++row) list->addItem(toQ(base::cp1252ToUtf8(names.name(row))));
}

} // namespace corvane::ui
