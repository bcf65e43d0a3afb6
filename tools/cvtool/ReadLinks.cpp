// "read-links": reads a link file, checks and repairs the network, and prints
// the pipes (one TSV row each) and then the conversion message lists. Messages
// that the program shows in a message box go to stderr with the answer of a
// user who accepts the defaults.
#include <iostream>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/LinkReader.h"
#include "project/NetworkCheck.h"

namespace cvtool {
namespace {

namespace model = corvane::model;
namespace project = corvane::project;
namespace base = corvane::base;

// Gives the name of the button a recorded message was answered with; any other value prints as
// "-".
const char* answerName(base::MsgButton b) {
    switch (b) {
    case base::kMbOk: return "OK";
    case base::kMbCancel: return "Cancel";
    case base::kMbYes: return "Yes";
    case base::kMbNo: return "No";
    case base::kMbIgnore: return "Ignore";
    case base::kMbAbort: return "Abort";
    case base::kMbRetry: return "Retry";
    default: return "-";
    }
}

// Installed as the sink's echo, so each message reaches stderr as it arrives, with the default
// answer in brackets.
void echoMessage(const base::RecordingMessageSink::Entry& e) {
    std::cerr << "message: " << e.text << " [" << answerName(e.answer) << "]\n";
}

// CheckNetwork signals through a Beeper; here each beep becomes a "beep" line on stderr.
struct StderrBeeper : project::Beeper {
    void beep() override { std::cerr << "beep\n"; }
};

// Always uses '.' as the decimal separator, so the numbers read the same whatever the locale.
std::string num(double v) { return base::formatGeneral(v, '.'); }

// Joins the names of the set Mod flags with commas, in the fixed order of the table. For example,
// ModDi and ModSlope set give "ModDi,ModSlope"; no flag set gives an empty field.
std::string modFlags(const model::PipeLayoutType& p) {
    const std::pair<const char*, bool> flags[] = {
        {"ModDi", p.ModDi},         {"ModWidth", p.ModWidth},         {"ModHeight", p.ModHeight},
        {"ModLength", p.ModLength}, {"ModSlope", p.ModSlope},         {"ModShape", p.ModShape},
        {"ModMaterial", p.ModMaterial}, {"ModRoughness", p.ModRoughness}, {"ModEqAlk", p.ModEqAlk},
        {"ModUpZ", p.ModUpZ},       {"ModUpX", p.ModUpX},             {"ModUpY", p.ModUpY},
        {"ModDwZ", p.ModDwZ},       {"ModDwX", p.ModDwX},             {"ModDwY", p.ModDwY},
    };
    std::string out;
    for (const auto& [name, set] : flags) {
        if (!set) continue;
        if (!out.empty()) out += ',';
        out += name;
    }
    return out;
}

// The header shows the stored count even when fewer lines exist. The loop stops at whichever of
// the count or the vector size is smaller.
void printList(const char* name, const std::vector<std::string>& lines, std::uint32_t count) {
    std::cout << "# " << name << '\t' << count << '\n';
    for (std::uint32_t k = 0; k < count && k < lines.size(); ++k) std::cout << lines[k] << '\n';
}

// Order of work: load the parameters, reset the project record, name the link file, read it, check
// the network, then print the pipes and the two logs.
int runReadLinks(const Args& argsIn) {
    Args args = argsIn;
    std::string parFile;
    const bool havePar = takeOption(args, "--par", parFile);
    expectCount(args, 1, "read-links LINKFILE [--par PARFILE]");

    // Reset first so fields not set by the factory set, or the fields of a loaded file, start from
    // ParSetRecordT{}.
    model::ParSetRecord = model::ParSetRecordT{};
    if (havePar)
        model::ParSetRecord = base::readSingleRecord<model::ParSetRecordT>(parFile);
    else
        model::setFactoryParameterSet();
    // ReadLinkFile is given only the sink, so the link file is named through the freshly reset
    // project record.
    model::ResetProjectRecord(false);
    model::ProjectSetupRecord.NetworkFileName.assignUtf8(args[0]);

    base::RecordingMessageSink sink;
    sink.setEcho(echoMessage);
    project::ReadLinkFile(sink);
    // When the read fails, the network check and the pipe table are skipped and the exit code is
    // 1.
    if (project::LinkFileFailed) {
        std::cerr << "the link file lacks a mandatory column; no pipe was read\n";
        return 1;
    }
    StderrBeeper beeper;
    // Runs before printing because the printed check codes and repaired values come from it.
    project::CheckNetwork(beeper);

    std::cout << "PipeName\tUpNodeName\tDwNodeName\tPipeType\tPipeShape\tDi\tWidth\tHeight\tUpX\tUpY\tUpZ\tDwX\tDwY\tDwZ"
                 "\tLength\tSlope\tk_wet\tPipeMaterial\tCorrodible\tIsEndPipe\tCheckCodes\tModFlags\n";
    const auto& pipes = model::PipeLayout;
    // The loop stops at the smaller of nPipes and the PipeLayout size.
    for (std::uint32_t i = 0; i < model::ProjectSetupRecord.nPipes && i < pipes.size(); ++i) {
        const auto& p = pipes[i];
        std::string codes;
        // Check codes are joined by single spaces inside one tab-separated column.
        for (std::size_t k = 0; k < model::kCheckCodeCount; ++k) {
            if (k) codes += ' ';
            codes += std::to_string(model::PipeCheckCodes[i][k]);
        }
        std::cout << p.PipeName.utf8() << '\t' << p.UpNodeName.utf8() << '\t' << p.DwNodeName.utf8() << '\t'
                  << p.PipeType.utf8() << '\t' << p.PipeShape.utf8() << '\t' << num(p.Di) << '\t' << num(p.Width)
                  << '\t' << num(p.Height) << '\t' << num(p.UpX) << '\t' << num(p.UpY) << '\t' << num(p.UpZ) << '\t'
                  << num(p.DwX) << '\t' << num(p.DwY) << '\t' << num(p.DwZ) << '\t' << num(p.Length) << '\t'
                  << num(p.Slope) << '\t' << num(p.k_wet) << '\t' << p.PipeMaterial.utf8() << '\t'
                  << (p.Corrodible ? 1 : 0) << '\t' << (p.IsEndPipe ? 1 : 0) << '\t' << codes << '\t' << modFlags(p)
                  << '\n';
    }
    // The problem log comes first, then the info log; each is headed by its count.
    printList("NetworkProblemLog", model::NetworkProblemLog, model::NetworkProblemCount);
    printList("NetworkInfoLog", model::NetworkInfoLog, model::NetworkInfoCount);
    return 0;
}

const CommandRegistration kReadLinks({"read-links", "read-links LINKFILE [--par PARFILE]",
                                      "reads and checks a link file; prints the pipes and the network messages",
                                      runReadLinks});

} // namespace
} // namespace cvtool
