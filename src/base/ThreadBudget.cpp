/*
 * Works out how many threads a run may use and how much memory the system has free. machineCores
 * takes the standard library's core count, threadsPerProcess divides it among processes running
 * side by side, and procKiloBytes scans a /proc text file for one keyed line, which
 * availableMemoryBytes reads for MemAvailable.
 */
#include "base/ThreadBudget.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace corvane::base {

std::uint32_t machineCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1u : static_cast<std::uint32_t>(cores);
}

std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes, std::uint32_t cores) {
    // Zero cores or processes count as 1 so the division is defined: 8 cores over 3 processes give
    // 2 each, and over 16 processes 0, raised to 1.
    const std::uint32_t share = std::max<std::uint32_t>(1, std::max<std::uint32_t>(cores, 1) / std::max<std::uint32_t>(processes, 1));
    if (requested == 0) return share;
    return std::min(requested, share);
}

std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes) {
    return threadsPerProcess(requested, processes, machineCores());
}

std::uint64_t procKiloBytes(const char* file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) {
            std::istringstream fields(line.substr(key.size()));
            std::uint64_t kb = 0;
            fields >> kb;
            return kb * 1024;
        }
    return 0;
}

std::uint64_t availableMemoryBytes() { return procKiloBytes("/proc/meminfo", "MemAvailable:"); }

} // namespace corvane::base
