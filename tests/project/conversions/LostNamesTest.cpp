// A name that the code page of the records, Windows-1252, cannot hold would
// lose its characters ("ПН1" and "КН1" both "??1") and could be taken for
// another. Every reader that takes names reads its file through the one
// conversion that tells such a name: the line is disregarded with a log line
// naming the file, the line and the name, and the other lines are read.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "base/Cp1252.h"
#include "base/FileIO.h"
#include "project/InputText.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using project::ConversionResult;

namespace {

struct LostNameCase {
    const char* name;
    std::vector<std::string> lines; // UTF-8; the last names the lost name
    std::function<ConversionResult(RecordingBuilderUi&)> convert;
    const char* kind;                // in the line
    const char* lostName;            // as the file gives it
    const std::vector<std::string>* log; // the list the line goes to
    const std::uint32_t* count;
};

std::vector<LostNameCase> lostNameCases() {
    const auto fv = [] { return static_cast<bool>(model::ProjectSetupRecord.FlowVariation); };
    return {
        {"flow", {"Node\tAverage flow", "Units:\tL/s", "N1\t2.5", "ПН1\t3"},
         [=](RecordingBuilderUi& ui) { return project::ConvertFlowFile(ui, false, fv()); }, "flow", "ПН1",
         &model::FlowInfoLog, &model::FlowInfoCount},
        {"matter", {"Node\tComponent\tUnit\tAverage", "N1\tcod\tg/m3\t500", "ПН1\tcod\tg/m3\t400"},
         [=](RecordingBuilderUi& ui) { return project::ConvertMatterFile(ui, false, fv()); }, "matter", "ПН1",
         &model::FlowInfoLog, &model::FlowInfoCount},
        {"dosing", {"Pipe\tChemical\tUnit\tAverage", "P1\tfe3\tg/m3\t5", "Р1\tno3\tg/s\t2"},
         [=](RecordingBuilderUi& ui) { return project::ConvertDosingFile(ui, false, fv()); }, "dosing", "Р1",
         &model::FlowInfoLog, &model::FlowInfoCount},
        {"restrictions", {"Pipe\tOperation\tUnit\tValue", "P2\trestrict\tl/s\t1", "П2\tweir\tm\t1"},
         [=](RecordingBuilderUi& ui) { return project::ConvertRestrictionFile(ui, false, fv()); },
         "flow restriction", "П2", &model::NetworkInfoLog, &model::NetworkInfoCount},
        {"sediment", {"Pipe\tDepth", "Units\tcm", "P1\t5", "П1\t5"},
         [](RecordingBuilderUi& ui) { return project::ConvertSedimentFile(ui, false); }, "sediment", "П1",
         &model::NetworkInfoLog, &model::NetworkInfoCount},
        {"nodeCallouts", {"Node\tText\tRed\tGreen\tBlue", "N1\tA node\t1\t2\t3", "Н1\tB"},
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::Node, false); },
         "callout", "Н1", &model::NetworkInfoLog, &model::NetworkInfoCount},
        {"gasEqCallouts", {"Node\tGases", "N2\th2s", "Н2\th2s"},
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::GasEq, false); },
         "callout", "Н2", &model::NetworkInfoLog, &model::NetworkInfoCount},
        {"airFlow", {"Asset ID\tAir flow\tUp\tDw", "Units:\tm3/s\tPa\tPa", "P1\t1\t1\t1", "П1\t1\t1\t1"},
         [=](RecordingBuilderUi& ui) { return project::ConvertGasFlowFile(ui, false, fv()); }, "air flow", "П1",
         &model::FlowInfoLog, &model::FlowInfoCount},
        {"nodes",
         {"Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa",
          "Units\tm\tm\tm\tmm\tmm\t\t\t1/d", "N1\t10.0\t10.5\t13.0\t1200\t1200\tCircular\tCONC\t5",
          "Н1\t10.0\t10.5\t13.0\t1200\t1200\tCircular\tCONC\t5"},
         [](RecordingBuilderUi& ui) { return project::ConvertNodeFile(ui, false); }, "node", "Н1",
         &model::NetworkProblemLog, &model::NetworkProblemCount},
    };
}

class LostNames : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/average.txt", "average.txt"), false), ConversionResult::Converted);
    }
};

TEST_F(LostNames, EveryReaderOfNamesDisregardsTheLineNamingFileLineAndName) {
    for (const LostNameCase& c : lostNameCases()) {
        SCOPED_TRACE(c.name);
        const std::string file = write(std::string(c.name) + ".txt", c.lines);
        ui.sink.clear();
        ui.fileAnswers.push_back(file);
        EXPECT_EQ(c.convert(ui), ConversionResult::Converted) << ::testing::PrintToString(messages());
        const std::string line = project::lostNameLine(c.kind, file, c.lines.size(), c.lostName);
        const std::vector<std::string> log(c.log->begin(), c.log->begin() + *c.count);
        EXPECT_TRUE(holds(log, line)) << line << "\n" << ::testing::PrintToString(log);
        // The name is not read as its loss ("??1") would read.
        const std::string lost = base::cp1252ToUtf8(base::utf8ToCp1252(c.lostName));
        for (const std::string& l : log) EXPECT_EQ(l.find(lost), std::string::npos) << l;
    }
    EXPECT_EQ(project::lostNameLine("flow", "/d/flow.txt", 4, "ПН1"),
              "The name \"ПН1\" in line 4 of the flow file \"flow.txt\" has characters that the code page "
              "Windows-1252 cannot hold; the line is disregarded, so that no two names become one.");
}

// The one conversion: a line that lost characters keeps its text as the file
// gives it, and a name tells apart a real "?" from a lost character.
TEST(InputLines, TellANameThatLostCharactersFromOneWithAQuestionMark) {
    corvane::testing::TempDir dir;
    const std::string path = dir.file("f.txt");
    base::writeFileAtomic(path, "Name\tValue\r\nA?1\t1\r\nКН1\tП\r\nN1\tП\r\n");
    const project::InputLines file = project::readInputFile(path);
    ASSERT_EQ(file.lines.size(), 4u);
    EXPECT_EQ(file.lines[1], "A?1\t1");
    EXPECT_EQ(file.lines[2], "??1\t?");
    EXPECT_FALSE(file.lostName(1, 0));          // a real "?"
    EXPECT_EQ(file.lostName(2, 0), "КН1");
    EXPECT_EQ(file.lostName(2, 1), "П");
    EXPECT_FALSE(file.lostName(3, 0));          // the loss is in another cell
    EXPECT_EQ(file.lostName(3, 1), "П");
    EXPECT_FALSE(file.lostName(2, 5));          // no such cell
    EXPECT_EQ(file.lostNameRefusal(2, 0, "node"),
              project::lostNameLine("node", path, 3, "КН1"));
}

} // namespace
