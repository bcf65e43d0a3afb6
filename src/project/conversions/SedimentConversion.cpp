/*
 * Converts a text file of pipe sediment depths into the pipe records and builds, for each pipe
 * with a bed, a table of the free cross-section above it. ReadSedimentFile zeroes every pipe's
 * depth and sets the depth of each named pipe in the file's unit. BuildSedimentShapes then refills
 * PipeSedShapes: uncutSedimentTable tabulates the whole section (an analytic circle, rectangle or
 * trapezoid, or a copy of the pipe's custom table), and cutTableAtSediment raises the table's
 * floor to the bed. rebuildEditedSedimentTable redoes this for one edited pipe only.
 * ConvertSedimentFile runs the read inside a ConversionTransaction that stages the shape records,
 * the network info log and the pipe records and commits them together.
 */
#include "project/conversions/SedimentConversion.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <unordered_map>

#include "base/Numbers.h"
#include "engine/hydraulics/Sections.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "project/ConversionTransaction.h"
#include "project/NodeTable.h"
#include "project/ProjectFiles.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/NodeConversion.h"

namespace corvane::project {

namespace {

using model::ProjectSetupRecord;

// Numbers in the log lines use base::decimalSeparator() rather than a fixed '.'.
std::string number(double v) { return base::formatGeneral(v, base::decimalSeparator()); }

// The level of analytic cut j of a section of height h.
double cutLevel(std::size_t j, double h) { return static_cast<double>(j) / 100.0 * h; }

// theta is half the angle the water surface subtends at the centre, so Bw is the chord, Aw the
// segment and Pw the wetted arc. At h = d/2, theta = π/2, which gives Bw = d, Aw = πd²/8 and Pw =
// πd/2. The clamp keeps acos inside its domain against rounding, and d <= 0 gives an all-zero
// table.
void fillCircle(model::PipeSedShapeType& t, double d) {
    const double r = d / 2;
    for (std::size_t j = 0; j <= kSedimentTopCut; ++j) {
        const double h = cutLevel(j, d);
        const double theta = d > 0 ? std::acos(std::clamp(1 - 2 * h / d, -1.0, 1.0)) : 0.0;
        t.Hw[j] = h;
        t.Bw[j] = 2 * std::sqrt(std::max(0.0, r * r - (r - h) * (r - h)));
        t.Aw[j] = d * d / 8 * (2 * theta - std::sin(2 * theta));
        t.Pw[j] = theta * d;
    }
}

// Pw counts the floor and both walls with no lid, so at h = 0 it is just w.
void fillRectangle(model::PipeSedShapeType& t, double w, double height) {
    for (std::size_t j = 0; j <= kSedimentTopCut; ++j) {
        const double h = cutLevel(j, height);
        t.Hw[j] = h;
        t.Bw[j] = w;
        t.Aw[j] = w * h;
        t.Pw[j] = w + 2 * h;
    }
}

// The base is w - height/2 and the width grows by h/2, so it reaches w at the top. For w = 2 and
// height = 2: the base is 1, the top width 2, the area (1 + 0.5)·2 = 3 and the perimeter 1 +
// 2·√4.25 ≈ 5.12.
void fillTrapezoid(model::PipeSedShapeType& t, double w, double height) {
    const double bottom = w - height / 2;
    for (std::size_t j = 0; j <= kSedimentTopCut; ++j) {
        const double h = cutLevel(j, height);
        t.Hw[j] = h;
        t.Bw[j] = bottom + h / 2;
        t.Aw[j] = (bottom + h / 4) * h;
        t.Pw[j] = bottom + 2 * std::sqrt(h * h + (h / 4) * (h / 4));
    }
}

} // namespace

std::span<const UnitWord> sedimentDepthUnits() { return nodeLengthUnits(); }

std::string sedimentPipeNotInNetworkLine(std::string_view pipeName) {
    return "The pipe " + std::string(pipeName) +
           " is in the sediment data file, but not in the network file. Sediment data are disregarded.";
}

std::string negativeSedimentLine(std::string_view pipeName) {
    return "The sediment depth of the pipe " + std::string(pipeName) + " is negative. The depth is set to zero.";
}

std::string sedimentFillsSectionLine(std::string_view pipeName, double depth, double sectionHeight) {
    return "The sediment depth of the pipe " + std::string(pipeName) + " is " + number(depth) +
           " m, which leaves less than " + number(engine::kLeastFreeSectionShare * 100) + " % of its section of " +
           number(sectionHeight) + " m free. The depth is set to zero.";
}

SedimentSection sedimentSectionOf(const model::PipeLayoutType& pipe,
                                  const std::vector<model::PipeShapeType>& customTables) {
    switch (engine::sectionKindOf(pipe.PipeShape.view())) {
    case engine::SectionKind::Circular: return SedimentSection::Circular;
    case engine::SectionKind::Rectangular: return SedimentSection::Rectangular;
    case engine::SectionKind::Trapezoidal: return SedimentSection::Trapezoidal;
    case engine::SectionKind::Custom: break;
    }
    // Only gravity pipes have custom tables; the hydraulics take any other
    // pipe, and a gravity pipe without a usable table, as its circle.
    const bool table = engine::needsCustomSection(pipe) && pipe.ShapeNo < customTables.size() &&
                       engine::usableTable(customTables[pipe.ShapeNo]);
    return table ? SedimentSection::CustomTable : SedimentSection::Circular;
}

// Po_n records the pipe the table was made for. rebuildEditedSedimentTable checks it before
// overwriting a table in place.
model::PipeSedShapeType uncutSedimentTable(const model::PipeLayoutType& pipe, std::uint32_t index,
                                           const std::vector<model::PipeShapeType>& customTables) {
    model::PipeSedShapeType t{};
    t.Po_n = index;
    t.Height = pipe.Height;
    t.Width = pipe.Width;
    t.nCuts = kSedimentTopCut;
    switch (sedimentSectionOf(pipe, customTables)) {
    case SedimentSection::Circular: fillCircle(t, pipe.Di); break;
    case SedimentSection::Rectangular: fillRectangle(t, pipe.Width, pipe.Height); break;
    case SedimentSection::Trapezoidal: fillTrapezoid(t, pipe.Width, pipe.Height); break;
    case SedimentSection::CustomTable: {
        const model::PipeShapeType& shape = customTables[pipe.ShapeNo];
        // The sediment table's nCuts is the index of its top cut, so a custom table of nCuts
        // levels copies entries 0 to nCuts - 1.
        t.nCuts = static_cast<std::uint16_t>(shape.nCuts - 1);
        for (std::size_t j = 0; j <= t.nCuts; ++j) {
            t.Hw[j] = shape.Hw[j];
            t.Bw[j] = shape.Bw[j];
            t.Aw[j] = shape.Aw[j];
            t.Pw[j] = shape.Pw[j];
        }
        break;
    }
    }
    return t;
}

// Returns false and leaves the table untouched when it has no slice (n < 1), when s is not
// positive (NaN included), or when s is at or above the top cut. Capping n at kShapeCuts - 1 keeps
// every index inside the arrays.
bool cutTableAtSediment(model::PipeSedShapeType& t, double s) {
    const std::size_t n = std::min<std::size_t>(t.nCuts, model::kShapeCuts - 1);
    if (n < 1 || !(s > 0) || !(s < t.Hw[n])) return false;
    // A section whose table starts above the bed holds none of it.
    if (!(s > t.Hw[0])) {
        t.SedVol = 0;
        return true;
    }
    // Because s < Hw[n], the search always stops at a cut above the bed.
    std::size_t c = 1;
    while (c < n && !(t.Hw[c] > s)) ++c;
    // The bed lies within the slice from cut c - 1 to cut c: h0 <= s < h1, so
    // the slice has a height even where two cuts of the table share a level.
    const double h0 = t.Hw[c - 1];
    const double h1 = t.Hw[c];
    const double d = s - h0;
    // Cut c - 1 becomes the bed itself: its width is interpolated at s, it holds no area, and its
    // wetted perimeter is only that width.
    t.Bw[c - 1] += (t.Bw[c] - t.Bw[c - 1]) * d / (h1 - h0);
    t.Hw[c - 1] = s;
    t.Aw[c - 1] = 0;
    t.Pw[c - 1] = t.Bw[c - 1];

    const double strip = h1 - s;
    const double oldArea = t.Aw[c];
    const double oldPerimeter = t.Pw[c];
    // The free part of the slice is a trapezoid from the bed width up to Bw[c]. SedVol is the
    // section's area below s. Example: a 1 m wide rectangle cut every 0.01 m with s = 0.105 gives
    // c = 11, freeArea = 1·0.005, SedVol = 0.11 - 0.005 = 0.105, and Pw[11] = 1 + 2·0.005 = 1.01.
    const double freeArea = (t.Bw[c - 1] + t.Bw[c]) / 2 * strip;
    const double halfWidening = (t.Bw[c] - t.Bw[c - 1]) / 2;
    t.SedVol = oldArea - freeArea;
    t.Aw[c] = freeArea;
    t.Pw[c] = t.Bw[c - 1] + 2 * std::sqrt(halfWidening * halfWidening + strip * strip);

    // Every cut before c - 1 lies at or below the bed, also one at the bed's
    // own level (two cuts at one level), and holds nothing.
    for (std::size_t j = 0; j + 1 < c; ++j) {
        t.Aw[j] = 0;
        t.Pw[j] = 0;
        t.Bw[j] = 0;
    }
    // Every cut above c loses the same area and perimeter the bed took, and entries that are zero
    // stay zero. In the example, perimeterTaken = 1.22 - 1.01 = 0.21, so cut 20 goes from Aw 0.2
    // and Pw 1.4 to 0.095 and 1.19, matching a section whose floor is at 0.105.
    const double perimeterTaken = oldPerimeter - t.Pw[c];
    for (std::size_t j = c + 1; j <= n; ++j) {
        if (t.Aw[j] > 0) t.Aw[j] = std::max(0.0, t.Aw[j] - t.SedVol);
        if (t.Pw[j] > 0) t.Pw[j] = std::max(0.0, t.Pw[j] - perimeterTaken);
    }
    return true;
}

// .at throws std::out_of_range for a bad pipe or SedShapeNo. The cut's result is ignored, so a
// depth it refuses leaves the table uncut.
void CutShapeAtSediment(std::uint32_t pipe) {
    const model::PipeLayoutType& p = model::PipeLayout.at(pipe);
    cutTableAtSediment(model::PipeSedShapes.at(p.SedShapeNo), p.SedimentDepth);
}

void BuildSedimentShapes() {
    auto& r = ProjectSetupRecord;
    model::PipeSedShapes.clear();
    const std::size_t pipes = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        model::PipeLayoutType& pipe = model::PipeLayout[p];
        if (!(pipe.SedimentDepth > 0)) continue;
        const model::PipeSedShapeType table =
            uncutSedimentTable(pipe, static_cast<std::uint32_t>(p), model::PipeShapes);
        const double top = table.Hw[table.nCuts];
        // A bed that fills the section, or all but a strip of it, leaves no
        // section the water could run in.
        if (!engine::sedimentLeavesSection(pipe.SedimentDepth, top)) {
            appendLogLineOnce(model::networkInfo(), sedimentFillsSectionLine(pipe.PipeName.view(), pipe.SedimentDepth, top));
            pipe.SedimentDepth = 0;
            continue;
        }
        // SedShapeNo must be set before CutShapeAtSediment, which finds the table through it. The
        // tables are numbered in pipe order, one per pipe with sediment.
        pipe.SedShapeNo = static_cast<std::uint32_t>(model::PipeSedShapes.size());
        model::PipeSedShapes.push_back(table);
        CutShapeAtSediment(static_cast<std::uint32_t>(p));
    }
    r.nSedShapes = static_cast<std::uint32_t>(model::PipeSedShapes.size());
    // HydraulicsStamp is zeroed whenever the sediment tables change; rebuildEditedSedimentTable
    // does the same.
    r.HydraulicsStamp = 0;
}

namespace {

// Whether two tables describe the same free section (the pipe they name aside).
bool sameSection(const model::PipeSedShapeType& a, const model::PipeSedShapeType& b) {
    // Floating values and whole arrays are compared exactly. Po_n is left out.
    return a.nCuts == b.nCuts && a.Height == b.Height && a.Width == b.Width && a.Aw == b.Aw && a.Pw == b.Pw &&
           a.Hw == b.Hw && a.Bw == b.Bw && a.SedVol == b.SedVol;
}

} // namespace

// Returns the log line only when the bed fills the section; the depth is zeroed first, and the
// caller must log the line. In every other case it returns nullopt, including a pipe out of range
// or without sediment, where nothing changes.
std::optional<std::string> rebuildEditedSedimentTable(std::uint32_t pipe) {
    auto& r = ProjectSetupRecord;
    if (pipe >= std::min<std::size_t>(r.nPipes, model::PipeLayout.size())) return std::nullopt;
    model::PipeLayoutType& p = model::PipeLayout[pipe];
    if (!(p.SedimentDepth > 0)) return std::nullopt;
    model::PipeSedShapeType table = uncutSedimentTable(p, pipe, model::PipeShapes);
    const double top = table.Hw[table.nCuts];
    if (!engine::sedimentLeavesSection(p.SedimentDepth, top)) {
        const std::string line = sedimentFillsSectionLine(p.PipeName.view(), p.SedimentDepth, top);
        p.SedimentDepth = 0;
        r.HydraulicsStamp = 0;
        return line;
    }
    cutTableAtSediment(table, p.SedimentDepth);
    const bool held = p.SedShapeNo < model::PipeSedShapes.size();
    // An unchanged section writes nothing and keeps HydraulicsStamp.
    if (held && sameSection(model::PipeSedShapes[p.SedShapeNo], table)) return std::nullopt;
    // Only a table made for this same pipe is overwritten. A table made for another pipe, or an
    // index past the end, gets a new table appended, so no other pipe's section changes.
    if (held && model::PipeSedShapes[p.SedShapeNo].Po_n == pipe) {
        model::PipeSedShapes[p.SedShapeNo] = table;
    } else {
        p.SedShapeNo = static_cast<std::uint32_t>(model::PipeSedShapes.size());
        model::PipeSedShapes.push_back(table);
        r.nSedShapes = static_cast<std::uint32_t>(model::PipeSedShapes.size());
    }
    r.HydraulicsStamp = 0;
    return std::nullopt;
}

bool ReadSedimentFile(base::MessageSink& sink) {
    const auto& r = ProjectSetupRecord;
    const InputLines file = readInputFile(r.SedimentFileName.utf8());
    const std::vector<std::string>& lines = file.lines;
    if (lines.empty() || lines[0].empty()) {
        sink.inform(std::string(kNoSedimentDataMessage));
        return false;
    }
    const std::size_t pipes = std::min<std::size_t>(r.nPipes, model::PipeLayout.size());
    std::unordered_map<std::string, std::size_t> pipeOfName;
    // Zeroing first means a pipe the file leaves out has no sediment. When names share a key,
    // emplace keeps the first pipe.
    for (std::size_t p = 0; p < pipes; ++p) {
        model::PipeLayout[p].SedimentDepth = 0;
        pipeOfName.emplace(nodeNameKey(model::PipeLayout[p].PipeName.view()), p);
    }

    // The factor of the units row read last in this file; before one, the
    // settings' pipe-dimension factor (1 when it is not usable).
    std::optional<double> factor;
    bool fallbackReported = false;
    std::size_t rows = 0, atPipes = 0;
    std::string firstName;
    for (std::size_t li = 1; li < lines.size(); ++li) {
        if (lines[li].empty()) continue;
        const std::vector<std::string> cells = dataRowCells(lines[li], 2);
        if (isUnitsRowCell(cells[0])) {
            // A unit word that matches nothing leaves the earlier factor in force.
            if (const auto v = matchUnitWord(cells[1], sedimentDepthUnits())) factor = *v;
            continue;
        }
        const std::string& name = cells[0];
        // rows also counts refused and unknown names, and firstName feeds only the no-match
        // message.
        if (rows++ == 0) firstName = name;
        // A name the code page cannot hold names no pipe of the network.
        if (const auto lost = file.lostNameRefusal(li, 0, "sediment")) {
            appendUtf8LogLineOnce(model::networkInfo(), *lost);
            continue;
        }
        const auto found = pipeOfName.find(nodeNameKey(name));
        if (found != pipeOfName.end()) ++atPipes;
        if (found == pipeOfName.end()) {
            appendLogLineOnce(model::networkInfo(), sedimentPipeNotInNetworkLine(name));
            continue;
        }
        double depth = 0;
        // A depth that does not parse, or is infinite, counts as 0, so that pipe later gets no
        // table.
        if (!parseCellNumber(cells[1], depth) || !std::isfinite(depth)) depth = 0;
        if (!factor) {
            const UnitFactor f = usableUnitFactor(-1.0, model::ParSetRecord.UnitsPipedim);
            // The fallback line is logged once per read, however many rows use it.
            if (!fallbackReported) {
                fallbackReported = true;
                appendLogLineOnce(model::networkInfo(), unitFallbackLine("sediment depth", "sediment", f.value));
            }
            depth = base::scaleByUnit(cells[1], depth, f.value);
        } else {
            depth = base::scaleByUnit(cells[1], depth, *factor);
        }
        model::PipeLayoutType& pipe = model::PipeLayout[found->second];
        // A pipe named in several rows keeps the last row's depth.
        pipe.SedimentDepth = depth;
        if (depth < 0) {
            pipe.SedimentDepth = 0;
            appendLogLineOnce(model::networkInfo(), negativeSedimentLine(name));
        }
    }
    // Rows that name no pipe of the network: the wrong file, refused rather
    // than taken as "no sediment anywhere".
    if (rows > 0 && atPipes == 0) {
        sink.inform(noNetworkRowsMessage("sediment", r.SedimentFileName.utf8(), rows, firstName, "pipe"));
        return false;
    }
    // The shapes are built only after every row, so each table uses the pipe's final depth.
    BuildSedimentShapes();
    return true;
}

namespace {

// The sediment conversion changes no per-step array.
constexpr StepArrays kUntouchedBySediment =
    StepArray::VarParCstart | StepArray::VarParEnd | StepArray::VarParCstartPlot | StepArray::PipeLoadedPar |
    StepArray::PipeFlowPar | StepArray::WaterHydraulics | StepArray::GasHydraulics | StepArray::NodeVaried |
    StepArray::WallShear | StepArray::GasWater;

} // namespace

// Returns NotStarted when nothing was changed: a conversion was already running, there is no
// network, or no file was chosen. Returns Failed when the network fails to load or the read or
// write fails.
ConversionResult ConvertSedimentFile(BuilderUi& ui, bool reload) {
    if (conversionRunning()) return ConversionResult::NotStarted;
    switch (ensureNetworkLoaded(ui, false)) {
    case Needed::Loaded: break;
    case Needed::Missing: ui.inform(std::string(kNetworkBeforeSedimentMessage)); return ConversionResult::NotStarted;
    case Needed::Failed: return ConversionResult::Failed;
    }
    auto& r = ProjectSetupRecord;
    const auto chosen =
        chooseInputFile(ui, reload, r.SedimentFileName.utf8(), "Convert a pipe sediment depth file (*.txt)|*.txt",
                        "Convert a file sediment depth file of text format to Corvane format");
    if (!chosen) return ConversionResult::NotStarted;
    const std::string sedimentFile = *chosen;
    const std::string projectFile = currentProjectFile();

    ConversionRunning running;
    BusyButton busy(ui, BuilderButton::ConvertSedData);
    std::vector<std::string> notDeleted;
    try {
        ConversionTransaction tx(projectFile, ConversionTransaction::Start::FromLiveModel, {}, kUntouchedBySediment);
        // The name is stored before the read, because ReadSedimentFile takes its path from
        // ProjectSetupRecord.
        storeName(r.SedimentFileName, sedimentFile);
        // A record file name already set is kept; otherwise one is derived from the network file
        // and the project, with the ".ssh" extension.
        if (r.SedShapeRecordFile.empty())
            storeName(r.SedShapeRecordFile, recordFileName(r.NetworkFileName.utf8(), projectFile, ".ssh"));
        // The log's earlier lines are loaded first, so the staged log holds them together with
        // this read's lines.
        readLogBack(r.NetworkInfoLogFile.utf8(), model::networkInfo());
        // ReadSedimentFile has already shown its message, so ConversionStopped skips the commit
        // and returns Failed without a second one.
        if (!ReadSedimentFile(ui)) throw ConversionStopped{};
        // Only the first nSedShapes tables are written.
        tx.stageRecords(r.SedShapeRecordFile.utf8(), firstRecords(model::PipeSedShapes, r.nSedShapes));
        if (!r.NetworkInfoLogFile.empty())
            tx.stage(r.NetworkInfoLogFile.utf8(), messageListText(model::NetworkInfoLog, model::NetworkInfoCount));
        // The pipe records are written again because the depths, and each SedShapeNo, may have
        // changed.
        tx.stageRecords(r.NetworkRecordFile.utf8(), firstRecords(model::PipeLayout, r.nPipes));
        notDeleted = tx.commit();
    } catch (const ConversionStopped&) {
        return ConversionResult::Failed;
    } catch (const std::exception& e) {
        ui.error(notConvertedMessage(e, "sediment file"));
        return ConversionResult::Failed;
    }
    // Files the commit could not delete are reported as a warning, but the conversion still counts
    // as Converted.
    if (!notDeleted.empty()) ui.warn(notDeletedMessage(notDeleted));
    return ConversionResult::Converted;
}

} // namespace corvane::project
