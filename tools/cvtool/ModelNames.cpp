/*
 * Looks up pipes and nodes by the names a command line gives, converting each name from UTF-8 to
 * Windows-1252 first. Pipes are found by a case-folded scan over the loaded layouts, and nodes
 * through the editing search; the require forms throw when nothing is found.
 */
#include "cvtool/ModelNames.h"

#include <algorithm>
#include <stdexcept>

#include "base/Cp1252.h"
#include "editing/NetworkEdits.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace cvtool {

using namespace corvane;

std::int32_t pipeNamed(const std::string& name) {
    // Both sides are folded the same way, so "P1" and "p1" match; the first match in layout order
    // wins.
    const std::string key = model::SortedNameList::foldCase(base::utf8ToCp1252(name));
    // Bounded by both the setup count and the loaded vector, so a short vector is never read past
    // its end.
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::size_t p = 0; p < pipes; ++p)
        if (model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()) == key) return static_cast<std::int32_t>(p);
    return -1;
}

std::int32_t requirePipe(const std::string& name) {
    const std::int32_t pipe = pipeNamed(name);
    // The message quotes the name as given in UTF-8.
    if (pipe < 0) throw std::runtime_error("no pipe named \"" + name + "\"");
    return pipe;
}

std::int32_t requireNode(const std::string& name) {
    const std::int32_t node = editing::findNode(base::utf8ToCp1252(name));
    if (node < 0) throw std::runtime_error("no node named \"" + name + "\"");
    return node;
}

} // namespace cvtool
