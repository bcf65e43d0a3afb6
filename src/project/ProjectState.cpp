/*
 * Holds the one live ProjectState value and binds the global names to its members, so replacing
 * that value whole through liveProjectState() changes what every name reads.
 */
#include "project/ProjectState.h"

#include "project/LinkReader.h"
#include "project/NetworkConversion.h"
#include "project/PipeMaterials.h"
#include "project/ProjectFiles.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/NodeConversion.h"

namespace corvane::project {

namespace {
ProjectState g_state;
} // namespace

ProjectState& liveProjectState() { return g_state; }

// Each reference is bound once, at start, to a member of g_state, and is never rebound afterwards.
std::array<DoseCalRow, kDoseCalRowCount>& DoseCalRows = g_state.DoseCalRows;
std::vector<std::string>& ConcreteCodes = g_state.ConcreteCodes;
bool& LinkFileFailed = g_state.LinkFileFailed;
bool& NodeFileFailed = g_state.NodeFileFailed;
bool& InputReadFailed = g_state.InputReadFailed;
bool& MapRescaleNeeded = g_state.MapRescaleNeeded;
bool& RestrictionReadFailed = g_state.RestrictionReadFailed;

} // namespace corvane::project
