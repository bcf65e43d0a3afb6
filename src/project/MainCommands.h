#pragma once
// The main window's commands that rewrite files of the open project, without
// their dialogs: the window asks for the file name with the texts below and
// hands the chosen name on.
//
// - Saving a hydraulic calculation copies the project's two cache files and
//   the fingerprint that makes them usable under a name of the user's; the
//   project keeps its own files.
// - Loading one makes the project use a saved pair as if computed for its
//   current flow: the names and the stamp go into the project record, and the
//   next run reads its hydraulics from the pair (it says whether the pair was
//   computed for other inputs).
// - "Save modifications before run" writes the network and the pipes' start
//   states edited in memory back into the converted files.
#include <functional>
#include <string>

#include "base/MessageSink.h"
#include "engine/hydraulics/HydraulicsCache.h"

namespace corvane::project {

inline constexpr const char* kSaveHydraulicsFilter = "Save a hydraulic calculation (*.wHy)|*.wHy";
inline constexpr const char* kSaveHydraulicsTitle = "Save a hydraulic calculation (saves both *.wHy and *.gHy)";
inline constexpr const char* kLoadHydraulicsFilter = "Load a hydraulic calculation (*.wHy)|*.wHy";
inline constexpr const char* kLoadHydraulicsTitle = "Load a hydraulic calculation (loads both *.wHy and *.gHy)";
inline constexpr const char* kNoProjectForHydraulicsMessage =
    "Open a project before loading a hydraulic calculation.";
// The start of the message that refuses a pair that does not fit the
// project; the pair's ".wHy" name, the reason and what the next run uses
// follow.
inline constexpr const char* kHydraulicsNotLoadedMessage = "The hydraulic calculation was not loaded:";
// The reason given (with the project file's name) when the project names no
// hydraulics cache to save.
inline constexpr const char* kNoHydraulicsToSaveReason =
    "the project has no hydraulic calculation to save; run the project first";

enum class CacheSaveResult { Saved, SameAsProject };
// Copies the project's ".wHy" and ".gHy" files, and the water file's
// fingerprint, under `chosen` with the extensions ".wHy" and ".gHy"; nothing
// when that names the project's own ".wHy" file. The copies are put in place
// together, the fingerprint last (a pair without it is never used), and a
// fingerprint left beside the target by an earlier save is removed when the
// project has none. Throws base::FileError (and changes no file) when a file
// cannot be read or written, or when the project names no cache; throws
// std::runtime_error with ownFileRefusal's message (and changes no file) when
// a copy would replace a file of the project. `beforeRename` is for tests.
CacheSaveResult saveHydraulicCalculation(const std::string& chosen,
                                         const std::function<void(const std::string&)>& beforeRename = {});

// Names `chosen` with ".wHy" and ".gHy" as the project's cache, sets the
// hydraulics stamp to the flow-file age and rewrites the project file. Returns
// the text of HydNameLabel ("Hydraulic file: " and the name without folder and
// extension). With no project open: the message above, nothing changed, and
// an empty result. A pair that does not fit the project (engine::
// checkHydraulicCalculationFits: no water file, a file of other pipe or step
// counts or of another size) is refused the same way with
// kHydraulicsNotLoadedMessage, the reason and what the next run uses; whether
// the gas file is there is not tested, and a pair computed for another flow,
// other parameters or without a fingerprint is taken. A project file that
// cannot be written is reported through `sink` and the record is left as it
// was.
std::string loadHydraulicCalculation(const std::string& chosen, base::MessageSink& sink);

// The origin of the hydraulics cache the project record names: Loaded when it
// names a water file other than the project's own (hydraulicsCacheFileName of
// the open project file), as after "Load a hydraulic calculation"; Own
// otherwise, and with no project open. The cache of a name the project file
// had earlier ("<earlier name>_hydraulics.wHy" beside it), which no other
// project file claims (OwnFiles.h), is the project's own.
engine::CacheOrigin hydraulicsCacheOrigin();

// "Save modifications before run": one conversion transaction that writes the
// converted network file (the PipeLayout records of the project's pipes) and
// the flow-state file (the one writer of the ".flw" file), clears the
// hydraulics stamp so that the next run computes the hydraulics afresh, and
// writes the project file last. An edited network is first re-derived
// (rederiveEditedNetwork) and saved with its node table, calculation order
// and check codes; afterwards it counts as unedited. Throws base::FileError,
// with every file as it was, when the re-derivation refuses (its message) or
// a file cannot be written. `beforeRename` is for tests.
void saveModificationsBeforeRun(const std::function<void(const std::string&)>& beforeRename = {});

} // namespace corvane::project
