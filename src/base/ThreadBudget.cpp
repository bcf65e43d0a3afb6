#include "base/ThreadBudget.h"

#include <algorithm>
#include <thread>

namespace corvane::base {

std::uint32_t machineCores() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1u : static_cast<std::uint32_t>(cores);
}

std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes, std::uint32_t cores) {
    const std::uint32_t share = std::max<std::uint32_t>(1, std::max<std::uint32_t>(cores, 1) / std::max<std::uint32_t>(processes, 1));
    if (requested == 0) return share;
    return std::min(requested, share);
}

std::uint32_t threadsPerProcess(std::uint32_t requested, std::uint32_t processes) {
    return threadsPerProcess(requested, processes, machineCores());
}

} // namespace corvane::base
