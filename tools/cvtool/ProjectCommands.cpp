// Projects without the builder window: "new" creates a project as "Create a
// new project" does, "convert ..." converts an input file into it as the
// builder's conversion buttons do, "reload" reruns every conversion as
// "Reload all data files" does. Every message box goes to stderr with the
// answer of a user who accepts the defaults; progress texts are not shown.
// Also the dump kinds of the record files the conversions write.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/RecordDump.h"
#include "cvtool/TerminalUi.h"
#include "model/Globals.h"
#include "model/RecordFields.h"
#include "project/DoseCalRows.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/ReloadAllDataFiles.h"
#include "project/conversions/SedimentConversion.h"

namespace cvtool {
namespace {

using namespace corvane;

// Turns a path into an absolute, lexically normalised one without resolving links. For example,
// "x/../p.cvp" run in /w gives "/w/p.cvp".
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// Exit code 0 only when createProjectFile reports Done; any other result, such as a declined box,
// gives 1.
int runNew(const Args& args) {
    expectCount(args, 1, "new PROJECT.cvp");
    TerminalBuilderUi ui;
    return project::createProjectFile(absolute(args[0]), ui) == project::CommandResult::Done ? 0 : 1;
}

constexpr const char* kConvertUsage =
    "convert network PROJECT.cvp LINKFILE | convert flow PROJECT.cvp FLOWFILE [--variation] | "
    "convert matter PROJECT.cvp MATTERFILE | convert dosing PROJECT.cvp DOSINGFILE | "
    "convert restrictions PROJECT.cvp RESTRICTIONFILE | convert nodes PROJECT.cvp NODEFILE | "
    "convert sediment PROJECT.cvp SEDIMENTFILE | convert airflow PROJECT.cvp AIRFLOWFILE | "
    "convert callouts xy|node|gaseq PROJECT.cvp CALLOUTFILE";

// The callout kinds by their word on the command line.
std::optional<project::CalloutKind> calloutKindOf(const std::string& word) {
    // Maps a command-line word to a callout kind; any other word gives nullopt, which runConvert
    // reports as a usage error.
    if (word == "xy") return project::CalloutKind::XY;
    if (word == "node") return project::CalloutKind::Node;
    if (word == "gaseq") return project::CalloutKind::GasEq;
    return std::nullopt;
}

// The lines of the problem logs (".pn2", ".pf2") as a conversion leaves them
// in memory, so that cvtool says on stderr what the builder's red problem-log
// buttons would show.
struct ProblemLogs {
    // Snapshot of the three problem logs, one vector of lines each.
    std::vector<std::string> network, circular, flow;
};
// Copies at most count lines from the front. For example, with 5 lines, a count of 3 gives 3 lines
// and a count of 9 gives all 5.
std::vector<std::string> firstLines(const std::vector<std::string>& lines, std::uint32_t count) {
    return {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(count, lines.size()))};
}
// The count globals say how many lines of each log are live, so stale lines past the count are
// left out of the snapshot.
ProblemLogs problemLogs() {
    return {firstLines(model::NetworkProblemLog, model::NetworkProblemCount),
            firstLines(model::CircularFlowMessages, model::CircularFlowCount),
            firstLines(model::FlowProblemLog, model::FlowProblemCount)};
}
// Prints the lines a conversion added: those after the lines it kept, or all
// when it started the log afresh.
void printProblemsAdded(const ProblemLogs& before, const ProblemLogs& after) {
    // The old log counts as kept when it is a prefix of the new one; then only the tail is
    // printed. For example, [a,b] then [a,b,c] prints c, while [a,b] then [x] prints x, because
    // the log was restarted.
    auto print = [](const std::vector<std::string>& was, const std::vector<std::string>& now) {
        const bool kept = now.size() >= was.size() && std::equal(was.begin(), was.end(), now.begin());
        for (std::size_t k = kept ? was.size() : 0; k < now.size(); ++k) std::cerr << "problem: " << now[k] << '\n';
    };
    print(before.network, after.network);
    print(before.circular, after.circular);
    print(before.flow, after.flow);
}

// Order of work: check the kind, take the callout word, count the arguments, open the project,
// hand the input file to the ui, snapshot the logs, run the one matching conversion, then print
// the new problem lines. Exit 0 only on Converted.
int runConvert(const Args& argsIn) {
    Args args = argsIn;
    if (args.empty()) throw UsageError(std::string("usage: cvtool ") + kConvertUsage);
    const std::string kind = args[0];
    // --variation is taken only for "flow". With any other kind it stays in args and makes
    // expectCount fail.
    const bool variation = kind == "flow" && takeFlag(args, "--variation");
    // The kind is checked before the count, so an unknown word is reported by name rather than as
    // a usage error.
    if (kind != "network" && kind != "flow" && kind != "matter" && kind != "dosing" && kind != "restrictions" &&
        kind != "nodes" && kind != "sediment" && kind != "airflow" && kind != "callouts")
        throw UsageError("unknown conversion '" + kind +
                         "' (known: network, flow, matter, dosing, restrictions, nodes, sediment, airflow, callouts)");
    std::optional<project::CalloutKind> callouts;
    if (kind == "callouts") {
        // The callout word must come right after "callouts". It is erased so the rest reads kind,
        // project, file, like every other kind.
        callouts = args.size() > 1 ? calloutKindOf(args[1]) : std::nullopt;
        if (!callouts)
            throw UsageError("convert callouts needs the kind xy, node or gaseq, as in: convert callouts xy|node|gaseq "
                             "PROJECT.cvp CALLOUTFILE");
        args.erase(args.begin() + 1);
    }
    expectCount(args, 3, kConvertUsage);
    TerminalBuilderUi ui;
    // A project that does not open gives 1 before any conversion runs.
    if (project::openProjectFile(absolute(args[1]), ui) != project::CommandResult::Done) return 1;
    // The conversions are given only the ui and flags, so the input file reaches them as the ui's
    // chosen file.
    ui.chosenFile = absolute(args[2]);
    // The builder's box shows the project's flag when a project is opened.
    const bool box = model::ProjectSetupRecord.FlowVariation;
    // Taken before the conversion so that only the lines it adds are printed afterwards.
    const ProblemLogs logsBefore = problemLogs();
    project::ConversionResult result = project::ConversionResult::NotStarted;
    // The kind was checked above, so exactly one of these branches runs and result leaves
    // NotStarted.
    if (kind == "network") result = project::ConvertLinkFile(ui, false);
    // "Run flow variations" is ticked by --variation, as the builder's box.
    if (kind == "flow") result = project::ConvertFlowFile(ui, false, variation);
    if (kind == "matter") result = project::ConvertMatterFile(ui, false, box);
    if (kind == "dosing") result = project::ConvertDosingFile(ui, false, box);
    if (kind == "restrictions") result = project::ConvertRestrictionFile(ui, false, box);
    if (kind == "nodes") result = project::ConvertNodeFile(ui, false);
    if (kind == "sediment") result = project::ConvertSedimentFile(ui, false);
    if (kind == "airflow") result = project::ConvertGasFlowFile(ui, false, box);
    if (callouts) result = project::ConvertCalloutFile(ui, *callouts, false);
    printProblemsAdded(logsBefore, problemLogs());
    return result == project::ConversionResult::Converted ? 0 : 1;
}

// "Reload all data files": the conversions that converted go to stdout, one a
// line, in their order; exit code 1 when one failed (the project is then as
// it was before).
int runReload(const Args& args) {
    // Exit 1 also when the project fails to open; then nothing is printed on stdout.
    expectCount(args, 1, "reload PROJECT.cvp");
    TerminalBuilderUi ui;
    if (project::openProjectFile(absolute(args[0]), ui) != project::CommandResult::Done) return 1;
    const project::ReloadOutcome outcome =
        project::ReloadAllDataFiles(ui, model::ProjectSetupRecord.FlowVariation);
    // Lists the steps that converted, in order, followed by the failed step when there is one.
    for (const project::ReloadStep step : outcome.converted)
        std::cout << "converted\t" << project::reloadStepName(step) << '\n';
    if (outcome.failed) std::cout << "failed\t" << project::reloadStepName(*outcome.failed) << '\n';
    return outcome.result == project::ConversionResult::Converted ? 0 : 1;
}

constexpr const char* kClearUsage = "clear dosing PROJECT.cvp | clear divisions PROJECT.cvp";

// Like convert, the kind word is checked before the argument count, so "clear x" names the unknown
// word.
int runClear(const Args& args) {
    if (args.empty()) throw UsageError(std::string("usage: cvtool ") + kClearUsage);
    const std::string kind = args[0];
    if (kind != "dosing" && kind != "divisions")
        throw UsageError("unknown clear command '" + kind + "' (known: dosing, divisions)");
    expectCount(args, 2, kClearUsage);
    TerminalBuilderUi ui;
    if (project::openProjectFile(absolute(args[1]), ui) != project::CommandResult::Done) return 1;
    // Both clears report through ConversionResult, and only Converted gives exit 0.
    const project::ConversionResult result =
        kind == "dosing" ? project::ClearAllDosing(ui) : project::ClearDivisions(ui);
    return result == project::ConversionResult::Converted ? 0 : 1;
}

// ".prb": 15 check codes per pipe.
int dumpPrb(const Args& args) {
    // Prints a header of index then code0 up to code(kCheckCodeCount-1), then one row per record.
    // Each row is iterated as a sequence of uint32 codes.
    expectCount(args, 1, "dump prb FILE");
    const auto rows = base::readRecordFile<model::PipeCheckCodesRow>(args[0]);
    std::cout << "index";
    for (std::size_t k = 0; k < model::kCheckCodeCount; ++k) std::cout << "\tcode" << k;
    std::cout << '\n';
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::cout << i;
        for (const std::uint32_t code : rows[i]) std::cout << '\t' << code;
        std::cout << '\n';
    }
    return 0;
}

int dumpNsh(const Args& args) {
    expectCount(args, 1, "dump nsh FILE");
    // The generic dump of a record file, printed field by field by dumpRecordFile.
    return dumpRecordFile<model::PipeShapeType>(args[0]);
}

int dumpPma(const Args& args) {
    expectCount(args, 1, "dump pma FILE");
    return dumpRecordFile<model::PipeMaterialTypes>(args[0]);
}

// The file is read once through readDoseCalFile only for its check; its result is discarded, and
// the generic dump runs only when the check does not throw.
int dumpAdc(const Args& args) {
    expectCount(args, 1, "dump adc FILE");
    project::readDoseCalFile(args[0]); // exactly 15 valid rows, or the file's error
    return dumpRecordFile<project::DoseCalRow>(args[0]);
}

// ".flw": the sparse start states; the columns "i" and "j" name each entry's pipe and step.
int dumpFlw(const Args& args) {
    expectCount(args, 1, "dump flw FILE");
    return dumpRecordFile<model::VarParCstartType>(args[0]);
}

// ".ssh": the sediment cross-sections, one per pipe with a bed (Po_n names the pipe).
int dumpSsh(const Args& args) {
    expectCount(args, 1, "dump ssh FILE");
    return dumpRecordFile<model::PipeSedShapeType>(args[0]);
}

int dumpPvf(const Args& args) {
    expectCount(args, 1, "dump pvf FILE");
    return dumpRecordFile<model::PipeVarType>(args[0]);
}

int dumpPls(const Args& args) {
    expectCount(args, 1, "dump pls FILE");
    return dumpRecordFile<model::PlotPointsSto>(args[0]);
}

int dumpPlv(const Args& args) {
    expectCount(args, 1, "dump plv FILE");
    return dumpRecordFile<model::PlotPointsFvar>(args[0]);
}

// Namespace-scope objects that register each command or dump kind when the program starts.
const CommandRegistration kNew({"new", "new PROJECT.cvp",
                                "creates a project file and its parameter file as \"Create a new project\" does",
                                runNew});
const CommandRegistration kConvert(
    {"convert", kConvertUsage,
     "converts a link, flow, matter, dosing, restriction, node, sediment, air-flow or callout file into the project "
     "as the builder's \"Convert network file\", \"Convert flow file\" (--variation: \"Run flow variations\" "
     "ticked), \"Convert matter file\", \"Convert chemicial dosing\", \"Convert flow restrictions\", \"Convert "
     "node data\", \"Convert sediment data\", \"Convert air flow file\" and the callout buttons do; the callout "
     "kinds are xy (\"Convert (x,y) callouts\": x, y, label, red, green, blue), node (\"Convert node callouts\": "
     "node, text, red, green, blue) and gaseq (\"Convert gas eq. callouts\": node, gases, red, green, blue); "
     "messages on stderr, answered with the defaults; every line the conversion adds to a problem log "
     "(what the builder's problem-log buttons show) on stderr as \"problem: LINE\"",
     runConvert});
const CommandRegistration kReload({"reload", "reload PROJECT.cvp",
                                   "reruns every conversion of the project from the text files it names, as "
                                   "\"Reload all data files\" does; prints \"converted<TAB>kind\" for each "
                                   "conversion that converted (and \"failed<TAB>kind\"); a failure leaves the "
                                   "project as it was",
                                   runReload});
const CommandRegistration kClear({"clear", kClearUsage,
                                  "\"Clear all dosing\" or \"Clear divisions\" of the builder on the project",
                                  runClear});
// Dump kinds are registered under their file extension, the word that follows "dump".
const DumpRegistration kPrb({"prb", "dump prb FILE", "the 15 check codes of every pipe of a \".prb\" file", dumpPrb});
const DumpRegistration kNsh({"nsh", "dump nsh FILE", "custom cross-sections of a \".nsh\" file (PipeShapeType)",
                             dumpNsh});
const DumpRegistration kPma({"pma", "dump pma FILE", "materials of a \".pma\" file (PipeMaterialTypes)", dumpPma});
const DumpRegistration kAdc({"adc", "dump adc FILE",
                             "the 15 dose-calibration rows of an \".adc\" file (DoseCalRow)", dumpAdc});
const DumpRegistration kFlw({"flw", "dump flw FILE",
                             "start states of a \".flw\" file (VarParCstartType), each naming its pipe i and step j",
                             dumpFlw});
const DumpRegistration kSsh({"ssh", "dump ssh FILE",
                             "sediment cross-sections of an \".ssh\" file (PipeSedShapeType), one per pipe with a bed",
                             dumpSsh});
const DumpRegistration kPvf({"pvf", "dump pvf FILE", "pipe inflow data of a \".pvf\" file (PipeVarType), one per pipe",
                             dumpPvf});
const DumpRegistration kPls({"pls", "dump pls FILE", "stochastic output points of a \".pls\" file (PlotPointsSto)",
                             dumpPls});
const DumpRegistration kPlv({"plv", "dump plv FILE",
                             "flow-variation output points of a \".plv\" file (PlotPointsFvar)", dumpPlv});

} // namespace
} // namespace cvtool
