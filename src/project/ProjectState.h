#pragma once
// The state the project library keeps beside the model data: the
// dose-calibration rows, the concrete codes and the flags of the readers and
// loaders. Like the model (model/Globals.h) it is one value whose members the
// global names refer to, so the conversion transaction sets it aside and puts
// it back whole.
#include <array>
#include <string>
#include <vector>

#include "project/DoseCalRows.h"

namespace corvane::project {

struct ProjectState {
    std::array<DoseCalRow, kDoseCalRowCount> DoseCalRows{};
    std::vector<std::string> ConcreteCodes; // material codes of concrete (corrodible) pipes
    bool LinkFileFailed = false;            // the last link file lacked a mandatory column
    bool NodeFileFailed = false;            // the last node file's header could not be used
    bool InputReadFailed = false;           // the last network load failed
    bool MapRescaleNeeded = false;          // the map is to be fitted to the network anew
    bool RestrictionReadFailed = false;     // the last restriction file stopped on a file-level error
};

ProjectState& liveProjectState();

} // namespace corvane::project
