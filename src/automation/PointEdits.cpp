/*
 * Turns the point windows' pipe index, track bar and ticks into output-point records, placing a
 * steady-mode point at the bar's fraction of the pipe's Length taken from model::PipeLayout.
 */
#include "automation/PointEdits.h"

#include "base/Numbers.h"
#include "model/Globals.h"

namespace corvane::automation {

namespace {

double pipeLength(int pipe) {
    // An index outside the layout gives length 0, so the position becomes 0 m.
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) return 0.0;
    return model::PipeLayout[static_cast<std::size_t>(pipe)].Length;
}

double trackPositionAlong(int pipe, int trackPosition, int trackMaximum) {
    // A bar maximum of 0 or less gives 0; otherwise position 25 of 100 on an 80 m pipe gives 20 m.
    if (trackMaximum <= 0) return 0.0;
    return static_cast<double>(trackPosition) / static_cast<double>(trackMaximum) * pipeLength(pipe);
}

} // namespace

model::PlotPointsSto makeStoPoint(int pipe, int trackPosition, int trackMaximum, bool upNode, const StoTicks& ticks) {
    // Value-initialised, so UpNode starts at 0 and stays 0 when nothing is ticked.
    model::PlotPointsSto point{};
    changeStoPoint(point, pipe, trackPosition, trackMaximum, ticks);
    for (bool t : ticks)
        if (t) point.UpNode = upNode;
    return point;
}

void changeStoPoint(model::PlotPointsSto& point, int pipe, int trackPosition, int trackMaximum, const StoTicks& ticks) {
    point.PipeNumber = static_cast<std::uint32_t>(pipe);
    point.Position = trackPositionAlong(pipe, trackPosition, trackMaximum);
    for (std::size_t k = 0; k < kStoParameterCount; ++k) point.Parameter[k] = ticks[k];
}

model::PlotPointsFvar makeFvarPoint(int pipe, int whereAreWe, const FvarTicks& ticks) {
    model::PlotPointsFvar point{};
    point.PipeNumber = static_cast<std::uint32_t>(pipe);
    // Any value other than 1 is stored as 0, the upstream end.
    point.WhereAreWe = static_cast<std::uint8_t>(whereAreWe == 1 ? 1 : 0);
    for (std::size_t k = 0; k < kFvarParameterCount; ++k) point.Parameter[k] = ticks[k];
    return point;
}

std::string pipeLengthText(int pipe) {
    if (pipe < 0 || static_cast<std::size_t>(pipe) >= model::PipeLayout.size()) return {};
    return base::formatGeneral(pipeLength(pipe), base::decimalSeparator()) + " m";
}

} // namespace corvane::automation
