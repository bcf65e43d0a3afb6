// The libFuzzer entry of one target, named by CORVANE_FUZZ_TARGET when built.
// With CORVANE_FUZZ_SEED_DIR set in the environment, the target first writes
// its seed (the file as the fixture project has it) into that folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "FuzzProject.h"
#include "FuzzTargets.h"
#include "base/FileIO.h"

namespace {
const corvane::fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    try {
        corvane::fuzz::prepareProject();
        g_target = corvane::fuzz::targetNamed(CORVANE_FUZZ_TARGET);
        if (!g_target) {
            std::fprintf(stderr, "no fuzz target %s\n", CORVANE_FUZZ_TARGET);
            std::abort();
        }
        if (const char* dir = std::getenv("CORVANE_FUZZ_SEED_DIR"))
            corvane::base::writeFileAtomic(std::string(dir) + "/seed", g_target->seed());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    g_target->run(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
