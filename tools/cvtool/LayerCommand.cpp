// "layer": runs a project as "Run once" does and prints the items of one marker
// layer of the network map (or the five off-gas sums) as TSV.
#include <algorithm>
#include <iostream>
#include <limits>
#include <string>

#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "cvtool/Command.h"
#include "cvtool/OpenAndRun.h"
#include "map/MapLayers.h"
#include "map/MarkerLayers.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "project/ProjectFiles.h"

namespace cvtool {
namespace {

using namespace corvane;

constexpr const char* kLayerUsage =
    "layer PROJECT.cvp KIND [--n N] [--h H] [--labels] [--boxes 14x0/1] [--item 1|2|3] [--position P] "
    "[--range R] [--above] [--all] [--x X --y Y --radius R | --whole] [--time T]";

// Writes the low 24 bits as six hex digits, highest nibble first, with shifts of 20 down to 0; for
// example, 0xFF8000 gives "#FF8000". Any higher bits are dropped.
std::string colourText(map::Rgb c) {
    static const char* kHex = "0123456789ABCDEF";
    std::string s = "#";
    for (int shift = 20; shift >= 0; shift -= 4) s += kHex[(c >> shift) & 0xfu];
    return s;
}

void print(const std::vector<map::MarkItem>& items) {
    // A header row, then one tab-separated row per item, with coordinates in shortest form.
    std::cout << "x0\ty0\tx1\ty1\tlabel\tcolour\n";
    for (const auto& i : items)
        std::cout << base::formatShortest(i.x0) << '\t' << base::formatShortest(i.y0) << '\t'
                  << base::formatShortest(i.x1) << '\t' << base::formatShortest(i.y1) << '\t' << i.label << '\t'
                  << colourText(i.colour) << '\n';
}

// Removes the option from args while reading it; an absent option gives the fallback, and
// unparseable text a usage error.
double number(Args& args, const std::string& name, double fallback) {
    std::string text;
    if (!takeOption(args, name, text)) return fallback;
    double v = 0;
    if (!base::parseNumber(text, '.', v)) throw UsageError(name + " needs a number, not '" + text + "'");
    return v;
}

// The data box of the pipe ends, as the map refresh fits it.
map::MapExtentType pipeExtent() {
    // Starts inverted, with the minimums at the largest double, so the first pipe sets all four
    // bounds.
    double x0 = std::numeric_limits<double>::max(), x1 = -x0, y0 = x0, y1 = -x0;
    for (std::size_t p = 0; p < map::mapPipeCount(); ++p) {
        const auto& l = model::PipeLayout[p];
        x0 = std::min({x0, l.UpX, l.DwX}), x1 = std::max({x1, l.UpX, l.DwX});
        y0 = std::min({y0, l.UpY, l.DwY}), y1 = std::max({y1, l.UpY, l.DwY});
    }
    // With no pipes the box is still inverted, and it is collapsed to the origin.
    if (x0 > x1) x0 = x1 = y0 = y1 = 0;
    // Four corner x values, then the matching y values: (x0,y0), (x0,y1), (x1,y0), (x1,y1).
    return {{x0, x0, x1, x1}, {y0, y1, y0, y1}};
}

int runLayer(const Args& argsIn) {
    Args args = argsIn;
    const char sep = '.';
    // Every option is removed before the count check; for example, --n defaults to 2, --radius to
    // 100 and --item to 1.
    const double n = number(args, "--n", 2), h = number(args, "--h", 0), item = number(args, "--item", 1);
    const double position = number(args, "--position", 0), time = number(args, "--time", 0);
    const double x = number(args, "--x", 0), y = number(args, "--y", 0), radius = number(args, "--radius", 100);
    const bool labels = takeFlag(args, "--labels"), above = takeFlag(args, "--above"), all = takeFlag(args, "--all");
    const bool whole = takeFlag(args, "--whole");
    std::string boxesText;
    const bool hasBoxes = takeOption(args, "--boxes", boxesText);
    // The --range default depends on --item (10 for item 1, otherwise 1), so it is read after
    // --item.
    const double range = number(args, "--range", item == 1 ? 10 : 1);
    // Once every option is removed, only the project and the layer kind remain.
    expectCount(args, 2, kLayerUsage);
    const std::string kind = args[1];

    engine::RunContext run;
    TerminalEngineHost host;
    // Only the project is passed, so openAndRun sees no run options.
    Args project{args[0]};
    if (const int code = openAndRun(project, run, host); code != 0) return code;

    const map::LayerColours colours;
    if (kind == "divisions") {
        // N is truncated to an integer, both for the call and for the count printed to stderr.
        const auto d = map::flowDivisions(static_cast<int>(n));
        std::cerr << "There were " << d.divisions << " divisions \xE2\x89\xA5 " << static_cast<int>(n) << '\n';
        print(d.arrows);
    } else if (kind == "discharges") {
        // Without --all, the first argument is true.
        print(map::dischargePoints(!all, 0, sep));
    } else if (kind == "drops" || kind == "steps") {
        const auto d = map::dropsAndSteps(kind == "drops", kind == "steps", h, 0, sep);
        std::cerr << "n=" << d.arrows.size() << '\n';
        print(d.arrows);
        print(d.texts);
    } else if (kind == "pumps") {
        print(map::pumpStations(colours.PumpStationColour));
    } else if (kind == "fmdischarges") {
        print(map::forceMainDischarges(colours.FMdischargeColour));
    } else if (kind == "waternodes" || kind == "loadednodes") {
        print(map::loadedNodes(kind == "waternodes",
                               kind == "waternodes" ? colours.LoadedNodesWaterColour : colours.LoadedNodesColour));
    } else if (kind == "parallel" || kind == "countercurrent") {
        const auto marks = map::pairMarks(kind == "countercurrent");
        print(marks.arrows);
        if (kind == "countercurrent") print(marks.midpoints);
    } else if (kind == "modified") {
        // All 14 boxes are ticked unless --boxes gives exactly kModBoxes characters; then only a
        // '1' ticks a box, and any other character clears it.
        std::array<bool, map::kModBoxes> boxes{};
        boxes.fill(true);
        if (hasBoxes) {
            if (boxesText.size() != map::kModBoxes) throw UsageError("--boxes needs 14 digits 0 or 1");
            for (std::size_t k = 0; k < map::kModBoxes; ++k) boxes[k] = boxesText[k] == '1';
        }
        print(map::modifiedPipes(boxes));
    } else if (kind == "jumps") {
        print(map::hydraulicJumps(run.hydraulics.HydJumpList, colours.HydJumpColour, sep));
    } else if (kind == "dosing") {
        print(map::dosingPoints(labels));
    } else if (kind == "xy") {
        base::RecordingMessageSink sink;
        const auto& r = model::ProjectSetupRecord;
        // Cleared first so that earlier callouts never show; loading is tried only when a file is
        // named and callouts are counted, and a failed load ends with status 1.
        model::XYcallouts.clear();
        if (!r.XYCalloutRecordFile.view().empty() && r.nXYCallouts > 0 && !project::LoadConvertedXYcallouts(sink)) {
            for (const auto& e : sink.entries()) std::cerr << "message: " << e.text << '\n';
            return 1;
        }
        print(map::xyCalloutPoints(model::XYcallouts, r.nXYCallouts, labels, pipeExtent(),
                                   model::ParSetRecord.MaxDistanceShowXY));
    } else if (kind == "nodecallouts") {
        const auto& r = model::ProjectSetupRecord;
        std::vector<map::MarkItem> items;
        if (!r.NodeCalloutRecordFile.view().empty() && r.nNodeCallouts > 0) {
            std::string error;
            // A non-empty error ends with status 1; a project with no callout file prints just the
            // header.
            items = map::nodeCallouts(r.NodeCalloutRecordFile.utf8(), r.nNodeCallouts, error);
            if (!error.empty()) {
                std::cerr << "message: " << error << '\n';
                return 1;
            }
        }
        print(items);
    } else if (kind == "gaseq") {
        print(map::gasEqCallouts(model::ProjectSetupRecord.nGasEqCallouts,
                                 {model::Rea_b, run.temperature.HenryH2S, run.temperature.HenryMM,
                                  run.temperature.HenryCH4},
                                 sep));
    } else if (kind == "scroll") {
        // The item and the position are truncated to integers; --above and --all are passed
        // inverted.
        const auto s = map::scrollDisplay(static_cast<int>(item), static_cast<int>(position), range, !above, !all,
                                          model::ProjectSetupRecord.BKPatmGround, sep);
        std::cerr << s.caption << '\n';
        print(s.items);
    } else if (kind == "offgas") {
        const auto& r = model::ProjectSetupRecord;
        // The --time value is turned into a run step with the initial hours, the flow-variation
        // setting and the step count.
        const std::int32_t step = map::mapTimeStep(static_cast<int>(time), model::ParSetRecord.IniHours,
                                                   bool(r.FlowVariation), r.nSteps);
        const auto sums = map::accumulatedOffGas(step, x, y, radius, whole, model::T,
                                                 model::ParSetRecord.TracerMolarWeight);
        for (const auto& caption : map::offGasCaptions(sums, sep)) std::cout << caption << '\n';
    } else {
        // An unknown kind is a usage error that lists every accepted kind.
        throw UsageError("unknown layer kind '" + kind +
                         "' (divisions, discharges, drops, steps, pumps, fmdischarges, waternodes, loadednodes, "
                         "parallel, countercurrent, modified, jumps, dosing, xy, nodecallouts, gaseq, scroll, offgas)");
    }
    return 0;
}

const CommandRegistration kLayer({"layer", kLayerUsage,
                                  "runs the project, then prints the items of a map marker layer as TSV (x0, y0, x1, "
                                  "y1, label, colour); kind offgas prints the five off-gas sums",
                                  runLayer});

} // namespace
} // namespace cvtool
