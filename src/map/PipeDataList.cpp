/*
 * Builds the pipe view's data list from the model arrays and changes nothing in them. pipeMeans
 * picks a steady project's mean velocity, depth and air velocity. pipeDataLines takes those means
 * and the display options and emits the pipe's lines through the Lines collector, each line
 * carrying its shown text and its unformatted value. flowPathSummaryLines sums a path's step-0
 * hydraulics. A negative ID, or a pipe, node or step past the end of a result array, reads as a
 * zero record through entryOrZero and nodeOrZero, so a missing result gives zeros and no failure.
 */
#include "map/PipeDataList.h"

#include <algorithm>
#include <cmath>

#include "base/DateTime.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"

namespace corvane::map {

namespace {

using model::ProjectSetupRecord;

// The depth the hydraulics give a pipe that flows full (a force main, a
// surcharged gravity pipe), m.
constexpr double kFullFlowDepth = 1'000'000;

// Returns the element at [row][column], or a static default-constructed T for a negative or
// out-of-range row or column; that static lives for the whole program, so the returned reference
// stays valid after the call.
template <class T>
const T& entryOrZero(const model::PipeStepArray<T>& a, std::int64_t row, std::int64_t column) {
    static const T zero{};
    if (row < 0 || column < 0 || static_cast<std::size_t>(row) >= a.size() ||
        static_cast<std::size_t>(column) >= a.columns())
        return zero;
    return a[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

const model::NodeFixedType& nodeOrZero(std::int64_t node) {
    static const model::NodeFixedType zero{};
    if (node < 0 || static_cast<std::size_t>(node) >= model::NodeFixed.size()) return zero;
    return model::NodeFixed[static_cast<std::size_t>(node)];
}

// The shape test ignores case through foldCase; a shape that does not fold to "circ" takes Height
// as its section, and its list shows height and width in place of a diameter.
bool isCircular(const model::PipeLayoutType& l) { return model::SortedNameList::foldCase(l.PipeShape.view()) == "circ"; }

// The year of a date value; 0 for a value that is no date.
int yearOf(double date) {
    // A non-finite value, or one whose magnitude exceeds 3.0e6, is never passed to decodeDate and
    // yields year 0.
    if (!std::isfinite(date) || std::fabs(date) > 3.0e6) return 0;
    int year = 0, month = 0, day = 0;
    base::decodeDate(date, year, month, day);
    return year;
}

// Collects the data lines in order; the numeric add methods pair the shown text (caption,
// formatted number, unit) with the number in general form, both using the decimal separator given
// at construction.
class Lines {
public:
    explicit Lines(char sep) : m_sep(sep) {}

    void line(const std::string& shown, const std::string& value) { m_out.push_back({shown, value}); }
    void text(const std::string& caption, const std::string& word) { m_out.push_back({caption + word, word}); }
    void fixed(const std::string& caption, double value, int decimals, const std::string& unit) {
        // The shown text is rounded to `decimals` places while the copied value keeps full
        // precision, so 0.123456 with 3 decimals shows 0.123 but copies the general form.
        m_out.push_back({caption + base::formatFixed(value, decimals, m_sep) + unit, general(value)});
    }
    void formatted(const std::string& caption, double value, const std::string& shown, const std::string& unit) {
        m_out.push_back({caption + shown + unit, general(value)});
    }
    // A quantity that cannot be formed.
    void unknown(const std::string& caption, const std::string& unit) { m_out.push_back({caption + "-" + unit, "-"}); }
    // A quantity that may be unknown.
    void fixed(const std::string& caption, std::optional<double> value, int decimals, const std::string& unit) {
        // A missing or non-finite number falls back to "-", so a caller can pass a quotient
        // straight in.
        if (value && std::isfinite(*value))
            fixed(caption, *value, decimals, unit);
        else
            unknown(caption, unit);
    }
    std::string general(double value) const { return base::formatGeneral(value, m_sep); }
    std::vector<DataLine> take() { return std::move(m_out); }

private:
    char m_sep;
    std::vector<DataLine> m_out;
};

// a / b when b is not 0 and both are known.
std::optional<double> quotient(std::optional<double> a, std::optional<double> b) {
    // A missing operand or a zero divisor gives nothing, and nested calls carry that through
    // several divisions to the "-" that Lines::fixed shows.
    if (!a || !b || *b == 0) return std::nullopt;
    return *a / *b;
}

} // namespace

// Worked: nSteps 120, IniHours 24 and TimeStepHours 1 give 96 steps at 24 steps a day, which is 4
// days. A zero, negative, NaN or infinite result returns nothing, so the dosed lines show "-" and
// are never divided by it.
std::optional<double> dosingDays() {
    if (!ProjectSetupRecord.FlowVariation) return 1.0;
    const double steps = static_cast<double>(ProjectSetupRecord.nSteps) - model::ParSetRecord.IniHours;
    const double days = steps / (24 / ProjectSetupRecord.TimeStepHours);
    if (!(days > 0) || !std::isfinite(days)) return std::nullopt;
    return days;
}

PipeMeans pipeMeans(std::size_t pipe) {
    PipeMeans m;
    if (ProjectSetupRecord.FlowVariation || pipe >= model::PipeLayout.size()) return m;
    const auto& l = model::PipeLayout[pipe];
    const auto p = static_cast<std::int64_t>(pipe);
    // The process pass stores the means of every pipe step from the pipe's own
    // profile; before a run there are none.
    if (pipe >= model::StepVwMean.size() || model::StepVwMean.columns() == 0) {
        const auto& water = entryOrZero(model::WaterHydraulics, p, 0);
        // Without stored step means, a backwater pipe has no single normal-flow value, so all
        // three means stay empty.
        if (water.HasBW) return m;
        m.V = water.Vw;
        m.D = water.y_n;
        m.G = entryOrZero(model::GasHydraulics, p, 0).vg;
    } else {
        m.V = static_cast<double>(entryOrZero(model::StepVwMean, p, 0));
        m.D = static_cast<double>(entryOrZero(model::StepDepthMean, p, 0));
        m.G = static_cast<double>(entryOrZero(model::StepVgMean, p, 0));
    }
    // The hydraulics give a pipe that flows full the depth kFullFlowDepth.
    const double section = isCircular(l) ? l.Di : l.Height;
    // Any depth at or above half of kFullFlowDepth counts as full and becomes the section height;
    // the sediment depth is then taken off every depth. Worked: a full circular pipe with Di 0.6
    // and 0.05 m of sediment gives D 0.55.
    if (*m.D >= kFullFlowDepth / 2) m.D = section;
    *m.D -= l.SedimentDepth;
    return m;
}

std::string volumeText(double volume, char sep) {
    int decimals = 3;
    // The thresholds are strict: 100 keeps 3 decimals, 100.5 gets 2, 1500 gets 1 and 20000 gets
    // none.
    if (volume > 100) decimals = 2;
    if (volume > 1000) decimals = 1;
    if (volume > 10000) decimals = 0;
    return base::formatFixed(volume, decimals, sep);
}

std::vector<DataLine> pipeDataLines(std::size_t pipe, const PipeMeans& means, const DataListOptions& options) {
    if (pipe >= model::PipeLayout.size()) return {};
    const auto& l = model::PipeLayout[pipe];
    const auto p = static_cast<std::int64_t>(pipe);
    const bool steady = !ProjectSetupRecord.FlowVariation;
    const bool circular = isCircular(l);
    const char sep = options.sep;
    Lines out(sep);

    out.text("Pipe name: ", l.PipeName.utf8());
    out.text("Upstream Node: ", l.UpNodeName.utf8());
    out.text("Downstream Node: ", l.DwNodeName.utf8());
    if (l.PipeType == "G") out.line("Pipe type: Gravity sewer", "Gravity sewer");
    if (l.PipeType == "P") out.line("Pipe type: Force main", "Force main");
    if (l.PipeType == "C") out.line("Pipe type: Chamber", "Chamber");
    out.text("Link type: ", l.PipeTypeLong.utf8());
    out.text("Pipe material: ", l.PipeMaterial.utf8());
    if (l.Corrodible) {
        out.line("Pipe material is corrodable", "Corrodable");
        out.formatted("The equivalent alkalinity is ", l.EqAlk, base::formatF(l.EqAlk, 12, 2, sep), "");
    } else {
        out.line("Pipe material is corrosion resistant", "Corrosion resistant");
    }
    out.text("Pipe shape: ", l.PipeShape.utf8());
    out.fixed("Pipe length: ", l.Length, 1, " m");
    if (circular) {
        out.fixed("Pipe diameter: ", l.Di, 3, " m");
    } else {
        out.fixed("Pipe height: ", l.Height, 3, " m");
        out.fixed("Pipe width: ", l.Width, 3, " m");
    }
    out.fixed("Slope: ", l.Slope, 5, " m/m");
    out.fixed("Upstream invert: ", l.UpZ, 3, " m");
    out.fixed("Dwstream invert: ", l.DwZ, 3, " m");
    if (ProjectSetupRecord.PipeAgeGiven) {
        // yearOf gives 0 for a missing date, so any year below 2 shows as unknown, while the
        // copied value is still the number, e.g. "0".
        const int year = yearOf(l.Age);
        const std::string yearText = std::to_string(year);
        out.line(year >= 2 ? "Year placed: " + yearText : std::string("Year placed: unknown"), yearText);
    }

    // The hydraulic, air-volume and end-node lines exist only for step 0 of a steady project; a
    // flow variation skips this whole block.
    if (steady) {
        const auto& water = entryOrZero(model::WaterHydraulics, p, 0);
        const auto& gas = entryOrZero(model::GasHydraulics, p, 0);
        const bool forceMain = l.PipeType == "P";
        out.fixed("Water flow: ", water.Qw, 6, " m3/s");
        out.fixed("Water velocity: ", means.V, 3, " m/s");
        out.fixed("Mean water depth: ", means.D, 3, " m");
        const std::optional<double> full = circular ? l.Di : l.Height;
        // Worked: D 0.3 in a pipe with Di 0.6 gives 100 × 0.3 / 0.6 = 50 %; an unknown D or a zero
        // section shows "-".
        out.fixed("Relative water depth: ", quotient(means.D ? std::optional(100 * *means.D) : std::nullopt, full), 0,
                  " %");
        // The test reads the step-0 hydraulic velocity, but the time divides Length by the mean V:
        // 360 m at 0.5 m/s is 720 s, shown as 0.200 h.
        if (water.Vw > 0) {
            const auto hours = quotient(quotient(l.Length, means.V), 3600.0);
            out.fixed("Water residence time: ", hours, 3, " h");
        }
        out.fixed("Bottom shear stress: ", static_cast<double>(entryOrZero(model::WallShear, p, 0)), 3, " Pa");
        if (!forceMain) {
            out.fixed("Air velocity: ", gas.vg, 5, " m/s");
            out.fixed("Air flow: ", gas.Qg, 6, " m3/s");
        }
        // The air time is left out only for a known mean of exactly zero, and an unknown G still
        // prints "-"; taking the absolute value turns a negative mean air velocity into a positive
        // time.
        if (!means.G || *means.G != 0) {
            const auto g = means.G ? std::optional(std::fabs(*means.G)) : std::nullopt;
            out.fixed("Air residence time: ", quotient(quotient(l.Length, g), 3600.0), 3, " h");
        }
        const double waterVolume = water.AwMean * l.Length;
        const double airVolume = gas.AgMean * l.Length;
        out.formatted("Water volume: ", waterVolume, volumeText(waterVolume, sep), " m³");
        out.formatted("Air volume: ", airVolume, volumeText(airVolume, sep), " m³");

        const bool up = options.upstreamNode;
        const std::string end = up ? "Upstr" : "Dwstr";
        // options.upstreamNode chooses the node. Its offgas lines follow only when its QgIntake is
        // negative, and the tracer line only when a tracer is chosen for the chart.
        const auto& node = entryOrZero(model::NodeVaried, up ? l.UpNodeIDno : l.DwNodeIDno, 0);
        out.fixed(end + " node air intake: ", node.QgIntake, 6, " m3/s");
        if (node.QgIntake < 0) {
            out.fixed(end + " node H2S offgas: ", node.pH2Sg * 1e6, 2, " ppm");
            out.fixed(end + " node methyl merc. offgas: ", node.pMMg * 1e6, 3, " ppm");
            if (options.tracerChosen) out.fixed(end + " node tracer offgas: ", node.pTracerg * 1e6, 3, " ppm");
        }
    }

    if (l.SedimentDepth > 0) out.fixed("Sediment depth: ", l.SedimentDepth, 3, " m");

    const auto& results = pipe < model::PipeResults.size() ? model::PipeResults[pipe] : model::PipeResultsType{};
    if (results.DosingUpstream) {
        const std::optional<double> days = dosingDays();
        // Each amount is sum / perKg / days: a SumDosedNO3 of 48000 over 4 days gives 48000 / 1000
        // / 4 = 12.0 kg/d. The masses show only when positive; the base is divided by 1 and shows
        // whenever it is nonzero, negative included.
        auto dosed = [&](const char* caption, float sum, double perKg, const char* unit, bool shown) {
            if (!shown) return;
            const auto amount = quotient(static_cast<double>(sum) / perKg, days);
            out.fixed(caption, amount, 1, unit);
        };
        dosed("Dosed mass of FeII: ", results.SumDosedFeII, 1000, " kg/d", results.SumDosedFeII > 0);
        dosed("Dosed mass of FeIII: ", results.SumDosedFeIII, 1000, " kg/d", results.SumDosedFeIII > 0);
        dosed("Dosed mass of NO3: ", results.SumDosedNO3, 1000, " kg/d", results.SumDosedNO3 > 0);
        dosed("Dosed mass of O2: ", results.SumDosedO2, 1000, " kg/d", results.SumDosedO2 > 0);
        dosed("Dosed mass of H2O2: ", results.SumDosedH2O2, 1000, " kg/d", results.SumDosedH2O2 > 0);
        dosed("Dosed mass of OCl: ", results.SumDosedOCl, 1000, " kg/d", results.SumDosedOCl > 0);
        dosed("Dosed equiva. of base: ", results.SumDosedBase, 1, " eq/d", results.SumDosedBase != 0);
    }

    // The upstream node's water and air at step 0, also in a flow variation.
    if (nodeOrZero(l.UpNodeIDno).Vtot > 0) {
        const auto& node = entryOrZero(model::NodeVaried, l.UpNodeIDno, 0);
        out.fixed("Up node water volume: ", node.Vwat, 3, " m3");
        // The residence time is Vwat / QwFrNode in seconds, turned into hours; it is left out when
        // QwFrNode is not above 0.
        if (node.QwFrNode > 0) out.fixed("Up node water residence time: ", node.Vwat / node.QwFrNode / 3600, 2, " h");
        // Partial pressures are scaled by 1e6 to ppm; the methane and tracer lines appear only
        // when positive, the others always.
        out.fixed("Up node air oxygen: ", node.pO2g * 1e6, 0, " ppm");
        if (node.pCH4g > 0) out.fixed("Up node air methane: ", node.pCH4g * 1e6, 1, " ppm");
        out.fixed("Up node air hydrogen sulfide: ", node.pH2Sg * 1e6, 2, " ppm");
        out.fixed("Up node air methyl mercpatan: ", node.pMMg * 1e6, 3, " ppm");
        if (node.pTracerg > 0) out.fixed("Up node air tracer: ", node.pTracerg * 1e6, 3, " ppm");
        out.fixed("Up node air carbon dioxide: ", node.pCO2g * 1e6, 0, " ppm");
        out.fixed("Up node concrete corrosion: ", node.SurfaceCorrosion, 3, " mm/y");
    }
    return out.take();
}

// Entries that are negative or beyond the layout are dropped first, so the start and end pipes are
// the first and last valid ones, and a path with none gives an empty list. The volumes sum each
// pipe's mean area times its length.
std::vector<DataLine> flowPathSummaryLines(const std::vector<std::int32_t>& path, char sep) {
    std::vector<std::size_t> pipes;
    for (const std::int32_t q : path)
        if (q >= 0 && static_cast<std::size_t>(q) < model::PipeLayout.size()) pipes.push_back(static_cast<std::size_t>(q));
    if (pipes.empty()) return {};
    double waterTime = 0, airTime = 0, waterVolume = 0, airVolume = 0;
    for (const std::size_t q : pipes) {
        const auto p = static_cast<std::int64_t>(q);
        const auto& water = entryOrZero(model::WaterHydraulics, p, 0);
        const auto& gas = entryOrZero(model::GasHydraulics, p, 0);
        waterTime += water.ResidenceTimeW;
        airTime += gas.ResidenceTimeG;
        waterVolume += water.AwMean * model::PipeLayout[q].Length;
        airVolume += gas.AgMean * model::PipeLayout[q].Length;
    }
    Lines out(sep);
    out.text("Start pipe: ", model::PipeLayout[pipes.front()].PipeName.utf8());
    out.text("End pipe: ", model::PipeLayout[pipes.back()].PipeName.utf8());
    out.formatted("Water travel time: ", waterTime, base::formatFixed(waterTime / 3600, 2, sep), " h");
    out.formatted("Air travel time: ", airTime, base::formatFixed(airTime / 3600, 2, sep), " h");
    out.formatted("Water volume: ", waterVolume, volumeText(waterVolume, sep), " m³");
    out.formatted("Air volume: ", airVolume, volumeText(airVolume, sep), " m³");
    return out.take();
}

} // namespace corvane::map
