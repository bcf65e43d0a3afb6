#pragma once
// The project of the benchmarks that run whole series of a network: the
// generated sewer network with its diurnal flows in flow-variation mode and
// ten output points with every quantity.
#include <filesystem>
#include <vector>

#include "GeneratedProject.h"
#include "GeneratedSewer.h"
#include "automation/PlotPoints.h"
#include "model/Globals.h"
#include "project/conversions/FlowConversion.h"

namespace benchsupport {

// "bench.cvp" in `dir` (emptied first) with `pipes` pipes and `steps` hourly
// steps; false when a step fails. Changes the model globals of the process.
inline bool buildFlowVariationProject(const std::filesystem::path& dir, int pipes, int steps) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    base::setDecimalSeparator('.');
    QuietBuilderUi ui;
    ui.chosenFile = (dir / "links.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedSewerLinkFile(pipes));
    if (project::createProjectFile((dir / "bench.cvp").string(), ui) != project::CommandResult::Done) return false;
    if (project::ConvertLinkFile(ui, false) != project::ConversionResult::Converted) return false;
    ui.chosenFile = (dir / "flows.txt").string();
    base::writeFileAtomic(ui.chosenFile, generatedFlowFile(steps));
    if (project::ConvertFlowFile(ui, false, true) != project::ConversionResult::Converted) return false;
    std::vector<model::PlotPointsFvar> points(10);
    for (std::size_t i = 0; i < points.size(); ++i) {
        points[i].PipeNumber = static_cast<std::uint32_t>(i * 97 % static_cast<std::size_t>(pipes));
        points[i].WhereAreWe = static_cast<std::uint8_t>(i % 2);
        for (auto& p : points[i].Parameter) p = true;
    }
    automation::writeFvarPoints(model::ProjectSetupRecord.FvarPlotPointFile.utf8(), points);
    return true;
}

} // namespace benchsupport
