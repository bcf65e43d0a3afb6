#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include "support/RunCvtool.h"

namespace {

// Runs cvtool with `args`; returns its exit code and fills `out` with stdout.
int runCvtool(const std::vector<std::string>& args, std::string& out) {
    const auto r = corvane::testing::runCvtool(args);
    out = r.out;
    return r.code;
}

TEST(Cvtool, HelpListsCommands) {
    std::string out;
    EXPECT_EQ(runCvtool({"--help"}, out), 0);
    EXPECT_NE(out.find("dump KIND FILE"), std::string::npos);
}

TEST(Cvtool, UnknownCommandFails) {
    std::string out;
    EXPECT_EQ(runCvtool({"no-such-command"}, out), 2);
    EXPECT_EQ(runCvtool({"dump", "no-such-kind", "x"}, out), 2);
}

} // namespace
