// A file whose rows name no pipe or node of the network (a file of another
// network, or a file of another kind chosen by mistake) is refused by every
// conversion that reads names, naming why, and leaves the project as it was.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/ConversionSupport.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using project::ConversionResult;

namespace {

struct WrongFileCase {
    const char* name;
    std::vector<std::string> lines;
    std::function<ConversionResult(RecordingBuilderUi&)> convert;
    const char* kind;  // in the message
    std::size_t rows;  // the rows the message counts
    const char* first; // the first name, as the message shows it
    const char* item;  // "pipe" or "node"
};

std::vector<WrongFileCase> wrongFileCases() {
    const auto fv = [] { return static_cast<bool>(model::ProjectSetupRecord.FlowVariation); };
    return {
        {"sediment", {"Pipe\tDepth", "Units\tcm", "X1\t5", "", "x2\t1"},
         [](RecordingBuilderUi& ui) { return project::ConvertSedimentFile(ui, false); }, "sediment", 2, "X1", "pipe"},
        // The flow file given as a sediment file: its rows name nodes.
        {"flowAsSediment", {"Node\tQ", "Units\tL/s", "N1\t2", "N2\t1"},
         [](RecordingBuilderUi& ui) { return project::ConvertSedimentFile(ui, false); }, "sediment", 2, "N1", "pipe"},
        {"airFlow", {"Asset ID\tAir flow\tUp\tDw", "Units:\tm3/s\tPa\tPa", "X1\t1\t1\t1"},
         [=](RecordingBuilderUi& ui) { return project::ConvertGasFlowFile(ui, false, fv()); }, "air flow", 1, "X1",
         "pipe"},
        {"restrictions", {"Pipe\tOperation\tUnit\tValue", "X1\trestrict\tl/s\t1", "X2\tweir\tm\t1", ""},
         [=](RecordingBuilderUi& ui) { return project::ConvertRestrictionFile(ui, false, fv()); }, "flow restriction",
         2, "x1", "pipe"},
        {"nodeCallouts", {"Node\tText\tRed\tGreen\tBlue", "P1\tA pipe\t1\t2\t3", "X9\tgone"},
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::Node, false); },
         "callout", 2, "P1", "node"},
        {"gasEqCallouts", {"Node\tGases", "X9\th2s"},
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::GasEq, false); },
         "callout", 1, "X9", "node"},
    };
}

class WrongFile : public ConvertedNetwork {
protected:
    void SetUp() override {
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(convertFlow(copyFixture("flow/average.txt", "average.txt"), false), ConversionResult::Converted);
    }
};

TEST_F(WrongFile, IsRefusedNamingWhyAndChangesNothing) {
    for (const WrongFileCase& c : wrongFileCases()) {
        SCOPED_TRACE(c.name);
        const std::string file = write(std::string(c.name) + ".txt", c.lines);
        const auto files = buildertest::folderBytes(dir.path());
        const std::string record = buildertest::bytesOf(model::ProjectSetupRecord);
        const std::string pipes = bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout));
        ui.sink.clear();
        ui.fileAnswers.push_back(file);
        EXPECT_EQ(c.convert(ui), ConversionResult::Failed);
        EXPECT_EQ(messages(), std::vector<std::string>{project::noNetworkRowsMessage(c.kind, file, c.rows, c.first,
                                                                                      c.item)});
        expectSameFiles(files, buildertest::folderBytes(dir.path()));
        EXPECT_EQ(buildertest::bytesOf(model::ProjectSetupRecord), record);
        EXPECT_EQ(bytesOfAll(std::span<const model::PipeLayoutType>(model::PipeLayout)), pipes);
        EXPECT_FALSE(ui.busy);
    }
    // The message names the file, the rows and the first name.
    EXPECT_EQ(project::noNetworkRowsMessage("sediment", "/d/s.txt", 2, "X1", "pipe"),
              "The sediment file /d/s.txt names no pipe of the network: none of its 2 rows names one (the first "
              "names \"X1\"). Is it the sediment file of this network? The sediment file was not converted and the "
              "project is as it was.");
}

} // namespace
