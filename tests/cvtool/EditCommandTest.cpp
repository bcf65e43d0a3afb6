// cvtool edit: operations applied in memory through the editing functions,
// checked after each, with refusals ending the command and no project file
// touched.
#include <filesystem>
#include <map>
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

TEST(EditCommand, EditsStayInMemoryAndRefusalsStop) {
    TempDir dir;
    corvane::base::writeFileAtomic(dir.file("links.txt"), corvane::base::readWholeFile(fixture("links/links.txt")));
    corvane::base::writeFileAtomic(dir.file("flows.txt"), corvane::base::readWholeFile(fixture("flow/diurnal24.txt")));
    const std::string project = dir.file("p.cvp");
    ASSERT_EQ(runCvtool({"new", project}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "network", project, dir.file("links.txt")}).code, 0);
    ASSERT_EQ(runCvtool({"convert", "flow", project, dir.file("flows.txt"), "--variation"}).code, 0);
    std::map<std::string, std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("")))
        before[e.path().filename().string()] = corvane::base::readWholeFile(e.path().string());

    const ToolRun ok = runCvtool({"edit", project, "--op", "delete P1 P3", "--op", "create-node NewA 1 2", "--check"});
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "deleted 2 pipes, 8 remain\ncheck: ok\ncreated node NewA with ID 12\ncheck: ok\n");

    const struct {
        std::vector<std::string> ops;
        std::string message;
    } refused[] = {
        {{"frob"}, "unknown operation \"frob\""},
        {{"delete P99"}, "no pipe named \"P99\""},
        {{"create-node n1 0 0"}, "A node named \"n1\" already exists"},
        {{"delete-node N2"}, "is used by the pipe"},
        {{"create-node X 1 2", "create-node x 3 4"}, "A node named \"x\" already exists"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args{"edit", project};
        for (const auto& op : c.ops) args.insert(args.end(), {"--op", op});
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    for (const auto& [name, bytes] : before)
        EXPECT_EQ(corvane::base::readWholeFile(dir.file(name)), bytes) << name;
}

} // namespace
