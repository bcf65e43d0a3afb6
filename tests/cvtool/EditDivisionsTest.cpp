// The flow-division words of cvtool edit on the fixture network that divides
// at N2 (three pipes) and N3 (two): the check lists a group once with its
// colours, "share" stores as the dialog's OK and warns about the sum, text
// that is no number and unknown types end the command with their message.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

std::string fixture(const std::string& relative) { return std::string(CORVANE_FIXTURES) + "/" + relative; }

class EditDivisions : public ::testing::Test {
protected:
    // Each test gets a fresh project in its own temporary folder: a new project, then the split
    // network, then the average flow. Every step must exit 0, so a failed setup stops the test
    // before any edit runs.
    void SetUp() override {
        corvane::base::writeFileAtomic(dir.file("links.txt"),
                                       corvane::base::readWholeFile(fixture("restrictions/split.txt")));
        corvane::base::writeFileAtomic(dir.file("flows.txt"), corvane::base::readWholeFile(fixture("flow/average.txt")));
        ASSERT_EQ(runCvtool({"new", project}).code, 0);
        ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
        ASSERT_EQ(runCvtool({"convert", "flow", project, dir.file("flows.txt")}).code, 0);
    }
    // All ops go to one edit call, each as its own "--op" pair in the given order, so later ops
    // see what earlier ones changed; for example {"a", "b"} gives edit p.cvp --op a --op b.
    ToolRun edit(const std::vector<std::string>& ops) {
        std::vector<std::string> args{"edit", project};
        for (const auto& op : ops) args.insert(args.end(), {"--op", op});
        return runCvtool(args);
    }
    TempDir dir;
    // Members are initialised in declaration order, so dir exists before dir.file is called here;
    // moving this above dir would break that.
    std::string project = dir.file("p.cvp");
};

TEST_F(EditDivisions, CheckShareAndAutoDivide) {
    // One run holds all five ops. The first check finds no error. share sets p3, typed in lower
    // case, to 0.5, and the sum becomes 1.1667. The second check names P2's three pipes and
    // colours them. auto-divide sets two nodes, and the last check passes again.
    const ToolRun r = edit({"check-divisions", "share p3 0.5", "check-divisions", "auto-divide conduit", "check-divisions"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "No flow division errors were encountered\n"
                     "share of p3: 0.5, sum of flow division: 1.16666666666667\n"
                     "The flowdividers for upstream pipe \tP2\t with 3 dividing pipes adds up to 1.167. It must be 1\n"
                     "marked P2 magenta\nmarked P3 red\nmarked P4 red\n"
                     "set the flow divisions of 2 nodes\n"
                     "No flow division errors were encountered\n");
    // The sum warning goes to stderr as a message, yet the command still exits 0.
    EXPECT_NE(r.err.find("message: The sum of the flow divisions did not give 1."), std::string::npos) << r.err;
}

TEST_F(EditDivisions, RefusalsNameTheirCause) {
    // Each case is a single-op edit that must exit 1 with its message on stderr, so no case
    // depends on another.
    const struct {
        const char* op;
        const char* message;
    } cases[] = {
        {"share P3 half", "\"half\" is not a valid number"},
        {"share P3 1e400", "\"1e400\" is out of range"},
        {"share P99 0.5", "no pipe named \"P99\""},
        {"auto-divide conduit, weir", "no pipe has the type \"weir\""},
        {"auto-divide", "\"auto-divide\" needs TYPE"},
        {"check-divisions now", "takes no arguments"},
    };
    for (const auto& c : cases) {
        const ToolRun r = edit({c.op});
        EXPECT_EQ(r.code, 1) << c.op;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.op << ": " << r.err;
    }
}

} // namespace
