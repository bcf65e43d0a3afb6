#pragma once
// How many threads one run may use. A run uses its threads for the process
// pass; a series that runs whole runs in several processes at once divides
// the machine's cores between them, so that processes x threads never exceeds
// the cores and the processes do not slow each other down.
#include <cstdint>
#include <string>

namespace corvane::base {

// The cores of the machine as the standard library reports them; 1 when it
// cannot tell.
std::uint32_t machineCores();

// The threads each of `processes` processes running side by side may use on
// a machine with `cores` cores: the requested count (0: as many as the share
// allows), never more than the share cores / processes, and at least 1.
// `processes` 0 counts as 1.
std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes, std::uint32_t cores);

// The same on this machine.
std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes);

// A "Key:   123 kB" line of a /proc file such as /proc/meminfo, in bytes;
// 0 when the file or the key is missing.
std::uint64_t procKiloBytes(const char* file, const std::string& key);

// The memory the system can give this process now without swapping
// (MemAvailable of /proc/meminfo), in bytes; 0 when it cannot tell.
std::uint64_t availableMemoryBytes();

} // namespace corvane::base
