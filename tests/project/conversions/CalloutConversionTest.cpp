// The callout files: the numbers of their cells (half-even rounding of x, y
// and the colours, the low 8 bits of a colour, the leading-number rule of a
// cell that is no number) in a table, each kind converted from its fixture on
// the fixture network with its records, messages, log lines and files, an
// empty header that writes the callouts held in memory with a count that
// matches them, and a conversion that cannot write leaving the project as it
// was.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/ProjectFiles.h"
#include "project/conversions/CalloutConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using model::GasEqCalloutsType;
using model::NodeCalloutsType;
using model::ProjectSetupRecord;
using model::XYcalloutsType;
using project::CalloutKind;
using project::ConversionResult;

namespace {

// ---- The numbers of the cells ---------------------------------------------------

struct NumberCase {
    const char* cell;
    bool valid;
    double number;     // what calloutNumber gives
    double coordinate; // x or y with the factor 1
    int colour;        // the colour byte
};

class CalloutCells : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CalloutCells, NumberCoordinateAndColour) {
    const NumberCase& c = GetParam();
    const project::CalloutNumber n = project::calloutNumber(c.cell);
    EXPECT_EQ(n.valid, c.valid);
    EXPECT_EQ(n.value, c.number);
    EXPECT_EQ(project::calloutCoordinate(n.value, 1.0), c.coordinate);
    EXPECT_EQ(project::calloutColourByte(n.value), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CalloutCells,
    ::testing::Values(
        // Halves go to the even neighbour, in coordinates and colours alike.
        NumberCase{"12.5", true, 12.5, 12, 12}, NumberCase{"13.5", true, 13.5, 14, 14},
        NumberCase{"-2.5", true, -2.5, -2, 254}, NumberCase{"254.5", true, 254.5, 254, 254},
        NumberCase{"255.5", true, 255.5, 256, 0}, NumberCase{"0.4999", true, 0.4999, 0, 0},
        // A decimal comma reads as a point; leading blanks are allowed.
        NumberCase{"12,5", true, 12.5, 12, 12}, NumberCase{"  7", true, 7, 7, 7},
        // A colour keeps its low 8 bits: 300 is 44, -1 is 255, 1000 is 232.
        NumberCase{"300", true, 300, 300, 44}, NumberCase{"-1", true, -1, -1, 255},
        NumberCase{"1e3", true, 1000, 1000, 232}, NumberCase{"65536", true, 65536, 65536, 0},
        NumberCase{"4294967551", true, 4294967551.0, 4294967551.0, 255},
        // No number: the number the leading characters form, else 0.
        NumberCase{"7x", false, 7, 7, 7}, NumberCase{"12 ", false, 12, 12, 12},
        NumberCase{"2.5e1abc", false, 25, 25, 25}, NumberCase{"abc", false, 0, 0, 0},
        NumberCase{"1,5,0", false, 1.5, 2, 2}, NumberCase{"1e999", false, 0, 0, 0}));

TEST(CalloutCellsScaled, TheUnitFactorComesBeforeTheRounding) {
    // With feet: 100 ft is 30.48 m, stored as 30; 1.64 ft (0.4999 m) as 0.
    EXPECT_EQ(project::calloutCoordinate(100, 0.3048), 30);
    EXPECT_EQ(project::calloutCoordinate(1.64, 0.3048), 0);
    EXPECT_EQ(project::calloutCoordinate(-100, 0.3048), -30);
}

// ---- The conversions on the fixture network --------------------------------------------

class CalloutConversion : public ConvertedNetwork {
protected:
    ConversionResult convert(CalloutKind kind, const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertCalloutFile(ui, kind, false);
    }
    std::vector<std::string> infoLog() const { return buildertest::fileLines(dir.file("p_links.pn1")); }
    template <class T>
    std::vector<T> records(const std::string& name) const {
        return base::readRecordFile<T>(dir.file(name));
    }
    static std::uint32_t nodeIndex(const std::string& name) { return static_cast<std::uint32_t>(node(name)); }
};

TEST_F(CalloutConversion, XYCalloutsFromTheFixture) {
    ASSERT_EQ(convert(CalloutKind::XY, copyFixture("callouts/xy.txt", "xy.txt")), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kCalloutCoordinateMessage)});
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.nXYCallouts, 4u);
    EXPECT_EQ(r.XYCalloutFileName.utf8(), dir.file("xy.txt"));
    EXPECT_EQ(r.XYCalloutRecordFile.utf8(), dir.file("p_xyCalloutsxy.cal"));

    // The blank line adds nothing; the file holds the four callouts and the zero spare record.
    const auto cal = records<XYcalloutsType>("p_xyCalloutsxy.cal");
    ASSERT_EQ(cal.size(), 5u);
    struct Expected {
        double x, y;
        const char* label;
        std::array<std::uint8_t, 3> rgb;
        bool useRgb;
    };
    const Expected expected[] = {
        {100, 200, "Outlet", {255, 0, 0}, true},
        {12, 14, "Half, even", {254, 0, 44}, true}, // the comma of the label stays
        {-2, 25, "No colour", {10, 0, 30}, false},  // an empty colour cell; the extra cell is ignored
        {7, 8, "Bad x", {255, 232, 2}, true},       // "7x" reported, its leading 7 kept
    };
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(cal[k].x, expected[k].x);
        EXPECT_EQ(cal[k].y, expected[k].y);
        EXPECT_EQ(cal[k].xyLabel.view(), expected[k].label);
        EXPECT_EQ(cal[k].RGB, expected[k].rgb);
        EXPECT_EQ(static_cast<bool>(cal[k].UseRGB), expected[k].useRgb);
    }
    EXPECT_EQ(buildertest::bytesOf(cal[4]), buildertest::bytesOf(XYcalloutsType{}));
    // Memory holds what the file holds, and the loader reads the count and the spare back.
    EXPECT_EQ(bytesOfAll(std::span<const XYcalloutsType>(model::XYcallouts)),
              base::readWholeFile(dir.file("p_xyCalloutsxy.cal")));
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), buildertest::bytesOf(r));
    model::XYcallouts.clear();
    ASSERT_TRUE(project::LoadConvertedXYcallouts(ui.sink));
    EXPECT_EQ(model::XYcallouts.size(), 5u);
    // The x,y kind leaves the network log alone.
    EXPECT_FALSE(holds(infoLog(), "Outlet"));
}

TEST_F(CalloutConversion, TheXYUnitScalesTheCoordinates) {
    model::ParSetRecord.UnitsXY = 0.3048;
    ASSERT_EQ(convert(CalloutKind::XY, write("ft.txt", {"x\ty\tlabel", "100\t-100\tA", "12,5\t12.5\tB"})),
              ConversionResult::Converted);
    ASSERT_EQ(model::XYcallouts.size(), 3u);
    EXPECT_EQ(model::XYcallouts[0].x, 30);
    EXPECT_EQ(model::XYcallouts[0].y, -30);
    EXPECT_EQ(model::XYcallouts[1].x, model::XYcallouts[1].y); // 3.81 m both
    EXPECT_EQ(model::XYcallouts[1].x, 4);
    EXPECT_FALSE(model::XYcallouts[0].UseRGB); // no colour cells at all
}

TEST_F(CalloutConversion, NodeCalloutsFromTheFixture) {
    const std::vector<std::string> earlier = infoLog();
    ASSERT_EQ(convert(CalloutKind::Node, copyFixture("callouts/nodes.txt", "labels.txt")), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kCalloutColourMessage)});
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.nNodeCallouts, 4u);
    EXPECT_EQ(r.NodeCalloutRecordFile.utf8(), dir.file("p_NodeCalloutslabels.cal"));
    const auto cal = records<NodeCalloutsType>("p_NodeCalloutslabels.cal");
    ASSERT_EQ(cal.size(), 4u);
    // "n1" finds N1 and keeps its own letter case; N5 named twice gives two callouts in file order.
    EXPECT_EQ(cal[0].NodeName.view(), "n1");
    EXPECT_EQ(cal[0].PositionInNodeFile, nodeIndex("N1"));
    EXPECT_EQ(cal[0].RGB, (std::array<std::uint8_t, 3>{0, 128, 255}));
    EXPECT_TRUE(cal[0].UseRGB);
    EXPECT_EQ(cal[1].NodeText.view(), "Junction, main");
    EXPECT_EQ(cal[1].PositionInNodeFile, nodeIndex("N5"));
    EXPECT_EQ(cal[2].NodeText.view(), "Second at N5");
    EXPECT_EQ(cal[2].PositionInNodeFile, nodeIndex("N5"));
    EXPECT_FALSE(cal[2].UseRGB); // its colour cells are missing
    EXPECT_EQ(cal[3].NodeName.view(), "N7");
    EXPECT_EQ(cal[3].RGB, (std::array<std::uint8_t, 3>{0, 2, 4})); // "x" reported as 0, 3.5 to the even 4
    EXPECT_TRUE(cal[3].UseRGB);

    // N99 twice in the file: one line, after the lines the log held.
    std::vector<std::string> expected = earlier;
    expected.push_back(project::nodeCalloutNotInNetworkLine("N99"));
    EXPECT_EQ(infoLog(), expected);
    // Again: the log's lines are read back, and the line is not added twice.
    ASSERT_EQ(project::ConvertCalloutFile(ui, CalloutKind::Node, true), ConversionResult::Converted);
    EXPECT_EQ(infoLog(), expected);
}

TEST_F(CalloutConversion, GasEqCalloutsFromTheFixtureRewriteThePipes) {
    // The pipe file is written from memory, as it stands there.
    project::HeadlessLoaderUi quiet;
    ASSERT_TRUE(project::Loadconvertednetwork(ui.sink, quiet));
    model::PipeLayout[0].Age = 12.5;
    ASSERT_EQ(convert(CalloutKind::GasEq, copyFixture("callouts/gaseq.txt", "gas.txt")), ConversionResult::Converted);
    EXPECT_TRUE(messages().empty());
    const auto cal = records<GasEqCalloutsType>("p_GasEqCalloutsgas.cal");
    ASSERT_EQ(cal.size(), 2u);
    EXPECT_EQ(ProjectSetupRecord.nGasEqCallouts, 2u);
    EXPECT_EQ(cal[0].NodeType.view(), "h2s mm ch4");
    // N9 is the network's last node in name order.
    EXPECT_EQ(cal[0].PositionInNodeFile, ProjectSetupRecord.nNodes - 1);
    EXPECT_EQ(cal[0].PositionInNodeFile, nodeIndex("N9"));
    EXPECT_EQ(cal[1].NodeName.view(), "N10");
    EXPECT_FALSE(cal[1].UseRGB);
    EXPECT_TRUE(holds(infoLog(), project::gasEqCalloutNotInNetworkLine("N42")));
    EXPECT_EQ(base::readRecordFile<model::PipeLayoutType>(dir.file("p_links.net"))[0].Age, 12.5);
    // The run's loader reads them all.
    model::GasEqCallouts.clear();
    ASSERT_TRUE(project::LoadConvertedSpecialNodes(ui.sink));
    EXPECT_EQ(model::GasEqCallouts.size(), 2u);
}

TEST_F(CalloutConversion, AnEmptyHeaderWritesTheCalloutsHeldWithACountThatMatches) {
    // The record counts 5 node callouts, but memory holds 2 (say, from a file read before).
    model::NodeCallouts.assign(2, NodeCalloutsType{});
    model::NodeCallouts[0].NodeName = "N1";
    model::NodeCallouts[1].NodeName = "N2";
    ProjectSetupRecord.nNodeCallouts = 5;
    ASSERT_EQ(convert(CalloutKind::Node, write("empty.txt", {"", "N3\tignored\t1\t2\t3"})),
              ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNoNodeCalloutDataMessage)});
    EXPECT_EQ(ProjectSetupRecord.nNodeCallouts, 2u);
    const auto cal = records<NodeCalloutsType>("p_NodeCalloutsempty.cal");
    ASSERT_EQ(cal.size(), 2u);
    EXPECT_EQ(cal[1].NodeName.view(), "N2");
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp")).nNodeCallouts, 2u);

    // No x,y callout held at all: the count 0 and the spare record alone.
    ui.sink.clear();
    model::XYcallouts.clear();
    ProjectSetupRecord.nXYCallouts = 3;
    ASSERT_EQ(convert(CalloutKind::XY, write("emptyxy.txt", {""})), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(project::kNoXYCalloutDataMessage)});
    EXPECT_EQ(ProjectSetupRecord.nXYCallouts, 0u);
    EXPECT_EQ(base::fileSize(dir.file("p_xyCalloutsemptyxy.cal")), static_cast<std::int64_t>(sizeof(XYcalloutsType)));

    // A header line alone is no empty header: count 0.
    ui.sink.clear();
    ASSERT_EQ(convert(CalloutKind::GasEq, write("header.txt", {"Node\tGases"})), ConversionResult::Converted);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(ProjectSetupRecord.nGasEqCallouts, 0u);
    EXPECT_EQ(base::fileSize(dir.file("p_GasEqCalloutsheader.cal")), 0);
}

TEST_F(CalloutConversion, AFileThatCannotBeWrittenLeavesTheProjectAsItWas) {
    ASSERT_EQ(convert(CalloutKind::Node, copyFixture("callouts/nodes.txt", "labels.txt")), ConversionResult::Converted);
    // A folder stands where the new record file goes.
    const std::string other = write("other.txt", {"Node\tText", "N2\tSomewhere"});
    std::filesystem::create_directory(dir.file("p_NodeCalloutsother.cal"));
    const auto files = buildertest::folderBytes(dir.path());
    const std::string record = buildertest::bytesOf(ProjectSetupRecord);
    const std::string held = bytesOfAll(std::span<const NodeCalloutsType>(model::NodeCallouts));
    const std::uint32_t infoLines = model::NetworkInfoCount;
    ui.sink.clear();
    EXPECT_EQ(convert(CalloutKind::Node, other), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("The callout file was not converted and the project is as it was."),
              std::string::npos);
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_EQ(buildertest::bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(bytesOfAll(std::span<const NodeCalloutsType>(model::NodeCallouts)), held);
    EXPECT_EQ(model::NetworkInfoCount, infoLines);
    EXPECT_EQ(ui.colours[project::BuilderButton::ConvertNodeCallouts], project::FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
}

TEST_F(CalloutConversion, NodeRecordsOfAnotherProjectAreNotUsed) {
    // The node records in memory are not this network's: the conversion loads its own.
    model::NodeFixed.assign(3, model::NodeFixedType{});
    model::NodeFixed[0].Name = "N7";
    ASSERT_EQ(convert(CalloutKind::Node, write("n.txt", {"Node\tText", "N7\tHere"})), ConversionResult::Converted);
    ASSERT_EQ(model::NodeCallouts.size(), 1u);
    EXPECT_EQ(model::NodeCallouts[0].PositionInNodeFile, nodeIndex("N7"));
    EXPECT_EQ(model::NodeFixed.size(), ProjectSetupRecord.nNodes);
}

TEST_F(CalloutConversion, ANodeFileThatCannotBeLoadedStopsTheConversion) {
    model::NodeFixed.clear();
    const std::string nof = base::readWholeFile(dir.file("p_links.nof"));
    base::writeFileAtomic(dir.file("p_links.nof"), nof.substr(0, nof.size() - 1));
    const std::string file = write("n.txt", {"Node\tText", "N7\tHere"});
    const auto files = buildertest::folderBytes(dir.path());
    EXPECT_EQ(convert(CalloutKind::GasEq, file), ConversionResult::Failed);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].rfind(std::string(project::kNodeFixedReadMessage), 0), 0u) << messages()[0];
    expectSameFiles(files, buildertest::folderBytes(dir.path()));
    EXPECT_TRUE(ProjectSetupRecord.GasEqCalloutFileName.empty());
    // The x,y kind needs no node records.
    EXPECT_EQ(convert(CalloutKind::XY, file), ConversionResult::Converted);
}

TEST_F(CalloutConversion, MoreCalloutsThanTheCountCanHold) {
    std::vector<std::string> lines{"x\ty\tlabel"};
    for (std::size_t k = 0; k < project::kMaxCallouts + 2; ++k) lines.push_back("1\t2\tL");
    ASSERT_EQ(convert(CalloutKind::XY, write("many.txt", lines)), ConversionResult::Converted);
    EXPECT_EQ(messages(), std::vector<std::string>{project::tooManyCalloutsMessage()});
    EXPECT_EQ(ProjectSetupRecord.nXYCallouts, project::kMaxCallouts);
    EXPECT_EQ(base::fileSize(dir.file("p_xyCalloutsmany.cal")),
              static_cast<std::int64_t>((project::kMaxCallouts + 1) * sizeof(XYcalloutsType)));
}

TEST_F(CalloutConversion, TheDialogsAndTheReload) {
    const struct {
        CalloutKind kind;
        const char* filter;
        const char* title;
    } kinds[] = {
        {CalloutKind::XY, "Convert [x,y] coordinate markings (*.txt)|*.txt",
         "Convert [x,y] coordinate markings text file to Corvane format"},
        {CalloutKind::Node, "Convert a file with node callouts (*.txt)|*.txt",
         "Convert a node callouts text file to Corvane format"},
        {CalloutKind::GasEq, "Convert a file with gas equilibrium callouts at nodes (*.txt)|*.txt",
         "Convert a text file with gas equilibrium callouts at nodes to Corvane format"},
    };
    const std::string file = write("c.txt", {"h", "N1\tt"});
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.filter);
        ui.fileRequests.clear();
        // Nothing named yet: a reload has no file to convert.
        EXPECT_EQ(project::ConvertCalloutFile(ui, k.kind, true), ConversionResult::NotStarted);
        ASSERT_EQ(convert(k.kind, file), ConversionResult::Converted);
        ASSERT_EQ(ui.fileRequests.size(), 1u);
        EXPECT_EQ(ui.fileRequests[0].filter, k.filter);
        EXPECT_EQ(ui.fileRequests[0].title, k.title);
        EXPECT_EQ(project::ConvertCalloutFile(ui, k.kind, true), ConversionResult::Converted);
        EXPECT_EQ(ui.fileRequests.size(), 1u);
        // A cancelled dialog changes nothing.
        EXPECT_EQ(project::ConvertCalloutFile(ui, k.kind, false), ConversionResult::NotStarted);
    }
}

TEST(CalloutCommand, NeedsAConvertedNetwork) {
    corvane::testing::TempDir dir;
    buildertest::startIn(dir.path());
    RecordingBuilderUi ui;
    ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
    ui.sink.clear();
    ui.fileAnswers.push_back(dir.file("c.txt"));
    EXPECT_EQ(project::ConvertCalloutFile(ui, CalloutKind::Node, false), ConversionResult::NotStarted);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{std::string(project::kNetworkBeforeCalloutsMessage)});
    EXPECT_TRUE(ui.fileRequests.empty());
}

} // namespace
