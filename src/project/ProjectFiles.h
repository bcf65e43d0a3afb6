#pragma once
// The record files of a converted project: how each is named, where its name
// is kept in the project record, how the converted files are deleted, and the
// loaders through which every part of the program brings a converted project
// into the model arrays.
//
// Naming. Most record files are named after one of the user's text files (the
// base text file): its folder, the separator, the project file's name without
// folder and extension, "_", and the text file's name with the record file's
// extension. The project City.cvp with the network text file /in/links.txt
// gives the node file /in/City_links.nof. Fixed names follow the project name
// for the dose-calibration rows, the auto-calibration targets and the Brisko
// read-back; the hydraulics cache lies beside the project file.
//
// Loaders. Each reads the file named in ProjectSetupRecord whole, checks its
// size against the counts of the project record and validates every record
// before it changes anything in memory. A file that is missing, of another
// size or damaged leaves the arrays as they were, is reported through the
// MessageSink with the loader's message, and sets RunAborted, so that a run
// that called it stops instead of computing on half-read data. Each loader
// returns whether it succeeded. The network and flow loaders, which write the
// project record back, read nothing of a watched project that another program
// changed since it was read (ProjectDiskWatch.h): they say so and the project
// is to be read again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "base/Paths.h"
#include "model/PipeRecords.h"
#include "model/ProjectSetupRecord.h"
#include "model/TableRecords.h"
#include "project/BuilderUi.h"
#include "project/ProjectLock.h"

namespace corvane::project {

// ---- Names ------------------------------------------------------------------

using base::fileNameOfPath;
using base::folderOfPath;
using base::joinPath;
using base::kPathSeparator;

// The record file of `baseTextFile` for the project `projectFile` with the
// extension `ext` (".net", ".nof", ...), by the naming rule above.
std::string recordFileName(std::string_view baseTextFile, std::string_view projectFile, std::string_view ext);
// A fixed name in the folder of the network text file: the folder, the
// separator, the project's name and `suffix` ("_AutoCalibration.aca",
// "_AutoDoseCal.adc").
std::string networkFolderFileName(std::string_view networkTextFile, std::string_view projectFile,
                                  std::string_view suffix);
// The Brisko read-back: the project file's folder, the separator, the
// project's name, "_" and "GasFlow.pix".
std::string gasFlowFileName(std::string_view projectFile);
// A hydraulics-cache file: the project file's folder with its separator, the
// project's name and `suffix` ("_hydraulics.wHy" or "_hydraulics.gHy").
std::string hydraulicsCacheFileName(std::string_view projectFile, std::string_view suffix);
// The project name X of a hydraulics-cache file name `file` (without
// folder) of the form "<X>_hydraulics.wHy" or "<X>_hydraulics.gHy"; empty for
// any other name.
std::string cacheProjectName(std::string_view file);
// A callout record file: the network text file's folder, the separator, the
// project's name, `tag` ("_xyCallouts", "_NodeCallouts", "_GasEqCallouts") and
// the callout text file's name with the extension ".cal".
std::string calloutRecordFileName(std::string_view calloutTextFile, std::string_view networkTextFile,
                                  std::string_view projectFile, std::string_view tag);
// The folder of the QGIS layers: the network text file's folder and "QGIS
// data files".
std::string qgisLayerFolder(std::string_view networkTextFile);
// Whether `fileName` (without folder) is one the program gives a layer file
// it writes into that folder (QgisLayerNames.h): a fixed layer name, or a
// material's, an air-flow net's or a result layer's by its fixed prefix. No
// other file of the folder (a QGIS project of the user's, a layer of the
// user's named "QGIS_survey.txt") is the project's.
bool isQgisLayerFileName(std::string_view fileName);
// A flow log beside the converted flow file: the ".flw" file's folder, the
// separator and its name with the extension `ext` (".pf1", ".pf2").
std::string flowLogFileName(std::string_view flowRecordFile, std::string_view ext);

inline constexpr std::string_view kAutoCalibrationSuffix = "_AutoCalibration.aca";
inline constexpr std::string_view kAutoDoseCalSuffix = "_AutoDoseCal.adc";
inline constexpr std::string_view kGasFlowName = "GasFlow.pix";
inline constexpr std::string_view kWaterHydraulicsSuffix = "_hydraulics.wHy";
inline constexpr std::string_view kGasHydraulicsSuffix = "_hydraulics.gHy";

// Stores a name (UTF-8) in a path field of the project record; throws
// base::FileError naming the path when the field cannot hold it unchanged
// (more than 255 characters, or characters the code page lacks): a cut name
// would make the program read or write another file.
void storeName(base::ShortStr<255>& field, const std::string& utf8Path);

// The path of the open project file (UTF-8): the first string of
// CurrentProjectRecord.
std::string currentProjectFile();
// Reads the project file `path`: exactly one ProjectSetupRecord, its fields
// validated. A file of any other size is damaged, whatever its first bytes
// hold, and is refused like an unreadable one: throws base::FileError naming
// the file and the problem. Every reader of a project file goes through here,
// so that none accepts what another refuses (and none later rewrites a file
// it could not read whole). The gap bytes of the layout are read as zeros.
model::ProjectSetupRecordT readProjectFile(const std::string& path);
// The same for the bytes `bytes` read from the project file `path`.
model::ProjectSetupRecordT projectRecordFromBytes(const std::string& path, std::string_view bytes);
// Writes ProjectSetupRecord whole to the open project file; throws
// base::FileError when it cannot.
void writeProjectFile();

// Holds the lock of the open project while it lives (ProjectLock.h; nothing
// when no project is open). Every writer of a file of the open project that
// is not a conversion transaction holds one.
class OpenProjectLock {
public:
    OpenProjectLock();
    OpenProjectLock(const OpenProjectLock&) = delete;
    OpenProjectLock& operator=(const OpenProjectLock&) = delete;

private:
    std::optional<ProjectLockGuard> m_lock;
};

// Writes ParSetRecord whole to the parameter file named in the project record;
// throws base::FileError when no file is named or it cannot be written.
void writeParameterFile();
// Rewrites the converted network file (".net", named in the project record)
// whole with the first nPipes records of `pipes`, in index order. Throws
// base::FileError when no file is named, when `pipes` holds fewer than nPipes
// records, or when the file cannot be written; the old file is then intact.
// While pipe values are edited in memory the records are first derived as the
// network conversion derives them (rederiveEditedNetwork, which may refuse)
// and written with the order, check-code and node files, the hydraulics stamp
// of the project record zeroed.
void writePipeFile(const std::vector<model::PipeLayoutType>& pipes);

// ---- Converted files ----------------------------------------------------------

// The converted files a project record names, in the order of deletion: the
// record files, the three callout files, the four logs, the two output-point
// files, then the two hydraulics-cache files. Empty names are left out. The
// project file, the parameter file, "_AutoCalibration.aca" and
// "_AutoDoseCal.adc" are not among them.
std::vector<std::string> convertedFileNames(const model::ProjectSetupRecordT& record);

// A file field of the project record with the names the project's naming
// rule gives it, from the text-file names the record holds and the project
// file: the converted files (the dosing plan under either of its names), the
// hydraulics cache beside the project file, and the calibration files beside
// the network text file. No name when the field's base text file is not named.
struct NamingRuleField {
    const char* field; // its name in the record ("NetworkRecordFile")
    base::ShortStr<255> model::ProjectSetupRecordT::*member;
    std::vector<std::string> names;
};
std::vector<NamingRuleField> namingRuleFields(const model::ProjectSetupRecordT& record, const std::string& projectFile);

// The converted files of `record` that the project's naming rule gives for
// their fields, from the text-file names the record holds and `projectFile`
// (the same file by another path counts).
// Only these are ever deleted: a name that points anywhere else (a record
// edited by hand, or written for another project) is left alone.
std::vector<std::string> ownConvertedFileNames(const model::ProjectSetupRecordT& record,
                                               const std::string& projectFile);

// Every file of the project that a command may write, replace or delete: the
// converted files `record` names, every name the naming rule gives for its
// text files (whether the record names that file or not), the project file,
// the parameter file and the calibration files. Sorted, each once.
std::vector<std::string> projectFileNames(const model::ProjectSetupRecordT& record, const std::string& projectFile);

// The files of the project that a program holds in memory while it has the
// project open and may write back: the project file, the parameter file, the
// calibration files and the converted record files (not the logs, the output
// points or the hydraulics cache), by the names `record` gives and the names
// the naming rule gives. Sorted, each once.
std::vector<std::string> heldProjectFileNames(const model::ProjectSetupRecordT& record,
                                              const std::string& projectFile);

// Whether `path` is one of the own files of the project `projectFile` with
// the record `record`, which an export of the user's never replaces: the
// project file, the parameter file, every file projectFileNames gives, the
// project's own files (OwnFiles.h) and the input text files the record names. The parameter text file the record
// remembers counts unless `exceptParameterText` (the parameter export writes
// it again). Another name of the same file (a link) counts as the file.
bool isOwnProjectFile(const std::string& path, const model::ProjectSetupRecordT& record,
                      const std::string& projectFile, bool exceptParameterText);
// Whether the file `path`, which the record of the project file
// `projectFile` names, lies in the project's folder or below it as the file
// system reaches it (its symbolic links followed, base::liesInFolder). Only
// such a parameter file is ever made anew or repaired by the program on its
// own (the target and dose-calibration files are repaired when they are the
// project's own, calibrationFileRefusal): a folder received from elsewhere
// may name any file in its record. A file outside is read when it can be;
// when it cannot, nothing is written there (outsideFileLeftMessage). Without
// a project file (empty): true.
bool liesInProjectFolder(const std::string& path, const std::string& projectFile);
// The message for the file `path` outside the folder of `projectFile` that
// cannot be read as a `kind` ("parameter file") for the reason `why`: it
// names the file, says that it is left as it is, and what the program goes on
// with instead (`instead`: "the parameters are the factory values").
std::string outsideFileLeftMessage(const std::string& path, const std::string& why, const std::string& kind,
                                   const std::string& instead, const std::string& projectFile);
// The message for the file `path` that cannot be read as a `kind` for the
// reason `why` and may not be written (`refusal`, as calibrationFileRefusal
// gives it): it is left as it is, and the program goes on with `instead`.
std::string notOwnFileLeftMessage(const std::string& path, const std::string& why, const std::string& kind,
                                  const std::string& refusal, const std::string& instead);
// Why the file `path` may not be written as the open project's calibration
// target file or dose-calibration file (the reason, to follow the file's
// name); empty when it may. The rule applies
// to the name the project record gives (AutoCalFile, DoseCalFile) and to no
// other file (a dataset the user chose): it may be written when it is the
// project's own by the naming rule (beside its network text file, wherever
// that lies: networkFolderFileName; OwnFiles.h). A record from elsewhere
// that names any other file is not followed.
std::string calibrationFileRefusal(const std::string& path);

// Why the parameter file `path` that the open project's record names may not
// be written (the reason, to follow the file's name); empty when it may: no
// other project file claims it (parameterFileClaimant, OwnFiles.h: the
// project a copy was made from, a project of the name a renamed one had),
// and it lies in the project's folder or it is a parameter file that can be
// read and written (one received from elsewhere). A file outside the folder
// that is none is left as it is: it was not repaired on opening either, and
// the parameters stand in memory alone.
std::string parameterFileRefusal(const std::string& path);
// The same for the project file `projectFile` with the record `record`.
std::string parameterFileRefusal(const std::string& path, const std::string& projectFile,
                                 const model::ProjectSetupRecordT& record);
// The part of the rule above that does not ask other project files: the
// parameter file lies in the folder of `projectFile`, or can be read and
// written as one.
std::string outsideParameterFileRefusal(const std::string& path, const std::string& projectFile);

// "The file "PATH" is one of the project's own files and is not overwritten. Choose another name."
std::string ownProjectFileMessage(const std::string& path);
// Whether the file name `name` (without folder) is one the program gives its
// own files beside a project: a temporary (".cvtmp-"), a kept or backed-up
// copy (".cvold-", ".cvkeep-"), a journal (".cvjournal-", ".cvsnapshot-")
// or a lock (".cvlock-"), whether or not such a file or its project exists.
bool isProgramsOwnFileName(std::string_view name);
// The one file of a project's that a writer of a chosen name writes again
// although the project's record names it: the parameter export the
// parameter text file it exported before (ParTextFileName), "Write an air
// flow file" the project's air-flow text file (AirFlowFileName), which the
// project builder converts, and a command whose purpose is to write a
// parameter file (cvtool's new-par and params import) a project's parameter
// file (the one its record names or its naming rule gives). Any other own
// file stays refused for them.
enum class WrittenAgain { None, ParameterText, AirFlowText, ParameterFile };
// The refusal (ownProjectFileMessage) of `path` as the name of a file the
// user chose for the program to write: an export, a table, a saved data set
// or picture, a copy of the hydraulics. Refused is every file of the open
// project by isOwnProjectFile, with the record in memory and, when another
// program changed it since, the one on disk; the files the program keeps
// beside the real project file (its lock, its commit and snapshot journals
// and its log); and the project file and the input and parameter files
// either record names (these also with no project open), but for the file
// `again`. Refused too, with a project open or not, is every project's file
// in the chosen name's folder: a project file there (a "*.cvp" that is not
// one of the program's own "."-files, or any file read whole as a project
// file), the lock or a journal of a project file there (whether that file
// is there yet or not), a name of the program's own temporaries and kept
// copies (isProgramsOwnFileName), the log of one that is there, and a file that a
// project file there claims (OtherProjectFiles, OwnFiles.h: its record
// names it or its naming rule gives it), but for `again`. A symbolic link
// at `path` is judged by its own name and by the file it leads to (and that
// file's folder), also when that file does not exist yet. Nothing for any
// other name. Every window and command that writes under a chosen name
// asks this before anything is written.
std::optional<std::string> ownFileRefusal(const std::string& path, WrittenAgain again = WrittenAgain::None);
// ownFileRefusal told to `sink` as an error: true when `path` is refused.
bool refuseOwnFile(const std::string& path, base::MessageSink& sink, WrittenAgain again = WrittenAgain::None);
// ownFileRefusal thrown as a std::runtime_error, for the commands and
// computing functions that write under a chosen name.
void checkNotOwnFile(const std::string& path, WrittenAgain again = WrittenAgain::None);

// The files of a project are the ones beside its project file. A project
// folder copied (or moved) whole keeps, in its record, the absolute names of
// the folder it came from, so that its runs and conversions would read and
// write the other project's files. The folder the record was written in is
// the one of its parameter file ("<project name>.par"). Each name of `record`
// (the text files, the parameter files, the converted files, the logs, the
// output points and the calibration files) that lies in another folder than
// `projectFile` is replaced, on its own evidence, by its counterpart in this
// folder (at the same place below it as below the folder the record was
// written in, else beside the project file) when that counterpart exists and
// either the named file is missing or it lies in the folder the record was
// written in. A file of the same name that merely lies beside the project is
// no evidence. Every other name of a file the project writes that lies in the
// folder the record was written in is moved here too. A hydraulics cache in
// another folder named by the naming rule of the project's own cache for a
// name the project carries ("<X>_hydraulics.wHy", ".gHy", X its present
// name or a name its converted files, parameter file or "GasFlow.pix"
// carry: earlierProjectNames, OwnFiles.h) is the cache of the folder it was
// copied from and is replaced by the project's own cache name
// (hydraulicsCacheFileName) in any case; the cache of such an earlier name
// beside it is replaced so too when another project file claims it. A pair
// of any other name, in any folder (another project's cache among them), is
// a calculation the user loaded and stays: the runs use it as it is. Names
// in another folder that nothing explains (a text folder of the user's)
// stay. A copied folder whose record still names files a project file in
// the folder it was copied from claims (text files shared with the original,
// and the original's converted files beside them) keeps naming the
// parameter file there, which it reads and never writes: so the original is
// found by every later command, also once the record is written again.
// Returns one line per replaced name ("old -> new", UTF-8), empty when
// nothing was replaced.
// With `everyNameOfOrigin` every name that lies in the folder the record was
// written in is replaced by its counterpart here, whether that exists or not
// (the project's own set: no file of the folder it came from is its own).
// A renamed project's folder copied whole names the parameter file of the
// name it had then ("<earlier name>.par"): the folder that file lies in is
// the one the record was written in when a file of that name lies beside
// the project file and no other project file there claims it
// (OtherProjectFiles, OwnFiles.h; not asked when `lookForClaims` is false,
// as when another project file's own record is read).
std::vector<std::string> adoptFilesBesideProject(model::ProjectSetupRecordT& record, const std::string& projectFile,
                                                 bool everyNameOfOrigin = false, bool lookForClaims = true);

// The message that tells the user, once, which names were replaced: the
// files of the same names beside the project file, and apart from them
// another project's hydraulics cache replaced by this project's own; it says
// "another folder" only where a name replaced lies in one.
std::string adoptedFilesMessage(const std::string& projectFile, const std::vector<std::string>& lines);

// Deletes the converted files of `record` (ownConvertedFileNames); a missing
// file is passed over. Returns the files that could not be deleted.
std::vector<std::string> deleteConvertedFiles(const model::ProjectSetupRecordT& record,
                                              const std::string& projectFile);

// The warning that names files which could not be deleted.
std::string notDeletedMessage(const std::vector<std::string>& files);

// Empties DosingPoints, PipeLayout, PipeVar, PipeResults, PipeFlowPar,
// PipeLoadedPar, VarParCstart, VarParEnd and VarParCstartPlot.
void emptyNetworkArrays();
// Empties the arrays a run fills (hydraulics, profiles, step means, wall
// shear, node states, the backwater buffer, the warnings): results that
// belong to the project or network left behind.
void emptyResultArrays();

// ---- Loaders ------------------------------------------------------------------

// Set when reading the pipe file failed; the network loader clears it before
// it reads, and the flow conversion tests it.
extern bool& InputReadFailed; // member of ProjectState

// The refusal of a project record whose counts (nPipes, nSteps, nNodes) size
// the arrays of a loaded network and its flows beyond `memoryBytes` (0: this
// computer's memory), naming the counts and the file `projectFile`; empty
// when they fit. A damaged record with nSteps = 4294967295 is refused so
// before anything is sized, where it would end in a failed allocation.
std::string projectSizeRefusal(const model::ProjectSetupRecordT& record, const std::string& projectFile,
                               std::uint64_t memoryBytes = 0);

// Loadconvertednetwork: the pipes (".net"), the custom and sediment
// cross-sections (".nsh", ".ssh"), the calculation order (".ord", which also
// sets orderedPipeCount) and the check codes (".prb"). Initialises the network
// arrays (which empties the four conversion message lists), sets NetworkLoaded
// and rewrites the project file. On a failed read: the message "The network
// file was not read correctly. ...", InputReadFailed and RunAborted.
bool Loadconvertednetwork(base::MessageSink& sink, LoaderUi& ui);

// Loadconvertedflow: loads the network first when NetworkLoaded is clear
// (stopping when that fails), then the start states (".flw", sparse: each
// record names its pipe and step) and the pipe inflow data (".pvf"); rebuilds
// the flow-log names, sets FlowLoaded and rewrites the project file. A record
// whose step lies beyond nSteps raises nSteps and switches flow variation on.
// A record whose pipe index is not below nPipes is refused as a changed format.
// A project that names no converted flow files gets kNoConvertedFlowMessage.
bool Loadconvertedflow(base::MessageSink& sink, LoaderUi& ui);

// LoadConvertedDosing: the dosing plan (text) into DosingPoints, and
// DosingUpstream set for exactly the pipes of its points (the inlet's gas
// tracer dose looks at the flag alone); without a plan file every pipe's
// DosingUpstream flag is cleared and no point is left. A plan that is no
// plan of this network (a line that is no number, a block cut short, a pipe
// index beyond the pipes) is reported with its name and line and loads
// nothing: DosingPoints and the flags stay as they were and RunAborted is set.
bool LoadConvertedDosing(base::MessageSink& sink);

// LoadNodeFixedFile (".nof") and LoadNodeVariedFile (".nov").
bool LoadNodeFixedFile(base::MessageSink& sink, LoaderUi& ui);
bool LoadNodeVariedFile(base::MessageSink& sink, LoaderUi& ui);

// The optional files, read only when they exist: the Brisko read-back
// ("GasFlow.pix") into PipeLoadedPar, the materials (".pma"), the x,y callouts
// and the gas-equilibrium callouts.
bool LoadGasFlowFile(base::MessageSink& sink);
bool LoadPipeMaterialFile(base::MessageSink& sink);
bool LoadConvertedXYcallouts(base::MessageSink& sink);
bool LoadConvertedSpecialNodes(base::MessageSink& sink);

// The loaders' messages.
inline constexpr std::string_view kNetworkReadMessage =
    "The network file was not read correctly. Please re-create the project (Create new project), then load the "
    "flow file network file again";
inline constexpr std::string_view kProjectWriteMessage = "Error writing the flow-link-setup-file";
inline constexpr std::string_view kNoNetworkForFlowMessage = "You must load a network file before loading a flow file";
inline constexpr std::string_view kFlowReadMessage =
    "The format of the flow file has changed. You must re-build the project.";
// A project whose flow was never converted names no flow record files: there
// is nothing to read, and nothing whose format changed.
inline constexpr std::string_view kNoConvertedFlowMessage =
    "The project has no converted flow: convert a flow file into it first";
inline constexpr std::string_view kNodeFixedReadMessage =
    "The format of the Node File has changed. You must re-build the project.";
inline constexpr std::string_view kNodeVariedReadMessage =
    "The format of the Node file has changed. You must re-build the project.";

// ---- The dosing plan ------------------------------------------------------------

// The plan's names, in the folder of the network text file: the name the
// dosing conversion proposes (the project's name, "_" and the dosing text
// file's name with the extension ".dos") and the project's "DefaultDosing.dos"
// (the project's name, "_DefaultDosing.dos"), which the writer takes when no
// file of the proposed name exists.
std::string dosingPlanProposal(std::string_view dosingTextFile, std::string_view networkTextFile,
                               std::string_view projectFile);
std::string defaultDosingPlanName(std::string_view networkTextFile, std::string_view projectFile);

// The 23-character form of a real in the dosing plan: a blank or "-", one
// digit, ".", 14 digits, "E", the exponent's sign and four digits ("." always,
// whatever the system's decimal separator).
std::string dosingPlanNumber(double value);
// The text of a dosing plan for `points` with `steps` amounts per series (CR LF lines).
std::string dosingPlanText(const std::vector<model::DosingType>& points, std::size_t steps);
// Reads a dosing plan's text; throws base::FileError naming `path` and the line
// when a line is no number or a block is cut short, or when a point names a
// pipe that is not below `pipeCount`.
std::vector<model::DosingType> parseDosingPlan(std::string_view text, std::size_t steps, std::size_t pipeCount,
                                               const std::string& path);

} // namespace corvane::project
