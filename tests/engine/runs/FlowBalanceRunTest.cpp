// The balance report of whole runs ("cvtool edit --op balance") of a generated
// branching network with divisions: whatever the flow factor and the number
// of steps, no node loses water and the water discharged in each step equals
// the water entering. And the shares set by "share" and "auto-divide", exported
// and rebuilt, come back in the rebuilt project.
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

// A branching gravity network of `pipes` pipes draining to N0, every seventh
// node dividing its water between two pipes, with the flow of every upstream
// node (steady, or 24 hourly values).
struct GeneratedInputs {
    std::string links, flows;
};

GeneratedInputs generateInputs(int pipes, bool diurnal) {
    std::mt19937 rng(4242);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    GeneratedInputs in;
    in.links = "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\t"
               "Gradient\tLength\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
               "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n";
    in.flows = "Node\tAverage";
    if (diurnal)
        for (int h = 0; h < 24; ++h) in.flows += "\t" + std::to_string(h);
    in.flows += "\r\nUnits:\tL/s\r\n";
    struct Node {
        double x, y, z;
    };
    std::vector<Node> nodes{{0, 0, 10}};
    int written = 0;
    while (written < pipes) {
        const std::size_t down = rng() % nodes.size();
        const double length = 30 + 20 * unit(rng);
        const double angle = 6.283185307179586 * unit(rng);
        const std::size_t up = nodes.size();
        nodes.push_back({nodes[down].x + length * std::cos(angle), nodes[down].y + length * std::sin(angle),
                         nodes[down].z + 0.005 * length});
        const int outlets = up % 7 == 0 && up > 1 ? 2 : 1;
        for (int o = 0; o < outlets && written < pipes; ++o) {
            const std::size_t to = o == 0 ? down : (down + 1) % up;
            std::ostringstream line;
            line.precision(3);
            line << std::fixed << "P" << written << "\tN" << up << "\tN" << to << "\tConduit\tPVC\tCircular\t300\t300\t300\t"
                 << "1.5\t\t" << length << "\t" << nodes[up].z << "\t" << nodes[up].z - 0.005 * length << "\t"
                 << nodes[up].x << "\t" << nodes[up].y << "\t" << nodes[to].x << "\t" << nodes[to].y << "\r\n";
            in.links += line.str();
            ++written;
        }
        // The hourly values equal the average: the run routes a varying flow
        // with the travel time of each pipe, so that a node's water in and out
        // of one step balance only while the flow holds steady.
        const double q = 0.5 + unit(rng);
        std::ostringstream flow;
        flow << "N" << up << "\t" << q;
        if (diurnal)
            for (int h = 0; h < 24; ++h) flow << "\t" << q;
        in.flows += flow.str() + "\r\n";
    }
    return in;
}

void expectTool(const std::vector<std::string>& args, const std::string& what) {
    const ToolRun r = runCvtool(args);
    EXPECT_EQ(r.code, 0) << what << ": " << r.err;
}

// The values of the report line starting with `head`.
std::vector<double> valuesOf(const std::string& report, const std::string& head) {
    const std::size_t at = report.find("\n" + head);
    if (at == std::string::npos) return {};
    std::istringstream line(report.substr(at + 1 + head.size(), report.find('\n', at + 1) - at - 1 - head.size()));
    std::vector<double> values;
    for (std::string cell; std::getline(line, cell, '\t');)
        if (!cell.empty()) values.push_back(std::stod(cell));
    return values;
}

struct BalanceCase {
    bool diurnal;
    double factor;
};

class BalanceOfARun : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(BalanceOfARun, NoNodeLosesWaterAndTheOutletsTakeWhatEnters) {
    const BalanceCase c = GetParam();
    ProjectRun p;
    const GeneratedInputs in = generateInputs(80, c.diurnal);
    expectTool({"convert", "network", p.project(), p.writeIn("links.txt", in.links)}, "convert network");
    std::vector<std::string> flow{"convert", "flow", p.project(), p.writeIn("flows.txt", in.flows)};
    if (c.diurnal) flow.push_back("--variation");
    expectTool(flow, "convert flow");
    p.setParameters({{"ModifyQ", std::to_string(c.factor)}});
    const ToolRun r = runCvtool({"edit", p.project(), "--op", "balance"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string report = "\n" + r.out;
    EXPECT_EQ(report.find("Loss node"), std::string::npos) << report;
    EXPECT_EQ(report.find("Time step:") != std::string::npos, c.diurnal);
    const auto entering = valuesOf(report, "Flow entering network [L/s]:\t\t");
    const auto discharged = valuesOf(report, "Total discharge flow [L/s]:\t");
    ASSERT_EQ(entering.size(), c.diurnal ? 24u : 1u);
    ASSERT_EQ(discharged.size(), entering.size());
    for (std::size_t s = 0; s < entering.size(); ++s) {
        EXPECT_GT(entering[s], 0);
        // The report's six decimals of L/s are the limit of what it shows.
        EXPECT_NEAR(discharged[s], entering[s], std::max(1e-9 * entering[s], 2e-6)) << "step " << s;
    }
    EXPECT_NE(report.find("Total number of pipes in the network:\t80\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(StepsAndFactors, BalanceOfARun,
                         ::testing::Values(BalanceCase{false, 1}, BalanceCase{false, 1.5}, BalanceCase{true, 1},
                                           BalanceCase{true, 1.5}));

// The shares of the pipes of a project rebuilt from "network.txt", by name.
std::map<std::string, double> sharesOf(const ProjectRun& p) {
    const ToolRun r = runCvtool({"dump", "net", p.file("p_network.net")});
    const Table t = Table::parse(r.out);
    std::map<std::string, double> shares;
    for (std::size_t k = 0; k < t.size(); ++k) shares[t.text(k, "PipeName")] = t.number(k, "FlowQdivider");
    return shares;
}

// Builds a project from the exported files in `folder`.
void rebuild(ProjectRun& p, const std::string& folder) {
    for (const char* kind : {"network", "flow", "restrictions"})
        expectTool({"convert", kind, p.project(), p.copyIn(folder + "/" + kind + ".txt")}, std::string("convert ") + kind);
}

TEST(FlowDivisionsExported, TheSharesSetComeBackInTheRebuiltProject) {
    ProjectRun p;
    // split.txt divides at N2 into P2, P3, P4 and at N3 into P5, P6; P3 becomes a weir.
    std::string links = readText(fixturePath("restrictions/split.txt"));
    const std::size_t p3 = links.find("P3\tN2\tN4\tConduit");
    ASSERT_NE(p3, std::string::npos);
    links.replace(p3, std::string("P3\tN2\tN4\tConduit").size(), "P3\tN2\tN4\tOverflow weir");
    expectTool({"convert", "network", p.project(), p.writeIn("links.txt", links)}, "convert network");
    p.convert("flow", fixturePath("flow/average.txt"));
    const std::string out = p.file("out");
    std::filesystem::create_directories(out);
    const ToolRun edit = runCvtool({"edit", p.project(), "--op", "share P5 0.7", "--op", "share P6 0.3", "--op",
                                    "auto-divide overflow weir", "--op", "check-divisions", "--op", "export " + out});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_NE(edit.out.find("No flow division errors were encountered"), std::string::npos) << edit.out;

    ProjectRun rebuilt;
    rebuild(rebuilt, out);
    const auto shares = sharesOf(rebuilt);
    EXPECT_DOUBLE_EQ(shares.at("P2"), 0.5);
    EXPECT_DOUBLE_EQ(shares.at("P3"), 0);
    EXPECT_DOUBLE_EQ(shares.at("P4"), 0.5);
    // The group the automatic divisions did not treat keeps the shares given.
    EXPECT_DOUBLE_EQ(shares.at("P5"), 0.7);
    EXPECT_DOUBLE_EQ(shares.at("P6"), 0.3);
}

} // namespace
