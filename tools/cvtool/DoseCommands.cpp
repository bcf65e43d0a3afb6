// The dose dialog and the dosing calibration dialog without their windows:
// "dose" sets a constant dose at a pipe's inlet as the dialog's Dose button
// does and rewrites the dosing file; "dosecal ... transfer" makes the rows'
// calibrated doses the project's dosing plan; "dosecal ... export FILE"
// writes the rows' text export. Questions are answered with the preselected
// button (Cancel) unless --yes is given.
#include <filesystem>
#include <iostream>
#include <string>

#include "automation/DoseCalibration.h"
#include "automation/DosingSetup.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "project/DoseCalRows.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "project/conversions/DosingOverview.h"

namespace cvtool {
namespace {

using namespace corvane;

// The terminal host that answers Yes to a Yes / Cancel warning when asked to.
class AnsweringHost : public TerminalEngineHost {
public:
    bool yes = false;
    base::MsgButton message(base::MsgKind kind, const std::string& text, unsigned buttons,
                            base::MsgButton defaultButton) override {
        // Only a question that offers Yes is answered Yes, and the answer is echoed to standard
        // error so a scripted run shows which warning it accepted. A message without a Yes button,
        // or any message when --yes was not given, goes to the base terminal host.
        if (yes && (buttons & base::kMbYes)) {
            std::cerr << "message: " << text << " [Yes]\n";
            return base::kMbYes;
        }
        return TerminalEngineHost::message(kind, text, buttons, defaultButton);
    }
};

// Opens the project and loads its network, flows and dosing plan.
bool openWithDosing(const std::string& projectFile, AnsweringHost& host) {
    TerminalBuilderUi ui;
    // The path is made absolute and normalized before opening, so "work/../p.cvp" given from
    // /home/u becomes "/home/u/p.cvp".
    const std::string path = std::filesystem::absolute(projectFile).lexically_normal().string();
    if (project::openProjectFile(path, ui) != project::CommandResult::Done) return false;
    // This is cleared before the loads because each step below tests it. A stale abort would
    // otherwise skip every load.
    model::RunAborted = false;
    // The network is loaded only when it is not loaded already, and a failed network load ends
    // here. The flow and dosing loads are skipped only once a load has set RunAborted.
    if (!model::NetworkLoaded && !project::Loadconvertednetwork(host, host)) return false;
    if (!model::RunAborted && !model::FlowLoaded) project::Loadconvertedflow(host, host);
    if (!model::RunAborted) project::LoadConvertedDosing(host);
    // Success needs a loaded network and no abort from any of the loads, including the dosing load
    // whose own result is not looked at.
    return !model::RunAborted && model::NetworkLoaded;
}

void printDosingLists() {
    const char sep = base::decimalSeparator();
    // Each line is tagged "list" or "overview" and a tab, so a reader can separate the dialog's
    // list from the overview.
    for (const automation::DoseListLine& line : automation::pipeDosingLines(sep)) std::cout << "list\t" << line.text << '\n';
    for (const project::DosingOverviewLine& line : project::dosingOverviewLines(sep))
        std::cout << "overview\t" << line.text << '\n';
}

constexpr const char* kDoseUsage = "dose PROJECT.cvp PIPE CHEMICAL AMOUNT [--per-m3] [--yes]";

int runDose(const Args& argsIn) {
    Args args = argsIn;
    // The flags are taken out before the count is checked, so they may stand anywhere. The four
    // words left must be PROJECT PIPE CHEMICAL AMOUNT, in that order.
    const bool perM3 = takeFlag(args, "--per-m3");
    AnsweringHost host;
    host.yes = takeFlag(args, "--yes");
    if (args.size() != 4) throw UsageError(std::string("usage: cvtool ") + kDoseUsage);
    // A negative value means the word was not recognised. This is checked before the project is
    // opened, so a bad chemical costs no loading.
    const int chemical = automation::doseChemicalFromWord(args[2]);
    if (chemical < 0)
        throw UsageError("CHEMICAL is 0..9 or one of Fe2, Fe3, NO3, O2, H2O2, OCl, MgOH2, Base, TracerW, TracerG");
    if (!openWithDosing(args[0], host)) return 1;
    std::int32_t pipe = -1;
    // The loop is bounded by the smaller of the project's pipe count and the layout's size, so a
    // disagreement between them cannot index past either. The first pipe whose UTF-8 name matches
    // wins.
    for (std::size_t p = 0; p < std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size()); ++p)
        if (model::PipeLayout[p].PipeName.utf8() == args[1]) {
            pipe = static_cast<std::int32_t>(p);
            break;
        }
    if (pipe < 0) {
        std::cerr << "The pipe " << args[1] << " is not in the network\n";
        return 1;
    }
    // DoseSelectedPipe works on the map's selection, so the pipe is selected by its PipeID as a
    // click on the map would select it.
    map::SelectedPipe = model::PipeLayout[static_cast<std::size_t>(pipe)].PipeID;
    automation::DoseRequest request;
    request.chemical = chemical;
    request.perM3 = perM3;
    // The amount stays text and is read with the separator set on the next line, as the dialog's
    // edit field is read.
    request.amountText = args[3];
    request.sep = base::decimalSeparator();
    const automation::DoseOutcome outcome = automation::DoseSelectedPipe(request, host);
    // The lists are printed whatever the outcome, so after a cancel they show the plan as it
    // stands.
    printDosingLists();
    switch (outcome) {
    case automation::DoseOutcome::Written: return 0;
    case automation::DoseOutcome::Cancelled: std::cout << "cancelled\n"; return 1;
    // Any outcome other than Written or Cancelled exits with 1 and prints no line.
    default: return 1;
    }
}

constexpr const char* kDoseCalUsage = "dosecal PROJECT.cvp transfer | dosecal PROJECT.cvp export FILE";

int runDoseCal(const Args& argsIn) {
    Args args = argsIn;
    AnsweringHost host;
    if (args.size() < 2) throw UsageError(std::string("usage: cvtool ") + kDoseCalUsage);
    // Each mode needs its exact word count: "transfer" takes nothing more, and "export" takes
    // exactly FILE. For example, "p.cvp transfer x" is a usage error.
    const bool transfer = args[1] == "transfer" && args.size() == 2;
    const bool exporting = args[1] == "export" && args.size() == 3;
    if (!transfer && !exporting) throw UsageError(std::string("usage: cvtool ") + kDoseCalUsage);
    if (!openWithDosing(args[0], host)) return 1;
    // Both modes work on the project's calibration rows, so a project without that file stops here
    // after loading.
    if (!automation::loadProjectDoseCalFile(host)) {
        std::cerr << "The project has no dosing calibration file\n";
        return 1;
    }
    const char sep = base::decimalSeparator();
    if (transfer) {
        if (!automation::TransferDoseCalRows(host)) return 1;
        printDosingLists();
        // The transfer can return true after an error was shown through the host; that still exits
        // with 1.
        return host.errorShown ? 1 : 0;
    }
    if (refusedOwnOutput(args[2])) return 1;
    // As "Export data": the rows as the dialog shows them are saved first.
    automation::DoseCalForm form;
    automation::showDoseCalRows(form, sep);
    // The shown rows are written back to the project's calibration file before the export. If that
    // save fails, FILE is not written.
    if (!automation::SaveDoseCalibrateData(form, automation::projectDoseCalFile(), host, sep)) return 1;
    try {
        // The export text is built from the form's scale text and the separator. Any exception
        // from the atomic write is printed and gives exit 1.
        base::writeFileAtomic(args[2], automation::doseCalExportText(form.scaleText, sep), base::LinkAtName::Follow);
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

const CommandRegistration kDose(
    {"dose", kDoseUsage,
     "the dose dialog's Dose: AMOUNT of CHEMICAL (0..9 or Fe2, Fe3, NO3, O2, H2O2, OCl, MgOH2, Base, TracerW, "
     "TracerG) at the inlet of PIPE, per second or --per-m3 of water; rewrites the dosing file and prints the "
     "dialog's list and the overview; warnings are answered Cancel unless --yes",
     runDose});
const CommandRegistration kDoseCal(
    {"dosecal", kDoseCalUsage,
     "the dosing calibration dialog's \"Transfer data\" (the rows' doses into the dosing plan and the dosing file) "
     "or \"Export data\" (the rows saved, then the text export written to FILE)",
     runDoseCal});

} // namespace
} // namespace cvtool
