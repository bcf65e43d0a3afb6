#pragma once
// The network conversion ("Convert network file"): turns the user's link file
// into a fresh project network. In a fixed order it reads the link file,
// checks and repairs it, finds the flow dividers and overflows, builds the
// node table, reads the custom cross-sections, computes the full-flow
// capacities, derives drops and junction angles, builds the material table and
// computes the calculation order; then it writes the network record files and
// the two network logs, names the project's calibration files, and warns when
// the network's mean slope or mean roughness is implausible.
//
// The conversion replaces the project's earlier conversions only when it
// succeeds. It works in memory on a fresh network, writes every new file
// beside its final name first, and only then deletes the earlier converted
// files, puts the new ones in place and rewrites the project file last. A link
// file that cannot be converted, or a file that cannot be written, leaves the
// project as it was on disk and in memory: the project record, the parameter
// set, the model arrays and the load flags are restored.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/MessageSink.h"
#include "model/PipeRecords.h"
#include "project/BuilderUi.h"

namespace corvane::project {

// Set by a conversion that replaced the network: the map's next refresh
// recomputes its extents from the network and clears it.
extern bool& MapRescaleNeeded; // member of ProjectState

inline constexpr std::string_view kCreateProjectFirstMessage =
    "Create a project before populating it with network and flow";
inline constexpr std::string_view kNoPipesMessage =
    "The link file holds no pipes. The network was not converted and the project is as it was.";

// The command (TCV_BuildInputForm.ConvertLinkBitBtnClick). With `reload` the
// link file named in the project record is converted without a file dialog.
ConversionResult ConvertLinkFile(BuilderUi& ui, bool reload);

// ---- Plausibility of the converted network ----------------------------------------

struct NetworkMeans {
    double gravityLength = 0; // sum of Length over the gravity pipes, m
    double length = 0;        // sum of Length over all pipes, m
    double meanSlope = 0;     // length-weighted mean Slope of the gravity pipes (0 without them), m/m
    double meanRoughness = 0; // length-weighted mean k_wet of all pipes (0 without length), m
};
NetworkMeans networkMeans(std::span<const model::PipeLayoutType> pipes);

struct PlausibilityMessage {
    base::MsgKind kind;
    std::string text;
};
// The warnings for the means, in the order they are shown. Numbers use the
// decimal separator `sep` and the thousands separator `thousands`.
std::vector<PlausibilityMessage> plausibilityMessages(const NetworkMeans& means, char sep, char thousands);

// A number with `decimals` decimals and thousands separators.
std::string formatThousands(double value, int decimals, char sep, char thousands);

// The thousands separator that goes with the system's decimal separator.
char thousandsSeparator();

// The log texts the conversion writes: the first NetworkInfoCount lines of
// NetworkInfoLog; the first NetworkProblemCount lines of NetworkProblemLog
// followed by the first CircularFlowCount circular-flow messages. One line per
// entry, each ended by CR LF.
std::string networkInfoLogText();
std::string networkProblemLogText();

} // namespace corvane::project
