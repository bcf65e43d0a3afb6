// "layer" through cvtool on the fixture network (a pump station at N8 whose
// rising main discharges at N9).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/FixtureProject.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {


// Splits at each newline. A trailing newline adds no empty last item, because start then equals
// the size, but an empty line in the middle is kept: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines(const std::string& out) {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (start < out.size()) {
        std::size_t end = out.find('\n', start);
        if (end == std::string::npos) end = out.size();
        v.push_back(out.substr(start, end - start));
        start = end + 1;
    }
    return v;
}

class LayerCommand : public ::testing::Test {
protected:
    // Each test gets a freshly converted fixture project in its own temporary directory, so caches
    // one test's runs write are not seen by the next.
    void SetUp() override { project = corvane::testing::convertFixtureProject(dir); }
    TempDir dir;
    std::string project;
};

TEST_F(LayerCommand, PrintsTheItemsOfALayer) {
    ToolRun r = runCvtool({"layer", project, "pumps"});
    ASSERT_EQ(r.code, 0) << r.err;
    // A header row, then one item whose two ends coincide, a point at x 225, labelled with its
    // node.
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"x0\ty0\tx1\ty1\tlabel\tcolour", "225\t0\t225\t0\tN8\t#0000FF"}));
    r = runCvtool({"layer", project, "fmdischarges"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{"x0\ty0\tx1\ty1\tlabel\tcolour", "525\t0\t525\t0\tN9\t#FFD700"}));
}

TEST_F(LayerCommand, OffGasPrintsTheFiveSumsAndAnEmptyCircleGivesZeros) {
    // "--whole" sums over the whole network. Only the first and last of the five labels are
    // checked by prefix.
    ToolRun r = runCvtool({"layer", project, "offgas", "--whole"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto all = lines(r.out);
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].rfind("Acc. offgas air [m3/d]: ", 0), 0u);
    EXPECT_EQ(all[4].rfind("Acc. offgas tracer [g/d]: ", 0), 0u);
    // A circle around every node gives the same sums.
    r = runCvtool({"layer", project, "offgas", "--x", "300", "--y", "0", "--radius", "10000", "--time", "99"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out), all);
    // A circle of radius 1 far from every node holds nothing, so the sums read 0.
    r = runCvtool({"layer", project, "offgas", "--x", "-5000", "--y", "0", "--radius", "1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(lines(r.out)[0], "Acc. offgas air [m3/d]: 0");
    // An unknown layer name exits with code 2, not 1.
    EXPECT_EQ(runCvtool({"layer", project, "nothing"}).code, 2);
}

} // namespace
