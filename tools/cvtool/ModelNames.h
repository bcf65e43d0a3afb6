#pragma once
// Pipes and nodes of the loaded network by the names a command line gives
// (UTF-8; compared with the stored Windows-1252 names without regard to case).
#include <cstdint>
#include <string>

namespace cvtool {

// The pipe of a name; -1 when the network has none.
std::int32_t pipeNamed(const std::string& name);
// The same, or std::runtime_error "no pipe named ..." when there is none.
std::int32_t requirePipe(const std::string& name);
// The node of a name, or std::runtime_error "no node named ...".
std::int32_t requireNode(const std::string& name);

} // namespace cvtool
