// The benchmarks' generic network (bench/GeneratedProject.h) is a network a
// user could hand in: every row has the header's cells, its conversion finds
// nothing to repair, and a run with a flow at every node goes through.
#include <string>

#include <gtest/gtest.h>

#include "GeneratedProject.h"
#include "RunSupport.h"

namespace {

using namespace corvane::testing;

TEST(GeneratedNetwork, HasTheHeadersCellsConvertsWithoutRepairsAndRuns) {
    const std::string text = benchsupport::generatedLinkFile(400);
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 402u);
    const std::size_t cells = splitCells(lines[0]).size();
    for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_EQ(splitCells(lines[i]).size(), cells) << lines[i];

    TempDir inputs;
    writeText(inputs.file("links.txt"), text);
    ProjectRun p;
    p.convert("network", inputs.file("links.txt"));
    EXPECT_EQ(readText(p.file("p_links.pn2")), "");

    std::string flows = "Node\tAverage\tKind\r\nUnits\tL/s\r\n";
    const Table nodes = Table::parse(runCvtool({"dump", "nof", p.file("p_links.nof")}).out);
    ASSERT_GT(nodes.size(), 300u);
    for (std::size_t n = 0; n < nodes.size(); ++n) flows += nodes.text(n, "Name") + "\t0.05\tResidential\r\n";
    writeText(inputs.file("flows.txt"), flows);
    p.convert("flow", inputs.file("flows.txt"));
    const ToolRun r = p.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("The program terminated"), std::string::npos) << r.err;
}

} // namespace
