#pragma once
// What the two output-point windows do to a point: a steady-mode point built
// from the window's pipe, track bar, check box and ticks, a saved point
// changed in place, a flow-variation point, and the pipe length shown beside
// the track bar.
#include <array>
#include <string>

#include "automation/PlotPoints.h"
#include "model/RunRecords.h"

namespace corvane::automation {

using StoTicks = std::array<bool, kStoParameterCount>;
using FvarTicks = std::array<bool, kFvarParameterCount>;

// A new steady-mode point on `pipe` at trackPosition / trackMaximum of its
// length (steps of 1 % with a 0..100 bar). `upNode` is taken only when a
// parameter is ticked; a point without ticks keeps UpNode 0.
model::PlotPointsSto makeStoPoint(int pipe, int trackPosition, int trackMaximum, bool upNode, const StoTicks& ticks);

// A saved point given the window's pipe, position and ticks; its UpNode
// stays as it was.
void changeStoPoint(model::PlotPointsSto& point, int pipe, int trackPosition, int trackMaximum, const StoTicks& ticks);

// A new flow-variation point on `pipe` at its upstream (0) or downstream (1) end.
model::PlotPointsFvar makeFvarPoint(int pipe, int whereAreWe, const FvarTicks& ticks);

// "123.456 m": the pipe's Length in general notation (15 significant digits)
// with the locale's separator; empty for an index outside the network.
std::string pipeLengthText(int pipe);

} // namespace corvane::automation
