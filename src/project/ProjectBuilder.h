#pragma once
// The project builder's commands apart from the conversions: create a project,
// open one, delete its converted files, force the hydraulics to be recomputed,
// choose the log file a log button shows, and the close handling that stores
// the hydraulics-cache names and the converted flow file's age.
//
// A project is a project file (".cvp", one ProjectSetupRecord) and a parameter
// file (".par", one ParSetRecord). Creating or opening one changes the program
// only when it succeeds: a refused name, a file that cannot be read or written
// leaves the open project, "General.dat" and the load flags as they were.
#include <optional>
#include <string>
#include <string_view>

#include "base/MessageSink.h"
#include "model/ProjectSetupRecord.h"
#include "project/BuilderUi.h"

namespace corvane::project {

inline constexpr std::string_view kProjectExtension = ".cvp";

// The builder's messages and questions.
inline constexpr std::string_view kExtensionMessage = "The file must have the extention .cvp";
inline constexpr std::string_view kOverwriteQuestion = "A file with this name already exists, overwrite it?";
inline constexpr std::string_view kSetupFormatMessage =
    "The format of the setup file has changed because you got a new version of the Corvane model. The project "
    "must be re-createed from scratch.";
inline constexpr std::string_view kNoSuchProjectMessage = "A file with this name does not exist?";
inline constexpr std::string_view kFlowVariationChangedMessage =
    "The state of the flowvariation checkbox has changed - but the flowfile has not been loaded again. The changes "
    "has therefore no effect.";

// How a builder command ended.
enum class CommandResult {
    Cancelled, // a dialog was cancelled or a question answered No: nothing changed
    Refused,   // the input was refused with a message: nothing changed
    Failed,    // a file could not be read or written (reported): nothing changed in memory
    Done,
};

// The refusal of a new project `projectFile` whose parameter file
// `parameterFile` another project file `claimant` in its folder names (a
// project renamed since it was created with that name).
std::string newProjectParameterFileMessage(const std::string& projectFile, const std::string& parameterFile,
                                           const std::string& claimant);

// The refusal of Create over the project file `projectFile` whose record
// names the converted files of the project file `claimant` of the same name
// (sameNameClaimant, OwnFiles.h): a copy that shares its original's texts.
std::string createOverACopyMessage(const std::string& projectFile, const std::string& claimant);

// A chosen project name with ".cvp" appended when it has no extension; nothing
// when its extension is another than ".cvp" (compared exactly, case included).
std::optional<std::string> projectFileNameFor(const std::string& chosen);

// Sets the current project path (the first string of CurrentProjectRecord) and
// rewrites "General.dat" when start-up has bound it. Throws base::FileError
// when the path cannot be kept unchanged in the record; a failed rewrite of
// "General.dat" is reported through `sink`.
void rememberProject(const std::string& projectFile, base::MessageSink& sink);

// ResetAndDelete: deletes the converted files that the project record names
// (not the project file, the parameter file, "_AutoCalibration.aca" and
// "_AutoDoseCal.adc"), empties the network arrays and gives the four log
// buttons the window-text colour.
void ResetAndDelete(BuilderUi& ui);

// The question asked before `action` ("exit", "open another project", ...)
// drops edits of the network that no export has written.
std::string unexportedEditsQuestion(const std::string& action);
// True when no edit would be lost (model::editsNotExported()) or the user
// answers Yes to unexportedEditsQuestion(action); No is preselected.
bool mayDropUnexportedEdits(base::MessageSink& sink, const std::string& action);
// The same question before `action` converts the network again from its text
// file ("convert the network file", "reload all data files"): that loses
// every edit no export has written, those held in memory and those "Save
// modifications before run" wrote into the converted files alike.
bool mayReconvertNetwork(base::MessageSink& sink, const std::string& action);

// Create a new project ("Create a new project"): asks before unexported
// edits of the network are dropped, then the save dialog, then
// createProjectFile.
CommandResult ProjectCreate(BuilderUi& ui);
// The part after the dialog: checks the name (the name of one of the
// program's own files beside a project is refused, isProgramsOwnFileName),
// refuses a new name whose parameter file another project file beside it
// names (newProjectParameterFileMessage; an unclaimed file of that name is
// replaced), asks before an existing file is replaced, refuses to replace a
// copy that shares the text files of a project file of its name
// (createOverACopyMessage), deletes the converted files the replaced record
// names (none another project file claims), writes the reset
// project record and the factory parameter set, makes it the current project
// and clears NetworkLoaded and FlowLoaded.
CommandResult createProjectFile(const std::string& chosen, BuilderUi& ui);

// Open an existing project ("Load an existing project"): asks before
// unexported edits of the network are dropped, then the open dialog, then
// openProjectFile.
CommandResult ProjectLoad(BuilderUi& ui);
// The part after the dialog: reads the project record (a longer file is read
// from its first record), then the parameter file by the rule of start-up
// (acceptParameterFile of the start-up), makes it the current project and clears
// NetworkLoaded and FlowLoaded.
CommandResult openProjectFile(const std::string& chosen, BuilderUi& ui);


// Reads the open project again from disk, as opening it does (no question
// is asked; what memory held of it is dropped). Used when the project was
// changed by another program (ProjectDiskWatch.h). A project that cannot be
// read is reported and stays refused to every writer.
CommandResult reopenProject(base::MessageSink& sink);

// Tells the user `message` (the project was changed on disk) and reads the
// project again: at once through the window's reloader or reopenProject, or,
// while a command of this process holds the project, when it has ended.
void readChangedProjectAgain(const std::string& message, base::MessageSink& sink);

// Force hydraulic recalculation: FlowFileAge and HydraulicsStamp := 0 in memory.
void ForceRecalc();

// The log file a log button shows, when it exists.
std::optional<std::string> logFileToShow(BuilderButton logButton);

// The close handling of the builder (runs however the window is closed), only
// when a project is set: warns when the flow-variation box differs from the
// project, stores the converted flow file's age and the two hydraulics-cache
// names, and rewrites the project file (a failure is reported). A project
// changed on disk by another program since it was read is not written: the
// user is told and it is read again (readChangedProjectAgain). Returns the
// main window's hydraulics caption ("Hydraulic file: " and the cache name), or
// nothing when no project is set.
std::optional<std::string> closeBuilder(bool flowVariationChecked, base::MessageSink& sink);

// "Project: " and the current project file's name without folder and extension.
std::string projectCaption();
// "Hydraulic file: " and the project record's water hydraulics cache name
// without folder and extension (nothing after the colon while none is named).
std::string hydraulicsCaption();

} // namespace corvane::project
