/*
 * Writes a tab-separated text file with each loaded pipe's air flow and its upstream and
 * downstream node pressures, taken from the project's loaded results. With flow variation, a row
 * holds the mean over the steps, then one flow and pressure triple per step, and each step is
 * headed by its time. Pipes loaded at no step are left out, and a pipe loaded at only some steps
 * throws before the file is opened. Text is built in a string, handed to the writer in chunks,
 * committed after the last row, and a status line is returned. proposedAirFlowFileName suggests a
 * name from the project file.
 */
#include "ventilation/AirFlowFile.h"

#include <filesystem>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "model/Globals.h"
#include "ventilation/NodeVents.h"

namespace corvane::ventilation {

namespace fs = std::filesystem;

std::string proposedAirFlowFileName(const std::string& projectFile) {
    // stem() drops the directory and the last extension: "/p/Plant.cvp" gives "Plant Air
    // Flow.txt".
    return fs::path(projectFile).stem().string() + " Air Flow.txt";
}

std::string WriteCVairFlowFile(const std::string& path, char sep, int firstShownStep,
                               const std::function<std::string()>& timeText) {
    const auto& r = model::ProjectSetupRecord;
    const auto& loaded = model::PipeLoadedPar;
    // Only pipes present in both the vent layout and the loaded results get a row.
    const std::size_t pipes = std::min<std::size_t>(ventPipeCount(), loaded.size());
    if (loaded.empty() || loaded.columns() == 0) throw VentInputError(kNoAirFlowDataMessage);
    const bool variation = r.FlowVariation;
    // For example, nSteps 0 gives 1 step, and nSteps 48 with 24 loaded columns gives 24; without
    // variation only step 0 is used.
    const std::size_t n = variation ? std::min<std::size_t>(std::max<std::uint32_t>(r.nSteps, 1), loaded.columns()) : 1;

    // Which pipes get a row; a pipe loaded at some steps only refuses the file.
    std::vector<bool> row(pipes, false);
    for (std::size_t p = 0; p < pipes; ++p) {
        std::size_t count = 0;
        for (std::size_t j = 0; j < n; ++j) count += loaded[p][j].BKQgLoaded ? 1 : 0;
        // With n=4, a pipe loaded at 3 steps throws, and a pipe loaded at none is simply skipped.
        if (count != 0 && count != n) throw VentInputError(kPartlyLoadedMessage);
        row[p] = count == n;
    }

    // A name the user chose: a link there is the user's, and followed.
    base::AtomicFileWriter file(path, base::LinkAtName::Follow);
    std::string out;
    auto flow = [&](double x) {
        out += '\t';
        base::appendF(out, x, 15, 8, sep);
    };
    auto pressure = [&](double x) {
        out += '\t';
        base::appendF(out, x, 15, 4, sep);
    };
    if (!variation) {
        out += "Asset ID\tAir flow\tUpstr node pressure\tDownstr node pressure\r\nUnits:\tm3/s\tPa\tPa\r\n";
    } else {
        out += "Asset ID\tAir flow\tUpstr node pressure\tDwstr node pressure";
        for (std::size_t j = 0; j < n; ++j) {
            out += '\t';
            // The time is the step index less firstShownStep, times the step length. For example,
            // step 0 with firstShownStep 2 and 0.5 h gives -1. The two extra tabs leave the time
            // over the first of its three columns.
            out += base::formatGeneral((static_cast<double>(j) - firstShownStep) * r.TimeStepHours, sep);
            out += "\t\t";
        }
        out += "\r\nUnits:\tm3/s\tPa\tPa";
        for (std::size_t j = 0; j < n; ++j) out += "\tm3/s\tPa\tPa";
        out += "\r\n";
    }
    for (std::size_t p = 0; p < pipes; ++p) {
        if (!row[p]) continue;
        const auto steps = loaded[p];
        out += model::PipeLayout[p].PipeName.utf8();
        if (!variation) {
            flow(steps[0].BKQg);
            pressure(steps[0].BKpUp);
            pressure(steps[0].BKpDw);
        } else {
            double q = 0, up = 0, dw = 0;
            for (std::size_t j = 0; j < n; ++j) {
                q += steps[j].BKQg;
                up += steps[j].BKpUp;
                dw += steps[j].BKpDw;
            }
            const double count = static_cast<double>(n);
            flow(q / count);
            pressure(up / count);
            pressure(dw / count);
            for (std::size_t j = 0; j < n; ++j) {
                flow(steps[j].BKQg);
                pressure(steps[j].BKpUp);
                pressure(steps[j].BKpDw);
            }
        }
        out += "\r\n";
        // Flushing past 1 MiB keeps the buffered text bounded however many pipes there are.
        if (out.size() > (1u << 20)) {
            file.write(out);
            out.clear();
        }
    }
    file.write(out);
    file.commit();
    // Without a timeText function the message ends just after "at ".
    return fs::path(path).filename().string() + " was written at " + (timeText ? timeText() : std::string());
}

} // namespace corvane::ventilation
