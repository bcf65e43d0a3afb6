#pragma once
// Export of the truncated network as three input text files from which a
// project of the truncated part alone is built: the network file (the lines
// of the truncated pipes), the water flow file (the lines of the reached
// nodes plus one inflow line per boundary node through which water leaves
// into the truncation) and the matter file (the lines of the reached nodes
// plus the composition of the water and the sewer air entering there).
//
// Needs the results of a run on the network in memory and the run context
// that run left. Each input is decoded as the readers decode it; every file
// is written whole in UTF-8, and the three are put in place together.
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "engine/quality/RunContext.h"
#include "model/Globals.h"
#include "model/SortedNameList.h"

namespace corvane::editing {

inline constexpr const char* kTruncNetworkName = "TruncNetwork.txt";
inline constexpr const char* kTruncFlowName = "TruncWaterFlow.txt";
inline constexpr const char* kTruncMatterName = "TruncMatter.txt";
inline constexpr const char* kTruncNodesName = "TruncNodes.txt";

// A value in fixed notation with `decimals` decimals; a non-zero value that
// this leaves with fewer than 4 significant digits is written with 6
// significant digits instead (still fixed notation, which every reader takes).
std::string exportDecimalText(double v, int decimals, char sep);

// The network file: the header, the units row when the file has one, and the
// line of each pipe of `inTrunc`. The pipes no line names are listed in `missing`.
std::string truncNetworkText(const std::vector<std::string>& lines, const std::vector<model::PipeLayoutType>& pipes,
                             const std::vector<std::uint8_t>& inTrunc, std::vector<std::string>& missing);

// One boundary node's inflow series, in the flow file's unit.
struct BoundaryInflow {
    std::string node; // Windows-1252
    std::vector<double> steps;
};
// Per boundary node through which water leaves into the truncation: per step
// the outlet Qw of its water-bringing pipes outside the truncation, divided
// by the run's flow factor and the flow file's unit.
std::vector<BoundaryInflow> boundaryInflows(const std::vector<std::int32_t>& boundary,
                                            const std::vector<std::uint8_t>& inTrunc);
// The flow file: header, units row, the lines of `visited` nodes, the inflows.
std::string truncFlowText(const std::vector<std::string>& lines, const model::SortedNameList& visited,
                          const std::vector<BoundaryInflow>& inflows, bool variation, char sep);

// The composition entering the truncation at one boundary node: per compound
// its unit cell and its step values.
struct BoundaryMatter {
    std::string node;
    std::vector<std::vector<double>> values; // [compound][step], in the written unit
};
// One entry per boundary node with a water-leaving pipe in the truncation.
// May throw the engine's ArithmeticFailure.
std::vector<BoundaryMatter> boundaryMatter(engine::RunContext& run, const std::vector<std::int32_t>& boundary,
                                           const std::vector<std::uint8_t>& inTrunc);
// The matter file: header (copied or new), the lines of `visited` nodes, 42
// lines per entry of `matter`.
std::string truncMatterText(const std::vector<std::string>& lines, const model::SortedNameList& visited,
                            const std::vector<BoundaryMatter>& matter, const model::ProjectSetupRecordT& record,
                            char sep);

// The folders the dialogs open in: those of the project's network, flow and
// matter text files.
std::string truncNetworkFolder();
std::string truncFlowFolder();
std::string truncMatterFolder();

struct TruncExportPaths {
    std::string network, flow, matter;
};
// The question before an existing file is replaced.
std::string replaceQuestion(const std::string& path);

// The export of the last truncation (PipeInTrunc, TruncBoundaryNodes,
// TruncVisitedNames) with the run context of the last run. Refuses with a
// message without results of a run on the network in memory, when the
// network has been edited, or without a truncation. The files go through the
// guarded writer: never over the project's own input files, an existing file
// only after replaceQuestion is answered Yes. False after a message.
bool exportTruncation(const TruncExportPaths& paths, engine::RunContext& run, base::MessageSink& sink);

} // namespace corvane::editing
