#pragma once
// A stand-in for running items side by side that runs them one at a time, each
// as late as its graph allows: always the highest item whose items to wait for
// have run, on worker numbers 0 to workers - 1 in turn. Any order a real
// runner could take must give the same arrays, so the latest is the hardest.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/hydraulics/HydraulicsWork.h"

namespace corvane::testing {

inline engine::SideBySide latestFirst(std::uint32_t workers) {
    return [workers](std::size_t n, const std::vector<std::vector<std::uint32_t>>* waitsFor,
                     const std::function<void(std::size_t, std::uint32_t)>& item) {
        std::vector<char> done(n, 0);
        for (std::size_t ran = 0; ran < n; ++ran)
            for (std::size_t k = n; k-- > 0;) {
                if (done[k]) continue;
                bool ready = true;
                if (waitsFor != nullptr)
                    for (const std::uint32_t before : (*waitsFor)[k]) ready = ready && done[before] != 0;
                if (!ready) continue;
                item(k, static_cast<std::uint32_t>(k % workers));
                done[k] = 1;
                break;
            }
    };
}

} // namespace corvane::testing
