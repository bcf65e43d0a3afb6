#pragma once
// The output files of a stochastic series, built from the model arrays a run
// left: the rows of "IterationOutput.txt" (steady mode, a row per run) and the
// lines of "FlowVariationOutput.txt" (flow-variation mode, a line per run).
// The points are those read when the series started, so every row matches
// the header lines whatever the windows change meanwhile.
#include <string>
#include <vector>

#include "model/RunRecords.h"

namespace corvane::automation {

// Value of steady-mode quantity k (0..27) at a point, from the state the run
// left. A position beyond the pipe takes its last profile point; a point
// without a profile or node gives no value (false).
bool stoValue(const model::PlotPointsSto& point, std::size_t k, double& value);
// Value of flow-variation quantity k (0..22) of a point at step j.
bool fvarValue(const model::PlotPointsFvar& point, std::size_t k, std::size_t step, double& value);

// The three header lines of the iteration output, CR LF ended.
std::string iterationHeader(const std::vector<model::PlotPointsSto>& points);
// One row: the run number, then the values; CR LF ended.
std::string iterationRow(const std::vector<model::PlotPointsSto>& points, std::uint32_t run);

// The header line and one data line of the flow-variation output.
std::string flowVarHeader(const std::vector<model::PlotPointsFvar>& points);
std::string flowVarLine(const std::vector<model::PlotPointsFvar>& points);

// The flow-variation writer called after run RunNo of a run command or a
// calibration: reads the project's ".plv" file (no points: nothing written,
// an old file stays as it is); run 1, and a later run whose file is missing
// or was started by other points, writes the file anew with its header;
// other runs add their line. The file is rewritten whole each time; throws
// base::FileError.
void WriteFlowVarOutFile(int RunNo);

// The writer in two halves, for runs made in another process: the line of
// the run just made (empty when the ".plv" file holds no points), and that
// line added to the file as WriteFlowVarOutFile(RunNo) adds it.
std::string flowVarOutLine();
void appendFlowVarOutLine(int RunNo, const std::string& line);

// "FlowVariationOutput.txt" in the folder of the converted flow file (the
// iteration output's name is engine::iterationOutputFileName()).
std::string flowVarOutputFile();

} // namespace corvane::automation
