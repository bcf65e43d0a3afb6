#pragma once
// The output points of stochastic series: the steady-mode points (".pls",
// 28 quantities at a position or the upstream node of a pipe) and the
// flow-variation points (".plv", 23 quantities at either end of a pipe), their
// files, their list lines and the checks against the loaded network.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/FileIO.h"
#include "model/RunRecords.h"

namespace corvane::automation {

constexpr std::size_t kStoParameterCount = 28;
constexpr std::size_t kFvarParameterCount = 23;

// The names of the 28 steady-mode quantities, with their units, as the
// iteration output writes them.
using StoParameterNamesType = std::array<std::string, kStoParameterCount>;
void FillStoParameterNames(StoParameterNamesType& names);
// Decimals of each steady-mode quantity in the iteration output.
int stoDecimals(std::size_t k);

// The flow-variation quantities: the check-list label, the name in the output
// file and the decimals.
struct FvarParameterText {
    const char* label;
    const char* fileName;
    int decimals;
};
const std::array<FvarParameterText, kFvarParameterCount>& fvarParameters();

// Point files: read whole and validated (size a multiple of the record, flags
// 0 or 1, at most 65,535 points); throws base::FileError naming the file.
std::vector<model::PlotPointsSto> readStoPoints(const std::string& path);
std::vector<model::PlotPointsFvar> readFvarPoints(const std::string& path);
// Written whole through a temporary file; a symbolic link at `path` is
// refused (the project's own file) or followed (a name the user chose) by
// `links`.
void writeStoPoints(const std::string& path, const std::vector<model::PlotPointsSto>& points,
                    base::LinkAtName links = base::LinkAtName::Refuse);
void writeFvarPoints(const std::string& path, const std::vector<model::PlotPointsFvar>& points);

// Whether any point has a quantity ticked.
bool anyTicked(const std::vector<model::PlotPointsSto>& points);
bool anyTicked(const std::vector<model::PlotPointsFvar>& points);

// The list lines of the point windows: "A7; Position: 12 m. To plot:  P1;  P17; "
// and "P7; Upstream end, to plot; a; c; w". A point whose pipe lies beyond the
// network shows its pipe number in place of the name.
std::string stoPointLine(const model::PlotPointsSto& point);
std::string fvarPointLine(const model::PlotPointsFvar& point);

// The first point naming a pipe beyond the loaded network, as a message naming
// the point (from 1) and the file; empty when every point fits.
std::string stoPointsOutsideNetwork(const std::vector<model::PlotPointsSto>& points, const std::string& file);
std::string fvarPointsOutsideNetwork(const std::vector<model::PlotPointsFvar>& points, const std::string& file);

// The first pipe, lowest index first, whose name equals `name` with the case
// of letters ignored; -1 when none has it.
int pipeIndexByName(std::string_view name);

} // namespace corvane::automation
