/*
 * Runs the dosing calibration dialog's logic without a window, keeping the global DoseCalRows as
 * the one shared state. showDoseCalRows puts the rows into a DoseCalForm. takeDoseCalForm reads
 * the form back all or nothing, and SaveDoseCalibrateData then writes the rows to a file. The two
 * loaders replace the rows from a file. runDoseCalibration chains parameter reading, network, flow
 * and dosing loading, the save, PrepareDoseCalRows and AutoDose, in that order.
 * TransferDoseCalRows and doseCalExportText pass the included rows on to the dosing plan or to a
 * tab-separated text; base amounts are stored at a thousandth of what the grid shows.
 */
#include "automation/DoseCalibration.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "automation/DosingSetup.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "engine/quality/RunCommands.h"
#include "map/PickState.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/SortedNameList.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/conversions/DosingConversion.h"

namespace corvane::automation {

namespace {

using project::DoseCalRow;
using project::DoseCalRows;
using project::kDoseCalRowCount;

// The ChemicalNo of "Strong base", the eighth entry of the chemical texts; only it uses molar
// units and the ×1000 / ÷1000 amount scaling.
constexpr std::int32_t kBase = 7;

std::size_t pipeCount() {
    // Bounded by both the record's pipe count and the layout's size, so the PipeLayout indexing
    // below stays in range when the two disagree.
    return std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
}

// The first pipe whose name equals `name` without regard to letter case; -1 none.
std::int32_t pipeNamed(std::string_view name) {
    // Folded once, outside the loop; "p1" matches "P1", and among duplicate names the lowest index
    // wins.
    const std::string folded = model::SortedNameList::foldCase(name);
    const std::size_t count = pipeCount();
    for (std::size_t p = 0; p < count; ++p)
        if (model::SortedNameList::foldCase(model::PipeLayout[p].PipeName.view()) == folded)
            return static_cast<std::int32_t>(p);
    return -1;
}

const model::DosingType* firstPointOf(std::int32_t pipe) {
    // -1 from pipeNamed arrives here and yields null, so callers can chain the two without a
    // separate check.
    if (pipe < 0) return nullptr;
    for (const model::DosingType& point : model::DosingPoints)
        if (point.n == static_cast<std::uint32_t>(pipe)) return &point;
    return nullptr;
}

std::string gridText(double value, char sep) { return base::formatF(value, 12, 5, sep); }

// The heading of a limit column, for messages naming a cell.
std::string_view limitName(int column) {
    // Columns 3, 5 and 7 are the three limit "Target" columns; every other column falls to the
    // last name.
    switch (column) {
    case 3: return "Max sulfide at target";
    case 5: return "Min chemical at target";
    default: return "Max chemical at target";
    }
}

} // namespace

const std::array<std::string_view, 8> kDoseCalChemicalTexts{
    "Iron II (as Fe)",    "Iron III (as Fe)",       "Nitrate (as N)",        "Oxygen (as O2)",
    "Peroxide (as H2O2)", "Hypochlorite (as OCl-)", "Mg(OH)2 (as Mg(OH)2)", "Strong base (as OH-)",
};
const std::array<std::string_view, 8> kDoseCalExportTexts{"Fe2", "Fe3", "NO3", "O2", "H2O2", "OCl", "Mg(OH)2", "Base"};
const std::array<std::string_view, kDoseCalGridColumns> kDoseCalHeadings{
    "Injection pipe", "Inject amount", "Target pipe", "Target", "Actual",
    "Target",         "Actual",        "Target",      "Actual", "Scaled",
};

std::array<std::string_view, 2> doseCalUnitTexts(std::int32_t chemical) {
    // Only chemical 7 gets molar units; every other number, even one out of range, gets the mass
    // units.
    if (chemical == kBase) return {"mol/s", "mol/m3"};
    return {"g/s", "mg/L"};
}

void showDoseCalRows(DoseCalForm& form, char sep) {
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        const DoseCalRow& row = DoseCalRows[r];
        // An out-of-range chemical or unit becomes -1, so its combo shows nothing chosen.
        form.chemical[r] = row.ChemicalNo >= 0 && row.ChemicalNo <= kBase ? row.ChemicalNo : -1;
        form.unit[r] = row.AmountUnitNo == 0 || row.AmountUnitNo == 1 ? row.AmountUnitNo : -1;
        // Grid row r + 1, because row 0 holds the headings.
        auto& cells = form.cells[r + 1];
        for (std::string& cell : cells) cell.clear();
        // A row that is excluded and names no pipe stays blank instead of showing zero amounts and
        // limits.
        if (row.DoseInclude || !row.InjectionPipeName.empty() || !row.TargetPipeName.empty()) {
            cells[0] = row.InjectionPipeName.utf8();
            // Base amounts are shown ×1000: a stored 0.002 shows as "2.00000".
            cells[1] = gridText(row.ChemicalNo == kBase ? row.InjectAmount * 1000 : row.InjectAmount, sep);
            cells[2] = row.TargetPipeName.utf8();
            cells[3] = gridText(row.MaxSulfideTarget, sep);
            cells[5] = gridText(row.MinChemTarget, sep);
            cells[7] = gridText(row.MaxChemTarget, sep);
            form.include[r] = row.DoseInclude;
            form.downstream[r] = !row.TargetAtUpstream;
            // Each filled row writes the edit again, so the last filled row's ScaleBy is shown;
            // takeDoseCalForm gives every row the same value.
            form.scaleText = base::formatGeneral(row.ScaleBy, sep);
        } else {
            form.include[r] = false;
            form.downstream[r] = true;
        }
    }
    for (std::size_t c = 0; c < kDoseCalHeadings.size(); ++c) form.cells[0][c] = std::string(kDoseCalHeadings[c]);
}

void DoseCalFormView::setGridCell(int column, int row, const std::string& text) {
    // Coordinates outside the grid are ignored rather than indexing past the arrays.
    if (column < 0 || column >= kDoseCalGridColumns || row < 0 || row >= kDoseCalGridRows) return;
    m_form.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
}

bool takeDoseCalForm(DoseCalForm& form, base::MessageSink& sink, char sep) {
    // Every limit cell and the scale edit first: a bad one changes nothing.
    std::array<std::array<double, 3>, kDoseCalRowCount> limits{};
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r)
        for (int k = 0; k < 3; ++k) {
            // k = 0, 1, 2 gives columns 3, 5, 7, matching limitName.
            const int column = 3 + 2 * k;
            const std::string& cell = form.cells[r + 1][static_cast<std::size_t>(column)];
            double v = 0;
            // An empty limit cell stays 0. A cell that does not parse or is infinite or NaN stops
            // here with the 0-based column named, before any row changes.
            if (!cell.empty() && (!base::parseNumber(cell, sep, v) || !std::isfinite(v))) {
                sink.error("Row " + std::to_string(r + 1) + ", column " + std::to_string(column) + " (" +
                           std::string(limitName(column)) + "): " + cell +
                           " is not a real number. Nothing was saved.");
                return false;
            }
            limits[r][static_cast<std::size_t>(k)] = v;
        }
    double scale = 0;
    if (!base::parseNumber(form.scaleText, sep, scale) || !std::isfinite(scale)) {
        sink.error("Scale result by: " + form.scaleText + " is not a real number. Nothing was saved.");
        return false;
    }

    // Work on a copy so that DoseCalRows changes only at the end; fields this loop never sets,
    // such as the actuals, are carried over from the current rows.
    std::array<DoseCalRow, kDoseCalRowCount> rows = DoseCalRows;
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        DoseCalRow& row = rows[r];
        auto& cells = form.cells[r + 1];
        row.ChemicalNo = form.chemical[r];
        row.AmountUnitNo = form.unit[r];
        bool included = form.include[r];
        // An included row needs a chemical 0..7 and a unit 0 or 1; otherwise its tick is cleared
        // as well, so the form shows the exclusion.
        if (included && (row.ChemicalNo < 0 || row.ChemicalNo > kBase || row.AmountUnitNo < 0 || row.AmountUnitNo > 1)) {
            included = false;
            form.include[r] = false;
            sink.error("Row " + std::to_string(r + 1) + " has no chemical or no unit chosen and is excluded from "
                       "the simulations");
        }
        // An excluded row keeps its previous InjectAmount, since only included rows parse column
        // 1.
        row.DoseInclude = included;
        if (included) {
            if (cells[1].empty()) cells[1] = "1";
            double amount = 0;
            // A bad amount does not stop the save: it is reported, and both the value and the cell
            // become 1.
            if (!base::parseNumber(cells[1], sep, amount) || !std::isfinite(amount)) {
                sink.error(cells[1] + " is not a real number");
                amount = 1;
                cells[1] = "1";
            }
            if (amount == 0) amount = 1;
            // The reverse of the display scaling: a base amount typed as "2" is stored as 0.002.
            if (row.ChemicalNo == kBase) amount /= 1000;
            row.InjectAmount = amount;
        }
        row.TargetAtUpstream = !form.downstream[r];
        row.InjectionPipeName.assignUtf8(cells[0]); // cut to 50 characters
        row.TargetPipeName.assignUtf8(cells[2]);
        row.MaxSulfideTarget = limits[r][0];
        row.MinChemTarget = limits[r][1];
        row.MaxChemTarget = limits[r][2];
    }
    // One scale for every row, taken from the single edit.
    for (DoseCalRow& row : rows) row.ScaleBy = scale;
    // The only point where DoseCalRows changes.
    DoseCalRows = rows;
    return true;
}

bool SaveDoseCalibrateData(DoseCalForm& form, const std::string& path, base::MessageSink& sink, char sep,
                           base::LinkAtName links) {
    // The rows are committed before the write, so a failed write returns false with DoseCalRows
    // already updated.
    if (!takeDoseCalForm(form, sink, sep)) return false;
    try {
        project::writeDoseCalFile(path, DoseCalRows, links);
    } catch (const std::exception& e) {
        sink.error(e.what());
        return false;
    }
    return true;
}

std::string projectDoseCalFile() { return model::ProjectSetupRecord.DoseCalFile.utf8(); }

bool loadProjectDoseCalFile(base::MessageSink& sink) {
    const std::string path = projectDoseCalFile();
    // No name, or no file at that name: false, and the rows are untouched.
    if (path.empty() || !base::fileExists(path)) return false;
    try {
        DoseCalRows = project::readDoseCalFile(path);
        return true;
    } catch (const std::exception& e) {
        // Reset before either branch, so every failed read ends with default rows and a true
        // result.
        project::ResetDoseCalRows();
        // Only the project's own file (beside its network text file,
        // wherever that lies) is written anew.
        if (const std::string refusal = project::calibrationFileRefusal(path); !refusal.empty()) {
            // A FileError's reason() is preferred to what() for the message about a file that is
            // not the project's own.
            const auto* fileError = dynamic_cast<const base::FileError*>(&e);
            sink.error(project::notOwnFileLeftMessage(path, fileError ? fileError->reason() : e.what(),
                                                      "dosing calibration file", refusal,
                                                      "the dosing calibration rows are set to their defaults"));
            return true;
        }
        try {
            // The defaults are written back; if that write fails too, both errors are joined in
            // one message.
            project::writeDoseCalFile(path, DoseCalRows);
            sink.error(std::string(e.what()) + "\n\nThe dosing calibration rows are set to their defaults.");
        } catch (const std::exception& w) {
            sink.error(std::string(e.what()) + "\n\n" + w.what());
        }
        return true;
    }
}

bool loadDoseCalDataset(const std::string& path, base::MessageSink& sink) {
    if (!base::fileExists(path)) {
        sink.error("The file " + path + " does not exist");
        return false;
    }
    try {
        // The assignment happens only after a complete read, so a failure leaves DoseCalRows as it
        // was.
        DoseCalRows = project::readDoseCalFile(path);
    } catch (const std::exception& e) {
        sink.error(std::string(e.what()) + "\n\nThe rows on the form are kept.");
        return false;
    }
    return true;
}

std::string doseCalDatasetName(const std::string& chosen) {
    std::filesystem::path p(chosen);
    // "a/run.txt" becomes "a/run.adc", and "run" becomes "run.adc".
    p.replace_extension(".adc");
    return p.string();
}

std::string exportNumberText(double value, char sep) {
    const double a = std::fabs(value);
    auto trimmed = [sep](std::string s) {
        // Text without a separator is returned unchanged, so integer text such as "100" keeps its
        // zeros.
        if (s.find(sep) == std::string::npos) return s;
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == sep) s.pop_back();
        return s;
    };
    // Non-finite values and magnitudes from 1e15 up use the general form, with no trimming.
    if (!std::isfinite(value) || a >= 1e15) return base::formatG(value, 15, 3, sep);
    // Fixed with 20 decimals, then trimmed: "2.5000…" becomes "2.5", and "3.000…" becomes "3" once
    // the bare separator is dropped.
    if (value == 0 || a >= 0.00001) return trimmed(base::formatF(value, 15, 20, sep));
    std::string e = base::formatE(value, 15, 3, sep);
    const std::size_t at = e.find('E');
    // Only the mantissa before 'E' is trimmed; the exponent part is kept as formatE wrote it.
    return trimmed(e.substr(0, at)) + e.substr(at);
}

std::string doseCalExportText(const std::string& scaleText, char sep) {
    std::string out = "Injection pipe\tTarget pipe\tChemical\tDosing\tUnit\tWater flow at injection point\t"
                      "Concentration of chemical at target\tConcentration of sulfide at target\t"
                      "Data at upstream or downstream node of target pipe\tScaled by " +
                      scaleText + "\r\n";
    for (const DoseCalRow& row : DoseCalRows) {
        if (!row.DoseInclude) continue;
        const bool base = row.ChemicalNo == kBase;
        // The unit follows FlowProp of the injection pipe's first dosing point when there is one,
        // and AmountUnitNo otherwise.
        const model::DosingType* point = firstPointOf(pipeNamed(row.InjectionPipeName.view()));
        const bool perM3 = point ? static_cast<bool>(point->FlowProp) : row.AmountUnitNo == 1;
        const std::string unit = base ? (perM3 ? "mole/m3" : "mole/s") : (perM3 ? "g/m3" : "g/s");
        // An out-of-range chemical gives an empty Chemical field.
        const std::string chemical = row.ChemicalNo >= 0 && row.ChemicalNo <= kBase
                                         ? std::string(kDoseCalExportTexts[static_cast<std::size_t>(row.ChemicalNo)])
                                         : std::string();
        out += row.InjectionPipeName.utf8() + '\t' + row.TargetPipeName.utf8() + '\t' + chemical + '\t' +
               exportNumberText(row.InjectAmount, sep) + '\t' + unit + '\t' + exportNumberText(row.QwInjection, sep) +
               '\t' + exportNumberText(row.ChemActual, sep) + '\t' + exportNumberText(row.SulfideActual, sep) + '\t' +
               (row.TargetAtUpstream ? "Upstream node" : "Downstream node") + '\t' +
               base::formatF(row.InjectAmount * row.ScaleBy * (base ? 1000 : 1), 15, 5, sep) + "\r\n";
    }
    return out;
}

bool TransferDoseCalRows(base::MessageSink& sink) {
    if (!model::NetworkLoaded) {
        sink.error("The model must have been run before the dosings from the autocalibration can be transfered to the "
                   "model");
        return false;
    }
    // At least one step, so every transferred series holds at least one value.
    const std::size_t steps = std::max<std::size_t>(1, model::ProjectSetupRecord.nSteps);
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r) {
        const DoseCalRow& row = DoseCalRows[r];
        if (!row.DoseInclude) continue;
        const std::int32_t pipe = pipeNamed(row.InjectionPipeName.view());
        if (pipe < 0) {
            sink.error("The pipe " + row.InjectionPipeName.utf8() + " is not in the network");
            continue;
        }
        // Set as soon as the pipe is found, before the chemical check, so a row skipped for its
        // chemical still moves the selection.
        map::SelectedPipe = pipe;
        if (row.ChemicalNo < 0 || row.ChemicalNo > kBase) {
            sink.error("Row " + std::to_string(r + 1) + " has no chemical chosen and is not transferred");
            continue;
        }
        model::DosingType& point =
            model::DosingPoints[firstOrNewDosingPoint(static_cast<std::uint32_t>(pipe), false)];
        std::vector<double>& series = dosingSeries(point, row.ChemicalNo);
        // Every entry becomes the amount, and the length is max(steps, current size): 24 steps
        // over 30 existing values gives 30 values.
        series.assign(std::max(steps, series.size()), row.InjectAmount);
        dosingMean(point, row.ChemicalNo) = row.InjectAmount;
        // Any unit other than 0 or 1 leaves FlowProp as it was.
        if (row.AmountUnitNo == 0) point.FlowProp = false;
        if (row.AmountUnitNo == 1) point.FlowProp = true;
        if (static_cast<std::size_t>(pipe) < model::PipeResults.size())
            model::PipeResults[static_cast<std::size_t>(pipe)].DosingUpstream = true;
    }
    // The file write decides the result, and it runs even when every row was skipped.
    return project::WriteDefaultDosingFile(sink);
}

DoseCalRunResult runDoseCalibration(engine::RunContext& run, engine::EngineHost& host, DoseCalForm& form,
                                    engine::AutoDoseView& view, char sep, const engine::AutoDoseOptions& options) {
    DoseCalRunResult result;
    model::RunNumber = 0;
    try {
        // The parameter file is read again so the run uses the saved parameters; a read error ends
        // the run before InitialiseRun.
        model::ParSetRecord = base::readSingleRecord<model::ParSetRecordT>(project::projectParameterFile());
    } catch (const std::exception& e) {
        host.error(e.what());
        return result;
    }
    engine::InitialiseRun(run);
    // Each load stops the run on failure or when RunAborted is set.
    if (!project::Loadconvertednetwork(host, host) || model::RunAborted) return result;
    if (!project::Loadconvertedflow(host, host) || model::RunAborted) return result;
    if (!project::LoadConvertedDosing(host) || model::RunAborted) return result;
    // The form is saved before preparation, so a bad limit or scale cell stops the run with
    // nothing changed.
    if (!SaveDoseCalibrateData(form, projectDoseCalFile(), host, sep)) return result;
    const bool prepared = engine::PrepareDoseCalRows(host);
    // Rows excluded during preparation have their ticks cleared before `prepared` is checked, so
    // the form matches the rows even when preparation fails.
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r)
        if (!DoseCalRows[r].DoseInclude) form.include[r] = false;
    if (!prepared) return result;
    host.RunStartTime = base::now();
    result.start = DoseCalStart::Ran;
    result.outcome = engine::AutoDose(run, host, view, options);
    // Synced again, since the run can exclude further rows.
    for (std::size_t r = 0; r < kDoseCalRowCount; ++r)
        if (!DoseCalRows[r].DoseInclude) form.include[r] = false;
    return result;
}

} // namespace corvane::automation
