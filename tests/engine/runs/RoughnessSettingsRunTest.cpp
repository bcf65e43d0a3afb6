// Roughness settings no pipe can take: a DefaultRoughness or MaxRoughness of
// 0 (the settings dialog and the parameter text file store it) once gave the
// pipes a roughness of 0, whose full-flow capacity the conversion could not
// compute and whose run ended at the first pipe. The network check, the
// goose-neck vents and the edits take the setting's factory value instead
// (0.0014 m, 0.01 m), the conversion saying so in one problem line, and the
// network runs.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

const char* const kZeroDefaultRoughnessLine =
    "problem: The default pipe roughness of \"Default network and flow settings\" (DefaultRoughness) is 0 m, less "
    "than the 0.0001 m a pipe's roughness must reach; the pipes take its factory value 0.0014 m instead.";
const char* const kZeroMaxRoughnessLine =
    "problem: The maximum allowable roughness of \"Default network and flow settings\" (MaxRoughness) is 0 m, less "
    "than the 0.0001 m a pipe's roughness must reach; the pipes are bounded by its factory value 0.01 m instead.";

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The edit fixture's link file with the roughness cell of U1 left empty.
std::string linksWithoutRoughnessOfU1() {
    std::string links = readText(fixturePath("edits/links.txt"));
    const std::string row = "U1\tA1\tB1\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t";
    const std::size_t at = links.find(row);
    if (at == std::string::npos) throw std::runtime_error("no row U1 in the edit fixture");
    links.replace(at, row.size(), "U1\tA1\tB1\tConduit\tCONC\tCircular\t300\t300\t300\t\t");
    return links;
}

struct ZeroRoughnessSetting {
    const char* key;     // the setting set to 0
    const char* problem; // the conversion's line for it
};

class ZeroRoughnessSettings : public ::testing::TestWithParam<ZeroRoughnessSetting> {};

TEST_P(ZeroRoughnessSettings, ConvertWithTheFactoryValueAndRun) {
    const ZeroRoughnessSetting& c = GetParam();
    ProjectRun p;
    p.setParameters({{c.key, "0"}});
    const ToolRun converted =
        runCvtool({"convert", "network", p.project(), p.writeIn("links.txt", linksWithoutRoughnessOfU1())});
    ASSERT_EQ(converted.code, 0) << converted.err;
    EXPECT_EQ(occurrences(converted.err, c.problem), 1u) << converted.err;
    EXPECT_EQ(converted.err.find("could not be computed"), std::string::npos) << converted.err;

    const Table net = Table::parse(runCvtool({"dump", "net", p.file("p_links.net")}).out);
    // Every link of the fixture (its rows less the two header lines).
    const std::string links = readText(fixturePath("edits/links.txt"));
    ASSERT_EQ(net.size(), static_cast<std::size_t>(std::count(links.begin(), links.end(), '\n')) - 2);
    // U1 without a roughness takes the default, the others keep their 1.5 mm.
    for (std::size_t r = 0; r < net.size(); ++r) {
        const double k = net.number(r, "k_wet");
        EXPECT_DOUBLE_EQ(k, net.text(r, "PipeName") == "U1" ? 0.0014 : 0.0015) << net.text(r, "PipeName");
        EXPECT_GT(net.number(r, "Qfull"), 0) << net.text(r, "PipeName");
    }

    p.convert("flow", fixturePath("edits/flow.txt"));
    p.convert("matter", fixturePath("edits/matter.txt"));
    const ToolRun run = p.run({"end"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err.find("terminated"), std::string::npos) << run.err;
    const Table end = p.dump("end");
    EXPECT_GT(end.at(end.indexOf("U1"), 0, "Qw"), 0.004);
}

INSTANTIATE_TEST_SUITE_P(Settings, ZeroRoughnessSettings,
                         ::testing::Values(ZeroRoughnessSetting{"DefaultRoughness", kZeroDefaultRoughnessLine},
                                           ZeroRoughnessSetting{"MaxRoughness", kZeroMaxRoughnessLine}),
                         [](const ::testing::TestParamInfo<ZeroRoughnessSetting>& param) {
                             return std::string(param.param.key);
                         });

// A goose-neck vent takes the default roughness as the check applies it, and
// a roughness typed as 0 into "Edit a pipe" is repaired to it, each with the
// line of the setting.
TEST(ZeroDefaultRoughness, GooseNecksAndEditsTakeTheFactoryValue) {
    ProjectRun p;
    p.setParameters({{"DefaultRoughness", "0"}});
    p.convert("network", fixturePath("runs/goose_neck/links.txt"));
    p.convert("flow", fixturePath("runs/goose_neck/flow.txt"));
    const ToolRun nodes =
        runCvtool({"convert", "nodes", p.project(), p.copyIn(fixturePath("runs/goose_neck/nodes.txt"))});
    ASSERT_EQ(nodes.code, 0) << nodes.err;
    EXPECT_EQ(occurrences(nodes.err, kZeroDefaultRoughnessLine), 1u) << nodes.err;
    const Table net = Table::parse(runCvtool({"dump", "net", p.file("p_links.net")}).out);
    const std::size_t vent = static_cast<std::size_t>(net.size() - 1);
    ASSERT_EQ(net.text(vent, "PipeName"), "GooseNeckN2");
    EXPECT_DOUBLE_EQ(net.number(vent, "k_wet"), 0.0014);
    EXPECT_DOUBLE_EQ(net.number(vent, "k_dry"), 0.00014);
    const ToolRun run = p.run({"end"});
    EXPECT_EQ(run.code, 0) << run.err;

    const std::string pipe = net.text(0, "PipeName");
    const ToolRun edit = runCvtool({"edit", p.project(), "--op", "edit-pipe " + pipe + " k=0", "--op", "save"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_EQ(occurrences(edit.err, kZeroDefaultRoughnessLine), 1u) << edit.err;
    const Table edited = Table::parse(runCvtool({"dump", "net", p.file("p_links.net")}).out);
    EXPECT_DOUBLE_EQ(edited.number(0, "k_wet"), 0.0014);
}

} // namespace
