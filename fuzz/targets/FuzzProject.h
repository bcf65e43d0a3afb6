#pragma once
// The project every fuzz target works on: a small project built once from the
// fixtures in a temporary folder (network, 24-step flow, matter, restrictions,
// air flows, dosing, sediment, nodes, the three callout kinds and a hydraulics
// cache), and the model and project state as the conversions left them, put
// back before each input so that no input sees what an earlier one left.
#include <string>
#include <string_view>

#include "base/ShortStr.h"

namespace corvane::fuzz {

// Builds the project the first time it is called; throws std::runtime_error
// naming the step that failed. Later calls do nothing.
void prepareProject();

// The project's folder and a file in it.
const std::string& projectFolder();
std::string projectFile(const std::string& name);

// Puts the model and the project state back as they were after the build.
void restoreState();
// The project state as after the build and an empty model but for its three
// records (project, parameters, current project), as a conversion that builds
// the model anew starts from.
void restoreRecordsOnly();

// A fixture file's bytes (path relative to tests/fixtures).
std::string fixtureBytes(const std::string& relative);

// Sets a path field of the project record; throws std::runtime_error when it
// cannot hold the path.
void setRecordPath(base::ShortStr<255>& field, const std::string& path);

// Writes `bytes` to `path` as they are (no temporary file: the file is the
// reader's input, and speed counts here).
void writeInput(const std::string& path, std::string_view bytes);

} // namespace corvane::fuzz
