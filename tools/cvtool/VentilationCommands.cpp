// "vent": the ventilation window's steps without the window (show, close, the
// Brisko file names, the file lists and the air-flow nets), and "dump bks",
// the run register. Tables on standard output, messages on standard error.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/OpenAndRun.h"
#include "cvtool/RecordDump.h"
#include "cvtool/TerminalEngineHost.h"
#include "cvtool/TerminalUi.h"
#include "engine/quality/RunContext.h"
#include "map/MarkerLayers.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/RecordFields.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "ventilation/AirFlowFile.h"
#include "ventilation/AirFlowNets.h"
#include "ventilation/BriskoLauncher.h"
#include "ventilation/BriskoReadBack.h"
#include "ventilation/BriskoExport.h"
#include "ventilation/NodeVents.h"
#include "ventilation/BriskoNames.h"
#include "ventilation/BriskoWindowSteps.h"
#include "ventilation/RunRegister.h"
#include "gis/GisSettings.h"

namespace cvtool {
namespace {

using namespace corvane;

// The single usage text for every vent subcommand: expectCount is given it, and runVent and
// takeWords put it in UsageError when the subcommand or its project is missing.
constexpr const char* kVentUsage =
    "vent show PROJECT.cvp [--home DIR] [run options] | vent close PROJECT.cvp [--use-bash 0|1] [run options] | "
    "vent names PROJECT.cvp NET STEP | "
    "vent list PROJECT.cvp input|output [--all] [--also-diurnal] [--only-diurnal] | "
    "vent nets PROJECT.cvp [--break NODE]... [--select N,...] [run options] | "
    "vent vents PROJECT.cvp [--inflow-mode 0|1] [--upgrav-mode 0|1] [--save FILE] [--load FILE] [run options] | "
    "vent drops PROJECT.cvp [run options] | "
    "vent export PROJECT.cvp --nets N,... [--steps FROM:TO] [--scale F] [--drops] [--break NODE]... [run options] | "
    "vent run PROJECT.cvp --nets N,... [--steps FROM:TO] [--scale F] [--drops] [--bash] [--log] [--files NAME,...] "
    "[--timeout S] | vent load PROJECT.cvp FILE... [--all-steps] [--scale F] | vent airflow PROJECT.cvp OUT";

// Opens the project without running the engine; the path is made absolute and normalised first,
// and only CommandResult::Done counts as success.
bool open(const std::string& project) {
    TerminalBuilderUi ui;
    const std::string path = std::filesystem::absolute(project).lexically_normal().string();
    return project::openProjectFile(path, ui) == project::CommandResult::Done;
}

int integer(const std::string& text) {
    long long v = 0;
    // Accepts only whole numbers from 0 to 1,000,000,000, so the cast to int is exact; "-1", "x"
    // or "2000000000" throw UsageError instead of returning a value.
    if (!base::parseInteger(text, v) || v < 0 || v > 1'000'000'000) throw UsageError("'" + text + "' is not a count");
    return static_cast<int>(v);
}

// Writes the four Brisko folders from the project setup record as tab-separated name and value
// lines.
void printFolders() {
    const auto& r = model::ProjectSetupRecord;
    std::cout << "root\t" << r.BKRootDir.utf8() << "\ninput\t" << r.BKInputDir.utf8() << "\noutput\t"
              << r.BKOutputDir.utf8() << "\nlocal\t" << r.BKLocalDir.utf8() << '\n';
}

int runShow(Args args) {
    std::string home;
    // Taken out before openAndRun, so the remaining arguments are only the project and run
    // options; without the option an empty home is passed on.
    takeOption(args, "--home", home);
    // The window opens only after a run: the model holds the network, its
    // hydraulics and the node table.
    engine::RunContext run;
    TerminalEngineHost host;
    // Any nonzero code from opening or running is returned unchanged, and briskoFormShow is then
    // never called.
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    const ventilation::BriskoShowOutcome out = ventilation::briskoFormShow(home);
    // Printed after briskoFormShow, so the folders shown are the ones it left, reset or not.
    printFolders();
    std::cout << "folders reset\t" << (out.foldersReset ? 1 : 0) << "\nregister dropped\t" << out.registerDropped
              << "\nvents missing\t" << (out.ventsMissing ? 1 : 0) << '\n';
    return 0;
}

int runClose(Args args) {
    std::string bash;
    const bool bashGiven = takeOption(args, "--use-bash", bash);
    // Checked before the run, so a value such as "2" fails without starting the engine.
    if (bashGiven && bash != "0" && bash != "1") throw UsageError("--use-bash takes 0 or 1");
    engine::RunContext run;
    TerminalEngineHost host;
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    // With the option, "1" means bash and "0" means no bash; without it, the project's UseBash
    // setting decides.
    const bool useBash = bashGiven ? bash == "1" : bool(model::ParSetRecord.UseBash);
    const ventilation::BriskoCloseOutcome out = ventilation::briskoFormClose(useBash);
    // The memo line goes to stderr, so standard output keeps only the table.
    if (!out.memoLine.empty()) std::cerr << "memo: " << out.memoLine << '\n';
    std::cout << "network files written\t" << (out.filesWritten ? 1 : 0) << "\nparameter file written\t"
              << (out.parameterFileWritten ? 1 : 0) << "\nregister dropped\t" << out.registerDropped << '\n';
    return 0;
}

int runNames(Args args) {
    expectCount(args, 3, kVentUsage);
    // Both numbers are parsed before the project opens, so a bad number stops the command before
    // anything is opened.
    const int net = integer(args[1]), step = integer(args[2]);
    if (!open(args[0])) return 1;
    const ventilation::BriskoFileNames names = ventilation::CreateBKinoutFileNames(net, step);
    std::cout << names.input << '\t' << names.output << '\n';
    return 0;
}

int runList(Args args) {
    // The flags are taken out before expectCount, so the count sees only the project and the input
    // or output word.
    const bool all = takeFlag(args, "--all");
    const bool also = takeFlag(args, "--also-diurnal");
    const bool only = takeFlag(args, "--only-diurnal");
    expectCount(args, 2, kVentUsage);
    if (args[1] != "input" && args[1] != "output") throw UsageError("vent list takes input or output");
    if (!open(args[0])) return 1;
    const auto& r = model::ProjectSetupRecord;
    ventilation::BriskoListFilter filter;
    filter.flowVariation = r.FlowVariation;
    // The boxes as the window shows them, ticked further by the options.
    filter.onlyProject = !all;
    // With FlowVariation set, both diurnal boxes start ticked whatever the options are; without
    // it, each box follows its own option.
    filter.onlyDiurnal = filter.flowVariation || only;
    filter.alsoDiurnal = filter.flowVariation || also;
    // --also-diurnal without --only-diurnal clears onlyDiurnal even when FlowVariation ticked it.
    // For example, FlowVariation on with --also-diurnal gives onlyDiurnal false and alsoDiurnal
    // true.
    if (also && !only) filter.onlyDiurnal = false;
    const bool input = args[1] == "input";
    // Hydraulics are hidden only in the input listing.
    filter.hideHydraulics = input;
    const std::string folder = input ? r.BKInputDir.utf8() : r.BKOutputDir.utf8();
    // The listing is filtered by the project name taken from the currently open project file.
    for (const std::string& name :
         ventilation::briskoFileList(folder, ventilation::projectNameOf(project::currentProjectFile()), filter))
        std::cout << name << '\n';
    return 0;
}

// The items of a comma-separated list.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // Using <= keeps empty items. "1,,2" gives "1", "", "2"; "1," gives "1" and ""; an empty text
    // gives one empty item.
    while (at <= text.size()) {
        const std::size_t comma = text.find(',', at);
        out.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

std::vector<int> selection(const std::string& text) {
    std::vector<int> out;
    // Every item goes through integer(), so an empty item from "1,,2" or from a trailing comma
    // throws a UsageError.
    for (const std::string& item : splitList(text)) out.push_back(integer(item));
    return out;
}

int runNets(Args args) {
    std::vector<std::string> breaks;
    // The loop repeats until takeOption finds no more, so --break may be given any number of
    // times; the names are kept in order.
    for (std::string node; takeOption(args, "--break", node);) breaks.push_back(node);
    std::string select, gis;
    const bool selecting = takeOption(args, "--select", select);
    const bool toGis = takeOption(args, "--gis", gis);
    engine::RunContext run;
    TerminalEngineHost host;
    // Called before the run, as export and run also do.
    ventilation::forgetAirFlowNets();
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    const auto& r = model::ProjectSetupRecord;
    // The node count is capped by both the record and the table size, so the name search below
    // never indexes past NodeFixed.
    const std::size_t nodes = std::min<std::size_t>(r.nNodes, model::NodeFixed.size());
    for (const std::string& name : breaks) {
        std::size_t k = 0;
        while (k < nodes && model::NodeFixed[k].Name.utf8() != name) ++k;
        if (k == nodes) {
            // An unknown node stops the command before any table is printed.
            std::cerr << "message: the node " << name << " is not in the network\n";
            return 1;
        }
        // Only nodes that are not already break nodes are toggled.
        if (!model::NodeFixed[k].BreakNode) map::toggleBreakNode(static_cast<std::int32_t>(k), true);
    }
    // Called after the breaks are marked, so they are in place when the nets are built.
    const ventilation::AirFlowNets nets = ventilation::showAirFlowNets();
    const char sep = base::decimalSeparator();
    std::cout << "pipe\tnet\n";
    for (std::size_t i = 0; i < nets.netOfPipe.size(); ++i)
        std::cout << model::PipeLayout[i].PipeName.utf8() << '\t' << nets.netOfPipe[i] << '\n';
    std::cout << "\nlist\n";
    for (std::size_t l = 0; l < nets.nets.size(); ++l)
        std::cout << ventilation::airFlowNetText(nets.nets[l], nets.netSize[l], sep) << '\n';
    if (selecting) {
        // Duplicates count once. For example, --select 2,2 gives count 1 and only 2, so the labels
        // are net 2's names, while --select 1,3 gives count 2 and the text about multiple files.
        // An index at or beyond the number of nets throws.
        std::vector<bool> chosen(nets.nets.size(), false);
        int count = 0;
        int only = -1;
        for (const int l : selection(select)) {
            if (static_cast<std::size_t>(l) >= chosen.size()) throw UsageError("no net " + std::to_string(l));
            if (!chosen[static_cast<std::size_t>(l)]) ++count;
            chosen[static_cast<std::size_t>(l)] = true;
            only = l;
        }
        std::string inputLabel, outputLabel;
        if (count == 1) {
            const auto names = ventilation::CreateBKinoutFileNames(only, 0);
            inputLabel = names.input;
            outputLabel = names.output;
        } else if (count > 1) {
            inputLabel = outputLabel = "Multiple files are selected: Files receive default names";
        }
        // Diurnal flow overrides both labels whatever the count; with no net chosen and no diurnal
        // flow, both labels stay empty.
        if (r.FlowVariation) inputLabel = outputLabel = "Diurnal flow: Files receive default names";
        std::cout << "\ninput label\t" << inputLabel << "\noutput label\t" << outputLabel << '\n'
                  << ventilation::totalVentAreaText(ventilation::totalVentArea(nets.netOfPipe, chosen), sep) << '\n';
    }
    if (toGis) {
        // The net list's current item, as the window keeps it.
        long long net = -1;
        // The range -1 to INT32_MAX makes the cast exact; -1 is accepted.
        if (!base::parseInteger(gis, net) || net < -1 || net > INT32_MAX) throw UsageError("--gis takes a net number");
        map::currentAirFlowNet = static_cast<std::int32_t>(net);
        TerminalBuilderUi sink;
        std::vector<gis::QgisLayer> layers;
        // The GIS cells and the layer use '.' as the decimal separator, not the locale separator
        // used for standard output. On failure the command returns 1 after the net tables have
        // already been printed.
        if (!gis::exportLineLayer(gis::LineLayer::AirFlowNet, map::currentAirFlowNet,
                                  gis::cellsFromRecord(model::ParSetRecord, '.'), '.', sink, &layers))
            return 1;
        for (const gis::QgisLayer& l : layers) std::cout << "\nlayer\t" << l.fileName() << '\t' << l.features() << '\n';
    }
    return 0;
}

int mode(const std::string& text, const char* option) {
    // Only the exact texts "0" and "1" pass; anything else, such as "yes", throws a UsageError.
    if (text != "0" && text != "1") throw UsageError(std::string(option) + " takes 0 or 1");
    return text == "1" ? 1 : 0;
}

// Marks the named nodes as break nodes; false (with a message) when one is missing.
bool markBreaks(const std::vector<std::string>& breaks) {
    // The same search and toggle as in runNets, capped by both the node count and the table size.
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    for (const std::string& name : breaks) {
        std::size_t k = 0;
        while (k < nodes && model::NodeFixed[k].Name.utf8() != name) ++k;
        if (k == nodes) {
            std::cerr << "message: the node " << name << " is not in the network\n";
            return false;
        }
        if (!model::NodeFixed[k].BreakNode) map::toggleBreakNode(static_cast<std::int32_t>(k), true);
    }
    return true;
}

int runVents(Args args) {
    std::string inflow, upgrav, save, load;
    const bool inflowGiven = takeOption(args, "--inflow-mode", inflow);
    const bool upgravGiven = takeOption(args, "--upgrav-mode", upgrav);
    takeOption(args, "--save", save);
    takeOption(args, "--load", load);
    engine::RunContext run;
    TerminalEngineHost host;
    // The node file is checked before the run and before the vents are
    // generated, which rewrites the parameter file: a refusal changes nothing.
    std::vector<ChosenOutput> outputs;
    // A --save file is handed to openAndRun as an output, so it is checked before the run.
    if (!save.empty()) outputs.emplace_back(save);
    if (const int code = openAndRun(args, run, host, outputs); code != 0) return code;
    const char sep = base::decimalSeparator();
    // Built from the project's current settings; a given option replaces only its own mode and
    // leaves the other fields as they were.
    ventilation::VentGenerationInput in = ventilation::currentVentGenerationInput(sep);
    if (inflowGiven) in.inflowMode = mode(inflow, "--inflow-mode");
    if (upgravGiven) in.upGravityMode = mode(upgrav, "--upgrav-mode");
    try {
        // Vents are generated first, any --load file is read after them, and --save is written
        // last; a VentInputError at any of these steps skips the ones after it.
        ventilation::generateBoundaryConditions(in);
        if (!load.empty()) ventilation::loadNodeVentFile(load);
        if (!save.empty()) ventilation::writeNodeVentFile(save, sep);
    } catch (const ventilation::VentInputError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    std::cout << "node\ttype\tAvent\tZvent\tZventMin\tCdvent\tPatm\n";
    const std::size_t nodes = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    // The table is read from NodeFixed after generation and loading, one row per node up to the
    // capped count.
    for (std::size_t k = 0; k < nodes; ++k) {
        const auto& n = model::NodeFixed[k];
        std::cout << n.Name.utf8() << '\t' << int(n.VentType) << '\t' << base::formatShortest(n.Avent) << '\t'
                  << base::formatShortest(n.Zvent) << '\t' << base::formatShortest(n.ZventMin) << '\t'
                  << base::formatShortest(n.Cdvent) << '\t' << base::formatShortest(n.Patm) << '\n';
    }
    return 0;
}

int runDrops(Args args) {
    engine::RunContext run;
    TerminalEngineHost host;
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    const char sep = base::decimalSeparator();
    std::cout << "pipe\tkind\tupstream\tdrop\treturn\tdrop node\tdrop length\tdrop diameter\tdrop k_dry\treturn length\t"
                 "return diameter\treturn k_dry\n";
    for (const auto& e : ventilation::buildDropConfigs()) {
        // PipeID indexes PipeLayout to give the pipe's name; the grid cells that follow are
        // formatted with the locale separator.
        std::cout << model::PipeLayout[e.PipeID].PipeName.utf8() << '\t' << int(e.DropType) << '\t' << e.PipeNameUpstr
                  << '\t' << e.PipeNameDrop << '\t' << e.PipeNameReturn << '\t' << e.DropNodeName;
        for (const std::string& cell : ventilation::dropGridCells(e, sep)) std::cout << '\t' << cell;
        std::cout << '\n';
    }
    return 0;
}

// The export's options, taken out of `args`.
struct ExportOptions {
    std::vector<std::string> breaks;
    std::string nets, steps, scale;
    // These flags record whether each option was present; --scale keeps its text unparsed in
    // scale.
    bool netsGiven = false, stepsGiven = false, scaled = false, drops = false;
};
// Shared by export and run, so both take the same options out of args before openAndRun sees what
// is left.
ExportOptions takeExportOptions(Args& args) {
    ExportOptions o;
    for (std::string node; takeOption(args, "--break", node);) o.breaks.push_back(node);
    o.netsGiven = takeOption(args, "--nets", o.nets);
    o.stepsGiven = takeOption(args, "--steps", o.steps);
    o.scaled = takeOption(args, "--scale", o.scale);
    o.drops = takeFlag(args, "--drops");
    return o;
}

// The export request as the window makes it, after the run: breaks marked,
// nets shown, vents generated where missing. Empty `nets` in the result when a
// break node is missing.
std::optional<ventilation::BriskoExportRequest> exportRequest(const ExportOptions& o) {
    // A missing break node yields nullopt, after its message has been written to stderr.
    if (!markBreaks(o.breaks)) return std::nullopt;
    const ventilation::AirFlowNets built = ventilation::showAirFlowNets();
    const char sep = base::decimalSeparator();
    ventilation::BriskoExportRequest request;
    if (o.netsGiven) request.nets = selection(o.nets);
    // Sorted and de-duplicated, so --nets 3,1,3 becomes {1, 3}; each net must be below the number
    // of nets built, or a UsageError is thrown.
    std::sort(request.nets.begin(), request.nets.end());
    request.nets.erase(std::unique(request.nets.begin(), request.nets.end()), request.nets.end());
    for (const int l : request.nets)
        if (static_cast<std::size_t>(l) >= built.nets.size()) throw UsageError("no net " + std::to_string(l));
    const auto& r = model::ProjectSetupRecord;
    request.fromStep = 0;
    // The default covers every step, from 0 to nSteps - 1, with nSteps 0 treated as 1: 24 steps
    // give 0 to 23, and 0 steps give step 0 alone.
    request.toStep = static_cast<int>(std::max<std::uint32_t>(r.nSteps, 1)) - 1;
    if (o.stepsGiven) {
        const std::size_t colon = o.steps.find(':');
        if (colon == std::string::npos) throw UsageError("--steps takes FROM:TO");
        // Each side goes through integer(), so "5:10" gives 5 and 10, while ":10" or "5:" throws.
        request.fromStep = integer(o.steps.substr(0, colon));
        request.toStep = integer(o.steps.substr(colon + 1));
    }
    request.downScale = o.scaled;
    if (o.scaled) request.downScaleText = o.scale;
    request.sep = sep;
    request.addDrops = o.drops;
    // Drop configurations are built only when --drops is given.
    if (o.drops) request.drops = ventilation::buildDropConfigs();
    // The window gives every node a vent when one has none.
    bool ventsMissing = false;
    // Any node with a negative Avent counts as having no vent; one such node makes the generation
    // run once for all nodes.
    for (std::size_t k = 0; k < std::min<std::size_t>(r.nNodes, model::NodeFixed.size()); ++k)
        ventsMissing = ventsMissing || model::NodeFixed[k].Avent < 0;
    if (ventsMissing) ventilation::generateBoundaryConditions(ventilation::currentVentGenerationInput(sep));
    // With one net, its default names, as a click in the net list makes them.
    if (request.nets.size() == 1) ventilation::CreateBKinoutFileNames(request.nets.front(), 0);
    // Every question is answered Yes, and each one is logged to stderr.
    request.confirm = [](const std::string& question) {
        std::cerr << "question: " << question << " (answered Yes)\n";
        return true;
    };
    // Gives a fixed phrase, not the clock time that run takes from clockText.
    request.timeText = [] { return std::string("the time of the export"); };
    return request;
}

int runExport(Args args) {
    const ExportOptions options = takeExportOptions(args);
    // Checked before the run, so a missing --nets fails without starting the engine.
    if (!options.netsGiven) throw UsageError("vent export needs --nets N,...");
    engine::RunContext run;
    TerminalEngineHost host;
    ventilation::forgetAirFlowNets();
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    // Only VentInputError is caught here; a UsageError for an unknown net leaves this function.
    try {
        const auto request = exportRequest(options);
        if (!request) return 1;
        const ventilation::BriskoExportResult result = ventilation::exportBriskoNets(*request);
        for (const std::string& line : result.memoLines) std::cout << line << '\n';
    } catch (const ventilation::VentInputError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

std::string clockText() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    // localtime_r fills local, a caller-owned struct; strftime writes the 8 characters of HH:MM:SS
    // plus the terminator into the 16-byte buffer.
    localtime_r(&t, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &local);
    return buf;
}

// "Run selected nets" (or, with --files, "Run selected output files"), then
// the window's poll once a second until every output has arrived.
int runRun(Args args) {
    const ExportOptions options = takeExportOptions(args);
    const bool bash = takeFlag(args, "--bash");
    const bool log = takeFlag(args, "--log");
    std::string files, timeout = "60";
    const bool filesGiven = takeOption(args, "--files", files);
    takeOption(args, "--timeout", timeout);
    // The timeout defaults to 60 seconds and, through integer(), must lie between 0 and
    // 1,000,000,000.
    const int seconds = integer(timeout);
    if (!options.netsGiven && !filesGiven) throw UsageError("vent run needs --nets N,... or --files NAME,...");
    engine::RunContext run;
    TerminalEngineHost host;
    ventilation::forgetAirFlowNets();
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    TerminalBuilderUi sink;
    // The launcher owns the process starter, and ctx keeps only its raw pointer, so launcher must
    // stay alive while ctx is in use.
    const auto launcher = ventilation::makeProcessLauncher();
    ventilation::BriskoStartContext ctx;
    ctx.launcher = launcher.get();
    ctx.sink = &sink;
    ctx.bash = bash;
    ctx.log = log;
    ctx.sep = base::decimalSeparator();
    ctx.timeText = clockText;
    // The shared register of pending Brisko runs, which the start call fills and each timer tick
    // updates.
    auto& pending = ventilation::BriskoPending;
    ventilation::BriskoRunReport report;
    // Each memo line is printed and then cleared, so it appears only once across the start and
    // every tick.
    auto print = [&] {
        for (const std::string& line : report.memoLines) std::cout << line << '\n';
        report.memoLines.clear();
    };
    try {
        if (filesGiven) {
            ventilation::RunSelectedOutputFilesBitBtnClick(splitList(files), pending, ctx, report);
        } else {
            auto request = exportRequest(options);
            if (!request) return 1;
            ventilation::BriskoRunRequest runRequest;
            // One flag per Brisko net; the requested nets were already checked against the nets
            // built, and only their flags are set.
            runRequest.selected.assign(map::BriskoNetPipes.size(), false);
            for (const int l : request->nets) runRequest.selected[static_cast<std::size_t>(l)] = true;
            runRequest.fromStep = request->fromStep;
            runRequest.toStep = request->toStep;
            // The selection handed back replaces the request's nets, so the export covers exactly
            // the flags set: {false, true, false, true} exports nets 1 and 3.
            runRequest.exportNets = [&](const std::vector<bool>& selected) {
                request->nets.clear();
                for (std::size_t i = 0; i < selected.size(); ++i)
                    if (selected[i]) request->nets.push_back(static_cast<int>(i));
                for (const std::string& line : ventilation::exportBriskoNets(*request).memoLines)
                    std::cout << line << '\n';
            };
            ventilation::BKrunBitBtnClick(runRequest, pending, ctx, report);
        }
        print();
        // If nothing is pending after the start, the command fails at once and does not poll.
        if (pending.BriskoPendingCount() == 0) return 1;
        // Ticks at least a second apart, as the window's timer (an output
        // counts once it held still from one tick to the next), until every
        // output has arrived or the time is up, by the clock: on a busy
        // machine a tick may take longer than its second.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!pending.allReceived() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ventilation::Timer1Timer(pending, ctx, report);
            print();
        }
    } catch (const ventilation::VentInputError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    // The message gives the outputs still missing: with 4 pending and 3 received it reads "1 of
    // 4".
    if (!pending.allReceived()) {
        std::cerr << "message: " << pending.BriskoPendingCount() - pending.received << " of "
                  << pending.BriskoPendingCount() << " Brisko outputs did not arrive within " << seconds << " s\n";
        return 1;
    }
    return 0;
}

// Takes the run options (--runs, --seed, --threads and their values) out of
// `args` into `kept`, after the project; the other words are returned.
std::vector<std::string> takeWords(Args& args) {
    Args kept, words;
    if (args.empty()) throw UsageError("usage: cvtool " + std::string(kVentUsage));
    // The first argument, the project, is always kept whatever it holds.
    kept.push_back(args[0]);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--runs" || args[i] == "--seed" || args[i] == "--threads") {
            kept.push_back(args[i]);
            // An option listed here keeps the word after it as its value; if it is the last
            // argument, it is kept alone.
            if (i + 1 < args.size()) kept.push_back(args[++i]);
        } else if (args[i].rfind("--", 0) == 0) {
            // Any other "--" word is kept without a value, so in "--foo x" the "x" becomes a file
            // word.
            kept.push_back(args[i]);
        } else {
            words.push_back(args[i]);
        }
    }
    args = kept;
    return words;
}

int runLoad(Args args) {
    // These are taken out before takeWords, so they are not passed on with the run options.
    const bool allSteps = takeFlag(args, "--all-steps");
    std::string scale;
    const bool scaled = takeOption(args, "--scale", scale);
    const std::vector<std::string> words = takeWords(args);
    if (words.empty()) throw UsageError("vent load needs at least one Brisko output file");
    engine::RunContext run;
    TerminalEngineHost host;
    if (const int code = openAndRun(args, run, host); code != 0) return code;
    ventilation::BriskoLoadOptions options;
    options.asTimeSteps = !allSteps;
    options.downScale = scaled;
    if (scaled) options.downScaleText = scale;
    options.sep = base::decimalSeparator();
    std::vector<std::string> paths;
    // Each file is made absolute and normalised before loading.
    for (const std::string& w : words) paths.push_back(std::filesystem::absolute(w).lexically_normal().string());
    TerminalBuilderUi sink;
    try {
        const ventilation::BriskoLoadResult result = ventilation::GetBKoutput(paths, options, sink);
        for (const std::string& line : result.memo2) std::cout << line << '\n';
        std::cout << "files loaded\t" << result.filesLoaded << "\nsaved\t" << (result.saved ? 1 : 0) << '\n';
        // Succeeds only if every file loaded: 3 files given and 2 loaded returns 1.
        return result.filesLoaded == paths.size() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
}

int runAirflow(Args args) {
    const std::vector<std::string> words = takeWords(args);
    if (words.size() != 1) throw UsageError("vent airflow takes one output file");
    engine::RunContext run;
    TerminalEngineHost host;
    // Made absolute but not normalised, and then used as given for both checks and the write.
    const std::string out = std::filesystem::absolute(words[0]).string();
    // Checked before the run (the project's air-flow text is written again).
    if (const int code = openAndRun(args, run, host, {{out, project::WrittenAgain::AirFlowText}}); code != 0)
        return code;
    // Checked again after the run; a refusal at either point returns nonzero.
    if (refusedOwnOutput(out, project::WrittenAgain::AirFlowText)) return 1;
    try {
        std::cout << ventilation::WriteCVairFlowFile(out, base::decimalSeparator(), model::ParSetRecord.IniHours,
                                                     clockText)
                  << '\n';
    } catch (const ventilation::VentInputError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

int runVent(const Args& all) {
    if (all.empty()) throw UsageError("usage: cvtool " + std::string(kVentUsage));
    const std::string what = all[0];
    // The first word picks the subcommand, and the rest are handed to it as a copy.
    Args args(all.begin() + 1, all.end());
    if (what == "show") return runShow(args);
    if (what == "close") return runClose(args);
    if (what == "names") return runNames(args);
    if (what == "list") return runList(args);
    if (what == "nets") return runNets(args);
    if (what == "vents") return runVents(args);
    if (what == "drops") return runDrops(args);
    if (what == "export") return runExport(args);
    if (what == "run") return runRun(args);
    if (what == "load") return runLoad(args);
    if (what == "airflow") return runAirflow(args);
    throw UsageError("usage: cvtool " + std::string(kVentUsage));
}

int dumpBks(const Args& args) {
    // Exactly one argument, the register file, is accepted.
    expectCount(args, 1, "dump bks FILE");
    return dumpRecordFile<model::BriskoSentToCloudRecord>(args[0]);
}

// Both registrations are objects in this namespace, constructed before main runs.
const CommandRegistration kVent({"vent", kVentUsage, "the ventilation window's steps on a project, without the window",
                                 runVent});
const DumpRegistration kBks({"bks", "dump bks FILE", "the Brisko run register (BriskoSentToCloudRecord)", dumpBks});

} // namespace
} // namespace cvtool
