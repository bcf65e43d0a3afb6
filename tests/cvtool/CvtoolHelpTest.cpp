#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs cvtool with `args`; returns its exit code and fills `out` with stdout.
int runCvtool(const std::string& args, std::string& out) {
    const std::string cmd = std::string(CORVANE_CVTOOL) + " " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = pclose(p);
    return WEXITSTATUS(status);
}

TEST(Cvtool, HelpListsCommands) {
    std::string out;
    EXPECT_EQ(runCvtool("--help", out), 0);
    EXPECT_NE(out.find("dump KIND FILE"), std::string::npos);
}

TEST(Cvtool, UnknownCommandFails) {
    std::string out;
    EXPECT_EQ(runCvtool("no-such-command", out), 2);
    EXPECT_EQ(runCvtool("dump no-such-kind x", out), 2);
}

} // namespace
