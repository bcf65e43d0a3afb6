#pragma once
// The computing steps of the ventilation window's show and close events and of
// its four folder commands, on the model and the project's files. The window
// (ventilation/forms) calls them and refreshes its controls; cvtool calls them
// without a window.
#include <cstdint>
#include <string>

#include "base/MessageSink.h"

namespace corvane::ventilation {

enum class BriskoFolder : std::uint8_t { Root, Input, Output, Local };

// The default folders: <home>/zol_model and its input, output and zol_main.
// `home` empty: the user's home folder ($HOME; the working folder without one).
std::string defaultBriskoFolder(BriskoFolder which, const std::string& home = {});

struct BriskoShowOutcome {
    bool foldersReset = false;        // a missing folder was replaced by its default
    std::size_t registerDropped = 0;  // records the compaction dropped
    bool ventsMissing = false;        // a node has no vent data (Avent < 0): generate them
};
// The file steps of showing the window: every folder field that names no
// existing folder gets its default and every folder is created; when a field
// changed, the project file and "General.dat" (when bound) are rewritten with
// the root folder. Then the run register is compacted. The general Brisko
// parameters are shown as stored (they are not reset). Throws base::FileError
// when a file cannot be written.
BriskoShowOutcome briskoFormShow(const std::string& home = {});

struct BriskoCloseOutcome {
    bool filesWritten = false;        // the node and network files were rewritten
    bool parameterFileWritten = false;
    std::size_t registerDropped = 0;
    std::string memoLine;             // a line for Memo1 (empty: none)
};
inline constexpr const char* kVentDataInMemoryMessage =
    "The network structure is edited and not saved: the vent data stay in memory until the network is saved";
// The file steps of closing the window: forgets the node picks of the nets
// (BriskoNetsShown, BriskoNodeLayerLive), keeps every node's VentType in
// VentTypeOld, rewrites the node and network files through the conversion
// transaction (not while the structure is edited: then memoLine says the
// vent data stay in memory), prunes the run register, and stores `useBash` in
// the parameter file when it changed. Throws base::FileError when a file
// cannot be written (nothing is half written).
BriskoCloseOutcome briskoFormClose(bool useBash);

// The message of a chosen folder that cannot be used, empty when it can: a
// blank in the path, or a path the record cannot hold whole (over 255
// characters or characters outside Windows-1252).
std::string chosenFolderProblem(BriskoFolder which, const std::string& path);
// A folder command after the picker returned `path`: refused with its message
// through `sink`, else stored and the project file rewritten; the root folder
// also goes into "General.dat" (when bound); the local folder warns when it
// holds no "brisko.exe". Returns whether the folder was taken.
bool chooseBriskoFolder(BriskoFolder which, const std::string& path, base::MessageSink& sink);

} // namespace corvane::ventilation
