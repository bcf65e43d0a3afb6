// The fuzz targets outside libFuzzer: each accepts its seed (so a fuzzer
// starts from a file its reader takes, not from one it refuses at once), the
// list scripts/fuzz builds from names exactly the targets, and every input
// kept in fuzz/regressions/TARGET is replayed, here also under the sanitizer
// build: each once crashed or hung a reader.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FuzzProject.h"
#include "FuzzTargets.h"
#include "base/FileIO.h"

using namespace corvane;

namespace {

std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    const std::string text = base::readWholeFile(std::string(CORVANE_FUZZ_DIR) + "/targets.txt");
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::vector<std::string> targetNames() {
    std::vector<std::string> names;
    for (const fuzz::Target& t : fuzz::targets()) names.emplace_back(t.name);
    return names;
}

TEST(FuzzTargets, TheScriptsListNamesEveryTargetOnce) { EXPECT_EQ(listedNames(), targetNames()); }

class FuzzTarget : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_NO_THROW(fuzz::prepareProject());
        target = fuzz::targetNamed(GetParam());
        ASSERT_NE(target, nullptr);
    }
    const fuzz::Target* target = nullptr;
};

TEST_P(FuzzTarget, AcceptsItsSeedAgainAfterADamagedInput) {
    const std::string seed = target->seed();
    // An empty seed would leave the fuzzer nothing of the format to start from.
    ASSERT_FALSE(seed.empty());
    EXPECT_TRUE(target->run(seed));
    // The seed cut short and with a byte changed; what the reader makes of it
    // is its own affair, but nothing of it stays behind.
    std::string damaged = seed.substr(0, seed.size() / 2 + 1);
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    EXPECT_NO_THROW(target->run(damaged));
    EXPECT_TRUE(target->run(seed));
}

TEST_P(FuzzTarget, ReplaysTheInputsThatOnceFailed) {
    const std::filesystem::path folder = std::filesystem::path(CORVANE_FUZZ_DIR) / "regressions" / GetParam();
    if (!std::filesystem::exists(folder)) return;
    std::vector<std::filesystem::path> inputs;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) inputs.push_back(e.path());
    std::sort(inputs.begin(), inputs.end());
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.string());
        const std::string bytes = base::readWholeFile(input.string());
        EXPECT_NO_THROW(target->run(bytes));
        EXPECT_TRUE(target->run(target->seed()));
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, FuzzTarget, ::testing::ValuesIn(targetNames()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             std::string name = param.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
