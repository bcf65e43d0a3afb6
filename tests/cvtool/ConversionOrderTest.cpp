// The conversions of a project in the orders a user may run them, then
// "Export modified network": the export carries the flows the flow file gave
// the nodes (also when the node file, whose goose-neck step rebuilds the node
// table, was converted after the flow, or "Reload all data files" converted it
// last), "Modify flow" with the factor 1 writes them too, and the exported
// files converted into a new project run exactly as the project.
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// The wet_well case: N1 takes 3 L/s, the wet well N2 comes from the node file.
const std::map<std::string, std::string> kOrderInputs{
    {"network", "links.txt"}, {"flow", "flow.txt"}, {"matter", "matter.txt"}, {"nodes", "nodes.txt"}};
const std::vector<std::string> kOrderDumps{"water", "gas", "end", "plot", "nodes"};

struct ConversionOrderCase {
    const char* name;
    std::vector<std::string> steps; // conversions by kind, or "reload" ("Reload all data files")
};

class ConversionOrder : public ::testing::TestWithParam<ConversionOrderCase> {
protected:
    void tool(const std::vector<std::string>& args) {
        const ToolRun r = runCvtool(args);
        ASSERT_EQ(r.code, 0) << args[0] << " " << args[1] << ": " << r.err;
    }
    // The node rows of a flow file (its data rows after the units row) by node.
    static std::map<std::string, double> flowRows(const std::string& file) {
        std::map<std::string, double> rows;
        std::istringstream in(base::readWholeFile(file));
        std::size_t row = 0;
        for (std::string line; std::getline(in, line); ++row) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (row < 2) continue;
            const auto cells = corvane::testing::tsvCells(line);
            double q = 0;
            if (cells.size() >= 2 && base::parseNumber(cells[1], '.', q)) rows[cells[0]] = q;
        }
        return rows;
    }
    std::map<std::string, std::string> runDumps(const std::string& project, const std::string& prefix) {
        std::vector<std::string> args{"run", project, "--seed", "1"};
        for (const std::string& kind : kOrderDumps) args.insert(args.end(), {"--dump", kind, dir.file(prefix + kind)});
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err.find("carries water"), std::string::npos) << r.err;
        std::map<std::string, std::string> dumps;
        for (const std::string& kind : kOrderDumps) dumps[kind] = base::readWholeFile(dir.file(prefix + kind));
        return dumps;
    }
    TempDir dir;
};

TEST_P(ConversionOrder, TheExportCarriesTheFlowsAndConvertedAgainRunsAsTheProject) {
    const ConversionOrderCase& c = GetParam();
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/runs/wet_well/";
    std::filesystem::create_directories(dir.file("in"));
    for (const auto& [kind, file] : kOrderInputs)
        std::filesystem::copy_file(fixtures + file, dir.file("in/" + file));
    const std::string project = dir.file("in/a.cvp");
    tool({"new", project});
    bool nodes = false;
    for (const std::string& step : c.steps) {
        if (step == "reload") {
            tool({"reload", project});
        } else {
            tool({"convert", step, project, dir.file("in/" + kOrderInputs.at(step))});
            nodes = nodes || step == "nodes";
        }
    }

    std::filesystem::create_directories(dir.file("out"));
    tool({"edit", project, "--op", "export " + dir.file("out"), "--op",
          "modify-flow P1 1 " + dir.file("out/modified.txt")});
    const auto given = flowRows(fixtures + "flow.txt");
    EXPECT_EQ(flowRows(dir.file("out/flow.txt")), given) << "the export's flow file";
    EXPECT_EQ(flowRows(dir.file("out/modified.txt")), given) << "the modified flow file";

    // The export converted into a new project, with the other inputs as they were.
    const std::string rebuilt = dir.file("out/b.cvp");
    tool({"new", rebuilt});
    tool({"convert", "network", rebuilt, dir.file("out/network.txt")});
    tool({"convert", "flow", rebuilt, dir.file("out/flow.txt")});
    tool({"convert", "matter", rebuilt, dir.file("in/matter.txt")});
    if (nodes) tool({"convert", "nodes", rebuilt, dir.file("in/nodes.txt")});
    const auto before = runDumps(project, "a_"), after = runDumps(rebuilt, "b_");
    for (const std::string& kind : kOrderDumps) EXPECT_TRUE(after.at(kind) == before.at(kind)) << kind << " dumps differ";
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ConversionOrder,
    ::testing::Values(ConversionOrderCase{"networkFlowMatter", {"network", "flow", "matter"}},
                      ConversionOrderCase{"nodeFileAfterTheFlow", {"network", "flow", "matter", "nodes"}},
                      ConversionOrderCase{"nodeFileBeforeTheMatter", {"network", "flow", "nodes", "matter"}},
                      ConversionOrderCase{"reloadOfAllDataFiles", {"network", "flow", "matter", "nodes", "reload"}}),
    [](const ::testing::TestParamInfo<ConversionOrderCase>& c) { return std::string(c.param.name); });

} // namespace
