// "gis": the georeference transform and the QGIS network layers without the
// window. The settings come from the project's parameter set.
#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "cvtool/Command.h"
#include "cvtool/ModelNames.h"
#include "cvtool/OpenAndRun.h"
#include "cvtool/TerminalUi.h"
#include "gis/Georeference.h"
#include "gis/GisSettings.h"
#include "gis/LayerFiles.h"
#include "gis/ResultLayers.h"
#include "base/DateTime.h"
#include "base/RecordingMessageSink.h"
#include "editing/UpstreamAndPath.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/SortedNameList.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

// Printed after "usage: cvtool " when the subcommand or its required --layers/--items option is
// missing, and passed to expectCount when the argument count is wrong.
constexpr const char* kGisUsage =
    "gis point PROJECT.cvp X Y [--pam FILE] | gis xy PROJECT.cvp LON LAT [--pam FILE] | gis pam PROJECT.cvp OUT | "
    "gis calibrate PROJECT.cvp X1 Y1 LON1 LAT1 X2 Y2 LON2 LAT2 [--south] [--radius R] [--store] | "
    "gis export PROJECT.cvp --layers LIST|all [--no-force-mains] [--above L/S] [--pam FILE] [run options] "
    "(the export stores the settings in the parameter file first, as the window does) | "
    "gis results PROJECT.cvp --items LIST|all [--band K=LO:HI]... [--no-force-mains] [--high-res] [--accumulated] "
    "[--above L/S] [--now YYYY-MM-DD] [run options] | gis marked PROJECT.cvp PIPE | "
    "gis path PROJECT.cvp FROM TO [--fork K|cancel]... | gis releases PROJECT.cvp --items LIST|all "
    "[--grid ROW=LO:HI:SCALE]... [run options]";

// Makes a relative path absolute against the working directory and removes "." and ".." parts, so
// project and output names reach the project code in one form.
std::string absolute(const std::string& path) { return std::filesystem::absolute(path).lexically_normal().string(); }

// Opens the project and loads its converted network and node table, as the
// main window does before the window can be used.
bool open(const std::string& project) {
    TerminalBuilderUi ui;
    // Any result other than Done ends here with false, before any network data is loaded.
    if (project::openProjectFile(absolute(project), ui) != project::CommandResult::Done) return false;
    project::HeadlessLoaderUi loaderUi;
    // The node table is optional: an empty name or a file that does not exist counts as loaded,
    // and only an existing file is read.
    const std::string nodes = model::ProjectSetupRecord.NodeFixedRecordFile.utf8();
    return project::Loadconvertednetwork(ui, loaderUi) &&
           (nodes.empty() || !base::fileExists(nodes) || project::LoadNodeFixedFile(ui, loaderUi));
}

double number(const std::string& text) {
    double v = 0;
    // Reads with '.' as the decimal separator; text that is not a number is a UsageError rather
    // than an exit status.
    if (!base::parseNumber(text, '.', v)) throw UsageError("'" + text + "' is not a number");
    return v;
}

std::string text(double v) { return base::formatShortest(v); }

// The window's cells as the parameter set fills them.
gis::GeoreferenceCells storedCells() {
    const auto& p = model::ParSetRecord;
    gis::GeoreferenceCells c;
    // Item 0 is north; any stored letter other than 'N' selects item 1, south.
    c.hemisphereItem = p.NorthSouth == u'N' ? 0 : 1;
    // The six parameter cells are, in order, central meridian, northing, easting, rotation,
    // scaling and earth radius; runCalibrate replaces index 5 with its radius.
    c.par = {text(p.CentralMeridian), text(p.Northing), text(p.Easting),
             text(p.Rotation),        text(p.Scaling),  text(p.EarthRadius)};
    // Each control node holds local x, local y, then longitude and latitude.
    c.nodes[0] = {text(p.Node1x), text(p.Node1y), text(p.Node1Long), text(p.Node1Lat)};
    c.nodes[1] = {text(p.Node2x), text(p.Node2y), text(p.Node2Long), text(p.Node2Lat)};
    return c;
}

// The stored cells, or those of a ".pam" file loaded over them as the
// window's "Load" does.
gis::GeoreferenceCells settingsCells(const std::string& pam) {
    // An empty --pam keeps the stored cells; otherwise the stored cells are the base the file is
    // loaded over, and loadPamFile may throw base::FileError, which every caller catches.
    if (pam.empty()) return storedCells();
    return gis::loadPamFile(pam, '.', storedCells());
}

bool prepare(gis::TransformState& state, const gis::GeoreferenceCells& cells) {
    // FindGenGISpar fills `state` from the cells and returns an empty string on success; any other
    // text is the reason, printed as a message, and the command fails.
    const std::string message = gis::FindGenGISpar(cells, '.', state);
    if (message.empty()) return true;
    std::cerr << "message: " << message << '\n';
    return false;
}

// Serves both "point" (local x,y to longitude/latitude, toLongLat true) and "xy" (the reverse).
// Options are removed first, so args must then hold exactly the subcommand, the project and two
// numbers.
int runPoint(Args args, bool toLongLat) {
    std::string pam;
    takeOption(args, "--pam", pam);
    expectCount(args, 4, kGisUsage);
    // Both numbers are parsed before the project opens, so a bad number ends as a usage error
    // without loading anything.
    const double a = number(args[2]), b = number(args[3]);
    if (!open(args[1])) return 1;
    gis::TransformState state;
    try {
        // A FileError from an unreadable --pam file and a failed transform both end with status 1.
        if (!prepare(state, settingsCells(pam))) return 1;
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    if (toLongLat) {
        try {
            gis::GetLongLatGIS(state, a, b);
        } catch (const gis::GeoreferenceError& e) {
            std::cerr << "message: " << e.what() << '\n';
            return 1;
        }
        // Degrees are printed with nine decimals, tab separated.
        std::cout << base::formatFixed(state.LongGIS, 9, '.') << '\t' << base::formatFixed(state.LatGIS, 9, '.')
                  << '\n';
        return 0;
    }
    // Checked before the inverse is attempted: longitude must lie in -180..180 and latitude in
    // -90..90.
    if (!gis::isLongLat(a, b)) {
        std::cerr << "message: " << args[2] << ", " << args[3]
                  << " is no longitude within -180 to 180 degrees and latitude within -90 to 90\n";
        return 1;
    }
    // Only nodes both counted in the setup record and present in the loaded table are averaged, so
    // a short table is never read past its end.
    const std::size_t n = std::min<std::size_t>(model::ProjectSetupRecord.nNodes, model::NodeFixed.size());
    if (n == 0) {
        std::cerr << "message: the network has no nodes to start from\n";
        return 1;
    }
    // The mean of the node coordinates is the starting point of the inverse search; for example,
    // nodes at (0,0) and (100,50) give a start of (50,25).
    double x0 = 0, y0 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        x0 += model::NodeFixed[i].X;
        y0 += model::NodeFixed[i].Y;
    }
    double x = 0, y = 0;
    try {
        // A false return means the search did not converge; x and y are printed only when it
        // returns true.
        if (!gis::localFromLongLat(state, a, b, x0 / static_cast<double>(n), y0 / static_cast<double>(n), x, y)) {
            std::cerr << "message: finding (x,y) did not iterate\n";
            return 1;
        }
    } catch (const gis::GeoreferenceError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    // Local coordinates are printed with two decimals.
    std::cout << base::formatFixed(x, 2, '.') << '\t' << base::formatFixed(y, 2, '.') << '\n';
    return 0;
}

// Fits the georeference from two control points, each given as local x,y plus longitude/latitude,
// and prints the five fitted rows. The radius stays text because it goes straight into cell 5.
int runCalibrate(Args args) {
    const bool south = takeFlag(args, "--south");
    const bool store = takeFlag(args, "--store");
    std::string radius = "6371000";
    takeOption(args, "--radius", radius);
    expectCount(args, 10, kGisUsage);
    // Each of the eight coordinates is parsed only so that a bad one fails early as a usage error;
    // the cells below keep the original text.
    for (std::size_t i = 2; i < 10; ++i) number(args[i]);
    if (!open(args[1])) return 1;
    // The stored cells supply everything the command line does not replace; the hemisphere, the
    // radius and both nodes are overwritten.
    gis::GeoreferenceCells cells = storedCells();
    cells.hemisphereItem = south ? 1 : 0;
    cells.par[5] = radius;
    cells.nodes[0] = {args[2], args[3], args[4], args[5]};
    cells.nodes[1] = {args[6], args[7], args[8], args[9]};
    // calibrate receives the global parameter set; a result that is not ok carries the message
    // that is printed.
    const gis::CalibrationResult result = gis::calibrate(cells, '.', model::ParSetRecord);
    if (!result.ok) {
        std::cerr << "message: " << result.message << '\n';
        return 1;
    }
    const char* names[] = {"central meridian", "northing", "easting", "rotation", "scaling"};
    // Only the first five rows are printed; the radius was given, not fitted.
    for (std::size_t r = 0; r < 5; ++r) std::cout << names[r] << '\t' << result.rows[r] << '\n';
    if (store) {
        // Without --store the fit is only printed; with it, a non-empty return from the rewrite is
        // an error message and the exit status is 1.
        if (const std::string message = gis::rewriteParameterFileIfPresent(); !message.empty()) {
            std::cerr << "message: " << message << '\n';
            return 1;
        }
    }
    return 0;
}

int runPam(const Args& args) {
    expectCount(args, 3, kGisUsage);
    if (!open(args[1])) return 1;
    // pamFileName gives the name actually written, which is the one printed on success.
    const std::string out = gis::pamFileName(absolute(args[2]));
    // A true result ends the command with status 1 before any file is written.
    if (refusedOwnOutput(out)) return 1;
    try {
        gis::savePamFile(out, gis::cellsFromRecord(model::ParSetRecord, '.'));
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    std::cout << out << '\n';
    return 0;
}

// "0,3,5" or "all" into ticks of `count` items.
template <std::size_t N>
void tickList(const std::string& list, std::array<bool, N>& ticked, std::size_t count, const char* option) {
    // "all" ticks only the first `count` entries; entries at or past count are left as they were.
    if (list == "all") {
        for (std::size_t k = 0; k < count; ++k) ticked[k] = true;
        return;
    }
    if (list.empty()) return; // nothing ticked
    std::size_t start = 0;
    // The test `<=` lets a trailing comma yield one last empty item, which meets the same check.
    // For example, "0,3,5" reads 0, 3 and 5, and the loop stops when start becomes 6, past size 5.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        long long k = 0;
        // Numbers outside 0..count-1 are rejected here, so ticked[k] never goes past count; a
        // repeated number just ticks the same entry again.
        if (!base::parseInteger(list.substr(start, end - start), k) || k < 0 || k >= static_cast<long long>(count))
            throw UsageError(std::string(option) + " takes 'all' or item numbers 0.." + std::to_string(count - 1) +
                             " separated by commas");
        ticked[static_cast<std::size_t>(k)] = true;
        start = end + 1;
    }
}

// Writes the network layers chosen by --layers. All options are removed before the remaining
// arguments are passed on as the project and its run options.
int runExport(Args args) {
    std::string list;
    if (!takeOption(args, "--layers", list)) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    gis::ExportRequest request;
    gis::NetworkExportChoice& choice = request.choice;
    choice.includeForceMains = !takeFlag(args, "--no-force-mains");
    takeOption(args, "--above", request.aboveFlowText);
    std::string pam;
    takeOption(args, "--pam", pam);
    tickList(list, choice.ticked, gis::kNetworkItemCount, "--layers");
    // Drops the subcommand name; what remains is the project file followed by any run options.
    Args project(args.begin() + 1, args.end());
    // The role layers read the first step of a run.
    const bool needsRun = choice.ticked[gis::kPumpStations] || choice.ticked[gis::kForceMainDischarges] ||
                          choice.ticked[gis::kGasEquilibriumCallouts];
    engine::RunContext run;
    // The project is run only when one of those three layers is ticked, and only then are run
    // options accepted; otherwise it is just opened and must be given alone.
    if (needsRun) {
        TerminalEngineHost host;
        if (const int code = openAndRun(project, run, host); code != 0) return code;
        // The gas constants come from the run's temperature results, so they are set only on the
        // run path.
        choice.gas = gis::GasConstants{model::Rea_b, run.temperature.HenryH2S, run.temperature.HenryMM};
    } else {
        // Without a run, any leftover run option counts as an extra argument and fails the count.
        expectCount(project, 1, kGisUsage);
        if (!open(project[0])) return 1;
    }
    try {
        // Read after opening, because storedCells reads the global parameter set that the open
        // fills.
        request.cells = settingsCells(pam);
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    TerminalBuilderUi sink;
    std::vector<gis::QgisLayer> layers;
    // exportQgis reports through the sink; a false return ends with status 1 and no layer is
    // listed.
    if (!gis::exportQgis(request, '.', sink, &layers)) return 1;
    // Each layer written is listed as its file name and feature count.
    for (const gis::QgisLayer& l : layers) std::cout << l.fileName() << '\t' << l.features() << '\n';
    return 0;
}

// "K=A:B[:C]" into the row K and its texts.
std::vector<std::string> gridOption(const std::string& option, std::size_t parts, std::size_t rows, std::size_t& row) {
    // The row must be an integer in 0..rows-1. For example, "3=0.5:2" with parts 2 gives row 3 and
    // the texts "0.5" and "2".
    const std::size_t eq = option.find('=');
    long long k = 0;
    if (eq == std::string::npos || !base::parseInteger(option.substr(0, eq), k) || k < 0 ||
        k >= static_cast<long long>(rows))
        throw UsageError("'" + option + "' is not ROW=" + (parts == 2 ? "LO:HI" : "LO:HI:SCALE"));
    row = static_cast<std::size_t>(k);
    std::vector<std::string> texts;
    std::size_t start = eq + 1;
    // Splits everything after '=' at each colon; the values are kept as text and are not parsed
    // here.
    while (true) {
        const std::size_t colon = option.find(':', start);
        texts.push_back(option.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    // A wrong number of values, such as three where LO:HI is expected, is a usage error.
    if (texts.size() != parts) throw UsageError("'" + option + "' needs " + std::to_string(parts) + " values");
    return texts;
}

// Runs the project (the results the layers read) and takes the stored settings.
int runAndSettings(Args& project, std::string& pam, gis::GeoreferenceCells& cells) {
    engine::RunContext run;
    TerminalEngineHost host;
    // A non-zero code from openAndRun becomes the command's exit status unchanged.
    if (const int code = openAndRun(project, run, host); code != 0) return code;
    try {
        // Read after the run, from the parameter set of the opened project.
        cells = settingsCells(pam);
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

void printLayers(const std::vector<gis::QgisLayer>& layers) {
    // Prints one line per layer written: file name, tab, feature count.
    for (const gis::QgisLayer& l : layers) std::cout << l.fileName() << '\t' << l.features() << '\n';
}

// Exports the pipe-data result layers. Every --band is taken out in turn until none remain; a
// later band for the same row replaces an earlier one.
int runResults(Args args) {
    std::string list;
    if (!takeOption(args, "--items", list)) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    gis::ExportRequest request;
    request.sender = gis::ExportSender::PipeData;
    gis::PipeDataChoice& data = request.pipeData;
    tickList(list, data.ticked, gis::kPipeDataItemCount, "--items");
    for (std::string band; takeOption(args, "--band", band);) {
        std::size_t row = 0;
        const auto texts = gridOption(band, 2, gis::kPipeDataItemCount, row);
        data.bands[row] = {texts[0], texts[1]};
    }
    data.includeForceMains = !takeFlag(args, "--no-force-mains");
    data.highResolution = takeFlag(args, "--high-res");
    data.accumulatedCorrosion = takeFlag(args, "--accumulated");
    takeOption(args, "--above", request.aboveFlowText);
    std::string now, pam;
    // The current date is the default; --now replaces it so the date the layers use can be fixed.
    data.now = base::now();
    if (takeOption(args, "--now", now)) {
        int y = 0, m = 0, d = 0;
        // sscanf must fill all three fields; month and day are checked only against 1..12 and
        // 1..31.
        if (std::sscanf(now.c_str(), "%d-%d-%d", &y, &m, &d) != 3 || m < 1 || m > 12 || d < 1 || d > 31)
            throw UsageError("--now takes YYYY-MM-DD");
        data.now = base::encodeDate(y, m, d);
    }
    takeOption(args, "--pam", pam);
    // Without the subcommand, the project and its run options go to openAndRun.
    Args project(args.begin() + 1, args.end());
    if (const int code = runAndSettings(project, pam, request.cells); code != 0) return code;
    TerminalBuilderUi sink;
    std::vector<gis::QgisLayer> layers;
    if (!gis::exportQgis(request, '.', sink, &layers)) return 1;
    printLayers(layers);
    return 0;
}

// Writes one line layer of `kind` for `net` with the stored or --pam settings; the marked and path
// commands both pass -1.
int lineLayer(gis::LineLayer kind, std::int32_t net, const std::string& pam) {
    gis::GeoreferenceCells cells;
    try {
        cells = settingsCells(pam);
    } catch (const base::FileError& e) {
        std::cerr << "message: " << e.what() << '\n';
        return 1;
    }
    TerminalBuilderUi sink;
    std::vector<gis::QgisLayer> layers;
    if (!gis::exportLineLayer(kind, net, cells, '.', sink, &layers)) return 1;
    printLayers(layers);
    return 0;
}

// Ignores every display call the searches make: no pipes are drawn and no chart titles are set.
struct SilentDisplay : editing::SearchDisplay {
    void clearMarkedPipes() override {}
    void addMarkedPipe(std::int32_t, map::Rgb) override {}
    void setChartTitles(const std::string&) override {}
};

// Runs the project, marks the pipes upstream of the named pipe, then writes the marked pipes as a
// line layer.
int runMarked(Args args) {
    std::string pam;
    takeOption(args, "--pam", pam);
    expectCount(args, 3, kGisUsage);
    // Only the project goes to openAndRun; with exactly three arguments allowed, run options are
    // rejected by the count.
    Args project{args[1]};
    engine::RunContext run;
    TerminalEngineHost host;
    if (const int code = openAndRun(project, run, host); code != 0) return code;
    SilentDisplay display;
    base::RecordingMessageSink messages;
    // A global, cleared before MarkUpstreamPipes runs and left false afterwards.
    editing::ConfirmMarking = false;
    editing::MarkUpstreamPipes(args[2], display, messages);
    // Messages are printed, but they do not change the exit status; the layer is written
    // regardless.
    for (const auto& e : messages.entries()) std::cerr << "message: " << e.text << '\n';
    return lineLayer(gis::LineLayer::MarkedPipes, -1, pam);
}

// Forks answered by the --fork answers in turn, else by the first branch.
struct AnsweredForks : editing::ForkChooser {
    // Filled in command-line order; each fork the search meets uses up one answer.
    std::deque<std::string> answers;
    std::optional<std::size_t> chooseBranch(const std::vector<std::int32_t>& listed) override {
        // Once the answers are used up, every further fork takes position 0.
        if (answers.empty()) return 0;
        const std::string a = answers.front();
        answers.pop_front();
        long long k = 0;
        // "cancel" uses up its answer and returns no branch.
        if (a == "cancel") return std::nullopt;
        // The answer must be a position in the listed branches; with three listed, "2" is the last
        // and "3" is a usage error.
        if (!base::parseInteger(a, k) || k < 0 || static_cast<std::size_t>(k) >= listed.size())
            throw UsageError("--fork " + a + " is no position of the fork");
        return static_cast<std::size_t>(k);
    }
};

int runPathLayer(Args args) {
    std::string pam;
    takeOption(args, "--pam", pam);
    AnsweredForks forks;
    // Every --fork is collected before the count check, so the arguments left are exactly the
    // subcommand, the project and the two pipe names.
    for (std::string answer; takeOption(args, "--fork", answer);) forks.answers.push_back(answer);
    expectCount(args, 4, kGisUsage);
    Args project{args[1]};
    engine::RunContext run;
    TerminalEngineHost host;
    if (const int code = openAndRun(project, run, host); code != 0) return code;
    // The global endpoints are set from the names; pipeNamed gives -1 for a name it does not find.
    map::FlowPathFromPipe = pipeNamed(args[2]);
    map::FlowPathToPipe = pipeNamed(args[3]);
    if (map::FlowPathFromPipe < 0 || map::FlowPathToPipe < 0) {
        // Names the first of the two that was not found.
        std::cerr << "message: no pipe named " << (map::FlowPathFromPipe < 0 ? args[2] : args[3]) << '\n';
        return 1;
    }
    // Clears any earlier path before FindPathWayAll runs.
    map::FlowPath.clear();
    SilentDisplay display;
    base::RecordingMessageSink messages;
    editing::FindPathWayAll(display, forks, messages);
    for (const auto& e : messages.entries()) std::cerr << "message: " << e.text << '\n';
    return lineLayer(gis::LineLayer::FlowPath, -1, pam);
}

int runReleases(Args args) {
    std::string list, pam;
    if (!takeOption(args, "--items", list)) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    gis::ReleaseChoice choice;
    tickList(list, choice.ticked, gis::kReleaseItemCount, "--items");
    // Every --grid is taken out in turn; each one needs three values and replaces all three cells
    // of its row.
    for (std::string cell; takeOption(args, "--grid", cell);) {
        std::size_t row = 0;
        const auto texts = gridOption(cell, 3, gis::kReleaseItemCount, row);
        for (std::size_t c = 0; c < 3; ++c) choice.cells[row][c] = texts[c];
    }
    takeOption(args, "--pam", pam);
    Args project(args.begin() + 1, args.end());
    gis::GeoreferenceCells cells;
    if (const int code = runAndSettings(project, pam, cells); code != 0) return code;
    // Read after runAndSettings, so they are the values of the project just opened and run.
    choice.temperature = model::T;
    choice.tracerMolarMass = model::ParSetRecord.TracerMolarWeight;
    TerminalBuilderUi sink;
    std::vector<gis::QgisLayer> layers;
    // Unlike the other exports, the releases go through exportReleases with their own choice and
    // the cells returned by runAndSettings.
    if (!gis::exportReleases(choice, cells, '.', sink, &layers)) return 1;
    printLayers(layers);
    return 0;
}

// Every handler receives the full args, still starting with its own subcommand name, which is why
// the handlers count that name and read the project at index 1.
int runGis(const Args& args) {
    if (args.empty()) throw UsageError(std::string("usage: cvtool ") + kGisUsage);
    if (args[0] == "point") return runPoint(args, true);
    if (args[0] == "xy") return runPoint(args, false);
    if (args[0] == "calibrate") return runCalibrate(args);
    if (args[0] == "export") return runExport(args);
    if (args[0] == "pam") return runPam(args);
    if (args[0] == "results") return runResults(args);
    if (args[0] == "marked") return runMarked(args);
    if (args[0] == "path") return runPathLayer(args);
    if (args[0] == "releases") return runReleases(args);
    throw UsageError(std::string("usage: cvtool ") + kGisUsage);
}

// Registers "gis" with its usage text and one-line help, dispatching to runGis.
const CommandRegistration kGis({"gis", kGisUsage, "georeference points, calibrate, write the QGIS layers", runGis});

} // namespace
} // namespace cvtool
